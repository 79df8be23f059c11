/*
 * Tests the window's view menu Mnu00. At start it has the title "&Vista", four captions in order
 * and no check marks. A right click on Lw1's current viewport opens it and a left click does not.
 * Each choice sets Lw1's View to the item's index, leaves that single item checked, and is kept
 * when Tw1 fills the list again. A MnuVis_Click with an index past the four items shows no host
 * message and checks nothing.
 */
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QAbstractItemView>
#include <gtest/gtest.h>

#include "controls/list_view.h"
#include "controls/menu_array.h"
#include "support/window_fixture.h"

using namespace tolvex;

namespace {

// The check marks of the menu's items.
std::vector<bool> checks(const QMenu &menu)
{
    std::vector<bool> out;
    for (const QAction *item : menu.actions())
        out.push_back(item->isChecked());
    return out;
}

// Collects the item texts in menu order, so the comparison below checks both the captions and
// their order.
QStringList captions(const QMenu &menu)
{
    QStringList out;
    for (const QAction *item : menu.actions())
        out << item->text();
    return out;
}

}   // namespace

TEST(ViewMenu, ItemsAndNoCheckAtStart)
{
    WindowFixture f(QStringLiteral("demo.mdb"));
    const QMenu &menu = *f.window->Mnu00;
    EXPECT_EQ(menu.title(), QStringLiteral("&Vista"));
    EXPECT_EQ(f.window->MnuVis->Count(), 4);
    EXPECT_EQ(captions(menu), QStringList({QStringLiteral("Iconos Grandes"), QStringLiteral("Iconos Pequeños"),
                                           QStringLiteral("Lista"), QStringLiteral("Detalle")}));
    // Comparing the whole vector also proves that there are exactly four actions.
    EXPECT_EQ(checks(menu), std::vector<bool>(4, false));
}

TEST(ViewMenu, RightClickOpensThePopupAndEachChoiceSetsModeAndOneCheck)
{
    WindowFixture f(QStringLiteral("demo.mdb"));
    f.startUp();
    ForBds &w = *f.window;
    w.Tw1_NodeClick(w.Tw1->Nodes.Item(QStringLiteral("RVENTAS")));
    ASSERT_TRUE(w.Lw1->Visible());

    // A left click comes first so the test can show that it does not open the popup.
    QTest::mouseClick(w.Lw1->currentView()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w.Mnu00->isVisible());
    // The list ends with 1 twice, which checks that choosing the item that is already checked
    // still leaves exactly one check. The last mode, 1, is the one expected to survive the refill
    // below.
    for (int mode : {2, 0, 3, 1, 1}) {
        SCOPED_TRACE(mode);
        QTest::mousePress(w.Lw1->currentView()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        ASSERT_TRUE(w.Mnu00->isVisible());
        // The item's index in the menu is the mode it sets. The menu is hidden by hand because
        // trigger() does not close the popup.
        w.Mnu00->actions()[mode]->trigger();
        w.Mnu00->hide();
        EXPECT_EQ(w.Lw1->View(), mode);
        std::vector<bool> expected(4, false);
        expected[size_t(mode)] = true;
        EXPECT_EQ(checks(*w.Mnu00), expected);
    }

    // The mode stays across refills.
    w.Tw1_NodeClick(w.Tw1->Nodes.Item(QStringLiteral("RCOMPRAS")));
    EXPECT_EQ(w.Lw1->View(), 1);
    EXPECT_TRUE(w.Mnu00->actions()[1]->isChecked());
}

TEST(ViewMenu, FailingChoiceIsPassedOverSilently)
{
    WindowFixture f(QStringLiteral("demo.mdb"));
    // Index 7 lies past the four items. Nothing may be reported to the host, and all four checks
    // stay off.
    f.window->MnuVis_Click(7);
    EXPECT_TRUE(f.host.messages.isEmpty());
    EXPECT_EQ(checks(*f.window->Mnu00), std::vector<bool>(4, false));
}
