// The table store keeps a text a column repeats once in its arena; every
// cell still reads back its own text, kind and all.

#include "catalogue/provider/table_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tolvex;
using provider::TableStore;

TEST(TableStore, RepeatedTextsAreKeptOnceAndEveryCellReadsBackItsOwn)
{
    constexpr int Rows = 20000;
    const auto name = [](int r) { return "DB_" + std::to_string(r % 50); };      // repeats
    const auto code = [](int r) { return "C" + std::to_string(1000000 + r); };   // never repeats, short
    const auto description = [](int r) { return "Descripción número " + std::to_string(r) + std::string(60, 'x'); };
    const auto bytes = [](int r) { return std::string(r % 3 == 0 ? "\x01\x02" : "\x01\x03", 2); };   // a blob

    TableStore store("T");
    store.columns({{"NOMBRE", jet::ColumnType::Text},
                   {"CODIGO", jet::ColumnType::Text},
                   {"DESCRIPCION", jet::ColumnType::Text},
                   {"DATOS", jet::ColumnType::Binary},
                   {"VACIO", jet::ColumnType::Text}});
    store.expectRows(Rows);
    std::size_t ownBytes = 0;      // texts that do not repeat
    std::size_t repeatBytes = 0;   // texts that do, every time
    for (int r = 0; r < Rows; ++r) {
        const std::string texts[] = {name(r), code(r), description(r), bytes(r), std::string()};
        std::vector<jet::RawValue> row(5);
        for (std::size_t c = 0; c < 5; ++c) {
            row[c].kind = jet::ValueKind::Text;
            row[c].text = texts[c];
        }
        store.row(row);
        ownBytes += texts[1].size() + texts[2].size();
        repeatBytes += texts[0].size() + texts[3].size();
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
    // The names and the blobs are not kept 20,000 times (a few are kept
    // again when two of them take turns at one place of the table of texts
    // seen lately).
    EXPECT_LT(store.textArena().size(), ownBytes + repeatBytes / 10);
}
