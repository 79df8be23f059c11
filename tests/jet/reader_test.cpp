/*
 * Checks the Jet reading layer against fixture files and libmdb. The parametrized test reads each
 * fixture through `readTable` into a `Collector` and compares column names, the announced row
 * count and every cell with the TSV written beside it. The other tests cover column types,
 * case-blind table names, numbers under a decimal-comma locale, the failure number and file name
 * for missing tables and damaged files, `checkJetFile`, and `appendJetText`, which is compared
 * with hand-made cases and with libmdb's own conversion.
 */
#include "jet/read_table.h"
#include "jet/in_process_read.h"
#include "jet/jet_text.h"
#include "jet/mdb.h"
#include "common/failure.h"

#include "support/fixtures.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <random>

using namespace tolvex::jet;
using fixtures::Cell;
using fixtures::readTsv;
using fixtures::Row;

namespace {

// Collects a table as the TSV files write it: Yes/No as 1/0, numbers in
// their shortest form, Null as nullopt.
struct Collector : RowSink
{
    // Kept from `columns()` so that `row()` can tell Boolean integers apart; `row()` indexes it
    // without a check, so `columns()` must come first.
    std::vector<ColumnInfo> info;
    std::vector<Row> rows;
    // Stays 0 unless `expectRows` is called, and the parametrized test then compares it with the
    // TSV row count.
    std::size_t expected = 0;

    void columns(const std::vector<ColumnInfo> &columns) override { info = columns; }
    void expectRows(std::size_t count) override { expected = count; }
    void row(const std::vector<RawValue> &values) override
    {
        Row out;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const RawValue &v = values[i];
            char buffer[32];
            switch (v.kind) {
            case RawValue::Kind::Null:
                out.push_back(std::nullopt);
                break;
            case RawValue::Kind::Integer:
                // Any nonzero Boolean gives "1", so -1 and 1 both come out as "1".
                if (info[i].type == ColumnType::Boolean)
                    out.push_back(std::string(v.integer ? "1" : "0"));
                else
                    out.push_back(std::to_string(v.integer));
                break;
            case RawValue::Kind::Real:
                // `to_chars` without a format writes the shortest form that reads back to the same
                // double, with a '.' whatever the locale, so 50.5 gives "50.5"; 32 bytes is more
                // than any double needs.
                out.push_back(std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v.real).ptr));
                break;
            case RawValue::Kind::Text:
                out.push_back(std::string(v.text));
                break;
            }
        }
        rows.push_back(std::move(out));
    }
};

std::string show(const Cell &c)
{
    // Quoting present values keeps an empty text ("") apart from Null in failure messages.
    return c ? '"' + *c + '"' : "Null";
}

struct FileCase
{
    const char *file;
    const char *table;
};

// GoogleTest calls this to print a parameter, so failures show the file and the table.
void PrintTo(const FileCase &c, std::ostream *out)
{
    *out << c.file << " " << c.table;
}

class ReadFixture : public testing::TestWithParam<FileCase>
{
};

TEST_P(ReadFixture, RowsMatchTheTsvValueForValue)
{
    const FileCase c = GetParam();
    const std::string path = fixtures::path(c.file);
    // An empty path means the fixture is absent, so the case is skipped rather than failed.
    if (path.empty())
        GTEST_SKIP() << fixtures::missingFixture(c.file);
    const auto tsv = readTsv(c.file);
    // Fatal, because the name and cell comparisons below would compare against nothing.
    ASSERT_FALSE(tsv.columns.empty()) << "no TSV beside " << c.file;

    Collector got;
    readTable(path, c.table, got);

    std::vector<std::string> names;
    for (const auto &column : got.info)
        names.push_back(column.name);
    EXPECT_EQ(names, tsv.columns);
    // Fatal, because the loop below indexes `got.rows` by the TSV row numbers.
    ASSERT_EQ(got.rows.size(), tsv.rows.size());
    EXPECT_EQ(got.expected, tsv.rows.size());
    int shown = 0;
    // `shown` counts only differing cells and stops at 10; once it reaches 10, the outer loop ends
    // too.
    for (std::size_t r = 0; r < tsv.rows.size() && shown < 10; ++r)
        for (std::size_t col = 0; col < tsv.columns.size(); ++col)
            if (got.rows[r][col] != tsv.rows[r][col] && shown++ < 10)
                ADD_FAILURE() << c.file << " row " << r + 1 << " " << tsv.columns[col] << ": got "
                              << show(got.rows[r][col]) << ", expected " << show(tsv.rows[r][col]);
}

