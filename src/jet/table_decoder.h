#pragma once

// The table-level half of the read in process (in_process_read.cpp is the
// file level): the rows of one table, decoded from the file's pages.

#include "jet/jet_text.h"
#include "jet/mdb.h"
#include "jet/raw_table.h"
#include "jet/read_failures.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tolvex::jet {

struct HandleCloser
{
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};

// An open file: the library's handle and what the checks before it learnt.
struct JetFile
{
    std::string path;
    std::unique_ptr<MdbHandle, HandleCloser> mdb;
    std::uint64_t size = 0;   // bytes
    std::uint32_t pageCount = 0;
    const CodePage *codePage = nullptr;   // the code page of a Jet 3 file's text
};

class TableDecoder
{
public:
    TableDecoder(const JetFile &file, const std::string &tableName, MdbTableDef *table);

    // Calls row(fields) for every live row, in stored order; the fields
    // describe bytes of the page buffer. Returns the rows seen.
    unsigned long forEachRow(const std::function<void(const std::vector<MdbField> &)> &row);
    void run(RowSink &sink);
    void decodeField(const MdbColumn &column, const MdbField &field, RawValue &value, std::string &text);
    [[noreturn]] void damage(const std::string &detail) const { damaged(m_path, m_name, detail); }

private:
    std::vector<std::uint32_t> dataPages();
    // The steps of decodeField. The first two run for every value: inline,
    // defined in table_decoder.cpp, the one file that calls them.
    inline std::span<const unsigned char> fieldBytes(const MdbField &field) const;
    inline const unsigned char *fixedBytes(std::span<const unsigned char> bytes, std::size_t size) const;
    void decodeNumeric(const MdbColumn &column, int start, RawValue &value, std::string &text);
    void guidText(int start, std::string &text) const;
    void decodeText(const unsigned char *bytes, std::size_t size, std::string &out);
    void readLongValue(const unsigned char *field, std::size_t size, std::string &out);

    const JetFile &m_file;
    const std::string &m_path;
    const std::string &m_name;
    MdbHandle *m_mdb;
    MdbTableDef *m_table;
    const CodePage *m_codePage;
    std::string m_longValue;
};

}   // namespace tolvex::jet
