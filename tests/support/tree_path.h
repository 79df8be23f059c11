#pragma once

#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

// The texts of a tree node's top-level ancestor down to the node, joined by
// "\": where the user finds the node.
inline QString nodePath(const QTreeWidgetItem *item)
{
    QStringList texts;
    for (; item != nullptr; item = item->parent())
        texts.prepend(item->text(0));
    return texts.join(QLatin1Char('\\'));
}
