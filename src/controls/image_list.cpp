#include "controls/image_list.h"

#include <QString>

#include "controls/control_errors.h"

// The pictures are compiled into the controls library; a static library's
// resources need an explicit start before the first use.
static void initPictures()
{
    Q_INIT_RESOURCE(pictures);
}

ImageList::ImageList()
{
    initPictures();
    static const char *const names[] = {"database", "table", "field", "key"};
    for (const char *name : names) {
        const QPixmap picture(QStringLiteral(":/pictures/%1.xpm").arg(QLatin1String(name)));
        // The large-icon view asks for 32 x 32: doubling each pixel keeps the
        // drawing sharp where a smooth scale would blur it.
        QIcon icon;
        icon.addPixmap(picture);
        icon.addPixmap(picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation));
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
