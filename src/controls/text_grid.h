#pragma once

#include <QString>
#include <cstddef>
#include <string_view>
#include <vector>

#include "controls/control_errors.h"
#include "controls/shared_text.h"
#include "controls/stable_array.h"
#include "controls/text_table.h"

namespace tolvex {

// An invisible table of texts, addressed by row and column from 0. Row 0 is a
// row like any other; Rows counts it. Cells outside Rows x Cols fail with
// errors::SubscriptOutOfRange.
//
// A catalogue fills it with hundreds of thousands of rows whose cells mostly
// repeat a few texts, so a cell is the number of an entry in its table of
// texts (TextTable), which keeps each text once however many cells show it.
// Work done once per distinct text instead of once per cell (a search, a
// filter) reads the cells' entries (cellEntry, columnEntries) and the texts
// of those entries (texts()).
class TextGrid
{
public:
    // The cells of one column, row by row, in blocks that never move: a
    // column grows a row at a time without copying what it holds, and a
    // big load touches its memory once.
    using Column = StableArray<TextTable::Index>;

    TextGrid(int rows = 2, int cols = 2);
    TextGrid(const TextGrid &) = delete;
    TextGrid &operator=(const TextGrid &) = delete;

    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    void setRows(int rows);   // keeps the cells of the rows that remain
    void setCols(int cols);   // keeps the cells of the columns that remain
    void Clear();             // empties every cell, keeps Rows and Cols

    QString TextMatrix(int row, int col) const { return m_texts.text(cellEntry(row, col)); }
    void setTextMatrix(int row, int col, const QString &text)
    {
        TextTable::Index &cell = writableCell(row, col);
        // Take the new entry first: `text` may be the cell's own.
        const TextTable::Index index = m_texts.take(text);
        m_texts.release(cell);
        cell = index;
    }

    // Sets a cell from UTF-8 text, as setTextMatrix does with the same text
    // as a QString. A column that repeats its texts (names, types) finds one
    // it holds already by its bytes, so a load decodes each distinct text
    // once; a text nobody repeats goes in one byte a character straight
    // from the bytes when it is Latin-1.
    void setTextMatrixUtf8(int row, int col, std::string_view text) { setTextMatrixUtf8(row, col, text, TextOwner()); }
    // The same, for bytes `owner` keeps: a text nobody repeats stays where
    // it is instead of being copied, and the grid holds `owner` until
    // Clear(). An empty owner gives the above.
    void setTextMatrixUtf8(int row, int col, std::string_view text, const TextOwner &owner)
    {
        TextTable::Index &cell = writableCell(row, col);
        const TextTable::Index index = m_texts.takeUtf8(std::size_t(col), text, owner);
        m_texts.release(cell);
        cell = index;
    }

    // The cells' texts, each once.
    const TextTable &texts() const { return m_texts; }
    // The cell's entry in texts(); fails as TextMatrix does. (Inline: a
    // filter reads every row of a big cache.)
    TextTable::Index cellEntry(int row, int col) const
    {
        if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
            throwOutOfRange();
        return m_columns[std::size_t(col)][std::size_t(row)];
    }
    // Each cell of column `col` as its entry, row by row (Rows() of them).
    const Column &columnEntries(int col) const
    {
        if (col < 0 || col >= m_cols)
            throwOutOfRange();
        return m_columns[std::size_t(col)];
    }

private:
    TextTable::Index &writableCell(int row, int col)
    {
        if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
            throwOutOfRange();
        return m_columns[std::size_t(col)][std::size_t(row)];
    }

    int m_rows;
    int m_cols;
    // The cells, column by column: a filter over one column reads only
    // that column's memory.
    std::vector<Column> m_columns;
    TextTable m_texts;
};

}   // namespace tolvex
