#include "jet/read_table.h"
#include "jet/native_file.h"
#include "catalogue/catalogue_schema.h"
#include "catalogue/provider/catalogue_data.h"
#include "catalogue/provider/connection.h"
#include "catalogue/provider/connection_string.h"
#include "catalogue/provider/recordset.h"
#include "common/failure.h"

#include "support/fixtures.h"
#include "support/reference_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace tolvex::provider;
namespace jet = tolvex::jet;
using fixtures::Cell;
using fixtures::Row;

namespace {

const char *const groupQuery = tolvex::schema::GroupedQuery;
const char *const fieldQuery = tolvex::schema::FullQuery;

// Runs `what` and returns the Failure it throws (number 0 when none).
template<typename F>
tolvex::Failure failureOf(F &&what)
{
    try {
        what();
    } catch (const tolvex::Failure &failure) {
        return failure;
    }
    return tolvex::Failure(0, "no failure");
}

bool mentions(const tolvex::Failure &failure, const std::string &text)
{
    return failure.description().find(text) != std::string::npos;
}

// The Yes/No columns of a fixture (their TSV says 1/0, the program -1/0).
std::vector<bool> yesNoColumns(const std::string &path)
{
    struct Types : jet::RowSink
    {
        std::vector<bool> yesNo;
        void columns(const std::vector<jet::ColumnInfo> &columns) override
        {
            for (const auto &c : columns)
                yesNo.push_back(c.type == jet::ColumnType::Boolean);
        }
        void row(const std::vector<jet::RawValue> &) override {}
    } types;
    jet::readTable(path, "TABLAS", types);
    return types.yesNo;
}

// What the program must see for one TSV cell.
std::string expectedText(const Cell &cell, bool yesNo)
{
    if (!cell)
        return {};
    return yesNo && *cell == "1" ? "-1" : *cell;
}

std::string show(const Cell &c)
{
    return c ? '"' + *c + '"' : "Null";
}

// The TSV rows in the order of fieldQuery: by database and table as the
// reference order says, then position (Null first); ties keep stored order.
std::vector<Row> expectedFieldRows(const fixtures::Table &tsv, const ReferenceOrder &order)
{
    const int bas = tsv.column("TAB_BAS"), nom = tsv.column("TAB_NOM"), ord = tsv.column("TAB_ORD");
    std::vector<Row> rows = tsv.rows;
    std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
        if (const int c = order.compareCells(a[bas], b[bas]))
            return c < 0;
        if (const int c = order.compareCells(a[nom], b[nom]))
            return c < 0;
        if (!a[ord] || !b[ord])
            return !a[ord] && b[ord];
        return std::stol(*a[ord]) < std::stol(*b[ord]);
    });
    return rows;
}

struct Group
{
    Cell database, table;
    long fields = 0;
};

// The groups of groupQuery: one per database and table as the reference
// order tells them apart, spelt as their first stored row, ascending.
std::vector<Group> expectedGroups(const fixtures::Table &tsv, const ReferenceOrder &order)
{
    const int bas = tsv.column("TAB_BAS"), nom = tsv.column("TAB_NOM"), cam = tsv.column("TAB_CAM");
    std::vector<Group> groups;
    for (const Row &row : tsv.rows) {
        auto same = [&](const Group &g) {
            return order.compareCells(g.database, row[bas]) == 0 && order.compareCells(g.table, row[nom]) == 0;
        };
        auto it = std::find_if(groups.begin(), groups.end(), same);
        if (it == groups.end())
            it = groups.insert(groups.end(), Group{row[bas], row[nom], 0});
        if (row[cam])
            ++it->fields;
    }
    std::sort(groups.begin(), groups.end(), [&](const Group &a, const Group &b) {
        if (const int c = order.compareCells(a.database, b.database))
            return c < 0;
        return order.compareCells(a.table, b.table) < 0;
    });
    return groups;
}

Cell cellOf(const Value &v)
{
    return v.isNull() ? std::nullopt : Cell(v.toText());
}

