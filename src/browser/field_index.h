#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <utility>
#include <vector>

#include "browser/folded_texts.h"
#include "controls/text_grid.h"
#include "controls/tree_view.h"

namespace tolvex {

// Finds what the catalogue names: the tree's databases and tables whose
// name holds a text, and the structure cache's rows whose field name or
// description holds it, ignoring letter case and accents (see searchFold).
//
// The cache keeps each distinct text once and its cells as numbers into
// that table of texts. The index folds every distinct text once, into one
// buffer that it extends as the cache gains texts, and searches that buffer;
// the rows then follow from their cells' numbers. The tree's names are
// folded likewise, one per node, so names the tree shows apart (that differ
// in accents, or that it did not group) are found apart.
class FieldIndex
{
public:
    FieldIndex(const TextGrid &cache, const TreeView &tree);

    // A node of the tree, as the index read it.
    struct Node
    {
        QString database;   // the database node's text
        QString table;      // the table node's text; empty for a database node
        QString key;        // the node's key
        bool isTable = false;
    };

    struct Matches
    {
        std::vector<int> nodes;   // nodes() found by their name, in the tree's order
        int databases = 0;        // database nodes among them
        std::vector<int> rows;    // cache rows from 1, in the cache's order
        int tables = 0;           // distinct database and table pairs among the rows
    };

    // Blanks around `text` do not count; an empty text finds nothing.
    Matches find(QStringView text);

    // The tree's nodes as the last search or fold read them.
    const std::vector<Node> &nodes() const { return m_nodes; }

    // Folds at most `most` of the texts the cache gained since the last
    // search or fold (all of them again when it may have changed one it
    // had), then of the tree's names (all again when the tree changed), so
    // that the work of a first search can be done ahead, a slice at a time;
    // true once every text and name is folded.
    bool foldAhead(std::size_t most);

private:
    // Distinct database and table pairs among `rows`.
    int countTables(const std::vector<int> &rows);
    // A number for the pair of texts of a database and a table entry; equal
    // texts get equal numbers.
    int tableNumber(tolvex::TextTable::Index database, tolvex::TextTable::Index table);

    // Reads the tree's nodes again when it has gained or lost any.
    void readTree();

    const TextGrid &m_cache;
    const TreeView &m_tree;
    std::uint64_t m_generation = 0;
    bool m_built = false;
    FoldedTexts m_folded;              // the cache's texts, by their numbers
    std::vector<std::uint8_t> m_hit;   // per text, during a search
    std::vector<Node> m_nodes;
    bool m_treeRead = false;
    FoldedTexts m_names;                   // the nodes' own names, by node
    std::vector<std::uint8_t> m_nameHit;   // per node, during a search
    // Table numbers, kept while the cache keeps its texts.
    QHash<quint64, int> m_tableOfEntries;
    QHash<std::pair<QString, QString>, int> m_tableOfNames;
};

}   // namespace tolvex
