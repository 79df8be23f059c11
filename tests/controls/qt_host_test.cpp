#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

#include "common/failure.h"
#include "controls/qt_host.h"
#include "support/expected_texts.h"
#include "support/thread_starts.h"

using namespace tolvex;

namespace {

// How many times slower than a normal build this one runs: bounds on time
// widen with it, so that the sanitizer build on a busy machine does not fail
// them while the normal build keeps them tight.
#if defined(__SANITIZE_ADDRESS__)
constexpr int Slowdown = 5;
#else
constexpr int Slowdown = 1;
#endif

// Runs an action on the next modal message box, once it shows.
class OnNextBox
{
public:
    explicit OnNextBox(std::function<void(QMessageBox *)> act) : m_act(std::move(act))
    {
        QTimer::singleShot(0, qApp, [this] { poll(); });
    }

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QTimer::singleShot(10, qApp, [this] { poll(); });
            return;
        }
        m_act(box);
    }
    std::function<void(QMessageBox *)> m_act;
};

// Answers the next modal message box: records what it shows, tries to
// dismiss it (Escape, then the window's close), then presses the button
// captioned `press` (or, when the box is gone, nothing).
struct BoxAnswer
{
    QString press;
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList captions;   // from left to right
    QString defaultCaption;
    bool survivedEscape = false, survivedClose = false;
    bool seen = false;

    void answer(QMessageBox *box)
    {
        seen = true;
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        QList<QAbstractButton *> buttons = box->buttons();
        std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        for (QAbstractButton *b : buttons)
            captions << b->text();
        if (box->defaultButton() != nullptr)
            defaultCaption = box->defaultButton()->text();

        QTest::keyClick(box, Qt::Key_Escape);
        QCoreApplication::processEvents();
        survivedEscape = box->isVisible();
        if (!survivedEscape)
            return;
        box->close();
        QCoreApplication::processEvents();
        survivedClose = box->isVisible();
        if (!survivedClose)
            return;
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == press)
                b->click();
        }
    }
};

TEST(QtHost, MessageBoxesShowTheTextAndReturnTheChoice)
{
    const QString anular = QStringLiteral("&Anular"), reintentar = QStringLiteral("&Reintentar"),
                  omitir = QStringLiteral("&Omitir"), aceptar = QStringLiteral("Aceptar");
    struct Case
    {
        int style;
        QString press;
        int reply;
    };
    // The error box is answered with a button only, in Windows' order, Enter
    // giving the first; the warning box is also dismissed by Escape.
    const Case cases[] = {
        {expected::ErrorBoxStyle, anular, Host::Abort},
        {expected::ErrorBoxStyle, reintentar, Host::Retry},
        {expected::ErrorBoxStyle, omitir, Host::Ignore},
        {expected::WarningBoxStyle, aceptar, Host::Ok},
    };
    QtHost host;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.press.toStdString());
        BoxAnswer answer;
        answer.press = c.press;
        const OnNextBox onBox([&answer](QMessageBox *box) { answer.answer(box); });
        const QString prompt = QStringLiteral("Ocurrió un error: <b>No</b> se encuentra el elemento");
        EXPECT_EQ(host.msgBox(prompt, c.style, QStringLiteral("Error No. -2147217865")), c.reply);
        ASSERT_TRUE(answer.seen);
        EXPECT_EQ(answer.text, prompt);
        EXPECT_EQ(answer.title, QStringLiteral("Error No. -2147217865"));
        if (c.style == expected::ErrorBoxStyle) {
            EXPECT_EQ(answer.icon, QMessageBox::Critical);
            EXPECT_EQ(answer.captions, QStringList({anular, reintentar, omitir}));
            EXPECT_EQ(answer.defaultCaption, anular);
            EXPECT_TRUE(answer.survivedEscape);
            EXPECT_TRUE(answer.survivedClose);
        } else {
            EXPECT_EQ(answer.icon, QMessageBox::Warning);
            EXPECT_EQ(answer.captions, QStringList({aceptar}));
            EXPECT_FALSE(answer.survivedEscape);   // Escape is Aceptar
        }
    }
}

TEST(QtHost, EnterAnswersTheErrorBoxWithAnular)
{
    QtHost host;
    const OnNextBox enter([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_EQ(host.msgBox(QStringLiteral("Ocurrió un error"), expected::ErrorBoxStyle, QStringLiteral("Error No. 5")),
              Host::Abort);
}

TEST(QtHost, DirLookupNamesOnlyVisibleOrdinaryFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir d(dir.path());
    auto touch = [&](const QString &name) {
        QFile f(d.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch(QStringLiteral("DBTAB.MDB"));
    ASSERT_TRUE(d.mkdir(QStringLiteral("carpeta.mdb")));
#ifndef _WIN32
    // Hidden by its name, and symbolic links: Windows hides by an attribute,
    // and QFile::link makes a shortcut there, an ordinary file.
    touch(QStringLiteral(".oculto.mdb"));
    ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("DBTAB.MDB")), d.filePath(QStringLiteral("enlace.mdb"))));
    ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("falta.mdb")), d.filePath(QStringLiteral("roto.mdb"))));
    ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("carpeta.mdb")), d.filePath(QStringLiteral("acarpeta.mdb"))));
#endif

    const QtHost host;
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("DBTAB.MDB"), QStringLiteral("DBTAB.MDB")},
        {QStringLiteral("carpeta.mdb"), {}},
        {QStringLiteral("falta.mdb"), {}},
