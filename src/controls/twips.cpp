#include "controls/twips.h"

#include "controls/host.h"

Twips::Twips(const Host &host)
    : m_x(host.twipsPerPixelX()), m_y(host.twipsPerPixelY())
{
}
