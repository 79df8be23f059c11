/*
 * Tests the database tree built at start-up: the order of top-level names, node keys and pictures,
 * the children of a database and the path a table shows, counts after a second run, and names with
 * blanks or a backslash kept as spelled, with every box shown then in the error style.
 */
#include <gtest/gtest.h>

#include "controls/list_view.h"
#include "support/expected_texts.h"
#include "support/tree_path.h"
#include "support/window_fixture.h"

namespace {

// Reads each top-level item's text through a TreeNode, in tree order.
QStringList topLevelTexts(const tolvex::TreeView &tree)
{
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        texts << tolvex::TreeNode(tree.topLevelItem(i)).Text();
    return texts;
}

}   // namespace

TEST(DatabaseTree, DemoDatabasesInGroupedOrderWithPictures)
{
    WindowFixture f(QStringLiteral("demo.mdb"));
    f.startUp();
    const tolvex::TreeView &tree = *f.window->Tw1;
    EXPECT_EQ(topLevelTexts(tree),
              QStringList({QStringLiteral("COMPRAS"), QStringLiteral("CONTABILIDAD"), QStringLiteral("INVENTARIO"),
                           QStringLiteral("NOMINA"), QStringLiteral("VENTAS")}));
    // Database nodes are keyed "R" plus the name, as "RVENTAS" here and "R" for the empty name
    // below show.
    const tolvex::TreeNode ventas = tree.Nodes.Item(QStringLiteral("RVENTAS"));
    ASSERT_FALSE(ventas.isNull());
    const tolvex::ImageList &pictures = f.window->Img1;
    EXPECT_EQ(ventas.item()->icon(0).cacheKey(), pictures.icon(tolvex::ImageList::Database).cacheKey());
    EXPECT_FALSE(ventas.item()->isExpanded());
    EXPECT_EQ(ventas.item()->childCount(), 9);
    const tolvex::TreeNode first(ventas.item()->child(0));
    EXPECT_EQ(first.item()->icon(0).cacheKey(), pictures.icon(tolvex::ImageList::Table).cacheKey());
    EXPECT_EQ(first.Parent().Key(), QStringLiteral("RVENTAS"));
    // nodePath joins with a backslash, so a table of VENTAS reads "VENTAS\" and its own text.
    EXPECT_EQ(nodePath(first.item()), QStringLiteral("VENTAS\\") + first.Text());
}

TEST(DatabaseTree, ColumnHeadersAreMadeOnceAcrossRuns)
{
    WindowFixture f(QStringLiteral("demo.mdb"));
    f.startUp();
    // With Cargado cleared the second activation is a second run; the same 41 nodes and 10 headers
    // show nothing was added twice.
    f.window->Cargado = false;
    f.activateAgain();
    EXPECT_EQ(f.window->Tw1->Nodes.Count(), 41);
    EXPECT_EQ(f.window->Lw1->ColumnHeaders.Count(), 10);
}

TEST(DatabaseTree, EdgeNamesKeepTheirSpellingAndBlanks)
{
    WindowFixture f(QStringLiteral("edge.mdb"));
    // Ignore answers every error box so the start-up goes on; the loop below checks each box that
    // was shown.
    f.host.defaultReply = tolvex::Host::Ignore;
    f.startUp();
    const tolvex::TreeView &tree = *f.window->Tw1;
    const QStringList dbs = topLevelTexts(tree);
    // The empty database name is a node of its own, key "R".
    EXPECT_FALSE(tree.Nodes.Item(QStringLiteral("R")).isNull());
    // A backslash and a leading blank stay in the database names.
    EXPECT_TRUE(dbs.contains(QStringLiteral("A\\B")));
    EXPECT_TRUE(dbs.contains(QStringLiteral(" Stock")));
    for (const auto &m : f.host.messages) {
        EXPECT_EQ(m.style, expected::ErrorBoxStyle);
        EXPECT_TRUE(m.prompt.startsWith(QStringLiteral("Ocurrió un error. ")));
        EXPECT_EQ(m.title, QStringLiteral("Error No. 35602"));
    }
}
