#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "common/failure.h"
#include "controls/text_grid.h"
#include "support/heap_in_use.h"

using namespace tolvex;

namespace {

QString cell(int r, int c)
{
    return QStringLiteral("%1,%2").arg(r).arg(c);
}

void fill(TextGrid &g)
{
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Cols(); ++c)
            g.setTextMatrix(r, c, cell(r, c));
}

TEST(TextGrid, CellsOutsideTheGridFail)
{
    TextGrid g(3, 4);
    const std::pair<int, int> outside[] = {{3, 0}, {0, 4}, {-1, 0}, {0, -1}, {3, 4}, {-1, -1}, {1000000, 0}};
    for (const auto &[r, c] : outside) {
        SCOPED_TRACE(testing::Message() << r << "," << c);
        try {
            (void)g.TextMatrix(r, c);
            ADD_FAILURE() << "read did not fail";
        } catch (const tolvex::Failure &f) {
            EXPECT_EQ(f.number(), tolvex::errors::SubscriptOutOfRange);
            EXPECT_EQ(f.description(), "El subíndice está fuera del intervalo");
        }
        EXPECT_THROW(g.setTextMatrix(r, c, QStringLiteral("x")), tolvex::Failure);
    }
    EXPECT_NO_THROW(g.setTextMatrix(2, 3, QStringLiteral("last")));
    EXPECT_EQ(g.TextMatrix(2, 3), QStringLiteral("last"));
}

TEST(TextGrid, ResizingKeepsTheCellsThatRemain)
{
    TextGrid g(3, 3);
    fill(g);

    g.setCols(5);   // wider: old cells keep their row and column
    EXPECT_EQ(g.TextMatrix(2, 2), cell(2, 2));
    EXPECT_EQ(g.TextMatrix(1, 0), cell(1, 0));
    EXPECT_TRUE(g.TextMatrix(1, 4).isEmpty());

    g.setCols(2);   // narrower
    EXPECT_EQ(g.TextMatrix(2, 1), cell(2, 1));
    EXPECT_THROW((void)g.TextMatrix(0, 2), tolvex::Failure);

    g.setRows(1);   // shorter, then taller again: the dropped rows come back empty
    g.setRows(3);
    EXPECT_EQ(g.TextMatrix(0, 1), cell(0, 1));
    EXPECT_TRUE(g.TextMatrix(2, 1).isEmpty());

    g.Clear();
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.Cols(), 2);
    EXPECT_TRUE(g.TextMatrix(0, 0).isEmpty());

    g.setRows(0);
    EXPECT_THROW((void)g.TextMatrix(0, 0), tolvex::Failure);
    EXPECT_THROW(g.setRows(-1), tolvex::Failure);
}

// A load grows the grid one row at a time, well past 16-bit row numbers.
TEST(TextGrid, GrowsRowByRowToALargeLoad)
{
    constexpr int Rows = 300000;
    TextGrid g(1, 6);
    for (int r = 1; r < Rows; ++r) {
        g.setRows(r + 1);
        g.setTextMatrix(r, 5, QString::number(r));
    }
    EXPECT_EQ(g.Rows(), Rows);
    EXPECT_EQ(g.TextMatrix(Rows - 1, 5), QString::number(Rows - 1));
    EXPECT_EQ(g.TextMatrix(70000, 5), QStringLiteral("70000"));
    EXPECT_TRUE(g.TextMatrix(70000, 0).isEmpty());

    // A second load into the same grid, as a reload fills it, reads back
    // its own texts only.
    g.Clear();
    EXPECT_TRUE(g.TextMatrix(70000, 5).isEmpty());
    for (int r = 1; r < Rows; r += 2)
        g.setTextMatrix(r, 4, QStringLiteral("x") + QString::number(r));
    for (int r : {1, 69999, 70001, Rows - 1}) {
        EXPECT_EQ(g.TextMatrix(r, 4), QStringLiteral("x") + QString::number(r)) << r;
        EXPECT_TRUE(g.TextMatrix(r, 5).isEmpty()) << r;
    }
    EXPECT_LE(g.texts().count(), tolvex::TextTable::Index(Rows / 2 + 1));
}

