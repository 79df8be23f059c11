#include "controls/host.h"

#include <QFileInfo>

namespace tolvex {

QString Host::dirLookup(const QString &path) const
{
    if (path.isEmpty())
        return {};
    // exists() and isFile() follow links: a link to an ordinary file counts,
    // a dangling one or a link to a folder does not.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.isHidden())
        return {};
    return info.fileName();
}

}   // namespace tolvex
