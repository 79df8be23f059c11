// The read through the reader program: the same rows and failures as the
// read in process, and every misbehaviour of the reader program (a crash, a
// hang, an exit code, a garbled or cut answer) a Failure naming the file.

#include "jet/read_table.h"
#include "jet/child_process.h"
#include "jet/in_process_read.h"
#include "reader/output_file.h"
#include "jet/pipe_stream.h"
#include "common/failure.h"

#include "support/damaged_files.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <variant>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

using namespace tolvex::jet;

namespace {

// Everything a sink is told, values included, as comparable data.
struct Recording : RowSink
{
    using Cell = std::variant<std::monostate, std::int64_t, double, std::string>;
    // Column names paired with their types, in the order the columns were given.
    std::vector<std::pair<std::string, ColumnType>> names;
    // Stays 0 unless expectRows is called.
    std::size_t expected = 0;
    std::vector<std::vector<Cell>> rows;

    void columns(const std::vector<ColumnInfo> &columns) override
    {
        for (const ColumnInfo &c : columns)
            names.emplace_back(c.name, c.type);
    }
    void expectRows(std::size_t count) override { expected = count; }
    // Turns each value into a variant by its kind, and keeps text as a std::string, so two
    // recordings compare by value.
    void row(const std::vector<RawValue> &values) override
    {
        std::vector<Cell> out;
        for (const RawValue &v : values) {
            switch (v.kind) {
            case RawValue::Kind::Null:
                out.emplace_back();
                break;
            case RawValue::Kind::Integer:
                out.emplace_back(v.integer);
                break;
            case RawValue::Kind::Real:
                out.emplace_back(v.real);
                break;
            case RawValue::Kind::Text:
                out.emplace_back(std::string(v.text));
                break;
            }
        }
        rows.push_back(std::move(out));
    }
    // Compares columns, expected count and every cell. This is how a read through the reader
    // program is checked against a read in process.
    bool operator==(const Recording &o) const { return names == o.names && expected == o.expected && rows == o.rows; }
};

// Sets the reader program (and limits) for one test.
class UsingReader
{
public:
    // Sets the program and limits for this object's lifetime. The destructor sets an empty program
    // and default limits again, so the next read is in process again, as the unguarded reads in
    // these tests rely on. The limits are in milliseconds: the first is how long the reader may go
    // without sending anything ({1000, …} gives "no respondió en 1 segundo"); the second bounds
    // the whole read ({800, 1000} gives "superó el límite de 1 segundo").
    explicit UsingReader(const std::string &program, ReaderLimits limits = {})
    {
        setReaderProgram(program);
        setReaderLimits(limits);
    }
    ~UsingReader()
    {
        setReaderProgram({});
        setReaderLimits({});
    }
};

// The failure readTable gives, or "" when it gives rows.
tolvex::Failure failureOf(const std::string &path, const std::string &table = "TABLAS")
{
    // Returns the Failure readTable throws. A read that completes gives Failure(0, ""), so a
    // number of 0 means there was no failure.
    Recording rows;
    try {
        readTable(path, table, rows);
    } catch (const tolvex::Failure &failure) {
        return failure;
    }
    return tolvex::Failure(0, "");
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// A read of `path` through the reader program set fails within 4 seconds,
// naming the file and saying `says`.
void expectQuickFailureNamingTheFile(const std::string &path, const std::string &says)
{
    // Times the read on the steady clock, so a slow failure counts against the 4-second bound as
    // much as a hang.
    const auto start = std::chrono::steady_clock::now();
    const tolvex::Failure failure = failureOf(path);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(failure.number(), tolvex::errors::ProviderFailure) << failure.what();
    // The description must name the file in «» quotes and also contain the case's own text.
    EXPECT_TRUE(contains(failure.description(), "No se puede leer el archivo «" + path + "»")) << failure.what();
    EXPECT_TRUE(contains(failure.description(), says)) << failure.what();
    EXPECT_LT(took, std::chrono::seconds(4));
}

}   // namespace

class ReaderProgramRows : public testing::TestWithParam<const char *>
{
};

TEST_P(ReaderProgramRows, AreTheRowsOfTheReadInProcess)
{
    // An empty path means the fixture is not available, and the test is skipped with the reason.
    const std::string path = fixtures::path(GetParam());
    if (path.empty())
        GTEST_SKIP() << fixtures::missingFixture(GetParam());
    Recording here, there;
    readTable(path, "TABLAS", here);
    {
        // Kept in its own scope, so the program is reset before the results are compared.
        UsingReader reader(TOLVEX_JET_READER);
        readTable(path, "TABLAS", there);
    }
    EXPECT_FALSE(here.names.empty());
    EXPECT_TRUE(here == there) << here.rows.size() << " rows here, " << there.rows.size() << " there";
}

// Files with and without rows, one old and one newer format, and a larger file. Test names come
// from fixtures::testName.
INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderProgramRows,
                         testing::Values("demo.mdb", "demo.accdb", "edge.mdb", "empty.mdb", "big-32768.mdb"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return fixtures::testName(info.param);
                         });

