// Finding a field in the window: what a text matches on a catalogue, how a
// chosen match shows in the window, and searches made while the structure
// load runs.

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTableView>
#include <algorithm>
#include <memory>
#include <gtest/gtest.h>

#include "browser/field_search.h"
#include "browser/find_field_dialog.h"
#include "browser/find_field_model.h"
#include "controls/list_model.h"
#include "controls/list_view.h"
#include "expected_cache.h"
#include "catalogue/text_rules.h"
#include "support/list_contents.h"
#include "support/window_fixture.h"

using namespace tolvex;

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

// The rows the dialog lists, each as its kind and its non-empty cells:
// "D db", "T db/table", "F db/table/field".
QStringList shownRows(const FindFieldDialog &d)
{
    QStringList rows;
    const FindFieldModel &m = modelOf(d);
    for (int r = 0; r < m.rowCount(); ++r) {
        using Kind = FindFieldModel::Kind;
        const QString database = m.text(r, FindFieldModel::Database);
        const QString table = m.text(r, FindFieldModel::Table);
        switch (m.kind(r)) {
        case Kind::Database:
            rows << u"D "_qs + database;
            EXPECT_TRUE(table.isEmpty() && m.text(r, FindFieldModel::Field).isEmpty());
            break;
        case Kind::Table:
            rows << u"T "_qs + database + u'/' + table;
            EXPECT_TRUE(m.text(r, FindFieldModel::Field).isEmpty());
            EXPECT_TRUE(m.text(r, FindFieldModel::Description).isEmpty());
            break;
        case Kind::Field:
            rows << u"F "_qs + database + u'/' + table + u'/' + m.text(r, FindFieldModel::Field);
            break;
        case Kind::None:
            rows << u"?"_qs;
            break;
        }
    }
    return rows;
}

}   // namespace

// Each text against edge.mdb, whose databases and tables differ only in
// case ("VENTAS", "Ventas"), in accents ("ÁREAS", "AREAS_OLD") or in outer
// blanks ("Stock", " Stock", "Stock  "; "ARTICULOS "), hold ñ ("Años") and
// share their text with fields ("año"): the rows the dialog lists, nodes
// first as the tree shows them, and the count line.
TEST(FindField, TextsAgainstTheEdgeCatalogue)
{
    Started s(QStringLiteral("edge.mdb"));
    FindFieldDialog &d = s.openDialog();
    const struct
    {
        const char16_t *text;
        QStringList rows;
        const char16_t *count;
    } cases[] = {
        {u"ñandú", {u"F Años/ÁREAS/ÑANDÚ"_qs}, u"1 campo en 1 tabla"},
        {u"NANDU", {}, u"Ningún nombre ni descripción contiene ese texto"},   // ñ is not n
        {u"AÑO",
         {u"D Años"_qs, u"T Años/años"_qs, u"F Años/ÁREAS/año"_qs},
         u"1 base de datos, 1 tabla y 1 campo en 1 tabla"},
        {u"ano", {}, u"Ningún nombre ni descripción contiene ese texto"},
        {u"  dia  ", {u"F Años/años/DÍA"_qs}, u"1 campo en 1 tabla"},
        {u"RAZON SOCIAL", {u"F VENTAS/CLIENTES/CLI_NOM"_qs}, u"1 campo en 1 tabla"},   // description only
        {u"aparición", {u"F RUTAS/DUPLICADOS/CODIGO"_qs, u"F RUTAS/DUPLICADOS/CODIGO"_qs}, u"2 campos en 1 tabla"},
        {u"línea",
         {u"T RUTAS/LINEAS"_qs, u"F RUTAS/LINEAS/LIN_NUM"_qs, u"F VENTAS/CLIENTES/CLI_NOTA"_qs},
         u"1 tabla y 2 campos en 2 tablas"},   // across a line break
        // "Áreas" differs from "ÁREAS" in case only: the tree shows one node.
        {u"areas",
         {u"T Años/ÁREAS"_qs, u"T Años/AREAS_OLD"_qs, u"F Años/Áreas/CÓDIGO"_qs, u"F Años/AREAS_OLD/ARE_COD"_qs},
         u"2 tablas y 2 campos en 2 tablas"},
        {u"clientes", {u"T VENTAS/CLIENTES"_qs, u"F VENTAS/CLIENTES/CLI_RUTA"_qs}, u"1 tabla y 1 campo en 1 tabla"},
        {u"Ventas", {u"D VENTAS"_qs}, u"1 base de datos"},
        // "Stock" and "Stock  " differ in trailing blanks only: one node.
        {u" stock ", {u"D  Stock"_qs, u"D Stock  "_qs}, u"2 bases de datos"},
        {u"articulos ", {u"T  Stock/ARTICULOS"_qs, u"T Stock  /ARTICULOS"_qs}, u"2 tablas"},
        {u"xyz", {}, u"Ningún nombre ni descripción contiene ese texto"},
        {u"", {}, u"Escriba parte de un nombre o de la descripción de un campo"},
        {u"   ", {}, u"Escriba parte de un nombre o de la descripción de un campo"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        d.textBox()->setText(text);
        EXPECT_EQ(shownRows(d), c.rows) << shownRows(d).join(u" | "_qs).toStdString();
        const std::vector<int> rows = matchedRows(d);
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << "not in the cache's order";
        EXPECT_EQ(d.countLine()->text(), QString::fromUtf16(c.count));
    }
}

// What the rows of each kind say to a screen reader, and their pictures.
TEST(FindField, EachRowSaysWhatItIs)
{
    Started s(QStringLiteral("edge.mdb"));
    FindFieldDialog &d = s.openDialog();
    d.textBox()->setText(u"año"_qs);
    const FindFieldModel &m = modelOf(d);
    ASSERT_EQ(m.rowCount(), 3);
    const char16_t *says[] = {u"Base de datos", u"Tabla", u"Campo"};
    for (int r = 0; r < 3; ++r) {
        const QModelIndex first = m.index(r, FindFieldModel::Field);
        EXPECT_EQ(m.data(first, Qt::AccessibleDescriptionRole).toString(), QString::fromUtf16(says[r]));
        EXPECT_FALSE(m.data(first, Qt::DecorationRole).value<QIcon>().isNull());
    }
    // A node's first cell is empty: its kind is its name.
    EXPECT_EQ(m.data(m.index(0, FindFieldModel::Field), Qt::AccessibleTextRole).toString(), u"Base de datos"_qs);
    EXPECT_EQ(m.data(m.index(1, FindFieldModel::Field), Qt::AccessibleTextRole).toString(), u"Tabla"_qs);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(d.matchList());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->tableInterface(), nullptr);
    QAccessibleInterface *cell = list->tableInterface()->cellAt(1, FindFieldModel::Field);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), u"Tabla"_qs);
}

