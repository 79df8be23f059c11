// Reads the rows of one table of a Jet/ACE file with libmdb.
//
// libmdb's column binding turns every value into text, gives the same empty
// text for Null and for a zero-length string, and formats numbers with the C
// locale of the process. So the table's data pages are scanned here without
// bindings: each row is cracked into fields (which say what is Null and where
// the bytes of the rest are) and every value is decoded from its bytes:
// numbers whatever the locale, Jet 4/ACE text by appendJetText (several times
// faster than the library's iconv round trip, and it keeps characters outside
// the BMP), Jet 3 text by the library's converter.

#include "catalogue/provider/raw_table.h"

#include "catalogue/provider/jet_text.h"
#include "common/failure.h"

// mdbtools.h includes glib.h inside extern "C"; glib must come first in C++.
#include <glib.h>
#include <mdbtools.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvex::jet {

namespace {

constexpr int offsetMask = 0x1fff;     // row offsets carry flags in their top bits
// Set in a row's offset when the row has been deleted; run() skips such rows before masking the
// offset with offsetMask.
constexpr int deletedRowFlag = 0x4000;
constexpr int memoOverhead = 12;       // length/flags word + page/row pointer + reserved

// Wraps a name in « and » for the Spanish error messages built below.
std::string quoted(const std::string &text)
{
    return "«" + text + "»";
}

// Every error from this reader leaves through here as a tolvex::Failure carrying an error number
// and a Spanish description.
[[noreturn]] void fail(std::int32_t number, const std::string &description)
{
    throw Failure(number, description);
}

// Builds the damaged-file message; an empty table name leaves out the table part, as readTable
// does for faults found before a table is chosen.
[[noreturn]] void damaged(const std::string &path, const std::string &table, const std::string &detail)
{
    std::string text = "El archivo " + quoted(path) + " está dañado";
    if (!table.empty())
        text += " (tabla " + quoted(table) + ")";
    fail(errors::ProviderFailure, text + ": " + detail + ".");
}

// Little-endian readers for the file's integers, independent of host byte order; le64 joins two
// le32 halves, low half first.
std::uint32_t le16(const unsigned char *p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t le32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint64_t le64(const unsigned char *p) { return std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32; }

// What the header tells readTable: only whether the file is Jet 3, which sets the page size the
// file length is checked against.
struct PageZero
{
    bool jet3 = false;
};

// Reads and checks the start of page 0. Throws naming the file.
PageZero inspectFile(const std::string &path, struct stat *info)
{
    // stat comes first so that a missing path, a folder and a special file each get their own
    // message before any open is tried.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // An empty path is reported as not found whatever errno stat set.
        if (errno == ENOENT || errno == ENOTDIR || path.empty())
            fail(errors::ProviderFailure, "No se encuentra el archivo " + quoted(path) + ".");
        fail(errors::ProviderFailure, "No se puede acceder al archivo " + quoted(path) + ".");
    }
    if (S_ISDIR(st.st_mode))
        fail(errors::ProviderFailure, quoted(path) + " es una carpeta, no un archivo de base de datos.");
    if (!S_ISREG(st.st_mode))
        fail(errors::ProviderFailure, quoted(path) + " no es un archivo normal de base de datos.");

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM)
            fail(errors::ProviderFailure, "No se puede leer el archivo " + quoted(path) + ": permiso denegado.");
        fail(errors::ProviderFailure, "No se puede abrir el archivo " + quoted(path) + ".");
    }
    // 0x18 bytes reach the four-byte version field at 0x14; the loop retries reads cut by a signal
    // and stops at end of file, so got can end short.
    std::array<unsigned char, 0x18> head {};
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);

    // Only a file that is empty on disk gets the empty-file message; a short or unreadable header
    // falls through to the not-Access message below.
    if (got == 0 && st.st_size == 0)
        fail(errors::ProviderFailure, "El archivo " + quoted(path) + " está vacío: no es una base de datos de Access.");
    static constexpr unsigned char magic[4] = {0x00, 0x01, 0x00, 0x00};
    // The 16-byte compares include the terminating NUL of each 15-character literal, so the
    // identifier must be followed by a zero byte.
    const bool jet = got == head.size() && std::memcmp(head.data(), magic, 4) == 0
        && (std::memcmp(head.data() + 4, "Standard Jet DB", 16) == 0
            || std::memcmp(head.data() + 4, "Standard ACE DB", 16) == 0);
    if (!jet)
        fail(errors::ProviderFailure, "El archivo " + quoted(path) + " no es una base de datos de Access (Jet/ACE).");
    // info is filled only once every check has passed; checkJetFile passes nullptr as it needs no
    // size.
    if (info)
        *info = st;
    PageZero page;
    // Any version other than Jet 3 is treated by readTable as having 4096-byte pages.
    page.jet3 = le32(head.data() + 0x14) == MDB_VER_JET3;
    return page;
}

