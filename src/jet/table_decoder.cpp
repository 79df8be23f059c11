// The table-level reader: walks the data pages of one table and decodes
// every value from its bytes.
//
// libmdb's column binding turns every value into text, gives the same empty
// text for Null and for a zero-length string, and formats numbers with the C
// locale of the process. So the table's data pages are scanned here without
// bindings: each row is cracked into fields (which say what is Null and where
// the bytes of the rest are) and every value is decoded from its bytes:
// numbers whatever the locale, Jet 4/ACE text by appendJetText (several times
// faster than the library's iconv round trip, and it keeps characters outside
// the BMP), Jet 3 text by appendCodePageText from the file's code page (the
// library built without iconv would read it as Latin-1).

#include "jet/table_decoder.h"

#include "jet/jet_text.h"
#include "jet/little_endian.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tolvex::jet {

namespace {

constexpr int offsetMask = 0x1fff;   // row offsets carry flags in their top bits
constexpr int deletedRowFlag = 0x4000;
constexpr int memoOverhead = 12;   // length/flags word + page/row pointer + reserved

struct GFreer
{
    void operator()(char *text) const { g_free(text); }
};

ColumnType columnTypeOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL:
        return ColumnType::Boolean;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return ColumnType::Integer;
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return ColumnType::Real;
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_DATETIME:
    case MDB_REPID:
        return ColumnType::Text;
    default:
        return ColumnType::Binary;
    }
}

// A date/time value (days since 1899-12-30, the fraction being the time of
// day) as "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS", whatever the locale.
std::string dateText(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 1.0e7)
        return {};
    double whole = std::trunc(value);
    std::int64_t seconds = std::llround(std::fabs(value - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += 1.0;
    }
    using namespace std::chrono;
    const year_month_day date{sys_days{1899y / December / 30} + days{std::int64_t(whole)}};
    const int year = int(date.year());
    const unsigned month = unsigned(date.month());
    const unsigned day = unsigned(date.day());
    char text[48];
    if (seconds == 0)
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", year, month, day);
    else
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", year, month, day, int(seconds / 3600),
                      int(seconds / 60 % 60), int(seconds % 60));
    return text;
}

// The pieces of decodeField, which runs for every value of every row: small
// and in this file, so that they inline.

void setInteger(RawValue &value, std::int64_t number)
{
    value.kind = RawValue::Kind::Integer;
    value.integer = number;
}

void setReal(RawValue &value, double number)
{
    value.kind = RawValue::Kind::Real;
    value.real = number;
}

// The value is `text`, which the caller keeps until the row is handed on.
void setText(RawValue &value, const std::string &text)
{
    value.kind = RawValue::Kind::Text;
    value.text = text;
}

double doubleFromBits(std::uint64_t bits)
{
    double number = 0.0;
    std::memcpy(&number, &bits, sizeof number);
    return number;
}

// A Single as a double, through the Single's shortest text, so that 0.1
// stays 0.1.
double widenedSingle(std::uint32_t bits)
{
    float single = 0.0f;
    std::memcpy(&single, &bits, sizeof single);
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, single);
    double widened = double(single);
    if (written.ec == std::errc())
        std::from_chars(digits, written.ptr, widened);
    return widened;
}

}   // namespace

TableDecoder::TableDecoder(const JetFile &file, const std::string &tableName, MdbTableDef *table)
    : m_file(file), m_path(file.path), m_name(tableName), m_mdb(file.mdb.get()), m_table(table),
      m_codePage(file.codePage)
{
}

void TableDecoder::decodeText(const unsigned char *bytes, std::size_t size, std::string &out)
{
    out.clear();
    if (m_codePage)
        appendCodePageText(bytes, size, *m_codePage, out);
    else
        appendJetText(bytes, size, out);
}

