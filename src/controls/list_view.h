#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <vector>

#include "controls/twips.h"

class ImageList;
class ListView;
class ListModel;
class ListItemDelegate;
class QAbstractItemView;
class QListView;
class QStackedWidget;
class QTreeView;

// One item of a ListView: its text, tooltip, sub-items 1..9 and pictures.
struct ListItemData
{
    QString text;
    QString toolTip;
    std::array<QString, 9> subItems;
    int icon = 0;
    int smallIcon = 0;
};

// Handle to an item, returned by ListItems.Add.
class ListItem
{
public:
    ListItem(ListView &view, int index) : m_view(view), m_index(index) {}

    QString Text() const;
    QString ToolTipText() const;
    void setToolTipText(const QString &text);
    // i from 1 to 9; others throw errors::InvalidPropertyValue.
    QString SubItems(int i) const;
    void setSubItems(int i, const QString &text);
    int Icon() const;
    int SmallIcon() const;
    void setIcon(int picture);
    void setSmallIcon(int picture);

private:
    ListItemData &data() const;
    ListView &m_view;
    int m_index;
};

class ListItemCollection
{
public:
    explicit ListItemCollection(ListView &view) : m_view(view) {}
    int Count() const;
    void Clear();
    ListItem Add(const QString &text);       // no key
    ListItem Item(int index) const;          // from 1; throws when outside
private:
    ListView &m_view;
};

struct ColumnHeaderData
{
    QString text;
    int widthTwips;
    int alignment;   // 0 left, 1 right, 2 centre
};

class ColumnHeaderCollection
{
public:
    enum Alignment { lvwColumnLeft = 0, lvwColumnRight = 1, lvwColumnCenter = 2 };
    explicit ColumnHeaderCollection(ListView &view) : m_view(view) {}
    int Count() const;
    void Clear();
    void Add(const QString &text, int widthTwips, int alignment = lvwColumnLeft);
private:
    ListView &m_view;
};

// List view over a flat list of items with four view modes. Items are kept
// in plain values; views see them through one model, refreshed only when the
// list is shown or refreshed, so filling a hidden list costs no repaint.
class ListView : public QWidget
{
    Q_OBJECT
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

    int Top() const;
    int Left() const;
    int Height() const;
    int Width() const;
    void setTop(int twips);
    void setLeft(int twips);
    void setHeight(int twips);
    void setWidth(int twips);   // a negative width gives 0

    // The view widget of the current mode (tests and accessibility).
    QAbstractItemView *currentView() const;

Q_SIGNALS:
    // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt;
    // x, y in twips within the list.
    void MouseDown(int button, int shift, float x, float y);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class ListItem;
    friend class ListItemCollection;
    friend class ColumnHeaderCollection;
    void syncModel();           // pushes pending items to the views
    void postSync();            // syncs once control returns to the event loop
    void clearItems();
    void itemChanged(int index);
    void headersChanged();
    bool measureNewTexts();     // true when the widest text changed
    void configureListView();   // item size, grid and flow of the list modes

    const Twips &m_twips;
    std::vector<ListItemData> m_items;
    std::vector<ColumnHeaderData> m_headers;
    ListModel *m_model;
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
