// Coverage-guided fuzzing of the whole catalogue read, in process: the bytes
// become the catalogue file; it is opened, both queries of the loads run,
// and every value is read the way the loads read it. A tolvex::Failure is a
// good answer; a crash, a sanitizer report or a hang is a fault.
//
// Built and run by fuzz/run.sh.

#include "catalogue/catalogue_schema.h"
#include "catalogue/provider/connection.h"
#include "catalogue/provider/connection_string.h"
#include "catalogue/provider/recordset.h"
#include "common/failure.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string folder()
{
    if (const char *dir = std::getenv("TOLVEX_FUZZ_DIR"))
        return dir;
    return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

// What the loads do with a value: its text, whether it is Null, whether it is set.
std::size_t readValue(const tolvex::provider::Recordset &rs, const char *column)
{
    std::size_t seen = 0;
    try {
        const tolvex::provider::Value value = rs.field(column);
        seen += value.toText().size();
        seen += value.isNull();
        seen += value.isSet();
    } catch (const tolvex::Failure &) {
        // a missing column, a text that is no flag: the step dialog's business
    }
    return seen;
}

void readAll(tolvex::provider::Recordset &rs, const char *const *columns, std::size_t count)
{
    volatile std::size_t sink = 0;
    if (rs.recordCount() <= 0)
        return;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        for (std::size_t i = 0; i < count; ++i)
            sink = sink + readValue(rs, columns[i]);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A new name for every input: nothing may take a file for one read before.
    static unsigned long serial = 0;
    const std::string path = folder() + "/tolvex-fuzz-" + std::to_string(getpid()) + "-" + std::to_string(serial++)
                             + ".mdb";
    if (FILE *file = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        std::abort();
    }
    try {
        tolvex::provider::Connection connection;
        connection.open(tolvex::provider::buildConnectionString(tolvex::schema::ProviderName, path));
        tolvex::provider::Recordset grouped;
        grouped.open(tolvex::schema::GroupedQuery, connection);
        readAll(grouped, tolvex::ColumnNames.data(), 2);
        tolvex::provider::Recordset full;
        full.open(tolvex::schema::FullQuery, connection);
        readAll(full, tolvex::ColumnNames.data(), tolvex::ColumnCount);
    } catch (const tolvex::Failure &) {
    }
    std::remove(path.c_str());
    return 0;
}
