/*
 * Builds a copied table as tab-separated text and as an HTML table in one pass over the titles and
 * rows, then puts both on the clipboard in one QMimeData. Each cell is escaped for its format by
 * its own helper: textCell adds quotes when needed, and htmlCell escapes the text and turns line
 * breaks into <br>.
 */
#include "controls/copy_format.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

namespace tolvex {

namespace {

QString textCell(const QString &cell)
{
    static const QString special = QStringLiteral("\t\n\r\"");
    // Only a cell holding a tab, a line break or a quote gets quotes, e.g. a"b becomes "a""b";
    // plain text passes through unchanged.
    const bool quoted = std::any_of(cell.cbegin(), cell.cend(), [](QChar c) { return special.contains(c); });
    if (!quoted)
        return cell;
    QString out = cell;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

void appendTextLine(QString &text, const QStringList &cells)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('\t');
        text += textCell(cells[i]);
    }
    text += QLatin1Char('\n');
}

QString htmlCell(const QString &cell)
{
    QString out = cell.toHtmlEscaped();
    // "\r\n" is replaced first, so a Windows line break gives one <br>, not two.
    out.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    out.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    return out;
}

void appendHtmlRow(QString &html, const QStringList &cells, QLatin1String tag)
{
    html += QLatin1String("<tr>");
    for (const QString &cell : cells)
        html += QLatin1Char('<') + tag + QLatin1Char('>') + htmlCell(cell) + QLatin1String("</") + tag
                + QLatin1Char('>');
    html += QLatin1String("</tr>\n");
}

}   // namespace

CopyFormats copyFormats(const QStringList &titles, const std::vector<QStringList> &rows)
{
    CopyFormats out;
    appendTextLine(out.text, titles);
    // The charset keeps accents and the euro sign whole in programs that
    // would otherwise guess it.
    out.html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>\n<table>\n");
    appendHtmlRow(out.html, titles, QLatin1String("th"));
    for (const QStringList &row : rows) {
        // mid keeps at most titles.size() cells: with 3 titles, a 5-cell row loses two cells and a
        // 1-cell row gains two empty ones.
        QStringList cells = row.mid(0, titles.size());
        while (cells.size() < titles.size())
            cells.append(QString());
        appendTextLine(out.text, cells);
        appendHtmlRow(out.html, cells, QLatin1String("td"));
    }
    out.html += QLatin1String("</table>\n</body></html>\n");
    return out;
}

void copyToClipboard(const QStringList &titles, const std::vector<QStringList> &rows)
{
    const CopyFormats formats = copyFormats(titles, rows);
    // setMimeData hands ownership of the data to the clipboard, so it is not deleted here.
    auto *data = new QMimeData;
    data->setText(formats.text);
    data->setHtml(formats.html);
    QGuiApplication::clipboard()->setMimeData(data);
}
}   // namespace tolvex
