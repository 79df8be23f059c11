/*
 * Tests ListView: its ListItems and ColumnHeaders collections, the item model it shows through
 * currentView(), how it sorts, copies, reports mouse and menu keys, and the ImageList pictures it
 * draws. ListViewTest builds a hidden list in a 600 x 400 window at 15 twips per pixel. ListInput
 * extends it with ten named items shown on screen for mouse and keyboard tests. Items added to
 * ListItems reach the model only when the list is synced: shown, refreshed, switched to a view,
 * or, when visible, after the event loop runs. The helpers selectedItems and failureOf turn the
 * selection and thrown failures into plain values that EXPECT can compare.
 */
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QListView>
#include <QMimeData>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>
#include <set>

#include "common/failure.h"
#include "controls/image_list.h"
#include "controls/list_view.h"
#include "support/fixtures.h"
#include "support/list_contents.h"

// Readable texts in failure messages.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace tolvex;

namespace {

using tolvex::Failure;
namespace errors = tolvex::errors;

// The selected items, numbered from 1 in the order added, in the order shown.
std::vector<int> selectedItems(const ListView &list)
{
    // itemAt maps a shown row to the item's index in the order added, counted from 0, hence the
    // +1. Under a sort the result is in shown order, not in item order.
    const ListModel &shown = listModel(list);
    // Each mode has its own view, so the selection is read from the view shown now.
    const QItemSelectionModel *selection = list.currentView()->selectionModel();
    std::vector<int> items;
    // Only column 0 is tested, since a whole row is selected at once.
    for (int row = 0; row < shown.rowCount(); ++row)
        if (selection->isSelected(shown.index(row, 0)))
            items.push_back(shown.itemAt(row) + 1);
    return items;
}

// The failure number of `statement`, or 0 when it does not throw.
int failureOf(const std::function<void()> &statement)
{
    // Only tolvex::Failure is caught; any other exception leaves the helper. A result of 0 lets a
    // test require that a statement succeeds, as with setWidth(-600).
    try {
        statement();
    } catch (const Failure &failure) {
        return failure.number();
    }
    return 0;
}

class ListViewTest : public ::testing::Test
{
protected:
    ListViewTest()
    {
        // The list is created hidden, so a fill stays out of the model until a test syncs it;
        // twips is 15 per pixel both ways.
        window.resize(600, 400);
        list = new ListView(twips, &window);
        list->resize(600, 400);
        list->setVisible(false);
    }

    // Read again on every call, because setView switches the current view.
    QAbstractItemModel *model() const { return list->currentView()->model(); }
    QString cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return model()->index(row, column).data(role).toString();
    }
    // Adds `count` fields the way the field list gets them.
    void fill(int count, int first = 0)
    {
        for (int i = first; i < first + count; ++i) {
            // The numbers are zero-padded to three digits, e.g. 7 gives CAMPO_007, so text order
            // matches number order.
            ListItem item = list->ListItems.Add(QStringLiteral("CAMPO_%1").arg(i, 3, 10, QLatin1Char('0')));
            item.setToolTipText(QStringLiteral("Descripción %1").arg(i));
            // Sub-items 1 to 9 fill the nine columns after the name with "i.s", e.g. item 3's
            // column 4 holds "3.4".
            for (int s = 1; s <= 9; ++s)
                item.setSubItems(s, QStringLiteral("%1.%2").arg(i).arg(s));
            // Picture 3 is set in both sizes, so every mode has a picture to show.
            item.setIcon(3);
            item.setSmallIcon(3);
        }
    }
    // The ten headers of the field list. Widths are in twips, e.g. 1100 / 15 gives 73 pixels, as
    // checked in ReportColumnsFollowTheHeaders. Only Id is right-aligned.
    void addProgramHeaders()
    {
        const struct
        {
            const char16_t *text;
            int width;
            int alignment;
        } columns[] = {
            {u"Campo", 1100, 0},
            {u"Descripción", 2000, 0},
            {u"Tipo", 1100, 0},
            {u"Tamaño", 900, 0},
            {u"Requerido", 900, 0},
            {u"Longitud Cero", 1000, 0},
            {u"Valor Predeterminado", 1300, 0},
            {u"Indice Primario", 1100, 0},
            {u"Formato", 1300, 0},
            {u"Id", 400, ColumnHeaderCollection::lvwColumnRight},
        };
        for (const auto &c : columns)
            list->ColumnHeaders.Add(QString::fromUtf16(c.text), c.width, c.alignment);
    }

    Twips twips{15.0, 15.0};
    QWidget window;
    ListView *list;
    ImageList images;
};

