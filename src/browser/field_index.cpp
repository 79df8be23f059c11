/*
 * Indexes the cache's texts and the tree's names for FieldIndex searches. foldAhead folds cache
 * texts into one buffer in slices, then folds the tree's names, which readTree copies out of the
 * tree. find folds the needle and marks the nodes and texts that hold it. A row matches when its
 * field or description entry was marked. Table numbers and the folded texts are tied to the text
 * table's generation and are dropped together when it changes.
 */
#include "browser/field_index.h"

#include <QHash>
#include <QString>
#include <optional>
#include <utility>

#include "browser/search_fold.h"
#include "catalogue/catalogue_schema.h"
#include "controls/text_grid.h"

namespace tolvex {

FieldIndex::FieldIndex(const TextGrid &cache, const TreeView &tree) : m_cache(cache), m_tree(tree) {}

// Each database node is pushed before its children, so a table node takes its database's name from
// the node just pushed.
void FieldIndex::readTree()
{
    // Nodes are added and cleared, never renamed: their number tells.
    if (m_treeRead && std::size_t(m_tree.Nodes.Count()) == m_nodes.size())
        return;
    m_nodes.clear();
    // An empty m_names makes foldAhead fold every node's name again from the first.
    m_names.clear();
    m_nodes.reserve(std::size_t(m_tree.Nodes.Count()));
    for (int i = 0; i < m_tree.topLevelItemCount(); ++i) {
        const TreeNode database(m_tree.topLevelItem(i));
        m_nodes.push_back({database.Text(), {}, database.Key(), false});
        QTreeWidgetItem *item = database.item();
        for (int j = 0; j < item->childCount(); ++j) {
            const TreeNode table(item->child(j));
            m_nodes.push_back({m_nodes.back().database, table.Text(), table.Key(), true});
        }
    }
    m_treeRead = true;
}

bool FieldIndex::foldAhead(std::size_t most)
{
    const tolvex::TextTable &texts = m_cache.texts();
    // A new generation may have changed texts already folded or numbered, so the folded buffer and
    // both table maps start over.
    if (!m_built || m_generation != texts.generation()) {
        m_folded.clear();
        m_tableOfEntries.clear();
        m_tableOfNames.clear();
        m_generation = texts.generation();
        m_built = true;
    }
    const tolvex::TextTable::Index count = texts.count();
    auto index = tolvex::TextTable::Index(m_folded.size());
    // On the first slice only, the sum of all text lengths sizes the buffer, so appending rarely
    // grows it.
    if (index == 0 && count > 0) {
        // Folding keeps the number of characters, nearly always.
        std::size_t characters = 0;
        for (tolvex::TextTable::Index i = 0; i < count; ++i)
            characters += std::size_t(texts.view(i).size());
        m_folded.reserve(count, characters);
    }
    for (; index < count && most > 0; ++index, --most)
        m_folded.append(texts.view(index));
    // Names wait until every cache text is folded; until then the result is false.
    if (index < count)
        return false;
    readTree();
    // Resumes at the first unfolded node, so slices continue where the last one stopped.
    for (std::size_t node = m_names.size(); node < m_nodes.size() && most > 0; ++node, --most)
        m_names.append(m_nodes[node].isTable ? m_nodes[node].table : m_nodes[node].database);
    return m_names.size() == m_nodes.size();
}

FieldIndex::Matches FieldIndex::find(QStringView text)
{
    Matches matches;
    const QString needle = searchFold(text.trimmed());
    if (needle.isEmpty())
        return matches;
    // No limit: whatever the idle work left unfolded is folded now.
    foldAhead(std::size_t(-1));
    m_nameHit.assign(m_names.size(), 0);
    m_names.mark(needle, m_nameHit);
    for (std::size_t node = 0; node < m_nameHit.size(); ++node) {
        if (m_nameHit[node]) {
            matches.nodes.push_back(int(node));
            matches.databases += m_nodes[node].isTable ? 0 : 1;
        }
    }
    // Without a description column, only node matches are returned; rows stay empty and tables
    // stays 0.
    if (m_cache.Cols() <= cache::Description)
        return matches;
    m_hit.assign(m_folded.size(), 0);
    m_folded.mark(needle, m_hit);

    const TextGrid::Column &fields = m_cache.columnEntries(cache::Field);
    const TextGrid::Column &descriptions = m_cache.columnEntries(cache::Description);
    matches.rows.reserve(fields.size());
    // Row 0 is skipped, so rows start at 1; m_hit is read by each cell's entry number.
    for (std::size_t row = 1; row < fields.size(); ++row)
        if (m_hit[fields[row]] || m_hit[descriptions[row]])
            matches.rows.push_back(int(row));
    matches.tables = countTables(matches.rows);
    return matches;
}

int FieldIndex::tableNumber(tolvex::TextTable::Index database, tolvex::TextTable::Index table)
{
    // Database entry 3 and table entry 7 give the key 0x0000000300000007.
    const quint64 entries = (quint64(database) << 32) | table;
    const auto known = m_tableOfEntries.constFind(entries);
    if (known != m_tableOfEntries.cend())
        return *known;
    const std::pair<QString, QString> names{m_cache.texts().text(database), m_cache.texts().text(table)};
    const auto named = m_tableOfNames.constFind(names);
    // A new name pair takes the count so far, so numbers run 0, 1, 2 in the order pairs are first
    // met.
    const int number = named != m_tableOfNames.cend() ? *named : int(m_tableOfNames.size());
    if (named == m_tableOfNames.cend())
        m_tableOfNames.insert(names, number);
    m_tableOfEntries.insert(entries, number);
    return number;
}

int FieldIndex::countTables(const std::vector<int> &rows)
{
    const TextGrid::Column &databases = m_cache.columnEntries(cache::Database);
    const TextGrid::Column &tables = m_cache.columnEntries(cache::Table);
    // Sized for the numbers known now; it grows when tableNumber hands out a new number.
    std::vector<std::uint8_t> seen(std::size_t(m_tableOfNames.size()), 0);
    int count = 0;
    // Rows of a table come together and mostly share their texts' numbers.
    std::optional<std::pair<tolvex::TextTable::Index, tolvex::TextTable::Index>> last;
    for (const int row : rows) {
        const std::pair entries{databases[std::size_t(row)], tables[std::size_t(row)]};
        // Consecutive rows of one table repeat the same pair, which skips the lookup.
        if (last == entries)
            continue;
        last = entries;
        const auto number = std::size_t(tableNumber(entries.first, entries.second));
        if (number >= seen.size())
            seen.resize(number + 1, 0);
        if (!seen[number]) {
            seen[number] = 1;
            ++count;
        }
    }
    return count;
}

}   // namespace tolvex
