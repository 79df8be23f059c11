#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include "jet/native_file.h"
#include "catalogue/provider/catalogue_data.h"
#ifdef TOLVEX_JET_READER
#include "jet/read_table.h"
#endif

namespace bench {

const std::vector<Fixture> &fixtures()
{
    static const std::vector<Fixture> present = [] {
        QString folder = qEnvironmentVariable("TOLVEX_BENCH_FIXTURES");
        if (folder.isEmpty())
            folder = QStringLiteral(TOLVEX_BENCH_FIXTURES);
        std::vector<Fixture> found;
        for (const char *name : {"demo", "big-32767", "big-300000"}) {
            QString path = QDir(folder).filePath(QString::fromLatin1(name) + QLatin1String(".mdb"));
            if (!QFileInfo::exists(path) && qstrcmp(name, "demo") == 0)
                path = QStringLiteral(TOLVEX_DEMO_FIXTURE);
            if (QFileInfo::exists(path))
                found.push_back({QString::fromLatin1(name), QFileInfo(path).absoluteFilePath()});
            else
                std::fprintf(stderr, "skipped: %s.mdb is not in %s\n", name, qPrintable(folder));
        }
        return found;
    }();
    return present;
}

const Fixture *fixture(const QString &name)
{
    for (const Fixture &f : fixtures())
        if (f.name == name)
            return &f;
    return nullptr;
}

int BenchHost::msgBox(const QString &prompt, int style, const QString &title)
{
    ++messages;
    std::fprintf(stderr, "message box \"%s\": %s\n", qPrintable(title), qPrintable(prompt));
    return style == tolvex::Host::ExclamationOk ? tolvex::Host::Ok : tolvex::Host::Abort;
}

void BenchHost::showCaption(QWidget &window, const QString &caption_)
{
    caption = caption_;
    if (onCaption)
        onCaption(caption_);
    tolvex::QtHost::showCaption(window, caption_);
}

void BenchHost::showCaption(QWidget &window, const QString &head, const QString &tail)
{
    // Joined only when someone listens, as the real host joins only the
    // captions it shows.
    if (onCaption) {
        caption = head + tail;
        onCaption(caption);
    } else {
        caption = head;
    }
    tolvex::QtHost::showCaption(window, head, tail);
}

namespace {

QString catalogueIn(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("DBTAB.MDB"));
}

#ifdef _WIN32
// Waits until the file has not changed for a few seconds (at most ten).
void waitUntilSettled(const QString &path)
{
    using namespace std::chrono;
    for (int tries = 0; tries < 100; ++tries) {
        tolvex::jet::FileStamp stamp;
        if (!tolvex::jet::stampOf(path.toStdString(), stamp))
            return;
        const auto changed = nanoseconds(std::max(stamp.modifiedNs, stamp.changedNs));
        if (system_clock::now().time_since_epoch() - changed > seconds(4))
            return;
        std::this_thread::sleep_for(milliseconds(100));
    }
}

// QFile::link makes a shortcut on Windows, not a link the file opens through,
// so each fixture is copied, once per process. A copy is new, and a
// connection reads a file changed in the last seconds again for each load
// (it may still be changing), which a start-up on a real catalogue, written
// long before, does not: the copy is used once it is a few seconds old.
QString sharedCopy(const QString &fixturePath)
{
    static std::map<QString, std::unique_ptr<QTemporaryDir>> copies;
    std::unique_ptr<QTemporaryDir> &dir = copies[fixturePath];
    if (!dir) {
        auto made = std::make_unique<QTemporaryDir>();
        if (!made->isValid() || !QFile::copy(fixturePath, catalogueIn(made->path())))
            return {};
        dir = std::move(made);
    }
    waitUntilSettled(catalogueIn(dir->path()));
    return dir->path();
}
#endif

}   // namespace

CatalogueFolder::CatalogueFolder(const QString &fixturePath)
{
#ifdef _WIN32
    m_folder = sharedCopy(fixturePath);
#else
    if (m_dir.isValid() && QFile::link(fixturePath, catalogueIn(m_dir.path())))
        m_folder = m_dir.path();
#endif
}

Program::Program(const QString &fixturePath)
    : folder(fixturePath), host(folder.folder()), window(std::make_unique<tolvex::ForBds>(host))
{
#ifdef TOLVEX_JET_READER
    tolvex::jet::setReaderProgram(TOLVEX_JET_READER);
#endif
    host.setDialogParent(window.get());
}

Program::~Program()
{
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool Program::startUp()
{
    if (!folder.isValid())
        return false;
    window->Form_Load();
    window->show();
    window->activateWindow();
    QElapsedTimer limit;
    limit.start();
    // The start-up runs inside the activation event.
    while (host.caption != WorkingCaption || window->isStarting()) {
        if (limit.elapsed() > 300000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return window->Cargado && host.messages == 0;
}

void forgetDecodedFiles()
{
    tolvex::provider::forgetDecodedFiles();
}

namespace {

class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *w) : target(w) { w->installEventFilter(this); }
    ~PaintWatch() override
    {
        if (target)
            target->removeEventFilter(this);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == target && e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
    QPointer<QWidget> target;
    bool painted = false;
};

#ifndef _WIN32
long statusField(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}
#endif

void resetPeakRss()
{
    // A process started by a bigger one inherits its peak: start afresh.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

}   // namespace

bool waitForPaint(QWidget *widget, int timeoutMs)
{
    PaintWatch watch(widget);
    QElapsedTimer limit;
    limit.start();
    while (!watch.painted && limit.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return watch.painted;
}

#ifdef _WIN32
// The process's working set now and at its peak, in KB; -1 when unknown.
static long workingSetKb(bool peak)
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return long((peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize) / 1024);
}
#endif

long currentRssKb()
{
#ifdef _WIN32
    return workingSetKb(false);
#else
    return statusField("VmRSS");
#endif
}

long peakRssKb()
{
#ifdef _WIN32
    return workingSetKb(true);
#else
    const long peak = statusField("VmHWM");
    if (peak >= 0)
        return peak;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}

int peakRssMode(const QString &fixturePath)
{
    resetPeakRss();
    const long before = currentRssKb();
    long after = 0;
    long idleRss = 0;
    bool ok = false;
    {
        Program program(fixturePath);
        ok = program.startUp();
        after = currentRssKb();
        // The window folds the search's texts once idle (about a tenth of a
        // second on big-300000 here): what it holds then is what stays.
        QEventLoop idle;
        QTimer::singleShot(3000, &idle, &QEventLoop::quit);
        idle.exec();
        idleRss = currentRssKb();
    }
    std::printf("%ld %ld %ld %d %ld\n", peakRssKb(), after, before, ok ? 1 : 0, idleRss);
    return ok ? 0 : 1;
}

}   // namespace bench
