// The --caption-trace mode: one start-up, watched from inside the process.
// It tells how long the window went without serving events, how often the
// title on screen changed and whether it ended at the working caption. Run
// it on a real display (scripts/bench.sh does, under Xvfb) to see the cost
// of the titles there.

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "bench_support.h"

using namespace tolvex;

namespace bench {

namespace {

// Longest gap between consecutive instants, seconds.
struct Gaps
{
    Clock::time_point last{};
    double longest = 0.0;
    long count = 0;
    void mark()
    {
        const auto now = Clock::now();
        if (count++ > 0)
            longest = std::max(longest, std::chrono::duration<double>(now - last).count());
        last = now;
    }
};

class TitleWatch : public QObject
{
public:
    QObject *tree = nullptr;
    Clock::time_point treeShown{};
    Gaps titles;
    bool loading = false;   // between the first and the last caption of the structure load
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::WindowTitleChange && loading)
            titles.mark();
        if (o == tree && e->type() == QEvent::Show && treeShown == Clock::time_point{})
            treeShown = Clock::now();
        return false;
    }
};

}   // namespace

int captionTraceMode(const QString &fixturePath)
{
    forgetDecodedFiles();
    Program program(fixturePath);
    ForBds &w = *program.window;

    // Served events: a timer that asks to run every millisecond runs only
    // when the window serves its events.
    Gaps served;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] { served.mark(); });

    TitleWatch watch;
    w.installEventFilter(&watch);
    watch.tree = w.Tw1;
    w.Tw1->installEventFilter(&watch);
    long captions = 0;
    Clock::time_point firstRow{}, lastRow{};
    const QString rowCaption = QStringLiteral("Cargando estructuras...");
    program.host.onCaption = [&](const QString &caption) {
        ++captions;
        const bool row = caption.startsWith(rowCaption);
        if (row && !watch.loading) {
            watch.loading = true;
            firstRow = Clock::now();
            watch.titles.mark();
        }
        if (row)
            lastRow = Clock::now();
        if (!row && watch.loading)
            watch.loading = false;
    };

    tick.start();
    const auto start = Clock::now();
    const bool ok = program.startUp();
    const double seconds = secondsSince(start);
    tick.stop();
    // The title shown catches up once the event loop runs.
    const auto settle = Clock::now();
    while (secondsSince(settle) < 0.1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    const double loadSeconds = std::chrono::duration<double>(lastRow - firstRow).count();
    const auto since = [&](Clock::time_point t) { return std::chrono::duration<double>(t - start).count(); };
    std::printf("caption trace on %s (platform %s)\n", qPrintable(fixturePath),
                qPrintable(QGuiApplication::platformName()));
    std::printf("  start-up                        %8.3f s%s\n", seconds, ok ? "" : "  (did not complete)");
    std::printf("  tree shown after                %8.3f s\n", since(watch.treeShown));
    std::printf("  first row of the structure load %8.3f s\n", since(firstRow));
    std::printf("  captions set                    %8ld\n", captions);
    std::printf("  structure load (captions)       %8.3f s\n", loadSeconds);
    std::printf("  titles shown during it          %8ld  (%.0f a second)\n", watch.titles.count,
                loadSeconds > 0 ? double(watch.titles.count) / loadSeconds : 0.0);
    std::printf("  longest time the title stood    %8.1f ms\n", watch.titles.longest * 1000.0);
    std::printf("  times events were served        %8ld\n", served.count);
    std::printf("  longest time without events     %8.1f ms\n", served.longest * 1000.0);
    std::printf("  title at the end                \"%s\"%s\n", qPrintable(w.windowTitle()),
                w.windowTitle() == WorkingCaption ? "" : "  (not the working caption)");
    return ok && w.windowTitle() == WorkingCaption ? 0 : 1;
}

}   // namespace bench
