#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace fixtures {

QString path(const QString &fileName)
{
    for (const char *folder : {TOLVEX_TEST_DATA, TOLVEX_SHARED_FIXTURES}) {
        const QString candidate = QDir(QString::fromUtf8(folder)).filePath(fileName);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

static QString unescape(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c != u'\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        const QChar n = field.at(++i);
        switch (n.unicode()) {
        case 't': out += u'\t'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        default: out += n; break;
        }
    }
    return out;
}

TsvTable readTsv(const QString &fixtureFileName)
{
    TsvTable table;
    QString name = fixtureFileName;
    if (name.endsWith(QLatin1String(".mdb")))
        name.chop(4);
    QFile file(path(name + QLatin1String(".tsv")));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    bool header = true;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(u'\t');
        if (header) {
            table.columns = fields;
            header = false;
            continue;
        }
        std::vector<std::optional<QString>> row;
        for (const QString &f : fields)
            row.push_back(f == QLatin1String("\\N") ? std::nullopt : std::optional<QString>(unescape(f)));
        table.rows.push_back(std::move(row));
    }
    return table;
}

ProgramFolder::ProgramFolder(const QString &fixtureFileName)
{
    if (!m_dir.isValid() || fixtureFileName.isEmpty())
        return;
    const QString source = path(fixtureFileName);
    m_ok = !source.isEmpty() && QFile::copy(source, catalogue());
    if (m_ok)
        QFile(catalogue()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

QString ProgramFolder::folder() const
{
    return QDir::toNativeSeparators(m_dir.path()) + QDir::separator();
}

QString ProgramFolder::catalogue() const
{
    return folder() + QLatin1String("DBTAB.MDB");
}

} // namespace fixtures