// Deleters so that unique_ptr releases libmdb and glib objects on every exit path, including the
// throws from damaged().
struct HandleCloser
{
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
struct TableFreer
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};
struct GFreer
{
    void operator()(char *text) const { g_free(text); }
};

// Maps a libmdb column type to the kind the sink is told about, following how decodeField renders
// values: dates and replication IDs are Text, and OLE and any unlisted type fall to Binary.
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

// Days from 1970-01-01 to a civil date, inverted (proleptic Gregorian).
void civilFromDays(std::int64_t z, int &year, unsigned &month, unsigned &day)
{
    // Shifts the count so that each 400-year era of 146097 days begins on a March 1, putting any
    // leap day at the end of its year.
    z += 719468;
    // Floor division, so days before the shifted start fall into era -1 and below instead of
    // rounding toward zero.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March: 0 is March, and 10 and 11 are January and February of the
    // following civil year, which the year line adds back.
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = int(y + (month <= 2));
}

// A date/time value (days since 1899-12-30, the fraction being the time of
// day) as "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS", whatever the locale.
std::string dateText(double value)
{
    // Non-finite values and magnitudes beyond ten million days give an empty text instead of an
    // out-of-range year.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e7)
        return {};
    double whole = std::trunc(value);
    // The fraction is the time of day whatever the value's sign; rounding to the second can reach
    // 86400, which rolls over: 1.9999999 gives day 2 at 00:00:00.
    std::int64_t seconds = std::llround(std::fabs(value - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += 1.0;
    }
    int year = 0;
    unsigned month = 0, day = 0;
    // 25569 days separate 1899-12-30 from 1970-01-01; 25569.5 traces to 1970-01-01 12:00:00, while
    // a whole number prints the date alone.
    civilFromDays(std::int64_t(whole) - 25569, year, month, day);
    char text[48];
    if (seconds == 0)
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", year, month, day);
    else
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", year, month, day,
                      int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    return text;
}

// Decodes every live row of one opened table and hands it to a RowSink; readTable builds it after
// finding the table and reading its columns.
class TableReader
{
public:
    TableReader(const std::string &path, const std::string &tableName, MdbHandle *mdb, MdbTableDef *table)
        : m_path(path), m_name(tableName), m_mdb(mdb), m_table(table), m_jet3(mdb->f->jet_version == MDB_VER_JET3)
    {
    }

    void run(RowSink &sink);

private:
    [[noreturn]] void damage(const std::string &detail) const { damaged(m_path, m_name, detail); }
    void decodeText(const unsigned char *bytes, std::size_t size, std::string &out);
    void readLongValue(const unsigned char *field, std::size_t size, std::string &out);
    void decodeField(const MdbColumn &column, const MdbField &field, RawValue &value, std::string &text);

    // References to the caller's strings, used only for error messages; they must outlive the
    // reader, which readTable's own parameters do.
    const std::string &m_path;
    const std::string &m_name;
    MdbHandle *m_mdb;
    MdbTableDef *m_table;
    bool m_jet3;
    // Scratch for the raw bytes of a memo before decoding, reused across fields and rows.
    std::string m_longValue;
};

// Replaces out with the UTF-8 text of a field: Jet 4/ACE bytes go through appendJetText, Jet 3
// bytes through libmdb's converter.
void TableReader::decodeText(const unsigned char *bytes, std::size_t size, std::string &out)
{
    out.clear();
    if (!m_jet3) {
        appendJetText(bytes, size, out);
        return;
    }
    // Jet 3 text is in a code page: the library's converter knows it.
    // UTF-8 needs at most three bytes for one code page byte.
    out.resize(size * 3 + 4);
    // The limit leaves one byte of the buffer spare: 10 input bytes give a 34-byte buffer and a
    // limit of 33. A non-positive result leaves out empty.
    const int n = mdb_unicode2ascii(m_mdb, reinterpret_cast<const char *>(bytes), size, out.data(), out.size() - 1);
    out.resize(n > 0 ? std::size_t(n) : 0);
}

// Memo and OLE values live in the row (inline), on one other page, or in a
// chain of pages.
void TableReader::readLongValue(const unsigned char *field, std::size_t size, std::string &out)
{
    // Fields shorter than the 12-byte header yield an empty value, not an error.
    out.clear();
    if (size < std::size_t(memoOverhead))
        return;
    // The top two bits say where the data is; the low 30 bits give its length.
    const std::uint32_t lengthAndFlags = le32(field);
    const std::uint32_t length = lengthAndFlags & 0x3fffffff;
    // Inline: the data follows the header in the row itself, and its length comes from the field
    // size, not from the header.
    if (lengthAndFlags & 0x80000000u) {
        out.assign(reinterpret_cast<const char *>(field) + memoOverhead, size - memoOverhead);
        return;
    }
    int pageRow = int(le32(field + 4));
    void *buffer = nullptr;
    int offset = 0;
    std::size_t rowLength = 0;
    // Single page: the pointer names one row holding the whole value, copied at that row's own
    // length.
    if (lengthAndFlags & 0x40000000u) {
        if (mdb_find_pg_row(m_mdb, pageRow, &buffer, &offset, &rowLength) != 0)
            damage("no se encuentra la página de un valor largo");
        out.assign(static_cast<const char *>(buffer) + offset, rowLength);
        return;
    }
    // A chain takes no flags, so any set bit in the top byte is reported as an unknown format.
    if ((lengthAndFlags & 0xff000000u) != 0)
        damage("un valor largo tiene un formato desconocido");
    // Each chain row starts with a four-byte pointer to the next, 0 ending the chain, and its data
    // is appended until length bytes are gathered: length 10000 over rows of 4004 bytes takes
    // three rows, gathers 12000 bytes and is cut back to 10000.
    while (pageRow != 0 && out.size() < length) {
        if (mdb_find_pg_row(m_mdb, pageRow, &buffer, &offset, &rowLength) != 0 || rowLength <= 4)
            damage("no se encuentra una página de un valor largo");   // (an empty link could loop for ever)
        const auto *row = static_cast<const unsigned char *>(buffer) + offset;
        out.append(reinterpret_cast<const char *>(row) + 4, rowLength - 4);
        pageRow = int(le32(row));
    }
    // A chain that ends at pointer 0 before length bytes is damage, not a short value.
    if (out.size() < length)
        damage("un valor largo está incompleto");
    out.resize(length);
}

// Fills value and, for textual kinds, the per-column buffer text that value.text is set from; a
// Null field leaves value default-constructed.
void TableReader::decodeField(const MdbColumn &column, const MdbField &field, RawValue &value, std::string &text)
{
    // Reset first so nothing of this column's value from the previous row survives an early
    // return.
    value = RawValue {};
    if (column.col_type == MDB_BOOL) {
        // A Yes/No value is its null bit: set means Yes.
        value.kind = RawValue::Kind::Integer;
        // Yes comes out as -1 and No as 0, so a Yes/No column never yields Null.
        value.integer = field.is_null ? 0 : -1;
        return;
    }
    if (field.is_null)
        return;

    const int pageSize = int(m_mdb->fmt->pg_size);
    const int start = field.start;
    const int size = field.siz;
    // Field bounds are checked against the page buffer before any byte is read; run() has already
    // checked them against the row.
    if (start < 0 || size < 0 || start + size > pageSize)
        damage("una fila tiene un campo fuera de su página");
    const unsigned char *bytes = m_mdb->pg_buf + start;
    // Each fixed-width type demands at least its byte width, so a short field is reported as
    // damage instead of read past.
    auto need = [&](int n) {
        if (size < n)
            damage("un campo numérico es más corto que su tipo");
    };

    switch (column.col_type) {
    case MDB_BYTE:
        need(1);
        value.kind = RawValue::Kind::Integer;
        value.integer = bytes[0];
        return;
    case MDB_INT:
        need(2);
        value.kind = RawValue::Kind::Integer;
        // The cast to int16_t restores the sign: bytes FF FF give -1, not 65535.
        value.integer = std::int16_t(le16(bytes));
        return;
    case MDB_LONGINT:
    case MDB_COMPLEX:
        need(4);
        value.kind = RawValue::Kind::Integer;
        value.integer = std::int32_t(le32(bytes));
        return;
    case MDB_MONEY:
        need(8);
        value.kind = RawValue::Kind::Real;
        // Currency is a signed 64-bit count of ten-thousandths: a stored 123456 becomes 12.3456.
        value.real = double(std::int64_t(le64(bytes))) / 10000.0;
        return;
    case MDB_FLOAT: {
        need(4);
        const std::uint32_t bits = le32(bytes);
        float single = 0.0f;
        std::memcpy(&single, &bits, sizeof single);
        // Go through the shortest text of the single so that 0.1 stays 0.1.
        char digits[32];
        // Widened directly, 0.1f is 0.100000001490116…; its shortest text "0.1" parses back to the
        // double 0.1. If to_chars fails, the plain widening stays.
        const auto written = std::to_chars(digits, digits + sizeof digits, single);
        double widened = double(single);
        if (written.ec == std::errc())
            std::from_chars(digits, written.ptr, widened);
        value.kind = RawValue::Kind::Real;
        value.real = widened;
        return;
    }
    case MDB_DOUBLE: {
        need(8);
        // The bytes are assembled little-endian into an integer, then reinterpreted as the host's
        // double.
        const std::uint64_t bits = le64(bytes);
        value.kind = RawValue::Kind::Real;
        std::memcpy(&value.real, &bits, sizeof value.real);
        return;
    }
    case MDB_DATETIME: {
        need(8);
        const std::uint64_t bits = le64(bytes);
        double days = 0.0;
        std::memcpy(&days, &bits, sizeof days);
        // A date dateText cannot place gives Text with an empty string, not Null.
        text = dateText(days);
        value.kind = RawValue::Kind::Text;
        value.text = text;
        return;
    }
    case MDB_NUMERIC: {
        // At least 17 bytes are required before libmdb formats the value from the page at start.
        need(17);
        std::unique_ptr<char, GFreer> digits(mdb_numeric_to_string(m_mdb, start, column.col_scale, column.col_prec));
        const char *begin = digits ? digits.get() : "";
        const char *end = begin + std::strlen(begin);
        double number = 0.0;
        const auto parsed = std::from_chars(begin, end, number);
        // Only text that parses entirely as a double becomes Real; anything else, including a null
        // result from the library, is kept as Text.
        if (parsed.ec == std::errc() && parsed.ptr == end) {
            value.kind = RawValue::Kind::Real;
            value.real = number;
        } else {
            text.assign(begin, end);
            value.kind = RawValue::Kind::Text;
            value.text = text;
        }
        return;
    }
    case MDB_TEXT:
        decodeText(bytes, std::size_t(size), text);
        value.kind = RawValue::Kind::Text;
        value.text = text;
        return;
    case MDB_MEMO:
        // The memo's raw bytes gather in m_longValue first, then decode into text like a Text
        // field.
        readLongValue(bytes, std::size_t(size), m_longValue);
        decodeText(reinterpret_cast<const unsigned char *>(m_longValue.data()), m_longValue.size(), text);
        value.kind = RawValue::Kind::Text;
        value.text = text;
        return;
    case MDB_OLE:
        // OLE bytes are passed on undecoded, under the Text kind.
        readLongValue(bytes, std::size_t(size), text);
        value.kind = RawValue::Kind::Text;
        value.text = text;
        return;
    case MDB_REPID: {
        need(16);
        // Replication IDs take 16 bytes and are formatted by libmdb; a null result gives an empty
        // text.
        std::unique_ptr<char, GFreer> guid(mdb_uuid_to_string(m_mdb->pg_buf, start));
        text = guid ? guid.get() : "";
        value.kind = RawValue::Kind::Text;
        value.text = text;
        return;
    }
    default:
        // Any other type passes its raw bytes through as Text.
        text.assign(reinterpret_cast<const char *>(bytes), std::size_t(size));
        value.kind = RawValue::Kind::Text;
        value.text = text;
        return;
    }
}

// Tells the sink the columns and the declared row count, then walks the data pages once, cracking
// each live row and decoding every field into vectors that are refilled for every row.
void TableReader::run(RowSink &sink)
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

    // At least one MdbField even with no columns, so fields.data() points somewhere; with no
    // columns the scan below does not start.
    std::vector<MdbField> fields(columnCount == 0 ? 1 : columnCount);
    std::vector<RawValue> values(columnCount);
    std::vector<std::string> texts(columnCount);
    unsigned long rows = 0;

    // The scan of mdb_fetch_row, without its column binding (which would
    // format every value as text) and without cracking each row twice.
    const int rowCountOffset = m_mdb->fmt->row_count_offset;
    mdb_rewind_table(m_table);
    bool more = columnCount > 0 && mdb_read_next_dpg(m_table) != 0;
    while (more) {
        // The page's row count sits at the format's row_count_offset; each slot is then looked up
        // by its number.
        const int rowsOnPage = int(le16(m_mdb->pg_buf + rowCountOffset));
        for (int r = 0; r < rowsOnPage; ++r) {
            int start = 0;
            std::size_t length = 0;
            // Empty slots and slots whose lookup fails are skipped, as are deleted rows just
            // below.
            if (mdb_find_row(m_mdb, r, &start, &length) != 0 || length == 0)
                continue;
            if (start & deletedRowFlag)
                continue;
            // The flag bits are cleared only after the deleted check, which reads them.
            start &= offsetMask;
            // Like the library, skip a row that cannot be cracked; the row
            // count below tells whether anything was lost.
            if (mdb_crack_row(m_table, start, length, fields.data()) < 0)
                continue;
            for (unsigned i = 0; i < columnCount; ++i) {
                const MdbField &field = fields[i];
                // Each non-null field must lie inside its own row; decodeField then checks it
                // against the page.
                if (!field.is_null && (field.start < start || field.start + field.siz > start + int(length)))
                    damage("una fila tiene un campo fuera de sus límites");
                decodeField(*columns[i], field, values[i], texts[i]);
            }
            sink.row(values);
            ++rows;
        }
        more = mdb_read_next_dpg(m_table) != 0;
    }

    // A cut or damaged file gives fewer rows, with warnings on stderr at most.
    if (rows < m_table->num_rows)
        damage("la tabla declara " + std::to_string(m_table->num_rows) + " filas y solo se han podido leer "
               + std::to_string(rows));
}

} // namespace