TEST(ReaderProgram, GivesTheSameFailuresAsTheReadInProcess)
{
    const fixtures::TempDir dir;
    const std::string bytes = fixtures::readFile(fixtures::path("demo.mdb"));
    ASSERT_FALSE(bytes.empty());
    const std::string half = dir.filePath("mitad.mdb");
    // The first half of demo.mdb, rounded down to whole 4096-byte blocks. For example, 1,000,000
    // bytes gives 500,000 / 4096 = 122 blocks, so 499,712 bytes.
    ASSERT_TRUE(fixtures::writeFile(half, std::string_view(bytes).substr(0, bytes.size() / 2 / 4096 * 4096)));

    // Three failures: a file without the table, a file cut short, and a table name that does not
    // exist.
    for (const auto &[path, table] : {std::pair(fixtures::path("notablas.mdb"), "TABLAS"), std::pair(half, "TABLAS"),
                                      std::pair(fixtures::path("demo.mdb"), "NO_EXISTE")}) {
        SCOPED_TRACE(path + " " + table);
        const tolvex::Failure here = failureOf(path, table);
        // Created inside the loop body, so it is destroyed at the end of each pass. The next
        // `here` read is therefore in process again.
        UsingReader reader(TOLVEX_JET_READER);
        const tolvex::Failure there = failureOf(path, table);
        EXPECT_NE(here.number(), 0);
        EXPECT_EQ(here.number(), there.number());
        EXPECT_EQ(here.description(), there.description());
    }
}

// The files that crashed the library are judged before it is let near the
// damage: in process too, they give a Failure (which the fuzz target relies on).
TEST(ReaderProgram, RegressionFilesAreFailuresInProcessAndThroughTheProgram)
{
    // Each regression file is copied into a temporary folder. The description must contain that
    // path, which shows the failure names the file that was read.
    const fixtures::TempDir dir;
    for (const std::string &name : damaged::regressionFiles()) {
        SCOPED_TRACE(name);
        const std::string path = dir.filePath(name + ".mdb");
        ASSERT_TRUE(fixtures::writeFile(path, damaged::load(name)));
        const tolvex::Failure here = failureOf(path);
        UsingReader reader(TOLVEX_JET_READER);
        const tolvex::Failure there = failureOf(path);
        EXPECT_EQ(here.number(), tolvex::errors::ProviderFailure) << here.what();
        EXPECT_EQ(here.description(), there.description());
        EXPECT_TRUE(contains(here.description(), path)) << here.what();
    }
}

#ifndef _WIN32

// Reader programs that misbehave, as shell scripts.
class MisbehavingReader : public testing::Test
{
protected:
    // Runs the real reader once through the shell to capture its answer for demo.mdb. The answer
    // must be over 10,000 bytes, so that the cut cases of 3000 and 5000 bytes are really partial.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A real answer to replay: the stream of demo.mdb.
        m_stream = m_dir.filePath("demo.stream");
        // Single quotes keep paths with spaces together as one shell word.
        const std::string command = std::string("'") + TOLVEX_JET_READER + "' '" + fixtures::path("demo.mdb")
                                    + "' TABLAS > '" + m_stream + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        m_streamSize = std::int64_t(std::filesystem::file_size(m_stream));
        ASSERT_GT(m_streamSize, 10000);
    }

    // Each script gets a new number, so earlier scripts are not overwritten. owner_all permissions
    // make it executable for the test's user.
    std::string script(const std::string &body)
    {
        const std::string path = m_dir.filePath("lector-" + std::to_string(++m_scripts) + ".sh");
        EXPECT_TRUE(fixtures::writeFile(path, "#!/bin/sh\n" + body + "\n"));
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    // Sends the real answer in `pieces` pieces, `pause` seconds apart.
    std::string slowReplay(int pieces, const char *pause)
    {
        // Adding 1 makes the pieces cover the whole answer. For example, 12,000 / 6 + 1 = 2001,
        // and 6 × 2001 = 12,006 ≥ 12,000. dd with skip=$i count=1 then sends piece i.
        const std::int64_t piece = m_streamSize / pieces + 1;
        return script("i=0; while [ $i -lt " + std::to_string(pieces) + " ]; do dd if='" + m_stream + "' bs="
                      + std::to_string(piece) + " skip=$i count=1 2>/dev/null; sleep " + pause + "; i=$((i+1)); done");
    }

    fixtures::TempDir m_dir;
    std::string m_stream;
    std::int64_t m_streamSize = 0;
    int m_scripts = 0;
};

