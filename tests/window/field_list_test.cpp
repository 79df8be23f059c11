/*
 * Checks that the field list Lw1 shows exactly the structure cache rows that belong to each tree
 * node or MuestraCampos filter. Expected lists come from expectedCache on the same fixture, shaped
 * by itemFor into the list's layout and filtered with sameName. They are compared with what listed
 * reads back from the list model. Loaded starts a window on a fixture and keeps the expected cache
 * beside it, and tableKey builds the tree keys some tests look nodes up by. Other tests drive the
 * list through real clicks, expansion and collapse, a call before loading, and a 40000-row cache.
 */
#include <QMenu>
#include <QTest>
#include <QAbstractItemView>
#include <gtest/gtest.h>

#include "controls/list_view.h"
#include "controls/menu_array.h"
#include "expected_cache.h"
#include "catalogue/text_rules.h"
#include "support/list_contents.h"
#include "support/tree_path.h"
#include "support/window_fixture.h"

using namespace tolvex;

namespace {

// What the list shows: per item its text, tooltip, nine sub-items and picture.
std::vector<QStringList> listed(tolvex::ListView &list)
{
    std::vector<QStringList> rows;
    const tolvex::ListModel &model = listModel(list);
    for (int i = 0; i < model.itemCount(); ++i) {
        const tolvex::ListItemData &item = model.item(i);
        QStringList row{item.text, item.toolTip};
        for (const QString &sub : item.subItems)
            row << sub;
        // Both picture numbers go last, after the sub-items, so a row lines up with itemFor's:
        // text, tooltip, nine sub-items, two pictures.
        row << QString::number(item.icon) << QString::number(item.smallIcon);
        rows.push_back(row);
    }
    return rows;
}

// The list a cache row should give.
QStringList itemFor(const QStringList &cacheRow)
{
    // Column 2 (the field name) is the item text and column 3 (the description) its tooltip.
    QStringList row{cacheRow[2], cacheRow[3]};
    // mid(3, 9) takes columns 3 to 11, so the description also opens the sub-items.
    row << cacheRow.mid(3, 9);
    // Column 9 holds TAB_IND as Si or No; a key field gets picture 4 on both sizes, any other
    // field 3.
    const QString picture = trimBlanks(cacheRow[9]) == u"Si" ? QStringLiteral("4") : QStringLiteral("3");
    return row << picture << picture;
}

// Cache rows of one database (and one table), names compared whole.
std::vector<QStringList> expectedItems(const std::vector<QStringList> &cache, const QString &database,
                                       const QString *table)
{
    std::vector<QStringList> out;
    // A null table, given for a database node, keeps every table of that database; rows stay in
    // the cache's order.
    for (const QStringList &row : cache)
        if (sameName(row[0], database) && (!table || sameName(row[1], *table)))
            out.push_back(itemFor(row));
    return out;
}

struct Loaded
{
    explicit Loaded(const QString &fixture) : f(fixture)
    {
        f.host.defaultReply = tolvex::Host::Ignore;   // edge.mdb repeats tree keys
        f.startUp();
        // Messages raised during start-up are dropped so each test sees only its own.
        f.host.messages.clear();
        cache = expectedCache(fixture);
    }
    WindowFixture f;
    std::vector<QStringList> cache;
    ForBds &w() { return *f.window; }
    tolvex::TreeNode node(const QString &key) { return w().Tw1->Nodes.Item(key); }
};

// The database name's length goes before it: for database A\B and table A\B the key is T3:A\B\A\B.
QString tableKey(const QString &db, const QString &table)
{
    return QLatin1Char('T') + QString::number(db.size()) + QLatin1Char(':') + db + QLatin1Char('\\') + table;
}

}   // namespace

