/*
 * Checks copyFormats, which turns a list of column titles and rows of cell strings into the two
 * forms held by CopyFormats: a tab-separated text in `text` and an HTML table in `html`. The tests
 * fix the quoting rules. In the text form a cell is wrapped in double quotes when it holds a tab,
 * a line break or a double quote, and inner quotes are doubled. In the HTML form quotes, angle
 * brackets and ampersands become entities and line breaks become `<br>`. Every row is cut or
 * padded to the number of titles.
 */
#include <gtest/gtest.h>
#include <ostream>

#include "controls/copy_format.h"

// Lets googletest print QString values in failure messages as readable text in double quotes
// instead of raw bytes.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace tolvex;

namespace {

// The ten column titles of the field list's report, in the order its columns are shown.
QStringList titles()
{
    return {QStringLiteral("Campo"),
            QStringLiteral("Descripción"),
            QStringLiteral("Tipo"),
            QStringLiteral("Tamaño"),
            QStringLiteral("Requerido"),
            QStringLiteral("Longitud Cero"),
            QStringLiteral("Valor Predeterminado"),
            QStringLiteral("Indice Primario"),
            QStringLiteral("Formato"),
            QStringLiteral("Id")};
}

// Builds a ten-cell row that lines up with titles(); only the name, the description and the id
// vary, and cells 7 and 9 are empty strings.
QStringList row(const char16_t *name, const char16_t *description, const char16_t *id)
{
    return {QString::fromUtf16(name),
            QString::fromUtf16(description),
            QStringLiteral("Texto"),
            QStringLiteral("10"),
            QStringLiteral("No"),
            QStringLiteral("Si"),
            QString(),
            QStringLiteral("No"),
            QString(),
            QString::fromUtf16(id)};
}

// A selection as the field list gives it: empty (Null) cells, and
// descriptions with a tab, a line break, quotes, accents and the euro sign.
TEST(CopyFormats, FieldListSelectionAsTextAndHtml)
{
    const std::vector<QStringList> rows = {
        row(u"NIF", u"", u"1"),
        row(u"OBS", u"Línea\tcon tabulador", u"2"),
        row(u"DIR", u"Calle\nPiso", u"3"),
        row(u"ALIAS", u"El \"bueno\"", u"4"),
        row(u"PRECIO", u"Importe en € <neto> & año", u"5"),
    };
    // Both forms come from this one call, so the text and HTML checks below see the same input.
    const CopyFormats out = copyFormats(titles(), rows);

    // The empty description of NIF gives two tabs in a row with no quotes. The tab in OBS and the
    // line break in DIR force quotes. ALIAS's two inner quotes are each doubled inside the outer
    // pair. PRECIO keeps `<`, `>`, `&` and the euro sign bare, since only tabs, breaks and quotes
    // force quoting. Every row, the last included, ends in a newline.
    EXPECT_EQ(out.text,
              QStringLiteral("Campo\tDescripción\tTipo\tTamaño\tRequerido\tLongitud Cero\tValor Predeterminado\t"
                             "Indice Primario\tFormato\tId\n"
                             "NIF\t\tTexto\t10\tNo\tSi\t\tNo\t\t1\n"
                             "OBS\t\"Línea\tcon tabulador\"\tTexto\t10\tNo\tSi\t\tNo\t\t2\n"
                             "DIR\t\"Calle\nPiso\"\tTexto\t10\tNo\tSi\t\tNo\t\t3\n"
                             "ALIAS\t\"El \"\"bueno\"\"\"\tTexto\t10\tNo\tSi\t\tNo\t\t4\n"
                             "PRECIO\tImporte en € <neto> & año\tTexto\t10\tNo\tSi\t\tNo\t\t5\n"));

    // One HTML row in which only the first, second and last cells vary; the other seven match the
    // fixed cells of row().
    const auto cells = [](const QString &first, const QString &description, const QString &id) {
        return QStringLiteral("<tr><td>%1</td><td>%2</td><td>Texto</td><td>10</td><td>No</td><td>Si</td>"
                              "<td></td><td>No</td><td></td><td>%3</td></tr>\n")
            .arg(first, description, id);
    };
    // A full document with a utf-8 meta tag, one `th` row for the titles and one `tr` per row,
    // each followed by a newline. The tab in OBS stays as is, DIR's newline becomes `<br>`, and
    // the quote and `< > &` characters become entities.
    EXPECT_EQ(out.html,
              QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>\n<table>\n"
                             "<tr><th>Campo</th><th>Descripción</th><th>Tipo</th><th>Tamaño</th>"
                             "<th>Requerido</th><th>Longitud Cero</th><th>Valor Predeterminado</th>"
                             "<th>Indice Primario</th><th>Formato</th><th>Id</th></tr>\n")
                  + cells(QStringLiteral("NIF"), QString(), QStringLiteral("1"))
                  + cells(QStringLiteral("OBS"), QStringLiteral("Línea\tcon tabulador"), QStringLiteral("2"))
                  + cells(QStringLiteral("DIR"), QStringLiteral("Calle<br>Piso"), QStringLiteral("3"))
                  + cells(QStringLiteral("ALIAS"), QStringLiteral("El &quot;bueno&quot;"), QStringLiteral("4"))
                  + cells(QStringLiteral("PRECIO"), QStringLiteral("Importe en € &lt;neto&gt; &amp; año"),
                          QStringLiteral("5"))
                  + QStringLiteral("</table>\n</body></html>\n"));
}

