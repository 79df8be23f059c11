/*
 * Drives the fixture's window through load, show and activation, waiting on the event loop, and
 * reads the window's cache grid back as lists of texts.
 */
#include "support/window_fixture.h"

#include <QCoreApplication>
#include <QTest>

#include "jet/read_table.h"

WindowFixture::WindowFixture(const QString &fixture)
    : folder(fixture), host(folder.folder()), window(std::make_unique<tolvex::ForBds>(host))
{
    // The reader program is set before any load can read the catalogue.
    tolvex::jet::setReaderProgram(TOLVEX_JET_READER);
    // Drops the caption set while the window was built, so captions holds only those of the test.
    captions.clear();   // the window's own caption
}

void WindowFixture::startUp()
{
    window->Form_Load();
    window->show();
    window->activateWindow();
    // The start-up runs inside the activation event (a test may close the
    // window during it).
    if (!QTest::qWaitFor([this] { return window->isActiveWindow() || window->isHidden(); }))
        ADD_FAILURE() << "the window was never activated";
    // Serves the events left after activation, such as the Resize events.
    QCoreApplication::processEvents();
}

void WindowFixture::activateAgain()
{
    window->Form_Activate();
    QCoreApplication::processEvents();
}

std::vector<QStringList> WindowFixture::cacheRows() const
{
    std::vector<QStringList> rows;
    // Row 0 is left out: a grid of 2 rows gives one list.
    for (int r = 1; r < window->MhDat.Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < window->MhDat.Cols(); ++c)
            cells << window->MhDat.TextMatrix(r, c);
        rows.push_back(cells);
    }
    return rows;
}
