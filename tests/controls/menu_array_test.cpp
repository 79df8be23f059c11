#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "common/failure.h"
#include "controls/menu_array.h"

namespace {

TEST(MenuArray, ItemsAreCheckableAndReportTheirIndex)
{
    QMenu menu;
    MenuArray items(&menu);
    for (const char *caption : {"Iconos grandes", "Iconos pequeños", "Lista", "Detalles"})
        items.add(QString::fromUtf8(caption));

    ASSERT_EQ(items.Count(), 4);
    ASSERT_EQ(menu.actions().size(), 4);
    EXPECT_EQ(menu.actions()[1], items.action(1));
    EXPECT_EQ(items.Caption(1), QStringLiteral("Iconos pequeños"));
    EXPECT_TRUE(items.action(3)->isCheckable());

    QList<int> clicks;
    QObject::connect(&items, &MenuArray::Click, &items, [&](int index) { clicks << index; });
    items.action(2)->trigger();
    items.action(0)->trigger();
    EXPECT_EQ(clicks, (QList<int>{2, 0}));

    // The check marks are the program's to set; a choice alone leaves them.
    EXPECT_FALSE(items.Checked(2));
    items.setChecked(3, true);
    EXPECT_TRUE(items.Checked(3));
    items.action(3)->trigger();
    EXPECT_TRUE(items.Checked(3));
}

TEST(MenuArray, IndexOutsideTheArrayFails)
{
    QMenu menu;
    MenuArray items(&menu);
    items.add(QStringLiteral("Lista"));
    for (int index : {-1, 1, 7}) {
        SCOPED_TRACE(index);
        try {
            (void)items.Checked(index);
            ADD_FAILURE() << "no failure";
        } catch (const tolvex::Failure &f) {
            EXPECT_EQ(f.number(), tolvex::errors::SubscriptOutOfRange);
        }
        EXPECT_THROW(items.setChecked(index, true), tolvex::Failure);
        EXPECT_THROW((void)items.Caption(index), tolvex::Failure);
    }
}

} // namespace
