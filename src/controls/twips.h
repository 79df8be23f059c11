#pragma once

#include <cmath>

class QWidget;

namespace tolvex {

class Host;

// Converts between twips (1/1440 inch) and device-independent pixels.
class Twips
{
public:
    explicit Twips(const Host &host);
    Twips(double perPixelX, double perPixelY) : m_x(perPixelX), m_y(perPixelY) {}

    int toPixelsX(double twips) const { return int(std::lround(twips / m_x)); }
    int toPixelsY(double twips) const { return int(std::lround(twips / m_y)); }
    int toTwipsX(int pixels) const { return int(std::lround(pixels * m_x)); }
    int toTwipsY(int pixels) const { return int(std::lround(pixels * m_y)); }

private:
    double m_x;
    double m_y;
};

// Position and size in twips of a control within its window, for controls
// that mix it in beside their widget class.
class TwipsGeometry
{
public:
    TwipsGeometry(const Twips &twips, QWidget &widget) : m_twips(twips), m_widget(widget) {}

    // Top and Left are read only by the layout tests, in the unit the layout sets.
    int Top() const;
    int Left() const;
    int Height() const;
    int Width() const;
    void setTop(int twips);
    void setLeft(int twips);
    // A negative height or width gives 0: a window narrower than the tree
    // asks the list for a negative width, and the list then takes no room.
    void setHeight(int twips);
    void setWidth(int twips);

protected:
    const Twips &twips() const { return m_twips; }

private:
    const Twips &m_twips;
    QWidget &m_widget;
};

}   // namespace tolvex