// Every fixture is read as TABLAS except notablas.mdb, which has no such table and is read through
// CATALOGO instead.
INSTANTIATE_TEST_SUITE_P(Fixtures, ReadFixture,
                         testing::Values(FileCase{"demo.mdb", "TABLAS"}, FileCase{"demo-2003.mdb", "TABLAS"},
                                         FileCase{"demo.accdb", "TABLAS"}, FileCase{"edge.mdb", "TABLAS"},
                                         FileCase{"empty.mdb", "TABLAS"}, FileCase{"duptable.mdb", "TABLAS"},
                                         FileCase{"missingcol.mdb", "TABLAS"}, FileCase{"notablas.mdb", "CATALOGO"},
                                         FileCase{"big-32768.mdb", "TABLAS"}),
                         [](const testing::TestParamInfo<FileCase> &info) {
                             // Test names come from the file name alone, so each file may appear
                             // only once in the list.
                             return fixtures::testName(info.param.file);
                         });

TEST(ReadTable, ColumnTypesFollowTheFile)
{
    Collector demo;
    readTable(fixtures::path("demo.mdb"), "TABLAS", demo);
    // Fatal before `info[7]` is indexed below.
    ASSERT_EQ(demo.info.size(), 13u);
    EXPECT_EQ(demo.info[0].type, ColumnType::Integer);   // TAB_ID
    EXPECT_EQ(demo.info[1].type, ColumnType::Text);      // TAB_BAS
    EXPECT_EQ(demo.info[7].type, ColumnType::Boolean);   // TAB_NUL
    Collector edge;
    readTable(fixtures::path("edge.mdb"), "TABLAS", edge);
    EXPECT_EQ(edge.info[6].type, ColumnType::Real);   // TAB_LON, a Double there
}

TEST(ReadTable, TableNamesIgnoreCase)
{
    Collector rows;
    readTable(fixtures::path("demo.mdb"), "tablas", rows);
    // The lower-case name still finds demo.mdb's TABLAS, with its 260 rows.
    EXPECT_EQ(rows.rows.size(), 260u);
}

TEST(ReadTable, NumbersDoNotDependOnTheLocale)
{
    // Holds the first locale name that `setlocale` accepts; if it stays null, no decimal-comma
    // locale is installed.
    const char *comma = nullptr;
    // The names of the GNU C library, then those of the Windows C runtime.
    for (const char *name :
         {"es_ES.UTF-8", "es_ES.utf8", "de_DE.UTF-8", "fr_FR.UTF-8", "Spanish_Spain.1252", "German_Germany.1252"})
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    if (!comma)
        GTEST_SKIP()
            << fixtures::missing("a locale with a decimal comma (es_ES.UTF-8 or de_DE.UTF-8; scripts/locales.sh "
                                 "makes them)");
    Collector rows;
    readTable(fixtures::path("edge.mdb"), "TABLAS", rows);
    // Back to "C" before the checks, so the later tests run under the usual locale.
    std::setlocale(LC_NUMERIC, "C");
    bool seen = false;
    for (const auto &row : rows.rows)
        seen = seen || row[6] == Cell("50.5");
    EXPECT_TRUE(seen) << "TAB_LON 50.5 read under " << comma;
}

