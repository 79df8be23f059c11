// Finding a field in the window: what a text matches on a catalogue, how a
// chosen match shows in the window, and searches made while the structure
// load runs.

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTableView>
#include <algorithm>
#include <memory>
#include <gtest/gtest.h>

#include "browser/find_field_dialog.h"
#include "browser/find_field_model.h"
#include "controls/list_model.h"
#include "controls/list_view.h"
#include "expected_cache.h"
#include "catalogue/text_rules.h"
#include "support/list_contents.h"
#include "support/window_fixture.h"

namespace {

// A started window on a fixture; tree keys that repeat are skipped.
struct Started
{
    explicit Started(const QString &fixture) : f(fixture)
    {
        f.host.defaultReply = tolvex::Host::Ignore;
        f.startUp();
        f.host.messages.clear();
    }
    WindowFixture f;
    ForBds &w() { return *f.window; }
    FindFieldDialog &openDialog()
    {
        QTest::keyClick(f.window.get(), Qt::Key_F, Qt::ControlModifier);
        FindFieldDialog *dialog = w().findChild<FindFieldDialog *>();
        if (dialog == nullptr)
            throw std::runtime_error("Ctrl+F opened no dialog");
        return *dialog;
    }
};

const FindFieldModel &modelOf(const FindFieldDialog &d)
{
    return static_cast<const FindFieldModel &>(*d.matchList()->model());
}

// The cache rows the dialog lists, in its order.
std::vector<int> matchedRows(const FindFieldDialog &d)
{
    std::vector<int> rows;
    for (int i = 0; i < modelOf(d).rowCount(); ++i)
        rows.push_back(modelOf(d).cacheRow(i));
    return rows;
}

QStringList fieldNames(const ForBds &w, const std::vector<int> &rows)
{
    QStringList names;
    for (const int r : rows)
        names << w.MhDat.TextMatrix(r, 2);
    names.sort();
    return names;
}

// The texts of the list's items, each with its nine sub-items.
std::vector<QStringList> listed(tolvex::ListView &list)
{
    std::vector<QStringList> rows;
    const tolvex::ListModel &model = listModel(list);
    for (int i = 0; i < model.itemCount(); ++i) {
        const tolvex::ListItemData &item = model.item(i);
        QStringList row{item.text};
        for (const QString &sub : item.subItems)
            row << sub;
        rows.push_back(row);
    }
    return rows;
}

// The item of the list that is current and selected, as its texts; empty
// when there is none or more than one is selected.
QStringList selectedItem(tolvex::ListView &list)
{
    QAbstractItemView *view = list.currentView();
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    const QModelIndex current = view->currentIndex();
    if (selected.size() != 1 || !current.isValid() || selected.front().row() != current.row())
        return {};
    const auto &model = static_cast<const tolvex::ListModel &>(*view->model());
    return listed(list)[std::size_t(model.itemAt(current.row()))];
}

QStringList cacheItem(const ForBds &w, int row)
{
    QStringList texts;
    for (int c = 2; c <= 11; ++c)
        texts << w.MhDat.TextMatrix(row, c);
    return texts;
}

}   // namespace

