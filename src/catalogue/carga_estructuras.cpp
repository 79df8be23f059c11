#include "main/for_bds.h"

#include "catalogue/catalogue_row.h"
#include "catalogue/provider/connection.h"
#include "catalogue/provider/recordset.h"
#include "controls/host.h"
#include "controls/step_runner.h"

namespace tolvex {

namespace {
const QString Si = QStringLiteral("Si");
const QString No = QStringLiteral("No");
const QString Zero = QStringLiteral("0");
// Followed by the field's name.
const QString LoadingCaption = QStringLiteral("Cargando estructuras...");
}   // namespace

// Copies every catalogue row, as the texts the field list shows, into the
// structure cache MhDat (row 0 reserved, data from row 1).
bool ForBds::CargaEstructuras()
{
    using provider::Connection;
    using provider::Recordset;

    bool result = false;
    tolvex::StepRunner s(host(), QStringLiteral("Ocurrió un error: "), Resp);
    // Declared in this order so the recordset is released before the connection.
    ObjectVar<Connection> cn;
    ObjectVar<Recordset> rs;
    const CatalogueRow row(rs);

    // Writes one cell from a column's text (straight from its bytes when
    // it holds text: no QString is made for a cell, and a text no other
    // cell repeats may stay where the recordset has it).
    const auto textCell = [&](int col, Column c) {
        s.step([&] {
            if (const auto bytes = row.textBytes(c))
                MhDat.setTextMatrixUtf8(int(Fila), col, *bytes, row.textOwner());
            else
                MhDat.setTextMatrix(int(Fila), col, row.text(c));
        });
    };
    // Writes one cell from a test: `whenTrue` or `whenFalse`.
    const auto testCell = [&](int col, const auto &test, const QString &whenTrue, const QString &whenFalse) {
        const bool outcome = s.test(test);
        s.step([&] { MhDat.setTextMatrix(int(Fila), col, outcome ? whenTrue : whenFalse); });
    };

    s.run([&] {
        s.step([&] { MhDat.setCols(cache::ColumnCount); });
        s.step([&] { MhDat.setRows(2); });
        s.step([&] { MhDat.Clear(); });
        s.step([&] { AbreConexion(cn, RutaApp + FileName); });
        s.step([&] { AbreConsulta(rs, cn, FullQuery); });

        if (s.test([&] { return rs->recordCount() >= 1; })) {
            s.step([&] { rs->moveFirst(); });
            s.step([&] { Fila = 0; });
            tolvex::RowLoop rows(s);
            while (rows.test([&] { return !rs->eof(); })) {
                if (!yieldToEvents())
                    s.leave();
                s.step([&] { setCaption(LoadingCaption, row.text(TAB_CAM)); });
                s.step([&] { ++Fila; });
                if (s.test([&] { return Fila >= MhDat.Rows(); }))
                    s.step([&] { MhDat.setRows(MhDat.Rows() + 1); });
                QString lon;
                QString ord;
                textCell(cache::Database, TAB_BAS);
                textCell(cache::Table, TAB_NOM);
                textCell(cache::Field, TAB_CAM);
                textCell(cache::Description, TAB_DES);
                textCell(cache::Type, TAB_TIP);
                testCell(
                    cache::Size,
                    [&] {
                        lon = row.text(TAB_LON);
                        return !row.isNull(TAB_LON);
                    },
                    lon, Zero);
                testCell(
                    cache::Required, [&] { return row.isSet(TAB_NUL); }, No, Si);
                testCell(
                    cache::ZeroLength, [&] { return row.isSet(TAB_CER); }, Si, No);
                textCell(cache::Default, TAB_VAL);
                testCell(
                    cache::PrimaryKey, [&] { return row.isSet(TAB_IND); }, Si, No);
                textCell(cache::Format, TAB_FOR);
                testCell(
                    cache::Position,
                    [&] {
                        ord = row.text(TAB_ORD);
                        return !row.isNull(TAB_ORD);
                    },
                    ord, Zero);
                rows.advance([&] { rs->moveNext(); });
            }
        }
        result = true;
        Cargado = true;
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