TEST_F(ListViewTest, HiddenFillReachesTheViewsOnlyWhenSynced)
{
    // The tester runs for the whole test and aborts it on the first broken model rule during any
    // fill, sync or clear.
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::pair<const char *, std::function<void()>> syncs[] = {
        {"shown", [&] { list->setVisible(true); }},
        {"refreshed", [&] { list->Refresh(); }},
        {"view set", [&] { list->setView(ListView::lvwList); }},
    };
    for (const auto &[how, sync] : syncs) {
        SCOPED_TRACE(how);
        // Each pass starts empty and hidden, so the previous pass's sync does not carry over.
        list->ListItems.Clear();
        list->setVisible(false);
        EXPECT_EQ(model()->rowCount(), 0);
        fill(3);
        EXPECT_EQ(list->ListItems.Count(), 3);
        // Count follows the collection at once, while the model keeps its old rows until a sync.
        EXPECT_EQ(model()->rowCount(), 0) << "a hidden fill is not shown";
        sync();
        ASSERT_EQ(model()->rowCount(), 3);
        EXPECT_EQ(cell(2, 0), QStringLiteral("CAMPO_002"));
    }

    // A visible list catches up once control is back in the event loop.
    list->setVisible(true);
    // Adds CAMPO_003 and CAMPO_004. On a visible list the model still holds 3 rows until
    // processEvents, so the update is queued, not immediate.
    fill(2, 3);
    EXPECT_EQ(model()->rowCount(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(model()->rowCount(), 5);
    EXPECT_EQ(cell(4, 0), QStringLiteral("CAMPO_004"));

    // Clearing empties the views at once; a new fill starts from row 0.
    list->ListItems.Clear();
    // Clear needs no event loop: the model is empty at once.
    EXPECT_EQ(list->ListItems.Count(), 0);
    EXPECT_EQ(model()->rowCount(), 0);
    // The single item CAMPO_007 landing at row 0 shows that no stale rows were kept.
    fill(1, 7);
    list->Refresh();
    ASSERT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), QStringLiteral("CAMPO_007"));
}

TEST_F(ListViewTest, ModelGivesTextsTooltipAndPicturesPerMode)
{
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    list->setIcons(&images);
    list->setSmallIcons(&images);
    // The key item has a tooltip, all nine sub-items and different large and small pictures, so
    // each mode's picture source can be told apart.
    ListItem key = list->ListItems.Add(QStringLiteral("ID"));
    key.setToolTipText(QStringLiteral("Clave"));
    for (int s = 1; s <= 9; ++s)
        key.setSubItems(s, QStringLiteral("sub %1").arg(s));
    key.setIcon(ImageList::KeyField);
    key.setSmallIcon(ImageList::Field);
    list->ListItems.Add(QStringLiteral("SIN_DIBUJO"));   // pictures 0, no tooltip
    // Small picture 9 lies beyond the four pictures of the list.
    list->ListItems.Add(QStringLiteral("FUERA")).setSmallIcon(9);
    list->Refresh();

    EXPECT_EQ(cell(0, 0), QStringLiteral("ID"));
    for (int s = 1; s <= 9; ++s)
        EXPECT_EQ(cell(0, s), QStringLiteral("sub %1").arg(s)) << "column " << s;
    EXPECT_EQ(cell(0, 0, Qt::ToolTipRole), QStringLiteral("Clave"));
    // The item's tooltip shows in every column, not only in its name's column.
    EXPECT_EQ(cell(0, 5, Qt::ToolTipRole), QStringLiteral("Clave"));
    // No tooltip of its own: the list's own tooltip shows instead.
    EXPECT_FALSE(model()->index(1, 0).data(Qt::ToolTipRole).isValid());

    // Icons are compared by cacheKey; the lambda returns 0 when the role gives no decoration.
    const auto picture = [&](int row) {
        const QVariant decoration = model()->index(row, 0).data(Qt::DecorationRole);
        return decoration.isValid() ? decoration.value<QIcon>().cacheKey() : 0;
    };
    const struct
    {
        int mode;
        int picture;
    } cases[] = {
        {ListView::lvwIcon, ImageList::KeyField},
        {ListView::lvwSmallIcon, ImageList::Field},
        {ListView::lvwList, ImageList::Field},
        {ListView::lvwReport, ImageList::Field},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        list->setView(c.mode);
        EXPECT_EQ(picture(0), images.icon(c.picture).cacheKey());
        EXPECT_EQ(picture(1), 0) << "picture 0 is no picture";
        EXPECT_EQ(picture(2), 0) << "a number beyond the list is no picture";
        // Pictures appear in column 0 only.
        EXPECT_FALSE(model()->index(0, 1).data(Qt::DecorationRole).isValid());
    }

    // After the loop the mode is lvwReport, which uses the small pictures, so removing that list
    // takes the picture away.
    list->setSmallIcons(nullptr);
    EXPECT_EQ(picture(0), 0) << "no list bound, no picture";
}

TEST_F(ListViewTest, ChangingAShownItemUpdatesItsRowOnly)
{
    fill(1);
    // Added between two fills, so the item sits at row 1.
    ListItem second = list->ListItems.Add(QStringLiteral("CAMPO_001"));
    fill(1, 2);
    QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
    second.setSubItems(4, QStringLiteral("oculto"));
    // The item is not yet in the model, so changing it signals nothing.
    EXPECT_EQ(changed.count(), 0) << "the views do not show the item yet";

    list->Refresh();
    EXPECT_EQ(cell(1, 4), QStringLiteral("oculto"));
    second.setToolTipText(QStringLiteral("nueva"));
    // Exactly one dataChanged is emitted, and both its corners are on row 1: the change updates
    // that row and does not reset the model.
    ASSERT_EQ(changed.count(), 1);
    const QModelIndex topLeft = changed.at(0).at(0).toModelIndex();
    const QModelIndex bottomRight = changed.at(0).at(1).toModelIndex();
    EXPECT_EQ(topLeft.row(), 1);
    EXPECT_EQ(bottomRight.row(), 1);
    EXPECT_EQ(cell(1, 0, Qt::ToolTipRole), QStringLiteral("nueva"));
}