// Cells that share a text are stored once; setting, overwriting, copying
// cell to cell and resizing must still give each cell its own text.
TEST(TextGrid, SharedAndOwnTextsSurviveRewritesAndResizes)
{
    constexpr int Rows = 50;
    constexpr int Cols = 4;
    TextGrid g(Rows, Cols);
    std::vector<QString> model(Rows * Cols);
    const auto at = [&](int r, int c) -> QString & { return model[size_t(r * Cols + c)]; };
    const QString shared[] = {QStringLiteral("Si"), QStringLiteral("No"), QString::fromUtf8("Numérico"),
                              QString(QLatin1String("")), QString()};
    std::uint32_t seed = 12345;
    const auto next = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 20000; ++step) {
        const int r = int(next(Rows));
        const int c = int(next(Cols));
        switch (next(4)) {
        case 0: {   // a text shared by many cells
            const QString &text = shared[next(std::size(shared))];
            g.setTextMatrix(r, c, text);
            at(r, c) = text;
            break;
        }
        case 1: {   // a text of its own
            const QString own = QStringLiteral("texto %1").arg(step);
            g.setTextMatrix(r, c, own);
            at(r, c) = own;
            break;
        }
        case 2: {   // another cell's text, or the cell's own
            const int r2 = int(next(Rows));
            const int c2 = int(next(Cols));
            g.setTextMatrix(r, c, g.TextMatrix(r2, c2));
            at(r, c) = at(r2, c2);
            break;
        }
        default:
            g.setTextMatrix(r, c, g.TextMatrix(r, c));
            break;
        }
    }
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c)
            ASSERT_EQ(g.TextMatrix(r, c), at(r, c)) << r << "," << c;

    // Dropped rows and columns let go of their texts; the rest keep theirs.
    g.setRows(Rows / 2);
    g.setCols(Cols - 1);
    g.setRows(Rows);
    g.setCols(Cols);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            const bool kept = r < Rows / 2 && c < Cols - 1;
            ASSERT_EQ(g.TextMatrix(r, c), kept ? at(r, c) : QString()) << r << "," << c;
        }
    g.setTextMatrix(Rows - 1, Cols - 1, QStringLiteral("fin"));
    EXPECT_EQ(g.TextMatrix(Rows - 1, Cols - 1), QStringLiteral("fin"));
}

// Texts of their own (one per row, as descriptions) are kept one byte a
// character when they can be. Whatever the form, a cell reads back its text
// and the search sees the same characters; rewriting cells again and again
// keeps the texts right and lets go of the old ones' memory.
TEST(TextGrid, OwnTextsOfEveryFormSurviveEndlessRewrites)
{
    const QString forms[] = {
        QString::fromUtf8("Cotización medio previsto"),   // Latin-1
        QString::fromUtf8("Ω de ohmios, 日本"),           // wider than Latin-1
        QString(70000, QChar(u'x')),                      // too long for a short text
        QStringLiteral(""),                               // empty, not null
    };
    constexpr int Rows = 40;
    constexpr int Cols = 3;
    TextGrid g(Rows, Cols);
    std::vector<QString> model(Rows * Cols);
    std::uint32_t seed = 777;
    const auto next = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const auto expectModel = [&] {
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c) {
                const QString &want = model[std::size_t(r * Cols + c)];
                ASSERT_EQ(g.TextMatrix(r, c), want) << r << "," << c;
                const tolvex::TextTable::Index entry = g.columnEntries(c)[std::size_t(r)];
                ASSERT_EQ(g.texts().text(entry), want);
                ASSERT_EQ(g.texts().view(entry).toString(), want);
            }
    };
    const auto rewrite = [&](int steps) {
        for (int step = 0; step < steps; ++step) {
            const int r = int(next(Rows));
            const int c = int(next(Cols));
            const std::uint32_t form = next(100);
            // Mostly short Latin-1 texts, as a load sets them.
            QString text = form < 96 ? forms[0] + QString::number(step) : forms[form - 96];
            text.detach();   // held by nobody else, as a text a load reads
            g.setTextMatrix(r, c, text);
            model[std::size_t(r * Cols + c)] = text;
        }
    };
    rewrite(1000);
    expectModel();
    [[maybe_unused]] const std::size_t before = fixtures::heapInUse();
    rewrite(300000);   // some 9 MB of texts set over the same 120 cells
    expectModel();
    [[maybe_unused]] const std::size_t after = fixtures::heapInUse();
#ifdef TOLVEX_HEAP_FIGURES
    EXPECT_LT(after, before + 4 * 1024 * 1024) << before << " -> " << after << " bytes";
#endif

    // Dropping every text and setting new ones starts the texts afresh.
    g.setRows(0);
    g.setRows(Rows);
    std::fill(model.begin(), model.end(), QString());
    expectModel();
    rewrite(500);
    expectModel();
}

