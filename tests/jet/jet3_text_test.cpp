// Jet 3 (Access 97) text, decoded by the reader from the file's code page:
// every text value of a real Access 97 file as mdb-export gives it on Linux,
// on every platform, and the letters where code page 1252 differs from
// Latin-1 in a patched copy of it.

#include "jet/read_table.h"
#include "jet/jet_text.h"
#include "jet/mdb.h"
#include "common/failure.h"

#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#ifndef _WIN32
#include <iconv.h>
#endif

using namespace tolvex::jet;

namespace {

// Northwind in Access 97 format, kept outside the project (its README tells
// what it holds). Its header names code page 1252.
constexpr const char *nwindFile = "jet3/nwind.mdb";

// The letters code page 1252 has in 0x80..0x9F (five bytes there are
// undefined), and their UTF-8.
constexpr char cp1252Letters[] = "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E"
                                 "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F";
constexpr const char *cp1252LettersUtf8 = "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ";

// A table as its text values: column name -> the values in stored order,
// Null as "" (mdb-export writes both alike).
struct TextTable : RowSink
{
    std::vector<ColumnInfo> info;
    std::map<std::string, std::vector<std::string>> values;

    void columns(const std::vector<ColumnInfo> &columns) override { info = columns; }
    void row(const std::vector<RawValue> &row) override
    {
        for (std::size_t i = 0; i < row.size(); ++i)
            values[info[i].name].push_back(row[i].kind == RawValue::Kind::Text ? std::string(row[i].text)
                                                                               : std::string());
    }
};

TextTable readText(const std::string &path, const std::string &table)
{
    TextTable text;
    readTable(path, table, text);
    return text;
}

// FNV-1a over the values in turn, each followed by a zero byte.
std::uint64_t digest(const std::vector<std::string> &values)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const std::string &value : values)
        for (std::size_t i = 0; i <= value.size(); ++i) {
            hash ^= i < value.size() ? static_cast<unsigned char>(value[i]) : 0u;
            hash *= 0x100000001b3u;
        }
    return hash;
}

