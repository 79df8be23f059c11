// Damaged catalogues through the whole start-up: every kind of damage ends in
// the step error dialog with a description naming the file, the viewer
// alive and at its working size, and nothing loaded.

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <random>

#include "jet/read_table.h"
#include "common/failure.h"
#include "support/damaged_files.h"
#include "support/expected_texts.h"
#include "support/unprivileged.h"
#include "support/window_fixture.h"

namespace {

// Expected dialog titles of the two kinds of failure checked below.
const QString ProviderFailureTitle = QStringLiteral("Error No. -2147467259");
const QString NoSuchTableTitle = QStringLiteral("Error No. -2147217865");

// A failing open or short write records a fatal failure and returns from this helper only; the
// calling test goes on.
void writeCatalogue(const WindowFixture &f, const QByteArray &bytes)
{
    QFile out(f.folder.catalogue());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

// Starts the window on the catalogue and checks the first dialog: the step
// error dialog of the tree load, about the file.
FakeHost::Message startUpOn(WindowFixture &f)
{
    f.startUp();
    EXPECT_FALSE(f.host.messages.isEmpty());
    // Without a box the checks below would read an empty list, so a default message is returned.
    if (f.host.messages.isEmpty())
        return {};
    const FakeHost::Message m = f.host.messages.front();
    EXPECT_EQ(m.style, expected::ErrorBoxStyle);
    EXPECT_TRUE(m.prompt.startsWith(QStringLiteral("Ocurrió un error"))) << m.prompt.toStdString();
    // The prompt must name either the catalogue's path or a TAB_ name.
    EXPECT_TRUE(m.prompt.contains(f.folder.catalogue()) || m.prompt.contains(QStringLiteral("TAB_")))
        << m.prompt.toStdString();
    EXPECT_TRUE(m.title.startsWith(QStringLiteral("Error No. "))) << m.title.toStdString();
    EXPECT_FALSE(f.window->Cargado);
    EXPECT_EQ(f.window->windowTitle(), expected::WorkingCaption);
    // The window keeps its working size of 10200 by 7500 after the failure.
    EXPECT_EQ(f.window->Width(), 10200);
    EXPECT_EQ(f.window->Height(), 7500);
    return m;
}

QByteArray randomAfterHeader()
{
    // The first 4096 bytes of demo.mdb are kept and the rest overwritten by a generator with a
    // fixed seed, so every run damages the file alike.
    QByteArray bytes = QByteArray::fromStdString(damaged::fixture("demo.mdb"));
    std::mt19937 random(2024);
    for (qsizetype i = 4096; i < bytes.size(); ++i)
        bytes[i] = char(random());
    return bytes;
}

}   // namespace

TEST(DamagedCatalogue, EachKindOfDamageGivesTheStepDialogAboutTheFile)
{
    const QByteArray demo = QByteArray::fromStdString(damaged::fixture("demo.mdb"));
    struct Kind
    {
        const char *name;
        QByteArray bytes;
        const char *says;   // part of the dialog's prompt
        QString title;
    };
    // Each kind gives the bytes written as the catalogue, a piece the prompt must hold and the
    // expected title.
    const Kind kinds[] = {
        {"0 bytes", {}, "está vacío: no es una base de datos de Access", ProviderFailureTitle},
        {"text file", QByteArrayLiteral("Tabla de estructuras\r\nTAB_BAS;TAB_NOM\r\n"),
         "no es una base de datos de Access (Jet/ACE)", ProviderFailureTitle},
        {"cut at 2 KB", demo.left(2048), "su tamaño no corresponde a un número entero de páginas",
         ProviderFailureTitle},
        {"cut at 4 KB", demo.left(4096), "su tamaño no corresponde a un número entero de páginas",
         ProviderFailureTitle},
        {"cut in half", demo.left(demo.size() / 2 / 4096 * 4096), "está dañado", ProviderFailureTitle},
        {"random bytes after a valid header", randomAfterHeader(), "", ProviderFailureTitle},
        {"page chain loop", QByteArray::fromStdString(damaged::load("page-chain-loop.patch")),
         "está dañado (tabla «TABLAS»)", ProviderFailureTitle},
        {"usage map of size 0", QByteArray::fromStdString(damaged::load("usage-map-size-0.patch")),
         "su mapa de páginas está vacío", ProviderFailureTitle},
        {"no TABLAS", QByteArray::fromStdString(damaged::fixture("notablas.mdb")), "La tabla «TABLAS» no existe",
         NoSuchTableTitle},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        // A fixture with no name holds no catalogue until writeCatalogue writes one.
        WindowFixture f;
        writeCatalogue(f, kind.bytes);
        const FakeHost::Message m = startUpOn(f);
        EXPECT_TRUE(m.prompt.startsWith(QStringLiteral("Ocurrió un error. "))) << m.prompt.toStdString();
        EXPECT_TRUE(m.prompt.contains(QString::fromUtf8(kind.says))) << m.prompt.toStdString();
        EXPECT_TRUE(m.prompt.contains(f.folder.catalogue())) << m.prompt.toStdString();
        EXPECT_EQ(m.title, kind.title);
        // The tree stays hidden and empty: nothing of a damaged file is loaded.
        EXPECT_FALSE(f.window->Tw1->Visible());
        EXPECT_EQ(f.window->Tw1->Nodes.Count(), 0);
    }
}

TEST(DamagedCatalogue, MissingColumnIsNamedByTheStructureLoad)
{
    WindowFixture f(QStringLiteral("missingcol.mdb"));
    const FakeHost::Message m = startUpOn(f);
    EXPECT_TRUE(m.prompt.startsWith(QStringLiteral("Ocurrió un error: "))) << m.prompt.toStdString();
    EXPECT_TRUE(m.prompt.contains(QStringLiteral("TAB_FOR"))) << m.prompt.toStdString();
    EXPECT_EQ(m.title, QStringLiteral("Error No. 3265"));
    // The tree is shown although the structure load failed.
    EXPECT_TRUE(f.window->Tw1->Visible());   // the tree load does not read that column
}

TEST(DamagedCatalogue, UnreadableFileSaysPermissionDenied)
{
    // Under root the test runs again as nobody and this run only reports its outcome.
    if (rerunAsUnprivilegedUser())
        return;
    WindowFixture f(QStringLiteral("demo.mdb"));
    // Owner write and no read bit, so opening the catalogue for reading is refused.
    ASSERT_TRUE(QFile::setPermissions(f.folder.catalogue(), QFileDevice::WriteOwner));
    const FakeHost::Message m = startUpOn(f);
    EXPECT_TRUE(m.prompt.contains(QStringLiteral("permiso denegado"))) << m.prompt.toStdString();
    EXPECT_EQ(m.title, ProviderFailureTitle);
}

// Files that once crashed or hung the read (found by fuzzing, or crafted
// after the library's known faults): the dialog through the whole start-up,
// and a Failure naming the file from the reader program.
TEST(DamagedCatalogue, RegressionFilesGiveTheDialogNotACrash)
{
    const std::vector<std::string> files = damaged::regressionFiles();
    // An empty list would let the loop pass with nothing checked.
    ASSERT_FALSE(files.empty());
    for (const std::string &name : files) {
        SCOPED_TRACE(name);
        const QByteArray bytes = QByteArray::fromStdString(damaged::load(name));
        ASSERT_FALSE(bytes.isEmpty());
        WindowFixture f;
        writeCatalogue(f, bytes);
        startUpOn(f);

        // A sink that drops every column list and row: only whether readTable throws matters here.
        struct Rows : tolvex::jet::RowSink
        {
            void columns(const std::vector<tolvex::jet::ColumnInfo> &) override {}
            void row(const std::vector<tolvex::jet::RawValue> &) override {}
        } rows;
        try {
            // Returning normally fails the test; a Failure must carry the catalogue's path in its
            // description.
            tolvex::jet::readTable(f.folder.catalogue().toStdString(), "TABLAS", rows);
            ADD_FAILURE() << "read without complaint";
        } catch (const tolvex::Failure &failure) {
            EXPECT_NE(failure.description().find(f.folder.catalogue().toStdString()), std::string::npos)
                << failure.what();
        }
    }
}