TEST_F(MisbehavingReader, EachMisbehaviourIsAFailureNamingTheFile)
{
    const std::string demo = fixtures::path("demo.mdb");
    const std::string stream = "'" + m_stream + "'";
    struct Case
    {
        const char *name;
        std::string program;
        const char *says;
    };
    // SEGV and ABRT are the signals 11 and 6 that the texts name. The cut cases stop before the
    // end, or 3 bytes short of it. The cat case sends the whole answer twice.
    const Case cases[] = {
        {"crash", script("kill -SEGV $$"), "terminó de forma anormal (señal 11)"},
        {"abort after part of the rows", script("head -c 5000 " + stream + "; kill -ABRT $$"),
         "terminó de forma anormal (señal 6)"},
        {"hang before answering", script("exec sleep 30"), "no respondió en 1 segundo"},
        {"hang after part of the rows", script("head -c 5000 " + stream + "; exec sleep 30"), "no respondió"},
        {"closes its output and hangs", script("exec >&-; exec sleep 30"), "no respondió"},
        {"exit code", script("exit 3"), "terminó con el código 3"},
        {"garbage", script("echo 'Segmentation fault'; head -c 3000 /dev/zero"), "respuesta del lector está dañada"},
        {"cut short", script("head -c 5000 " + stream), "está incompleta"},
        {"cut inside the last frame", script("head -c " + std::to_string(m_streamSize - 3) + " " + stream),
         "está incompleta"},
        {"more after the end", script("cat " + stream + " " + stream), "está dañada"},
        {"no such program", m_dir.filePath("no-existe"), "no se puede iniciar el lector"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 1 second without news and 20 seconds in all. The hang cases therefore fail after about 1
        // second, well inside the 4-second bound.
        UsingReader reader(c.program, {1000, 20000});
        expectQuickFailureNamingTheFile(demo, c.says);
    }
}

// With 800 ms allowed between pieces, 0.3-second gaps never time out. An overall limit of 1000 ms,
// though, cuts off the 1.8-second answer.
TEST_F(MisbehavingReader, SlowButSteadyAnswerIsNotCutOffButTheOverallLimitHolds)
{
    // Six pieces 0.3 s apart: 1.8 s in all, never 0.8 s without news.
    const std::string slow = slowReplay(6, "0.3");
    Recording direct, replayed;
    readTable(fixtures::path("demo.mdb"), "TABLAS", direct);
    {
        UsingReader reader(slow, {800, 20000});
        EXPECT_NO_THROW(readTable(fixtures::path("demo.mdb"), "TABLAS", replayed));
    }
    EXPECT_TRUE(direct == replayed);

    UsingReader reader(slow, {800, 1000});
    const tolvex::Failure failure = failureOf(fixtures::path("demo.mdb"));
    EXPECT_TRUE(contains(failure.description(), "superó el límite de 1 segundo")) << failure.what();
}

// 20,000,000 'x' bytes go to standard error before the answer. If they were not read away, they
// could fill the pipe and stall the reader. The full 260 rows of demo.mdb must still arrive.
TEST_F(MisbehavingReader, NoiseOnStandardErrorIsDiscarded)
{
    // Megabytes of warnings before the answer, as the library prints on damaged
    // files: they must neither block the reader nor reach the answer.
    UsingReader reader(script("head -c 20000000 /dev/zero | tr '\\0' 'x' >&2; cat '" + m_stream + "'"));
    Recording rows;
    EXPECT_NO_THROW(readTable(fixtures::path("demo.mdb"), "TABLAS", rows));
    EXPECT_EQ(rows.rows.size(), 260u);
}

#else

// Reader programs that misbehave in the use of their output file: what they
// tell and what they write must agree, or the read is a failure.
class MisbehavingOutputFile : public testing::Test
{
protected:
    // Builds the answer in memory from a Writer whose output appends each block and returns true.
    // The answer is saved to a file, and TOLVEX_REPLAY names that file for the misbehaving reader.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A real answer to replay: the stream of demo.mdb.
        std::string answer;
        stream::Writer writer([&](const char *bytes, std::size_t size) {
            answer.append(bytes, size);
            return true;
        });
        readTableInProcess(fixtures::path("demo.mdb"), "TABLAS", writer);
        writer.end();
        ASSERT_TRUE(writer.flush());
        ASSERT_GT(answer.size(), 10000u);
        const std::string replay = m_dir.filePath("demo.stream");
        ASSERT_TRUE(fixtures::writeFile(replay, answer));
        SetEnvironmentVariableA("TOLVEX_REPLAY", replay.c_str());
    }
    // Passing nullptr to SetEnvironmentVariableA deletes the variable, so no mode or replay file
    // carries over into later tests.
    void TearDown() override
    {
        SetEnvironmentVariableA("TOLVEX_REPLAY", nullptr);
        SetEnvironmentVariableA("TOLVEX_MISBEHAVE", nullptr);
    }

    fixtures::TempDir m_dir;
};