// Every text and memo column of nwind.mdb, as mdb-export 1.0.0 gives it on
// Debian 12 (`mdb-export -b strip nwind.mdb TABLE`): its rows and the digest
// of its values. EveryTextValueEqualsMdbExportValueForValue checks, where
// mdb-export is at hand, that this list is still exactly what it gives.
struct RecordedColumn
{
    const char *table;
    const char *column;
    std::size_t rows;
    std::uint64_t digest;
};
const RecordedColumn recorded[] = {
    {"Categories", "CategoryName", 8, 0x4D6E21C2DA40E7C1},
    {"Categories", "Description", 8, 0x8EEF663BF2DF197C},
    {"Customers", "CustomerID", 91, 0x71B1018AD046E6BD},
    {"Customers", "CompanyName", 91, 0x676F5A199F7EECF8},
    {"Customers", "ContactName", 91, 0xF6C9717C67334875},
    {"Customers", "ContactTitle", 91, 0x2A98B9ED4196C336},
    {"Customers", "Address", 91, 0x9939C6B497DEA573},
    {"Customers", "City", 91, 0x7857CB00FF4DE577},
    {"Customers", "Region", 91, 0xAA82F2F8D3538ACA},
    {"Customers", "PostalCode", 91, 0x687AFDF75677F5F3},
    {"Customers", "Country", 91, 0x7697E6CFF9EE6C7B},
    {"Customers", "Phone", 91, 0x0FFA109F6CB73ECE},
    {"Customers", "Fax", 91, 0x4FD9E24B61CE591A},
    {"Employees", "LastName", 9, 0x47C704CFF1206F64},
    {"Employees", "FirstName", 9, 0xF6C2947273F52331},
    {"Employees", "Title", 9, 0xA1B05BBEF6566E25},
    {"Employees", "TitleOfCourtesy", 9, 0xDE8EDED5762D54F8},
    {"Employees", "Address", 9, 0xDE84E913B2967324},
    {"Employees", "City", 9, 0xF2CAA2E8CA871F4F},
    {"Employees", "Region", 9, 0x3E18598538616233},
    {"Employees", "PostalCode", 9, 0xF65D1C35D9E18818},
    {"Employees", "Country", 9, 0xA30501CD982039A2},
    {"Employees", "HomePhone", 9, 0x3CF3385143D5BD95},
    {"Employees", "Extension", 9, 0x0534E9BC4BCC5CB7},
    {"Employees", "Notes", 9, 0x5535475BF20A0D62},
    {"Orders", "CustomerID", 830, 0xB7685BD8C132E421},
    {"Orders", "ShipName", 830, 0xF1E4358F59F8263D},
    {"Orders", "ShipAddress", 830, 0xFB1DC0AB9F0549E1},
    {"Orders", "ShipCity", 830, 0x6E6CD956020A39F3},
    {"Orders", "ShipRegion", 830, 0x60D48C41487F40DC},
    {"Orders", "ShipPostalCode", 830, 0x084B1F0589D8B7A6},
    {"Orders", "ShipCountry", 830, 0x2BF83F4E130A8641},
    {"Products", "ProductName", 77, 0x9B2D8B509D14238F},
    {"Products", "QuantityPerUnit", 77, 0xFB514BFBBEB629A2},
    {"Shippers", "CompanyName", 3, 0x7AAB1F1CE2F8AF65},
    {"Shippers", "Phone", 3, 0xB5C0357712FD324F},
    {"Suppliers", "CompanyName", 29, 0x08DAA93EC926CE5C},
    {"Suppliers", "ContactName", 29, 0xB3771F2593849DC2},
    {"Suppliers", "ContactTitle", 29, 0x846F3E856EF328DF},
    {"Suppliers", "Address", 29, 0xC60ED926C9182FCC},
    {"Suppliers", "City", 29, 0x04363C86C8DE653D},
    {"Suppliers", "Region", 29, 0x7E8DA34325470C28},
    {"Suppliers", "PostalCode", 29, 0xD15378617062D31C},
    {"Suppliers", "Country", 29, 0x9BB0F8E8C56A7142},
    {"Suppliers", "Phone", 29, 0x6AB161DF3008885C},
    {"Suppliers", "Fax", 29, 0x1F87BCC9F66D957D},
    {"Suppliers", "HomePage", 29, 0x485A0B3FC7B086B8},
    {"Umsätze", "CustomerID", 830, 0xB7685BD8C132E421},
    {"Umsätze", "ShipName", 830, 0xF1E4358F59F8263D},
    {"Umsätze", "ShipAddress", 830, 0xFB1DC0AB9F0549E1},
    {"Umsätze", "ShipCity", 830, 0x6E6CD956020A39F3},
    {"Umsätze", "ShipRegion", 830, 0x60D48C41487F40DC},
    {"Umsätze", "ShipPostalCode", 830, 0x084B1F0589D8B7A6},
    {"Umsätze", "ShipCountry", 830, 0x2BF83F4E130A8641},
};

// A copy of a file with every occurrence of some byte strings replaced by
// others of the same length (Jet 3 data pages carry no checksum).
std::string patchedCopy(const fixtures::TempDir &dir, const std::string &source, const char *name,
                        const std::vector<std::pair<std::string, std::string>> &patches)
{
    std::string bytes = fixtures::readFile(source);
    for (const auto &[from, to] : patches) {
        EXPECT_EQ(from.size(), to.size()) << from;
        int found = 0;
        for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
            bytes.replace(at, from.size(), to);
            ++found;
        }
        EXPECT_GT(found, 0) << "not in " << source << ": " << from;
    }
    const std::string path = dir.filePath(name);
    EXPECT_TRUE(fixtures::writeFile(path, bytes));
    return path;
}

