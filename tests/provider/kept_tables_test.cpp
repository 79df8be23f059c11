// A later connection to an unchanged file takes the rows an earlier one read;
// any change to the file makes it read them again.

#include "catalogue/provider/catalogue_data.h"
#include "catalogue/catalogue_schema.h"
#include "catalogue/provider/connection.h"
#include "catalogue/provider/connection_string.h"
#include "catalogue/provider/recordset.h"

#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

using namespace tolvex::provider;

namespace {

// Database, table and field of every row of the full query, one text a row.
std::vector<std::string> fields(const std::string &path)
{
    Connection connection;
    connection.open(connectionString(path));
    Recordset rs;
    rs.open(tolvex::schema::FullQuery, connection);
    std::vector<std::string> rows;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        rows.push_back(rs.field("TAB_BAS").toText() + "/" + rs.field("TAB_NOM").toText() + "/"
                       + rs.field("TAB_CAM").toText());
    return rows;
}

std::string fixtureBytes(const char *name)
{
    return fixtures::readFile(fixtures::path(name));
}

// Rewrites the file in place (the same file, truncated and written).
bool write(const std::string &path, const std::string &bytes)
{
    return fixtures::writeFile(path, bytes);
}

std::filesystem::file_time_type modified(const std::string &path)
{
    return std::filesystem::last_write_time(path);
}

void setModified(const std::string &path, std::filesystem::file_time_type when)
{
    std::filesystem::last_write_time(path, when);
}

// demo.mdb with one database renamed in place: the same size.
std::string renamedDemo()
{
    std::string bytes = fixtureBytes("demo.mdb");
    for (std::size_t at = 0; (at = bytes.find("NOMINA", at)) != std::string::npos;)
        bytes.replace(at, 6, "NOMINX");
    return bytes;
}

struct Change
{
    const char *name;
    std::function<void(const std::string &catalogue, const fixtures::TempDir &dir)> apply;
};

const Change changes[] = {
    {"another catalogue written over it",
     [](const std::string &catalogue, const fixtures::TempDir &) {
         ASSERT_TRUE(write(catalogue, fixtureBytes("duptable.mdb")));
     }},
    {"the same size, changed in place",
     [](const std::string &catalogue, const fixtures::TempDir &) { ASSERT_TRUE(write(catalogue, renamedDemo())); }},
    {"the same size, changed in place, modification time put back",
     [](const std::string &catalogue, const fixtures::TempDir &) {
         const auto was = modified(catalogue);
         ASSERT_TRUE(write(catalogue, renamedDemo()));
         setModified(catalogue, was);
     }},
    {"another file of the same size and time moved into its place",
     [](const std::string &catalogue, const fixtures::TempDir &dir) {
         const std::string other = dir.filePath("NUEVO.MDB");
         ASSERT_TRUE(write(other, renamedDemo()));
         setModified(other, modified(catalogue));
         std::error_code error;
         std::filesystem::rename(other, catalogue, error);
         ASSERT_FALSE(error) << error.message();
     }},
};

class KeptTables : public ::testing::Test
{
protected:
    // Files are kept only once they have settled for a few seconds: make
    // every catalogue the tests use first, then wait once.
    static void SetUpTestSuite()
    {
        dir = std::make_unique<fixtures::TempDir>();
        const std::string demo = fixtureBytes("demo.mdb");
        ok = dir->isValid() && !demo.empty() && write(file("DBTAB.MDB"), demo) && write(file("COPIA.MDB"), demo);
        for (std::size_t i = 0; ok && i < std::size(changes); ++i)
            ok = write(file("CASO" + std::to_string(i) + ".MDB"), demo);
        std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    }
    static void TearDownTestSuite() { dir.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(ok);
        forgetDecodedFiles();
    }
    void TearDown() override { forgetDecodedFiles(); }

    static std::string file(const std::string &name) { return dir->filePath(name); }

    static inline std::unique_ptr<fixtures::TempDir> dir;
    static inline bool ok = false;
};

TEST_F(KeptTables, AnUnchangedFileIsReadOnce)
{
    const std::size_t before = tableReads();
    const auto first = fields(file("DBTAB.MDB"));
    ASSERT_EQ(first.size(), 260u);
    EXPECT_EQ(fields(file("DBTAB.MDB")), first);
    EXPECT_EQ(fields(file("DBTAB.MDB")), first);
    EXPECT_EQ(tableReads(), before + 1);

    // The same bytes under another name are another file.
    EXPECT_EQ(fields(file("COPIA.MDB")), first);
    EXPECT_EQ(tableReads(), before + 2);
}

TEST_F(KeptTables, AChangedFileIsReadAgain)
{
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(changes[i].name);
        const std::string catalogue = file("CASO" + std::to_string(i) + ".MDB");
        const auto original = fields(catalogue);
        const std::size_t before = tableReads();
        ASSERT_EQ(fields(catalogue), original);
        ASSERT_EQ(tableReads(), before);   // kept

        changes[i].apply(catalogue, *dir);
        const auto changed = fields(catalogue);
        EXPECT_EQ(tableReads(), before + 1);
        EXPECT_NE(changed, original);
        forgetDecodedFiles();
        EXPECT_EQ(changed, fields(catalogue));   // what a fresh read gives
    }
}

// A file system stamps changes with a coarse clock: a file changed moments
// ago might change again unseen, so it is never kept.
TEST(KeptTablesOfAFreshFile, AFileChangedMomentsAgoIsReadEveryTime)
{
    forgetDecodedFiles();
    const fixtures::TempDir fresh;
    ASSERT_TRUE(fresh.isValid());
    const std::string catalogue = fresh.filePath("DBTAB.MDB");
    ASSERT_TRUE(write(catalogue, fixtureBytes("duptable.mdb")));
    const std::size_t before = tableReads();
    const auto first = fields(catalogue);
    EXPECT_EQ(fields(catalogue), first);
    EXPECT_EQ(tableReads(), before + 2);
    forgetDecodedFiles();
}

}   // namespace