TEST_F(ListViewTest, BadArgumentsFail)
{
    // A handle kept across Clear, used by the last case.
    ListItem first = list->ListItems.Add(QStringLiteral("CAMPO"));
    fill(1);
    const struct
    {
        const char *what;
        std::function<void()> statement;
        int number;
    } cases[] = {
        {"sub-item 0", [&] { first.setSubItems(0, {}); }, errors::InvalidPropertyValue},
        {"sub-item 10", [&] { first.setSubItems(10, {}); }, errors::InvalidPropertyValue},
        {"view -1", [&] { list->setView(-1); }, errors::InvalidPropertyValue},
        {"view 4", [&] { list->setView(4); }, errors::InvalidPropertyValue},
        {"column alignment 3", [&] { list->ColumnHeaders.Add(QStringLiteral("X"), 100, 3); },
         errors::InvalidPropertyValue},
        {"picture 0", [&] { images.icon(0); }, errors::ElementNotFound},
        {"picture 5", [&] { images.icon(5); }, errors::ElementNotFound},
        {"item gone with Clear",
         [&] {
             // After Clear the handle refers to a removed item, so using it throws
             // SubscriptOutOfRange.
             list->ListItems.Clear();
             first.setIcon(1);
         },
         errors::SubscriptOutOfRange},
    };
    for (const auto &c : cases)
        EXPECT_EQ(failureOf(c.statement), c.number) << c.what;
    // A refused setView keeps lvwReport, the mode the list opens in, and a refused alignment adds
    // no header.
    EXPECT_EQ(list->View(), ListView::lvwReport) << "a refused view leaves the mode";
    EXPECT_EQ(list->ColumnHeaders.Count(), 0);
}

TEST_F(ListViewTest, ReportColumnsFollowTheHeaders)
{
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    list->setView(ListView::lvwReport);
    auto *report = qobject_cast<QTreeView *>(list->currentView());
    ASSERT_NE(report, nullptr);
    QHeaderView *header = report->header();

    list->ColumnHeaders.Add(QStringLiteral("Campo"), 1500);
    list->ColumnHeaders.Add(QStringLiteral("Centro"), 300, ColumnHeaderCollection::lvwColumnCenter);
    EXPECT_FALSE(header->isSectionHidden(1));
    // The model has ten columns, the name and nine sub-items. Columns beyond the header count stay
    // hidden, here column 2 with two headers.
    EXPECT_TRUE(header->isSectionHidden(2)) << "columns without a header stay out of sight";
    // 1500 twips / 15 = 100 pixels.
    EXPECT_EQ(header->sectionSize(0), 100);
    EXPECT_TRUE(model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>()
                & Qt::AlignHCenter);

    list->ColumnHeaders.Clear();
    EXPECT_EQ(list->ColumnHeaders.Count(), 0);
    // Even with no headers, column 0 stays shown.
    EXPECT_FALSE(header->isSectionHidden(0)) << "the items' texts always show";
    addProgramHeaders();
    ASSERT_EQ(list->ColumnHeaders.Count(), 10);
    fill(1);
    list->Refresh();

    const struct
    {
        int column;
        const char16_t *text;
        int pixels;
        bool right;
    } columns[] = {
        {0, u"Campo", 73, false},  {1, u"Descripción", 133, false},
        {3, u"Tamaño", 60, false}, {6, u"Valor Predeterminado", 87, false},
        {9, u"Id", 27, true},
    };
    for (const auto &c : columns) {
        SCOPED_TRACE(c.column);
        EXPECT_FALSE(header->isSectionHidden(c.column));
        EXPECT_EQ(model()->headerData(c.column, Qt::Horizontal).toString(), QString::fromUtf16(c.text));
        EXPECT_EQ(header->sectionSize(c.column), c.pixels);
        const auto headerAlign =
            model()->headerData(c.column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        const auto cellAlign = model()->index(0, c.column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_EQ(bool(headerAlign & Qt::AlignRight), c.right);
        // A header's alignment also applies to the cells of its column.
        EXPECT_EQ(bool(cellAlign & Qt::AlignRight), c.right);
    }
}

TEST_F(ListViewTest, ReportCellsTellScreenReadersTheirColumnTitle)
{
    addProgramHeaders();
    fill(2);
    list->setView(ListView::lvwReport);
    window.show();
    list->setVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list->currentView());
    ASSERT_NE(view, nullptr);
    QAccessibleTableInterface *table = view->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columnCount(), 10);
    for (int column = 0; column < 10; ++column) {
        QAccessibleInterface *at = table->cellAt(0, column);
        ASSERT_NE(at, nullptr);
        // Each cell's accessible name is its text and its description is its column's title.
        EXPECT_EQ(at->text(QAccessible::Name), cell(0, column)) << column;
        EXPECT_EQ(at->text(QAccessible::Description), model()->headerData(column, Qt::Horizontal).toString());
    }
    // The other modes show one text per item: nothing to tell apart.
    list->setView(ListView::lvwList);
    // In list mode the description role is empty.
    EXPECT_TRUE(cell(0, 0, Qt::AccessibleDescriptionRole).isEmpty());
}

