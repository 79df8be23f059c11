#include "controls/list_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>

#include "controls/control_errors.h"
#include "controls/copy_format.h"
#include "controls/image_list.h"
#include "controls/list_model.h"

namespace tolvex {

namespace {

// Text widths beyond these are elided: one runaway name must not make every
// cell of the list as wide as the screen.
constexpr int MaxLargeItemWidth = 160;
constexpr int MaxSmallItemWidth = 360;
constexpr int LargeTopInset = 3;
// Texts measured per sync at most; see measureNewTexts().
constexpr int MeasureBudget = 256;

bool isCopyKey(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Copy)
           || (event->key() == Qt::Key_C && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier);
}

bool isMenuKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)
           || (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

}   // namespace

// Paints the list modes' items. Every item gets the same size, computed by
// the list from its widest text, so the view never asks each item for its
// size; the large-icon mode puts the picture above the text.
class ListItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setLayout(bool large, QSize itemSize)
    {
        m_large = large;
        m_itemSize = itemSize;
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_itemSize.isValid() ? m_itemSize : QStyledItemDelegate::sizeHint(option, index);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The grid puts each item at the top of its cell; keep a large
        // picture off the cell above.
        QStyleOptionViewItem inset(option);
        if (m_large)
            inset.rect.adjust(0, LargeTopInset, 0, 0);
        QStyledItemDelegate::paint(painter, inset, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_large) {
            option->decorationPosition = QStyleOptionViewItem::Top;
            option->decorationAlignment = Qt::AlignHCenter | Qt::AlignTop;
            option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
        } else {
            option->decorationPosition = QStyleOptionViewItem::Left;
            option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        }
    }

private:
    bool m_large = false;
    QSize m_itemSize;
};

// ---------------------------------------------------------------------------
// ListView

ListView::ListView(const Twips &twips, QWidget *parent)
    : QWidget(parent), TwipsGeometry(twips, *this), m_model(new ListModel(this)), ListItems(*m_model),
      ColumnHeaders(*m_model), m_stack(new QStackedWidget(this)), m_iconView(new QListView),
      m_reportView(new QTreeView), m_delegate(new ListItemDelegate(this))
{
    // The list modes: one QListView re-flowed per mode. Uniform sizes and a
    // fixed grid keep its layout linear in the number of items.
    m_iconView->setModel(m_model);
    m_iconView->setItemDelegate(m_delegate);
    m_iconView->setViewMode(QListView::ListMode);
    m_iconView->setMovement(QListView::Static);
    m_iconView->setResizeMode(QListView::Adjust);
    m_iconView->setWrapping(true);
    m_iconView->setUniformItemSizes(true);
    m_iconView->setLayoutMode(QListView::SinglePass);
    m_iconView->setSpacing(0);
    m_iconView->setWordWrap(false);
    m_iconView->setTextElideMode(Qt::ElideRight);

    m_reportView->setModel(m_model);
    m_reportView->setRootIsDecorated(false);
    m_reportView->setItemsExpandable(false);
    m_reportView->setUniformRowHeights(true);
    m_reportView->setAllColumnsShowFocus(true);
    QHeaderView *header = m_reportView->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Sorting by a header click: the first click sorts up, the next down, a
    // third one gives back the items' own order.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, m_model, &ListModel::sort);

    // One selection for both views, so a selected item stays selected across
    // view modes.
    QItemSelectionModel *ownSelection = m_reportView->selectionModel();
    m_reportView->setSelectionModel(m_iconView->selectionModel());
    delete ownSelection;

    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(m_iconView), static_cast<QAbstractItemView *>(m_reportView)}) {
        // Click, Shift/Ctrl+click, Ctrl+A and Shift+arrows select several.
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setFocusPolicy(Qt::StrongFocus);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        m_stack->addWidget(view);
    }
    m_model->setLook(m_view == lvwIcon, m_view == lvwReport);
    m_stack->setCurrentWidget(currentView());
    setFocusProxy(currentView());
    configureListView();
    applyHeaders();

    connect(m_model, &ListModel::itemsPending, this, [this] {
        if (!isHidden())
            postSync();
    });
    connect(m_model, &ListModel::itemsCleared, this, &ListView::forgetMeasures);
    connect(m_model, &ListModel::headerDataChanged, this, &ListView::applyHeaders);
}

ListView::~ListView() = default;

void ListView::setIcons(const ImageList *images)
{
    m_icons = images;
    m_model->setImageLists(m_icons, m_smallIcons);
}

