/*
 * Checks the window's start-up sequence against fixture catalogues: the design state before
 * activation, the tree and structure loads, the captions shown along the way, and the dialogs
 * raised by missing, empty, unreadable or malformed catalogues. Most tests build a WindowFixture
 * over a named catalogue and call startUp(). They then read back the host's recorded messages, the
 * caption record, the tree and the MhDat grid. Whatever failed, expectWorkingWindow checks that
 * the window ends at the same caption, pointer, size and centred place. Other tests call
 * activateAgain() and set the host's replies to see what a later activation, a retry, an ignore or
 * an abort does.
 */
#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <chrono>
#include <thread>

#include "catalogue/catalogue_schema.h"
#include "catalogue/provider/catalogue_data.h"
#include "catalogue/provider/connection.h"
#include "catalogue/provider/connection_string.h"
#include "catalogue/provider/recordset.h"

#include "controls/list_view.h"
#include "expected_cache.h"
#include "support/expected_texts.h"
#include "support/fixtures.h"
#include "support/tree_path.h"
#include "support/window_fixture.h"

using namespace tolvex;

namespace {

// The end state every start-up reaches: working caption, size and pointer,
// centred on the fake 1024 x 768 screen.
void expectWorkingWindow(const ForBds &w)
{
    EXPECT_EQ(w.windowTitle(), expected::WorkingCaption);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor) << "the hourglass is gone";
    EXPECT_EQ(w.Width(), 10200);
    EXPECT_EQ(w.Height(), 7500);
    // At 15 twips per pixel the screen is 11520 twips high, so Top is (11520 - 7500) / 2 = 2010.
    EXPECT_EQ(w.Top(), (768 * 15 - 7500) / 2);
    // Likewise (15360 - 10200) / 2 = 2580.
    EXPECT_EQ(w.Left(), (1024 * 15 - 10200) / 2);
}

}   // namespace

TEST(StartUp, LoadKeepsOneTrailingSeparator)
{
    // Both spellings, with and without a trailing slash, must give one RutaApp that ends in a
    // single separator.
    for (const QString &folder : {QStringLiteral("/opt/tolvex"), QStringLiteral("/opt/tolvex/")}) {
        FakeHost host(folder);
        ForBds w(host);
        // Set beforehand so the test can see Form_Load reset it to false.
        w.Cargado = true;
        w.Form_Load();
        // In the system's spelling: "\opt\tolvex\" on Windows.
        EXPECT_EQ(w.RutaApp, QDir::toNativeSeparators(QStringLiteral("/opt/tolvex")) + QDir::separator())
            << folder.toStdString();
        EXPECT_FALSE(w.Cargado);
    }
}

TEST(StartUp, DesignStateBeforeActivation)
{
    WindowFixture f(QStringLiteral("demo.mdb"));
    ForBds &w = *f.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Bases de Datos de Tolvex 30"));
    // Design size, read before any activation; startUp changes it to the working size that
    // expectWorkingWindow checks.
    EXPECT_EQ(w.ScaleWidth(), 3810);
    EXPECT_EQ(w.ScaleHeight(), 1290);
    EXPECT_FALSE(w.Tw1->Visible());
    EXPECT_FALSE(w.Lw1->Visible());
    EXPECT_EQ(w.Tw1->toolTip(), QStringLiteral("Bases de Datos"));
    EXPECT_EQ(w.Lw1->toolTip(), QStringLiteral("Campos"));
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    // Screen readers list the tree's hidden header as its one column: it
    // carries the tree's name, not a number.
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(w.Tw1);
    // queryAccessibleInterface can return null, so the test stops here before using the pointer.
    ASSERT_NE(tree, nullptr);
    QAccessibleInterface *column = tree->child(0);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(column->text(QAccessible::Name), QStringLiteral("Bases de Datos"));
}

