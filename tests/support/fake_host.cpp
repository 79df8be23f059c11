#include "support/fake_host.h"

#include <QCoreApplication>
#include <QFileInfo>

FakeHost::FakeHost(QString folder_) : folder(std::move(folder_)) {}

int FakeHost::msgBox(const QString &prompt, int style, const QString &title)
{
    messages.append({prompt, style, title});
    if (style == Host::ExclamationOk)
        return Host::Ok;
    if (!replies.isEmpty())
        return replies.takeFirst();
    return defaultReply;
}

void FakeHost::yield()
{
    ++yields;
    QCoreApplication::processEvents();
    if (onYield)
        onYield();
}

QSize FakeHost::screenTwips() const
{
    return {int(screenPixels.width() * twipsPerPixelX()), int(screenPixels.height() * twipsPerPixelY())};
}

QString FakeHost::dirLookup(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.isHidden())
        return {};
    return info.fileName();
}