// Both program queries over one fixture against its TSV.
void checkQueries(const char *fixture)
{
    const std::string path = fixtures::path(fixture);
    const auto tsv = fixtures::readTsv(fixture);
    const auto yesNo = yesNoColumns(path);
    const ReferenceOrder order;

    Connection connection;
    connection.open(connectionString(path));

    Recordset fields;
    fields.open(fieldQuery, connection, Recordset::adOpenStatic, Recordset::adLockReadOnly, Recordset::adCmdText);
    const auto expected = expectedFieldRows(tsv, order);
    ASSERT_EQ(fields.recordCount(), std::int64_t(expected.size())) << fixture;
    int problems = 0;
    std::size_t r = 0;
    for (fields.moveFirst(); !fields.eof() && problems < 10; fields.moveNext(), ++r) {
        for (std::size_t c = 0; c < tsv.columns.size(); ++c) {
            const Value value = fields.field(tsv.columns[c]);
            const Cell &want = expected[r][c];
            if (value.isNull() != !want || value.toText() != expectedText(want, yesNo[c])) {
                ++problems;
                ADD_FAILURE() << fixture << " sorted row " << r + 1 << " " << tsv.columns[c] << ": got "
                              << show(cellOf(value)) << ", expected " << show(want);
            }
        }
    }
    EXPECT_EQ(r, expected.size()) << fixture;

    Recordset grouped;
    grouped.open(groupQuery, connection);
    const auto groups = expectedGroups(tsv, order);
    ASSERT_EQ(grouped.recordCount(), std::int64_t(groups.size())) << fixture;
    std::size_t g = 0;
    for (grouped.moveFirst(); !grouped.eof() && problems < 10; grouped.moveNext(), ++g) {
        const Cell database = cellOf(grouped.field("TAB_BAS"));
        const Cell table = cellOf(grouped.field("TAB_NOM"));
        const long count = std::lround(std::stod(grouped.field(2).toText()));
        if (database != groups[g].database || table != groups[g].table || count != groups[g].fields) {
            ++problems;
            ADD_FAILURE() << fixture << " group " << g + 1 << ": got " << show(database) << "/" << show(table) << " ("
                          << count << "), expected " << show(groups[g].database) << "/" << show(groups[g].table) << " ("
                          << groups[g].fields << ")";
        }
    }
    EXPECT_EQ(g, groups.size()) << fixture;
}

class ProgramQueries : public testing::TestWithParam<const char *>
{
};

TEST_P(ProgramQueries, MatchTheTsvInOrderAndGroups)
{
    if (fixtures::path(GetParam()).empty())
        GTEST_SKIP() << fixtures::missingFixture(GetParam());
    checkQueries(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ProgramQueries,
                         testing::Values("demo.mdb", "demo-2003.mdb", "demo.accdb", "edge.mdb", "empty.mdb",
                                         "duptable.mdb", "missingcol.mdb", "big-32768.mdb"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return fixtures::testName(info.param);
                         });

// The points of edge.mdb that the generic comparison could let through
// unnoticed if the reference itself were wrong.
class EdgeCatalogue : public testing::Test
{
protected:
    void SetUp() override { connection.open(connectionString(fixtures::path("edge.mdb"))); }

    std::vector<std::vector<Cell>> all(const char *sql, std::initializer_list<const char *> names)
    {
        Recordset rs;
        rs.open(sql, connection);
        std::vector<std::vector<Cell>> rows;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            std::vector<Cell> row;
            for (const char *name : names)
                row.push_back(cellOf(rs.field(name)));
            rows.push_back(row);
        }
        return rows;
    }

    Connection connection;
};