// Each text against edge.mdb: the field names it finds and the count line.
TEST(FindField, TextsAgainstTheEdgeCatalogue)
{
    Started s(QStringLiteral("edge.mdb"));
    FindFieldDialog &d = s.openDialog();
    const struct
    {
        const char16_t *text;
        QStringList fields;
        const char16_t *count;
    } cases[] = {
        {u"ñandú", {u"ÑANDÚ"_qs}, u"1 campo en 1 tabla"},
        {u"NANDU", {}, u"Ningún campo contiene ese texto"},   // ñ is not n
        {u"AÑO", {u"año"_qs}, u"1 campo en 1 tabla"},
        {u"ano", {}, u"Ningún campo contiene ese texto"},
        {u"  dia  ", {u"DÍA"_qs}, u"1 campo en 1 tabla"},
        {u"pvp", {u"ART_PVP"_qs}, u"1 campo en 1 tabla"},
        {u"RAZON SOCIAL", {u"CLI_NOM"_qs}, u"1 campo en 1 tabla"},   // description only
        {u"aparición", {u"CODIGO"_qs, u"CODIGO"_qs}, u"2 campos en 1 tabla"},
        {u"línea", {u"CLI_NOTA"_qs, u"LIN_NUM"_qs}, u"2 campos en 2 tablas"},   // across a line break
        {u"CÓDIGO",
         {u"ART_COD"_qs, u"ART_COD"_qs, u"ART_COD"_qs, u"CLI_COD"_qs, u"CODIGO"_qs, u"CODIGO"_qs, u"CÓDIGO"_qs,
          u"FAC_CLI"_qs, u"UBI_COD"_qs, u"ZON_COD"_qs, u"cli_cod"_qs, u"ÁREA_COD"_qs},
         u"12 campos en 11 tablas"},   // the databases differ in blanks, so do the tables
        {u"ñ", {u"DÍA"_qs, u"año"_qs, u"ÑANDÚ"_qs}, u"3 campos en 2 tablas"},
        {u"z", {u"CLI_NOM"_qs, u"ZON_COD"_qs}, u"2 campos en 2 tablas"},
        {u"xyz", {}, u"Ningún campo contiene ese texto"},
        {u"", {}, u"Escriba parte del nombre o de la descripción de un campo"},
        {u"   ", {}, u"Escriba parte del nombre o de la descripción de un campo"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        d.textBox()->setText(text);
        const std::vector<int> rows = matchedRows(d);
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << "not in the cache's order";
        EXPECT_EQ(fieldNames(s.w(), rows), c.fields);
        EXPECT_EQ(d.countLine()->text(), QString::fromUtf16(c.count));
    }
}

TEST(FindField, CtrlFDoesNothingWithoutATree)
{
    WindowFixture f;   // no catalogue: the tree never comes up
    f.startUp();
    ASSERT_FALSE(f.window->Tw1->Visible());
    QTest::keyClick(f.window.get(), Qt::Key_F, Qt::ControlModifier);
    f.window->openFindField();
    EXPECT_EQ(f.window->findChild<FindFieldDialog *>(), nullptr);
}

// Every row of the cache, chosen: the tree's current node is its table (its
// database open), the list is what a click on that node gives, and the
// row's own field is the one selected and in view. Then again with the
// report view sorted the other way.
TEST(FindField, ChoosingAnyRowSelectsItsTableAndField)
{
    for (const QString &fixture : {QStringLiteral("edge.mdb"), QStringLiteral("demo.mdb")}) {
        SCOPED_TRACE(fixture.toStdString());
        Started s(fixture);
        ForBds &w = s.w();
        for (const bool sorted : {false, true}) {
            if (sorted)
                w.Lw1->currentView()->model()->sort(0, Qt::DescendingOrder);
            for (int row = 1; row < w.MhDat.Rows(); ++row) {
                SCOPED_TRACE(testing::Message() << "row " << row << (sorted ? " sorted" : ""));
                w.showCacheRow(row);
                // The chosen node (the current one too, once the tree has the focus).
                QTreeWidgetItem *current = w.Tw1->selectedItems().value(0);
                ASSERT_NE(current, nullptr);
                const tolvex::TreeNode node(current);
                const bool tableNode = !node.Parent().isNull();
                const tolvex::TreeNode database = tableNode ? node.Parent() : node;
                EXPECT_TRUE(sameName(database.Text(), w.MhDat.TextMatrix(row, 0)));
                if (tableNode) {
                    EXPECT_TRUE(database.item()->isExpanded());
                    EXPECT_TRUE(sameName(node.Text(), w.MhDat.TextMatrix(row, 1)));
                }
                EXPECT_TRUE(w.Tw1->viewport()->rect().intersects(w.Tw1->visualItemRect(current)));

                const std::vector<QStringList> shown = listed(*w.Lw1);
                EXPECT_EQ(selectedItem(*w.Lw1), cacheItem(w, row));
                QAbstractItemView *view = w.Lw1->currentView();
                EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
                w.Tw1_NodeClick(node);
                EXPECT_EQ(listed(*w.Lw1), shown) << "not the list a click on the node gives";
            }
        }
        EXPECT_TRUE(s.f.host.messages.isEmpty());
    }
}

// The whole path by keyboard and mouse: Ctrl+F, typing, moving, Enter, a
// double click, F3, Escape.
TEST(FindField, KeyboardAndMouseOnTheDialog)
{
    Started s(QStringLiteral("edge.mdb"));
    ForBds &w = s.w();
    FindFieldDialog &d = s.openDialog();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.isModal());
    EXPECT_EQ(d.parentWidget(), &w);
    EXPECT_EQ(d.windowTitle(), u"Buscar campo"_qs);
    EXPECT_EQ(d.textBox()->accessibleName(), u"Texto a buscar"_qs);
    EXPECT_EQ(d.matchList()->accessibleName(), u"Campos encontrados"_qs);
    // A screen reader reads the count itself, and what the line is.
    QAccessibleInterface *countLine = QAccessible::queryAccessibleInterface(d.countLine());
    ASSERT_NE(countLine, nullptr);
    EXPECT_EQ(countLine->text(QAccessible::Name), d.countLine()->text());
    EXPECT_FALSE(d.countLine()->text().isEmpty());
    EXPECT_EQ(countLine->text(QAccessible::Description), u"Resultado de la búsqueda"_qs);
    QStringList headers;
    for (int c = 0; c < modelOf(d).columnCount(); ++c)
        headers << modelOf(d).headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({u"Campo"_qs, u"Descripción"_qs, u"Base de datos"_qs, u"Tabla"_qs}));

    QTest::keyClicks(d.textBox(), u"aparic"_qs);
    ASSERT_EQ(modelOf(d).rowCount(), 2);
    // The two CODIGO fields of one table: the second match, by its description.
    QTest::keyClick(d.textBox(), Qt::Key_Down);
    const int second = modelOf(d).cacheRow(d.matchList()->currentIndex().row());
    QTest::keyClick(d.textBox(), Qt::Key_Return);
    EXPECT_EQ(selectedItem(*w.Lw1), cacheItem(w, second));
    ASSERT_EQ(w.Tw1->selectedItems().size(), 1);
    EXPECT_EQ(w.Tw1->selectedItems()[0]->text(0), u"DUPLICADOS"_qs);
    EXPECT_TRUE(d.isVisible()) << "the dialog stays open";

    QCoreApplication::processEvents();   // the list laid out
    const QModelIndex first = modelOf(d).index(0, 0);
    ASSERT_TRUE(d.matchList()->viewport()->rect().contains(d.matchList()->visualRect(first).center()));
    const QPoint at = d.matchList()->visualRect(first).center();
    QTest::mouseClick(d.matchList()->viewport(), Qt::LeftButton, {}, at);   // a double click's first press
    QTest::mouseDClick(d.matchList()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(selectedItem(*w.Lw1), cacheItem(w, modelOf(d).cacheRow(0)));
    EXPECT_NE(modelOf(d).cacheRow(0), second);

    QTest::keyClick(d.matchList(), Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F3);
    EXPECT_FALSE(d.isVisible()) << "F3 only brings an open dialog forward";
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.textBox()->selectedText(), u"aparic"_qs) << "the last text, ready to be replaced";
}

