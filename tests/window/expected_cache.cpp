/*
 * Builds the structure cache a fixture should give straight from its TSV. Rows are ordered by
 * database name, then table name, both through ReferenceOrder, then by TAB_ORD as a number. Each
 * row then becomes twelve display strings. Flags read as numbers and show as Si or No, and missing
 * cells become empty text, or 0 for length and order.
 */
#include "expected_cache.h"

#include <algorithm>
#include <charconv>

#include "support/fixtures.h"
#include "support/reference_order.h"

namespace {

using fixtures::Cell;

// Any number other than zero counts as set, so 1 and 2 both do; an absent cell, or text from_chars
// cannot parse, leaves number at 0.0 and reads as unset.
bool flagSet(const Cell &v)
{
    double number = 0.0;
    if (v)
        std::from_chars(v->data(), v->data() + v->size(), number);
    return number != 0.0;
}

QString textOf(const Cell &v)
{
    return QString::fromStdString(v.value_or(std::string()));
}

}   // namespace

std::vector<QStringList> expectedCache(const QString &fixture)
{
    const fixtures::Table tsv = fixtures::readTsv(fixture.toStdString());
    const int bas = tsv.column("TAB_BAS"), nom = tsv.column("TAB_NOM"), cam = tsv.column("TAB_CAM"),
              des = tsv.column("TAB_DES"), tip = tsv.column("TAB_TIP"), lon = tsv.column("TAB_LON"),
              nul = tsv.column("TAB_NUL"), cer = tsv.column("TAB_CER"), val = tsv.column("TAB_VAL"),
              ind = tsv.column("TAB_IND"), fmt = tsv.column("TAB_FOR"), ord = tsv.column("TAB_ORD");

    // The full query's order, told by ICU and not by the program's comparison.
    const ReferenceOrder order;
    std::vector<const fixtures::Row *> rows;
    for (const auto &r : tsv.rows)
        rows.push_back(&r);
    // stable_sort keeps the file's order among rows that tie on all three keys.
    std::stable_sort(rows.begin(), rows.end(), [&](auto *a, auto *b) {
        if (int c = order.compareCells((*a)[bas], (*b)[bas]))
            return c < 0;
        if (int c = order.compareCells((*a)[nom], (*b)[nom]))
            return c < 0;
        const auto &oa = (*a)[ord], &ob = (*b)[ord];
        // A missing TAB_ORD sorts before any present one; two missing ones tie.
        if (!oa || !ob)
            return !oa && ob;
        // Compared as numbers, so 2 comes before 10, where text order would put 10 first.
        return std::stoll(*oa) < std::stoll(*ob);
    });

    std::vector<QStringList> out;
    for (auto *r : rows) {
        const auto &v = *r;
        // A column absent from the TSV (index below zero) renders as an empty cell.
        const auto get = [&](int c) { return c < 0 ? Cell() : v[c]; };
        // TAB_NUL is inverted: a set flag shows No, an unset one Si.
        out.push_back({textOf(get(bas)), textOf(get(nom)), textOf(get(cam)), textOf(get(des)), textOf(get(tip)),
                       get(lon) ? textOf(get(lon)) : QStringLiteral("0"),
                       flagSet(get(nul)) ? QStringLiteral("No") : QStringLiteral("Si"),
                       flagSet(get(cer)) ? QStringLiteral("Si") : QStringLiteral("No"), textOf(get(val)),
                       flagSet(get(ind)) ? QStringLiteral("Si") : QStringLiteral("No"), textOf(get(fmt)),
                       get(ord) ? textOf(get(ord)) : QStringLiteral("0")});
    }
    return out;
}