// The modes whole, torn-notices and disk-full must still give the rows of the read in process.
// Each mode in the cases below must give the failure shown, within the time bound.
TEST_F(MisbehavingOutputFile, TornNoticesOrTheRestPipedGiveTheRowsAndEachMisbehaviourIsAFailure)
{
    const std::string demo = fixtures::path("demo.mdb");
    Recording direct;
    readTable(demo, "TABLAS", direct);
    UsingReader reader(TOLVEX_MISBEHAVING_READER, {1000, 20000});
    for (const char *mode : {"whole", "torn-notices", "disk-full"}) {
        SCOPED_TRACE(mode);
        SetEnvironmentVariableA("TOLVEX_MISBEHAVE", mode);
        Recording replayed;
        EXPECT_NO_THROW(readTable(demo, "TABLAS", replayed));
        EXPECT_TRUE(direct == replayed) << replayed.rows.size() << " rows";
    }
    struct Case
    {
        const char *mode;
        const char *says;
    };
    const Case cases[] = {
        {"crash", "terminó de forma anormal (excepción 0xC0000005)"},
        {"overstates", "está incompleta"},
        {"hang", "no respondió en 1 segundo"},
        {"stdout", "está incompleta"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        SetEnvironmentVariableA("TOLVEX_MISBEHAVE", c.mode);
        expectQuickFailureNamingTheFile(demo, c.says);
    }
}

// The reader program's side: each block into the file, then where the file
// ends; once the file takes no more, the rest through the pipe.
TEST(OutputThroughFile, TellsWhereTheFileEndsAndPipesTheRestOnceTheFileTakesNoMore)
{
    fixtures::TempDir dir;
    const std::string path = dir.filePath("answer.bin");
    // Reads what the pipe holds: `size` bytes.
    const auto piped = [](int fd, std::size_t size) {
        std::string bytes(size, '\0');
        EXPECT_EQ(_read(fd, bytes.data(), unsigned(size)), int(size));
        return bytes;
    };
    // A notice is a 64-bit value written as 8 bytes, least significant byte first.
    const auto notice = [](std::uint64_t value) {
        std::string bytes;
        for (int i = 0; i < 8; ++i)
            bytes += char((value >> (8 * i)) & 0xff);
        return bytes;
    };
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "a file that takes the blocks" : "a file that takes nothing");
        ASSERT_TRUE(fixtures::writeFile(path, ""));
        // No GENERIC_WRITE in the second pass, so each write to the file fails.
        const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | (writable ? GENERIC_WRITE : 0), 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        int fds[2];
        // A 64 KiB pipe in binary mode, so the notice bytes are not translated.
        ASSERT_EQ(_pipe(fds, 1 << 16, _O_BINARY), 0);
        stream::Writer::Output output = outputThroughFile(file, fds[1]);
        EXPECT_TRUE(output("hello", 5));
        EXPECT_TRUE(output("xy", 2));
        if (writable) {
            // Each notice holds where the file ends after that block: 5 after "hello", then 5 + 2
            // = 7 after "xy".
            EXPECT_EQ(piped(fds[0], 16), notice(5) + notice(7));
            char held[16] = {};
            DWORD n = 0;
            // With a zeroed OVERLAPPED, the read starts at offset 0 even though the writes have
            // moved the file pointer to the end.
            OVERLAPPED start{};
            EXPECT_TRUE(ReadFile(file, held, sizeof held, &n, &start));
            EXPECT_EQ(std::string(held, n), "helloxy");
        } else {
            // When the file takes nothing, one PipeFromHere notice is sent, followed by the bytes
            // themselves.
            EXPECT_EQ(piped(fds[0], 15), notice(ChildProcess::PipeFromHere) + "helloxy");
        }
        CloseHandle(file);
        _close(fds[0]);
        _close(fds[1]);
    }
}