// A load sets its cells from UTF-8 bytes: each must read back as the same
// bytes set as a QString would, whatever the bytes, however often a text
// comes again, and after the entries it was found in were freed.
TEST(TextGrid, CellsSetFromUtf8ReadBackAsTheirQStrings)
{
    const std::string forms[] = {
        "TABLA_0109",                         // ASCII, repeated
        "Cotizaci\xC3\xB3n medio previsto",   // Latin-1
        "\xC3\x91"
        "and\xC3\xBA y m\xC3\xA1s \xC3\xA1\xC3\xA9",      // Latin-1 at either end
        "\xCE\xA9 de ohmios, \xE6\x97\xA5\xE6\x9C\xAC",   // wider than Latin-1
        "\xE2\x82\xAC",                                   // the euro sign only
        "cortado \xC3",                                   // cut inside a character
        "mal \xC3(",                                      // a lead byte without its tail
        "\xC0\x80 largo",                                 // an overlong form
        "\xFF\xFE",                                       // bytes UTF-8 never has
        "",                                               // empty
        std::string(64, 'a'),                             // the longest text looked up
        std::string(65, 'a'),                             // too long to be looked up
        std::string(70000, 'x'),                          // too long for a short text
    };
    constexpr int Rows = 6000;
    constexpr int Cols = 2;
    TextGrid g(Rows, Cols);
    // Column 0 repeats the forms; column 1 has a text of its own per row,
    // then a form, so it is looked up, judged and left alone.
    const auto text = [&](int r, int c) {
        if (c == 0 || r % 500 == 0)
            return forms[std::size_t(r) % std::size(forms)];
        return "Descripci\xC3\xB3n " + std::to_string(r);
    };
    const auto expectAll = [&](const auto &textOf) {
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c) {
                const std::string bytes = textOf(r, c);
                const QString want = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
                ASSERT_EQ(g.TextMatrix(r, c), want) << r << "," << c;
                ASSERT_EQ(g.texts().view(g.cellEntry(r, c)).toString(), want) << r << "," << c;
            }
    };
    const auto setAll = [&](const auto &textOf) {
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c)
                g.setTextMatrixUtf8(r, c, textOf(r, c));
    };

    setAll(text);
    expectAll(text);
    // A repeated text is held once, not once per cell: column 1 takes an
    // entry a row, column 0 one per form but for the two too long to be
    // looked up (2/13 of its rows).
    EXPECT_LT(g.texts().count(), tolvex::TextTable::Index(Rows + Rows / 4));

    // Every entry of the first texts freed and reused by others; then the
    // first texts again: none may be found in an entry that now holds another.
    const auto other = [&](int r, int c) { return "otro " + text(Rows - 1 - r, c); };
    setAll(other);
    expectAll(other);
    setAll(text);
    expectAll(text);

    // The same after the grid is cleared, and mixed with QStrings.
    g.Clear();
    for (int r = 0; r < Rows; r += 2)
        g.setTextMatrix(r, 0, QString::fromStdString(other(r, 0)));
    setAll(text);
    expectAll(text);
}