// Every failure is a tolvex::Failure whose description names the file.
void expectFailure(const std::string &path, const std::string &table, std::int32_t number, const char *what)
{
    // A `readTable` that returns counts as a failure; any exception other than `tolvex::Failure`
    // escapes and fails the test.
    Collector rows;
    try {
        readTable(path, table, rows);
        ADD_FAILURE() << what << ": read " << rows.rows.size() << " rows without complaint";
    } catch (const tolvex::Failure &failure) {
        EXPECT_EQ(failure.number(), number) << what << ": " << failure.what();
        EXPECT_NE(failure.description().find(path), std::string::npos) << what << ": " << failure.what();
    }
}

TEST(ReadTable, MissingTableIsNoSuchTableNamingTableAndFile)
{
    const std::string path = fixtures::path("notablas.mdb");
    expectFailure(path, "TABLAS", tolvex::errors::NoSuchTable, "notablas.mdb");
    // Repeats the read only to check the table name in the description; if nothing is thrown,
    // `expectFailure` above has already failed.
    try {
        Collector rows;
        readTable(path, "TABLAS", rows);
    } catch (const tolvex::Failure &failure) {
        EXPECT_NE(failure.description().find("TABLAS"), std::string::npos) << failure.what();
    }
    // System tables are not user tables.
    expectFailure(path, "MSysObjects", tolvex::errors::NoSuchTable, "MSysObjects");
}

class BadFiles : public testing::Test
{
protected:
    // A fatal assertion in `SetUp` skips the test body, which relies on the directory.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Returns the path even when the write failed; the non-fatal check records the failure.
    std::string make(const std::string &name, std::string_view bytes)
    {
        const std::string path = m_dir.filePath(name);
        EXPECT_TRUE(fixtures::writeFile(path, bytes));
        return path;
    }

    static std::string demo() { return fixtures::readFile(fixtures::path("demo.mdb")); }

    fixtures::TempDir m_dir;
};

TEST_F(BadFiles, FilesThatAreNotCataloguesAreRejectedBeforeTheLibrary)
{
    using tolvex::errors::ProviderFailure;
    // This name is never created, so the file does not exist.
    expectFailure(m_dir.filePath("no-existe.mdb"), "TABLAS", ProviderFailure, "missing file");
    expectFailure(make("vacio.mdb", {}), "TABLAS", ProviderFailure, "0-byte file");
    expectFailure(make("texto.mdb", "Esto no es una base de datos.\nSolo texto.\n"), "TABLAS", ProviderFailure,
                  "text file");
    expectFailure(make("cabecera.mdb", demo().substr(0, 20)), "TABLAS", ProviderFailure, "a header cut short");
    // The temporary directory itself, passed as a file.
    expectFailure(m_dir.path(), "TABLAS", ProviderFailure, "a folder");
}

TEST_F(BadFiles, UnreadableFileIsAProviderFailure)
{
    // When this returns true, the body ends here.
    if (rerunAsUnprivilegedUser())
        return;
    const std::string locked = make("sin-permiso.mdb", demo());
    // Leaves only the owner-write bit, removing every read bit; the next line confirms the file
    // really cannot be read, so the rejection is not for some other reason.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_write);
    ASSERT_FALSE(std::ifstream(locked).good()) << "the file is still readable";
    expectFailure(locked, "TABLAS", tolvex::errors::ProviderFailure, "unreadable file");
}

