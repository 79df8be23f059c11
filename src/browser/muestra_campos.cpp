#include "main/for_bds.h"

#include "common/object_var.h"
#include "controls/list_view.h"
#include "controls/step_runner.h"
#include "catalogue/text_rules.h"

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

// A filter over one column of the cache. The rows of a database (and of a
// table) come together and share their text, so the outcome for the text of
// the row before is nearly always the answer.
class Filter
{
public:
    Filter(QStringView filter, bool exact) : m_filter(filter), m_exact(exact) {}

    bool passes(const QString &cell)
    {
        if (cell.constData() != m_last.constData() || cell.size() != m_last.size() || m_last.isNull()) {
            m_outcome = ::passes(m_filter, m_exact, cell);
            m_last = cell;   // held, so its characters stay where they are
        }
        return m_outcome;
    }

private:
    QStringView m_filter;
    bool m_exact;
    QString m_last;
    bool m_outcome = false;
};

}   // namespace

// The filters of a node come from the node itself: a database node gives its
// own text, a table node its parent's text and its own, so names holding
// the path separator are matched whole.
void ForBds::FiltrosDeNodo(const TreeNode &node)
{
    NomTab.clear();
    NomBas.clear();
    const TreeNode parent = node.Parent();
    if (parent.isNull()) {
        NomBas = node.Text();
    } else {
        NomBas = parent.Text();
        NomTab = node.Text();
    }
}

void ForBds::Tw1_NodeClick(const TreeNode &node)
{
    FiltrosDeNodo(node);
    // A node always names its database, even an empty one; a table node its table.
    MuestraCampos(NomBas, NomTab, true, !node.Parent().isNull());
}

void ForBds::Tw1_Expand(const TreeNode &node)
{
    Tw1_NodeClick(node);
}

void ForBds::Tw1_Collapse(const TreeNode &node)
{
    Tw1_NodeClick(node);
}

// Fills the list with the cache rows that pass the database and table filters.
bool ForBds::MuestraCampos(const QString &Base, const QString &Tabla, bool BaseExacta, bool TablaExacta)
{
    bool result = false;
    StepRunner s(host(), QStringLiteral("Ocurrió un error: "), Resp);

    s.run([&] {
        if (s.test([&] { return Lw1->ListItems.Count() >= 1; }))
            s.step([&] { Lw1->ListItems.Clear(); });
        s.step([&] { Lw1->setVisible(false); });

        Filter base(trimBlanks(Base), BaseExacta);
        Filter tabla(trimBlanks(Tabla), TablaExacta);
        qint64 last = 0;
        s.step([&] { last = qint64(MhDat.Rows()) - 1; });
        // The row number is the fill's own: the structure load may be yielding
        // with its own row counter in Fila.
        for (qint64 r = 1; r <= last; ++r) {
            const int row = int(r);
            const bool inBase = s.test([&] { return base.passes(MhDat.TextMatrix(row, 0)); });
            const bool inTable = s.test([&] { return tabla.passes(MhDat.TextMatrix(row, 1)); });
            if (!inBase || !inTable)
                continue;
            // When adding failed and was passed over there is no item: each
            // of its statements then fails in turn.
            tolvex::ObjectVar<ListItem> item;
            s.step([&] { item.emplace(Lw1->ListItems.Add(MhDat.TextMatrix(row, 2))); });
            s.step([&] { item->setToolTipText(MhDat.TextMatrix(row, 3)); });
            for (int i = 1; i <= 9; ++i)
                s.step([&] { item->setSubItems(i, MhDat.TextMatrix(row, i + 2)); });
            const bool key = s.test([&] { return trimBlanks(MhDat.TextMatrix(row, 9)) == u"Si"; });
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