// Every node of the tree lists exactly the cache rows of its database (and
// table), whatever the names hold: case, blanks, accents, "\", nothing.
TEST(FieldList, EveryNodeListsItsOwnRows)
{
    for (const QString &fixture : {QStringLiteral("demo.mdb"), QStringLiteral("edge.mdb")}) {
        SCOPED_TRACE(fixture.toStdString());
        Loaded l(fixture);
        int nodes = 0;
        for (int i = 0; i < l.w().Tw1->topLevelItemCount(); ++i) {
            const tolvex::TreeNode db(l.w().Tw1->topLevelItem(i));
            // Each database node is checked along with its direct children, its tables.
            std::vector<tolvex::TreeNode> all{db};
            for (int j = 0; j < db.item()->childCount(); ++j)
                all.emplace_back(db.item()->child(j));
            for (const tolvex::TreeNode &n : all) {
                SCOPED_TRACE(nodePath(n.item()).toStdString());
                l.w().Tw1_NodeClick(n);
                const QString table = n.Text();
                // A node without a parent is a database, so it passes no table filter.
                const auto expected = expectedItems(l.cache, db.Text(), n.Parent().isNull() ? nullptr : &table);
                // A non-empty expectation keeps a node from passing with both lists empty.
                EXPECT_FALSE(expected.empty());
                EXPECT_EQ(listed(*l.w().Lw1), expected);
                EXPECT_TRUE(l.w().Lw1->Visible());
                ++nodes;
            }
        }
        // More than ten nodes visited, so the loop cannot pass by finding few or none.
        EXPECT_GT(nodes, 10);
        // Replies are ignored, so any message the clicks raised would be left here.
        EXPECT_TRUE(l.f.host.messages.isEmpty());
    }
}

TEST(FieldList, NamesThatBreakAPathSplitAreMatchedWhole)
{
    Loaded l(QStringLiteral("edge.mdb"));
    // The database "A\B" and its table "A\B" (not a database "A"); RUTAS's table "DIR\SUB".
    for (const QString &key : {tableKey(QStringLiteral("A\\B"), QStringLiteral("A\\B")),
                               tableKey(QStringLiteral("RUTAS"), QStringLiteral("DIR\\SUB"))}) {
        const tolvex::TreeNode n = l.node(key);
        ASSERT_FALSE(n.isNull()) << key.toStdString();
        l.w().Tw1_NodeClick(n);
        EXPECT_GT(l.w().Lw1->ListItems.Count(), 0) << key.toStdString();
        // NomBas and NomTab take the parent's and the node's texts whole, backslash included.
        EXPECT_EQ(l.w().NomBas, n.Parent().Text());
        EXPECT_EQ(l.w().NomTab, n.Text());
    }
}

TEST(FieldList, EmptyDatabaseNameListsOnlyItsOwnTables)
{
    Loaded l(QStringLiteral("edge.mdb"));
    // Database keys are R plus the name, as RVENTAS below, so R alone is the database with an
    // empty name.
    const tolvex::TreeNode empty = l.node(QStringLiteral("R"));
    ASSERT_FALSE(empty.isNull());
    l.w().Tw1_NodeClick(empty);
    const int count = l.w().Lw1->ListItems.Count();
    EXPECT_GT(count, 0);
    // Under a quarter of the cache, so the node does not list every database's rows.
    EXPECT_LT(count, int(l.cache.size()) / 4);
    for (const QStringList &row : listed(*l.w().Lw1))
        EXPECT_NE(row[0], QStringLiteral("PED_EST"));
}

TEST(FieldList, FiltersIgnoreCaseAndOuterBlanksAndEmptyPassesAll)
{
    Loaded l(QStringLiteral("demo.mdb"));
    l.w().MuestraCampos(QStringLiteral("VENTAS"), QStringLiteral("CLIENTES"));
    const auto exact = listed(*l.w().Lw1);
    ASSERT_FALSE(exact.empty());
    l.w().MuestraCampos(QStringLiteral("  ventas "), QStringLiteral(" Clientes  "));
    EXPECT_EQ(listed(*l.w().Lw1), exact);
    // A blank database with a null table is no filter: all 260 rows of demo.mdb.
    l.w().MuestraCampos(QStringLiteral("   "), QString());
    EXPECT_EQ(l.w().Lw1->ListItems.Count(), 260);
    l.w().MuestraCampos(QStringLiteral("VENTAS"), QString());
    // Database only: all its tables, more than the one table above.
    EXPECT_GT(l.w().Lw1->ListItems.Count(), int(exact.size()));
}

