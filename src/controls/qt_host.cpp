#include "controls/qt_host.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <time.h>

namespace {

// A style is the sum of a button set, an icon (16, 32, 48, 64) and the
// default button (0, 256, 512 for the first, second, third). The program
// shows two sets: OK (0) and Abort, Retry, Ignore (2).
struct ButtonSet
{
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton escape;   // also the answer when the box is closed
};

ButtonSet buttonSet(int style)
{
    if ((style & 0x7) == 2)
        return {{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::Abort};
    return {{QMessageBox::Ok}, QMessageBox::Ok};
}

QMessageBox::Icon icon(int style)
{
    switch (style & 0x70) {
    case 16:
        return QMessageBox::Critical;
    case 32:
        return QMessageBox::Question;
    case 48:
        return QMessageBox::Warning;
    case 64:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int reply(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return Host::Ok;
    case QMessageBox::Abort:
        return Host::Abort;
    case QMessageBox::Retry:
        return Host::Retry;
    case QMessageBox::Ignore:
        return Host::Ignore;
    default:
        return 0;
    }
}

QScreen *screen()
{
    return QGuiApplication::primaryScreen();
}

// A steady clock in milliseconds, read once or twice per catalogue row: the
// coarse clock is enough for frames and costs a few nanoseconds.
qint64 nowMs()
{
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0)
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 + 1;
#endif
    return QDeadlineTimer::current().deadline() + 1;
}

}   // namespace

QtHost::QtHost(QWidget *dialogParent) : m_parent(dialogParent) {}

QtHost::~QtHost() = default;

namespace {

QString spanishCaption(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return QStringLiteral("Aceptar");
    case QMessageBox::Abort:
        return QStringLiteral("&Anular");
    case QMessageBox::Retry:
        return QStringLiteral("&Reintentar");
    case QMessageBox::Ignore:
        return QStringLiteral("&Omitir");
    default:
        return {};   // keep the toolkit's own text
    }
}

}   // namespace

int QtHost::msgBox(const QString &prompt, int style, const QString &title)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(prompt);
    box.setIcon(icon(style));

    const ButtonSet set = buttonSet(style);
    QMessageBox::StandardButtons all;
    for (QMessageBox::StandardButton b : set.buttons)
        all |= b;
    box.setStandardButtons(all);
    const int defaultIndex = (style >> 8) & 0x3;
    box.setDefaultButton(set.buttons.value(defaultIndex, set.buttons.first()));
    box.setEscapeButton(set.escape);
    // The program speaks Spanish whatever the desktop's language.
    for (QMessageBox::StandardButton b : set.buttons) {
        QAbstractButton *button = box.button(b);
        if (button != nullptr && !spanishCaption(b).isEmpty())
            button->setText(spanishCaption(b));
    }

    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (clicked == nullptr)
        return reply(set.escape);
    const int answer = reply(box.standardButton(clicked));
    return answer != 0 ? answer : reply(set.escape);
}

void QtHost::yield()
{
    if (m_served != 0 && nowMs() - m_served < FrameMs)
        return;
    QCoreApplication::processEvents();
    m_served = nowMs();
}

void QtHost::showCaption(QWidget &window, const QString &caption)
{
    if (m_titleWindow != &window)
        flushCaption();   // another window's title goes first
    m_titleWindow = &window;
    m_title = caption;
    m_titleHeld = true;
    const qint64 since = m_titleShown != 0 ? nowMs() - m_titleShown : FrameMs;
    if (since >= FrameMs) {
        flushCaption();
        return;
    }
    if (!m_titleTimer) {
        m_titleTimer = std::make_unique<QTimer>();
        m_titleTimer->setSingleShot(true);
        m_titleTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_titleTimer.get(), &QTimer::timeout, m_titleTimer.get(), [this] { flushCaption(); });
    }
    if (!m_titleTimer->isActive())
        m_titleTimer->start(int(FrameMs - since));
}

void QtHost::flushCaption()
{
    if (m_titleTimer)
        m_titleTimer->stop();
    if (!m_titleHeld)
        return;
    m_titleHeld = false;
    if (m_titleWindow)
        m_titleWindow->setWindowTitle(m_title);
    m_titleShown = nowMs();
}

void QtHost::serveEventsDuring(const std::function<void()> &work)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // One piece of work at a time: work asked for by an event served
    // meanwhile runs in place.
    if (m_working || dispatcher == nullptr) {
        work();
        return;
    }
    m_working = true;
    std::atomic<bool> done = false;
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            done.store(true, std::memory_order_release);
            dispatcher->wakeUp();
        });
    } catch (const std::system_error &) {
        m_working = false;
        work();   // no thread to be had: run it here
        return;
    }
    while (!done.load(std::memory_order_acquire))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    m_working = false;
    m_served = nowMs();
    if (failure)
        std::rethrow_exception(failure);
}

QString QtHost::programFolder() const
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QSize QtHost::screenTwips() const
{
    const QScreen *s = screen();
    if (s == nullptr)
        return {};
    const QSize px = s->size();
    return {int(std::lround(px.width() * twipsPerPixelX())), int(std::lround(px.height() * twipsPerPixelY()))};
}

double QtHost::twipsPerPixelX() const
{
    const QScreen *s = screen();
    const double dpi = s != nullptr ? s->logicalDotsPerInchX() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

double QtHost::twipsPerPixelY() const
{
    const QScreen *s = screen();
    const double dpi = s != nullptr ? s->logicalDotsPerInchY() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}
