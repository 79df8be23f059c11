#include "controls/text_grid.h"

#include <algorithm>

#include "common/hash.h"
#include "controls/control_errors.h"

void TextGrid::Column::resizeBlocks(std::size_t rows)
{
    // Blocks are made without clearing them: only the rows in use are
    // written, so memory past the last row is never touched.
    const std::size_t blocks = (rows + BlockSize - 1) >> BlockBits;
    while (m_blocks.size() < blocks)
        m_blocks.push_back(std::make_unique_for_overwrite<Index[]>(BlockSize));
    m_blocks.resize(blocks);
    for (std::size_t r = m_size; r < rows; ++r)
        (*this)[r] = 0;
    m_size = rows;
}

void TextGrid::Column::fillEmpty()
{
    for (std::size_t b = 0; b < m_blocks.size(); ++b)
        std::fill_n(m_blocks[b].get(), std::min(BlockSize, m_size - (b << BlockBits)), Index(0));
}

TextGrid::TextGrid(int rows, int cols)
    : m_rows(std::max(rows, 0)), m_cols(std::max(cols, 0)), m_columns(std::size_t(m_cols))
{
    for (Column &column : m_columns)
        column.resize(std::size_t(m_rows));
    resetTexts();
}

void TextGrid::resetTexts()
{
    m_blocks.clear();
    m_blocks.push_back(std::make_unique<QString[]>(BlockSize));
    m_textCount = 1;   // entry 0: the empty cell
    m_uses.assign(1, 0);
    m_free.clear();
    m_recent.fill({});
    ++m_generation;
}

void TextGrid::setRows(int rows)
{
    if (rows < 0)
        throwInvalidValue();
    const std::size_t needed = std::size_t(rows);
    for (Column &column : m_columns) {
        for (std::size_t r = needed; r < column.size(); ++r)
            release(column[r]);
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
            release(m_columns[c][r]);
    const std::size_t old = m_columns.size();
    m_columns.resize(std::size_t(cols));
    for (std::size_t c = old; c < m_columns.size(); ++c)
        m_columns[c].resize(std::size_t(m_rows));
    m_cols = cols;
}

void TextGrid::Clear()
{
    for (Column &column : m_columns)
        column.fillEmpty();
    resetTexts();
}

TextGrid::Index TextGrid::add(const QString &text)
{
    if (!m_free.empty()) {
        const Index index = m_free.back();
        m_free.pop_back();
        entry(index) = text;
        m_uses[index] = 1;
        return index;
    }
    const Index index = m_textCount++;
    if ((index >> BlockBits) == m_blocks.size())
        m_blocks.push_back(std::make_unique<QString[]>(BlockSize));
    entry(index) = text;
    m_uses.push_back(1);
    return index;
}

void TextGrid::freeEntry(Index index)
{
    entry(index) = QString();
    m_free.push_back(index);
    ++m_generation;
}