TEST(FindField, CtrlFDoesNothingWithoutATree)
{
    WindowFixture f;   // no catalogue: the tree never comes up
    f.startUp();
    ASSERT_FALSE(f.window->Tw1->Visible());
    QTest::keyClick(f.window.get(), Qt::Key_F, Qt::ControlModifier);
    f.window->fieldSearch().open();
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
                w.fieldSearch().showCacheRow(row);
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
    EXPECT_EQ(d.windowTitle(), u"Buscar en el catálogo"_qs);
    EXPECT_EQ(d.textBox()->accessibleName(), u"Texto a buscar"_qs);
    EXPECT_EQ(d.matchList()->accessibleName(), u"Encontrados"_qs);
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

// Enter on a database row and on a table row: the tree selects that node
// (the table's database opened) and the list is what a click on it gives.
TEST(FindField, ChoosingADatabaseOrTableRowShowsItsNode)
{
    Started s(QStringLiteral("edge.mdb"));
    ForBds &w = s.w();
    FindFieldDialog &d = s.openDialog();
    const struct
    {
        const char16_t *text;
        FindFieldModel::Kind kind;
        const char16_t *node;
        int fields;
    } cases[] = {
        {u"contab", FindFieldModel::Kind::Database, u"contab", 3},
        {u"asientos", FindFieldModel::Kind::Table, u"asientos", 3},
        {u"duplicados", FindFieldModel::Kind::Table, u"DUPLICADOS", 3},
        {u"rutas", FindFieldModel::Kind::Database, u"RUTAS", 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        d.textBox()->setText(QString::fromUtf16(c.text));
        ASSERT_GE(modelOf(d).rowCount(), 1);
        ASSERT_EQ(modelOf(d).kind(0), c.kind);
        QTest::keyClick(d.textBox(), Qt::Key_Return);
        ASSERT_EQ(w.Tw1->selectedItems().size(), 1);
        QTreeWidgetItem *selected = w.Tw1->selectedItems()[0];
        EXPECT_EQ(selected->text(0), QString::fromUtf16(c.node));
        EXPECT_EQ(selected->parent() != nullptr, c.kind == FindFieldModel::Kind::Table);
        if (selected->parent() != nullptr) {
            EXPECT_TRUE(selected->parent()->isExpanded());
        }
        const std::vector<QStringList> shown = listed(*w.Lw1);
        EXPECT_EQ(int(shown.size()), c.fields);
        w.Tw1_NodeClick(TreeNode(selected));
        EXPECT_EQ(listed(*w.Lw1), shown) << "not the list a click on the node gives";
        EXPECT_TRUE(d.isVisible());
    }
    EXPECT_TRUE(s.f.host.messages.isEmpty());
}

// Ctrl+A and Ctrl+C in the matches: every row, titles first, as tab
// separated text (a text with a line break quoted) and as an HTML table.
TEST(FindField, CopiesTheSelectedRows)
{
    Started s(QStringLiteral("edge.mdb"));
    FindFieldDialog &d = s.openDialog();
    d.textBox()->setText(u"línea"_qs);
    d.matchList()->setFocus();
    QTest::keyClick(d.matchList(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(d.matchList(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), u"Campo\tDescripción\tBase de datos\tTabla\n"
                              u"\t\tRUTAS\tLINEAS\n"
                              u"LIN_NUM\tNúmero de línea (en la clave, posición 2)\tRUTAS\tLINEAS\n"
                              u"CLI_NOTA\t\"Primera línea\r\nSegunda línea\"\tVENTAS\tCLIENTES\n"_qs);
    EXPECT_TRUE(copied->html().contains(u"<th>Base de datos</th>"_qs));
    EXPECT_TRUE(copied->html().contains(u"Primera línea<br>"_qs));

    // One row, chosen with the keys.
    d.matchList()->setCurrentIndex(modelOf(d).index(1, 0));
    QTest::keyClick(d.matchList(), Qt::Key_Down);
    QTest::keyClick(d.matchList(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              QString(u"Campo\tDescripción\tBase de datos\tTabla\n"
                      u"CLI_NOTA\t\"Primera línea\r\nSegunda línea\"\tVENTAS\tCLIENTES\n"_qs)
                  .toStdString());
}

// The dialog belongs to the window (the desktop keeps it above it), opens
// clear of as much of the list as the screen allows, and while it is open
// what it chose shows as plainly selected though the window is inactive.
TEST(FindField, DialogIsTheWindowsCompanion)
{
    Started s(QStringLiteral("edge.mdb"));
    ForBds &w = s.w();
    FindFieldDialog &d = s.openDialog();
    ASSERT_NE(d.windowHandle(), nullptr);
    EXPECT_EQ(d.windowHandle()->transientParent(), w.windowHandle());

    const QRect list(w.Lw1->mapToGlobal(QPoint(0, 0)), w.Lw1->size());
    const auto cover = [&](const QRect &place) {
        const QRect covered = place.intersected(list);
        return covered.isEmpty() ? 0 : covered.width() * covered.height();
    };
    const QRect placed = d.frameGeometry();
    EXPECT_TRUE(d.screen()->availableGeometry().contains(placed))
        << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height() << " on "
        << d.screen()->availableGeometry().width() << "x" << d.screen()->availableGeometry().height();
    QRect centred = placed;
    centred.moveCenter(w.frameGeometry().center());
    EXPECT_LT(cover(placed), cover(centred));

    d.textBox()->setText(u"aparic"_qs);
    QTest::keyClick(d.textBox(), Qt::Key_Return);
    for (QWidget *control : {static_cast<QWidget *>(w.Lw1), static_cast<QWidget *>(w.Tw1)}) {
        const QPalette colours = control->palette();
        EXPECT_EQ(colours.color(QPalette::Inactive, QPalette::Highlight),
                  colours.color(QPalette::Active, QPalette::Highlight));
    }
    QTest::keyClick(d.textBox(), Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(w.Lw1->palette(), w.palette()) << "the list's own colours again once the dialog is closed";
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
        w.fieldSearch().open();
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
            w.fieldSearch().showCacheRow(wanted.back());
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
