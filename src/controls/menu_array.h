#pragma once

#include <QObject>
#include <QString>
#include <vector>

class QAction;
class QMenu;

namespace tolvex {

// A control array of menu items under one popup menu; an item's index is its
// place in the array. Click(index) is raised when the user chooses one. The
// program only sets the check marks; the menu's actions show them.
class MenuArray : public QObject
{
    Q_OBJECT
public:
    explicit MenuArray(QMenu *menu, QObject *parent = nullptr);

    void add(const QString &caption);   // next index
    int Count() const { return int(m_items.size()); }
    void setChecked(int index, bool checked);   // throws errors::SubscriptOutOfRange

Q_SIGNALS:
    void Click(int index);

private:
    QAction *action(int index) const;

    QMenu *m_menu;
    std::vector<QAction *> m_items;
};

}   // namespace tolvex
