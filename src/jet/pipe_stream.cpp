/*
 * Carries a table between processes as a byte stream. The stream is a magic prefix followed by
 * frames, each a one-byte tag, a four-byte little-endian payload length and the payload. Writer
 * builds frames in a buffer and hands the buffer to its output at about 1 MiB or on flush().
 * Reader accepts bytes in pieces of any size, rebuilds the frames, checks them and passes columns,
 * the row count and rows to its RowSink. The expected order is columns once, then the row count
 * and rows, then an end frame whose count must match. A failure frame is rethrown as Failure.
 * Writer and Reader each keep one RecentTexts per column and fill them with the same rule, so a
 * repeated text can travel as a one-byte slot.
 */
#include "jet/pipe_stream.h"

#include "jet/little_endian.h"
#include "common/failure.h"
#include "common/hash.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tolvex::jet::stream {

namespace {

// Writer flushes as soon as its buffer holds at least this many bytes (1 MiB).
constexpr std::size_t FlushAt = 1 << 20;
constexpr std::size_t HeaderSize = 5;   // tag + u32 length
// No frame of a sane answer comes near this: a row of 255 texts of a
// page at most, or a failure's text.
constexpr std::uint32_t MaxFrame = 64u << 20;

// Every malformed input ends here. Reader keeps nothing that would let it go on after a throw.
[[noreturn]] void garbled(const char *what)
{
    throw Garbled(what);
}

// Reads fields of one frame, never past its end.
struct Cursor
{
    const unsigned char *at;
    const unsigned char *end;

