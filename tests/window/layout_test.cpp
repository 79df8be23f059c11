#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/list_view.h"
#include "support/window_fixture.h"

using namespace tolvex;

namespace {

// Tree and list fill the client height; the list starts 15 twips inside the
// tree's right edge and takes the rest of the width (never less than 0).
void expectControlsLaidOut(const ForBds &w)
{
    EXPECT_EQ(w.Tw1->Top(), 0);
    EXPECT_EQ(w.Lw1->Top(), 0);
    EXPECT_EQ(w.Tw1->Left(), 0);
    EXPECT_EQ(w.Tw1->Width(), 2775);
    EXPECT_EQ(w.Lw1->Left(), 2760);
    EXPECT_EQ(w.Tw1->Height(), w.ScaleHeight());
    EXPECT_EQ(w.Lw1->Height(), w.ScaleHeight());
    EXPECT_EQ(w.Lw1->Width(), std::max(0, w.ScaleWidth() - 2775));
}

// A window of 9000 x 6000 twips, started up and laid out.
void startUpAt9000By6000(WindowFixture &f)
{
    f.startUp();
    f.window->setWidth(9000);
    f.window->setHeight(6000);
    QCoreApplication::processEvents();
}

}   // namespace

TEST(Layout, NormalWindowIsCentredAfterEveryChangeOfSize)
{
    struct Case
    {
        int width, height;
    };
    // Screen: 1024 x 768 px = 15360 x 11520 twips.
    const Case cases[] = {{10200, 7500}, {6000, 3000}, {2000, 1500}, {20000, 13500}, {15360, 11520}};
    WindowFixture f;
    f.startUp();   // no catalogue: one warning, then the working size
    f.host.messages.clear();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        f.window->setWidth(c.width);
        f.window->setHeight(c.height);
        QCoreApplication::processEvents();
        ForBds &w = *f.window;
        // The offscreen platform keeps its first placement of a window larger
        // than its own screen; the start-up tests cover the event path.
        w.Form_Resize();
        expectControlsLaidOut(w);
        // Within a pixel: positions are whole pixels.
        EXPECT_NEAR(w.Top(), (11520 - w.Height()) / 2.0, 7.5);
        EXPECT_NEAR(w.Left(), (15360 - w.Width()) / 2.0, 7.5);
        for (const auto &m : f.host.messages)
            ADD_FAILURE() << m.prompt.toStdString() << " | " << m.title.toStdString();
        f.host.messages.clear();
    }
}

TEST(Layout, MinimizeChangesNothingAndRestoreLaysOutAgain)
{
    WindowFixture f;
    startUpAt9000By6000(f);
    ForBds &w = *f.window;
    const QRect tree = w.Tw1->geometry();

    w.Tw1->setHeight(105);   // a layout now would undo this
    w.showMinimized();
    QCoreApplication::processEvents();
    if (w.WindowState() != tolvex::FormWindow::vbMinimized)
        GTEST_SKIP() << "this platform does not minimize windows (state " << w.WindowState() << ")";
    EXPECT_EQ(w.Tw1->Height(), 105);

    w.showNormal();
    QCoreApplication::processEvents();
    expectControlsLaidOut(w);
    EXPECT_EQ(w.Tw1->geometry(), tree);
}

TEST(Layout, MaximizeDoesNotMove)
{
    WindowFixture f;
    startUpAt9000By6000(f);
    ForBds &w = *f.window;
    w.showMaximized();
    QCoreApplication::processEvents();
    ASSERT_EQ(w.WindowState(), tolvex::FormWindow::vbMaximized);
    const QPoint maximizedAt = w.frameGeometry().topLeft();
    expectControlsLaidOut(w);
    w.Form_Resize();
    EXPECT_EQ(w.frameGeometry().topLeft(), maximizedAt);
}
