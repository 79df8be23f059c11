/*
 * Reads and sets a widget's position and size in twips by converting through the shared Twips
 * scale, one axis at a time; each setter moves or resizes along its own axis and keeps the other
 * coordinate as it is.
 */
#include "controls/twips.h"

#include <QWidget>
#include <algorithm>

#include "controls/host.h"

namespace tolvex {

// The scale is copied from the host once; later changes in the host are not seen.
Twips::Twips(const Host &host) : m_x(host.twipsPerPixelX()), m_y(host.twipsPerPixelY()) {}

int TwipsGeometry::Top() const
{
    return m_twips.toTwipsY(m_widget.y());
}
int TwipsGeometry::Left() const
{
    return m_twips.toTwipsX(m_widget.x());
}
int TwipsGeometry::Height() const
{
    return m_twips.toTwipsY(m_widget.height());
}
int TwipsGeometry::Width() const
{
    return m_twips.toTwipsX(m_widget.width());
}

void TwipsGeometry::setTop(int twips)
{
    m_widget.move(m_widget.x(), m_twips.toPixelsY(twips));
}
void TwipsGeometry::setLeft(int twips)
{
    m_widget.move(m_twips.toPixelsX(twips), m_widget.y());
}
void TwipsGeometry::setHeight(int twips)
{
    // With 15 twips per pixel, setHeight(-30) gives 0 pixels and setHeight(100) gives lround(6.67)
    // = 7.
    m_widget.resize(m_widget.width(), m_twips.toPixelsY(std::max(0, twips)));
}
void TwipsGeometry::setWidth(int twips)
{
    m_widget.resize(m_twips.toPixelsX(std::max(0, twips)), m_widget.height());
}

}   // namespace tolvex
