/*
 * Checks a TreeView built from keyed nodes, and what the user does with it. The fixture adds two
 * top-level databases, with two tables under the first, and gives each a picture from an
 * ImageList. The tests look up nodes by key and check each node's path, parent and icon. They
 * check that every rejected Add throws a Failure and leaves the tree as it was. TreeInput shows
 * the tree and writes its NodeClick, Expand and Collapse signals into a list, which each test then
 * compares against the expected order. Other tests cover selectAndShow, which cells a screen
 * reader sees as focused, and a geometry given in twips.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "common/failure.h"
#include "controls/image_list.h"
#include "controls/tree_view.h"
#include "support/tree_path.h"

using namespace tolvex;

namespace {

// Fifteen twips per pixel on each axis: GeometryInTwips turns 150 twips into 10 pixels.
const Twips Fifteen(15.0, 15.0);

// Two databases, the first with two tables.
class TreeFixture : public ::testing::Test
{
protected:
    // The image list is set before any node is added, because a picture number given while no list
    // is set is rejected. An empty relative key adds a node at the top level.
    void SetUp() override
    {
        tree.setImageList(&images);
        tree.Nodes.Add({}, TreeNodes::tvwChild, QStringLiteral("B:Ventas"), QStringLiteral("Ventas"),
                       ImageList::Database);
        tree.Nodes.Add(QStringLiteral("B:Ventas"), TreeNodes::tvwChild, QStringLiteral("T:Ventas:Clientes"),
                       QStringLiteral("Clientes"), ImageList::Table);
        tree.Nodes.Add(QStringLiteral("B:Ventas"), TreeNodes::tvwChild, QStringLiteral("T:Ventas:Pedidos"),
                       QStringLiteral("Pedidos"), ImageList::Table);
        tree.Nodes.Add({}, TreeNodes::tvwChild, QStringLiteral("B:Compras"), QStringLiteral("Compras"),
                       ImageList::Database);
    }

    // Returns the number of the tolvex::Failure that f throws, or 0 when f returns normally. Any
    // other exception is not caught, so it escapes and fails the test.
    static std::int32_t failureOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const tolvex::Failure &e) {
            return e.number();
        }
        return 0;
    }

    ImageList images;
    // Declared after images, so it is destroyed first and never outlives the list it points to.
    TreeView tree{Fifteen};
};

TEST_F(TreeFixture, NodesKnowTheirPlace)
{
    struct Expect
    {
        const char *key;
        const char *fullPath;
        const char *parentKey;
        int image;
    };
    // Top-level nodes have an empty parentKey: their Parent() is null and its Key() is empty,
    // which the loop checks.
    const Expect expected[] = {
        {"B:Ventas", "Ventas", "", ImageList::Database},
        {"T:Ventas:Clientes", "Ventas\\Clientes", "B:Ventas", ImageList::Table},
        {"T:Ventas:Pedidos", "Ventas\\Pedidos", "B:Ventas", ImageList::Table},
        {"B:Compras", "Compras", "", ImageList::Database},
    };
    EXPECT_EQ(tree.Nodes.Count(), 4);
    EXPECT_EQ(tree.topLevelItemCount(), 2);
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.key);
        const TreeNode node = tree.Nodes.Item(QString::fromUtf8(e.key));
        ASSERT_FALSE(node.isNull());
        EXPECT_EQ(node.Key(), QString::fromUtf8(e.key));
        // The path joins the node texts, not the keys, with a backslash: "Ventas\\Clientes" in
        // source is Ventas\Clientes.
        EXPECT_EQ(nodePath(node.item()), QString::fromUtf8(e.fullPath));
        EXPECT_EQ(node.Parent().Key(), QString::fromUtf8(e.parentKey));
        EXPECT_EQ(node.Parent().isNull(), *e.parentKey == 0);
        // Comparing cacheKey shows that the node's icon is the list's own icon for that picture,
        // not just an image that looks the same.
        EXPECT_EQ(node.item()->icon(0).cacheKey(), images.icon(e.image).cacheKey());
    }
    // Children keep the order they were added in.
    QTreeWidgetItem *ventas = tree.topLevelItem(0);
    ASSERT_EQ(ventas->childCount(), 2);
    EXPECT_EQ(ventas->child(1)->text(0), QStringLiteral("Pedidos"));
    EXPECT_TRUE(tree.Nodes.Item(QStringLiteral("b:ventas")).isNull());   // keys are exact
}

// For each case, Add must throw the given number. The counts are then checked, so a failure that
// had already inserted the node would show up.
TEST_F(TreeFixture, RejectedNodesLeaveTheTreeAsItWas)
{
    struct Case
    {
        const char *name;
        const char *relative;
        const char *key;
        int image;
        bool withImages;
        std::int32_t number;
        // Left as tvwChild unless a case names another relationship, as the last three cases do
        // (2, 5 and -1).
        int relationship = TreeNodes::tvwChild;
    };
    const Case cases[] = {
        {"key already in the tree", "", "B:Ventas", 1, true, tolvex::errors::KeyNotUnique},
        {"key already under another parent", "B:Compras", "T:Ventas:Pedidos", 2, true, tolvex::errors::KeyNotUnique},
        {"unknown relative", "B:Nada", "T:Nada:X", 2, true, tolvex::errors::ElementNotFound},
        {"relative differs in case", "b:ventas", "T:X", 2, true, tolvex::errors::ElementNotFound},
        {"picture past the list", "B:Ventas", "T:Ventas:X", 5, true, tolvex::errors::ElementNotFound},
        {"negative picture", "B:Ventas", "T:Ventas:X", -1, true, tolvex::errors::ElementNotFound},
        {"picture without a list", "B:Ventas", "T:Ventas:X", 1, false, tolvex::errors::ElementNotFound},
        // The tree places nodes only at the top or as last children.
        {"sibling of a relative", "B:Ventas", "B:X", 1, true, tolvex::errors::InvalidPropertyValue, 2},
        {"relationship past the last", "", "B:X", 1, true, tolvex::errors::InvalidPropertyValue, 5},
        {"negative relationship", "", "B:X", 1, true, tolvex::errors::InvalidPropertyValue, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list is removed only for the "picture without a list" case, so that picture 1 has
        // nothing to refer to there.
        tree.setImageList(c.withImages ? &images : nullptr);
        EXPECT_EQ(failureOf([&] {
                      tree.Nodes.Add(QString::fromUtf8(c.relative), c.relationship, QString::fromUtf8(c.key),
                                     QStringLiteral("X"), c.image);
                  }),
                  c.number);
        // The same four nodes, two top-level, and the second database still without children,
        // after every rejected case.
        EXPECT_EQ(tree.Nodes.Count(), 4);
        EXPECT_EQ(tree.topLevelItemCount(), 2);
        EXPECT_EQ(tree.topLevelItem(0)->childCount(), 2);
        EXPECT_EQ(tree.topLevelItem(1)->childCount(), 0);
    }
    // Adding the existing key B:Ventas again; a Failure thrown here must carry the Spanish text
    // for a key that is not unique.
    try {
        tree.Nodes.Add({}, TreeNodes::tvwChild, QStringLiteral("B:Ventas"), QStringLiteral("Ventas"), 0);
    } catch (const tolvex::Failure &f) {
        EXPECT_EQ(f.description(), "La clave no es única en la colección");
    }

    // Keys differing only in case are different keys; picture 0 is none.
    tree.setImageList(nullptr);
    const TreeNode other = tree.Nodes.Add({}, TreeNodes::tvwChild, QStringLiteral("b:ventas"), QStringLiteral("ventas"),
                                          0);
    EXPECT_TRUE(other.item()->icon(0).isNull());
    EXPECT_EQ(tree.Nodes.Count(), 5);
}

// After Clear the old keys can be used again, and paths are rebuilt from the new nodes.
TEST_F(TreeFixture, ClearEmptiesTheTreeAndFreesTheKeys)
{
    tree.Nodes.Clear();
    EXPECT_EQ(tree.Nodes.Count(), 0);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_TRUE(tree.Nodes.Item(QStringLiteral("B:Ventas")).isNull());

    tree.Nodes.Add({}, TreeNodes::tvwChild, QStringLiteral("B:Ventas"), QStringLiteral("Ventas"), 1);
    tree.Nodes.Add(QStringLiteral("B:Ventas"), TreeNodes::tvwChild, QStringLiteral("T:Ventas:Clientes"),
                   QStringLiteral("Clientes"), 2);
    EXPECT_EQ(tree.Nodes.Count(), 2);
    EXPECT_EQ(nodePath(tree.Nodes.Item(QStringLiteral("T:Ventas:Clientes")).item()),
              QStringLiteral("Ventas\\Clientes"));
}

// 300 databases × (49 tables + 1) = 15,000 nodes. The lookup of the last key added, T:299:48,
// still finds the node with the right path.
TEST(TreeView, LargeTreeKeepsKeyLookupsDirect)
{
    ImageList images;
    TreeView tree(Fifteen);
    tree.setImageList(&images);
    constexpr int Bases = 300, Tables = 49;   // 15,000 nodes
    for (int b = 0; b < Bases; ++b) {
        const QString base = QStringLiteral("B:%1").arg(b);
        tree.Nodes.Add({}, TreeNodes::tvwChild, base, base, 1);
        for (int t = 0; t < Tables; ++t)
            tree.Nodes.Add(base, TreeNodes::tvwChild, QStringLiteral("T:%1:%2").arg(b).arg(t),
                           QStringLiteral("Tabla%1").arg(t), 2);
    }
    EXPECT_EQ(tree.Nodes.Count(), Bases * (Tables + 1));
    EXPECT_EQ(nodePath(tree.Nodes.Item(QStringLiteral("T:299:48")).item()), QStringLiteral("B:299\\Tabla48"));
    // T:150:3 already sits under B:150, so adding it under B:0 must fail: keys are unique across
    // the whole tree, not within one parent.
    EXPECT_THROW(tree.Nodes.Add(QStringLiteral("B:0"), TreeNodes::tvwChild, QStringLiteral("T:150:3"), {}, 0),
                 tolvex::Failure);
}

// The user's clicks and keys, on a shown tree.
class TreeInput : public TreeFixture
{
protected:
    // The tree is shown and the test waits until it is exposed, because visualItemRect and the
    // simulated clicks need a laid-out, visible viewport. The tree is the context of each
    // connection, so the lambdas are disconnected when it is destroyed.
    void SetUp() override
    {
        TreeFixture::SetUp();
        tree.resize(300, 200);
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
        QObject::connect(&tree, &TreeView::NodeClick, &tree,
                         [this](TreeNode n) { log << QStringLiteral("click ") + n.Key(); });
        QObject::connect(&tree, &TreeView::Expand, &tree,
                         [this](TreeNode n) { log << QStringLiteral("expand ") + n.Key(); });
        QObject::connect(&tree, &TreeView::Collapse, &tree,
                         [this](TreeNode n) { log << QStringLiteral("collapse ") + n.Key(); });
    }

    // A node's rectangle is in viewport coordinates, which matches click(), since click() sends
    // its events to the viewport.
    QPoint centreOf(const QString &key) const { return tree.visualItemRect(tree.Nodes.Item(key).item()).center(); }
    // The expand button sits in the indentation left of the node's rectangle.
    QPoint buttonOf(const QString &key) const
    {
        const QRect r = tree.visualItemRect(tree.Nodes.Item(key).item());
        // Half the indentation to the left of the rectangle is the middle of the indentation
        // column, where the expand button is drawn.
        return {r.left() - tree.indentation() / 2, r.center().y()};
    }
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(tree.viewport(), button, {}, at);
    }

    QStringList log;
};

// Each left click on a node gives one NodeClick, even on the node that is already current. The
// right click and the click on empty space give none, so three entries are expected from five
// clicks.
TEST_F(TreeInput, EachClickOnANodeIsOneNodeClick)
{
    click(centreOf(QStringLiteral("B:Compras")));
    click(centreOf(QStringLiteral("B:Compras")));   // the current node again
    click(centreOf(QStringLiteral("B:Ventas")));
    click(centreOf(QStringLiteral("B:Compras")), Qt::RightButton);
    // Inside the 300×200 viewport, below the two collapsed top-level rows.
    click(QPoint(150, 190));   // below the last node
    EXPECT_EQ(log, (QStringList{QStringLiteral("click B:Compras"), QStringLiteral("click B:Compras"),
                                QStringLiteral("click B:Ventas")}));
}

// Making B:Ventas current first and then clearing the log means only the button's own signals are
// compared. Opening and closing raise Expand and Collapse but no NodeClick.
TEST_F(TreeInput, ExpandButtonOpensWithoutChoosing)
{
    click(centreOf(QStringLiteral("B:Ventas")));
    log.clear();
    click(buttonOf(QStringLiteral("B:Ventas")));
    EXPECT_TRUE(tree.Nodes.Item(QStringLiteral("B:Ventas")).item()->isExpanded());
    click(centreOf(QStringLiteral("T:Ventas:Pedidos")));
    click(buttonOf(QStringLiteral("B:Ventas")));
    EXPECT_EQ(log, (QStringList{QStringLiteral("expand B:Ventas"), QStringLiteral("click T:Ventas:Pedidos"),
                                QStringLiteral("collapse B:Ventas")}));
}

// The expected log traces the keys. Right expands B:Ventas. Down twice moves through its two
// tables. End reaches B:Compras. The second End does not move, so it adds nothing. Home goes back
// to B:Ventas, and Left collapses it.
TEST_F(TreeInput, KeyboardMovesRaiseNodeClick)
{
    tree.setFocus();
    click(centreOf(QStringLiteral("B:Ventas")));
    log.clear();
    QTest::keyClick(&tree, Qt::Key_Right);   // opens the node, stays on it
    QTest::keyClick(&tree, Qt::Key_Down);    // first table
    QTest::keyClick(&tree, Qt::Key_Down);
    QTest::keyClick(&tree, Qt::Key_End);
    QTest::keyClick(&tree, Qt::Key_End);   // already there: no move, no click
    QTest::keyClick(&tree, Qt::Key_Home);
    QTest::keyClick(&tree, Qt::Key_Left);   // closes the node, stays on it
    EXPECT_EQ(log, (QStringList{QStringLiteral("expand B:Ventas"), QStringLiteral("click T:Ventas:Clientes"),
                                QStringLiteral("click T:Ventas:Pedidos"), QStringLiteral("click B:Compras"),
                                QStringLiteral("click B:Ventas"), QStringLiteral("collapse B:Ventas")}));
}

// Sixty children under the still-collapsed B:Compras push T:Compras:50 out of the 200-pixel view,
// so selectAndShow must expand the parent and scroll. None of this may raise a signal.
TEST_F(TreeInput, SelectAndShowOpensTheWayAndScrollsWithoutEvents)
{
    for (int i = 0; i < 60; ++i)
        tree.Nodes.Add(QStringLiteral("B:Compras"), TreeNodes::tvwChild, QStringLiteral("T:Compras:%1").arg(i),
                       QStringLiteral("Tabla %1").arg(i), ImageList::Table);
    click(centreOf(QStringLiteral("B:Ventas")));
    log.clear();

    const TreeNode node = tree.selectAndShow(QStringLiteral("T:Compras:50"));
    ASSERT_FALSE(node.isNull());
    EXPECT_EQ(node.Key(), QStringLiteral("T:Compras:50"));
    EXPECT_EQ(tree.currentItem(), node.item());
    EXPECT_TRUE(node.item()->isSelected());
    EXPECT_TRUE(node.Parent().item()->isExpanded());
    // The node's whole rectangle lies inside the viewport, which shows the tree has scrolled to
    // it.
    EXPECT_TRUE(tree.viewport()->rect().contains(tree.visualItemRect(node.item())));
    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char(',')).toStdString();

    // An unknown key changes nothing; expanding by hand still raises Expand.
    EXPECT_TRUE(tree.selectAndShow(QStringLiteral("T:Compras:60")).isNull());
    EXPECT_EQ(tree.currentItem(), node.item());
    // Only selectAndShow's own expanding is silent: expanding a node from code still raises
    // Expand.
    tree.Nodes.Item(QStringLiteral("B:Ventas")).item()->setExpanded(true);
    EXPECT_EQ(log, QStringList{QStringLiteral("expand B:Ventas")});
}

// A screen reader takes the cell of the current index for the focused one:
// it is so only while the tree has the focus, and the node stays chosen.
TEST(TreeView, CurrentCellIsFocusedOnlyWithTheTree)
{
    ImageList images;
    QWidget window;
    // The tree and the line edit are children of window, so Qt deletes them with it.
    auto *tree = new TreeView(Fifteen, &window);
    auto *next = new QLineEdit(&window);   // where Tab goes
    tree->setGeometry(0, 0, 200, 120);
    next->setGeometry(0, 130, 200, 20);
    tree->setImageList(&images);
    tree->Nodes.Add({}, 0, QStringLiteral("B:Ventas"), QStringLiteral("Ventas"), ImageList::Database);
    // Forty children make the tree taller than its 120 pixels, so T:39 can only be shown by
    // scrolling.
    for (int i = 0; i < 40; ++i)
        tree->Nodes.Add(QStringLiteral("B:Ventas"), TreeNodes::tvwChild, QStringLiteral("T:%1").arg(i),
                        QStringLiteral("Tabla %1").arg(i), ImageList::Table);
    tree->Nodes.Add({}, 0, QStringLiteral("B:Compras"), QStringLiteral("Compras"), ImageList::Database);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The tree's cell of a node, as a screen reader sees it.
    const auto cellOf = [&](const QString &text) -> QAccessibleInterface * {
        // Walks the tree's accessible children for a TreeItem whose name is the node's text. It
        // returns null when the view has no interface or no such cell exists.
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(tree);
        for (int i = 0; view != nullptr && i < view->childCount(); ++i) {
            QAccessibleInterface *cell = view->child(i);
            if (cell != nullptr && cell->role() == QAccessible::TreeItem && cell->text(QAccessible::Name) == text)
                return cell;
        }
        return nullptr;
    };
    const auto focused = [&](const QString &text) {
        QAccessibleInterface *cell = cellOf(text);
        return cell != nullptr && cell->state().focused;
    };

    tree->setFocus();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(tree->Nodes.Item(QStringLiteral("B:Compras")).item()).center());
    ASSERT_TRUE(tree->hasFocus());
    EXPECT_TRUE(focused(QStringLiteral("Compras")));
    QStringList clicks;
    QObject::connect(tree, &TreeView::NodeClick, tree, [&](TreeNode n) { clicks << n.Key(); });

    // Tab moves the focus to the line edit. The current cell must then stop reporting focus while
    // it stays selected.
    QTest::keyClick(tree, Qt::Key_Tab);
    ASSERT_TRUE(next->hasFocus());
    EXPECT_FALSE(focused(QStringLiteral("Compras"))) << "the focus is in the next control";
    ASSERT_NE(cellOf(QStringLiteral("Compras")), nullptr);
    EXPECT_TRUE(cellOf(QStringLiteral("Compras"))->state().selected) << "the node stays chosen";

    // Shown from elsewhere (finding a field) while the focus is away: chosen,
    // not focused, until the focus comes back.
    tree->selectAndShow(QStringLiteral("T:39"));
    EXPECT_FALSE(focused(QStringLiteral("Tabla 39")));
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem *>{tree->Nodes.Item(QStringLiteral("T:39")).item()});
    // The user scrolls the tree meanwhile; the focus coming back does not
    // scroll it again.
    tree->verticalScrollBar()->setValue(0);
    QTest::keyClick(next, Qt::Key_Backtab);
    ASSERT_TRUE(tree->hasFocus());
    EXPECT_TRUE(focused(QStringLiteral("Tabla 39")));
    EXPECT_EQ(tree->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(clicks.empty()) << "the focus alone chooses no node";

    // The keys go on from that node.
    QTest::keyClick(tree, Qt::Key_Up);
    EXPECT_EQ(clicks, QStringList{QStringLiteral("T:38")});
}

// Each twip value is divided by 15: 150→10, 300→20, 3000→200 and 4500→300 pixels. The getters
// return the twips that were set. A negative height is read back as 0.
TEST(TreeView, GeometryInTwips)
{
    QWidget form;
    TreeView tree(Fifteen, &form);
    tree.setLeft(150);
    tree.setTop(300);
    tree.setWidth(3000);
    tree.setHeight(4500);
    EXPECT_EQ(tree.geometry(), QRect(10, 20, 200, 300));
    EXPECT_EQ(tree.Left(), 150);
    EXPECT_EQ(tree.Top(), 300);
    EXPECT_EQ(tree.Width(), 3000);
    EXPECT_EQ(tree.Height(), 4500);
    tree.setHeight(-600);
    EXPECT_EQ(tree.Height(), 0);
}

}   // namespace
