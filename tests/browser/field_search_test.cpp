// The field search's units: folding a text for matching, the index over
// the structure cache, the count line.

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "browser/field_index.h"
#include "browser/find_field_dialog.h"
#include "browser/search_fold.h"
#include "controls/text_grid.h"
#include "controls/tree_view.h"

using namespace tolvex;

namespace {
const Twips Fifteen(15.0, 15.0);
}   // namespace

TEST(FieldSearch, FoldingDropsAccentsAndCaseButKeepsEnye)
{
    const struct
    {
        const char16_t *text;
        const char16_t *folded;
    } cases[] = {
        {u"ÁÉÍÓÚÜ áéíóúü", u"aeiouu aeiouu"},
        {u"Ñandú AÑO año", u"ñandu año año"},
        {u"A\u0301rea N\u0303u n\u0303", u"area ñu ñ"},   // decomposed letters
        {u"Ça Ø ß İ", u"ca ø ß i"},
        {u"ΆΈΉ Ωmega", u"αεη ωmega"},   // beyond the Latin letters
        {u"", u""},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(searchFold(text), QString::fromUtf16(c.folded));
        // Texts the cache keeps one byte a character fold alike.
        if (QtPrivate::isLatin1(text)) {
            const QByteArray latin1 = text.toLatin1();
            std::vector<char16_t> folded;
            appendSearchFold(QLatin1StringView(latin1), folded);
            EXPECT_EQ(QStringView(folded.data(), qsizetype(folded.size())), QString::fromUtf16(c.folded));
        }
    }
}

