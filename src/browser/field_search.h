#pragma once

#include <QString>
#include <memory>

class QShortcut;
class QTimer;

namespace tolvex {

class FieldIndex;
class FindFieldDialog;
class ForBds;

// The window's search (Ctrl+F, F3 to bring the dialog back) for databases
// and tables by name and fields by name or description: the index over the
// window's tree and structure cache, the dialog, and the idle work
// that folds the cache's texts and the tree's names before a first search
// needs them. A chosen match is shown in the window as a click on its node
// shows it.
class FieldSearch
{
public:
    // Takes the window's Ctrl+F and F3.
    explicit FieldSearch(ForBds &window);
    ~FieldSearch();
    FieldSearch(const FieldSearch &) = delete;
    FieldSearch &operator=(const FieldSearch &) = delete;

    // Opens the dialog, or brings it forward; nothing before the tree is there.
    void open();
    // Folds the cache's texts for the search a slice at a time while the
    // window is idle, so that the first search needs only to look. The
    // window starts it once its start-up has ended.
    void foldAhead();
    // Selects the table of a cache row in the tree, lists it as a click on
    // its node does, and selects the row's field in the list.
    void showCacheRow(int row);

    // Selects the node of `key` in the tree (opening its database) and
    // lists it as a click on the node does.
    void showNode(const QString &key);

    // The dialog, once it was opened.
    FindFieldDialog *dialog() const { return m_dialog.get(); }

private:
    void plainSelection(bool plain);

    ForBds &m_window;
    // The dialog and the idle work use the index: they go before it.
    std::unique_ptr<FieldIndex> m_index;
    std::unique_ptr<FindFieldDialog> m_dialog;
    std::unique_ptr<QTimer> m_foldAhead;
    std::unique_ptr<QShortcut> m_find;
    std::unique_ptr<QShortcut> m_findAgain;
};

}   // namespace tolvex