// The header of page 0 is stored XORed with a fixed key stream from 0x18
// on, so a field changes by XORing the stored bytes with old ^ new.
void setCodePage(const std::string &path, std::uint16_t from, std::uint16_t to)
{
    std::string bytes = fixtures::readFile(path);
    ASSERT_GT(bytes.size(), 0x3Eu);
    bytes[0x3C] = char(bytes[0x3C] ^ ((from ^ to) & 0xFF));
    bytes[0x3D] = char(bytes[0x3D] ^ ((from ^ to) >> 8));
    ASSERT_TRUE(fixtures::writeFile(path, bytes));
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " not in " << text;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A text value (Customers.CompanyName of ANATR, also in Orders.ShipName) and
// a memo (one of Employees.Notes) to patch.
const std::string companyName = "Ana Trujillo Emparedados y helados";
const std::string inCompanyName = companyName.substr(0, 27);
const std::string inNotes = "includes a BA in psychology";

class Jet3Text : public testing::Test
{
protected:
    void SetUp() override
    {
        m_nwind = fixtures::path(nwindFile);
        if (m_nwind.empty())
            GTEST_SKIP() << fixtures::missingFixture(nwindFile);
        ASSERT_TRUE(m_dir.isValid());
    }

    // nwind with the 1252 letters of 0x80..0x9F in a text and in a memo.
    std::string withCp1252Letters(const char *name)
    {
        return patchedCopy(m_dir, m_nwind, name, {{inCompanyName, cp1252Letters}, {inNotes, cp1252Letters}});
    }

    std::string m_nwind;
    fixtures::TempDir m_dir;
};

TEST_F(Jet3Text, EveryTextValueIsTheOneMdbExportGives)
{
    std::map<std::string, TextTable> tables;
    for (const RecordedColumn &c : recorded) {
        if (!tables.count(c.table))
            tables[c.table] = readText(m_nwind, c.table);
        const auto &values = tables[c.table].values;
        const auto column = values.find(c.column);
        ASSERT_NE(column, values.end()) << c.table << " has no column " << c.column;
        ASSERT_EQ(column->second.size(), c.rows) << c.table << "." << c.column;
        EXPECT_EQ(digest(column->second), c.digest)
            << c.table << "." << c.column << " differs from mdb-export's values (the test "
            << "EveryTextValueEqualsMdbExportValueForValue, on Linux, shows which)";
    }
    EXPECT_EQ(tables["Customers"].values["CompanyName"][1], companyName);
    EXPECT_EQ(tables["Customers"].values["Address"][1], "Avda. de la Constitución 2222");
}

TEST_F(Jet3Text, LettersWhereCodePage1252DiffersFromLatin1)
{
    const std::string patched = withCp1252Letters("letters.mdb");
    const TextTable customers = readText(patched, "Customers");
    EXPECT_EQ(customers.values.at("CompanyName")[1], replaced(companyName, inCompanyName, cp1252LettersUtf8));
    const TextTable orders = readText(patched, "Orders");
    EXPECT_EQ(std::count(orders.values.at("ShipName").begin(), orders.values.at("ShipName").end(),
                         replaced(companyName, inCompanyName, cp1252LettersUtf8)),
              4);

    const TextTable employees = readText(m_nwind, "Employees");
    const TextTable patchedEmployees = readText(patched, "Employees");
    const std::vector<std::string> &notes = employees.values.at("Notes");
    const std::vector<std::string> &patchedNotes = patchedEmployees.values.at("Notes");
    ASSERT_EQ(patchedNotes.size(), notes.size());
    int changed = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].find(inNotes) == std::string::npos) {
            EXPECT_EQ(patchedNotes[i], notes[i]);
            continue;
        }
        EXPECT_EQ(patchedNotes[i], replaced(notes[i], inNotes, cp1252LettersUtf8));
        ++changed;
    }
    EXPECT_EQ(changed, 1);
}

// The header's code page decides the letters; one without a table here is
// refused, naming the file and the code page.
TEST_F(Jet3Text, TheHeadersCodePageDecidesTheLetters)
{
    // "Ана Трухильо" in code page 1251, over "Ana Trujillo".
    const std::string cyrillic = "\xC0\xED\xE0 \xD2\xF0\xF3\xF5\xE8\xEB\xFC\xEE";
    const std::string source = patchedCopy(m_dir, m_nwind, "source.mdb", {{companyName.substr(0, 12), cyrillic}});
    struct Case
    {
        std::uint16_t codePage;
        std::string companyName;   // empty: the file is refused
    };
    const std::vector<Case> cases = {
        {1251, "Ана Трухильо Emparedados y helados"},
        {1252, "Àíà Òðóõèëüî Emparedados y helados"},
        {0, "Àíà Òðóõèëüî Emparedados y helados"},   // none named: 1252
        {932, ""},                                   // Japanese, double-byte
        {437, ""},                                   // DOS
    };
    for (const Case &c : cases) {
        const std::string path = m_dir.filePath("cp" + std::to_string(c.codePage) + ".mdb");
        ASSERT_TRUE(fixtures::writeFile(path, fixtures::readFile(source)));
        setCodePage(path, 1252, c.codePage);
        if (c.companyName.empty()) {
            try {
                readText(path, "Customers");
                ADD_FAILURE() << "code page " << c.codePage << " was read";
            } catch (const tolvex::Failure &failure) {
                EXPECT_EQ(failure.number(), tolvex::errors::ProviderFailure) << failure.what();
                EXPECT_EQ(failure.description(), "El archivo «" + path + "» guarda sus textos en la página de códigos "
                                                     + std::to_string(c.codePage)
                                                     + ", que este programa no sabe leer.");
            }
            continue;
        }
        EXPECT_EQ(readText(path, "Customers").values.at("CompanyName")[1], c.companyName) << "code page " << c.codePage;
    }
}