// Where no temporary file can be made, the answer comes through the pipe.
TEST(ReaderProgram, WithoutATemporaryFolderTheAnswerComesThroughThePipe)
{
    const std::string demo = fixtures::path("demo.mdb");
    Recording direct, piped;
    readTable(demo, "TABLAS", direct);
    // The old TMP and TEMP values are saved. An empty buffer means the variable was unset, so it
    // is deleted again when restoring.
    char tmp[MAX_PATH + 1] = {}, temp[MAX_PATH + 1] = {};
    GetEnvironmentVariableA("TMP", tmp, sizeof tmp);
    GetEnvironmentVariableA("TEMP", temp, sizeof temp);
    SetEnvironmentVariableA("TMP", "Z:\\no-such-folder\\tolvex");
    SetEnvironmentVariableA("TEMP", "Z:\\no-such-folder\\tolvex");
    {
        UsingReader reader(TOLVEX_JET_READER);
        EXPECT_NO_THROW(readTable(demo, "TABLAS", piped));
    }
    SetEnvironmentVariableA("TMP", tmp[0] != 0 ? tmp : nullptr);
    SetEnvironmentVariableA("TEMP", temp[0] != 0 ? temp : nullptr);
    EXPECT_TRUE(direct == piped) << piped.rows.size() << " rows";
}

#endif

