/*
 * Fills the browser's tree from the catalogue's grouped query and the list's column headers from
 * the cache's header table. The tree and list are hidden, cleared and given the shared image list
 * first. Then each database starts a root node, and the rows after it that carry the same database
 * name add table nodes under it. Every statement runs as a StepRunner step or test.
 */
#include "main/for_bds.h"

#include "catalogue/catalogue_row.h"
#include "catalogue/node_keys.h"
#include "catalogue/provider/connection.h"
#include "catalogue/provider/recordset.h"
#include "controls/host.h"
#include "controls/list_view.h"
#include "controls/step_runner.h"
#include "catalogue/text_rules.h"

namespace tolvex {

namespace {

// Adds one header per entry of the cache's header table, in list-column order, with that entry's
// width and alignment.
void addColumnHeaders(tolvex::ColumnHeaderCollection &headers)
{
    for (const cache::ListColumnHeader &c : cache::ListColumnHeaders)
        headers.Add(QString::fromUtf16(c.title), c.width,
                    c.alignRight ? ColumnHeaderCollection::lvwColumnRight : ColumnHeaderCollection::lvwColumnLeft);
}

}   // namespace

// Fills the tree with one node per database and, under it, one per table.
bool ForBds::CargaBases()
{
    using provider::Connection;
    using provider::Recordset;

    bool result = false;
    tolvex::StepRunner s(host(), QStringLiteral("Ocurrió un error. "), Resp);
    // Declared in this order so the recordset is released before the connection.
    ObjectVar<Connection> cn;
    ObjectVar<Recordset> rs;
    // Reads through the variable rs itself, so it sees the recordset AbreConsulta later puts
    // there.
    const CatalogueRow row(rs);

    s.run([&] {
        s.step([&] { Tw1->hide(); });
        s.step([&] { Lw1->setVisible(false); });
        if (s.test([&] { return Tw1->Nodes.Count() > 0; }))
            s.step([&] { Tw1->Nodes.Clear(); });
        s.step([&] { Tw1->setImageList(&Img1); });
        s.step([&] { Lw1->setIcons(&Img1); });
        s.step([&] { Lw1->setSmallIcons(&Img1); });

        const QString path = RutaApp + FileName;
        // An empty directory lookup means the catalogue file is absent: the user is told, and the
        // run is left before anything is opened.
        if (s.test([&] { return host().dirLookup(path).isEmpty(); })) {
            host().msgBox(QStringLiteral("No existe la base  de datos  de las estructuras de tablas!"),
                          tolvex::Host::ExclamationOk, QStringLiteral("Cargando datos"));
            s.leave();
        }

        s.step([&] { AbreConexion(cn, path); });
        s.step([&] { AbreConsulta(rs, cn, GroupedQuery); });

        if (s.test([&] { return rs->recordCount() > 0; })) {
            s.step([&] { rs->moveFirst(); });
            tolvex::RowLoop databases(s);
            // Each outer pass takes one database. The inner loop consumes that database's rows, so
            // the next outer test starts on the next database's first row.
            while (databases.test([&] { return !rs->eof(); })) {
                // A false answer from yieldToEvents leaves the run mid-load.
                if (!yieldToEvents())
                    s.leave();
                QString database;
                s.step([&] { database = row.text(TAB_BAS); });
                s.step([&] { Tw1->Nodes.Add({}, 0, databaseKey(database), database, ImageList::Database); });
                RowLoop tables(s, &databases);
                // Names are compared with blanks trimmed. For example, rows "Ventas", "Ventas "
                // and "Compras" put two tables under Ventas before Compras starts a new node.
                while (tables.test([&] { return trimBlanks(row.text(TAB_BAS)) == trimBlanks(database); })) {
                    QString table;
                    s.step([&] { table = row.text(TAB_NOM); });
                    s.step([&] {
                        Tw1->Nodes.Add(databaseKey(database), TreeNodes::tvwChild, tableKey(database, table), table,
                                       ImageList::Table);
                    });
                    tables.advance([&] { rs->moveNext(); });
                    // The inner test reads the current row, so the loop stops here once moveNext
                    // reaches the end.
                    if (s.test([&] { return rs->eof(); }))
                        break;
                }
            }
            s.step([&] { Tw1->show(); });
            // Existing headers are cleared first so that a second load does not add the columns
            // twice.
            if (s.test([&] { return Lw1->ColumnHeaders.Count() > 0; }))
                s.step([&] { Lw1->ColumnHeaders.Clear(); });
            s.step([&] { addColumnHeaders(Lw1->ColumnHeaders); });
        } else {
            host().msgBox(QStringLiteral("No hay información en la base de datos!"), tolvex::Host::ExclamationOk,
                          QStringLiteral("Cargando datos"));
        }

        // Set before the closes, so the result does not hang on them.
        result = true;
        // The recordset is closed and released before the connection it was opened on.
        s.step([&] {
            rs->close();
            rs.reset();
        });
        s.step([&] {
            cn->close();
            cn.reset();
        });
    });
    return result;
}

}   // namespace tolvex
