#pragma once

#include <QAbstractItemView>

#include "controls/list_model.h"
#include "controls/list_view.h"

// The model every view mode of the list shows: its items in the order they
// were added (item(0) is the first), texts, tooltips and picture numbers.
inline const ListModel &listModel(const ListView &list)
{
    return *qobject_cast<const ListModel *>(list.currentView()->model());
}
