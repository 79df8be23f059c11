#include "controls/image_list.h"

#include <QString>

#include "controls/control_errors.h"

// Drawings at twice the size, for screens at 200 % and for the large-icon
// view; compiled in as they are (an XPM file is C source).
#include "../../resources/database@2x.xpm"
#include "../../resources/field@2x.xpm"
#include "../../resources/key@2x.xpm"
#include "../../resources/table@2x.xpm"
#include "../../resources/tolvex-bds@2x.xpm"
#include "../../resources/tolvex-bds@4x.xpm"

// The pictures are compiled into the controls library; a static library's
// resources need an explicit start before the first use.
static void initPictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace {

// Doubles every pixel: the drawing stays sharp where a smooth scale would
// blur it.
QPixmap doubled(const QPixmap &picture)
{
    return picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

ImageList::ImageList()
{
    initPictures();
    struct Drawing
    {
        const char *name;
        const char *const *twice;
    };
    static const Drawing drawings[] = {
        {"database", database_2x_xpm}, {"table", table_2x_xpm}, {"field", field_2x_xpm}, {"key", key_2x_xpm}};
    for (const Drawing &drawing : drawings) {
        const QPixmap picture(QStringLiteral(":/pictures/%1.xpm").arg(QLatin1String(drawing.name)));
        const QPixmap twice(drawing.twice);
        // The icon picks by the pixels it needs: 16 for a small picture, 32
        // for a small one at 200 % or a large one (the large-icon view asks
        // for 32 x 32), 64 for a large one at 200 %.
        QIcon icon;
        icon.addPixmap(picture);
        icon.addPixmap(twice);
        icon.addPixmap(doubled(twice));
        m_pictures.push_back(picture);
        m_icons.push_back(icon);
    }
}

const QPixmap &ImageList::picture(int index) const
{
    if (index < 1 || index > Count())
        throwNotFound();
    return m_pictures[size_t(index - 1)];
}

const QIcon &ImageList::icon(int index) const
{
    picture(index);   // same range check
    return m_icons[size_t(index - 1)];
}

QIcon ImageList::programIcon()
{
    initPictures();
    QIcon icon(QStringLiteral(":/pictures/tolvex-bds.xpm"));
    icon.addPixmap(QPixmap(tolvex_bds_2x_xpm));
    icon.addPixmap(QPixmap(tolvex_bds_4x_xpm));
    return icon;
}
