/*
 * Sizes the grid's columns and keeps each cell's use of its text entry counted: cells cut off by
 * shrinking release their entries, and new cells start at entry 0, the empty cell.
 */
#include "controls/text_grid.h"

#include <algorithm>

#include "controls/control_errors.h"

namespace tolvex {

TextGrid::TextGrid(int rows, int cols)
    : m_rows(std::max(rows, 0)), m_cols(std::max(cols, 0)), m_columns(std::size_t(m_cols))
{
    for (Column &column : m_columns)
        column.resize(std::size_t(m_rows));
}

void TextGrid::setRows(int rows)
{
    if (rows < 0)
        throwInvalidValue();
    const std::size_t needed = std::size_t(rows);
    for (Column &column : m_columns) {
        // Released before the resize, which frees the blocks past the new end and with them the
        // cells' entry numbers.
        for (std::size_t r = needed; r < column.size(); ++r)
            m_texts.release(column[r]);
        column.resize(needed);
    }
    m_rows = rows;
}

void TextGrid::setCols(int cols)
{
    if (cols < 0)
        throwInvalidValue();
    for (std::size_t c = std::size_t(cols); c < m_columns.size(); ++c)
        for (std::size_t r = 0; r < m_columns[c].size(); ++r)
            m_texts.release(m_columns[c][r]);
    const std::size_t old = m_columns.size();
    m_columns.resize(std::size_t(cols));
    for (std::size_t c = old; c < m_columns.size(); ++c)
        m_columns[c].resize(std::size_t(m_rows));
    m_cols = cols;
}

void TextGrid::Clear()
{
    // No release per cell: clearing the table drops every entry at once, so the cells only need
    // resetting to 0.
    for (Column &column : m_columns)
        column.fill(0);
    m_texts.clear();
}

}   // namespace tolvex
