#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Test catalogues and the files around them, without Qt: the small
// catalogues are kept in tests/data, the big ones in the shared fixture folder
// (TOLVEX_SHARED_FIXTURES), which may lack them.
namespace fixtures {

// Full path of a fixture file, or "" when it is absent.
std::string path(std::string_view fileName);

// The reason to give when a test skips for want of `what` (a big fixture, a
// locale). Under CI (the CI environment variable set) the want is also a
// failure, so nothing is skipped there unseen.
std::string missing(const std::string &what);
// The same for a fixture file that path() did not find; when the shared
// fixture folder itself is absent it is a plain skip, also under CI.
std::string missingFixture(std::string_view fileName);

// True in a Windows build running under Wine, where a few things of the
// system differ from Windows (numeric sorting, fonts): tests of those skip
// there, saying so.
bool underWine();

// A test name for a fixture file name: letters and digits kept, the rest '_'.
std::string testName(std::string_view fileName);

using Cell = std::optional<std::string>;   // nullopt: Null
using Row = std::vector<Cell>;

// A fixture's TSV: its header and its rows in stored order.
struct Table
{
    std::vector<std::string> columns;
    std::vector<Row> rows;
    int column(std::string_view name) const;
};
// Reads NAME.tsv beside the fixture NAME.mdb (escapes decoded); an empty
// table when there is none.
Table readTsv(std::string_view fixtureFileName);

// The whole file; a test failure and "" when it cannot be read.
std::string readFile(const std::string &path);
// Replaces the file's content; false when it cannot be written.
bool writeFile(const std::string &path, std::string_view bytes);

// A fresh folder, removed with everything in it at the end of its scope.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    bool isValid() const { return !m_path.empty(); }
    const std::string &path() const { return m_path; }
    std::string filePath(std::string_view name) const;

private:
    std::string m_path;
};

}   // namespace fixtures