TEST_F(EdgeCatalogue, GroupsMergeSpellingsAndShowTheFirstStoredOne)
{
    const auto groups = all(groupQuery, {"TAB_BAS", "TAB_NOM", "Expr1002"});
    auto find = [&](const Cell &bas, const Cell &nom) {
        return std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g[0] == bas && g[1] == nom; });
    };
    // Null database first (the all-Null row, then HUERFANA), then the empty
    // one; " Stock" (leading blank) before "Stock".
    ASSERT_GE(groups.size(), 3u);
    EXPECT_EQ(groups[0], (std::vector<Cell>{std::nullopt, std::nullopt, Cell("0")}));
    EXPECT_EQ(groups[1], (std::vector<Cell>{std::nullopt, Cell("HUERFANA"), Cell("2")}));
    EXPECT_EQ(groups[2][0], Cell(""));
    EXPECT_NE(find(Cell(" Stock"), Cell("UBICACIONES")), groups.end());
    EXPECT_LT(find(Cell(" Stock"), Cell("ARTICULOS")), find(Cell("Stock  "), Cell("ARTICULOS")));
    // "VENTAS"/"Ventas" and "CLIENTES"/"Clientes" are one group, spelt as the
    // first stored row; so are "Stock  " and "Stock" (and "ARTICULOS ").
    EXPECT_NE(find(Cell("VENTAS"), Cell("CLIENTES")), groups.end());
    EXPECT_EQ(find(Cell("Ventas"), Cell("Clientes")), groups.end());
    const auto stock = find(Cell("Stock  "), Cell("ARTICULOS"));
    ASSERT_NE(stock, groups.end());
    EXPECT_EQ((*stock)[2], Cell("5"));
    EXPECT_EQ(find(Cell("Stock"), Cell("ARTICULOS")), groups.end());
    // A Null table is a group of its own; its field count is 1.
    const auto noTable = find(Cell("VENTAS"), std::nullopt);
    ASSERT_NE(noTable, groups.end());
    EXPECT_EQ((*noTable)[2], Cell("1"));
    // COUNT skips the Null field name among the nine rows of VENTAS/PEDIDOS.
    EXPECT_EQ((*find(Cell("VENTAS"), Cell("PEDIDOS")))[2], Cell("8"));
    // "ÁREAS" and "Áreas" are one table; ñ sorts before r, the accent of
    // "ÁREAS" only after the letters.
    EXPECT_EQ(find(Cell("Años"), Cell("Áreas")), groups.end());
    EXPECT_LT(find(Cell("Años"), Cell("años")), find(Cell("Años"), Cell("ÁREAS")));
    EXPECT_LT(find(Cell("Años"), Cell("ÁREAS")), find(Cell("Años"), Cell("AREAS_OLD")));
}

TEST_F(EdgeCatalogue, TiesKeepTheStoredOrder)
{
    const auto rows = all(fieldQuery, {"TAB_BAS", "TAB_NOM", "TAB_ORD", "TAB_CAM"});
    auto position = [&](const char *field) {
        return std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r[3] == Cell(field); })
               - rows.begin();
    };
    // Same database, table and position 3: PED_DUP is stored before PED_FEC.
    EXPECT_EQ(position("PED_DUP") + 1, position("PED_FEC"));
    // VENTAS/CLIENTES and Ventas/Clientes are one table for the order:
    // position 1 has CLI_COD (stored first) then cli_cod.
    EXPECT_EQ(position("CLI_COD") + 1, position("cli_cod"));
    // A Null position comes first in its table, negative and 0 next.
    EXPECT_LT(position("PED_IMP"), position("PED_NEG"));
    EXPECT_LT(position("PED_NEG"), position("PED_OBS"));
    EXPECT_LT(position("PED_OBS"), position("PED_NUM"));
    EXPECT_EQ(rows.back()[3], Cell("PED_EXT"));   // VENTAS/PEDIDOS, position 70000
}

