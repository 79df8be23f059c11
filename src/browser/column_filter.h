#pragma once

#include <QString>

#include "controls/text_grid.h"
#include "controls/text_table.h"

namespace tolvex {

// A test over one column of the cache, row by row. The rows of a database
// (and of a table) come together and share their text, so the outcome for
// the row before is nearly always the answer: each text is tested once per
// run of rows, and no cell's text is copied to find that out.
template<typename Test>
class ColumnFilter
{
public:
    ColumnFilter(const tolvex::TextGrid &cache, int column, Test test) : m_cache(cache), m_column(column), m_test(test)
    {
    }

    // Fails as reading the cell would, for a row outside the cache.
    bool passes(int row)
    {
        const tolvex::TextTable::Index entry = m_cache.cellEntry(row, m_column);
        const tolvex::TextTable &texts = m_cache.texts();
        if (!m_known || entry != m_entry || texts.generation() != m_generation) {
            m_outcome = m_test(texts.text(entry));
            m_entry = entry;
            m_generation = texts.generation();
            m_known = true;
        }
        return m_outcome;
    }

private:
    const tolvex::TextGrid &m_cache;
    int m_column;
    Test m_test;
    tolvex::TextTable::Index m_entry = 0;
    std::uint64_t m_generation = 0;
    bool m_known = false;
    bool m_outcome = false;
};

}   // namespace tolvex