void ListView::setSmallIcons(const ImageList *images)
{
    m_smallIcons = images;
    m_model->setImageLists(m_icons, m_smallIcons);
}

void ListView::setView(int mode)
{
    if (mode < lvwIcon || mode > lvwReport)
        throwInvalidValue();
    syncModel();
    if (mode == m_view)
        return;
    const bool hadFocus = currentView()->hasFocus();
    m_view = mode;
    m_model->setLook(mode == lvwIcon, mode == lvwReport);
    if (mode != lvwReport)
        configureListView();
    m_stack->setCurrentWidget(currentView());
    setFocusProxy(currentView());
    if (hadFocus)
        currentView()->setFocus();
}

void ListView::setVisible(bool visible)
{
    // Bring the views up to date before they are first painted, so a list
    // filled while hidden is laid out once.
    if (visible)
        syncModel();
    QWidget::setVisible(visible);
}

void ListView::Refresh()
{
    syncModel();
    currentView()->viewport()->update();
}

void ListView::setAccessibleNames(const QString &name)
{
    setAccessibleName(name);
    m_iconView->setAccessibleName(name);
    m_reportView->setAccessibleName(name);
}

QAbstractItemView *ListView::currentView() const
{
    if (m_view == lvwReport)
        return m_reportView;
    return m_iconView;
}

std::vector<int> ListView::selectedRows() const
{
    std::vector<char> chosen(size_t(m_model->rowCount()), 0);
    for (const QItemSelectionRange &range : currentView()->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            chosen[size_t(row)] = 1;
    std::vector<int> rows;
    for (int row = 0; row < int(chosen.size()); ++row)
        if (chosen[size_t(row)])
            rows.push_back(row);
    return rows;
}

bool ListView::selectAndShow(int index)
{
    syncModel();
    if (index < 1 || index > m_model->shownCount())
        return false;
    const QModelIndex at = m_model->index(m_model->rowOf(index - 1), 0);
    QAbstractItemView *view = currentView();
    view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(at);
    return true;
}

void ListView::copySelection()
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    // The columns of the report view, titles first.
    const int columns = std::clamp(ColumnHeaders.Count(), 1, int(ListModel::ColumnCount));
    QStringList titles;
    for (int column = 0; column < columns; ++column)
        titles << m_model->headerData(column, Qt::Horizontal).toString();
    std::vector<QStringList> cells;
    cells.reserve(rows.size());
    for (int row : rows) {
        QStringList line;
        line.reserve(columns);
        for (int column = 0; column < columns; ++column)
            line << m_model->text(row, column);
        cells.push_back(std::move(line));
    }
    copyToClipboard(titles, cells);
}

QPoint ListView::menuPoint()
{
    QAbstractItemView *view = currentView();
    const QModelIndex current = view->currentIndex();
    if (current.isValid()) {
        view->scrollTo(current);
        const QRect item = view->visualRect(current) & view->viewport()->rect();
        if (!item.isEmpty())
            return view->viewport()->mapToGlobal(item.center());
    }
    return mapToGlobal(QPoint(0, 0));
}

bool ListView::viewKeyPress(QKeyEvent *event)
{
    if (isCopyKey(event)) {
        copySelection();
        return true;
    }
    if (isMenuKey(event)) {
        Q_EMIT MenuKey(menuPoint());
        return true;
    }
    return false;
}

bool ListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_iconView || watched == m_reportView) {
        switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // These keys belong to the list even if a shortcut elsewhere uses them.
            auto *key = static_cast<QKeyEvent *>(event);
            if (isCopyKey(key) || isMenuKey(key)) {
                key->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress:
            return viewKeyPress(static_cast<QKeyEvent *>(event));
        case QEvent::ContextMenu:
            // The platform's own menu request from the keyboard follows the
            // key press, which has already opened the menu.
            return static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::MouseButtonPress
        || (watched != m_iconView->viewport() && watched != m_reportView->viewport()))
        return QWidget::eventFilter(watched, event);

    const auto *mouse = static_cast<QMouseEvent *>(event);
    int button = 0;
    switch (mouse->button()) {
    case Qt::LeftButton:
        button = 1;
        break;
    case Qt::RightButton:
        button = 2;
        break;
    case Qt::MiddleButton:
        button = 4;
        break;
    default:
        return false;
    }
    const Qt::KeyboardModifiers modifiers = mouse->modifiers();
    const int shift = (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
                      | (modifiers & Qt::AltModifier ? 4 : 0);
    const QPoint at = static_cast<QWidget *>(watched)->mapTo(this, mouse->position().toPoint());

    const QPointer<ListView> self(this);
    const QAbstractItemView *before = currentView();
    Q_EMIT MouseDown(button, shift, float(twips().toTwipsX(at.x())), float(twips().toTwipsY(at.y())));
    // A handler may switch the view mode (the view menu does) or close the
    // list; the press then belongs to a view the user no longer sees.
    return self.isNull() || currentView() != before;
}

void ListView::showEvent(QShowEvent *event)
{
    syncModel();
    QWidget::showEvent(event);
}

void ListView::resizeEvent(QResizeEvent *event)
{
    // No layout: a layout would give the list its views' minimum size, and the
    // list must be able to shrink to nothing.
    m_stack->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void ListView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        forgetMeasures();
        measureNewTexts();
        configureListView();
    }
    QWidget::changeEvent(event);
}

