/*
 * Drives a started window over the demo catalogue from the keyboard with QTest key clicks,
 * checking focus moves, list refills and the view menu. The Keyboard fixture starts the window in
 * SetUp and gives Tw1 the focus. press() always sends to whatever widget holds focus at that
 * moment, so each step depends on where the previous one left it. listed() and checks() read back
 * the list's item texts and the menu's check marks so that states can be compared. Each test
 * starts with Lw1 hidden, and a Down key on the tree is what makes it show.
 */
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

#include "controls/list_view.h"
#include "controls/menu_array.h"
#include "support/list_contents.h"
#include "support/window_fixture.h"

using namespace tolvex;

// Readable texts in failure messages.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A started window over the demo catalogue, driven from the keyboard.
class Keyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.startUp();
        // An ASSERT in SetUp ends the test at once, so no key is ever sent to a window whose tree
        // never showed.
        ASSERT_TRUE(w().Tw1->Visible());
        w().Tw1->setFocus();
    }

    ForBds &w() { return *f.window; }
    QWidget *focus() const { return QApplication::focusWidget(); }
    // The target is looked up at each call, so keys follow focus as Tab and Backtab move it.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(focus(), key, modifiers); }
    // The list's items as texts, to tell one fill from another.
    QStringList listed()
    {
        QStringList names;
        // Texts are taken in model order, so two fills compare equal only with the same items in
        // the same order.
        const tolvex::ListModel &model = listModel(*w().Lw1);
        for (int i = 0; i < model.itemCount(); ++i)
            names << model.item(i).text;
        return names;
    }
    std::vector<bool> checks()
    {
        std::vector<bool> out;
        // One flag per action in menu order, so index i matches the mode that actions()[i]
        // selects.
        for (const QAction *item : w().Mnu00->actions())
            out.push_back(item->isChecked());
        return out;
    }

    // Built anew for each test, so no focus or view mode carries over from one test to the next.
    WindowFixture f{QStringLiteral("demo.mdb")};
};

TEST_F(Keyboard, TabAndShiftTabMoveBetweenTreeAndShownList)
{
    press(Qt::Key_Tab);
    // No node is selected yet, so the list is hidden and Tab has nowhere to go.
    EXPECT_EQ(focus(), w().Tw1) << "a hidden list takes no focus";

    press(Qt::Key_Down);   // the first database: the list shows
    ASSERT_TRUE(w().Lw1->Visible());
    // MnuVis_Click must leave focus on Tw1, and in each mode Tab and Backtab must reach that
    // mode's own view widget, not Lw1 itself.
    for (int mode : {3, 0, 1, 2}) {
        SCOPED_TRACE(mode);
        w().MnuVis_Click(mode);
        EXPECT_EQ(focus(), w().Tw1);
        press(Qt::Key_Tab);
        EXPECT_EQ(focus(), w().Lw1->currentView());
        press(Qt::Key_Tab);
        EXPECT_EQ(focus(), w().Tw1);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focus(), w().Lw1->currentView());
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focus(), w().Tw1);
    }
}

