/*
 * Opens the catalogue for the load routines: a connection from the file's path, then a query over
 * it, each made anew in the caller's variable. Cadena keeps the last connection string or query
 * text.
 */
#include "main/for_bds.h"

#include "catalogue/catalogue_row.h"
#include "catalogue/provider/connection.h"
#include "catalogue/provider/connection_string.h"
#include "catalogue/provider/recordset.h"
#include "controls/host.h"

namespace tolvex {

void ForBds::AbreConexion(ObjectVar<provider::Connection> &cn, const QString &path)
{
    Cadena = QString::fromStdString(tolvex::provider::connectionString(path.toStdString()));
    cn.emplace();
    cn->open(Cadena.toStdString(), {}, {}, -1);
}

void ForBds::AbreConsulta(ObjectVar<provider::Recordset> &rs, ObjectVar<provider::Connection> &cn, const QString &sql)
{
    using provider::Recordset;
    rs.emplace();
    Cadena = sql;
    // The query may take a while on a big catalogue.
    const std::string text = Cadena.toStdString();
    host().serveEventsDuring([&] {
        // A static, read-only cursor over the text run as a command; cn must already hold an open
        // connection.
        rs->open(text, *cn, Recordset::adOpenStatic, Recordset::adLockReadOnly, Recordset::adCmdText);
    });
}

}   // namespace tolvex