TEST_F(BadFiles, TruncatedCopiesAreReportedAsDamaged)
{
    const std::string whole = demo();
    // Demo.mdb must be a whole number of 4096-byte pages, so the cuts below fall on page
    // boundaries where intended.
    ASSERT_EQ(whole.size() % 4096, 0u);
    // For a 40960-byte file, pages is 10 and "half" cuts at 5 × 4096 = 20480.
    const int pages = int(whole.size() / 4096);
    // Cut inside a page and on page boundaries: only page 0, half the file,
    // all but the last page or two.
    const std::vector<std::pair<const char *, std::size_t>> cuts = {{"page0", 4096},
                                                                    {"page0-and-a-bit", 4096 + 100},
                                                                    {"half", std::size_t(pages / 2) * 4096},
                                                                    {"mid-page", whole.size() - 1000},
                                                                    {"last-page-off", whole.size() - 4096},
                                                                    {"two-pages-off", whole.size() - 2 * 4096}};
    // Each cut is written to its own cut-<name>.mdb, and each must fail with `ProviderFailure`.
    for (const auto &[name, size] : cuts) {
        const std::string path = make(std::string("cut-") + name + ".mdb", whole.substr(0, size));
        expectFailure(path, "TABLAS", tolvex::errors::ProviderFailure, name);
    }
}

TEST_F(BadFiles, CheckJetFileAcceptsBothFormatsAndNamesTheFileOtherwise)
{
    EXPECT_NO_THROW(checkJetFile(fixtures::path("demo.mdb")));
    EXPECT_NO_THROW(checkJetFile(fixtures::path("demo.accdb")));
    // A short text file that begins with that phrase must still be rejected, with its path in the
    // description.
    const std::string text = make("notas.txt", "Standard Jet DB, o eso dice");
    try {
        checkJetFile(text);
        ADD_FAILURE() << "a text file passed";
    } catch (const tolvex::Failure &failure) {
        EXPECT_EQ(failure.number(), tolvex::errors::ProviderFailure);
        EXPECT_NE(failure.description().find(text), std::string::npos);
    }
}

