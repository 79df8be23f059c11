#pragma once

#include <optional>
#include <string>
#include <string_view>

struct UCollator;

// The order the catalogue must follow, worked out with ICU directly and not
// with the provider's own comparison, so a fault there shows: Spanish,
// secondary strength (case ignored, accents counted), trailing blanks
// ignored; Null before any text.
class ReferenceOrder
{
public:
    ReferenceOrder();
    ~ReferenceOrder();
    ReferenceOrder(const ReferenceOrder &) = delete;
    ReferenceOrder &operator=(const ReferenceOrder &) = delete;

    // -1, 0 or 1.
    int compare(std::string_view a, std::string_view b) const;
    int compareCells(const std::optional<std::string> &a, const std::optional<std::string> &b) const;

private:
    UCollator *m_collator = nullptr;
};
