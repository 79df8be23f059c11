#include "controls/text_grid.h"

#include <algorithm>

#include "common/hash.h"
#include "controls/control_errors.h"

namespace {

std::size_t recentSlot(const QChar *data)
{
    return tolvex::fibonacciSlot(std::uint64_t(reinterpret_cast<std::uintptr_t>(data)), 12);
}

} // namespace

TextGrid::TextGrid(int rows, int cols)
    : m_rows(std::max(rows, 0)), m_cols(std::max(cols, 0)),
      m_columns(std::size_t(m_cols), std::vector<Index>(std::size_t(m_rows), 0))
{
    static_assert(RecentCount == 1 << 12);
    resetTexts();
}

void TextGrid::resetTexts()
{
    m_blocks.clear();
    m_blocks.push_back(std::make_unique<QString[]>(BlockSize));
    m_textCount = 1;          // entry 0: the empty cell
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
    for (std::vector<Index> &column : m_columns) {
        for (std::size_t r = needed; r < column.size(); ++r)
            release(column[r]);
        // A load adds one row at a time: grow the storage by doubling, so
        // adding rows costs constant time on average whatever the library's
        // policy.
        if (needed > column.capacity())
            column.reserve(std::max(needed, column.capacity() * 2));
        column.resize(needed, 0);
    }
    m_rows = rows;
}

void TextGrid::setCols(int cols)
{
    if (cols < 0)
        throwInvalidValue();
    for (std::size_t c = std::size_t(cols); c < m_columns.size(); ++c)
        for (const Index index : m_columns[c])
            release(index);
    m_columns.resize(std::size_t(cols), std::vector<Index>(std::size_t(m_rows), 0));
    m_cols = cols;
}

void TextGrid::Clear()
{
    for (std::vector<Index> &column : m_columns)
        std::fill(column.begin(), column.end(), 0);
    resetTexts();
}

void TextGrid::setTextMatrix(int row, int col, const QString &text)
{
    check(row, col);
    Index &cell = m_columns[std::size_t(col)][std::size_t(row)];
    // Take the new entry first: `text` may be the cell's own.
    const Index index = take(text);
    release(cell);
    cell = index;
}

TextGrid::Index TextGrid::take(const QString &text)
{
    if (text.isNull())
        return 0;
    // A text nobody else holds cannot come again: it gets an entry of its
    // own and is not remembered.
    if (text.isDetached())
        return add(text);
    // The same characters at the same address are the same text as long as
    // the entry still holds them (it keeps them alive and unchanged).
    Recent &recent = m_recent[recentSlot(text.constData())];
    if (recent.index != 0 && recent.data == text.constData()) {
        const QString &held = entry(recent.index);
        if (!held.isNull() && held.constData() == text.constData() && held.size() == text.size()) {
            ++m_uses[recent.index];
            return recent.index;
        }
    }
    const Index index = add(text);
    recent = {text.constData(), index};
    return index;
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

void TextGrid::release(Index index)
{
    if (index == 0 || --m_uses[index] != 0)
        return;
    entry(index) = QString();
    m_free.push_back(index);
    ++m_generation;
}

void TextGrid::check(int row, int col) const
{
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
        throwOutOfRange();
}