TEST_F(ListViewTest, SortingByAHeaderLeavesTheItemsInPlace)
{
    if (fixtures::underWine())
        GTEST_SKIP() << "Wine's CompareStringEx does not sort digits as numbers (SORT_DIGITSASNUMBERS)";
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    addProgramHeaders();
    // Mixed case and ids whose text order (10, 100, 9) differs from their number order (9, 10,
    // 100).
    const std::pair<const char *, const char *> rows[] = {{"B", "10"}, {"a", "9"}, {"C", "100"}};
    std::vector<ListItem> items;
    for (const auto &[name, id] : rows) {
        items.push_back(list->ListItems.Add(QString::fromLatin1(name)));
        items.back().setSubItems(9, QString::fromLatin1(id));
    }
    window.show();
    list->setVisible(true);
    auto *report = qobject_cast<QTreeView *>(list->currentView());
    ASSERT_NE(report, nullptr);
    QHeaderView *header = report->header();
    const auto clickHeader = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    const auto column = [&](int c) {
        QStringList texts;
        for (int row = 0; row < model()->rowCount(); ++row)
            texts << cell(row, c);
        return texts.join(QLatin1Char(' '));
    };

    // B is made current before sorting, to check that it stays current afterwards.
    report->setCurrentIndex(model()->index(0, 0));   // "B"
    clickHeader(9);
    EXPECT_EQ(column(9), QStringLiteral("9 10 100")) << "numbers sort as numbers";
    EXPECT_EQ(report->currentIndex().data().toString(), QStringLiteral("B")) << "the current item follows";
    clickHeader(0);
    EXPECT_EQ(column(0), QStringLiteral("a B C")) << "letter case does not count";
    clickHeader(0);
    EXPECT_EQ(column(0), QStringLiteral("C B a"));
    // listModel still holds B first: a sort changes only the shown order.
    EXPECT_EQ(listModel(*list).item(0).text, QStringLiteral("B")) << "the items keep their order";

    // A change to a sorted row reaches the row it is shown in.
    QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
    // Under the descending sort, item "a" is shown on row 2, and dataChanged names that shown row.
    items[1].setSubItems(1, QStringLiteral("x"));   // "a", last row
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 2);

    // A refill keeps the sort; a third click gives the items' own order.
    list->ListItems.Clear();
    for (const char *name : {"z", "y", "x"})
        list->ListItems.Add(QString::fromLatin1(name));
    list->Refresh();
    EXPECT_EQ(column(0), QStringLiteral("z y x"));
    clickHeader(0);
    EXPECT_EQ(column(0), QStringLiteral("z y x"));
    clickHeader(0);
    EXPECT_EQ(column(0), QStringLiteral("x y z"));
}

