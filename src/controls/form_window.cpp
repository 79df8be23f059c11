#include "controls/form_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QResizeEvent>
#include <algorithm>

#include "controls/control_errors.h"
#include "controls/host.h"

namespace tolvex {

namespace {

// Sets a flag for the lifetime of the guard.
class FlagGuard
{
public:
    explicit FlagGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &m_flag;
};

// Screen readers take a plain top-level widget for a filler inside some
// other window; a form is a window of its own, named by its caption.
QAccessibleInterface *accessibleForm(const QString &className, QObject *object)
{
    auto *form = qobject_cast<FormWindow *>(object);
    if (form == nullptr || className != QLatin1String(FormWindow::staticMetaObject.className()))
        return nullptr;
    return new QAccessibleWidget(form, QAccessible::Window);
}

}   // namespace

FormWindow::FormWindow(Host &host, QWidget *parent) : QWidget(parent, Qt::Window), m_host(host), m_twips(host)
{
    static const bool accessible = [] {
        QAccessible::installFactory(accessibleForm);
        return true;
    }();
    (void)accessible;
}

FormWindow::~FormWindow() = default;

void FormWindow::setCaption(const QString &caption)
{
    m_host.showCaption(*this, caption);
}

void FormWindow::setCaption(const QString &head, const QString &tail)
{
    m_host.showCaption(*this, head, tail);
}

QSize FormWindow::frameExtra() const
{
    // Before the window is on screen, or on a platform without decorations,
    // the frame is empty and the outer size is the client size.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {std::max(0, outer.width() - inner.width()), std::max(0, outer.height() - inner.height())};
}

int FormWindow::Height() const
{
    return m_twips.toTwipsY(height() + frameExtra().height());
}
int FormWindow::Width() const
{
    return m_twips.toTwipsX(width() + frameExtra().width());
}
int FormWindow::Top() const
{
    return m_twips.toTwipsY(frameGeometry().y());
}
int FormWindow::Left() const
{
    return m_twips.toTwipsX(frameGeometry().x());
}

void FormWindow::setHeight(int twips)
{
    resize(width(), std::max(0, m_twips.toPixelsY(twips) - frameExtra().height()));
}

void FormWindow::setWidth(int twips)
{
    resize(std::max(0, m_twips.toPixelsX(twips) - frameExtra().width()), height());
}

// move() places a window by its frame's top-left corner.
void FormWindow::setTop(double twips)
{
    move(frameGeometry().x(), m_twips.toPixelsY(twips));
}

void FormWindow::setLeft(double twips)
{
    move(m_twips.toPixelsX(twips), frameGeometry().y());
}

int FormWindow::ScaleHeight() const
{
    return m_twips.toTwipsY(height());
}
int FormWindow::ScaleWidth() const
{
    return m_twips.toTwipsX(width());
}

void FormWindow::setClientSize(int widthTwips, int heightTwips)
{
    resize(std::max(0, m_twips.toPixelsX(widthTwips)), std::max(0, m_twips.toPixelsY(heightTwips)));
}

int FormWindow::WindowState() const
{
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        return vbMinimized;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return vbMaximized;
    return vbNormal;
}

void FormWindow::setMousePointer(int pointer)
{
    switch (pointer) {
    case vbDefault:
        unsetCursor();
        break;
    case vbHourglass:
        // Child widgets without a cursor of their own show the window's.
        setCursor(Qt::WaitCursor);
        break;
    default:
        throwInvalidValue();
    }
}

void FormWindow::PopupMenu(QMenu *menu)
{
    if (menu != nullptr)
        menu->popup(QCursor::pos());
}

bool FormWindow::event(QEvent *event)
{
    if (event->type() == QEvent::Show)
        m_activateOnShow = true;
    const bool result = QWidget::event(event);
    // Activate belongs to the window being shown and made active. Focus that
    // comes back from a message box or from another program is no new
    // activation: otherwise a warning shown at start-up would come back after
    // every dismissal, for ever.
    if (event->type() == QEvent::WindowActivate && m_activateOnShow && !m_inActivate) {
        m_activateOnShow = false;
        const FlagGuard busy(m_inActivate);
        Form_Activate();
    }
    return result;
}

void FormWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    raiseResize();
}

void FormWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        raiseResize();
}

void FormWindow::raiseResize()
{
    if (m_inResize) {
        m_resizeAgain = true;
        return;
    }
    const FlagGuard busy(m_inResize);
    // A routine that keeps resizing the window (a size the desktop refuses)
    // must not hold the event loop: a few passes at most.
    for (int pass = 0; pass < 4; ++pass) {
        m_resizeAgain = false;
        Form_Resize();
        if (!m_resizeAgain)
            break;
    }
    m_resizeAgain = false;
}

}   // namespace tolvex
