// Events served while the loads yield, hammered: clicks on tree nodes,
// activations and closes at every yield of the tree load and of the structure
// load. Run under the sanitizer build too (use of freed objects shows there).
// The rules checked: no crash, the rows of the structure cache written so far
// always equal the expected ones, the tree never doubled.

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "controls/list_view.h"
#include "expected_cache.h"
#include "support/expected_texts.h"
#include "support/window_fixture.h"

using namespace tolvex;

namespace {

// Every node of the tree, top-level ones first.
std::vector<tolvex::TreeNode> allNodes(const ForBds &w)
{
    std::vector<tolvex::TreeNode> nodes;
    for (int i = 0; i < w.Tw1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *database = w.Tw1->topLevelItem(i);
        nodes.emplace_back(database);
        for (int j = 0; j < database->childCount(); ++j)
            nodes.emplace_back(database->child(j));
    }
    return nodes;
}

// The cache rows written so far (1..Fila-1, the row Fila being written)
// must be the first rows of the expected cache.
void expectCacheSoFar(const WindowFixture &f, const std::vector<QStringList> &expected)
{
    const qint64 done = f.window->Fila - 1;
    for (qint64 r = 1; r <= done && r <= qint64(expected.size()); ++r) {
        QStringList row;
        for (int c = 0; c < f.window->MhDat.Cols(); ++c)
            row << f.window->MhDat.TextMatrix(int(r), c);
        ASSERT_EQ(row, expected[std::size_t(r - 1)]) << "cache row " << r << " while at row " << f.window->Fila;
    }
}

}   // namespace

TEST(ReentryUnderLoad, ClicksAndActivationsAtEveryYieldLeaveTreeAndCacheIntact)
{
    const auto expected = expectedCache(QStringLiteral("demo.mdb"));
    WindowFixture f(QStringLiteral("demo.mdb"));
    int yields = 0, clicks = 0, maxNodes = 0;
    f.host.onYield = [&] {
        ForBds &w = *f.window;
        ++yields;
        maxNodes = std::max(maxNodes, w.Tw1->Nodes.Count());
        if (w.isStarting() && w.Tw1->Visible())
            expectCacheSoFar(f, expected);
        // A click on each node in turn (database and table nodes alike),
        // twice on the same one now and then, and an activation.
        const std::vector<tolvex::TreeNode> nodes = allNodes(w);
        if (!nodes.empty()) {
            const tolvex::TreeNode node = nodes[std::size_t(yields) % nodes.size()];
            w.Tw1_NodeClick(node);
            if (yields % 7 == 0)
                w.Tw1_NodeClick(node);
            ++clicks;
        }
        w.Form_Activate();
        w.activateWindow();
    };
    f.startUp();
    ForBds &w = *f.window;
    EXPECT_GT(clicks, 200);
    EXPECT_TRUE(f.host.messages.isEmpty());
    EXPECT_TRUE(w.Cargado);
    EXPECT_EQ(w.Tw1->Nodes.Count(), 41);
    EXPECT_LE(maxNodes, 41);
    EXPECT_EQ(f.cacheRows(), expected);
    EXPECT_EQ(f.captions.count(expected::LoadingCaption), 1);
    EXPECT_EQ(f.captions.back(), expected::WorkingCaption);

    // After the load a click lists the whole table: the fields of
    // VENTAS/CLIENTES in the expected cache.
    f.host.onYield = nullptr;
    const tolvex::TreeNode ventas = w.Tw1->Nodes.Item(QStringLiteral("RVENTAS"));
    ASSERT_FALSE(ventas.isNull());
    w.Tw1_NodeClick(ventas);
    const auto inVentas = std::count_if(expected.begin(), expected.end(),
                                        [](const QStringList &row) { return row[0] == QLatin1String("VENTAS"); });
    EXPECT_EQ(w.Lw1->ListItems.Count(), int(inVentas));
}

TEST(ReentryUnderLoad, CloseAtAnyPointOfEitherLoadThenDestroyTheWindow)
{
    // Close at the first, a middle and the last yields of each load.
    struct Point
    {
        const char *name;
        bool structureLoad;
        int atYield;   // within that load
    };
    const Point points[] = {{"tree load, first yield", false, 1},   {"tree load, third yield", false, 3},
                            {"tree load, last yield", false, 5},    {"structure load, first yield", true, 1},
                            {"structure load, row 130", true, 130}, {"structure load, last row", true, 260}};
    for (const Point &p : points) {
        SCOPED_TRACE(p.name);
        WindowFixture f(QStringLiteral("demo.mdb"));
        int inLoad = 0;
        bool closed = false;
        f.host.onYield = [&] {
            ForBds &w = *f.window;
            if (closed) {
                ADD_FAILURE() << "a load went on after the window closed";
                return;
            }
            if (w.Tw1->Visible() != p.structureLoad)
                return;
            if (++inLoad == p.atYield) {
                // A click and a close in the same turn of events.
                const std::vector<tolvex::TreeNode> nodes = allNodes(w);
                if (!nodes.empty())
                    w.Tw1_NodeClick(nodes.back());
                w.close();
                closed = true;
            }
        };
        f.startUp();
        EXPECT_TRUE(closed);
        EXPECT_TRUE(f.window->isClosing());
        EXPECT_FALSE(f.window->isStarting());
        EXPECT_FALSE(f.window->Cargado);
        EXPECT_TRUE(f.host.messages.isEmpty());
        EXPECT_LE(f.window->Tw1->Nodes.Count(), 41);

        // Gone for good: the events still queued for it must not reach it.
        ForBds *window = f.window.release();
        window->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // The program goes on: a new window over the same catalogue loads fully.
    WindowFixture again(QStringLiteral("demo.mdb"));
    again.startUp();
    EXPECT_TRUE(again.window->Cargado);
    EXPECT_EQ(again.cacheRows(), expectedCache(QStringLiteral("demo.mdb")));
}

TEST(ReentryUnderLoad, RunAgainOnTheSameWindowWhileClickingNeverDoublesTheTree)
{
    const auto expected = expectedCache(QStringLiteral("demo.mdb"));
    WindowFixture f(QStringLiteral("demo.mdb"));
    f.startUp();
    ASSERT_TRUE(f.window->Cargado);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        int yields = 0;
        f.host.onYield = [&] {
            ++yields;
            const std::vector<tolvex::TreeNode> nodes = allNodes(*f.window);
            if (!nodes.empty())
                f.window->Tw1_NodeClick(nodes[std::size_t(yields) % nodes.size()]);
            f.window->Form_Activate();   // ignored while starting
            EXPECT_LE(f.window->Tw1->Nodes.Count(), 41);
        };
        f.window->Cargado = false;
        f.activateAgain();
        EXPECT_GT(yields, 260);
        EXPECT_TRUE(f.window->Cargado);
        EXPECT_EQ(f.window->Tw1->Nodes.Count(), 41);
        EXPECT_EQ(f.cacheRows(), expected);
    }
}