// The format itself: whatever way the bytes are split, the same rows come
// out; a stream cut anywhere or changed in its structure is never taken
// for a whole answer.
TEST(ReaderStream, RoundTripsInAnyPiecesAndRejectsDamage)
{
    const fixtures::TempDir dir;
    const std::string path = dir.filePath("stream");
    std::vector<ColumnInfo> columns = {
        {"N", ColumnType::Integer}, {"R", ColumnType::Real}, {"T", ColumnType::Text}, {"Ñ", ColumnType::Boolean}};
    const std::string longText(100000, 'x');
    // A 64-character text can be sent again as its place; 65 characters is one too many.
    const std::string longest(64, 'y');   // the longest text sent again as its place
    const std::string tooLong(65, 'y');
    // Three fixed rows of four values. The first gives the Boolean column the integer -1. The
    // third holds a 100,000-character text.
    std::vector<std::vector<RawValue>> rows(3, std::vector<RawValue>(4));
    rows[0][0] = {RawValue::Kind::Integer, -7, 0, {}};
    rows[0][1] = {RawValue::Kind::Real, 0, 0.1, {}};
    rows[0][2] = {RawValue::Kind::Text, 0, 0, "año"};
    rows[0][3] = {RawValue::Kind::Integer, -1, 0, {}};
    rows[1][2] = {RawValue::Kind::Text, 0, 0, ""};
    rows[2][2] = {RawValue::Kind::Text, 0, 0, longText};
    // Texts that come again, in their column or in another; numbers of
    // every size.
    const std::int64_t numbers[] = {0, 1, -1, 63, -64, 64, 300, -300, INT64_MAX, INT64_MIN};
    const std::string texts[] = {"año", longest, tooLong, "", "b", "año "};
    for (int r = 0; r < 40; ++r) {
        std::vector<RawValue> row(4);
        row[0] = {RawValue::Kind::Integer, numbers[r % std::size(numbers)], 0, {}};
        // When r % 3 is nonzero, the Real column gets a text. This tests repeats that cross into
        // another column.
        row[1] = r % 3 ? RawValue{RawValue::Kind::Text, 0, 0, texts[(r + 1) % std::size(texts)]} : RawValue{};
        row[2] = {RawValue::Kind::Text, 0, 0, texts[r % std::size(texts)]};
        row[3] = {RawValue::Kind::Text, 0, 0, texts[r % 2]};
        rows.push_back(row);
    }
    {
        FILE *file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(file);
        stream::Writer writer(fileno(file));
        writer.columns(columns);
        writer.expectRows(rows.size());
        for (const auto &row : rows)
            writer.row(row);
        writer.end();
        ASSERT_TRUE(writer.flush());
        std::fclose(file);
    }
    const std::string bytes = fixtures::readFile(path);
    ASSERT_FALSE(bytes.empty());

    Recording expected;
    expected.columns(columns);
    expected.expectRows(rows.size());
    for (const auto &row : rows)
        expected.row(row);

    std::mt19937 random(4);
    // Piece sizes 1, 7, 4096 and 1 MiB. The last piece is trimmed with min so no read goes past
    // the end.
    for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096), std::size_t(1) << 20}) {
        Recording got;
        stream::Reader reader(got);
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            reader.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_TRUE(reader.finished());
        EXPECT_TRUE(got == expected) << "pieces of " << piece;
    }
    // Cut anywhere: not finished (or garbled), never finished.
    for (int i = 0; i < 200; ++i) {
        // A random cut shorter than the stream. The reader may throw Garbled, but it must never
        // report a finished stream.
        const std::size_t cut = random() % std::uint32_t(bytes.size());
        Recording got;
        stream::Reader reader(got);
        try {
            reader.feed(bytes.data(), cut);
            EXPECT_FALSE(reader.finished()) << "cut at " << cut;
        } catch (const stream::Garbled &) {
        }
    }
    // A byte changed anywhere: rows may differ, but nothing reads out of bounds
    // (the sanitizer build checks) and the stream ends or is garbled.
    for (int i = 0; i < 500; ++i) {
        std::string changed = bytes;
        // One random byte is replaced. Garbled or Failure is accepted; any other exception fails
        // the test.
        changed[random() % std::uint32_t(bytes.size())] = char(random());
        Recording got;
        stream::Reader reader(got);
        try {
            reader.feed(changed.data(), changed.size());
        } catch (const stream::Garbled &) {
        } catch (const tolvex::Failure &) {
        }
    }
    // A text a column repeats goes once, then as its place: two bytes a row.
    {
        const std::string repeatPath = path + "-r";
        FILE *file = std::fopen(repeatPath.c_str(), "wb");
        ASSERT_TRUE(file);
        stream::Writer writer(fileno(file));
        writer.columns({{"T", ColumnType::Text}});
        std::vector<RawValue> row(1);
        row[0] = {RawValue::Kind::Text, 0, 0, "TABLA_0109 de las facturas"};
        for (int r = 0; r < 1000; ++r)
            writer.row(row);
        writer.end();
        ASSERT_TRUE(writer.flush());
        std::fclose(file);
        // 1000 rows of a 26-character text would be 26,000 bytes if the text were sent each time.
        // The bound is 1000 × (5 + 2) + 100 = 7100 bytes.
        EXPECT_LT(fixtures::readFile(repeatPath).size(), std::size_t(1000 * (5 + 2) + 100));
    }
    // The failure frame carries number and description.
    {
        const std::string failurePath = path + "-f";
        FILE *out = std::fopen(failurePath.c_str(), "wb");
        stream::Writer writer(fileno(out));
        writer.columns(columns);
        // A failure written after the columns. Feeding it must throw a Failure with the same
        // number and description; if feed returns instead, ADD_FAILURE marks the test failed.
        writer.failure(tolvex::errors::NoSuchTable, "La tabla «X» no existe.");
        ASSERT_TRUE(writer.flush());
        std::fclose(out);
        const std::string failure = fixtures::readFile(failurePath);
        Recording got;
        stream::Reader reader(got);
        try {
            reader.feed(failure.data(), failure.size());
            ADD_FAILURE() << "no failure";
        } catch (const tolvex::Failure &f) {
            EXPECT_EQ(f.number(), tolvex::errors::NoSuchTable);
            EXPECT_EQ(f.description(), "La tabla «X» no existe.");
        }
    }
}
