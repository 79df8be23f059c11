#include "main/for_bds.h"

#include <optional>

#include "catalogue/catalogue_path.h"
#include "catalogue/node_keys.h"
#include "catalogue/provider/connection.h"
#include "catalogue/provider/recordset.h"
#include "controls/host.h"
#include "controls/list_view.h"
#include "controls/step_runner.h"
#include "main/text_rules.h"

namespace {

void addColumnHeaders(ColumnHeaderCollection &headers)
{
    static const struct { const char16_t *text; int width; int alignment; } columns[] = {
        {u"Campo", 1100, 0}, {u"Descripción", 2000, 0}, {u"Tipo", 1100, 0},
        {u"Tamaño", 900, 0}, {u"Requerido", 900, 0}, {u"Longitud Cero", 1000, 0},
        {u"Valor Predeterminado", 1300, 0}, {u"Indice Primario", 1100, 0},
        {u"Formato", 1300, 0}, {u"Id", 400, ColumnHeaderCollection::lvwColumnRight},
    };
    for (const auto &c : columns)
        headers.Add(QString::fromUtf16(c.text), c.width, c.alignment);
}

} // namespace

// Fills the tree with one node per database and, under it, one per table.
bool ForBds::CargaBases()
{
    using tolvex::jet::Connection;
    using tolvex::jet::Recordset;

    bool result = false;
    StepRunner s(host(), QStringLiteral("Ocurrió un error. "), Resp);
    // Declared in this order so the recordset is released before the connection.
    std::optional<Connection> cn;
    std::optional<Recordset> rs;
    std::optional<catalogue::CatalogueRow> row;

    if (!s.step([&] { Tw1->hide(); }) || !s.step([&] { Lw1->setVisible(false); }))
        return result;
    bool hasNodes = false;
    if (!s.test([&] { return Tw1->Nodes.Count() > 0; }, hasNodes))
        return result;
    if (hasNodes && !s.step([&] { Tw1->Nodes.Clear(); }))
        return result;
    if (!s.step([&] { Tw1->setImageList(&Img1); }) || !s.step([&] { Lw1->setIcons(&Img1); })
        || !s.step([&] { Lw1->setSmallIcons(&Img1); }))
        return result;

    const QString path = RutaApp + catalogue::FileName;
    bool missing = false;
    if (!s.test([&] { return host().dirLookup(path).isEmpty(); }, missing))
        return result;
    if (missing) {
        host().msgBox(QStringLiteral("No existe la base  de datos  de las estructuras de tablas!"),
                      Host::ExclamationOk, QStringLiteral("Cargando datos"));
        return result;
    }

    if (!s.step([&] { AbreConexion(cn, path); }))
        return result;
    if (!s.step([&] { AbreConsulta(rs, *cn, catalogue::GroupedQuery); row.emplace(*rs); }))
        return result;

    bool hasRows = false;
    if (!s.test([&] { return rs->recordCount() > 0; }, hasRows))
        return result;
    if (hasRows) {
        if (!s.step([&] { rs->moveFirst(); }))
            return result;
        for (;;) {
            bool more = false;
            if (!s.test([&] { return !rs->eof(); }, more))
                return result;
            if (!more)
                break;
            if (!yieldToEvents())
                return result;
            QString database;
            if (!s.step([&] { database = row->text(catalogue::TAB_BAS); })
                || !s.step([&] { Tw1->Nodes.Add({}, 0, catalogue::databaseKey(database), database,
                                                ImageList::Database); }))
                return result;
            for (;;) {
                bool sameDatabase = false;
                if (!s.test([&] { return trimBlanks(row->text(catalogue::TAB_BAS)) == trimBlanks(database); },
                            sameDatabase))
                    return result;
                if (!sameDatabase)
                    break;
                QString table;
                if (!s.step([&] { table = row->text(catalogue::TAB_NOM); })
                    || !s.step([&] { Tw1->Nodes.Add(catalogue::databaseKey(database), TreeNodes::tvwChild,
                                                    catalogue::tableKey(database, table), table, ImageList::Table); })
                    || !s.step([&] { rs->moveNext(); }))
                    return result;
                bool atEnd = false;
                if (!s.test([&] { return rs->eof(); }, atEnd))
                    return result;
                if (atEnd)
                    break;
            }
        }
        if (!s.step([&] { Tw1->show(); }))
            return result;
        bool hasHeaders = false;
        if (!s.test([&] { return Lw1->ColumnHeaders.Count() > 0; }, hasHeaders))
            return result;
        if (hasHeaders && !s.step([&] { Lw1->ColumnHeaders.Clear(); }))
            return result;
        if (!s.step([&] { addColumnHeaders(Lw1->ColumnHeaders); }))
            return result;
    } else {
        host().msgBox(QStringLiteral("No hay información en la base de datos!"), Host::ExclamationOk,
                      QStringLiteral("Cargando datos"));
    }

    if (!s.step([&] { result = true; }))
        return result;
    (void)(s.step([&] { rs->close(); rs.reset(); }) && s.step([&] { cn->close(); cn.reset(); }));
    return result;
}
