#pragma once

#include <QObject>
#include <QString>
#include <vector>

class QAction;
class QMenu;

// A control array of menu items under one popup menu; an item's index is its
// place in the array. Click(index) is raised when the user chooses one.
class MenuArray : public QObject
{
    Q_OBJECT
public:
    explicit MenuArray(QMenu *menu, QObject *parent = nullptr);

    void add(const QString &caption);   // next index
    int Count() const { return int(m_items.size()); }
    bool Checked(int index) const;       // throws errors::SubscriptOutOfRange
    void setChecked(int index, bool checked);
    QString Caption(int index) const;
    QAction *action(int index) const;

Q_SIGNALS:
    void Click(int index);

private:
    QMenu *m_menu;
    std::vector<QAction *> m_items;
};
