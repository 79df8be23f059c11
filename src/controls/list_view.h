#pragma once

#include <QPoint>
#include <QWidget>
#include <vector>

#include "controls/list_items.h"
#include "controls/twips.h"

class QAbstractItemView;
class QKeyEvent;
class QListView;
class QStackedWidget;
class QTreeView;

namespace tolvex {

class ImageList;
class ListItemDelegate;

// List view over a flat list of items with four view modes. The items live
// in one model that every view mode shows; the views catch up with new items
// only when the list is shown or refreshed, so filling a hidden list costs no
// repaint.
class ListView : public QWidget, public TwipsGeometry
{
    Q_OBJECT
    // First: the collections below are views over it.
    ListModel *m_model;

public:
    enum ViewMode { lvwIcon = 0, lvwSmallIcon = 1, lvwList = 2, lvwReport = 3 };

    ListView(const Twips &twips, QWidget *parent = nullptr);
    ~ListView() override;

    ListItemCollection ListItems;
    ColumnHeaderCollection ColumnHeaders;

    void setIcons(const ImageList *images);
    void setSmallIcons(const ImageList *images);

    int View() const { return m_view; }
    void setView(int mode);   // 0..3, else errors::InvalidPropertyValue

    bool Visible() const { return !isHidden(); }
    void setVisible(bool visible) override;
    void Refresh();

    // The view widget of the current mode (tests and accessibility).
    QAbstractItemView *currentView() const;
    // The accessible name of the list and of both its inner views, which a
    // screen reader meets when the focus is in them.
    void setAccessibleNames(const QString &name);

    // Makes the item (numbered from 1, in the order added) the current and
    // only selected one and scrolls it into view; false when there is no
    // such item.
    bool selectAndShow(int index);

Q_SIGNALS:
    // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt;
    // x, y in twips within the list.
    void MouseDown(int button, int shift, float x, float y);
    // The menu key or Shift+F10 over the list; `at` is the place for a popup
    // (screen coordinates): the current item, or the list's top-left corner.
    void MenuKey(QPoint at);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void syncModel();                        // pushes pending items to the views
    void postSync();                         // syncs once control returns to the event loop
    void forgetMeasures();                   // the items went: measure from scratch
    void applyHeaders();                     // report columns shown and sized per header
    bool measureNewTexts();                  // true when the widest text changed
    void configureListView();                // item size, grid and flow of the list modes
    std::vector<int> selectedRows() const;   // in the order shown
    // Puts the selected items on the clipboard as text and as an HTML table,
    // with the column titles first; leaves the clipboard alone when nothing
    // is selected. Ctrl+C and the platform's copy keys do this.
    void copySelection();
    bool viewKeyPress(QKeyEvent *event);   // true when the list took the key
    QPoint menuPoint();

    QStackedWidget *m_stack;
    QListView *m_iconView;
    QTreeView *m_reportView;
    const ImageList *m_icons = nullptr;
    const ImageList *m_smallIcons = nullptr;
    ListItemDelegate *m_delegate;
    int m_view = lvwReport;
    bool m_syncPosted = false;
    // Width of the widest text seen, in pixels of the views' font, and what
    // it was measured from.
    int m_textWidth = 0;
    int m_longestText = 0;
    int m_measured = 0;
};

}   // namespace tolvex
