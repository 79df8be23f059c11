#include "controls/image_list.h"

#include <QPixmap>
#include <QString>

#include "controls/control_errors.h"

// The pictures are compiled into the controls library; a static library's
// resources need an explicit start before the first use. (Outside every
// namespace: the start it declares is a global function.)
static void initPictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace tolvex {

namespace {

// Doubles every pixel: the drawing stays sharp where a smooth scale would
// blur it.
QPixmap doubled(const QPixmap &picture)
{
    return picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

}   // namespace

ImageList::ImageList()
{
    initPictures();
    for (const char *name : {"database", "table", "field", "key"}) {
        // Each picture has a drawing at twice the size, for screens at 200 %
        // and for the large-icon view.
        const QPixmap picture(QStringLiteral(":/pictures/%1.xpm").arg(QLatin1String(name)));
        const QPixmap twice(QStringLiteral(":/pictures/%1@2x.xpm").arg(QLatin1String(name)));
        // The icon picks by the pixels it needs: 16 for a small picture, 32
        // for a small one at 200 % or a large one (the large-icon view asks
        // for 32 x 32), 64 for a large one at 200 %.
        QIcon icon;
        icon.addPixmap(picture);
        icon.addPixmap(twice);
        icon.addPixmap(doubled(twice));
        m_icons.push_back(icon);
    }
}

const QIcon &ImageList::icon(int index) const
{
    if (index < 1 || index > Count())
        throwNotFound();
    return m_icons[size_t(index - 1)];
}

QIcon ImageList::programIcon()
{
    initPictures();
    QIcon icon(QStringLiteral(":/pictures/tolvex-bds.xpm"));
    icon.addPixmap(QPixmap(QStringLiteral(":/pictures/tolvex-bds@2x.xpm")));
    icon.addPixmap(QPixmap(QStringLiteral(":/pictures/tolvex-bds@4x.xpm")));
    return icon;
}

}   // namespace tolvex
