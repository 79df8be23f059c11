#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <utility>
#include <vector>

#include "browser/folded_texts.h"
#include "controls/text_grid.h"
#include "controls/text_table.h"

// Finds the structure cache's rows whose field name or description holds a
// text, ignoring letter case and accents (see searchFold).
//
// The cache keeps each distinct text once and its cells as numbers into
// that table of texts. The index folds every distinct text once, into one
// buffer that it extends as the cache gains texts, and searches that buffer;
// the rows then follow from their cells' numbers.
class FieldIndex
{
public:
    explicit FieldIndex(const tolvex::TextGrid &cache);

    struct Matches
    {
        std::vector<int> rows;   // cache rows from 1, in the cache's order
        int tables = 0;          // distinct database and table pairs among them
    };

    // Blanks around `text` do not count; an empty text finds nothing.
    Matches find(QStringView text);

    // Folds at most `most` of the texts the cache gained since the last
    // search or fold (all of them again when it may have changed one it
    // had), so that the work of a first search can be done ahead, a slice
    // at a time; true once every text is folded.
    bool foldAhead(std::size_t most);

private:
    // Distinct database and table pairs among `rows`.
    int countTables(const std::vector<int> &rows);
    // A number for the pair of texts of a database and a table entry; equal
    // texts get equal numbers.
    int tableNumber(tolvex::TextTable::Index database, tolvex::TextTable::Index table);

    const tolvex::TextGrid &m_cache;
    std::uint64_t m_generation = 0;
    bool m_built = false;
    FoldedTexts m_folded;              // the cache's texts, by their numbers
    std::vector<std::uint8_t> m_hit;   // per text, during a search
    // Table numbers, kept while the cache keeps its texts.
    QHash<quint64, int> m_tableOfEntries;
    QHash<std::pair<QString, QString>, int> m_tableOfNames;
};