TEST_F(EdgeCatalogue, ValuesKeepNullApartFromEmptyAndNumbersReadPlainly)
{
    Recordset rs;
    rs.open(fieldQuery, connection);
    int checked = 0;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const std::string field = rs.field("TAB_CAM").toText();
        if (field == "SB_ID") {   // TAB_BAS is an empty string, TAB_FOR Null
            EXPECT_FALSE(rs.field("TAB_BAS").isNull());
            EXPECT_EQ(rs.field("TAB_BAS").toText(), "");
            EXPECT_TRUE(rs.field("TAB_FOR").isNull());
            EXPECT_EQ(rs.field("TAB_FOR").toText(), "");
            ++checked;
        } else if (field == "cli_nombre") {
            EXPECT_EQ(rs.field("TAB_LON").toText(), "50.5");
            EXPECT_EQ(rs.field("TAB_LON").kind(), Value::Kind::Real);
            ++checked;
        } else if (field == "PED_EXT") {
            EXPECT_EQ(rs.field("TAB_LON").toText(), "70000");
            EXPECT_EQ(rs.field("TAB_ORD").toText(), "70000");
            ++checked;
        } else if (field == "ART_DES") {
            EXPECT_EQ(rs.field("TAB_LON").toText(), "255");
            ++checked;
        } else if (field == "CLI_NOTA") {
            EXPECT_EQ(rs.field("TAB_DES").toText(), "Primera línea\r\nSegunda línea");
            ++checked;
        } else if (field == "CLI_OBS") {   // flags -1, TAB_FOR an empty string
            EXPECT_TRUE(rs.field("TAB_NUL").isSet());
            EXPECT_FALSE(rs.field("TAB_FOR").isNull());
            ++checked;
        } else if (field == "PED_EST") {   // all three flags Null
            EXPECT_FALSE(rs.field("TAB_NUL").isSet());
            EXPECT_FALSE(rs.field("TAB_CER").isSet());
            EXPECT_FALSE(rs.field("TAB_IND").isSet());
            EXPECT_EQ(rs.field("TAB_IND").toText(), "");
            ++checked;
        } else if (field == "cli_saldo") {   // flags 2
            EXPECT_TRUE(rs.field("TAB_NUL").isSet());
            EXPECT_EQ(rs.field("TAB_NUL").toText(), "2");
            ++checked;
        }
    }
    EXPECT_EQ(checked, 8);
}

TEST(ProgramQueriesOnOtherFiles, MissingColumnAndMissingTable)
{
    Connection missing;
    missing.open(connectionString(fixtures::path("missingcol.mdb")));
    Recordset rs;
    rs.open(fieldQuery, missing);
    EXPECT_EQ(rs.recordCount(), 14);
    const auto noField = failureOf([&] { rs.field("TAB_FOR"); });
    EXPECT_EQ(noField.number(), tolvex::errors::ItemNotFound);
    EXPECT_TRUE(mentions(noField, "TAB_FOR")) << noField.what();
    const auto noColumn = failureOf([&] {
        Recordset other;
        other.open("SELECT TAB_FOR FROM TABLAS", missing);
    });
    EXPECT_NE(noColumn.number(), 0);
    EXPECT_TRUE(mentions(noColumn, "TAB_FOR")) << noColumn.what();

    const std::string path = fixtures::path("notablas.mdb");
    Connection noTablas;
    noTablas.open(connectionString(path));
    for (const char *sql : {groupQuery, fieldQuery}) {
        const auto failure = failureOf([&] {
            Recordset other;
            other.open(sql, noTablas);
        });
        EXPECT_EQ(failure.number(), tolvex::errors::NoSuchTable) << failure.what();
        EXPECT_TRUE(mentions(failure, "TABLAS") && mentions(failure, path)) << failure.what();
    }
    // The table that is there can be queried.
    Recordset catalogo;
    catalogo.open("SELECT * FROM CATALOGO ORDER BY TAB_BAS,TAB_NOM,TAB_ORD", noTablas);
    EXPECT_EQ(catalogo.recordCount(), 5);
    EXPECT_EQ(catalogo.field("TAB_BAS").toText(), "ALMACEN");
}

// The program's two queries must be answered from the table's own sorted
// scan: were SQLite to sort, rows that tie would lose their stored order.
TEST(ProgramQueriesOnOtherFiles, AreAnsweredWithoutASortBySqlite)
{
    Connection connection;
    connection.open(connectionString(fixtures::path("demo.mdb")));
    for (const char *sql : {groupQuery, fieldQuery}) {
        Recordset plan;
        plan.open(std::string("EXPLAIN QUERY PLAN ") + sql, connection);
        std::string steps;
        for (plan.moveFirst(); !plan.eof(); plan.moveNext())
            steps += plan.field("detail").toText() + "; ";
        EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << sql << ": " << steps;
    }
}

