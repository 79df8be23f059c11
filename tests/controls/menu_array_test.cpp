/*
 * Tests MenuArray over a QMenu: each added caption becomes a checkable action in menu order, and
 * triggering an action emits Click with its index. Check marks change only through setChecked, and
 * an index outside the array throws SubscriptOutOfRange.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "common/failure.h"
#include "controls/menu_array.h"

using namespace tolvex;

namespace {

TEST(MenuArray, ItemsAreCheckableAndReportTheirIndex)
{
    QMenu menu;
    MenuArray items(&menu);
    for (const char *caption : {"Iconos grandes", "Iconos pequeños", "Lista", "Detalles"})
        items.add(QString::fromUtf8(caption));

    ASSERT_EQ(items.Count(), 4);
    const QList<QAction *> actions = menu.actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Iconos pequeños"));
    EXPECT_TRUE(actions[3]->isCheckable());

    QList<int> clicks;
    QObject::connect(&items, &MenuArray::Click, &items, [&](int index) { clicks << index; });
    actions[2]->trigger();
    actions[0]->trigger();
    // Indices arrive in trigger order, so the list is 2 then 0.
    EXPECT_EQ(clicks, (QList<int>{2, 0}));

    // The check marks are the program's to set; a choice alone leaves them.
    EXPECT_FALSE(actions[2]->isChecked());
    items.setChecked(3, true);
    EXPECT_TRUE(actions[3]->isChecked());
    // Triggering a plain checkable QAction would toggle it off, but here the mark is expected to
    // stay.
    actions[3]->trigger();
    EXPECT_TRUE(actions[3]->isChecked());
}

TEST(MenuArray, IndexOutsideTheArrayFails)
{
    QMenu menu;
    MenuArray items(&menu);
    items.add(QStringLiteral("Lista"));
    // Here -1 is below zero, 1 is one past the only item, and 7 is well beyond it.
    for (int index : {-1, 1, 7}) {
        SCOPED_TRACE(index);
        try {
            items.setChecked(index, true);
            ADD_FAILURE() << "no failure";
        } catch (const tolvex::Failure &f) {
            EXPECT_EQ(f.number(), tolvex::errors::SubscriptOutOfRange);
        }
        // A failed call must leave the only action unchecked.
        EXPECT_FALSE(menu.actions()[0]->isChecked());
    }
}

}   // namespace