TEST_F(ListViewTest, ViewModesSwitchTheShownView)
{
    if (fixtures::underWine())
        GTEST_SKIP() << "under Wine the offscreen platform measures text with a fallback font wider than the list's "
                        "cap on item width";
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(list->View(), ListView::lvwReport) << "the list opens in report mode";
    // Forty short names and then one long one.
    fill(40);
    // A long name after short ones: the list modes must not give every item
    // the size of the first.
    const QString longName = QStringLiteral("CAMPO_CON_UN_NOMBRE_BASTANTE_MAS_LARGO");
    list->ListItems.Add(longName);
    window.show();
    list->setVisible(true);
    // The four modes are pages of one QStackedWidget inside the list.
    auto *stack = list->findChild<QStackedWidget *>();
    ASSERT_NE(stack, nullptr);

    const struct
    {
        int mode;
        QListView::Flow flow;
        int icon;
    } cases[] = {
        {ListView::lvwIcon, QListView::LeftToRight, 32},
        {ListView::lvwSmallIcon, QListView::LeftToRight, 16},
        {ListView::lvwList, QListView::TopToBottom, 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        list->setView(c.mode);
        EXPECT_EQ(list->View(), c.mode);
        auto *view = qobject_cast<QListView *>(list->currentView());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(stack->currentWidget(), view);
        EXPECT_EQ(view->flow(), c.flow);
        EXPECT_EQ(view->iconSize(), QSize(c.icon, c.icon));
        EXPECT_EQ(model()->rowCount(), 41);
        const QRect longRect = view->visualRect(model()->index(40, 0));
        const QRect shortRect = view->visualRect(model()->index(0, 0));
        // Every item in a mode gets the same size. In the modes other than lvwIcon that size fits
        // the long name plus its icon, not the first, short name; lvwIcon caps the width.
        EXPECT_EQ(longRect.size(), shortRect.size());
        if (c.mode != ListView::lvwIcon) {   // the large icons cap their width
            EXPECT_GE(longRect.width(), view->fontMetrics().horizontalAdvance(longName) + c.icon);
        }
    }

    // The selection stays across modes.
    list->currentView()->setCurrentIndex(model()->index(5, 0));
    // The current row set in list mode is the selected row in report mode, and extended selection
    // allows shift and control clicks.
    list->setView(ListView::lvwReport);
    EXPECT_EQ(stack->currentWidget(), list->currentView());
    ASSERT_NE(qobject_cast<QTreeView *>(list->currentView()), nullptr);
    EXPECT_EQ(list->currentView()->selectionModel()->selectedRows().value(0).row(), 5);
    EXPECT_EQ(list->currentView()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(ListViewTest, MouseDownReportsButtonShiftAndTwips)
{
    window.show();
    list->move(20, 10);
    list->setVisible(true);
    // MouseDown carries the button code, the shift code, and x and y in twips relative to the
    // list.
    QSignalSpy down(list, &ListView::MouseDown);
    const struct
    {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int code;
        int shift;
    } cases[] = {
        {Qt::LeftButton, {}, 1, 0},
        {Qt::RightButton, Qt::ShiftModifier, 2, 1},
        {Qt::MiddleButton, Qt::ControlModifier | Qt::AltModifier, 4, 6},
    };
    for (int mode : {ListView::lvwReport, ListView::lvwSmallIcon}) {
        list->setView(mode);
        QWidget *viewport = list->currentView()->viewport();
        const QPoint at(10, 20);
        // The point is mapped from the inner viewport to the list, so in report mode the header's
        // height counts in y.
        const QPoint inList = viewport->mapTo(list, at);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.code);
            down.clear();
            QTest::mousePress(viewport, c.button, c.modifiers, at);
            // A release follows each press, but only the press is reported.
            QTest::mouseRelease(viewport, c.button, c.modifiers, at);
            ASSERT_EQ(down.count(), 1);
            EXPECT_EQ(down.at(0).at(0).toInt(), c.code);
            EXPECT_EQ(down.at(0).at(1).toInt(), c.shift);
            EXPECT_EQ(down.at(0).at(2).toFloat(), float(inList.x() * 15));
            EXPECT_EQ(down.at(0).at(3).toFloat(), float(inList.y() * 15));
        }
    }
}

TEST_F(ListViewTest, GeometryInTwipsAndANegativeWidth)
{
    list->setLeft(2760);
    list->setTop(150);
    list->setWidth(1020);
    list->setHeight(1245);
    // 2760 / 15 = 184, 150 / 15 = 10, 1020 / 15 = 68, 1245 / 15 = 83.
    EXPECT_EQ(list->geometry(), QRect(184, 10, 68, 83));
    EXPECT_EQ(list->Left(), 2760);
    EXPECT_EQ(list->Top(), 150);
    EXPECT_EQ(list->Width(), 1020);
    EXPECT_EQ(list->Height(), 1245);

    // A negative width does not fail; the width becomes 0 and the height stays.
    EXPECT_EQ(failureOf([&] { list->setWidth(-600); }), 0);
    EXPECT_EQ(list->Width(), 0);
    EXPECT_EQ(list->Height(), 1245);
}

// The list as the user meets it: shown, with items named so that type-ahead
// and the order shown can be told apart.
class ListInput : public ListViewTest
{
protected:
    void SetUp() override
    {
        addProgramHeaders();
        // NIF comes first, out of alphabetical order, and names mix upper and lower case, so
        // sorting and type-ahead can be told apart from the order added.
        for (const char *name :
             {"NIF", "alta", "BAJA", "CODIGO", "DIRECCION", "email", "FAX", "GRUPO", "HORA", "IBAN"}) {
            ListItem item = list->ListItems.Add(QString::fromLatin1(name));
            item.setSubItems(1, QStringLiteral("Descripción de ") + QString::fromLatin1(name));
            // Id is the running count, so NIF is 1, alta 2, and so on up to IBAN 10.
            item.setSubItems(9, QString::number(list->ListItems.Count()));
        }
        window.show();
        list->setVisible(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QAbstractItemView *view() const { return list->currentView(); }
    void click(int row, Qt::KeyboardModifiers modifiers = {})
    {
        const QPoint at = view()->visualRect(model()->index(row, 0)).center();
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, at);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(view(), key, modifiers); }
    int currentRow() const { return view()->currentIndex().row(); }
    // Types a new search (an empty one ends the last, as a pause would).
    void typeAhead(const QString &text)
    {
        // An empty search ends the last one, so the keys that follow start a new search instead of
        // extending it.
        view()->keyboardSearch(QString());
        QTest::keyClicks(view(), text);
    }
    void clickHeader(int column)
    {
        // Valid only in report mode; in the other modes the cast gives null.
        QHeaderView *header = qobject_cast<QTreeView *>(view())->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
};

// The key to the next item: the icon modes lay their items out in rows.
const struct
{
    // The next-item key per mode: Right in the two icon modes, Down in lvwList and lvwReport.
    int mode;
    Qt::Key next;
} Modes[] = {
    {ListView::lvwIcon, Qt::Key_Right},
    {ListView::lvwSmallIcon, Qt::Key_Right},
    {ListView::lvwList, Qt::Key_Down},
    {ListView::lvwReport, Qt::Key_Down},
};

TEST_F(ListInput, SeveralItemsSelectInEveryMode)
{
    using Items = std::vector<int>;
    for (const auto &m : Modes) {
        SCOPED_TRACE(m.mode);
        list->setView(m.mode);
        // Row 2 is item 3. A shift-click on row 5 extends to items 3 to 6, a control-click on row
        // 8 adds item 9, and a control-click on row 4 takes item 5 off. Control+A then selects all
        // ten items.
        click(2);
        EXPECT_EQ(selectedItems(*list), (Items{3}));
        click(5, Qt::ShiftModifier);
        EXPECT_EQ(selectedItems(*list), (Items{3, 4, 5, 6}));
        click(8, Qt::ControlModifier);
        EXPECT_EQ(selectedItems(*list), (Items{3, 4, 5, 6, 9}));
        click(4, Qt::ControlModifier);
        EXPECT_EQ(selectedItems(*list), (Items{3, 4, 6, 9}));
        key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(selectedItems(*list).size(), 10u);
        click(0);
        key(m.next, Qt::ShiftModifier);
        key(m.next, Qt::ShiftModifier);
        EXPECT_EQ(selectedItems(*list), (Items{1, 2, 3}));
    }
}

TEST_F(ListInput, ArrowsHomeEndPagesAndTypeAheadMoveTheCurrentItem)
{
    for (const auto &m : Modes) {
        SCOPED_TRACE(m.mode);
        list->setView(m.mode);
        click(0);
        key(m.next);
        EXPECT_EQ(currentRow(), 1);
        key(Qt::Key_End);
        EXPECT_EQ(currentRow(), 9);
        key(Qt::Key_Home);
        EXPECT_EQ(currentRow(), 0);
        key(Qt::Key_PageDown);
        // The page step depends on the view's height, so only a move forward is required.
        EXPECT_GT(currentRow(), 0);
        key(Qt::Key_PageUp);
        EXPECT_EQ(currentRow(), 0);
        // "gr" finds GRUPO regardless of letter case.
        typeAhead(QStringLiteral("gr"));   // letter case does not count
        EXPECT_EQ(view()->currentIndex().data().toString(), QStringLiteral("GRUPO"));
        // email is the only name that starts with e in either case.
        typeAhead(QStringLiteral("E"));
        EXPECT_EQ(view()->currentIndex().data().toString(), QStringLiteral("email"));
    }
}

TEST_F(ListInput, CopyGivesTitlesAndTheSelectedItemsInTheOrderShown)
{
    const QString titles = QStringLiteral("Campo\tDescripción\tTipo\tTamaño\tRequerido\tLongitud Cero\t"
                                          "Valor Predeterminado\tIndice Primario\tFormato\tId\n");
    // A copied line is the name, its description, seven empty cells for columns 2 to 8 (eight
    // tabs), the id and a newline.
    const auto line = [](const char *name, int id) {
        return QString::fromLatin1(name) + QStringLiteral("\tDescripción de ") + QString::fromLatin1(name)
               + QStringLiteral("\t\t\t\t\t\t\t\t") + QString::number(id) + QLatin1Char('\n');
    };
    // Sorted down by name, the report shows NIF, IBAN, HORA, GRUPO, ... alta.
    clickHeader(0);
    // Two clicks sort descending by name, ignoring case: NIF, IBAN, HORA, GRUPO, FAX, email,
    // DIRECCION, CODIGO, BAJA, alta, so GRUPO is on row 3 and alta on row 9.
    clickHeader(0);
    ASSERT_EQ(model()->index(1, 0).data().toString(), QStringLiteral("IBAN"));
    click(3);                        // GRUPO
    click(0, Qt::ControlModifier);   // NIF, above it
    click(9, Qt::ControlModifier);   // alta, last
    key(Qt::Key_C, Qt::ControlModifier);
    // The items are copied in shown order, NIF, GRUPO, alta, not in the order clicked.
    EXPECT_EQ(clipboardText(), titles + line("NIF", 1) + line("GRUPO", 8) + line("alta", 2));
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied->hasHtml());
    const QString html = copied->html();
    EXPECT_TRUE(html.contains(QStringLiteral("<th>Campo</th><th>Descripción</th>")));
    EXPECT_LT(html.indexOf(QStringLiteral("<td>NIF</td>")), html.indexOf(QStringLiteral("<td>GRUPO</td>")));
    EXPECT_LT(html.indexOf(QStringLiteral("<td>GRUPO</td>")), html.indexOf(QStringLiteral("<td>alta</td>")));

    // The platform's copy keys do the same, in every mode; the list modes
    // keep the order of the sorted report.
    list->setView(ListView::lvwList);
    key(Qt::Key_A, Qt::ControlModifier);
    // The platform may bind more than one key sequence to Copy; each must copy.
    for (const QKeySequence &copy : QKeySequence::keyBindings(QKeySequence::Copy)) {
        SCOPED_TRACE(copy.toString().toStdString());
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(view(), copy);
        // List mode keeps the report's descending order, so NIF and IBAN come first.
        EXPECT_TRUE(clipboardText().startsWith(titles + line("NIF", 1) + line("IBAN", 10)));
        // Eleven lines: the titles and all ten items.
        EXPECT_EQ(clipboardText().count(QLatin1Char('\n')), 11);
    }
}

TEST_F(ListInput, CopyWithNothingSelectedLeavesTheClipboardAlone)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
    click(3);
    // The copy follows the selection and not the current item, so nothing is copied.
    view()->selectionModel()->clearSelection();   // a current item, none selected
    ASSERT_TRUE(view()->currentIndex().isValid());
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), QStringLiteral("antes"));
}

