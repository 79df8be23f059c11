// The table store keeps a text a column repeats once in its arena; every
// cell still reads back its own text, kind and all, and sorts as its text.

#include "catalogue/provider/table_store.h"

#include "catalogue/provider/jet_collation.h"
#include "common/failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace tolvex;
using provider::TableStore;

TEST(TableStore, RepeatedTextsAreKeptOnceAndEveryCellReadsBackItsOwn)
{
    constexpr int Rows = 20000;
    // Hundreds of names in no order, as a catalogue's table names come.
    const auto name = [](int r) { return "TABLA_" + std::to_string((r * 7919) % 700); };   // repeats
    const auto code = [](int r) { return "C" + std::to_string(1000000 + r); };             // never repeats, short
    const auto description = [](int r) { return "Descripción número " + std::to_string(r) + std::string(60, 'x'); };
    const auto bytes = [](int r) { return std::string(r % 3 == 0 ? "\x01\x02" : "\x01\x03", 2); };   // a blob

    TableStore store("T");
    store.columns({{"NOMBRE", jet::ColumnType::Text},
                   {"CODIGO", jet::ColumnType::Text},
                   {"DESCRIPCION", jet::ColumnType::Text},
                   {"DATOS", jet::ColumnType::Binary},
                   {"VACIO", jet::ColumnType::Text}});
    store.expectRows(Rows);
    std::size_t ownBytes = 0;   // texts that do not repeat
    std::set<std::string> repeated;
    for (int r = 0; r < Rows; ++r) {
        const std::string texts[] = {name(r), code(r), description(r), bytes(r), std::string()};
        std::vector<jet::RawValue> row(5);
        for (std::size_t c = 0; c < 5; ++c) {
            row[c].kind = jet::ValueKind::Text;
            row[c].text = texts[c];
        }
        store.row(row);
        ownBytes += texts[1].size() + texts[2].size();
        repeated.insert(texts[0]);
        repeated.insert(texts[3]);
    }

    ASSERT_EQ(store.rowCount(), std::size_t(Rows));
    for (int r = 0; r < Rows; ++r) {
        ASSERT_EQ(store.text(std::size_t(r), 0), name(r)) << r;
        ASSERT_EQ(store.text(std::size_t(r), 1), code(r)) << r;
        ASSERT_EQ(store.text(std::size_t(r), 2), description(r)) << r;
        ASSERT_EQ(store.kind(std::size_t(r), 3), TableStore::Kind::Blob);
        ASSERT_EQ(store.text(std::size_t(r), 3), bytes(r)) << r;
        ASSERT_EQ(store.kind(std::size_t(r), 4), TableStore::Kind::Text);
        ASSERT_TRUE(store.text(std::size_t(r), 4).empty());
    }
    // Each name and blob is kept once, whatever came between its rows (with
    // a byte of length before each text kept: none is longer than 127).
    std::size_t repeatedBytes = 0;
    for (const std::string &text : repeated)
        repeatedBytes += text.size() + 1;
    EXPECT_EQ(store.textArena().size(), 1 + ownBytes + 2 * std::size_t(Rows) + repeatedBytes);
}