// Jet 4 text: UCS-2LE, or "compressed" after FF FE with a zero byte
// switching between one-byte and two-byte characters.
TEST(JetText, DecodesCompressedAndPlainText)
{
    struct TextCase
    {
        const char *what;
        std::vector<unsigned char> bytes;
        std::string expected;
    };
    // In "switch to two bytes and back", 'a' is one byte, the first 00 switches to two-byte
    // characters (AC 20 is €) and the next 00 switches back for 'b'. Without FF FE, "00 01" is a
    // plain two-byte character, giving "Ā". A lone byte at the end is dropped.
    const std::vector<TextCase> textCases = {
        {"empty", {}, ""},
        {"compressed, nothing after the mark", {0xFF, 0xFE}, ""},
        {"compressed ASCII",
         {0xFF, 0xFE, 'V', 'E', 'N', 'T', 'A', 'S', ' ', 'd', 'e', ' ', 'A', 'B', 'R', 'I', 'L'},
         "VENTAS de ABRIL"},
        {"compressed Latin-1", {0xFF, 0xFE, 'A', 0xF1, 'o', 's', ' ', 0xC1, 'r', 'e', 'a'}, "Años Área"},
        {"switch to two bytes and back", {0xFF, 0xFE, 'a', 0x00, 0xAC, 0x20, 0x00, 'b'}, "a€b"},
        {"plain UCS-2", {'C', 0, 0xF3, 0, 'd', 0}, "Cód"},
        {"surrogate pair", {0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
        {"lone high surrogate", {0x3D, 0xD8, 'x', 0}, "\xEF\xBF\xBDx"},
        {"lone low surrogate", {0x01, 0xDE}, "\xEF\xBF\xBD"},
        {"zero low bytes only switch in compressed text", {0x00, 0x01, 'a', 0}, "Āa"},
        {"two-byte characters after a switch", {0xFF, 0xFE, 'a', 0x00, 'b', 0x00, 0xF1, 0x00}, "abñ"},
        {"odd byte at the end", {'a', 0, 'b'}, "a"},
        {"long compressed run with an accent",
         {0xFF, 0xFE, 'D',  'e', 's', 'c', 'r', 'i', 'p', 'c', 'i', 0xF3, 'n', ' ', 'd', 'e',
          'l',  ' ',  0xE1, 'r', 'e', 'a', ' ', 'd', 'e', ' ', 'v', 'e',  'n', 't', 'a', 's'},
         "Descripción del área de ventas"},
    };
    for (const auto &c : textCases) {
        // Starting with "=" checks that `appendJetText` appends to the string rather than
        // replacing it.
        std::string out = "=";
        appendJetText(c.bytes.data(), c.bytes.size(), out);
        EXPECT_EQ(out, "=" + c.expected) << c.what;
    }
}

// The decoder must give what libmdb's own conversion gives, for any text
// that conversion handles (surrogates aside: libmdb turns each half into '?').
TEST(JetText, AgreesWithTheLibraryConversion)
{
#if !MDBTOOLS_H_HAVE_ICONV_H
    GTEST_SKIP() << "this libmdb is built without iconv: its own conversion keeps Latin-1 only, so there is no "
                    "full conversion to compare with";
#endif
    MdbHandle *mdb = mdb_open(fixtures::path("demo.mdb").c_str(), MDB_NOFLAGS);
    ASSERT_NE(mdb, nullptr);
    // A fixed seed keeps the failing case numbers the same from run to run.
    std::mt19937 random(7);
    auto unit = [&] {
        // Mostly Latin, sometimes anything in the BMP but surrogates and NUL.
        std::uint32_t u = random() % 4 ? 0x20 + random() % 0x1E0 : 1 + random() % 0xFFFE;
        // Surrogates move down by 0x1000, e.g. 0xD800 becomes 0xC800, so no surrogate half is
        // generated.
        if (u >= 0xD800 && u <= 0xDFFF)
            u -= 0x1000;
        return u;
    };
    int disagreements = 0;
    // Stops after 10 disagreements, to keep the output short.
    for (int i = 0; i < 20000 && disagreements < 10; ++i) {
        std::vector<unsigned char> bytes;
        if (i % 2) {
            bytes = {0xFF, 0xFE};   // compressed, with two-byte stretches
            bool compressed = true;
            for (int n = int(random() % 30); n > 0; --n) {
                // One byte in eight, on average, is a 0 that flips between one-byte and two-byte
                // characters.
                if (random() % 8 == 0) {
                    bytes.push_back(0);
                    compressed = !compressed;
                } else if (compressed) {
                    bytes.push_back(static_cast<unsigned char>(1 + random() % 255));
                } else {
                    std::uint32_t u = unit();
                    // For example, 0x0100 becomes 0x0101.
                    if ((u & 0xFF) == 0)
                        ++u;   // a zero low byte would switch modes
                    bytes.push_back(static_cast<unsigned char>(u & 0xFF));
                    bytes.push_back(static_cast<unsigned char>(u >> 8));
                }
            }
        } else {
            for (int n = int(random() % 20); n > 0; --n) {
                const std::uint32_t u = unit();
                bytes.push_back(static_cast<unsigned char>(u & 0xFF));
                bytes.push_back(static_cast<unsigned char>(u >> 8));
            }
            // Plain text that happened to start with FF FE would be decoded as compressed, so its
            // first byte is changed.
            if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
                bytes[0] = 'x';
        }
        // Three output bytes per input byte plus 4 leaves room for the conversion; it is given one
        // byte less than the buffer, and a negative result is treated as an empty string.
        std::string library(bytes.size() * 3 + 4, '\0');
        const int n = mdb_unicode2ascii(mdb, reinterpret_cast<const char *>(bytes.data()), bytes.size(), library.data(),
                                        library.size() - 1);
        library.resize(std::size_t(std::max(n, 0)));
        std::string ours;
        appendJetText(bytes.data(), bytes.size(), ours);
        if (ours != library) {
            ++disagreements;
            ADD_FAILURE() << "case " << i << ": got \"" << ours << "\", the library gives \"" << library << '"';
        }
    }
    mdb_close(mdb);
}

}   // namespace
