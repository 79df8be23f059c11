// The benchmark program. Runs offscreen unless told otherwise:
//
//   tolvex-bench [benchmark options]      the benchmarks, then a summary
//   tolvex-bench --peak-rss=FILE          one start-up; prints peak memory
//   tolvex-bench --caption-trace=FILE     one start-up; prints events/titles
//
// The summary gives the peak memory of a start-up on big-300000 (measured in
// a process of its own, so the other benchmarks do not count) and, per
// fixture, StartUp against RawRead.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <cstdio>
#include <map>

#include "bench_support.h"

namespace {

// Keeps the medians while printing as usual.
class Reporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> medians;   // seconds
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                medians[run.run_name.function_name] = run.GetAdjustedRealTime()
                                                      / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
};

// Measured first, while this process is still small (a process started by
// a bigger one may count that one's memory).
std::string peakRss(const char *program)
{
    const bench::Fixture *big = bench::fixture(QStringLiteral("big-300000"));
    if (big == nullptr)
        return "PeakRSS: skipped, big-300000.mdb is absent\n";
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromLocal8Bit(program), {QStringLiteral("--peak-rss=") + big->path});
    if (!child.waitForFinished(600000))
        return "PeakRSS: the measuring process did not finish\n";
    const QList<QByteArray> fields = child.readAllStandardOutput().simplified().split(' ');
    if (fields.size() < 5 || fields[3] != "1")
        return "PeakRSS: the start-up on big-300000 did not complete\n";
    return QStringLiteral("PeakRSS/big-300000: peak %1 MB during the start-up; %2 MB resident after it, "
                          "%4 MB once the search's texts are folded (%3 MB before it)\n")
        .arg(fields[0].toDouble() / 1024.0, 0, 'f', 1)
        .arg(fields[1].toDouble() / 1024.0, 0, 'f', 1)
        .arg(fields[2].toDouble() / 1024.0, 0, 'f', 1)
        .arg(fields[4].toDouble() / 1024.0, 0, 'f', 1)
        .toStdString();
}

}   // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    for (const QString &a : arguments) {
        if (a.startsWith(QLatin1String("--peak-rss=")))
            return bench::peakRssMode(a.section(u'=', 1));
        if (a.startsWith(QLatin1String("--caption-trace=")))
            return bench::captionTraceMode(a.section(u'=', 1));
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::string memory = peakRss(argv[0]);
    bench::registerWindowBenchmarks();
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::releaseSharedWindows();
    benchmark::Shutdown();

    std::printf("\nMedians of the repetitions, wall time.\n");
    std::fputs(memory.c_str(), stdout);
    for (const bench::Fixture &f : bench::fixtures()) {
        const std::string name = f.name.toStdString();
        const auto startUp = reporter.medians.find("StartUp/" + name);
        const auto raw = reporter.medians.find("RawRead/" + name);
        if (startUp == reporter.medians.end() || raw == reporter.medians.end() || raw->second <= 0)
            continue;
        std::printf("%-12s StartUp %9.3f ms  RawRead %9.3f ms  StartUp/RawRead %.2f\n", name.c_str(),
                    startUp->second * 1e3, raw->second * 1e3, startUp->second / raw->second);
    }
    return 0;
}