TEST_F(Keyboard, MovingInTheTreeRefillsTheList)
{
    // Each move but the opening lands on another node.
    const struct
    {
        const char *what;
        std::function<void()> keys;
        // False for a step that keeps the same current node, so the list need not change.
        bool moves = true;
    } moves[] = {
        {"down", [&] { press(Qt::Key_Down); }},
        {"open", [&] { press(Qt::Key_Right); }, false},
        {"into the tables", [&] { press(Qt::Key_Down); }},
        {"page down", [&] { press(Qt::Key_PageDown); }},
        {"up", [&] { press(Qt::Key_Up); }},
        {"home", [&] { press(Qt::Key_Home); }},
        {"end", [&] { press(Qt::Key_End); }},
        {"type-ahead",
         [&] {
             // Waiting past keyboardInputInterval ends any earlier type-ahead, so "co" starts a
             // fresh search instead of extending earlier keys.
             QTest::qWait(QApplication::keyboardInputInterval() + 50);   // a new search
             QTest::keyClicks(focus(), QStringLiteral("co"));
             EXPECT_TRUE(w().Tw1->currentItem()->text(0).startsWith(QStringLiteral("CO"), Qt::CaseInsensitive));
         }},
        {"down again", [&] { press(Qt::Key_Down); }},
    };
    // Starts empty, so on the first move any non-empty fill counts as different.
    QStringList before;
    for (const auto &m : moves) {
        SCOPED_TRACE(m.what);
        m.keys();
        const tolvex::TreeNode current(w().Tw1->currentItem());
        ASSERT_FALSE(current.isNull());
        EXPECT_EQ(focus(), w().Tw1);
        EXPECT_TRUE(w().Lw1->Visible());
        const QStringList shown = listed();
        EXPECT_FALSE(shown.isEmpty());
        if (m.moves) {
            // Only steps that land on another node must change the list; opening a node keeps it
            // current.
            EXPECT_NE(shown, before);
        }
        // The same fill as a click on that node.
        w().Tw1_NodeClick(current);
        // Clicking the node the keys reached must give the very same fill, so the keyboard and the
        // click take one path.
        EXPECT_EQ(listed(), shown);
        before = shown;
    }
    // Every message box raised during the steps is recorded here, so an empty record means none
    // appeared.
    EXPECT_TRUE(f.host.messages.isEmpty());
}

TEST_F(Keyboard, MenuKeyAndShiftF10OpenTheViewMenuAtTheCurrentItem)
{
    press(Qt::Key_Menu);
    EXPECT_FALSE(w().Mnu00->isVisible()) << "not over the tree, nor before the list shows";
    // A direct call, with the list still hidden, must not open the menu either.
    w().Lw1_MenuKey(QPoint(10, 10));
    EXPECT_FALSE(w().Mnu00->isVisible());

    // Down selects the first database, which shows the list, and Tab then puts focus in its
    // current view.
    press(Qt::Key_Down);
    press(Qt::Key_Tab);
    ASSERT_EQ(focus(), w().Lw1->currentView());
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Index of the action triggered once the menu is open; cases alternate between the Menu
        // key and Shift+F10.
        int mode;
    } cases[] = {
        {Qt::Key_Menu, {}, 2}, {Qt::Key_F10, Qt::ShiftModifier, 0},
        {Qt::Key_Menu, {}, 3}, {Qt::Key_F10, Qt::ShiftModifier, 1},
        {Qt::Key_Menu, {}, 1},
    };
    // The spy records each MenuKey emission; it is cleared before each key, so the count and the
    // point belong to that key alone.
    QSignalSpy asked(w().Lw1, &tolvex::ListView::MenuKey);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        QAbstractItemView *view = w().Lw1->currentView();
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        // Centre of the current item's rectangle, mapped from viewport to global coordinates; both
        // the signal's point and the menu's top must match it.
        const QPoint item = view->viewport()->mapToGlobal(view->visualRect(view->currentIndex()).center());
        asked.clear();
        press(c.key, c.modifiers);
        ASSERT_TRUE(w().Mnu00->isVisible());
        ASSERT_EQ(asked.count(), 1);
        EXPECT_EQ(asked.at(0).at(0).toPoint(), item);
        // The screen may push the menu sideways, never off the item's line.
        EXPECT_EQ(w().Mnu00->pos().y(), item.y());
        ASSERT_EQ(w().Mnu00->actions().size(), 4);
        // Triggering the action runs the same handler as a click; the menu is hidden by hand so
        // that the next case must open it again.
        w().Mnu00->actions()[c.mode]->trigger();
        w().Mnu00->hide();
        EXPECT_EQ(w().Lw1->View(), c.mode);
        // Exactly one mark, at the chosen mode: mode 3 gives {false, false, false, true}.
        std::vector<bool> expected(4, false);
        expected[size_t(c.mode)] = true;
        EXPECT_EQ(checks(), expected);
        EXPECT_EQ(focus(), w().Lw1->currentView()) << "the keyboard stays on the list";
    }
}

}   // namespace
