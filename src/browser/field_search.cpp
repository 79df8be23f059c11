#include "browser/field_search.h"

#include <QShortcut>
#include <QTimer>
#include <optional>

#include "browser/column_filter.h"
#include "browser/field_index.h"
#include "browser/find_field_dialog.h"
#include "catalogue/catalogue_schema.h"
#include "catalogue/node_keys.h"
#include "catalogue/text_rules.h"
#include "controls/list_view.h"
#include "main/for_bds.h"

namespace tolvex {

namespace {

// The node a cache row is listed under: its table's node, or its
// database's when the tree has no node for the table. Names that differ
// only in case or outer blanks share one node (the tree groups them), and
// a click on it lists them all.
TreeNode nodeOfRow(const TreeView &tree, const QString &database, const QString &table)
{
    TreeNode base = tree.Nodes.Item(databaseKey(database));
    for (int i = 0; base.isNull() && i < tree.topLevelItemCount(); ++i) {
        const TreeNode candidate(tree.topLevelItem(i));
        if (sameName(candidate.Text(), database))
            base = candidate;
    }
    if (base.isNull())
        return {};
    TreeNode node = tree.Nodes.Item(tableKey(base.Text(), table));
    for (int i = 0; node.isNull() && i < base.item()->childCount(); ++i) {
        const TreeNode candidate(base.item()->child(i));
        if (sameName(candidate.Text(), table))
            node = candidate;
    }
    return node.isNull() ? base : node;
}

// Position from 1 of cache row `row` in the list a click on a node fills
// (its database filter, and its table filter for a table node): the rows up
// to it that pass the same filters.
int listPosition(const TextGrid &cache, int row, const QString &database, const QString *table)
{
    const auto named = [&](int column, const QString &name) {
        return ColumnFilter(cache, column, [&name](const QString &cell) { return sameName(cell, name); });
    };
    auto inDatabase = named(cache::Database, database);
    std::optional<decltype(inDatabase)> inTable;
    if (table != nullptr)
        inTable.emplace(named(cache::Table, *table));
    int position = 0;
    for (int r = 1; r <= row; ++r)
        if (inDatabase.passes(r) && (!inTable || inTable->passes(r)))
            ++position;
    return position;
}

}   // namespace

FieldSearch::FieldSearch(ForBds &window)
    : m_window(window), m_index(std::make_unique<FieldIndex>(window.MhDat, *window.Tw1)),
      m_find(std::make_unique<QShortcut>(QKeySequence::Find, &window)),
      m_findAgain(std::make_unique<QShortcut>(QKeySequence(Qt::Key_F3), &window))
{
    QObject::connect(m_find.get(), &QShortcut::activated, m_find.get(), [this] { open(); });
    QObject::connect(m_findAgain.get(), &QShortcut::activated, m_findAgain.get(), [this] {
        if (m_dialog != nullptr && m_dialog->isVisible())
            open();
    });
}

FieldSearch::~FieldSearch() = default;

void FieldSearch::open()
{
    if (!m_window.Tw1->Visible())
        return;
    if (m_dialog == nullptr) {
        m_dialog = std::make_unique<FindFieldDialog>(m_window.MhDat, *m_index, &m_window);
        QObject::connect(m_dialog.get(), &FindFieldDialog::fieldChosen, m_dialog.get(),
                         [this](int row) { showCacheRow(row); });
        QObject::connect(m_dialog.get(), &FindFieldDialog::nodeChosen, m_dialog.get(),
                         [this](const QString &key) { showNode(key); });
        QObject::connect(m_dialog.get(), &QDialog::finished, m_dialog.get(), [this] { plainSelection(false); });
    }
    const ListView &list = *m_window.Lw1;
    m_dialog->bringUp(QRect(list.mapToGlobal(QPoint(0, 0)), list.size()));
    plainSelection(true);
}

void FieldSearch::plainSelection(bool plain)
{
    // What the dialog chose shows in the colours of the active window's
    // selection, not in the pale ones of an inactive one, while it is open.
    // (A palette that sets no colour gives the control its parent's again.)
    for (QWidget *control : {static_cast<QWidget *>(m_window.Tw1), static_cast<QWidget *>(m_window.Lw1)}) {
        QPalette colours;
        if (plain) {
            for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
                colours.setColor(QPalette::Inactive, role, m_window.palette().color(QPalette::Active, role));
        }
        control->setPalette(colours);
    }
}

void FieldSearch::showNode(const QString &key)
{
    TreeView &tree = *m_window.Tw1;
    const TreeNode node = tree.selectAndShow(key);
    if (!node.isNull())
        m_window.Tw1_NodeClick(node);
}

void FieldSearch::foldAhead()
{
    // A few milliseconds a slice: the window stays quick to answer.
    constexpr std::size_t TextsPerSlice = 8192;
    if (m_foldAhead == nullptr) {
        m_foldAhead = std::make_unique<QTimer>();
        m_foldAhead->setInterval(0);
        QObject::connect(m_foldAhead.get(), &QTimer::timeout, m_foldAhead.get(), [this] {
            if (m_index->foldAhead(TextsPerSlice))
                m_foldAhead->stop();
        });
    }
    m_foldAhead->start();
}

void FieldSearch::showCacheRow(int row)
{
    const TextGrid &cache = m_window.MhDat;
    if (row < 1 || row >= cache.Rows() || cache.Cols() <= cache::Description)
        return;
    TreeView &tree = *m_window.Tw1;
    const TreeNode node = nodeOfRow(tree, cache.TextMatrix(row, cache::Database), cache.TextMatrix(row, cache::Table));
    if (node.isNull())
        return;
    // The tree raises no event while it opens the database: the list is
    // filled once, as a click on the node fills it.
    tree.selectAndShow(node.Key());
    m_window.Tw1_NodeClick(node);
    const bool tableNode = !node.Parent().isNull();
    const int position = listPosition(cache, row, m_window.NomBas, tableNode ? &m_window.NomTab : nullptr);
    ListView &list = *m_window.Lw1;
    if (position >= 1 && position <= list.ListItems.Count() && list.Visible())
        list.selectAndShow(position);
}

}   // namespace tolvex