// A load's texts may stay where the recordset has them: the grid then holds
// their owner instead of a copy, until it is cleared. Whatever the bytes,
// each cell reads back as the bytes set as a QString would; an entry that
// held such a text and is taken by a shared QString, or the other way
// round, holds the new text only.
TEST(TextGrid, TextsLeftWithTheirOwnerReadBackAndKeepItAlive)
{
    const std::string forms[] = {
        "Cotizaci\xC3\xB3n medio previsto de la mercanc\xC3\xAD"
        "a en el almac\xC3\xA9n central",                              // Latin-1, longer than a looked-up text
        "\xCE\xA9 de ohmios, \xE6\x97\xA5\xE6\x9C\xAC y m\xC3\xA1s",   // wider than Latin-1
        "cortado \xC3",                                                // cut inside a character
        "\xFF\xFE mal \xC3(",                                          // bytes UTF-8 never has
        "",                                                            // empty
        std::string(32767, 'x'),                                       // the longest left in place
        std::string(32768, 'y'),                                       // copied: too long
    };
    constexpr int Rows = 6000;
    // Column 0 gets a text of its own per row (a description, so the grid
    // soon stops looking it up), then now and again a form; column 1 the
    // forms only.
    auto bytes = std::make_shared<std::string>();
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < 2; ++c) {
            const std::string text = c == 1 || r % 500 == 0 ? forms[std::size_t(r) % std::size(forms)]
                                                            : "Descripci\xC3\xB3n n\xC3\xBAmero " + std::to_string(r);
            spans.emplace_back(bytes->size(), text.size());
            bytes->append(text);
        }
    }
    const std::shared_ptr<const std::string> kept = bytes;   // for the test's own reading
    const auto textOf = [&](int r, int c) {
        const auto [at, size] = spans[std::size_t(r * 2 + c)];
        return std::string_view(*kept).substr(at, size);
    };
    const auto expectAll = [&](const TextGrid &g) {
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < 2; ++c) {
                const std::string_view text = textOf(r, c);
                const QString want = QString::fromUtf8(text.data(), qsizetype(text.size()));
                ASSERT_EQ(g.TextMatrix(r, c), want) << r << "," << c;
                ASSERT_EQ(g.texts().view(g.cellEntry(r, c)).toString(), want) << r << "," << c;
            }
    };

    TextGrid g(Rows, 2);
    const std::weak_ptr<std::string> watch = bytes;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < 2; ++c)
            g.setTextMatrixUtf8(r, c, textOf(r, c), tolvex::TextOwner(bytes));
    bytes.reset();
    EXPECT_EQ(watch.use_count(), 2) << "the grid holds the owner of the texts it did not copy, once";
    expectAll(g);
    // The descriptions were not copied.
    const QAnyStringView description = g.texts().view(g.cellEntry(Rows - 1, 0));
    EXPECT_EQ(description.data(), static_cast<const void *>(textOf(Rows - 1, 0).data()));

    // An entry freed by a description and taken by a shared QString, then the
    // other way round; the shared text set again is found, not mistaken.
    const QString shared = QStringLiteral("Texto");
    const QString sharedCopy = shared;   // shared, as a load's repeated texts are
    g.setTextMatrix(1, 0, shared);
    g.setTextMatrix(1, 0, QStringLiteral("otro"));                      // frees the entry `shared` was found in
    g.setTextMatrixUtf8(3, 0, textOf(3, 0), tolvex::TextOwner(kept));   // takes it
    g.setTextMatrix(5, 0, shared);
    EXPECT_EQ(g.TextMatrix(5, 0), sharedCopy);
    EXPECT_EQ(g.TextMatrix(3, 0), QString::fromUtf8(textOf(3, 0).data(), qsizetype(textOf(3, 0).size())));

    // Without an owner the texts are copied, and read back the same.
    TextGrid copied(Rows, 2);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < 2; ++c)
            copied.setTextMatrixUtf8(r, c, textOf(r, c), tolvex::TextOwner());
    expectAll(copied);

    // Cleared, the grid lets the owner go.
    g.Clear();
    EXPECT_EQ(watch.use_count(), 1) << "only `kept` is left";
}

// A load's repeated texts come from one place in their owner's memory (the
// table store keeps a text its column repeats once): the grid finds them by
// their address. A shorter text at the same address is another text, and
// once entries were freed and taken by other texts an address found before
// says nothing.
TEST(TextGrid, RepeatedTextsAtOneAddressAreTheirOwnText)
{
    auto bytes = std::make_shared<std::string>("TABLA_0109COMPRAS\xC3\x91OMINA");
    const std::string_view all(*bytes);
    const std::string_view texts[] = {all.substr(0, 10), all.substr(0, 7), all.substr(0, 9), all.substr(10, 7),
                                      all.substr(17)};
    const tolvex::TextOwner owner(bytes);
    constexpr int Rows = 9000;
    TextGrid g(Rows, 2);
    const auto expectAll = [&](const auto &textOf) {
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < 2; ++c) {
                const std::string_view text = textOf(r, c);
                ASSERT_EQ(g.TextMatrix(r, c), QString::fromUtf8(text.data(), qsizetype(text.size()))) << r << "," << c;
            }
    };
    const auto first = [&](int r, int c) { return texts[std::size_t(r + c) % std::size(texts)]; };
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < 2; ++c)
            g.setTextMatrixUtf8(r, c, first(r, c), owner);
    expectAll(first);
    EXPECT_LT(g.texts().count(), tolvex::TextTable::Index(20)) << "each text is held once";

    // Other texts over every cell free the first ones' entries and reuse
    // them; then the first texts again, from the same addresses.
    std::vector<std::string> others;
    for (int r = 0; r < Rows; ++r)
        others.push_back("otro " + std::to_string(r % 7));
    const auto other = [&](int r, int) { return std::string_view(others[std::size_t(r)]); };
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < 2; ++c)
            g.setTextMatrixUtf8(r, c, other(r, c));
    expectAll(other);
    const auto shifted = [&](int r, int c) { return first(r + 1, c); };
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < 2; ++c)
            g.setTextMatrixUtf8(r, c, shifted(r, c), owner);
    expectAll(shifted);
}

}   // namespace
