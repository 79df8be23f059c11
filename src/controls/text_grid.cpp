#include "controls/text_grid.h"

#include <algorithm>

#include "common/failure.h"

namespace {

[[noreturn]] void outOfRange()
{
    throw tolvex::Failure(tolvex::errors::SubscriptOutOfRange, "El subíndice está fuera del intervalo");
}

[[noreturn]] void invalidValue()
{
    throw tolvex::Failure(tolvex::errors::InvalidPropertyValue, "El valor de la propiedad no es válido");
}

} // namespace

TextGrid::TextGrid(int rows, int cols)
    : m_rows(std::max(rows, 0)), m_cols(std::max(cols, 0)),
      m_cells(std::size_t(m_rows) * std::size_t(m_cols))
{
}

void TextGrid::setRows(int rows)
{
    if (rows < 0)
        invalidValue();
    const std::size_t needed = std::size_t(rows) * std::size_t(m_cols);
    // A load adds one row at a time: grow the storage by doubling, so adding
    // rows costs constant time on average whatever the library's policy.
    if (needed > m_cells.capacity())
        m_cells.reserve(std::max(needed, m_cells.capacity() * 2));
    m_cells.resize(needed);
    m_rows = rows;
}

void TextGrid::setCols(int cols)
{
    if (cols < 0)
        invalidValue();
    if (cols == m_cols)
        return;
    std::vector<QString> cells(std::size_t(m_rows) * std::size_t(cols));
    const int kept = std::min(cols, m_cols);
    for (std::size_t r = 0; r < std::size_t(m_rows); ++r)
        for (int c = 0; c < kept; ++c)
            cells[r * cols + c] = std::move(m_cells[r * m_cols + c]);
    m_cells = std::move(cells);
    m_cols = cols;
}

void TextGrid::Clear()
{
    std::fill(m_cells.begin(), m_cells.end(), QString());
}

const QString &TextGrid::TextMatrix(int row, int col) const
{
    check(row, col);
    return m_cells[std::size_t(row) * m_cols + col];
}

void TextGrid::setTextMatrix(int row, int col, const QString &text)
{
    check(row, col);
    m_cells[std::size_t(row) * m_cols + col] = text;
}

void TextGrid::check(int row, int col) const
{
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
        outOfRange();
}