#ifndef _WIN32

// The output of a command, and whether it ran and succeeded.
bool runCommand(const std::string &command, std::string &output)
{
    output.clear();
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    return ::pclose(pipe) == 0;
}

std::string shellQuoted(const std::string &text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// mdb-export's CSV: fields between commas, text in double quotes (doubled
// inside), rows ended by a line feed outside quotes.
std::vector<std::vector<std::string>> parseCsv(const std::string &csv)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            if (c != '"')
                field += c;
            else if (i + 1 < csv.size() && csv[i + 1] == '"')
                field += csv[++i];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',' || c == '\n') {
            row.push_back(std::move(field));
            field.clear();
            if (c == '\n') {
                rows.push_back(std::move(row));
                row.clear();
            }
        } else {
            field += c;
        }
    }
    return rows;
}

// The user tables of a file and their text and memo columns, as libmdb
// reads its catalogue.
std::map<std::string, std::vector<std::string>> textColumns(const std::string &path)
{
    std::map<std::string, std::vector<std::string>> tables;
    MdbHandle *mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!mdb) {
        ADD_FAILURE() << "libmdb cannot open " << path;
        return tables;
    }
    GPtrArray *catalogue = mdb_read_catalog(mdb, MDB_TABLE);
    for (unsigned i = 0; catalogue && i < catalogue->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalogue, i));
        if (!mdb_is_user_table(entry))
            continue;
        MdbTableDef *table = mdb_read_table(entry);
        if (!table || !mdb_read_columns(table)) {
            ADD_FAILURE() << "libmdb cannot read the table " << entry->object_name;
            continue;
        }
        auto &columns = tables[entry->object_name];
        for (unsigned c = 0; c < table->num_cols; ++c) {
            const auto *column = static_cast<const MdbColumn *>(g_ptr_array_index(table->columns, c));
            if (column->col_type == MDB_TEXT || column->col_type == MDB_MEMO)
                columns.push_back(column->name);
        }
        mdb_free_tabledef(table);
    }
    mdb_close(mdb);
    return tables;
}

// Compares every text value of every table with mdb-export's; the digests
// of mdb-export's values by column, for comparing with the recorded ones.
std::map<std::pair<std::string, std::string>, std::pair<std::size_t, std::uint64_t>>
compareWithMdbExport(const std::string &path)
{
    std::map<std::pair<std::string, std::string>, std::pair<std::size_t, std::uint64_t>> digests;
    for (const auto &[table, columns] : textColumns(path)) {
        std::string csv;
        if (!runCommand("env -u MDBICONV -u MDB_JET3_CHARSET mdb-export -b strip " + shellQuoted(path) + " "
                            + shellQuoted(table),
                        csv)) {
            ADD_FAILURE() << "mdb-export failed on " << path << " " << table;
            continue;
        }
        const auto rows = parseCsv(csv);
        if (rows.empty()) {
            ADD_FAILURE() << "mdb-export gives nothing for " << table;
            continue;
        }
        const std::vector<std::string> &header = rows[0];
        const TextTable ours = readText(path, table);
        for (const std::string &column : columns) {
            const auto at = std::find(header.begin(), header.end(), column);
            if (at == header.end()) {
                ADD_FAILURE() << "mdb-export gives no column " << column << " in " << table;
                continue;
            }
            std::vector<std::string> expected;
            for (std::size_t r = 1; r < rows.size(); ++r)
                expected.push_back(rows[r].at(std::size_t(at - header.begin())));
            digests[{table, column}] = {expected.size(), digest(expected)};
            const std::vector<std::string> &got = ours.values.at(column);
            if (got.size() != expected.size()) {
                ADD_FAILURE() << table << "." << column << ": " << got.size() << " rows, mdb-export gives "
                              << expected.size();
                continue;
            }
            int shown = 0;
            for (std::size_t r = 0; r < got.size() && shown < 10; ++r)
                if (got[r] != expected[r] && shown++ < 10)
                    ADD_FAILURE() << path << " " << table << " row " << r + 1 << " " << column << ": got \"" << got[r]
                                  << "\", mdb-export gives \"" << expected[r] << '"';
        }
    }
    return digests;
}

