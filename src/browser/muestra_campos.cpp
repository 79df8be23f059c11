#include "main/for_bds.h"

#include "browser/column_filter.h"
#include "catalogue/catalogue_schema.h"
#include "common/object_var.h"
#include "controls/list_view.h"
#include "controls/step_runner.h"
#include "catalogue/text_rules.h"

namespace tolvex {

namespace {

// A filter passes a cell equal to it up to letter case and outer blanks. An
// empty filter passes every cell, unless it is exact: then it passes only
// cells that are empty once trimmed.
bool passes(QStringView filter, bool exact, QStringView cell)
{
    if (filter.isEmpty() && !exact)
        return true;
    return trimBlanks(cell).compare(filter, Qt::CaseInsensitive) == 0;
}

// The filter of one cache column for the list: passes what ::passes does.
auto listFilter(const tolvex::TextGrid &cache, int column, QStringView filter, bool exact)
{
    return ColumnFilter(cache, column, [filter, exact](const QString &cell) { return passes(filter, exact, cell); });
}

}   // namespace

// The filters of a node come from the node itself: a database node gives its
// own text, a table node its parent's text and its own, so names holding
// the path separator are matched whole.
void ForBds::FiltrosDeNodo(const tolvex::TreeNode &node)
{
    NomTab.clear();
    NomBas.clear();
    const tolvex::TreeNode parent = node.Parent();
    if (parent.isNull()) {
        NomBas = node.Text();
    } else {
        NomBas = parent.Text();
        NomTab = node.Text();
    }
}

void ForBds::Tw1_NodeClick(const tolvex::TreeNode &node)
{
    FiltrosDeNodo(node);
    // A node always names its database, even an empty one; a table node its table.
    MuestraCampos(NomBas, NomTab, true, !node.Parent().isNull());
}

void ForBds::Tw1_Expand(const tolvex::TreeNode &node)
{
    Tw1_NodeClick(node);
}

void ForBds::Tw1_Collapse(const tolvex::TreeNode &node)
{
    Tw1_NodeClick(node);
}

// Fills the list with the cache rows that pass the database and table filters.
bool ForBds::MuestraCampos(const QString &Base, const QString &Tabla, bool BaseExacta, bool TablaExacta)
{
    bool result = false;
    tolvex::StepRunner s(host(), QStringLiteral("Ocurrió un error: "), Resp);

    s.run([&] {
        if (s.test([&] { return Lw1->ListItems.Count() >= 1; }))
            s.step([&] { Lw1->ListItems.Clear(); });
        s.step([&] { Lw1->setVisible(false); });

        const QStringView baseName = trimBlanks(Base);
        const QStringView tablaName = trimBlanks(Tabla);
        auto base = listFilter(MhDat, cache::Database, baseName, BaseExacta);
        auto tabla = listFilter(MhDat, cache::Table, tablaName, TablaExacta);
        qint64 last = 0;
        s.step([&] { last = qint64(MhDat.Rows()) - 1; });
        // The row number is the fill's own: the structure load may be yielding
        // with its own row counter in Fila.
        for (qint64 r = 1; r <= last; ++r) {
            const int row = int(r);
            const bool inBase = s.test([&] { return base.passes(row); });
            const bool inTable = s.test([&] { return tabla.passes(row); });
            if (!inBase || !inTable)
                continue;
            // When adding failed and was passed over there is no item: each
            // of its statements then fails in turn.
            ObjectVar<ListItem> item;
            s.step([&] { item.emplace(Lw1->ListItems.Add(MhDat.TextMatrix(row, cache::Field))); });
            s.step([&] { item->setToolTipText(MhDat.TextMatrix(row, cache::Description)); });
            for (int c = cache::Description; c < cache::ColumnCount; ++c)
                s.step([&] { item->setSubItems(cache::listColumn(cache::Column(c)), MhDat.TextMatrix(row, c)); });
            const bool key = s.test([&] { return trimBlanks(MhDat.TextMatrix(row, cache::PrimaryKey)) == u"Si"; });
            const int picture = key ? ImageList::KeyField : ImageList::Field;
            s.step([&] { item->setSmallIcon(picture); });
            s.step([&] { item->setIcon(picture); });
        }
        result = true;
        s.step([&] { Lw1->setVisible(true); });
        s.step([&] { Lw1->Refresh(); });
    });
    return result;
}

}   // namespace tolvex