// Memo and OLE values live in the row (inline), on one other page, or in a
// chain of pages.
void TableDecoder::readLongValue(const unsigned char *field, std::size_t size, std::string &out)
{
    out.clear();
    if (size < std::size_t(memoOverhead))
        return;
    const std::uint32_t lengthAndFlags = le32(field);
    const std::uint32_t length = lengthAndFlags & 0x3fffffff;
    if (lengthAndFlags & 0x80000000u) {
        out.assign(reinterpret_cast<const char *>(field) + memoOverhead, size - memoOverhead);
        return;
    }
    // A value cannot be longer than the file; the length also bounds the walk
    // of a chain whose links loop.
    if (length > m_file.size)
        damage("un valor largo declara más bytes de los que tiene el archivo");
    int pageRow = int(le32(field + 4));
    void *buffer = nullptr;
    int offset = 0;
    std::size_t rowLength = 0;
    const auto findRow = [&] {
        if (std::uint32_t(pageRow) >> 8 >= m_file.pageCount)
            return false;
        return mdb_find_pg_row(m_mdb, pageRow, &buffer, &offset, &rowLength) == 0 && offset >= 0
               && std::size_t(offset) + rowLength <= std::size_t(m_mdb->fmt->pg_size);
    };
    if (lengthAndFlags & 0x40000000u) {
        if (!findRow())
            damage("no se encuentra la página de un valor largo");
        out.assign(static_cast<const char *>(buffer) + offset, rowLength);
        return;
    }
    if ((lengthAndFlags & 0xff000000u) != 0)
        damage("un valor largo tiene un formato desconocido");
    while (pageRow != 0 && out.size() < length) {
        if (!findRow() || rowLength <= 4)
            damage("no se encuentra una página de un valor largo");   // (an empty link could loop for ever)
        const auto *row = static_cast<const unsigned char *>(buffer) + offset;
        out.append(reinterpret_cast<const char *>(row) + 4, rowLength - 4);
        pageRow = int(le32(row));
    }
    if (out.size() < length)
        damage("un valor largo está incompleto");
    out.resize(length);
}

// The bytes of a value that is not Null, checked to lie within its page.
std::span<const unsigned char> TableDecoder::fieldBytes(const MdbField &field) const
{
    const int pageSize = int(m_mdb->fmt->pg_size);
    const int start = field.start;
    const int size = field.siz;
    if (start < 0 || size < 0 || start + size > pageSize)
        damage("una fila tiene un campo fuera de su página");
    return {m_mdb->pg_buf + start, std::size_t(size)};
}

// The start of a fixed-size value's bytes, checked to be `size` long at least.
const unsigned char *TableDecoder::fixedBytes(std::span<const unsigned char> bytes, std::size_t size) const
{
    if (bytes.size() < size)
        damage("un campo numérico es más corto que su tipo");
    return bytes.data();
}

// A Decimal value, from the library's text of it: a number when the whole
// text reads as one, else the text itself.
void TableDecoder::decodeNumeric(const MdbColumn &column, int start, RawValue &value, std::string &text)
{
    std::unique_ptr<char, GFreer> digits(mdb_numeric_to_string(m_mdb, start, column.col_scale, column.col_prec));
    const char *begin = digits ? digits.get() : "";
    const char *end = begin + std::strlen(begin);
    double number = 0.0;
    const auto parsed = std::from_chars(begin, end, number);
    if (parsed.ec == std::errc() && parsed.ptr == end) {
        setReal(value, number);
    } else {
        text.assign(begin, end);
        setText(value, text);
    }
}

// A replication ID, as the library writes it.
void TableDecoder::guidText(int start, std::string &text) const
{
    std::unique_ptr<char, GFreer> guid(mdb_uuid_to_string(m_mdb->pg_buf, start));
    text = guid ? guid.get() : "";
}

