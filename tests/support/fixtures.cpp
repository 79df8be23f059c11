/*
 * Locates, reads and writes fixture files for the tests, and reports fixtures that are absent. A
 * missing fixture fails the test only under CI or when the shared folder exists. A fixture's .tsv
 * twin is read into a Table: the first non-empty line names the columns, and every later line is a
 * row of unescaped cells, with \N as a Null cell. TempDir makes a fresh folder and deletes it with
 * everything in it when destroyed.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace fixtures {

std::string path(std::string_view fileName)
{
    // The project's own data folder is searched first, so a file there wins over one of the same
    // name in the shared folder. A filesystem error counts as absent.
    for (const char *folder : {TOLVEX_TEST_DATA, TOLVEX_SHARED_FIXTURES}) {
        const fs::path candidate = fs::path(folder) / fileName;
        std::error_code error;
        if (fs::exists(candidate, error))
            return candidate.string();
    }
    return {};
}

std::string missing(const std::string &what)
{
    const char *ci = std::getenv("CI");
    // Outside CI the absence is only described. The text is returned either way.
    if (ci && *ci)
        ADD_FAILURE() << "missing under CI, where every test must run: " << what;
    return "missing: " + what;
}

std::string missingFixture(std::string_view fileName)
{
    // Both folders are string-literal macros, joined to the text at compile time.
    const std::string what = std::string(fileName) + " is in neither " TOLVEX_TEST_DATA " nor " TOLVEX_SHARED_FIXTURES;
    // The big fixtures live outside the project and a machine may not have
    // their folder at all: then the test skips, saying so. A folder that is
    // there but lacks the file is a broken set, which CI must not pass over.
    std::error_code error;
    // Without the shared folder no failure is added, even under CI.
    if (!fs::is_directory(TOLVEX_SHARED_FIXTURES, error))
        return "missing: " + what + " (the shared fixture folder is absent; set TOLVEX_SHARED_FIXTURES)";
    return missing(what);
}

bool underWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Only Wine's ntdll exports wine_get_version, so on Windows itself the lookup returns null.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

std::string testName(std::string_view fileName)
{
    std::string name;
    // Every character that is not a letter or digit becomes an underscore: "demo-2.mdb" becomes
    // "demo_2_mdb".
    for (const char c : fileName)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

int Table::column(std::string_view name) const
{
    // The first column of that name wins, and -1 means there is none.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == name)
            return int(i);
    return -1;
}

namespace {

std::string unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // A backslash at the very end has nothing to escape, so it is kept.
        if (c != '\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        switch (const char n = field[++i]) {
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        // An unknown escape keeps only the escaped character: "\\" gives one backslash, "\x" gives
        // "x".
        default:
            out += n;
            break;
        }
    }
    return out;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        // With npos as its length, substr takes the rest of the text. "a\t\tb" splits into "a", ""
        // and "b", and a trailing separator leaves an empty last part.
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

}   // namespace

Table readTsv(std::string_view fixtureFileName)
{
    std::string name(fixtureFileName);
    // The .mdb ending is dropped, so "demo.mdb" reads "demo.tsv".
    if (name.ends_with(".mdb"))
        name.resize(name.size() - 4);
    Table table;
    const std::string file = path(name + ".tsv");
    // Without a .tsv the table comes back with no columns and no rows, and no failure is added.
    if (file.empty())
        return table;
    const std::string text = readFile(file);
    bool header = true;
    for (std::string_view line : split(text, '\n')) {
        // This skips the empty part after a final newline and any blank lines.
        if (line.empty())
            continue;
        const std::vector<std::string_view> fields = split(line, '\t');
        if (header) {
            table.columns.assign(fields.begin(), fields.end());
            header = false;
            continue;
        }
        Row row;
        for (std::string_view f : fields)
            row.push_back(f == "\\N" ? Cell() : Cell(unescape(f)));
        table.rows.push_back(std::move(row));
    }
    return table;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

bool writeFile(const std::string &path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    // The stream is closed before its state is read, so a failed final flush also returns false.
    return bool(out);
}

TempDir::TempDir()
{
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    // Without a temp folder m_path stays empty.
    if (error)
        return;
#ifdef _WIN32
    // No mkdtemp: a random name, taken only if the folder is new.
    std::random_device random;
    // create_directory returns false for a folder that already exists, so no existing folder is
    // ever taken over. There are up to 100 tries.
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
        const fs::path candidate = base / ("tolvex-test-" + std::to_string(random()));
        if (fs::create_directory(candidate, error))
            m_path = candidate.string();
    }
#else
    std::string pattern = (base / "tolvex-test-XXXXXX").string();
    // mkdtemp writes the unique name into the pattern's own buffer when it creates the folder.
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
#endif
}

TempDir::~TempDir()
{
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (isValid())
        fs::remove_all(m_path, error);
}

std::string TempDir::filePath(std::string_view name) const
{
    return (fs::path(m_path) / name).string();
}

}   // namespace fixtures
