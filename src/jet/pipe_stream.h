#pragma once

#include "jet/raw_table.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The pipe's format, spoken by both of its ends: the reader program's answer
// (written by stream::Writer), read at the viewer's end (stream::Reader): a
// table's columns and rows, or a failure, as a stream of frames (a tag byte, a little-endian 32-bit length,
// then the frame's bytes). The stream ends with an End or a Failure frame;
// anything after that, or a stream cut short, is a garbled answer.
//
//   'C' columns    u16 count, then per column: u8 type, u16 length, name
//   'N' row count  u64 (the table's own count, a hint)
//   'R' row        per value: u8 tag, then
//                    0 Null
//                    1 Integer: zigzag LEB128
//                    2 Real: f64
//                    3 Text: LEB128 length + bytes
//                    4 Repeat: u8 place, the text at that place of the
//                      column's table of recent texts
//                  A text of 1 to 64 bytes sent as Text takes its place in
//                  that table, at its hash's place (both ends compute it).
//   'F' failure    i32 number, then the description
//   'E' end        u64 rows sent
namespace tolvex::jet::stream {

inline constexpr char Magic[4] = {'T', 'J', 'R', '2'};

// A column's recent texts, as both ends of the stream keep them: a text a
// column repeats (a name, a type) goes once, then as its place here.
struct RecentTexts
{
    static constexpr std::size_t MaxBytes = 64;
    static constexpr std::size_t Places = 256;
    std::vector<std::string> places = std::vector<std::string>(Places);

    // Where a text of 1 to MaxBytes bytes goes; Places for any other.
    static std::size_t placeOf(std::string_view text);
};

// A stream that does not follow the format.
struct Garbled : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Writes all of a block to a descriptor; false when it cannot.
bool writeAll(int fd, const char *bytes, std::size_t size);

// Writes frames in large blocks: to a file descriptor, or to an output of
// the caller's, which says false when the bytes cannot go.
class Writer final : public RowSink
{
public:
    using Output = std::function<bool(const char *bytes, std::size_t size)>;
    explicit Writer(int fd);
    explicit Writer(Output output);
    ~Writer() override;

    void columns(const std::vector<ColumnInfo> &columns) override;
    void expectRows(std::size_t count) override;
    void row(const std::vector<RawValue> &values) override;
    void failure(std::int32_t number, const std::string &description);
    void end();
    // False once a write failed (the reading side went away).
    bool flush();

private:
    void frame(char tag, const std::string &payload);
    void beginFrame(char tag);
    void endFrame();

    Output m_output;
    std::string m_buffer;
    std::vector<RecentTexts> m_recent;   // by column
    std::size_t m_frameStart = 0;
    std::uint64_t m_rows = 0;
    bool m_ok = true;
};

// Takes the stream in pieces as they arrive and hands what it holds to a
// sink. Throws Garbled on a stream that does not follow the format and
// tolvex::Failure for a Failure frame.
class Reader
{
public:
    explicit Reader(RowSink &sink) : m_sink(sink) {}

    void feed(const char *bytes, std::size_t size);
    // True once the End frame was read.
    bool finished() const { return m_finished; }

private:
    // Bytes the piece in m_pending needs to be whole (the magic, a header, a frame).
    std::size_t wanted() const;
    // Reads the whole frames at the start of `data`; returns the bytes read.
    std::size_t consume(const unsigned char *data, std::size_t size);
    void frame(char tag, const unsigned char *payload, std::size_t size);

    RowSink &m_sink;
    std::vector<char> m_pending;
    bool m_magic = false;
    bool m_finished = false;
    bool m_haveColumns = false;
    std::size_t m_columnCount = 0;
    std::uint64_t m_rows = 0;
    std::vector<RawValue> m_values;
    std::vector<RecentTexts> m_recent;   // by column
};

}   // namespace tolvex::jet::stream
