// The start-up sequence run many times in one process, on fresh windows and
// on the same window: the heap in use must not grow with the number of runs.
// (Under the sanitizer build the heap figures are the sanitizer's; there the
// leak check at exit is the judge.)

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "expected_cache.h"
#include "support/heap_in_use.h"
#include "support/window_fixture.h"

namespace {

std::size_t heapInUse()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return fixtures::heapInUse();
}

void freshStartUp(const std::vector<QStringList> &expected)
{
    WindowFixture f(QStringLiteral("demo.mdb"));
    f.host.keepCaptions = false;   // the record of captions would grow
    f.startUp();
    ASSERT_TRUE(f.window->Cargado);
    ASSERT_EQ(f.cacheRows().size(), expected.size());
    f.window->close();
}

}   // namespace

TEST(RepeatedStartUp, HeapDoesNotGrowWithTheNumberOfStartUps)
{
    const auto expected = expectedCache(QStringLiteral("demo.mdb"));
    // Warm-up: Qt's caches (fonts, styles, pictures) fill on first use.
    for (int i = 0; i < 3; ++i)
        freshStartUp(expected);
    [[maybe_unused]] const std::size_t before = heapInUse();
    constexpr int Runs = 8;
    for (int i = 0; i < Runs; ++i)
        freshStartUp(expected);
    [[maybe_unused]] const std::size_t afterFresh = heapInUse();

    // The same window run again and again.
    WindowFixture f(QStringLiteral("demo.mdb"));
    f.host.keepCaptions = false;
    f.startUp();
    f.window->Cargado = false;
    f.activateAgain();
    [[maybe_unused]] const std::size_t sameBefore = heapInUse();
    for (int i = 0; i < Runs; ++i) {
        f.window->Cargado = false;
        f.activateAgain();
        ASSERT_TRUE(f.window->Cargado);
    }
    EXPECT_EQ(f.cacheRows(), expected);
    [[maybe_unused]] const std::size_t sameAfter = heapInUse();

#ifdef TOLVEX_HEAP_FIGURES
    // A run on the same window keeps nothing: a leak of even one small
    // object per row (260 rows a run) would show as several kilobytes a run.
    // A fresh window that was shown and loaded leaves about 11 KB behind
    // whatever the number of rows (13 or 260), all of it still reachable
    // (the leak check finds nothing): the bound for fresh windows allows
    // that, not a growth with the rows.
    const auto growth = [](std::size_t a, std::size_t b) { return b > a ? double(b - a) : 0.0; };
    EXPECT_LT(growth(before, afterFresh) / Runs, 16384.0)
        << "fresh windows: " << before << " -> " << afterFresh << " bytes";
    EXPECT_LT(growth(sameBefore, sameAfter) / Runs, 4096.0)
        << "same window: " << sameBefore << " -> " << sameAfter << " bytes";
#endif
}