TEST(StartUp, DemoCatalogueLoadsTreeAndCache)
{
    WindowFixture f(QStringLiteral("demo.mdb"));
    f.startUp();
    ForBds &w = *f.window;

    EXPECT_TRUE(f.host.messages.isEmpty());
    EXPECT_TRUE(w.Cargado);
    EXPECT_TRUE(w.Tw1->Visible());
    EXPECT_FALSE(w.Lw1->Visible());
    // 5 database nodes and 36 table nodes, the total of 41 checked in the other tests.
    EXPECT_EQ(w.Tw1->Nodes.Count(), 5 + 36);
    EXPECT_EQ(w.Tw1->topLevelItemCount(), 5);
    // The list's columns are already set up even though the list stays hidden until a node is
    // chosen.
    EXPECT_EQ(w.Lw1->ColumnHeaders.Count(), 10);

    const auto expected = expectedCache(QStringLiteral("demo.mdb"));
    // Guards the fixture itself, so a changed demo file fails here and not in the row-by-row loop.
    ASSERT_EQ(expected.size(), 260u);
    const auto cache = f.cacheRows();
    ASSERT_EQ(cache.size(), expected.size());
    for (size_t i = 0; i < cache.size(); ++i)
        EXPECT_EQ(cache[i], expected[i]) << "cache row " << i + 1;

    // Design caption, then "Cargando...", one progress caption per row, then the working one.
    ASSERT_EQ(f.captions.size(), 1 + 260 + 1);
    EXPECT_EQ(f.captions.front(), expected::LoadingCaption);
    // Row i of the expected cache gives caption i + 1: the fixed prefix followed by that row's
    // column 2, in load order.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(f.captions[qsizetype(i) + 1], QStringLiteral("Cargando estructuras...") + expected[i][2]);
    EXPECT_EQ(f.captions.back(), expected::WorkingCaption);
    expectWorkingWindow(w);
}

TEST(StartUp, SecondActivationChangesNothing)
{
    WindowFixture f(QStringLiteral("demo.mdb"));
    f.startUp();
    // Both the yield count and the frame geometry are taken after the first start-up; a second
    // activation must leave both unchanged, so no load runs and the window does not move.
    const int yields = f.host.yields;
    const QRect geometry = f.window->frameGeometry();
    // Cleared so that any caption the second activation sets would show.
    f.captions.clear();
    f.activateAgain();
    EXPECT_TRUE(f.captions.isEmpty());
    EXPECT_EQ(f.host.yields, yields);
    EXPECT_EQ(f.window->frameGeometry(), geometry);
    EXPECT_EQ(f.window->Tw1->Nodes.Count(), 41);
}

// The two loads read a settled catalogue once between them; what the provider
// kept of it for the second is given back when the start-up ends (tens of
// megabytes on a big catalogue), so a later connection reads it anew.
TEST(StartUp, ReadsTheCatalogueOnceAndKeepsNoRowsOfItAfterwards)
{
    using namespace tolvex::provider;
    forgetDecodedFiles();
    WindowFixture f(QStringLiteral("demo.mdb"));
    // Rows are kept only from a file that has not changed for a few seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    // Counts table reads from here, so the start-up must add exactly one for both loads together.
    const std::size_t before = tableReads();
    f.startUp();
    ASSERT_TRUE(f.window->Cargado);
    EXPECT_EQ(tableReads(), before + 1) << "the structure load took the tree load's rows";

    // A new connection opened after the start-up must read the table again, raising the count to
    // two.
    Connection connection;
    connection.open(buildConnectionString(tolvex::schema::ProviderName, f.folder.catalogue().toStdString()));
    Recordset rs;
    rs.open(tolvex::schema::FullQuery, connection);
    EXPECT_EQ(tableReads(), before + 2) << "rows of the catalogue were still kept after the start-up";
    forgetDecodedFiles();
}

TEST(StartUp, MissingCatalogueWarnsAndStillEndsAtWorkingSize)
{
    WindowFixture f;   // empty program folder
    f.startUp();
    // Exactly one warning, and the loads do not run: both controls stay hidden and only the
    // loading and working captions are recorded.
    ASSERT_EQ(f.host.messages.size(), 1);
    EXPECT_EQ(f.host.messages[0].prompt, QStringLiteral("No existe la base  de datos  de las estructuras de tablas!"));
    EXPECT_EQ(f.host.messages[0].style, expected::WarningBoxStyle);
    EXPECT_EQ(f.host.messages[0].title, QStringLiteral("Cargando datos"));
    EXPECT_FALSE(f.window->Tw1->Visible());
    EXPECT_FALSE(f.window->Lw1->Visible());
    EXPECT_FALSE(f.window->Cargado);
    EXPECT_EQ(f.captions, QStringList({expected::LoadingCaption, expected::WorkingCaption}));
    expectWorkingWindow(*f.window);
}

TEST(StartUp, CatalogueThatIsAFolderCountsAsMissing)
{
    WindowFixture f;
    // A directory stands where the file is expected; it must give the same message as a missing
    // file.
    ASSERT_TRUE(QDir().mkdir(f.folder.catalogue()));
    f.startUp();
    ASSERT_EQ(f.host.messages.size(), 1);
    EXPECT_EQ(f.host.messages[0].prompt, QStringLiteral("No existe la base  de datos  de las estructuras de tablas!"));
}

