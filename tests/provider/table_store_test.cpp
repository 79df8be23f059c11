// The table store keeps a text a column repeats once in its arena; every
// cell still reads back its own text, kind and all, and sorts as its text.

#include "catalogue/provider/table_store.h"

#include "catalogue/provider/jet_collation.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // Each name and blob is kept once, whatever came between its rows.
    std::size_t repeatedBytes = 0;
    for (const std::string &text : repeated)
        repeatedBytes += text.size();
    EXPECT_EQ(store.textArena().size(), ownBytes + repeatedBytes);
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