TEST_F(ListInput, MenuKeysAskForTheMenuAtTheCurrentItem)
{
    QSignalSpy menu(list, &ListView::MenuKey);
    view()->selectionModel()->clearCurrentIndex();
    // With no current item, the menu point is the list's top-left corner in screen coordinates.
    key(Qt::Key_Menu);   // no current item: the list's corner
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(0).toPoint(), list->mapToGlobal(QPoint(0, 0)));

    for (const auto &m : Modes) {
        SCOPED_TRACE(m.mode);
        list->setView(m.mode);
        click(4);
        menu.clear();
        key(Qt::Key_Menu);
        // Only Menu and Shift+F10 ask for the menu; plain F10, Ctrl+Shift+F10 and Alt+Menu do not,
        // hence a count of 2.
        key(Qt::Key_F10, Qt::ShiftModifier);
        key(Qt::Key_F10);   // not these
        key(Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier);
        key(Qt::Key_Menu, Qt::AltModifier);
        // The centre of the current item's rectangle, in screen coordinates.
        const QPoint item = view()->viewport()->mapToGlobal(view()->visualRect(model()->index(4, 0)).center());
        ASSERT_EQ(menu.count(), 2);
        EXPECT_EQ(menu.at(0).at(0).toPoint(), item);
        EXPECT_EQ(menu.at(1).at(0).toPoint(), item);
    }
}