TEST(Connection, OpensOnlyJetFilesThroughTheJetProvider)
{
    using tolvex::errors::ProviderFailure;
    const std::string demo = fixtures::path("demo.mdb");
    {
        Connection c;
        c.open("provider=MICROSOFT.JET.OLEDB.4.0;data source=" + demo);
        EXPECT_TRUE(c.isOpen());
        EXPECT_EQ(c.path(), demo);
        c.close();
        EXPECT_FALSE(c.isOpen());
    }
    const fixtures::TempDir dir;
    const std::string textPath = dir.filePath("DBTAB.MDB");
    ASSERT_TRUE(fixtures::writeFile(textPath, "no soy una base de datos\n"));
    const std::string missingPath = dir.filePath("falta.mdb");

    struct OpenCase
    {
        std::string connection;
        std::string named;   // text the description must hold
    };
    const std::vector<OpenCase> bad = {
        {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + demo, "Microsoft.ACE.OLEDB.12.0"},
        {"Data Source=" + demo, "Provider"},
        {"Provider=Microsoft.Jet.OLEDB.4.0", "Data Source"},
        {connectionString(missingPath), missingPath},
        {connectionString(textPath), textPath},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"sin cerrar", "comillas"},
    };
    for (const auto &c : bad) {
        Connection connection;
        const auto failure = failureOf([&] { connection.open(c.connection); });
        EXPECT_EQ(failure.number(), ProviderFailure) << c.connection << ": " << failure.what();
        EXPECT_TRUE(mentions(failure, c.named)) << failure.what();
        EXPECT_FALSE(connection.isOpen());
    }
}

TEST(Connection, PathsWithSeparatorsAndQuotesOpenTheRightFile)
{
    const fixtures::TempDir dir;
#ifdef _WIN32
    // Windows forbids double quotes in names; a letter outside the ANSI
    // code pages takes their place (the path is UTF-8 all the way).
    const std::string folder = dir.path() + "\\a;b=c 'd' Año ŝ; Provider=x";
#else
    const std::string folder = dir.filePath("a;b=c \"d\" 'e'; Provider=x");
#endif
    ASSERT_TRUE(std::filesystem::create_directories(jet::nativePath(folder)));
    const std::string copy = folder + "/DBTAB.MDB";
    ASSERT_TRUE(std::filesystem::copy_file(fixtures::path("duptable.mdb"), jet::nativePath(copy)));
    Connection connection;
    connection.open(connectionString(copy));
    EXPECT_EQ(connection.path(), copy);
    Recordset rs;
    rs.open(fieldQuery, connection);
    EXPECT_EQ(rs.recordCount(), 13);
}

TEST(Connection, UnknownTablesAndClosedConnections)
{
    const std::string path = fixtures::path("demo.mdb");
    Connection connection;
    EXPECT_EQ(failureOf([&] {
                  Recordset rs;
                  rs.open(fieldQuery, connection);
              }).number(),
              tolvex::errors::ObjectClosed);
    connection.open(connectionString(path));
    const auto failure = failureOf([&] { connection.loadTable("NO_EXISTE"); });
    EXPECT_EQ(failure.number(), tolvex::errors::NoSuchTable);
    EXPECT_TRUE(mentions(failure, "NO_EXISTE") && mentions(failure, path)) << failure.what();
    EXPECT_EQ(failureOf([&] {
                  Recordset rs;
                  rs.open("SELECT FROM WHERE", connection);
              }).number(),
              tolvex::errors::SyntaxError);
}