bool haveMdbExport()
{
    std::string ignored;
    return runCommand("command -v mdb-export >/dev/null 2>&1", ignored);
}

TEST_F(Jet3Text, EveryTextValueEqualsMdbExportValueForValue)
{
    if (!haveMdbExport())
        GTEST_SKIP() << fixtures::missing("mdb-export (package mdbtools; scripts/install-deps.sh --tests installs it)");
    const auto digests = compareWithMdbExport(m_nwind);
    std::set<std::pair<std::string, std::string>> listed;
    for (const RecordedColumn &c : recorded) {
        listed.insert({c.table, c.column});
        const auto found = digests.find({c.table, c.column});
        if (found == digests.end()) {
            ADD_FAILURE() << "recorded, but not a text column for libmdb: " << c.table << "." << c.column;
            continue;
        }
        EXPECT_EQ(found->second.first, c.rows) << c.table << "." << c.column;
        EXPECT_EQ(found->second.second, c.digest) << c.table << "." << c.column << ": mdb-export's digest is 0x"
                                                  << std::hex << std::uppercase << found->second.second;
    }
    for (const auto &[column, recordedDigest] : digests)
        EXPECT_TRUE(listed.count(column)) << "not recorded: " << column.first << "." << column.second;

    compareWithMdbExport(withCp1252Letters("letters.mdb"));
}

// Every byte of every code page with a table, against the C library's
// conversion (bytes it refuses must read as U+FFFD), alone and inside runs
// of ASCII that take the eight-bytes-at-once path.
TEST(CodePageText, AgreesWithIconvByteForByte)
{
    for (const int number : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        const CodePage *page = findCodePage(number);
        ASSERT_NE(page, nullptr) << number;
        EXPECT_EQ(page->number, number);
        const iconv_t converter = iconv_open("UTF-8", ("CP" + std::to_string(number)).c_str());
        ASSERT_NE(converter, iconv_t(-1)) << number;
        std::vector<std::string> expected(256);
        for (int byte = 1; byte < 256; ++byte) {
            char in = char(byte);
            char out[8];
            char *inPointer = &in;
            char *outPointer = out;
            std::size_t inLeft = 1;
            std::size_t outLeft = sizeof out;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
            // (The converters of 1255 and 1258 hold a letter back, waiting
            // for a combining mark: the second call lets it out.)
            if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == std::size_t(-1)
                || iconv(converter, nullptr, nullptr, &outPointer, &outLeft) == std::size_t(-1))
                expected[std::size_t(byte)] = "\xEF\xBF\xBD";
            else
                expected[std::size_t(byte)].assign(out, outPointer);
            const auto single = static_cast<unsigned char>(byte);
            std::string got;
            appendCodePageText(&single, 1, *page, got);
            EXPECT_EQ(got, expected[std::size_t(byte)]) << "code page " << number << " byte " << byte;
        }
        iconv_close(converter);

        std::mt19937 random{unsigned(number)};
        for (int i = 0; i < 2000; ++i) {
            std::vector<unsigned char> bytes(random() % 40);
            std::string want = "=";
            for (unsigned char &b : bytes) {
                b = static_cast<unsigned char>(random() % 6 ? 0x20 + random() % 0x5F : 1 + random() % 255);
                want += expected[b];
            }
            std::string got = "=";
            appendCodePageText(bytes.data(), bytes.size(), *page, got);
            ASSERT_EQ(got, want) << "code page " << number << ", case " << i;
        }
    }
    EXPECT_EQ(findCodePage(932), nullptr);
    EXPECT_EQ(findCodePage(0), nullptr);
}

#endif

}   // namespace