// One cell at a time, between two plain ones.
TEST(CopyFormats, CellsQuotedOnlyWhenAPasteWouldSplitThem)
{
    // Each case gives a cell, its expected text form and its expected HTML cell. Spaces, commas,
    // semicolons and single quotes stay bare. CR alone and CR LF both force quotes in the text,
    // and each becomes a single `<br>` in HTML. A lone quote becomes four: opening quote, doubled
    // quote, closing quote.
    const struct
    {
        const char16_t *cell;
        const char16_t *text;
        const char16_t *html;
    } cases[] = {
        {u"", u"", u""},
        {u"  con blancos  ", u"  con blancos  ", u"  con blancos  "},
        {u"coma, y punto;", u"coma, y punto;", u"coma, y punto;"},
        {u"a\tb", u"\"a\tb\"", u"a\tb"},
        {u"a\r\nb", u"\"a\r\nb\"", u"a<br>b"},
        {u"a\rb", u"\"a\rb\"", u"a<br>b"},
        {u"\"", u"\"\"\"\"", u"&quot;"},
        {u"12\" pulgadas", u"\"12\"\" pulgadas\"", u"12&quot; pulgadas"},
        {u"'simple'", u"'simple'", u"'simple'"},
    };
    for (const auto &c : cases) {
        const QString cell = QString::fromUtf16(c.cell);
        SCOPED_TRACE(cell.toStdString());
        // The cell under test sits between "x" and "y", so the tabs on both sides of it are
        // checked too.
        const CopyFormats out = copyFormats({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                                            {{QStringLiteral("x"), cell, QStringLiteral("y")}});
        EXPECT_EQ(out.text, QStringLiteral("A\tB\tC\nx\t") + QString::fromUtf16(c.text) + QStringLiteral("\ty\n"));
        // Only the row is searched for, because the document around it is checked in the first
        // test.
        EXPECT_TRUE(out.html.contains(QStringLiteral("<tr><td>x</td><td>") + QString::fromUtf16(c.html)
                                      + QStringLiteral("</td><td>y</td></tr>")))
            << out.html.toStdString();
    }
}

TEST(CopyFormats, RowsTakeTheWidthOfTheTitles)
{
    // Two titles, one row shorter and one longer than them.
    const CopyFormats out = copyFormats({QStringLiteral("A"), QStringLiteral("B")},
                                        {{QStringLiteral("1")},
                                         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}});
    // The one-cell row is padded with an empty second cell (`1\t`), and the three-cell row is cut
    // to its first two cells.
    EXPECT_EQ(out.text, QStringLiteral("A\tB\n1\t\n1\t2\n"));
    EXPECT_TRUE(out.html.contains(QStringLiteral("<tr><td>1</td><td></td></tr>")));
    EXPECT_FALSE(out.html.contains(QStringLiteral("<td>3</td>")));
}

}   // namespace
