/*
 * Tests the structure cache built at start-up: its rows against the expected rows for the edge,
 * big and demo catalogues, a run on an empty catalogue, a second run over a grown grid, and events
 * that reach the window while the loads yield. Activations then are ignored, a tree click is
 * answered with the rows read so far, and a close stops either load.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "controls/list_view.h"
#include "expected_cache.h"
#include "support/expected_texts.h"
#include "support/fixtures.h"
#include "support/window_fixture.h"

TEST(StructureCache, EdgeValuesRenderAsTheListShowsThem)
{
    WindowFixture f(QStringLiteral("edge.mdb"));
    f.host.defaultReply = tolvex::Host::Ignore;   // the tree of edge.mdb repeats keys
    f.startUp();
    // The rows are compared only after a finished load.
    ASSERT_TRUE(f.window->Cargado);
    const auto expected = expectedCache(QStringLiteral("edge.mdb"));
    const auto cache = f.cacheRows();
    // Sizes are asserted first so that expected[i] stays in range in the loop.
    ASSERT_EQ(cache.size(), expected.size());
    for (size_t i = 0; i < cache.size(); ++i)
        EXPECT_EQ(cache[i], expected[i]) << "cache row " << i + 1;
    // Spot checks of the rules the expectation encodes.
    const auto find = [&](const char *field) {
        // The first cache row whose text at index 2 is the field name; an empty list when no row
        // has it.
        for (const QStringList &row : cache)
            if (row[2] == QLatin1String(field))
                return row;
        return QStringList();
    };
    EXPECT_EQ(find("cli_nombre")[5], QStringLiteral("50.5"));
    // mid(6, 4) takes the texts at indexes 6 to 9 of that row.
    EXPECT_EQ(find("PED_EST").mid(6, 4),
              QStringList({QStringLiteral("Si"), QStringLiteral("No"), QString(), QStringLiteral("No")}));
}

// Texts that repeat are shared and the rest converted one by one; on a big
// catalogue both happen (the descriptions stop being shared early on).
TEST(StructureCache, BigCatalogueRendersEveryRow)
{
    // The big fixture lives in the shared folder and may be absent; the skip reason comes from
    // missingFixture.
    if (fixtures::path("big-32768.mdb").empty())
        GTEST_SKIP() << fixtures::missingFixture("big-32768.mdb");
    WindowFixture f(QStringLiteral("big-32768.mdb"));
    f.startUp();
    ASSERT_TRUE(f.window->Cargado);
    const auto expected = expectedCache(QStringLiteral("big-32768.mdb"));
    const auto cache = f.cacheRows();
    ASSERT_EQ(cache.size(), expected.size());
    // ASSERT stops at the first differing row, so a broken big catalogue reports one row and not
    // thousands.
    for (size_t i = 0; i < cache.size(); ++i)
        ASSERT_EQ(cache[i], expected[i]) << "cache row " << i + 1;
}

TEST(StructureCache, RunByItselfOnAnEmptyCatalogueLeavesTwoRows)
{
    WindowFixture f(QStringLiteral("empty.mdb"));
    // Form_Load alone, without startUp, so CargaEstructuras runs by itself.
    f.window->Form_Load();
    EXPECT_TRUE(f.window->CargaEstructuras());
    EXPECT_TRUE(f.window->Cargado);
    // An empty catalogue still leaves 2 rows of 12 columns, one of which cacheRows returns.
    EXPECT_EQ(f.window->MhDat.Rows(), 2);
    EXPECT_EQ(f.window->MhDat.Cols(), 12);
}

TEST(StructureCache, SecondRunRebuildsWithoutStaleRows)
{
    WindowFixture f(QStringLiteral("demo.mdb"));
    f.startUp();
    const auto first = f.cacheRows();
    // The grid grows to 500 rows with a text at row 400; a rebuild that kept old rows would then
    // differ from the first result.
    f.window->MhDat.setRows(500);
    f.window->MhDat.setTextMatrix(400, 2, QStringLiteral("RESTO"));
    EXPECT_TRUE(f.window->CargaEstructuras());
    EXPECT_EQ(f.cacheRows(), first);
}

// Events served while the loads yield.
TEST(StartUpReentry, ActivationDuringTheLoadsIsIgnored)
{
    WindowFixture f(QStringLiteral("demo.mdb"));
    int reentries = 0;
    // onYield runs while the loads yield; its first three calls activate the window again.
    f.host.onYield = [&] {
        if (reentries++ < 3)
            f.window->Form_Activate();
    };
    f.startUp();
    EXPECT_TRUE(f.window->Cargado);
    EXPECT_EQ(f.window->Tw1->Nodes.Count(), 41);
    // 260 cache rows and a single loading caption show that the re-entries started no second load.
    EXPECT_EQ(f.cacheRows().size(), 260u);
    EXPECT_EQ(f.captions.count(expected::LoadingCaption), 1);
}

TEST(StartUpReentry, ClickDuringTheStructureLoadShowsRowsSoFarAndLeavesTheLoadAlone)
{
    WindowFixture f(QStringLiteral("demo.mdb"));
    qint64 shownAt = -1;
    int listed = -1;
    f.host.onYield = [&] {
        // At Fila 100 the click happens once; Fila unchanged after it shows the click left the
        // load where it was.
        if (f.window->Fila == 100 && shownAt < 0) {
            shownAt = f.window->Fila;
            tolvex::TreeNode ventas = f.window->Tw1->Nodes.Item(QStringLiteral("RVENTAS"));
            ASSERT_FALSE(ventas.isNull());
            f.window->Tw1_NodeClick(ventas);
            listed = f.window->Lw1->ListItems.Count();
            EXPECT_EQ(f.window->Fila, shownAt);
        }
    };
    f.startUp();
    EXPECT_GE(shownAt, 0);
    EXPECT_TRUE(f.window->Lw1->Visible());
    EXPECT_GE(listed, 0);
    // The load still ends with the full expected cache.
    EXPECT_EQ(f.cacheRows(), expectedCache(QStringLiteral("demo.mdb")));
}

TEST(StartUpReentry, ClosingDuringEitherLoadStopsIt)
{
    // The same check twice: a close during the tree load, then one during the structure load.
    for (const bool duringStructureLoad : {false, true}) {
        SCOPED_TRACE(duringStructureLoad ? "structure load" : "tree load");
        WindowFixture f(QStringLiteral("demo.mdb"));
        f.host.onYield = [&] {
            // Closes at the first yield where Tw1's visibility matches the case, hidden for the
            // tree load and shown for the structure load, while the window is still visible.
            if (f.window->Tw1->Visible() == duringStructureLoad && f.window->isVisible())
                f.window->close();
        };
        f.startUp();
        // The close is honoured: nothing marked loaded, the start-up over, no box shown and the
        // working caption never set.
        EXPECT_TRUE(f.window->isClosing());
        EXPECT_FALSE(f.window->Cargado);
        EXPECT_FALSE(f.window->isStarting());
        EXPECT_TRUE(f.host.messages.isEmpty());
        EXPECT_NE(f.window->windowTitle(), expected::WorkingCaption);
    }
}