void TableDecoder::decodeField(const MdbColumn &column, const MdbField &field, RawValue &value, std::string &text)
{
    value = RawValue{};
    if (column.col_type == MDB_BOOL) {
        // A Yes/No value is its null bit: set means Yes.
        setInteger(value, field.is_null ? 0 : -1);
        return;
    }
    if (field.is_null)
        return;

    const std::span<const unsigned char> bytes = fieldBytes(field);
    switch (column.col_type) {
    case MDB_BYTE:
        setInteger(value, fixedBytes(bytes, 1)[0]);
        return;
    case MDB_INT:
        setInteger(value, std::int16_t(le16(fixedBytes(bytes, 2))));
        return;
    case MDB_LONGINT:
    case MDB_COMPLEX:
        setInteger(value, std::int32_t(le32(fixedBytes(bytes, 4))));
        return;
    case MDB_MONEY:
        setReal(value, double(std::int64_t(le64(fixedBytes(bytes, 8)))) / 10000.0);
        return;
    case MDB_FLOAT:
        setReal(value, widenedSingle(le32(fixedBytes(bytes, 4))));
        return;
    case MDB_DOUBLE:
        setReal(value, doubleFromBits(le64(fixedBytes(bytes, 8))));
        return;
    case MDB_DATETIME:
        text = dateText(doubleFromBits(le64(fixedBytes(bytes, 8))));
        setText(value, text);
        return;
    case MDB_NUMERIC:
        fixedBytes(bytes, 17);
        decodeNumeric(column, field.start, value, text);
        return;
    case MDB_TEXT:
        decodeText(bytes.data(), bytes.size(), text);
        setText(value, text);
        return;
    case MDB_MEMO:
        readLongValue(bytes.data(), bytes.size(), m_longValue);
        decodeText(reinterpret_cast<const unsigned char *>(m_longValue.data()), m_longValue.size(), text);
        setText(value, text);
        return;
    case MDB_OLE:
        readLongValue(bytes.data(), bytes.size(), text);
        setText(value, text);
        return;
    case MDB_REPID:
        fixedBytes(bytes, 16);
        guidText(field.start, text);
        setText(value, text);
        return;
    default:
        text.assign(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        setText(value, text);
        return;
    }
}

// The pages holding the table's rows, in increasing order, from its usage
// map. The library's own walk of the map trusts it (a map of size 0 or a
// short one makes it read outside the map), so the map is read here.
std::vector<std::uint32_t> TableDecoder::dataPages()
{
    const std::size_t pageSize = std::size_t(m_mdb->fmt->pg_size);
    const std::size_t mapSize = m_table->usage_map ? m_table->map_sz : 0;
    const unsigned char *map = m_table->usage_map;
    std::vector<std::uint32_t> pages;
    const auto add = [&](std::uint64_t page) {
        if (page > 0 && page < m_file.pageCount)
            pages.push_back(std::uint32_t(page));
    };
    if (mapSize == 0) {
        if (m_table->num_rows > 0)
            damage("su mapa de páginas está vacío");
        return pages;
    }
    if (map[0] == 0 && mapSize >= 5) {
        // A bitmap of pages counted from a first page.
        const std::uint64_t first = le32(map + 1);
        for (std::size_t i = 5; i < mapSize; ++i)
            for (int bit = 0; bit < 8; ++bit)
                if (map[i] & (1u << bit))
                    add(first + (i - 5) * 8 + std::uint64_t(bit));
    } else if (map[0] == 1) {
        // A list of map pages, each a bitmap of the pages of its range.
        const std::vector<unsigned char> copy(map, map + mapSize);
        const std::uint64_t pagesPerMapPage = (pageSize - 4) * 8;
        for (std::size_t i = 1; i + 4 <= copy.size(); i += 4) {
            const std::uint32_t mapPage = le32(copy.data() + i);
            if (mapPage == 0)
                continue;
            if (mapPage >= m_file.pageCount || mdb_read_pg(m_mdb, mapPage) != ssize_t(pageSize))
                damage("una página de su mapa de páginas no existe");
            const std::uint64_t base = (i - 1) / 4 * pagesPerMapPage;
            for (std::size_t j = 4; j < pageSize; ++j) {
                const unsigned char bits = m_mdb->pg_buf[j];
                if (bits == 0)
                    continue;
                for (int bit = 0; bit < 8; ++bit)
                    if (bits & (1u << bit))
                        add(base + (j - 4) * 8 + std::uint64_t(bit));
            }
        }
    } else {
        // A map this reader does not know: every page of the file is looked at.
        for (std::uint32_t page = 1; page < m_file.pageCount; ++page)
            pages.push_back(page);
    }
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

namespace {

// Brings data pages into the library's page buffer, as mdb_read_pg does, but
// reads runs of consecutive pages with one seek and one read: the library
// asks the system for the file's size, seeks and reads for every page, and
// those calls were a third of a big table's read. A file with an encoded
// key has its pages decoded by the library, so there every page is read by
// the library itself.
class PageWindow
{
public:
    static constexpr std::size_t MaxPages = 64;

    PageWindow(MdbHandle *mdb, const std::vector<std::uint32_t> &pages)
        : m_mdb(mdb), m_pages(pages), m_pageSize(std::size_t(mdb->fmt->pg_size)),
          m_direct(mdb->f->db_key == 0 && mdb->f->stream != nullptr)
    {
        if (m_direct)
            m_buffer.resize(MaxPages * m_pageSize);
    }

    // False when the page cannot be read whole.
    bool load(std::uint32_t page)
    {
        if (!m_direct)
            return mdb_read_pg(m_mdb, page) == ssize_t(m_pageSize);
        if (page < m_first || page >= m_first + m_count) {
            if (!fill(page))
                return false;
        }
        std::memcpy(m_mdb->pg_buf, m_buffer.data() + std::size_t(page - m_first) * m_pageSize, m_pageSize);
        m_mdb->cur_pg = page;
        m_mdb->cur_pos = 0;
        return true;
    }

private:
    // Reads `page` and the pages after it that the table also uses, up to
    // the window's size (pages it does not use in between are read too, as
    // long as the run stays within the window).
    bool fill(std::uint32_t page)
    {
        m_next = std::size_t(std::lower_bound(m_pages.begin() + std::ptrdiff_t(std::min(m_next, m_pages.size())),
                                              m_pages.end(), page)
                             - m_pages.begin());
        std::uint32_t last = page;
        for (std::size_t i = m_next; i < m_pages.size() && m_pages[i] < page + MaxPages; ++i)
            last = std::max(last, m_pages[i]);
        const std::size_t count = std::size_t(last - page) + 1;
        m_count = 0;
        FILE *stream = m_mdb->f->stream;
#ifdef _WIN32
        if (_fseeki64(stream, std::int64_t(page) * std::int64_t(m_pageSize), SEEK_SET) != 0)
            return false;
#else
        if (fseeko(stream, off_t(page) * off_t(m_pageSize), SEEK_SET) != 0)
            return false;
#endif
        const std::size_t got = std::fread(m_buffer.data(), 1, count * m_pageSize, stream);
        m_first = page;
        m_count = std::uint32_t(got / m_pageSize);
        // Whatever the library reads next, it seeks first.
        return m_count > 0;
    }

    MdbHandle *m_mdb;
    const std::vector<std::uint32_t> &m_pages;
    std::size_t m_pageSize;
    bool m_direct;
    std::vector<unsigned char> m_buffer;
    std::uint32_t m_first = 0;
    std::uint32_t m_count = 0;
    std::size_t m_next = 0;   // where the last run began in m_pages
};

}   // namespace

unsigned long TableDecoder::forEachRow(const std::function<void(const std::vector<MdbField> &)> &row)
{
    const unsigned columnCount = m_table->num_cols;
    std::vector<MdbField> fields(columnCount == 0 ? 1 : columnCount);
    unsigned long rows = 0;
    if (columnCount == 0)
        return rows;

    // The scan of mdb_fetch_row, without its column binding (which would
    // format every value as text) and without cracking each row twice.
    const std::size_t pageSize = std::size_t(m_mdb->fmt->pg_size);
    const int rowCountOffset = m_mdb->fmt->row_count_offset;
    const std::uint32_t owner = std::uint32_t(m_table->entry->table_pg);
    const std::vector<std::uint32_t> pages = dataPages();
    PageWindow window(m_mdb, pages);
    for (const std::uint32_t page : pages) {
        if (!window.load(page))
            damage("no se puede leer una de sus páginas");
        // Pages the map names but that hold something else are skipped, as
        // the library does.
        if (m_mdb->pg_buf[0] != MDB_PAGE_DATA || le32(m_mdb->pg_buf + 4) != owner)
            continue;
        const int rowsOnPage = int(le16(m_mdb->pg_buf + rowCountOffset));
        for (int r = 0; r < rowsOnPage; ++r) {
            int start = 0;
            std::size_t length = 0;
            if (mdb_find_row(m_mdb, r, &start, &length) != 0 || length == 0)
                continue;
            if (start & deletedRowFlag)
                continue;
            start &= offsetMask;
            if (std::size_t(start) + length > pageSize)
                continue;
            // Like the library, skip a row that cannot be cracked; the row
            // count tells whether anything was lost.
            if (mdb_crack_row(m_table, start, length, fields.data()) < 0)
                continue;
            for (unsigned i = 0; i < columnCount; ++i) {
                const MdbField &field = fields[i];
                if (!field.is_null
                    && (field.start < start || field.siz < 0 || field.start + field.siz > start + int(length)))
                    damage("una fila tiene un campo fuera de sus límites");
            }
            row(fields);
            ++rows;
        }
    }
    return rows;
}

void TableDecoder::run(RowSink &sink)
{
    const unsigned columnCount = m_table->num_cols;
    std::vector<const MdbColumn *> columns(columnCount);
    std::vector<ColumnInfo> infos(columnCount);
    for (unsigned i = 0; i < columnCount; ++i) {
        const auto *column = static_cast<const MdbColumn *>(g_ptr_array_index(m_table->columns, i));
        columns[i] = column;
        infos[i].name = column->name;
        infos[i].type = columnTypeOf(column->col_type);
    }
    sink.columns(infos);
    sink.expectRows(m_table->num_rows);

    std::vector<RawValue> values(columnCount);
    std::vector<std::string> texts(columnCount);
    const unsigned long rows = forEachRow([&](const std::vector<MdbField> &fields) {
        for (unsigned i = 0; i < columnCount; ++i)
            decodeField(*columns[i], fields[i], values[i], texts[i]);
        sink.row(values);
    });

    // A cut or damaged file gives fewer rows, with warnings on stderr at most.
    if (rows < m_table->num_rows)
        damage("la tabla declara " + std::to_string(m_table->num_rows) + " filas y solo se han podido leer "
               + std::to_string(rows));
}

}   // namespace tolvex::jet