TEST(FieldList, DuplicateFieldsAndKeyPictures)
{
    Loaded l(QStringLiteral("edge.mdb"));
    l.w().MuestraCampos(QStringLiteral("RUTAS"), QStringLiteral("DUPLICADOS"));
    QStringList names;
    for (const QStringList &row : listed(*l.w().Lw1))
        names << row[0];
    // A table holding the same field name twice lists both.
    EXPECT_EQ(names.count(QStringLiteral("CODIGO")), 2);

    // TAB_IND 1 and 2 are set flags: both key fields of Ventas/Clientes get the key.
    l.w().MuestraCampos(QStringLiteral("Ventas"), QStringLiteral("Clientes"));
    int keys = 0;
    for (const QStringList &row : listed(*l.w().Lw1))
        keys += row[11] == QStringLiteral("4");
    EXPECT_GE(keys, 2);
}

TEST(FieldList, ListBeforeTheCacheIsLoadedIsEmptyButShown)
{
    // No startUp, so the cache is never loaded.
    WindowFixture f(QStringLiteral("demo.mdb"));
    EXPECT_TRUE(f.window->MuestraCampos(QStringLiteral("VENTAS"), QString()));
    EXPECT_EQ(f.window->Lw1->ListItems.Count(), 0);
    EXPECT_TRUE(f.window->Lw1->Visible());
}

TEST(FieldList, MoreThan32767CacheRowsAreAllListed)
{
    WindowFixture f;
    f.window->MhDat.setCols(12);
    // Rows 1 to 40000 are filled, a count past 32767, the largest 16-bit signed value.
    f.window->MhDat.setRows(40001);
    for (int r = 1; r <= 40000; ++r)
        f.window->MhDat.setTextMatrix(r, 2, QStringLiteral("F%1").arg(r));
    // Empty filters list every cache row.
    EXPECT_TRUE(f.window->MuestraCampos(QString(), QString()));
    EXPECT_EQ(f.window->Lw1->ListItems.Count(), 40000);
}

// Real clicks, expansions and collapses on the tree widget.
TEST(FieldList, TreeEventsRefillTheList)
{
    Loaded l(QStringLiteral("demo.mdb"));
    tolvex::TreeView &tree = *l.w().Tw1;
    const tolvex::TreeNode ventas = l.node(QStringLiteral("RVENTAS"));
    const tolvex::TreeNode compras = l.node(QStringLiteral("RCOMPRAS"));

    const QRect rect = tree.visualItemRect(ventas.item());
    // A real mouse click on the node's centre, not a direct Tw1_NodeClick call.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(l.w().NomBas, QStringLiteral("VENTAS"));
    const int ventasCount = l.w().Lw1->ListItems.Count();
    EXPECT_GT(ventasCount, 0);

    compras.item()->setExpanded(true);   // expand another node: the list follows it
    EXPECT_EQ(l.w().NomBas, QStringLiteral("COMPRAS"));
    const int comprasCount = l.w().Lw1->ListItems.Count();
    EXPECT_NE(comprasCount, ventasCount);

    const tolvex::TreeNode table(compras.item()->child(0));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(table.item()).center());
    EXPECT_EQ(l.w().NomTab, table.Text());
    // One table lists fewer fields than its whole database.
    EXPECT_LT(l.w().Lw1->ListItems.Count(), comprasCount);

    compras.item()->setExpanded(false);   // collapse: back to the whole database
    EXPECT_EQ(l.w().NomTab, QString());
    EXPECT_EQ(l.w().Lw1->ListItems.Count(), comprasCount);
}
