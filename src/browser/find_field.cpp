#include "main/for_bds.h"

#include <QTimer>
#include <optional>

#include "browser/column_filter.h"
#include "browser/find_field_dialog.h"
#include "catalogue/node_keys.h"
#include "controls/list_view.h"
#include "catalogue/text_rules.h"

namespace {

// The node a cache row is listed under: its table's node, or its
// database's when the tree has no node for the table. Names that differ
// only in case or outer blanks share one node (the tree groups them), and
// a click on it lists them all.
tolvex::TreeNode nodeOfRow(const tolvex::TreeView &tree, const QString &database, const QString &table)
{
    tolvex::TreeNode base = tree.Nodes.Item(catalogue::databaseKey(database));
    for (int i = 0; base.isNull() && i < tree.topLevelItemCount(); ++i) {
        const tolvex::TreeNode candidate(tree.topLevelItem(i));
        if (sameName(candidate.Text(), database))
            base = candidate;
    }
    if (base.isNull())
        return {};
    tolvex::TreeNode node = tree.Nodes.Item(catalogue::tableKey(base.Text(), table));
    for (int i = 0; node.isNull() && i < base.item()->childCount(); ++i) {
        const tolvex::TreeNode candidate(base.item()->child(i));
        if (sameName(candidate.Text(), table))
            node = candidate;
    }
    return node.isNull() ? base : node;
}

// Position from 1 of cache row `row` in the list a click on a node fills
// (its database filter, and its table filter for a table node): the rows up
// to it that pass the same filters.
int listPosition(const tolvex::TextGrid &cache, int row, const QString &database, const QString *table)
{
    const auto named = [&](int column, const QString &name) {
        return ColumnFilter(cache, column, [&name](const QString &cell) { return sameName(cell, name); });
    };
    auto inDatabase = named(0, database);
    std::optional<decltype(inDatabase)> inTable;
    if (table != nullptr)
        inTable.emplace(named(1, *table));
    int position = 0;
    for (int r = 1; r <= row; ++r)
        if (inDatabase.passes(r) && (!inTable || inTable->passes(r)))
            ++position;
    return position;
}

}   // namespace

void ForBds::openFindField()
{
    // Nothing to search before the tree is there.
    if (!Tw1->Visible())
        return;
    if (m_findField == nullptr) {
        m_findField = new FindFieldDialog(MhDat, *m_fieldIndex, this);
        connect(m_findField, &FindFieldDialog::fieldChosen, this, &ForBds::showCacheRow);
    }
    m_findField->bringUp();
}

void ForBds::foldFieldTextsAhead()
{
    // A few milliseconds a slice: the window stays quick to answer.
    constexpr std::size_t TextsPerSlice = 8192;
    if (m_foldAhead == nullptr) {
        m_foldAhead = new QTimer(this);
        m_foldAhead->setInterval(0);
        connect(m_foldAhead, &QTimer::timeout, this, [this] {
            if (m_fieldIndex->foldAhead(TextsPerSlice))
                m_foldAhead->stop();
        });
    }
    m_foldAhead->start();
}

void ForBds::showCacheRow(int row)
{
    if (row < 1 || row >= MhDat.Rows() || MhDat.Cols() < 4)
        return;
    const tolvex::TreeNode node = nodeOfRow(*Tw1, MhDat.TextMatrix(row, 0), MhDat.TextMatrix(row, 1));
    if (node.isNull())
        return;
    // The tree raises no event while it opens the database: the list is
    // filled once, as a click on the node fills it.
    Tw1->selectAndShow(node.Key());
    Tw1_NodeClick(node);
    const bool tableNode = !node.Parent().isNull();
    const int position = listPosition(MhDat, row, NomBas, tableNode ? &NomTab : nullptr);
    if (position >= 1 && position <= Lw1->ListItems.Count() && Lw1->Visible())
        Lw1->selectAndShow(position);
}