#ifndef _WIN32
        {QStringLiteral("enlace.mdb"), QStringLiteral("enlace.mdb")},
        {QStringLiteral(".oculto.mdb"), {}},
        {QStringLiteral("roto.mdb"), {}},
        {QStringLiteral("acarpeta.mdb"), {}},
#endif
    };
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(host.dirLookup(d.filePath(name)), expected);
    }
    EXPECT_EQ(host.dirLookup(QString()), QString());
}

TEST(QtHost, ScreenInTwipsFollowsTheLogicalDpi)
{
    const QtHost host;
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_DOUBLE_EQ(host.twipsPerPixelX(), 1440.0 / screen->logicalDotsPerInchX());
    EXPECT_DOUBLE_EQ(host.twipsPerPixelY(), 1440.0 / screen->logicalDotsPerInchY());
    EXPECT_NEAR(host.screenTwips().width(), screen->size().width() * host.twipsPerPixelX(), 1.0);
    EXPECT_NEAR(host.screenTwips().height(), screen->size().height() * host.twipsPerPixelY(), 1.0);
}

// Counts the title changes a widget gets.
struct TitleChanges : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::WindowTitleChange)
            ++count;
        return false;
    }
};

TEST(QtHost, CaptionsFasterThanAFrameEndAtTheLastOne)
{
    QtHost host;
    QWidget window;
    TitleChanges changes;
    window.installEventFilter(&changes);

    // After a quiet moment a caption goes to the screen at once.
    host.showCaption(window, QStringLiteral("Cargando..."));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Cargando..."));

    QElapsedTimer clock;
    clock.start();
    constexpr int Captions = 3000;
    // In two parts, as a load sets them, joined only when shown.
    for (int i = 1; i <= Captions; ++i)
        host.showCaption(window, QStringLiteral("Cargando estructuras..."), QString::number(i));
    // At most one title a frame reached the screen, and the last is on its way.
    EXPECT_LE(changes.count, 2 + clock.elapsed() / QtHost::FrameMs);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.windowTitle() == QStringLiteral("Cargando estructuras...%1").arg(Captions); }, 2000));

    // Captions a few milliseconds apart, with events served between them as
    // a load serves them: the frame's clock ticks meanwhile, and still at
    // most one title a frame reaches the screen, the last one within a
    // couple of frames; the clock stops once captions have stopped for a while
    // (no wake-ups while idle).
    changes.count = 0;
#ifdef _WIN32
    const int threadsBefore = tolvex::test::threadsStarted();
#endif
    clock.restart();
    int paced = 0;
    while (clock.elapsed() < 300) {
        host.showCaption(window, QStringLiteral("Cargando campos..."), QString::number(++paced));
        QTest::qWait(3);
    }
#ifdef _WIN32
    // A timer this short is a multimedia timer, whose thread may end with
    // the last one: the clock is started once, not once a frame.
    // (Some slack for threads of the system's own; a thread a frame is 18.)
    EXPECT_LE(tolvex::test::threadsStarted() - threadsBefore, 4);
#endif
    EXPECT_LE(changes.count, 2 + clock.elapsed() / QtHost::FrameMs);
    EXPECT_GE(changes.count, 2);   // titles were shown meanwhile, not only the last
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.windowTitle() == QStringLiteral("Cargando campos...%1").arg(paced); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.captionClockRunning(); }, 5000));

    // A caption for another window does not hold back the first one's; a
    // caption in one part after one in two shows nothing of the old tail.
    QWidget other;
    host.showCaption(window, QStringLiteral("uno"));
    host.showCaption(other, QStringLiteral("otro"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("uno"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.windowTitle() == QStringLiteral("otro"); }, 2000));
}

TEST(QtHost, YieldsServeTheEventsWithinAFrame)
{
    QtHost host;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        bool served = false;
        QMetaObject::invokeMethod(
            qApp, [&] { served = true; }, Qt::QueuedConnection);
        QElapsedTimer clock;
        clock.start();
        while (!served && clock.elapsed() < 5000)
            host.yield();   // as a load does, once per row
        EXPECT_TRUE(served);
        // A frame, give or take a busy machine.
        EXPECT_LT(clock.elapsed(), 200 * Slowdown);
    }
}

TEST(QtHost, WorkRunsElsewhereWhileEventsAreServed)
{
    QtHost host;
    const auto mainThread = std::this_thread::get_id();

    // The work waits for an event to be served: it is, while the work runs.
    std::atomic<bool> eventServed = false;
    std::thread::id workThread;
    std::thread::id nestedThread;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            // Work asked for meanwhile runs in place.
            host.serveEventsDuring([&] { nestedThread = std::this_thread::get_id(); });
            eventServed = true;
        },
        Qt::QueuedConnection);
    host.serveEventsDuring([&] {
        workThread = std::this_thread::get_id();
        for (int i = 0; i < 5000 && !eventServed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_TRUE(eventServed);
    EXPECT_NE(workThread, mainThread);
    EXPECT_EQ(nestedThread, mainThread);

    // A failure of the work comes out of the call, as it was.
    try {
        host.serveEventsDuring([] { throw tolvex::Failure(3021, "No hay registro activo."); });
        ADD_FAILURE() << "the failure was lost";
    } catch (const tolvex::Failure &failure) {
        EXPECT_EQ(failure.number(), 3021);
        EXPECT_EQ(failure.description(), "No hay registro activo.");
    }
}

}   // namespace
