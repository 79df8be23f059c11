#include <QAction>
#include <QMenu>
#include <QTest>
#include <QAbstractItemView>
#include <gtest/gtest.h>

#include "controls/list_view.h"
#include "controls/menu_array.h"
#include "support/window_fixture.h"

namespace {

std::vector<bool> checks(const MenuArray &items)
{
    std::vector<bool> out;
    for (int i = 0; i < items.Count(); ++i)
        out.push_back(items.Checked(i));
    return out;
}

} // namespace

TEST(ViewMenu, ItemsAndNoCheckAtStart)
{
    WindowFixture f(QStringLiteral("demo.mdb"));
    const MenuArray &items = *f.window->MnuVis;
    EXPECT_EQ(f.window->Mnu00->title(), QStringLiteral("&Vista"));
    ASSERT_EQ(items.Count(), 4);
    EXPECT_EQ(items.Caption(0), QStringLiteral("Iconos Grandes"));
    EXPECT_EQ(items.Caption(1), QStringLiteral("Iconos Pequeños"));
    EXPECT_EQ(items.Caption(2), QStringLiteral("Lista"));
    EXPECT_EQ(items.Caption(3), QStringLiteral("Detalle"));
    EXPECT_EQ(checks(items), std::vector<bool>(4, false));
}

TEST(ViewMenu, RightClickOpensThePopupAndEachChoiceSetsModeAndOneCheck)
{
    WindowFixture f(QStringLiteral("demo.mdb"));
    f.startUp();
    ForBds &w = *f.window;
    w.Tw1_NodeClick(w.Tw1->Nodes.Item(QStringLiteral("RVENTAS")));
    ASSERT_TRUE(w.Lw1->Visible());

    QTest::mouseClick(w.Lw1->currentView()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w.Mnu00->isVisible());
    for (int mode : {2, 0, 3, 1, 1}) {
        SCOPED_TRACE(mode);
        QTest::mousePress(w.Lw1->currentView()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        ASSERT_TRUE(w.Mnu00->isVisible());
        w.MnuVis->action(mode)->trigger();
        w.Mnu00->hide();
        EXPECT_EQ(w.Lw1->View(), mode);
        std::vector<bool> expected(4, false);
        expected[size_t(mode)] = true;
        EXPECT_EQ(checks(*w.MnuVis), expected);
    }

    // The mode stays across refills.
    w.Tw1_NodeClick(w.Tw1->Nodes.Item(QStringLiteral("RCOMPRAS")));
    EXPECT_EQ(w.Lw1->View(), 1);
    EXPECT_TRUE(w.MnuVis->Checked(1));
}

TEST(ViewMenu, FailingChoiceIsPassedOverSilently)
{
    WindowFixture f(QStringLiteral("demo.mdb"));
    f.window->MnuVis_Click(7);
    EXPECT_TRUE(f.host.messages.isEmpty());
    EXPECT_EQ(checks(*f.window->MnuVis), std::vector<bool>(4, false));
}