// Searches while the loads run: nothing before the tree is there, then the
// rows loaded so far; choosing a match mid-load leaves the load intact.
TEST(FindField, SearchDuringTheStructureLoad)
{
    const auto expected = expectedCache(QStringLiteral("demo.mdb"));
    WindowFixture f(QStringLiteral("demo.mdb"));
    const QString text = QStringLiteral("_cod");
    int searches = 0;
    bool openedEarly = false;
    // The search model keeps Qt's model rules while the cache grows under it.
    std::unique_ptr<QAbstractItemModelTester> tester;
    f.host.onYield = [&] {
        ForBds &w = *f.window;
        if (!w.Tw1->Visible()) {
            QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
            openedEarly = openedEarly || w.findChild<FindFieldDialog *>() != nullptr;
            return;
        }
        if (w.Fila < 1 || w.Fila % 40 != 0)
            return;
        w.openFindField();
        FindFieldDialog &d = *w.findChild<FindFieldDialog *>();
        if (!tester)
            tester = std::make_unique<QAbstractItemModelTester>(d.matchList()->model(),
                                                                QAbstractItemModelTester::FailureReportingMode::Fatal);
        d.textBox()->setText(text);
        std::vector<int> wanted;
        for (int r = 1; r <= w.Fila; ++r) {
            const QStringList &row = expected[std::size_t(r - 1)];
            if (row[2].contains(text, Qt::CaseInsensitive) || row[3].contains(text, Qt::CaseInsensitive))
                wanted.push_back(r);
        }
        ++searches;
        EXPECT_EQ(matchedRows(d), wanted) << "at row " << w.Fila;
        if (!wanted.empty()) {
            w.showCacheRow(wanted.back());
            EXPECT_EQ(selectedItem(*w.Lw1), cacheItem(w, wanted.back()));
        }
        w.activateWindow();   // the start-up waits for the window's activation
    };
    f.startUp();
    EXPECT_FALSE(openedEarly) << "Ctrl+F opened the dialog before the tree was there";
    EXPECT_GE(searches, 5);
    EXPECT_TRUE(f.window->Cargado);
    EXPECT_EQ(f.cacheRows(), expected);
    EXPECT_TRUE(f.host.messages.isEmpty());
}