TEST(RecordsetNavigation, CountFirstThenFieldsByNameIndexOrJetAlias)
{
    Connection connection;
    connection.open(connectionString(fixtures::path("duptable.mdb")));
    Recordset rs;
    EXPECT_FALSE(rs.isOpen());
    EXPECT_EQ(failureOf([&] { rs.recordCount(); }).number(), tolvex::errors::ObjectClosed);
    rs.open(groupQuery, connection);
    EXPECT_EQ(rs.recordCount(), 3);
    // COUNT(TAB_CAM) answers to its index and to the name Jet gives it.
    EXPECT_EQ(rs.field("tab_bas").toText(), "COBROS");
    EXPECT_EQ(rs.field("Expr1002").toText(), "4");
    EXPECT_EQ(rs.field(2).toText(), "4");
    EXPECT_EQ(rs.fieldIndex("TAB_NOM"), 1);
    EXPECT_EQ(rs.fieldIndex("TAB_CAM"), -1);
    EXPECT_EQ(failureOf([&] { rs.field("TAB_CAM"); }).number(), tolvex::errors::ItemNotFound);
    EXPECT_EQ(failureOf([&] { rs.field(3); }).number(), tolvex::errors::ItemNotFound);
    rs.moveNext();
    rs.moveNext();
    EXPECT_EQ(rs.field("TAB_NOM").toText(), "PEDIDOS");
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(failureOf([&] { rs.field("TAB_BAS"); }).number(), tolvex::errors::NoCurrentRecord);
    EXPECT_EQ(failureOf([&] { rs.moveNext(); }).number(), tolvex::errors::NoCurrentRecord);
    rs.moveFirst();
    EXPECT_EQ(rs.field("TAB_BAS").toText(), "COBROS");
    rs.close();
    EXPECT_EQ(failureOf([&] { rs.eof(); }).number(), tolvex::errors::ObjectClosed);

    Connection empty;
    empty.open(connectionString(fixtures::path("empty.mdb")));
    rs.open(fieldQuery, empty);
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_TRUE(rs.eof());
}

TEST(RecordsetNavigation, ValuesOutliveTheConnection)
{
    Recordset rs;
    {
        Connection connection;
        connection.open(connectionString(fixtures::path("demo.mdb")));
        rs.open(fieldQuery, connection);
    }
    EXPECT_EQ(rs.recordCount(), 260);
    EXPECT_EQ(rs.field("TAB_BAS").toText(), "COMPRAS");
}

// The structure query's texts stay in the table's memory; whoever holds the
// recordset's text owner may keep them after the recordset, the connection
// and the provider's kept rows are all gone. The grouped query's texts are
// its own: it has no owner to give.
TEST(RecordsetNavigation, TextsOutliveEverythingWhileTheirOwnerIsHeld)
{
    std::vector<std::string_view> views;
    std::vector<std::string> copies;
    std::shared_ptr<const void> owner;
    {
        Connection connection;
        connection.open(connectionString(fixtures::path("demo.mdb")));
        Recordset grouped;
        grouped.open(groupQuery, connection);
        EXPECT_EQ(grouped.textOwner(), nullptr);
        Recordset rs;
        rs.open(fieldQuery, connection);
        owner = rs.textOwner();
        ASSERT_NE(owner, nullptr);
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            for (const char *column : {"TAB_BAS", "TAB_DES", "TAB_FOR"}) {
                const Value value = rs.field(column);
                if (value.kind() != Value::Kind::Text)
                    continue;
                views.push_back(value.textValue());
                copies.emplace_back(value.textValue());
            }
        }
    }
    forgetDecodedFiles();
    ASSERT_GT(views.size(), 260u);
    for (std::size_t i = 0; i < views.size(); ++i)
        ASSERT_EQ(views[i], copies[i]) << i;
}

// The table's own rows are read without their values passing through
// SQLite; statements that need their values (grouping, a condition), run
// after one on the same thread, still get them.
TEST(RecordsetNavigation, StatementsAfterATableRowsResultStillGetTheirValues)
{
    Connection connection;
    connection.open(connectionString(fixtures::path("demo.mdb")));
    const auto rowsOf = [&](const char *sql) {
        Recordset rs;
        rs.open(sql, connection);
        std::vector<std::string> rows;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            rows.push_back(rs.field(0).toText() + "/" + rs.field(1).toText() + "/" + rs.field(2).toText());
        return rows;
    };
    const char *const firstFields = "SELECT TAB_BAS, TAB_NOM, TAB_CAM FROM TABLAS WHERE TAB_ORD = 1";
    const std::vector<std::string> groups = rowsOf(groupQuery);
    const std::vector<std::string> firsts = rowsOf(firstFields);
    ASSERT_GT(groups.size(), 1u);
    ASSERT_GT(firsts.size(), 1u);
    ASSERT_NE(firsts.front(), "//");
    {
        Recordset full;
        full.open(fieldQuery, connection);
        ASSERT_NE(full.textOwner(), nullptr) << "the table's own rows";
        EXPECT_EQ(full.field("TAB_BAS").toText(), "COMPRAS");
        EXPECT_EQ(rowsOf(groupQuery), groups) << "while the rows are read behind";
    }
    EXPECT_EQ(rowsOf(groupQuery), groups);
    EXPECT_EQ(rowsOf(firstFields), firsts);
}

