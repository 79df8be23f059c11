#include "support/damaged_files.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace damaged {

namespace {
QString folder()
{
    return QDir(QString::fromUtf8(TOLVEX_TEST_DATA)).filePath(QStringLiteral("damaged"));
}
} // namespace

QStringList regressionFiles()
{
    return QDir(folder()).entryList({QStringLiteral("*.mdb"), QStringLiteral("*.patch")}, QDir::Files, QDir::Name);
}

QByteArray fixture(const QString &fileName)
{
    QFile file(fixtures::path(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no fixture " << fileName.toStdString();
        return {};
    }
    return file.readAll();
}

QByteArray load(const QString &fileName)
{
    QFile file(QDir(folder()).filePath(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << fileName.toStdString();
        return {};
    }
    if (!fileName.endsWith(QLatin1String(".patch")))
        return file.readAll();

    QByteArray bytes;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        bool ok = words.size() == 2;
        if (ok && words[0] == "base") {
            bytes = fixture(QString::fromUtf8(words[1]));
            ok = !bytes.isEmpty();
        } else if (ok && words[0] == "size") {
            const qsizetype size = words[1].toLongLong(&ok);
            if (ok)
                bytes.resize(size, '\0');
        } else if (ok) {
            const qsizetype offset = words[0].toLongLong(&ok, 0);
            const QByteArray data = QByteArray::fromHex(words[1]);
            ok = ok && data.size() * 2 == words[1].size() && offset + data.size() <= bytes.size();
            if (ok)
                bytes.replace(offset, data.size(), data);
        }
        if (!ok) {
            ADD_FAILURE() << fileName.toStdString() << ": bad line: " << line.toStdString();
            return {};
        }
    }
    return bytes;
}

} // namespace damaged
