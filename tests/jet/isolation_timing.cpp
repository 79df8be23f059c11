// What reading through the reader program costs over reading in process:
// readTable on a big file both ways, alternately, and the medians. Prints only.
//
//   isolation_timing [file.mdb [runs]]   (default: the shared big-300000.mdb, 7)

#include "jet/read_table.h"
#include "common/failure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tolvex::jet;

namespace {

struct Counting : RowSink
{
    std::size_t rows = 0, bytes = 0;
    void columns(const std::vector<ColumnInfo> &) override {}
    void row(const std::vector<RawValue> &values) override
    {
        ++rows;
        for (const RawValue &v : values)
            bytes += v.text.size();
    }
};

// Sorts its own copy and averages the middle pair on even counts: {3,1,2,4} sorts to 1,2,3,4 and
// gives (2+3)/2 = 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}   // namespace

int main(int argc, char **argv)
{
    const std::string path = argc > 1 ? argv[1] : TOLVEX_SHARED_FIXTURES "/big-300000.mdb";
    // atoi gives 0 for text that is not a number, and max(1, …) still keeps one run, so median
    // never gets an empty vector.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::vector<double> here, there;
    std::size_t rows = 0;
    try {
        for (int i = 0; i < runs; ++i) {
            // Each run times both ways back to back, so a change in machine load falls on both.
            for (const bool isolated : {false, true}) {
                // An empty name is the in-process case, TOLVEX_JET_READER the reader program.
                setReaderProgram(isolated ? TOLVEX_JET_READER : "");
                Counting sink;
                const auto start = std::chrono::steady_clock::now();
                readTable(path, "TABLAS", sink);
                const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                (isolated ? there : here).push_back(s);
                // Only the last read's count is kept, for the report.
                rows = sink.rows;
            }
        }
    } catch (const tolvex::Failure &failure) {
        std::printf("Failure %d: %s\n", failure.number(), failure.what());
        return 1;
    }
    const double a = median(here), b = median(there);
    std::printf("%s: %zu rows, median of %d runs\n", path.c_str(), rows, runs);
    std::printf("  in process            %7.3f s\n", a);
    // Relative to the in-process median: a = 2.0 and b = 2.5 print +0.500 s, +25.0 %.
    std::printf("  through the reader    %7.3f s   (+%.3f s, %+.1f %%)\n", b, b - a, (b - a) / a * 100.0);
    return 0;
}