TEST_F(ListViewTest, SelectAndShowScrollsToTheItemWhereverItIsShown)
{
    if (fixtures::underWine())
        GTEST_SKIP() << "the sorted order needs digits sorted as numbers, which Wine's CompareStringEx does not do";
    // 300 items in a 300 x 150 list, so most rows are out of sight.
    fill(300);
    addProgramHeaders();
    list->resize(300, 150);
    window.show();
    list->setVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAbstractItemView *view = list->currentView();
    // Checks that the current item is the given item, numbered from 1 in the order added, and
    // returns its rectangle in the viewport.
    const auto shownRect = [&](int item) {
        const QModelIndex index = view->currentIndex();
        EXPECT_EQ(index.data().toString(), listModel(*list).item(item - 1).text);
        return view->visualRect(index);
    };

    // Row 3 is selected first, to show that selectAndShow leaves its item as the only one
    // selected.
    view->selectionModel()->select(model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Takes an item number from 1 in the order added and returns true when that item exists.
    ASSERT_TRUE(list->selectAndShow(250));
    EXPECT_EQ(selectedItems(*list), std::vector<int>{250}) << "the only one selected";
    EXPECT_TRUE(view->viewport()->rect().contains(shownRect(250)));

    // Sorted down, item 1 is shown last.
    qobject_cast<QTreeView *>(view)->header()->setSortIndicator(0, Qt::DescendingOrder);
    // Sorted down, item 1 (CAMPO_000) is the last of the 300 rows, row 299.
    ASSERT_TRUE(list->selectAndShow(1));
    EXPECT_EQ(view->currentIndex().row(), 299);
    EXPECT_TRUE(view->viewport()->rect().contains(shownRect(1)));

    list->setView(ListView::lvwSmallIcon);
    view = list->currentView();
    ASSERT_TRUE(list->selectAndShow(150));
    // Only intersects is required here, since in icon mode the item may be only partly in view.
    EXPECT_TRUE(view->viewport()->rect().intersects(shownRect(150)));

    // 0, 301 and -1 name no item: each returns false and leaves the selection on item 150.
    for (int outside : {0, 301, -1})
        EXPECT_FALSE(list->selectAndShow(outside)) << outside;
    EXPECT_EQ(selectedItems(*list), std::vector<int>{150});
}

// Bounding box of the pixels that are not the white ground.
QRect drawnArea(const QImage &image)
{
    // Uniting 1 x 1 rectangles grows the box; the first union with the empty box gives that
    // pixel's rectangle.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(ImageListPictures, FourPicturesOnWhiteWithTheirSizes)
{
    ImageList images;
    // The list holds four pictures, so icon(0) and icon(5) fail in BadArgumentsFail.
    ASSERT_EQ(images.Count(), 4);
    const struct
    {
        int index;
        QSize drawn;
        QRgb colour;
    } cases[] = {
        {ImageList::Database, {13, 16}, qRgb(255, 255, 0)},   // yellow cylinder
        {ImageList::Table, {15, 15}, qRgb(0, 0, 128)},        // blue title bar
        {ImageList::Field, {16, 6}, qRgb(0, 0, 255)},         // blue bar
        {ImageList::KeyField, {15, 15}, qRgb(255, 255, 0)},   // key
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        // Drawn at 16 x 16 with a device ratio of 1, then converted to RGB32 so each pixel
        // compares with a qRgb value.
        const QImage image =
            images.icon(c.index).pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(16, 16));
        // The bottom-right pixel is white: the pictures are drawn on a white ground.
        EXPECT_EQ(image.pixel(15, 15), qRgb(255, 255, 255)) << "white ground";
        EXPECT_EQ(drawnArea(image).size(), c.drawn);
        bool hasColour = false;
        for (int y = 0; y < 16 && !hasColour; ++y)
            for (int x = 0; x < 16 && !hasColour; ++x)
                hasColour = image.pixel(x, y) == c.colour;
        EXPECT_TRUE(hasColour);
        // Large icons are drawn from a 32 x 32 version.
        EXPECT_TRUE(images.icon(c.index).availableSizes().contains(QSize(32, 32)));
    }

    // At 200 % a small picture comes from the drawing at twice the size,
    // not from the 16-pixel one stretched, and a large one from that
    // drawing doubled.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        const QIcon &icon = images.icon(c.index);
        // A device ratio of 2 gives a 32 x 32 image for a 16 x 16 request.
        const QImage small = icon.pixmap(QSize(16, 16), 2.0).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(small.size(), QSize(32, 32));
        const QImage stretched = images.icon(c.index)
                                     .pixmap(QSize(16, 16), 1.0)
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32)
                                     .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // It differs from a nearest-neighbour enlargement of the 16-pixel image, so it comes from
        // a separate drawing.
        EXPECT_NE(small, stretched);
        EXPECT_EQ(small.pixel(31, 31), qRgb(255, 255, 255)) << "white ground";
        const QSize drawn = drawnArea(small).size();
        // The drawn area is about twice the 16-pixel one, within 2 pixels each way.
        EXPECT_LE(std::abs(drawn.width() - 2 * c.drawn.width()), 2) << drawn.width();
        EXPECT_LE(std::abs(drawn.height() - 2 * c.drawn.height()), 2) << drawn.height();
        EXPECT_EQ(icon.pixmap(QSize(32, 32), 2.0).size(), QSize(64, 64));
    }

    // The program icon offers 16, 32 and 64 pixel sizes.
    const QIcon program = ImageList::programIcon();
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(64, 64)})
        EXPECT_TRUE(program.availableSizes().contains(size)) << size.width();
    const QImage programAt200 = program.pixmap(QSize(16, 16), 2.0).toImage();
    EXPECT_EQ(programAt200.size(), QSize(32, 32));
    EXPECT_NE(programAt200.convertToFormat(QImage::Format_RGB32),
              program.pixmap(QSize(16, 16), 1.0)
                  .toImage()
                  .convertToFormat(QImage::Format_RGB32)
                  .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation));

    const QImage icon(QStringLiteral(":/pictures/tolvex-bds.xpm"));
    // The 16 x 16 picture in the resources, which must use at most 16 colours.
    ASSERT_EQ(icon.size(), QSize(16, 16));
    std::set<QRgb> colours;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            colours.insert(icon.pixel(x, y));
    EXPECT_LE(colours.size(), 16u);
}

}   // namespace