// A result whose row count is known ahead is handed over after its first row
// and read on a thread of its own. Whatever the caller does meanwhile (use
// the connection again, close it, or drop the result unread), the rows are
// those of the same query read whole before it returns (LIMIT -1 adds no
// limit but keeps the provider from counting ahead).
TEST(RecordsetNavigation, RowsReadBehindTheCallerAreTheRowsReadFirst)
{
    const std::string path = fixtures::path("big-32768.mdb");
    if (path.empty())
        GTEST_SKIP() << fixtures::missingFixture("big-32768.mdb");
    const auto rowsOf = [](Recordset &rs) {
        std::vector<std::vector<std::string>> rows;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            std::vector<std::string> row;
            for (int c = 0; c < 13; ++c)
                row.push_back(rs.field(c).isNull() ? "<null>" : rs.field(c).toText());
            rows.push_back(std::move(row));
        }
        return rows;
    };
    Connection connection;
    connection.open(connectionString(path));
    Recordset whole;
    whole.open(std::string(fieldQuery) + " LIMIT -1", connection);
    const auto expected = rowsOf(whole);
    ASSERT_EQ(expected.size(), 32768u);

    Recordset behind;
    behind.open(fieldQuery, connection);
    EXPECT_EQ(behind.recordCount(), 32768);
    Recordset grouped;   // the same connection, while the first may still be reading
    grouped.open(groupQuery, connection);
    EXPECT_GT(grouped.recordCount(), 0);
    EXPECT_EQ(rowsOf(behind), expected);

    Recordset outliving;
    {
        Connection closing;
        closing.open(connectionString(path));
        outliving.open(fieldQuery, closing);
    }
    EXPECT_EQ(rowsOf(outliving), expected);

    for (int i = 0; i < 3; ++i) {
        Recordset dropped;
        dropped.open(fieldQuery, connection);
        EXPECT_EQ(dropped.field(0).toText(), expected[0][0]);
    }
}

TEST(Value, TextAndFlagForms)
{
    struct TextCase
    {
        Value value;
        const char *text;
    };
    const TextCase texts[] = {
        {Value(), ""},
        {Value::integer(0), "0"},
        {Value::integer(-2), "-2"},
        {Value::integer(70000), "70000"},
        {Value::real(50.5), "50.5"},
        {Value::real(255.0), "255"},
        {Value::real(70000.0), "70000"},
        {Value::real(0.1), "0.1"},
        {Value::real(-0.25), "-0.25"},
        {Value::text("Sí/No"), "Sí/No"},
        {Value::text(""), ""},
    };
    for (const auto &c : texts)
        EXPECT_EQ(c.value.toText(), c.text);

    struct FlagCase
    {
        Value value;
        bool set;
    };
    const FlagCase flags[] = {
        {Value(), false},          {Value::integer(0), false},  {Value::integer(-1), true},
        {Value::integer(2), true}, {Value::real(0.0), false},   {Value::real(0.5), true},
        {Value::text("0"), false}, {Value::text(" -1 "), true}, {Value::text("1.5"), true},
    };
    for (const auto &c : flags)
        EXPECT_EQ(c.value.isSet(), c.set) << c.value.toText();
    for (const char *notNumber : {"", "Sí", "abc", "1x"})
        EXPECT_EQ(failureOf([&] { Value::text(notNumber).isSet(); }).number(), tolvex::errors::TypeMismatch)
            << '"' << notNumber << '"';
}

}   // namespace
