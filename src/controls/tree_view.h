#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QString>
#include <QTreeWidget>

#include "controls/twips.h"

namespace tolvex {

class ImageList;
class TreeView;

// A node of a TreeView; a light handle that stays valid until the node is
// removed (Nodes.Clear).
class TreeNode
{
public:
    TreeNode() = default;
    explicit TreeNode(QTreeWidgetItem *item) : m_item(item) {}

    bool isNull() const { return m_item == nullptr; }
    QString Key() const;
    QString Text() const;
    TreeNode Parent() const;   // null for a top-level node
    QTreeWidgetItem *item() const { return m_item; }

private:
    QTreeWidgetItem *m_item = nullptr;
};

// The tree's node collection.
class TreeNodes
{
public:
    // The relationships a caller may name run from 0 to tvwChild; the tree
    // places a node only as a top-level node or as the last child of another.
    enum Relationship { tvwChild = 4 };

    explicit TreeNodes(TreeView &tree) : m_tree(tree) {}

    int Count() const { return m_count; }   // every node, with a key or without
    void Clear();
    // Adds a node. With an empty `relative` the node is top level (the
    // relationship is not used); else it becomes the last child of the node
    // whose key is `relative`, and the relationship must be tvwChild. Throws
    // errors::InvalidPropertyValue for a relationship outside 0..tvwChild or
    // another one beside a relative, errors::KeyNotUnique for a key already
    // in the tree, errors::ElementNotFound for an unknown relative, and
    // errors::ElementNotFound for a picture number outside the image list.
    TreeNode Add(const QString &relative, int relationship, const QString &key, const QString &text, int image);
    TreeNode Item(const QString &key) const;   // null when absent

private:
    TreeView &m_tree;
    QHash<QString, QTreeWidgetItem *> m_byKey;   // nodes with a key
    int m_count = 0;
};

// Tree view: databases and their tables. NodeClick is raised when the user
// clicks a node (also the current one) or moves to one with the keyboard;
// Expand and Collapse when a node opens or closes.
//
// The current node is the view's current index only while the tree has the
// focus: screen readers take the current index's cell for the focused one,
// so without the focus the node waits aside (still selected) and comes back
// when the focus does.
class TreeView : public QTreeWidget, public TwipsGeometry
{
    Q_OBJECT
public:
    TreeView(const Twips &twips, QWidget *parent = nullptr);

    TreeNodes Nodes;

    void setImageList(const ImageList *images) { m_images = images; }
    const ImageList *imageList() const { return m_images; }

    bool Visible() const { return !isHidden(); }

    // Makes the node with `key` the current one, its ancestors expanded and
    // the node scrolled into view, without raising any event; a null node
    // when no node has that key.
    TreeNode selectAndShow(const QString &key);

Q_SIGNALS:
    void NodeClick(TreeNode node);
    void Expand(TreeNode node);
    void Collapse(TreeNode node);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The current node, whether the tree has the focus or not.
    QTreeWidgetItem *currentNode() const;
    // Moves the current node aside while the tree is without the focus.
    void setAsideCurrent();

    const ImageList *m_images = nullptr;
    bool m_quiet = false;            // expansions raise no Expand event
    QPersistentModelIndex m_aside;   // the current node while without the focus
};

}   // namespace tolvex