// Every kind of value reads back as it came, whatever its size: integers in
// and beyond 32 bits, reals, texts whose length takes one, two or three
// bytes, bytes with zeros, Null beside each; and a column sorts by value.
TEST(TableStore, EveryKindAndSizeReadsBackAndSortsByValue)
{
    using jet::ColumnType;
    using jet::RawValue;
    const std::int64_t integers[] = {
        0,         -1,        1,  INT32_MAX, INT32_MIN, std::int64_t(INT32_MAX) + 1, std::int64_t(INT32_MIN) - 1,
        INT64_MAX, INT64_MIN, 300};
    const double reals[] = {0.1, -0.0, 1e300, -1e300, HUGE_VAL, -HUGE_VAL, 5e-324, 7.0};
    const std::string texts[] = {"",
                                 "a",
                                 std::string(127, 'b'),
                                 std::string(128, 'c'),
                                 std::string(16383, 'd'),
                                 std::string(16384, 'e'),
                                 std::string(100000, 'f'),
                                 std::string("\0x\0", 3)};
    constexpr int Rows = 200;
    TableStore store("T");
    store.columns({{"I", ColumnType::Integer},
                   {"R", ColumnType::Real},
                   {"T", ColumnType::Text},
                   {"B", ColumnType::Binary},
                   {"Y", ColumnType::Boolean}});
    const auto valueAt = [&](int r, std::size_t c) {
        RawValue v;
        if ((r + int(c)) % 5 == 4)
            return v;   // Null
        switch (c) {
        case 0:
            v.kind = RawValue::Kind::Integer;
            v.integer = integers[std::size_t(r) % std::size(integers)];
            break;
        case 1:
            v.kind = RawValue::Kind::Real;
            v.real = reals[std::size_t(r) % std::size(reals)];
            break;
        case 4:
            v.kind = RawValue::Kind::Integer;
            v.integer = r % 2 ? -1 : 0;
            break;
        default:
            v.kind = RawValue::Kind::Text;
            v.text = texts[std::size_t(r * int(c)) % std::size(texts)];
        }
        return v;
    };
    for (int r = 0; r < Rows; ++r) {
        std::vector<RawValue> row;
        for (std::size_t c = 0; c < 5; ++c)
            row.push_back(valueAt(r, c));
        store.row(row);
    }
    // A value of another kind than its column is refused, and the rows
    // already in stay as they were.
    EXPECT_THROW(store.row({valueAt(1, 2), valueAt(1, 1), valueAt(1, 2), valueAt(1, 3), valueAt(1, 4)}), Failure);
    ASSERT_EQ(store.rowCount(), std::size_t(Rows));

    const TableStore::Kind kinds[] = {TableStore::Kind::Integer, TableStore::Kind::Real, TableStore::Kind::Text,
                                      TableStore::Kind::Blob, TableStore::Kind::Integer};
    for (int r = 0; r < Rows; ++r) {
        for (std::size_t c = 0; c < 5; ++c) {
            const RawValue v = valueAt(r, c);
            const TableStore::Kind kind = store.kind(std::size_t(r), c);
            if (v.kind == RawValue::Kind::Null) {
                ASSERT_EQ(kind, TableStore::Kind::Null) << r << ',' << c;
                continue;
            }
            ASSERT_EQ(kind, kinds[c]) << r << ',' << c;
            if (v.kind == RawValue::Kind::Integer)
                ASSERT_EQ(store.integer(std::size_t(r), c), v.integer) << r << ',' << c;
            else if (v.kind == RawValue::Kind::Real)
                ASSERT_EQ(std::bit_cast<std::uint64_t>(store.real(std::size_t(r), c)),
                          std::bit_cast<std::uint64_t>(v.real))
                    << r << ',' << c;
            else
                ASSERT_EQ(store.text(std::size_t(r), c), v.text) << r << ',' << c;
        }
    }
    // Null first, then by value; ties keep their stored order.
    for (const bool descending : {false, true}) {
        for (const std::size_t c : {std::size_t(0), std::size_t(1)}) {
            std::vector<std::uint32_t> expected(Rows);
            std::iota(expected.begin(), expected.end(), 0u);
            std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
                const RawValue x = valueAt(int(a), c), y = valueAt(int(b), c);
                const bool xNull = x.kind == RawValue::Kind::Null, yNull = y.kind == RawValue::Kind::Null;
                bool less = false;
                if (xNull || yNull)
                    less = xNull && !yNull;
                else if (c == 0)
                    less = x.integer < y.integer;
                else
                    less = x.real < y.real;
                if (!descending)
                    return less;
                if (xNull || yNull)
                    return yNull && !xNull;
                return c == 0 ? y.integer < x.integer : y.real < x.real;
            });
            EXPECT_EQ(store.ordering({{int(c), descending}}), expected) << c << (descending ? " descending" : "");
        }
    }
    // A row shorter than the table reads as Null where it has no value.
    store.row({valueAt(0, 0)});
    EXPECT_EQ(store.integer(Rows, 0), valueAt(0, 0).integer);
    for (std::size_t c = 1; c < 5; ++c)
        EXPECT_EQ(store.kind(Rows, c), TableStore::Kind::Null) << c;
}

