#include "main/for_bds.h"

#include "catalogue/catalogue_row.h"
#include "catalogue/provider/connection.h"
#include "catalogue/provider/recordset.h"
#include "controls/host.h"
#include "controls/step_runner.h"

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
    using namespace catalogue;
    using tolvex::provider::Connection;
    using tolvex::provider::Recordset;

    bool result = false;
    tolvex::StepRunner s(host(), QStringLiteral("Ocurrió un error: "), Resp);
    // Declared in this order so the recordset is released before the connection.
    tolvex::ObjectVar<Connection> cn;
    tolvex::ObjectVar<Recordset> rs;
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
        s.step([&] { MhDat.setCols(ColumnCount); });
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
                textCell(0, TAB_BAS);
                textCell(1, TAB_NOM);
                textCell(2, TAB_CAM);
                textCell(3, TAB_DES);
                textCell(4, TAB_TIP);
                testCell(
                    5,
                    [&] {
                        lon = row.text(TAB_LON);
                        return !row.isNull(TAB_LON);
                    },
                    lon, Zero);
                testCell(
                    6, [&] { return row.isSet(TAB_NUL); }, No, Si);
                testCell(
                    7, [&] { return row.isSet(TAB_CER); }, Si, No);
                textCell(8, TAB_VAL);
                testCell(
                    9, [&] { return row.isSet(TAB_IND); }, Si, No);
                textCell(10, TAB_FOR);
                testCell(
                    11,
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