// Checks only the header of page 0; the size and catalogue checks happen in readTable.
void checkJetFile(const std::string &path)
{
    inspectFile(path, nullptr);
}

void readTable(const std::string &path, const std::string &table, RowSink &sink)
{
    struct stat info {};
    const PageZero page = inspectFile(path, &info);
    // A 10000-byte Jet 4 file leaves 1808 bytes over whole 4096-byte pages and is rejected; so is
    // any file under three pages.
    const long pageSize = page.jet3 ? 2048 : 4096;
    if (info.st_size % pageSize != 0 || info.st_size < 3 * pageSize)
        damaged(path, {}, "su tamaño no corresponde a un número entero de páginas (¿está incompleto?)");

    std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(path.c_str(), MDB_NOFLAGS));
    if (!mdb)
        damaged(path, {}, "no se puede abrir como base de datos");

    // The library converts text to the character set named by MDBICONV
    // when that is set; this program wants UTF-8 whatever the environment.
    const char *target = mdb_target_charset(mdb.get());
    // The input converter is replaced only when the target is not UTF-8; if iconv_open fails, the
    // library's own converter stays.
    if (target && g_ascii_strcasecmp(target, "UTF-8") != 0 && g_ascii_strcasecmp(target, "UTF8") != 0) {
        const char *source = mdb->f->jet_version == MDB_VER_JET3 ? "CP1252" : "UCS-2LE";
        const iconv_t converter = iconv_open("UTF-8", source);
        if (converter != iconv_t(-1)) {
            if (mdb->iconv_in != iconv_t(-1))
                iconv_close(mdb->iconv_in);
            mdb->iconv_in = converter;
        }
    }

    if (!mdb_read_catalog(mdb.get(), MDB_TABLE))
        damaged(path, {}, "no se puede leer su catálogo de objetos");

    MdbCatalogEntry *found = nullptr;
    // The first pass wants the exact name and the second ignores ASCII case, so an exact match
    // wins over a case variant; only user tables count.
    for (int pass = 0; pass < 2 && !found; ++pass) {
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
            if (!entry || entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
                continue;
            const bool same = pass == 0 ? table == entry->object_name
                                        : g_ascii_strcasecmp(table.c_str(), entry->object_name) == 0;
            if (same) {
                found = entry;
                break;
            }
        }
    }
    if (!found)
        fail(errors::NoSuchTable, "La tabla " + quoted(table) + " no existe en el archivo " + quoted(path) + ".");

    std::unique_ptr<MdbTableDef, TableFreer> tableDef(mdb_read_table(found));
    if (!tableDef)
        damaged(path, table, "no se puede leer la definición de la tabla");
    // A column list whose length differs from the declared count is damage, since run() indexes
    // both by the same number.
    if (!mdb_read_columns(tableDef.get()) || tableDef->columns->len != tableDef->num_cols)
        damaged(path, table, "no se pueden leer las columnas de la tabla");

    TableReader reader(path, table, mdb.get(), tableDef.get());
    reader.run(sink);
}

} // namespace tolvex::jet
