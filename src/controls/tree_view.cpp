/*
 * Implements the node handles, the node collection and the tree view over QTreeWidget.
 * TreeNodes::Add checks the relationship, relative, key and picture before it makes any item,
 * places the item top level or as the last child of its relative, and records keyed items in
 * m_byKey for Item to find. TreeView turns Qt's expand and collapse signals, mouse presses and
 * keyboard moves into Expand, Collapse and NodeClick. Without the focus, the current node lives in
 * m_aside instead of the view's current index; the focus handlers, setAsideCurrent and
 * selectAndShow move it between the two, and currentNode reads whichever holds it.
 */
#include "controls/tree_view.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "controls/control_errors.h"
#include "controls/image_list.h"

namespace tolvex {

namespace {

// Each item keeps its key, empty ones too, in column 0's data under this role; Key() reads it back
// from there.
constexpr int KeyRole = Qt::UserRole;

}   // namespace

// ---------------------------------------------------------------------------
// TreeNode

QString TreeNode::Key() const
{
    return m_item ? m_item->data(0, KeyRole).toString() : QString();
}

QString TreeNode::Text() const
{
    return m_item ? m_item->text(0) : QString();
}

TreeNode TreeNode::Parent() const
{
    return TreeNode(m_item ? m_item->parent() : nullptr);
}

// ---------------------------------------------------------------------------
// TreeNodes

void TreeNodes::Clear()
{
    // m_tree.clear() deletes every item, so the map's pointers and the count are reset with it;
    // TreeNode handles kept by callers then point to deleted items.
    m_byKey.clear();
    m_count = 0;
    m_tree.clear();
}

TreeNode TreeNodes::Add(const QString &relative, int relationship, const QString &key, const QString &text, int image)
{
    // With an empty relative any relationship from 0 to 4 passes, e.g. 2; with relative "db" only
    // 4 passes, and 2 throws.
    if (relationship < 0 || relationship > tvwChild || (!relative.isEmpty() && relationship != tvwChild))
        throwInvalidValue();

    QTreeWidgetItem *anchor = nullptr;
    if (!relative.isEmpty()) {
        anchor = m_byKey.value(relative);
        if (anchor == nullptr)
            throwNotFound();
    }
    if (!key.isEmpty() && m_byKey.contains(key))
        throwKeyNotUnique();
    // Picture 0 means none. With an image list of 3, pictures 1 to 3 pass and 4 throws; any
    // positive picture throws when there is no list.
    if (image < 0 || (image > 0 && (m_tree.imageList() == nullptr || image > m_tree.imageList()->Count())))
        throwNotFound();

    // The item is made only after every check, so a throw leaves the tree, m_byKey and m_count as
    // they were.
    auto *item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, KeyRole, key);
    if (image > 0)
        item->setIcon(0, m_tree.imageList()->icon(image));

    if (anchor == nullptr)
        m_tree.addTopLevelItem(item);
    else
        anchor->addChild(item);

    // A node without a key is counted but not mapped, so Item cannot find it, and any number of
    // nodes may have an empty key.
    if (!key.isEmpty())
        m_byKey.insert(key, item);
    ++m_count;
    return TreeNode(item);
}

TreeNode TreeNodes::Item(const QString &key) const
{
    return TreeNode(m_byKey.value(key));
}

// ---------------------------------------------------------------------------
// TreeView

TreeView::TreeView(const Twips &twips, QWidget *parent) : QTreeWidget(parent), TwipsGeometry(twips, *this), Nodes(*this)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    // m_quiet is set only while selectAndShow opens ancestors, so those openings raise no Expand.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (!m_quiet)
            Q_EMIT Expand(TreeNode(item));
    });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *item) { Q_EMIT Collapse(TreeNode(item)); });
}

void TreeView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Read before the base handler changes the current item. currentNode also sees a node held
    // aside, so a press that brings the focus back to that same node counts as pressing the
    // current node.
    QTreeWidgetItem *before = currentNode();
    QTreeWidgetItem *hit = itemAt(pos);
    QTreeWidget::mousePressEvent(event);
    // Only a left press whose item became current raises NodeClick; a press on empty space, or one
    // that leaves another item current, raises nothing.
    if (event->button() != Qt::LeftButton || hit == nullptr || currentItem() != hit)
        return;
    // A press on the expand button beside a node (left of the node's own
    // rectangle) opens or closes it without choosing it. Choosing the current
    // node again, on its text or beside it, still counts as a click.
    const bool besideNode = !visualItemRect(hit).contains(pos) && hit->childCount() > 0;
    if (hit == before && besideNode)
        return;
    Q_EMIT NodeClick(TreeNode(hit));
}

void TreeView::keyPressEvent(QKeyEvent *event)
{
    // NodeClick follows only a real move: Down from node A to node B raises it for B, while Down
    // on the last node raises nothing.
    QTreeWidgetItem *before = currentItem();
    QTreeWidget::keyPressEvent(event);
    QTreeWidgetItem *after = currentItem();
    if (after != nullptr && after != before)
        Q_EMIT NodeClick(TreeNode(after));
}

TreeNode TreeView::selectAndShow(const QString &key)
{
    const TreeNode node = Nodes.Item(key);
    if (node.isNull())
        return node;
    m_quiet = true;
    for (QTreeWidgetItem *parent = node.item()->parent(); parent != nullptr; parent = parent->parent())
        parent->setExpanded(true);
    m_quiet = false;
    setCurrentItem(node.item());
    scrollToItem(node.item());
    // Without the focus the node goes aside at once, so the view's current index stays empty, as
    // the class requires.
    if (!hasFocus())
        setAsideCurrent();
    return node;
}

QTreeWidgetItem *TreeView::currentNode() const
{
    QTreeWidgetItem *current = currentItem();
    // An invalid persistent index, with nothing set aside or its node removed, gives a null item.
    return current != nullptr ? current : itemFromIndex(m_aside);
}

void TreeView::setAsideCurrent()
{
    const QModelIndex current = currentIndex();
    // With nothing current, whatever m_aside already holds is kept.
    if (!current.isValid())
        return;
    m_aside = current;
    // The selection stays: the node still shows as the chosen one.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void TreeView::focusInEvent(QFocusEvent *event)
{
    // The node set aside comes back only if nothing has become current in the meantime.
    if (m_aside.isValid() && !currentIndex().isValid()) {
        // The view stays scrolled where the user left it.
        const bool scroll = hasAutoScroll();
        setAutoScroll(false);
        selectionModel()->setCurrentIndex(m_aside, QItemSelectionModel::NoUpdate);
        setAutoScroll(scroll);
    }
    // With the focus the current index itself holds the node, so m_aside is emptied either way.
    m_aside = QPersistentModelIndex();
    QTreeWidget::focusInEvent(event);
}

void TreeView::focusOutEvent(QFocusEvent *event)
{
    // The base handler runs first; then the node goes aside.
    QTreeWidget::focusOutEvent(event);
    setAsideCurrent();
}

}   // namespace tolvex
