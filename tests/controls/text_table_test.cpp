#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "controls/shared_text.h"
#include "controls/text_table.h"

using namespace tolvex;

namespace {

// A load's repeated texts come from SharedTexts and go into the table by
// take: both sides of the rule together keep such a text about once, not
// once per cell, whatever becomes of the source; a text of its own gets an
// entry every time.
TEST(TextSharing, ASourcesRepeatedTextsAreKeptOnce)
{
    constexpr int Rows = 5000;
    const std::string names[] = {"CLIENTES", "Num\xC3\xA9rico", "TABLA_0109", ""};
    TextTable table;
    std::vector<TextTable::Index> cells;
    std::vector<QString> want;
    {
        SharedTexts source;
        for (int r = 0; r < Rows; ++r) {
            const std::string &bytes = names[std::size_t(r) % std::size(names)];
            cells.push_back(table.take(source.text(bytes)));
            want.push_back(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
            cells.push_back(table.take(source.number(r % 200)));
            want.push_back(QString::number(r % 200));
        }
    }
    // Found again by the address of its characters, among the entries made
    // lately: each text about once, not once per cell.
    EXPECT_LT(table.count(), TextTable::Index(cells.size() / 10));

    // The source is gone; another one hands out other texts, which may take
    // the memory the first one let go of.
    SharedTexts later;
    for (int r = 0; r < Rows; ++r) {
        const std::string bytes = "otro " + std::to_string(r % 7);
        cells.push_back(table.take(later.text(bytes)));
        want.push_back(QString::fromStdString(bytes));
    }
    for (std::size_t i = 0; i < cells.size(); ++i)
        ASSERT_EQ(table.text(cells[i]), want[i]) << i;

    // A string only its caller holds is one of a kind, even with the same
    // characters as a text the table holds.
    QString own = QStringLiteral("CLIENTES ");
    own.detach();
    ASSERT_FALSE(isSharedText(own));
    const TextTable::Index first = table.take(own);
    const TextTable::Index second = table.take(own);
    EXPECT_NE(first, second);
    EXPECT_EQ(table.text(second), own);
}

// What a reader of the table relies on (a search folds each entry once, a
// filter remembers its outcome for an entry): an entry keeps its text for
// as long as the generation stays the same; new entries leave it as it is.
TEST(TextTable, EntriesKeepTheirTextsWhileTheGenerationStays)
{
    TextTable table;
    EXPECT_EQ(table.count(), TextTable::Index(1));
    EXPECT_TRUE(table.text(0).isNull()) << "entry 0 is the empty cell's";

    const QString shared = QStringLiteral("Si");
    const std::string description = "Descripci\xC3\xB3n del campo";
    // Too long to be looked up by its bytes: left where its owner has it.
    const auto owner = std::make_shared<std::string>(100, 'p');
    const TextTable::Index a = table.take(shared);
    const TextTable::Index b = table.takeUtf8(0, description, nullptr);
    const TextTable::Index c = table.takeUtf8(1, *owner, owner);
    const std::uint64_t generation = table.generation();

    // More uses and more entries: the same generation, the same texts.
    EXPECT_EQ(table.take(shared), a);
    const TextTable::Index d = table.take(QStringLiteral("No"));
    EXPECT_EQ(table.generation(), generation);
    EXPECT_EQ(table.count(), TextTable::Index(5));
    EXPECT_EQ(table.view(a).toString(), shared);
    EXPECT_EQ(table.view(b).toString(), QString::fromUtf8(description.data(), qsizetype(description.size())));
    EXPECT_EQ(table.view(c).toString(), QString(100, u'p'));
    EXPECT_EQ(owner.use_count(), 2);
    EXPECT_EQ(table.text(d), QStringLiteral("No"));

    // A use less leaves the entry its text; the last use frees it, and the
    // generation says so. The freed entry is the next one taken.
    table.release(a);
    EXPECT_EQ(table.generation(), generation);
    EXPECT_EQ(table.text(a), shared);
    table.release(a);
    EXPECT_NE(table.generation(), generation);
    EXPECT_TRUE(table.text(a).isNull());
    EXPECT_EQ(table.take(QStringLiteral("Otro")), a);
    EXPECT_EQ(table.text(a), QStringLiteral("Otro"));

    // Cleared, only entry 0 is left, and the owner is let go.
    const std::uint64_t before = table.generation();
    table.clear();
    EXPECT_NE(table.generation(), before);
    EXPECT_EQ(table.count(), TextTable::Index(1));
    EXPECT_EQ(owner.use_count(), 1);
}

}   // namespace