// A screen reader that lands in the list's inner view (the focus is there)
// hears the list's name in every mode.
TEST_F(ListViewTest, InnerViewsCarryTheListsName)
{
    // The name is set on the list and on the inner view of every mode.
    list->setAccessibleNames(QStringLiteral("Campos"));
    window.show();
    list->setVisible(true);
    for (int mode : {ListView::lvwIcon, ListView::lvwSmallIcon, ListView::lvwList, ListView::lvwReport}) {
        list->setView(mode);
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list->currentView());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("Campos")) << mode;
    }
    EXPECT_EQ(list->accessibleName(), QStringLiteral("Campos"));
}

// The model keeps Qt's model rules while it is sorted by a column and a load
// appends to a visible list, when the sort is cleared, and when it empties.
// (Under Wine the sort compares with SORT_DIGITSASNUMBERS, which Wine's
// CompareStringEx refuses, so the order is not checked there; the rules are.)
TEST_F(ListViewTest, SortedModelKeepsTheModelRulesWhileItemsArrive)
{
    // Off Wine the order is checked too; under Wine only the model rules are.
    const bool checkOrder = !fixtures::underWine();
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    addProgramHeaders();
    list->setView(ListView::lvwReport);
    list->setVisible(true);
    fill(5);
    QCoreApplication::processEvents();
    QHeaderView *header = qobject_cast<QTreeView *>(list->currentView())->header();
    // Sorted descending by name, CAMPO_004 is on top.
    header->setSortIndicator(0, Qt::DescendingOrder);
    if (checkOrder) {
        ASSERT_EQ(cell(0, 0), QStringLiteral("CAMPO_004"));
    }
    // Three more items reach the visible, sorted list after the event loop and are placed into the
    // sort, so CAMPO_007 comes first.
    fill(3, 5);
    QCoreApplication::processEvents();
    ASSERT_EQ(model()->rowCount(), 8);
    if (checkOrder) {
        EXPECT_EQ(cell(0, 0), QStringLiteral("CAMPO_007"));
    }
    // Section -1 clears the sort, giving the order added again.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    EXPECT_EQ(cell(0, 0), QStringLiteral("CAMPO_000"));
    // The list is cleared while still sorted, with the tester watching.
    list->ListItems.Clear();
    EXPECT_EQ(model()->rowCount(), 0);
}