TEST(StartUp, EmptyCatalogueWarnsAndSkipsTheStructureLoad)
{
    WindowFixture f(QStringLiteral("empty.mdb"));
    f.startUp();
    ASSERT_EQ(f.host.messages.size(), 1);
    EXPECT_EQ(f.host.messages[0].prompt, QStringLiteral("No hay información en la base de datos!"));
    EXPECT_EQ(f.host.messages[0].style, expected::WarningBoxStyle);
    EXPECT_EQ(f.host.messages[0].title, QStringLiteral("Cargando datos"));
    EXPECT_FALSE(f.window->Tw1->Visible());
    // No column headers are set, so the structure load did not run.
    EXPECT_EQ(f.window->Lw1->ColumnHeaders.Count(), 0);
    EXPECT_FALSE(f.window->Cargado);
    expectWorkingWindow(*f.window);
}

TEST(StartUp, UnreadableCataloguesGiveTheStepDialogNotACrash)
{
    struct Case
    {
        const char *name;
        QByteArray content;
    };
    // The demo file is the source for the cut-down cases; the ASSERT keeps an empty read from
    // turning every case into zero bytes.
    const QByteArray bytes = QByteArray::fromStdString(fixtures::readFile(fixtures::path("demo.mdb")));
    ASSERT_FALSE(bytes.isEmpty());
    const Case cases[] = {
        {"zero bytes", {}},
        {"text file", QByteArrayLiteral("Esto no es una base de datos.\n")},
        {"first 4 KB", bytes.left(4096)},
        {"first half", bytes.left(bytes.size() / 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        QFile out(f.folder.catalogue());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.content);
        out.close();
        f.startUp();
        // Only the first message is checked, since later steps may raise more.
        ASSERT_FALSE(f.host.messages.isEmpty());
        const auto &m = f.host.messages.front();
        EXPECT_EQ(m.style, expected::ErrorBoxStyle);
        EXPECT_TRUE(m.prompt.startsWith(QStringLiteral("Ocurrió un error. "))) << m.prompt.toStdString();
        // The prompt must name the catalogue's file name, DBTAB.MDB, whatever bytes it held.
        EXPECT_TRUE(m.prompt.contains(QStringLiteral("DBTAB.MDB"))) << m.prompt.toStdString();
        EXPECT_TRUE(m.title.startsWith(QStringLiteral("Error No. "))) << m.title.toStdString();
        EXPECT_FALSE(f.window->Tw1->Visible());
        EXPECT_FALSE(f.window->Cargado);
        expectWorkingWindow(*f.window);
    }
}

TEST(StartUp, NoTablasNamesTheTable)
{
    WindowFixture f(QStringLiteral("notablas.mdb"));
    f.startUp();
    ASSERT_EQ(f.host.messages.size(), 1);
    EXPECT_TRUE(f.host.messages[0].prompt.contains(QStringLiteral("TABLAS")));
    // The provider's error number is compared exactly, as title text.
    EXPECT_EQ(f.host.messages[0].title, QStringLiteral("Error No. -2147217865"));
    EXPECT_FALSE(f.window->Tw1->Visible());
}

TEST(StartUp, FolderWithConnectionStringCharactersOpensItsOwnCatalogue)
{
    // A decoy catalogue where an injected Data Source would point.
#ifdef _WIN32
    // Windows allows no double quotes and no trailing blank in a name; a
    // folder such as "Año 2024" must open too, whatever the ANSI code page.
    const QString names[] = {QStringLiteral("a;Data Source=x"), QStringLiteral("b='c'=d Año ŝ"),
                             QStringLiteral(" e;f")};
#else
    // Each folder name holds characters that carry meaning in a connection string (';', '=',
    // quotes) or has blanks at either end; the window must still open the DBTAB.MDB inside it.
    const QString names[] = {QStringLiteral("a;Data Source=x"), QStringLiteral("b=\"c\"'d"), QStringLiteral(" e;f ")};
#endif
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        WindowFixture f;
        const QString folder = f.folder.folder() + name;
        ASSERT_TRUE(QDir().mkpath(folder));
        // The fixture is copied under the file name the window opens, into the oddly named folder.
        ASSERT_TRUE(QFile::copy(QString::fromStdString(fixtures::path("duptable.mdb")),
                                folder + QDir::separator() + QStringLiteral("DBTAB.MDB")));
        // Points the host at the new folder, so the start-up reads from it rather than from the
        // fixture's own folder.
        f.host.folder = folder;
        f.startUp();
        EXPECT_TRUE(f.host.messages.isEmpty());
        EXPECT_TRUE(f.window->Cargado);
        EXPECT_EQ(f.window->MhDat.Rows(), 14);
    }
}

