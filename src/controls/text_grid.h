#pragma once

#include <QString>
#include <vector>

// An invisible table of texts, addressed by row and column from 0. Row 0 is a
// row like any other; Rows counts it. Cells outside Rows x Cols fail with
// errors::SubscriptOutOfRange.
class TextGrid
{
public:
    TextGrid(int rows = 2, int cols = 2);

    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    void setRows(int rows);     // keeps the cells of the rows that remain
    void setCols(int cols);     // keeps the cells of the columns that remain
    void Clear();               // empties every cell, keeps Rows and Cols

    const QString &TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);

private:
    void check(int row, int col) const;

    int m_rows;
    int m_cols;
    std::vector<QString> m_cells;   // row-major, m_rows * m_cols
};
