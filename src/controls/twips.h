#pragma once

#include <cmath>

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
