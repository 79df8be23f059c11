#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::jet {

// How a column of a Jet table stores its values.
enum class ColumnType { Boolean, Integer, Real, Text, Binary };

struct ColumnInfo
{
    std::string name;   // UTF-8, as stored in the file
    ColumnType type;
};

// One value of a row as read from the file. Text is UTF-8 and stays valid only
// during the RowSink::row() call that received it. Yes/No values come as
// Integer -1 (set) or 0.
struct RawValue
{
    enum class Kind : std::uint8_t { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string_view text;
};

// Receives a table's rows in stored order.
class RowSink
{
public:
    virtual ~RowSink() = default;
    virtual void columns(const std::vector<ColumnInfo> &columns) = 0;
    // How many rows the table says it holds (a hint, given before the rows).
    virtual void expectRows(std::size_t /*count*/) {}
    virtual void row(const std::vector<RawValue> &values) = 0;
};

// Checks cheaply, without the database library, that `path` names a readable
// regular file that starts like a Jet or ACE database (page 0 header).
// Throws tolvex::Failure (errors::ProviderFailure) naming the file.
void checkJetFile(const std::string &path);

// Reads every row of one user table of a Jet/ACE file, in stored order.
// Throws tolvex::Failure, with the file (and the table) named in a Spanish
// description, when the file cannot be read, the table does not exist
// (errors::NoSuchTable) or fewer rows arrive than the table declares.
//
// The database library is not safe on damaged files (it can crash or loop),
// so when a reader program is set the rows are read by that program, in a
// process of its own and under a time limit; a crash, a hang or a garbled
// answer becomes a Failure naming the file. Without one the read runs here.
void readTable(const std::string &path, const std::string &table, RowSink &sink);

// The read itself, in this process: what the reader program runs.
void readTableInProcess(const std::string &path, const std::string &table, RowSink &sink);

// The reader program readTable starts; empty (the default) reads in process.
void setReaderProgram(const std::string &program);
const std::string &readerProgram();
// The reader program's file name in `folder` (the program's own folder).
std::string readerProgramIn(const std::string &folder);

// How long the reader program may go without sending anything, and how long
// a whole read may take (a big file keeps sending rows, a stuck one does not).
struct ReaderLimits
{
    int silenceMs = 5000;
    int totalMs = 300000;
};
void setReaderLimits(const ReaderLimits &limits);
ReaderLimits readerLimits();

} // namespace tolvex::jet