// An ordering by a text column ranks texts that compare equal alike, however
// they are kept (once, or again at another place when too long to be looked
// up), and rows that tie keep their stored order.
TEST(TableStore, OrderingByTextsEqualsAStableSortByTheCollation)
{
    const std::vector<std::optional<std::string>> texts = {
        "beta", "Alfa", std::string(80, 'z'), std::nullopt, "alfa", "BETA ", std::string(80, 'Z'), "Ñu", "nu", "",
    };
    constexpr int Rows = 3000;
    TableStore store("T");
    store.columns({{"NOMBRE", jet::ColumnType::Text}});
    std::vector<std::optional<std::string>> column;
    for (int r = 0; r < Rows; ++r) {
        const auto &text = texts[std::size_t(r * 7) % texts.size()];
        std::vector<jet::RawValue> row(1);
        if (text) {
            row[0].kind = jet::ValueKind::Text;
            row[0].text = *text;
        }
        store.row(row);
        column.push_back(text);
    }

    std::vector<std::uint32_t> expected(Rows);
    std::iota(expected.begin(), expected.end(), 0u);
    std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (!column[a] || !column[b])
            return !column[a] && column[b];   // Null first
        return provider::compareJetText(*column[a], *column[b]) < 0;
    });
    EXPECT_EQ(store.ordering({{0, false}}), expected);
}

// An ordering of several keys, however many bits their ranks take together
// (under 32, under 64, more), equals a stable sort by the keys in turn.
TEST(TableStore, OrderingsOfSeveralKeysAtAnyWidth)
{
    constexpr int Rows = 300;
    // Values over ranges of about 2^23 and 2^22; some repeat.
    const auto p = [](int r) { return std::int64_t(r % 7 == 0 ? 5 : (r * 7919) % (1 << 23)); };
    const auto q = [](int r) { return std::int64_t((r * 31) % 5) << 20; };
    TableStore store("T");
    store.columns({{"P", jet::ColumnType::Integer}, {"Q", jet::ColumnType::Integer}});
    for (int r = 0; r < Rows; ++r) {
        std::vector<jet::RawValue> row(2);
        row[0] = {jet::ValueKind::Integer, p(r), 0, {}};
        row[1] = {jet::ValueKind::Integer, q(r), 0, {}};
        store.row(row);
    }
    const auto valueOf = [&](int column, std::uint32_t r) {
        return column < 0 ? std::int64_t(r) : column == 0 ? p(int(r)) : q(int(r));
    };
    // Their ranks take 32 bits, 45, 54 and 67; then orderings that extend
    // one made before (a sort after a grouping by its first keys), or
    // that do not, its first key being the other way.
    const std::vector<std::vector<TableStore::SortKey>> cases = {
        {{1, false}, {-1, true}},
        {{1, true}, {0, false}},
        {{0, false}, {1, true}, {-1, false}},
        {{1, false}, {0, true}, {0, false}},
        {{1, false}},
        {{1, false}, {0, true}},
        {{1, false}, {0, true}, {-1, true}},
        {{1, true}, {-1, true}},
    };
    for (const auto &keys : cases) {
        std::vector<std::uint32_t> expected(Rows);
        std::iota(expected.begin(), expected.end(), 0u);
        std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
            for (const auto &key : keys) {
                const std::int64_t x = valueOf(key.column, a), y = valueOf(key.column, b);
                if (x != y)
                    return key.descending ? y < x : x < y;
            }
            return false;
        });
        EXPECT_EQ(store.ordering(keys), expected) << keys.size() << " keys, the first on " << keys[0].column;
    }
}
