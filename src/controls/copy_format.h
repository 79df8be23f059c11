#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace tolvex {

// What a copied table puts on the clipboard: the same cells as plain text
// and as an HTML table.
struct CopyFormats
{
    QString text;
    QString html;
};

// Formats a header line of `titles` and one line per row; a row is cut or
// padded with empty cells to the width of `titles`.
//
// Text: cells separated by tabs, lines ending in "\n". A cell holding a tab,
// a line break or a double quote is put in double quotes with its own quotes
// doubled, as spreadsheets read a paste. "\n" on every platform: Qt's
// Windows clipboard writes the "\r\n" there itself.
// HTML: a table with the titles in <th> cells, every text escaped and its
// line breaks as <br>.
CopyFormats copyFormats(const QStringList &titles, const std::vector<QStringList> &rows);

// Puts those formats of a table on the clipboard.
void copyToClipboard(const QStringList &titles, const std::vector<QStringList> &rows);
}   // namespace tolvex
