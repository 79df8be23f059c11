#include "controls/menu_array.h"

#include <QAction>
#include <QMenu>

#include "controls/control_errors.h"

namespace tolvex {

MenuArray::MenuArray(QMenu *menu, QObject *parent) : QObject(parent), m_menu(menu) {}

void MenuArray::add(const QString &caption)
{
    QAction *item = m_menu->addAction(caption);
    item->setCheckable(true);
    const int index = int(m_items.size());
    // Choosing an item does not change its check mark by itself: the program
    // sets the marks in its Click handler. Qt toggles a checkable action
    // before it reports the trigger, so the toggle is undone first.
    connect(item, &QAction::triggered, this, [this, item, index](bool checked) {
        {
            const QSignalBlocker quiet(item);
            item->setChecked(!checked);
        }
        Q_EMIT Click(index);
    });
    m_items.push_back(item);
}

QAction *MenuArray::action(int index) const
{
    if (index < 0 || index >= Count())
        throwOutOfRange();
    return m_items[std::size_t(index)];
}

void MenuArray::setChecked(int index, bool checked)
{
    action(index)->setChecked(checked);
}

}   // namespace tolvex