    // The remaining length is checked before the cursor moves, so a short field throws instead of
    // reading past the payload.
    const unsigned char *take(std::size_t n)
    {
        if (std::size_t(end - at) < n)
            garbled("frame too short");
        const unsigned char *p = at;
        at += n;
        return p;
    }
    template<std::size_t Bytes>
    std::uint64_t number()
    {
        return readLittleEndian<Bytes>(take(Bytes));
    }
    std::uint64_t leb128()
    {
        std::uint64_t v = 0;
        // Seven bits per byte, lowest first, with the high bit set while more bytes follow: AC 02
        // gives 0x2C | 2 << 7 = 300. Shifts 0..63 allow ten bytes, and a tenth byte that still has
        // its high bit set is refused.
        for (unsigned shift = 0; shift < 64; shift += 7) {
            const unsigned char b = *take(1);
            v |= std::uint64_t(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                return v;
        }
        garbled("number too long");
    }
};

// The tags of a row's values.
enum Tag : unsigned char { NullTag, IntegerTag, RealTag, TextTag, RepeatTag };

// The inverse of Cursor::leb128: 300 is written as AC 02. A 64-bit value takes at most ten bytes,
// which is the figure row() budgets.
unsigned char *putLeb128(unsigned char *out, std::uint64_t v)
{
    while (v >= 0x80) {
        *out++ = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    *out++ = static_cast<unsigned char>(v);
    return out;
}

// Small magnitudes become small codes, so they fit in one LEB128 byte: 0→0, -1→1, 1→2, -2→3. The
// arithmetic shift by 63 gives all ones for negatives.
std::uint64_t zigzag(std::int64_t v)
{
    return (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63);
}

// Undoes zigzag: 3 → (3 >> 1) ^ -1 = 1 ^ ~0 = -2.
std::int64_t unzigzag(std::uint64_t v)
{
    return std::int64_t(v >> 1) ^ -std::int64_t(v & 1);
}

}   // namespace

// Empty texts and texts over MaxBytes get Places, meaning "not cached", and are always sent whole.
// Other texts hash to a slot masked below Places. Writer and Reader both call this, so they pick
// the same slot.
std::size_t RecentTexts::placeOf(std::string_view text)
{
    if (text.empty() || text.size() > MaxBytes)
        return Places;
    return std::size_t(hashTextEnds(text) & (Places - 1));
}

// Repeats after short writes and after EINTR. Any other error, or a write of zero bytes, gives
// false. On Windows each call writes at most 1 GiB because _write takes an unsigned count.
bool writeAll(int fd, const char *p, std::size_t left)
{
    while (left > 0) {
#ifdef _WIN32
        const int n = ::_write(fd, p, unsigned(std::min<std::size_t>(left, 1u << 30)));
#else
        const ssize_t n = ::write(fd, p, left);
#endif
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

Writer::Writer(int fd) : Writer([fd](const char *bytes, std::size_t size) { return writeAll(fd, bytes, size); }) {}

Writer::Writer(Output output) : m_output(std::move(output))
{
    // The magic goes into the buffer before any frame, so it is the first thing the output
    // receives.
    m_buffer.reserve(FlushAt + (64 << 10));
    m_buffer.append(Magic, sizeof Magic);
}

Writer::~Writer() = default;

void Writer::beginFrame(char tag)
{
    // The length is written as zero here and patched by endFrame. A single m_frameStart means
    // frames cannot nest.
    m_frameStart = m_buffer.size();
    m_buffer.push_back(tag);
    appendLittleEndian<4>(m_buffer, 0);
}

void Writer::endFrame()
{
    // The length excludes the five header bytes. A frame started at offset 100 with the buffer now
    // at 117 carries 117 − 100 − 5 = 12 bytes.
    const std::uint32_t length = std::uint32_t(m_buffer.size() - m_frameStart - HeaderSize);
    for (int i = 0; i < 4; ++i)
        m_buffer[m_frameStart + 1 + std::size_t(i)] = char((length >> (8 * i)) & 0xff);
    // Nothing reaches the output until the buffer passes FlushAt or flush() is called. After end()
    // or failure() the caller still has to call flush(). The destructor does not flush.
    if (m_buffer.size() >= FlushAt)
        flush();
}

void Writer::frame(char tag, const std::string &payload)
{
    beginFrame(tag);
    m_buffer += payload;
    endFrame();
}

void Writer::columns(const std::vector<ColumnInfo> &columns)
{
    beginFrame('C');
    // The column count is cut to 16 bits, each type to a byte and each name to 65535 bytes.
    appendLittleEndian<2>(m_buffer, std::uint16_t(columns.size()));
    for (const ColumnInfo &column : columns) {
        appendLittleEndian<1>(m_buffer, std::uint8_t(column.type));
        const std::size_t length = std::min<std::size_t>(column.name.size(), 0xffff);
        appendLittleEndian<2>(m_buffer, std::uint16_t(length));
        m_buffer.append(column.name, 0, length);
    }
    endFrame();
}

void Writer::expectRows(std::size_t count)
{
    beginFrame('N');
    appendLittleEndian<8>(m_buffer, count);
    endFrame();
}

void Writer::row(const std::vector<RawValue> &values)
{
    // Written in place at the most it can take, then cut to what it took: a
    // row is the bulk of the stream, and byte-by-byte appends were a third
    // of the reader's work.
    std::size_t most = 0;
    // The worst case per value is a tag plus ten bytes, covering a LEB128 integer or text length
    // and the eight bytes of a real, plus the text itself. A null followed by "abc" budgets 11 +
    // 14 = 25 bytes.
    for (const RawValue &value : values)
        most += 1 + (value.kind == RawValue::Kind::Text ? 10 + value.text.size() : 10);
    // Caches grow to the widest row seen and last across rows, one per column index.
    if (m_recent.size() < values.size())
        m_recent.resize(values.size());
    const std::size_t start = m_buffer.size();
    m_buffer.resize(start + HeaderSize + most);
    // Taken after the resize, which may move the buffer.
    auto *const frameStart = reinterpret_cast<unsigned char *>(m_buffer.data() + start);
    unsigned char *out = frameStart + HeaderSize;
    for (std::size_t c = 0; c < values.size(); ++c) {
        const RawValue &value = values[c];
        switch (value.kind) {
        case RawValue::Kind::Null:
            *out++ = NullTag;
            break;
        case RawValue::Kind::Integer:
            *out++ = IntegerTag;
            out = putLeb128(out, zigzag(value.integer));
            break;
        case RawValue::Kind::Real: {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &value.real, sizeof bits);
            *out++ = RealTag;
            out = putLittleEndian<8>(out, bits);
            break;
        }
        case RawValue::Kind::Text: {
            const std::size_t place = RecentTexts::placeOf(value.text);
            // A text equal to its slot's contents goes out as tag and slot only. Otherwise the
            // slot takes the new text, just as Reader stores it on reading the TextTag, so the two
            // caches stay identical.
            if (place < RecentTexts::Places) {
                std::string &recent = m_recent[c].places[place];
                if (recent == value.text) {
                    *out++ = RepeatTag;
                    *out++ = static_cast<unsigned char>(place);
                    break;
                }
                recent.assign(value.text);
            }
            *out++ = TextTag;
            out = putLeb128(out, value.text.size());
            if (!value.text.empty())
                std::memcpy(out, value.text.data(), value.text.size());
            out += value.text.size();
            break;
        }
        }
    }
    // The real payload size is patched into the header, then the buffer is cut back from the
    // budget to what was written.
    const std::size_t size = std::size_t(out - frameStart) - HeaderSize;
    frameStart[0] = 'R';
    putLittleEndian<4>(frameStart + 1, size);
    m_buffer.resize(start + HeaderSize + size);
    ++m_rows;
    if (m_buffer.size() >= FlushAt)
        flush();
}

void Writer::failure(std::int32_t number, const std::string &description)
{
    std::string payload;
    // The failure number comes first. The description follows with no length of its own and runs
    // to the end of the frame.
    appendLittleEndian<4>(payload, std::uint32_t(number));
    payload += description;
    frame('F', payload);
}

void Writer::end()
{
    std::string payload;
    // The end frame carries the count of rows written, which Reader compares with the rows it
    // received.
    appendLittleEndian<8>(payload, m_rows);
    frame('E', payload);
}

bool Writer::flush()
{
    // After one failed output m_ok stays false, and every later flush discards the buffer without
    // writing.
    if (m_ok && !m_buffer.empty())
        m_ok = m_output(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return m_ok;
}

std::size_t Reader::wanted() const
{
    // This is how many bytes m_pending must hold to be consumed: the magic, then a header, then
    // the whole frame. An oversized length throws before it can make m_pending grow.
    if (!m_magic)
        return sizeof Magic;
    if (m_pending.size() < HeaderSize)
        return HeaderSize;
    const auto *header = reinterpret_cast<const unsigned char *>(m_pending.data());
    const std::uint32_t length = std::uint32_t(readLittleEndian<4>(header + 1));
    if (length > MaxFrame)
        garbled("frame too long");
    return HeaderSize + length;
}

// Parses only whole frames and returns how many bytes it used. A partial frame, or magic not yet
// complete (returning 0), is left for the caller to keep.
std::size_t Reader::consume(const unsigned char *data, std::size_t size)
{
    std::size_t at = 0;
    if (!m_magic) {
        if (size < sizeof Magic)
            return 0;
        if (std::memcmp(data, Magic, sizeof Magic) != 0)
            garbled("not a reader stream");
        m_magic = true;
        at = sizeof Magic;
    }
    while (size - at >= HeaderSize) {
        // After the end frame, even a further header is refused.
        if (m_finished)
            garbled("data after the end");
        const std::uint32_t length = std::uint32_t(readLittleEndian<4>(data + at + 1));
        if (length > MaxFrame)
            garbled("frame too long");
        if (size - at - HeaderSize < length)
            break;
        frame(char(data[at]), data + at + HeaderSize, length);
        at += HeaderSize + length;
    }
    return at;
}

void Reader::feed(const char *bytes, std::size_t size)
{
    if (size == 0)
        return;
    if (m_finished)
        garbled("data after the end");
    // First the piece a frame left over from the last call, completed: only
    // that much is copied; whole frames are read where they arrived.
    while (!m_pending.empty()) {
        // m_pending is filled only to what wanted() asks. Holding three header bytes, it takes
        // two, then asks for the header plus the payload length.
        const std::size_t want = wanted();
        if (m_pending.size() < want) {
            // The input ran out before the piece was complete. m_pending keeps what it has for the
            // next call.
            if (size == 0)
                return;
            const std::size_t take = std::min(want - m_pending.size(), size);
            m_pending.insert(m_pending.end(), bytes, bytes + take);
            bytes += take;
            size -= take;
            continue;
        }
        // m_pending now holds exactly the magic or one frame, so all of it is used.
        consume(reinterpret_cast<const unsigned char *>(m_pending.data()), m_pending.size());
        m_pending.clear();
    }
    const std::size_t used = consume(reinterpret_cast<const unsigned char *>(bytes), size);
    if (m_finished && used != size)
        garbled("data after the end");
    // What remains, less than one frame, is copied for the next call.
    m_pending.assign(bytes + used, bytes + size);
}

void Reader::frame(char tag, const unsigned char *payload, std::size_t size)
{
    Cursor c{payload, payload + size};
    switch (tag) {
    case 'C': {
        // Columns must arrive once and before any row. They size the row values and the per-column
        // caches.
        if (m_haveColumns || m_rows > 0)
            garbled("columns twice");
        const std::size_t count = std::size_t(c.number<2>());
        std::vector<ColumnInfo> columns(count);
        for (ColumnInfo &column : columns) {
            const auto type = c.number<1>();
            if (type > std::uint64_t(ColumnType::Binary))
                garbled("unknown column type");
            column.type = ColumnType(type);
            const std::size_t length = std::size_t(c.number<2>());
            column.name.assign(reinterpret_cast<const char *>(c.take(length)), length);
        }
        if (c.at != c.end)
            garbled("columns frame too long");
        m_haveColumns = true;
        m_columnCount = count;
        m_values.assign(count, RawValue{});
        m_recent.assign(count, RecentTexts{});
        m_sink.columns(columns);
        return;
    }
    case 'N':
        if (!m_haveColumns)
            garbled("row count before the columns");
        m_sink.expectRows(std::size_t(c.number<8>()));
        return;
    case 'R':
        if (!m_haveColumns)
            garbled("row before the columns");
        // Every column gets exactly one value, and the frame must end just after the last one.
        for (std::size_t col = 0; col < m_values.size(); ++col) {
            RawValue &value = m_values[col];
            value = RawValue{};
            switch (*c.take(1)) {
            case NullTag:
                break;
            case IntegerTag:
                value.kind = RawValue::Kind::Integer;
                value.integer = unzigzag(c.leb128());
                break;
            case RealTag: {
                const std::uint64_t bits = c.number<8>();
                value.kind = RawValue::Kind::Real;
                std::memcpy(&value.real, &bits, sizeof bits);
                break;
            }
            case TextTag: {
                const std::uint64_t length = c.leb128();
                if (length > MaxFrame)
                    garbled("text too long");
                value.kind = RawValue::Kind::Text;
                value.text = std::string_view(reinterpret_cast<const char *>(c.take(std::size_t(length))),
                                              std::size_t(length));
                const std::size_t place = RecentTexts::placeOf(value.text);
                if (place < RecentTexts::Places)
                    m_recent[col].places[place].assign(value.text);
                break;
            }
            case RepeatTag: {
                const std::string &recent = m_recent[col].places[*c.take(1)];
                // An empty slot was never filled by a TextTag, so a repeat of it is refused.
                if (recent.empty())
                    garbled("repeat of no text");
                value.kind = RawValue::Kind::Text;
                value.text = recent;
                break;
            }
            default:
                garbled("unknown value kind");
            }
        }
        if (c.at != c.end)
            garbled("row frame too long");
        ++m_rows;
        m_sink.row(m_values);
        return;
    case 'F': {
        // The writer's failure is rethrown here with its number and text, ending the read.
        const auto number = std::int32_t(std::uint32_t(c.number<4>()));
        throw Failure(number, std::string(reinterpret_cast<const char *>(c.at), std::size_t(c.end - c.at)));
    }
    case 'E':
        // The end frame must hold exactly the count of rows received and nothing more.
        if (c.number<8>() != m_rows || c.at != c.end)
            garbled("row count of the end frame differs");
        m_finished = true;
        return;
    default:
        garbled("unknown frame");
    }
}

}   // namespace tolvex::jet::stream
