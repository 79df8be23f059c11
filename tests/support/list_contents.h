#pragma once

#include <QAbstractItemView>

#include "controls/list_model.h"
#include "controls/list_view.h"

// The model every view mode of the list shows: its items in the order they
// were added (item(0) is the first), texts, tooltips and picture numbers.
inline const tolvex::ListModel &listModel(const tolvex::ListView &list)
{
    return *qobject_cast<const tolvex::ListModel *>(list.currentView()->model());
}
