#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "common/failure.h"
#include "controls/form_window.h"
#include "support/fake_host.h"

using namespace tolvex;

namespace {

// A window that records its events.
class ProbeForm : public FormWindow
{
public:
    using FormWindow::FormWindow;

    struct ResizeCall
    {
        int state;
        int scaleWidth;
        int scaleHeight;
    };
    QList<ResizeCall> resizes;
    int activations = 0;
    int depth = 0;
    int deepest = 0;
    std::function<void()> onResize;
    std::function<void()> onActivate;

protected:
    void Form_Resize() override
    {
        const Nesting n(*this);
        resizes.append({WindowState(), ScaleWidth(), ScaleHeight()});
        if (onResize)
            onResize();
    }
    void Form_Activate() override
    {
        const Nesting n(*this);
        ++activations;
        if (onActivate)
            onActivate();
    }

private:
    struct Nesting
    {
        explicit Nesting(ProbeForm &f) : form(f) { form.deepest = std::max(form.deepest, ++form.depth); }
        ~Nesting() { --form.depth; }
        ProbeForm &form;
    };
};

class FormWindowTest : public ::testing::Test
{
protected:
    FakeHost host;   // 15 twips per pixel
    ProbeForm form{host};

    void showForm()
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    QSize frame() const { return form.frameGeometry().size() - form.geometry().size(); }
};

TEST_F(FormWindowTest, CaptionReachesTheHostAndTheTitle)
{
    host.captions.clear();
    form.setCaption(QStringLiteral("Cargando bases..."));
    form.setCaption(QStringLiteral("Estructura de las tablas"));
    EXPECT_EQ(host.captions,
              (QStringList{QStringLiteral("Cargando bases..."), QStringLiteral("Estructura de las tablas")}));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Estructura de las tablas"));
    // Screen readers see a window of its own, named by the caption.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&form);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Window);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Estructura de las tablas"));
}

TEST_F(FormWindowTest, SizesAndPositionsRoundTripInTwips)
{
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        if (shown)
            showForm();

        form.setClientSize(9000, 6000);
        EXPECT_EQ(form.size(), QSize(600, 400));
        EXPECT_EQ(form.ScaleWidth(), 9000);
        EXPECT_EQ(form.ScaleHeight(), 6000);
        EXPECT_EQ(form.Width(), 9000 + 15 * frame().width());
        EXPECT_EQ(form.Height(), 6000 + 15 * frame().height());

        // Outer sizes: the frame is part of them, the client area is what is left.
        form.setWidth(7500);
        form.setHeight(4515);
        EXPECT_EQ(form.Width(), 7500);
        EXPECT_EQ(form.Height(), 4515);
        EXPECT_EQ(form.ScaleWidth(), 7500 - 15 * frame().width());
        EXPECT_EQ(form.ScaleHeight(), 4515 - 15 * frame().height());

        // Twips between pixels land on the nearest pixel.
        form.setWidth(7507);
        EXPECT_EQ(form.Width(), 7500);

        // A window larger than the screen is placed above and left of it.
        form.setLeft(-1500);
        form.setTop(-300.0);
        EXPECT_EQ(form.Left(), -1500);
        EXPECT_EQ(form.Top(), -300);
        form.setLeft(3000);
        EXPECT_EQ(form.Left(), 3000);
        EXPECT_EQ(form.Top(), -300);
        EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(200, -20));
    }
}

TEST_F(FormWindowTest, StateChangesRaiseResize)
{
    form.setClientSize(6000, 4500);
    showForm();
    EXPECT_EQ(form.WindowState(), FormWindow::vbNormal);
    ASSERT_FALSE(form.resizes.isEmpty());   // showing the window lays it out

    const struct
    {
        Qt::WindowState qt;
        int state;
    } states[] = {
        {Qt::WindowMaximized, FormWindow::vbMaximized},
        {Qt::WindowMinimized, FormWindow::vbMinimized},
        {Qt::WindowFullScreen, FormWindow::vbMaximized},
        {Qt::WindowNoState, FormWindow::vbNormal},
    };
    for (const auto &s : states) {
        SCOPED_TRACE(s.qt);
        form.resizes.clear();
        form.setWindowState(s.qt);
        QCoreApplication::processEvents();
        EXPECT_EQ(form.WindowState(), s.state);
        ASSERT_FALSE(form.resizes.isEmpty());
        EXPECT_EQ(form.resizes.last().state, s.state);
    }
    EXPECT_EQ(form.ScaleWidth(), 6000);
    EXPECT_EQ(form.ScaleHeight(), 4500);
}

TEST_F(FormWindowTest, HiddenWindowTakesItsStateWhenShown)
{
    form.setWindowState(Qt::WindowMaximized);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.WindowState(), FormWindow::vbMaximized);
    showForm();
    EXPECT_EQ(form.WindowState(), FormWindow::vbMaximized);
}

// A Resize routine that enforces a minimum height sizes the window itself;
// that resize must not run the routine inside itself, but it must be seen.
TEST_F(FormWindowTest, ResizeCausedByResizeIsNotNested)
{
    showForm();
    form.onResize = [&] {
        if (form.WindowState() != FormWindow::vbMinimized && form.Height() < 3000)
            form.setHeight(3000);
    };
    form.resizes.clear();
    form.setHeight(1500);
    QCoreApplication::processEvents();

    EXPECT_EQ(form.deepest, 1);
    EXPECT_EQ(form.Height(), 3000);
    ASSERT_GE(form.resizes.size(), 2);
    EXPECT_EQ(form.resizes.last().scaleHeight, 3000 - 15 * frame().height());
}

TEST_F(FormWindowTest, ActivationRaisesActivateOnce)
{
    // A message box shown from Activate gives the activation back when it
    // closes; that must not run Activate inside itself.
    form.onActivate = [&] {
        QEvent again(QEvent::WindowActivate);
        QApplication::sendEvent(&form, &again);
    };
    showForm();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.activations, 1);
    EXPECT_EQ(form.deepest, 1);
}

TEST_F(FormWindowTest, FocusComingBackIsNoNewActivation)
{
    showForm();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QCoreApplication::processEvents();
    ASSERT_EQ(form.activations, 1);

    // Focus back from a message box or another program, after Activate ended.
    QEvent back(QEvent::WindowActivate);
    QApplication::sendEvent(&form, &back);
    EXPECT_EQ(form.activations, 1);

    // Shown again, the window is activated again.
    form.hide();
    showForm();
    form.activateWindow();
    QApplication::sendEvent(&form, &back);
    EXPECT_EQ(form.activations, 2);
}

TEST_F(FormWindowTest, HourglassCoversTheWindowAndItsControls)
{
    QWidget child(&form);
    form.setMousePointer(FormWindow::vbHourglass);
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(child.cursor().shape(), Qt::WaitCursor);

    form.setMousePointer(FormWindow::vbDefault);
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(child.cursor().shape(), Qt::ArrowCursor);

    EXPECT_THROW(form.setMousePointer(99), tolvex::Failure);
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(child.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(FormWindowTest, PopupMenuDoesNotWait)
{
    showForm();
    QMenu menu(&form);
    menu.addAction(QStringLiteral("Lista"));
    form.PopupMenu(&menu);   // returns at once: a blocking menu would hang here
    EXPECT_TRUE(menu.isVisible());
    menu.close();
    form.PopupMenu(nullptr);
}

}   // namespace