TEST(StartUp, AbortedStructureLoadRunsAgainOnNextActivation)
{
    // missingcol.mdb lacks TAB_FOR: the structure load fails on its first row.
    WindowFixture f(QStringLiteral("missingcol.mdb"));
    // Replies are used in order; this one answers the first dialog with Abort.
    f.host.replies = {tolvex::Host::Abort};
    f.startUp();
    ASSERT_EQ(f.host.messages.size(), 1);
    EXPECT_TRUE(f.host.messages[0].prompt.startsWith(QStringLiteral("Ocurrió un error: ")));
    EXPECT_TRUE(f.host.messages[0].prompt.contains(QStringLiteral("TAB_FOR")));
    // The tree load succeeded but the structure load was aborted, so Cargado stays false and the
    // next activation runs both again.
    EXPECT_TRUE(f.window->Tw1->Visible());
    EXPECT_FALSE(f.window->Cargado);
    expectWorkingWindow(*f.window);

    // Next time the user ignores every failure: the load completes without the format.
    f.host.defaultReply = tolvex::Host::Ignore;
    f.captions.clear();
    f.activateAgain();
    EXPECT_TRUE(f.window->Cargado);
    // The earlier message plus one for each of the 14 rows, each of which fails on the missing
    // column and is ignored.
    EXPECT_EQ(f.host.messages.size(), 1 + 14);
    // 2 database nodes and 3 table nodes.
    EXPECT_EQ(f.window->Tw1->Nodes.Count(), 2 + 3);
    const auto cache = f.cacheRows();
    ASSERT_EQ(cache.size(), 14u);
    for (const QStringList &row : cache)
        EXPECT_EQ(row[10], QString());
    EXPECT_EQ(f.captions.back(), expected::WorkingCaption);
}

TEST(StartUp, RetryRunsTheFailingStatementAgain)
{
    WindowFixture f(QStringLiteral("missingcol.mdb"));
    // Two retries then an abort: three identical prompts show that the same failing statement ran
    // three times.
    f.host.replies = {tolvex::Host::Retry, tolvex::Host::Retry, tolvex::Host::Abort};
    f.startUp();
    ASSERT_EQ(f.host.messages.size(), 3);
    for (const auto &m : f.host.messages)
        EXPECT_EQ(m.prompt, f.host.messages[0].prompt);
    // Resp holds the last reply given.
    EXPECT_EQ(f.window->Resp, tolvex::Host::Abort);
    // The row was counted and the cells before the format written once.
    EXPECT_EQ(f.window->Fila, 1);
    // Column 2 of row 1 is written before the failing column is reached.
    EXPECT_FALSE(f.window->MhDat.TextMatrix(1, 2).isEmpty());
}

TEST(StartUp, SameTableNameUnderTwoDatabasesShowsBoth)
{
    WindowFixture f(QStringLiteral("duptable.mdb"));
    f.startUp();
    EXPECT_TRUE(f.host.messages.isEmpty());
    QStringList paths;
    for (int i = 0; i < f.window->Tw1->topLevelItemCount(); ++i) {
        const tolvex::TreeNode db(f.window->Tw1->topLevelItem(i));
        for (int j = 0; j < db.item()->childCount(); ++j)
            paths << nodePath(db.item()->child(j));
    }
    // CLIENTES appears as its own node under both COBROS and VENTAS, in tree order.
    EXPECT_EQ(paths, QStringList({QStringLiteral("COBROS\\CLIENTES"), QStringLiteral("VENTAS\\CLIENTES"),
                                  QStringLiteral("VENTAS\\PEDIDOS")}));
}

TEST(StartUp, CatalogueOfMoreThan32767RowsLoadsCompletely)
{
    // An empty path means the large fixture is absent; the test is skipped with a message saying
    // so.
    if (fixtures::path("big-32768.mdb").empty())
        GTEST_SKIP() << fixtures::missingFixture("big-32768.mdb");
    WindowFixture f(QStringLiteral("big-32768.mdb"));
    f.startUp();
    EXPECT_TRUE(f.host.messages.isEmpty());
    EXPECT_TRUE(f.window->Cargado);
    // The grid holds one more row than the 32768 loaded, and Fila ends on 32768, one past the
    // 32767 in the test's name.
    EXPECT_EQ(f.window->MhDat.Rows(), 32768 + 1);
    EXPECT_EQ(f.window->Fila, 32768);
}