// What was found, each kind in the singular or the plural, thousands
// grouped the Spanish way.
TEST(FieldSearch, CountLineNamesEachKindFound)
{
    const struct
    {
        bool emptyText;
        int databases, tables, fields, fieldTables;
        const char16_t *text;
    } cases[] = {
        {false, 0, 0, 300000, 13423, u"300.000 campos en 13.423 tablas"},
        {false, 0, 0, 1, 1, u"1 campo en 1 tabla"},
        {false, 1, 0, 0, 0, u"1 base de datos"},
        {false, 2, 1, 0, 0, u"2 bases de datos y 1 tabla"},
        {false, 0, 1200, 0, 0, u"1200 tablas"},   // four digits stay together in Spanish
        {false, 1, 2, 3, 2, u"1 base de datos, 2 tablas y 3 campos en 2 tablas"},
        {false, 0, 1, 1, 1, u"1 tabla y 1 campo en 1 tabla"},
        {false, 0, 0, 0, 0, u"Ningún nombre ni descripción contiene ese texto"},
        {true, 0, 0, 0, 0, u"Escriba parte de un nombre o de la descripción de un campo"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matchCountText(c.emptyText, c.databases, c.tables, c.fields, c.fieldTables),
                  QString::fromUtf16(c.text));
}

// The dialog opens clear of the area it must not cover when the screen has
// room for it, beside its window; on a screen the window fills, it stays on
// the screen and covers less than it would over the window's middle.
TEST(FieldSearch, DialogPlaceCoversLeastOfTheList)
{
    const QSize dialog(660, 380);
    const auto cover = [&](QPoint at, QRect avoid) {
        const QRect covered = QRect(at, dialog).intersected(avoid);
        return covered.isEmpty() ? 0 : covered.width() * covered.height();
    };
    const QRect wide(0, 0, 2560, 1400);
    const QRect window(400, 300, 1000, 700);
    const QRect list(670, 330, 720, 660);
    const QPoint beside = leastCoveringPlace(dialog, wide, window, list);
    EXPECT_EQ(cover(beside, list), 0);
    EXPECT_TRUE(wide.contains(QRect(beside, dialog)));
    EXPECT_LT((QRect(beside, dialog).center() - QPoint(window.right(), window.center().y())).manhattanLength(),
              dialog.width());

    const QRect small(0, 0, 1024, 768);
    const QRect full(0, 0, 1024, 768);
    const QRect fullList(280, 20, 744, 748);
    const QPoint at = leastCoveringPlace(dialog, small, full, fullList);
    EXPECT_TRUE(small.contains(QRect(at, dialog)));
    EXPECT_LT(cover(at, fullList), cover(full.center() - QPoint(330, 190), fullList));
    EXPECT_LE(cover(at, fullList), 280 * 380 / 2 + 380 * 380);
}

// The index keeps its folded texts in step with the cache: rows added later,
// a cell written again (its old text dropped and the slot reused for
// another), the cache emptied and filled anew.
TEST(FieldSearch, IndexFollowsTheCacheAsItChanges)
{
    TextGrid cache(2, 12);
    TreeView tree(Fifteen);
    FieldIndex index(cache, tree);
    const auto setRow = [&](int row, const QString &field, const QString &description) {
        if (row >= cache.Rows())
            cache.setRows(row + 1);
        cache.setTextMatrix(row, 0, QStringLiteral("BASE"));
        cache.setTextMatrix(row, 1, QStringLiteral("TABLA"));
        cache.setTextMatrix(row, 2, field);
        cache.setTextMatrix(row, 3, description);
    };
    const auto found = [&](const char16_t *text) { return index.find(QString::fromUtf16(text)).rows; };

    setRow(1, QStringLiteral("CLI_COD"), QStringLiteral("Código del cliente"));
    EXPECT_EQ(found(u"codigo"), std::vector<int>({1}));
    setRow(2, QStringLiteral("CLI_NIF"), QStringLiteral("NIF del cliente"));
    EXPECT_EQ(found(u"cliente"), std::vector<int>({1, 2}));

    setRow(1, QStringLiteral("PRV_COD"), QStringLiteral("Proveedor"));
    setRow(3, QStringLiteral("ALB_NUM"), QStringLiteral("Albarán"));   // may take the freed slot
    EXPECT_EQ(found(u"cliente"), std::vector<int>({2}));
    EXPECT_EQ(found(u"albaran"), std::vector<int>({3}));
    EXPECT_EQ(found(u"proveedor"), std::vector<int>({1}));

    cache.Clear();
    cache.setRows(2);
    setRow(1, QStringLiteral("FAC_NUM"), QStringLiteral("Número de factura"));
    EXPECT_TRUE(found(u"cliente").empty());
    EXPECT_EQ(found(u"numero"), std::vector<int>({1}));
    EXPECT_EQ(index.find(u"num").tables, 1);
}

// A match found wherever it stands in a text (the search compares many
// characters at once, so across those blocks and at the very end too), and
// in texts with characters beyond Latin-1, both ways.
TEST(FieldSearch, IndexFindsMatchesAnywhereInATextAndBeyondLatin1)
{
    tolvex::TextGrid cache(2, 12);
    std::vector<int> wanted;
    const auto addRow = [&](const QString &description, bool holds) {
        const int row = cache.Rows();
        cache.setRows(row + 1);
        cache.setTextMatrix(row, 2, QStringLiteral("F%1").arg(row));
        cache.setTextMatrix(row, 3, description);
        if (holds)
            wanted.push_back(row);
    };
    for (int at = 0; at < 40; ++at) {
        addRow(QString(at, u'x') + u"ñIé"_qs + QString(at % 7, u'y'), true);
        addRow(QString(at, u'x') + u"ñi"_qs + QString(at % 5, u'y'), false);   // two of three
    }
    addRow(u"Precio en € por unidad"_qs, false);
    addRow(u"ΩMEGA ñie"_qs, true);
    addRow(u"xxñi"_qs, false);   // the buffer ends on two of three
    TreeView tree(Fifteen);
    FieldIndex index(cache, tree);
    EXPECT_EQ(index.find(u"ÑIE"_qs).rows, wanted);
    EXPECT_EQ(index.find(u"€"_qs).rows, std::vector<int>({cache.Rows() - 3}));
    EXPECT_EQ(index.find(u"ωmega"_qs).rows, std::vector<int>({cache.Rows() - 2}));
    EXPECT_EQ(index.find(u"en €"_qs).rows, std::vector<int>({cache.Rows() - 3}));
}

// Descriptions the cache did not copy (UTF-8, held by their owner) are
// found as the same texts set as QStrings are, whatever their bytes.
TEST(FieldSearch, TextsLeftWithTheirOwnerAreFoundAsTheirQStrings)
{
    const std::string descriptions[] = {
        "Categor\xC3\xAD"
        "a parcial del art\xC3\xAD"
        "culo",
        "\xC3\x91"
        "and\xC3\xBA y m\xC3\xA1s",
        "\xCE\xA9MEGA \xC3\xB1ie, \xE6\x97\xA5\xE6\x9C\xAC",
        "Precio en \xE2\x82\xAC por unidad",
        "mal \xC3("
        "corte \xC3",
        "\xFF\xFE"
        "categoria",
    };
    auto owner = std::make_shared<std::string>();
    for (const std::string &d : descriptions)
        owner->append(d);
    tolvex::TextGrid asBytes(1, 12);
    tolvex::TextGrid asStrings(1, 12);
    std::size_t at = 0;
    for (const std::string &d : descriptions) {
        for (tolvex::TextGrid *cache : {&asBytes, &asStrings}) {
            const int row = cache->Rows();
            cache->setRows(row + 1);
            cache->setTextMatrix(row, 2, QStringLiteral("F%1").arg(row));
        }
        const int row = asBytes.Rows() - 1;
        asBytes.setTextMatrixUtf8(row, 3, std::string_view(*owner).substr(at, d.size()), tolvex::TextOwner(owner));
        asStrings.setTextMatrix(row, 3, QString::fromUtf8(d.data(), qsizetype(d.size())));
        at += d.size();
    }
    TreeView tree(Fifteen);
    FieldIndex byBytes(asBytes, tree);
    FieldIndex byStrings(asStrings, tree);
    for (const char16_t *needle : {u"categoria", u"ÑANDU", u"ωmega", u"日本", u"€ por", u"\uFFFD", u"corte", u"mas"}) {
        const QString text = QString::fromUtf16(needle);
        const FieldIndex::Matches wanted = byStrings.find(text);
        EXPECT_FALSE(wanted.rows.empty()) << text.toStdString();
        EXPECT_EQ(byBytes.find(text).rows, wanted.rows) << text.toStdString();
    }
}

// Folding ahead a slice at a time, between the cache's changes, leaves the
// index finding what a new index finds; a slice never folds past the texts
// the cache has.
TEST(FieldSearch, IndexFoldedAheadInSlicesFindsWhatANewIndexFinds)
{
    TextGrid cache(1, 12);
    TreeView tree(Fifteen);
    FieldIndex ahead(cache, tree);
    const auto addRow = [&](int n) {
        const int row = cache.Rows();
        cache.setRows(row + 1);
        cache.setTextMatrix(row, 0, QStringLiteral("BASE"));
        cache.setTextMatrix(row, 1, QStringLiteral("T%1").arg(n / 10));
        cache.setTextMatrix(row, 2, QStringLiteral("CAMPO_%1").arg(n));
        cache.setTextMatrix(row, 3, n % 3 == 0 ? QStringLiteral("Código %1").arg(n) : QString());
    };
    const auto sameAsNew = [&](const char16_t *text) {
        FieldIndex fresh(cache, tree);
        const FieldIndex::Matches wanted = fresh.find(QString::fromUtf16(text));
        const FieldIndex::Matches got = ahead.find(QString::fromUtf16(text));
        EXPECT_EQ(got.rows, wanted.rows) << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(got.tables, wanted.tables);
    };
    for (int n = 0; n < 200; ++n) {
        addRow(n);
        if (n % 7 == 0)
            ahead.foldAhead(3);
    }
    EXPECT_FALSE(ahead.foldAhead(5)) << "five slices of three cannot have folded 600 texts";
    while (!ahead.foldAhead(64)) {
    }
    EXPECT_TRUE(ahead.foldAhead(0));
    sameAsNew(u"codigo 1");
    sameAsNew(u"campo_19");

    // A cell written again drops its old text: folding starts over.
    cache.setTextMatrix(5, 2, QStringLiteral("OTRO"));
    ahead.foldAhead(10);
    for (int n = 200; n < 230; ++n)
        addRow(n);
    ahead.foldAhead(10);
    sameAsNew(u"campo_5");
    sameAsNew(u"otro");
    sameAsNew(u"codigo 22");
}

// The tree's names are found one per node, by the node's own text (a table
// by its name, not its database's), folded ahead in the same slices as the
// cache's texts, and read again when the tree gains nodes.
TEST(FieldSearch, IndexFindsTheTreesNamesOnePerNode)
{
    TextGrid cache(2, 12);
    cache.setTextMatrix(1, 0, QStringLiteral("NÓMINA"));
    cache.setTextMatrix(1, 1, QStringLiteral("Empleados"));
    cache.setTextMatrix(1, 2, QStringLiteral("NOMINA_ID"));
    TreeView tree(Fifteen);
    tree.Nodes.Add({}, 0, QStringLiteral("RNÓMINA"), QStringLiteral("NÓMINA"), 0);
    tree.Nodes.Add(QStringLiteral("RNÓMINA"), TreeNodes::tvwChild, QStringLiteral("T1"), QStringLiteral("Empleados"),
                   0);
    tree.Nodes.Add({}, 0, QStringLiteral("RAÑO"), QStringLiteral("Año  "), 0);
    tree.Nodes.Add(QStringLiteral("RAÑO"), TreeNodes::tvwChild, QStringLiteral("T2"), QStringLiteral("nómina "), 0);
    FieldIndex index(cache, tree);
    EXPECT_FALSE(index.foldAhead(4)) << "four texts, then the names";
    EXPECT_TRUE(index.foldAhead(4));

    const auto names = [&](const char16_t *text) {
        const FieldIndex::Matches found = index.find(QString::fromUtf16(text));
        QStringList named;
        for (const int node : found.nodes) {
            const FieldIndex::Node &n = index.nodes()[std::size_t(node)];
            named << (n.isTable ? n.database + u'/' + n.table : n.database);
        }
        return named;
    };
    EXPECT_EQ(names(u"nomina"), QStringList({u"NÓMINA"_qs, u"Año  /nómina "_qs}));
    EXPECT_EQ(index.find(u"nomina").databases, 1);
    EXPECT_EQ(index.find(u"nomina").rows, std::vector<int>({1}));   // the field's name
    EXPECT_EQ(names(u"empleados"), QStringList({u"NÓMINA/Empleados"_qs}));
    EXPECT_EQ(names(u"ano"), QStringList());   // ñ is not n
    EXPECT_EQ(names(u"  año "), QStringList({u"Año  "_qs}));

    tree.Nodes.Add({}, 0, QStringLiteral("RCONTA"), QStringLiteral("Contabilidad"), 0);
    EXPECT_EQ(names(u"conta"), QStringList({u"Contabilidad"_qs}));
    tree.Nodes.Clear();
    EXPECT_TRUE(names(u"nomina").isEmpty());
}
