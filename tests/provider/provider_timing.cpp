// Times the catalogue path on a big file: read the table, run the program's
// two queries, read every value as text. Prints only; not a test.
//
//   provider_timing [file.mdb [repetitions]]   (default: the shared big-300000.mdb, 5)
//
// Each stage shows the best wall time over the repetitions, and the CPU time
// of that same run, so a busy machine disturbs the figures less.

#include "catalogue/provider/catalogue_data.h"
#include "catalogue/catalogue_schema.h"
#include "catalogue/provider/connection.h"
#include "catalogue/provider/connection_string.h"
#include "jet/read_table.h"
#include "catalogue/provider/recordset.h"
#include "common/failure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

using namespace tolvex::provider;
namespace jet = tolvex::jet;

namespace {

// Starts timing when constructed; assigning {} restarts it. elapsed gives wall seconds from
// steady_clock and processor seconds from std::clock.
struct Stopwatch
{
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
    std::pair<double, double> elapsed() const
    {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
                double(std::clock() - cpu) / CLOCKS_PER_SEC};
    }
};

// Keeps one entry per stage number, and the map prints the entries in that order.
struct Best
{
    std::map<int, std::pair<std::string, std::pair<double, double>>> stages;
    void note(int order, const std::string &name, std::pair<double, double> t)
    {
        // try_emplace inserts only the first note. Later notes replace both times together, and
        // only when the wall time is strictly lower, so the CPU figure always comes from the same
        // run. For example, runs of 1.2 s wall / 1.0 s cpu and then 1.1 / 1.3 keep 1.1 / 1.3.
        auto [it, added] = stages.try_emplace(order, name, t);
        if (!added && t.first < it->second.second.first)
            it->second.second = t;
    }
};

// Ignores the columns and only counts the rows, so stage 0 measures the Jet reader with nothing
// stored.
struct CountingSink : jet::RowSink
{
    std::size_t rows = 0;
    void columns(const std::vector<jet::ColumnInfo> &) override {}
    void row(const std::vector<jet::RawValue> &) override { ++rows; }
};

// Converts each named field of every row to text; the summed lengths are reported as bytes of
// text.
std::size_t readAll(Recordset &rs, const char *const *names, int count)
{
    std::size_t bytes = 0;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        for (int i = 0; i < count; ++i)
            bytes += rs.field(names[i]).toText().size();
    return bytes;
}

}   // namespace

int main(int argc, char **argv)
{
    const std::string path = argc > 1 ? argv[1] : TOLVEX_SHARED_FIXTURES "/big-300000.mdb";
    // atoi gives 0 for text that is not a number, so max keeps at least one repetition.
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // The grouped query's third column answers to the name Expr1002.
    static const char *const groupNames[] = {"TAB_BAS", "TAB_NOM", "Expr1002"};
    static const char *const fieldNames[] = {"TAB_ID",  "TAB_BAS", "TAB_NOM", "TAB_CAM", "TAB_DES",
                                             "TAB_TIP", "TAB_LON", "TAB_NUL", "TAB_CER", "TAB_VAL",
                                             "TAB_IND", "TAB_FOR", "TAB_ORD"};
    Best best;
    std::size_t rows = 0, groups = 0, bytes = 0;
    try {
        for (int round = 0; round < repetitions; ++round) {
            Stopwatch watch;
            CountingSink sink;
            jet::readTable(path, "TABLAS", sink);
            // Runs before forgetDecodedFiles and outside the total stopwatch.
            best.note(0, "readTable alone (not part of the total)", watch.elapsed());

            // Each round reads the file afresh, as a new process would.
            forgetDecodedFiles();
            const Stopwatch total;
            Connection connection;
            connection.open(connectionString(path));
            // Restarted so that stage 1 leaves out the opening.
            watch = {};
            connection.loadTable("TABLAS");
            best.note(1, "read into the SQL engine", watch.elapsed());

            watch = {};
            Recordset grouped;
            grouped.open(tolvex::schema::GroupedQuery, connection);
            best.note(2, "GROUP BY query", watch.elapsed());
            watch = {};
            bytes = readAll(grouped, groupNames, 3);
            best.note(3, "  its values as text", watch.elapsed());

            watch = {};
            Recordset sorted;
            sorted.open(tolvex::schema::FullQuery, connection);
            best.note(4, "ORDER BY query", watch.elapsed());
            watch = {};
            bytes += readAll(sorted, fieldNames, 13);
            best.note(5, "  its values as text", watch.elapsed());
            best.note(6, "total, open to last value", total.elapsed());
            // Row and group counts come from the last round only.
            rows = std::size_t(sorted.recordCount());
            groups = std::size_t(grouped.recordCount());
        }
    } catch (const tolvex::Failure &failure) {
        // Any failure ends the run with status 1 and prints no table.
        std::printf("Failure %d: %s\n", failure.number(), failure.what());
        return 1;
    }
    std::printf("%s: %zu rows, %zu groups, %zu bytes of text; best of %d\n", path.c_str(), rows, groups, bytes,
                repetitions);
    for (const auto &[order, stage] : best.stages)
        std::printf("  %-42s %6.3f s wall  %6.3f s cpu\n", stage.first.c_str(), stage.second.first,
                    stage.second.second);
    return 0;
}
