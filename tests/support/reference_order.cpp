/*
 * Orders texts with an ICU collator opened for Spanish at secondary strength, after cutting
 * trailing spaces, and puts a Null cell before any text.
 */
#include "support/reference_order.h"

#include <unicode/ucol.h>

ReferenceOrder::ReferenceOrder()
{
    UErrorCode status = U_ZERO_ERROR;
    m_collator = ucol_open("es", &status);
    ucol_setStrength(m_collator, UCOL_SECONDARY);
}

ReferenceOrder::~ReferenceOrder()
{
    ucol_close(m_collator);
}

int ReferenceOrder::compare(std::string_view a, std::string_view b) const
{
    // Only spaces are cut, so "abc  " and "ABC" compare equal, since case is ignored at this
    // strength.
    while (!a.empty() && a.back() == ' ')
        a.remove_suffix(1);
    while (!b.empty() && b.back() == ' ')
        b.remove_suffix(1);
    UErrorCode status = U_ZERO_ERROR;
    // An empty view may hold a null pointer, so "" is passed in its place; each length, not a
    // terminator, bounds the text.
    const auto r = ucol_strcollUTF8(m_collator, a.data() ? a.data() : "", int(a.size()), b.data() ? b.data() : "",
                                    int(b.size()), &status);
    return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

int ReferenceOrder::compareCells(const std::optional<std::string> &a, const std::optional<std::string> &b) const
{
    // 1 when only b is Null, -1 when only a is, 0 when both are.
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    return compare(a.value(), b.value());
}
