#pragma once

// Helpers shared by the provider tests: fixtures as UTF-8 paths, the TSV
// beside each fixture as plain strings, and an independent reference for the
// catalogue's text order (ICU directly, without the provider's fast path).

#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <unicode/ucol.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace provider_test {

using Cell = std::optional<std::string>;   // nullopt: Null
using Row = std::vector<Cell>;

struct Table
{
    std::vector<std::string> columns;
    std::vector<Row> rows;   // stored order
    int column(std::string_view name) const
    {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == name)
                return int(i);
        return -1;
    }
};

// Full UTF-8 path of a fixture, or "" when absent.
inline std::string fixturePath(const char *name)
{
    return fixtures::path(QString::fromUtf8(name)).toStdString();
}

inline Table readTsv(const char *fixture)
{
    const fixtures::TsvTable tsv = fixtures::readTsv(QString::fromUtf8(fixture));
    Table table;
    for (const QString &c : tsv.columns)
        table.columns.push_back(c.toStdString());
    for (const auto &row : tsv.rows) {
        Row out;
        for (const auto &cell : row)
            out.push_back(cell ? Cell(cell->toStdString()) : std::nullopt);
        table.rows.push_back(std::move(out));
    }
    return table;
}

// The order the catalogue must follow: Spanish, secondary strength (case
// ignored, accents counted), trailing blanks ignored; Null before any text.
class ReferenceOrder
{
public:
    ReferenceOrder()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_collator = ucol_open("es", &status);
        ucol_setStrength(m_collator, UCOL_SECONDARY);
    }
    ~ReferenceOrder() { ucol_close(m_collator); }

    int compare(std::string_view a, std::string_view b) const
    {
        while (!a.empty() && a.back() == ' ')
            a.remove_suffix(1);
        while (!b.empty() && b.back() == ' ')
            b.remove_suffix(1);
        UErrorCode status = U_ZERO_ERROR;
        const auto r = ucol_strcollUTF8(m_collator, a.data() ? a.data() : "", int(a.size()),
                                        b.data() ? b.data() : "", int(b.size()), &status);
        return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
    }

    int compareCells(const Cell &a, const Cell &b) const
    {
        if (!a || !b)
            return a ? 1 : (b ? -1 : 0);
        return compare(std::string_view(*a), std::string_view(*b));
    }

private:
    UCollator *m_collator = nullptr;
};

inline int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace provider_test