void ListView::syncModel()
{
    m_syncPosted = false;
    if (m_model->shownCount() == m_model->itemCount())
        return;
    const bool wider = measureNewTexts();
    m_model->showAppended();
    if (wider)
        configureListView();
}

void ListView::postSync()
{
    if (m_syncPosted)
        return;
    m_syncPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { syncModel(); }, Qt::QueuedConnection);
}

void ListView::forgetMeasures()
{
    m_textWidth = 0;
    m_longestText = 0;
    m_measured = 0;
}

void ListView::applyHeaders()
{
    const std::vector<ColumnHeaderData> &headers = m_model->headers();
    QHeaderView *header = m_reportView->header();
    const int count = int(headers.size());
    for (int column = 0; column < ListModel::ColumnCount; ++column) {
        // The first column always shows: it holds the items' texts.
        header->setSectionHidden(column, column >= std::max(1, count));
        if (column < count)
            header->resizeSection(column, std::max(0, twips().toPixelsX(headers[size_t(column)].widthTwips)));
    }
}

// The widest text sets the item size of the list modes. Measuring every text
// of a large list would cost more than laying it out, so only the texts near
// the longest by character count are measured (and at most MeasureBudget of
// them per sync); in a proportional font a markedly shorter text is seldom
// wider, and the item size has a cap anyway.
bool ListView::measureNewTexts()
{
    const int count = m_model->itemCount();
    if (m_measured >= count)
        return false;
    int longest = m_longestText;
    int longestAt = -1;   // a new longest text, always measured
    for (int i = m_measured; i < count; ++i) {
        const int length = int(m_model->item(i).text.size());
        if (length > longest) {
            longest = length;
            longestAt = i;
        }
    }
    const QFontMetrics metrics(m_iconView->font());
    int widest = m_textWidth;
    if (longestAt >= 0)
        widest = std::max(widest, metrics.horizontalAdvance(m_model->item(longestAt).text));
    const int threshold = longest - longest / 4;
    int budget = MeasureBudget;
    for (int i = m_measured; i < count && budget > 0; ++i) {
        const QString &text = m_model->item(i).text;
        if (int(text.size()) >= threshold) {
            widest = std::max(widest, metrics.horizontalAdvance(text));
            --budget;
        }
    }
    m_longestText = longest;
    m_measured = count;
    if (widest == m_textWidth)
        return false;
    m_textWidth = widest;
    return true;
}

void ListView::configureListView()
{
    if (m_view == lvwReport)
        return;   // done when the list modes come back
    const QFontMetrics metrics(m_iconView->font());
    QSize item;
    QSize grid;
    if (m_view == lvwIcon) {
        // Picture above, one line of text below.
        item = QSize(std::clamp(m_textWidth + 8, 72, MaxLargeItemWidth), LargeTopInset + 32 + 4 + metrics.height() + 4);
        grid = item + QSize(4, 6);
        m_iconView->setIconSize(QSize(32, 32));
        m_iconView->setFlow(QListView::LeftToRight);
    } else {
        item = QSize(std::clamp(2 + 16 + 6 + m_textWidth + 6, 48, MaxSmallItemWidth),
                     std::max(16, metrics.height()) + 4);
        grid = item + QSize(8, 0);
        m_iconView->setIconSize(QSize(16, 16));
        m_iconView->setFlow(m_view == lvwSmallIcon ? QListView::LeftToRight : QListView::TopToBottom);
    }
    m_delegate->setLayout(m_view == lvwIcon, item);
    // A new grid lays the items out again, and the layout reads the
    // delegate's new size.
    m_iconView->setGridSize(grid);
}

}   // namespace tolvex
