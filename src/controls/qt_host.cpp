#include "controls/qt_host.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <exception>
#include <system_error>
#include <thread>
#include <time.h>
#ifdef _WIN32
#include <windows.h>
#endif

namespace tolvex {

namespace {

// A style is the sum of a button set, an icon (16, 32, 48, 64) and the
// default button (0, 256, 512 for the first, second, third). The program
// shows two sets: OK (0) and Abort, Retry, Ignore (2).
struct ButtonSet
{
    QList<QMessageBox::StandardButton> buttons;   // in the order they are shown
    // Escape's answer, also when the box is closed; none: the box must be
    // answered with a button, as Windows' own box with these buttons.
    QMessageBox::StandardButton escape;
};

ButtonSet buttonSet(int style)
{
    if ((style & 0x7) == 2)
        return {{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::NoButton};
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
#ifdef _WIN32
    // The tick count (10 to 16 ms steps) is read from memory the system
    // keeps up to date; the performance counter costs a hundred times more
    // under Wine.
    return qint64(GetTickCount64()) + 1;
#else
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0)
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 + 1;
#endif
    return QDeadlineTimer::current().deadline() + 1;
#endif
}

}   // namespace

QtHost::QtHost(QWidget *dialogParent) : m_parent(dialogParent) {}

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

    // The buttons keep the set's order on every platform (a button box
    // orders standard buttons by the desktop's rules), and speak Spanish
    // whatever the desktop's language. A set without an escape answer has
    // no escape button: Escape does nothing and the box cannot be closed
    // (on Windows its close box is disabled), as the system's own box.
    const ButtonSet set = buttonSet(style);
    QList<QPushButton *> shown;
    for (QMessageBox::StandardButton b : set.buttons) {
        if (b == set.escape) {
            QPushButton *button = box.addButton(b);
            button->setText(spanishCaption(b));
            shown << button;
        } else {
            shown << box.addButton(spanishCaption(b), QMessageBox::ActionRole);
        }
    }
    const int defaultIndex = (style >> 8) & 0x3;
    box.setDefaultButton(shown.value(defaultIndex, shown.first()));
    if (set.escape != QMessageBox::NoButton)
        box.setEscapeButton(box.button(set.escape));

    box.exec();
    const qsizetype chosen = shown.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    if (chosen < 0)   // ended without a button (the escape answer, else the default)
        return reply(set.escape != QMessageBox::NoButton ? set.escape : set.buttons.value(defaultIndex));
    return reply(set.buttons[chosen]);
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
    showCaption(window, caption, QString());
}

void QtHost::showCaption(QWidget &window, const QString &head, const QString &tail)
{
    if (m_titleWindow != &window)
        flushCaption();   // another window's title goes first
    m_titleWindow = &window;
    // Kept apart: most captions of a load are never shown.
    m_title = head;
    m_titleTail = tail;
    m_titleHeld = true;
    if (titleFrameOver()) {
        flushCaption();
        return;
    }
    // A caption held back is shown by a clock that ticks once a frame for as
    // long as captions keep coming, and stops once its ticks have found none
    // for a second. It is not stopped and started again each frame, nor at
    // each pause of a load: on Windows a timer this short is a multimedia
    // timer, whose thread the system may end with the last timer and start
    // again with the next (under Wine, a new thread and a megabyte of fresh
    // stack each time).
    if (!m_titleTimer) {
        m_titleTimer = std::make_unique<QTimer>();
        m_titleTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_titleTimer.get(), &QTimer::timeout, m_titleTimer.get(), [this] { captionTick(); });
    }
    m_idleTicks = 0;
    if (!m_titleTimer->isActive())
        m_titleTimer->start(FrameMs);
}

void QtHost::captionTick()
{
    if (!m_titleHeld) {
        if (++m_idleTicks >= 1000 / FrameMs)
            m_titleTimer->stop();
    } else if (titleFrameOver()) {
        flushCaption();
    }
    // else shown less than a frame ago: the next tick shows it.
}

bool QtHost::titleFrameOver() const
{
    return m_titleShown == 0 || nowMs() - m_titleShown >= FrameMs;
}

bool QtHost::captionClockRunning() const
{
    return m_titleTimer && m_titleTimer->isActive();
}

void QtHost::flushCaption()
{
    if (!m_titleHeld)
        return;
    m_titleHeld = false;
    if (m_titleWindow)
        m_titleWindow->setWindowTitle(m_title + m_titleTail);
    m_titleShown = nowMs();
}

// The thread that runs the work of serveEventsDuring, one piece at a time.
// It is started once and kept: a load runs two queries, and under Wine a
// new thread costs milliseconds (every loaded DLL hears of its start and
// of its end).
class QtHost::Worker
{
public:
    Worker() : m_thread([this] { serve(); }) {}
    ~Worker()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Hands over a piece of work; the previous one is over.
    void start(std::function<void()> work)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_work = std::move(work);
            m_busy = true;
        }
        m_wake.notify_all();
    }

    // Waits until the piece of work has returned.
    void waitUntilIdle()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_busy; });
    }

private:
    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_work; });
            if (m_stop)
                return;
            std::function<void()> work = std::move(m_work);
            m_work = nullptr;
            lock.unlock();
            work();
            work = nullptr;
            lock.lock();
            m_busy = false;
            m_wake.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_work;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;   // last: it starts once the rest is made
};

void QtHost::serveEventsDuring(const std::function<void()> &work)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // One piece of work at a time: work asked for by an event served
    // meanwhile runs in place.
    if (m_working || dispatcher == nullptr) {
        work();
        return;
    }
    if (!m_worker) {
        try {
            m_worker = std::make_unique<Worker>();
        } catch (const std::system_error &) {
            work();   // no thread to be had: run it here
            return;
        }
    }
    m_working = true;
    std::atomic<bool> done = false;
    std::exception_ptr failure;
    m_worker->start([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true, std::memory_order_release);
        dispatcher->wakeUp();
    });
    while (!done.load(std::memory_order_acquire))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_worker->waitUntilIdle();   // (it may still be waking this thread)
    m_working = false;
    m_served = nowMs();
    if (failure)
        std::rethrow_exception(failure);
}

QtHost::~QtHost() = default;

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

}   // namespace tolvex
