#pragma once

#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "controls/qt_host.h"
#include "main/for_bds.h"

class QWidget;

namespace bench {

inline const QString WorkingCaption = QStringLiteral("Base de datos de Tolvex 30");

// A catalogue fixture the benchmark runs on.
struct Fixture
{
    QString name;   // "big-300000"
    QString path;   // full path of the .mdb
};

// The fixtures of the shared folder that are present, in the order
// demo, big-32767, big-300000; says which are absent on stderr (once).
const std::vector<Fixture> &fixtures();
const Fixture *fixture(const QString &name);

// The real host, over a program folder of the benchmark's own; a message box
// is never shown (it would wait for a person): it is printed and answered
// Abort (or OK).
class BenchHost : public tolvex::QtHost
{
public:
    explicit BenchHost(QString folder) : m_folder(std::move(folder)) {}
    int msgBox(const QString &prompt, int style, const QString &title) override;
    QString programFolder() const override { return m_folder; }
    // Keeps the caption and tells onCaption before the real host shows it
    // (which may hold it back until the frame is over).
    void showCaption(QWidget &window, const QString &caption) override;
    void showCaption(QWidget &window, const QString &head, const QString &tail) override;
    int messages = 0;
    QString caption;   // the last one set
    std::function<void(const QString &)> onCaption;

private:
    QString m_folder;
};

// A program folder whose DBTAB.MDB is the fixture: a fresh folder with a
// link to it, or on Windows a copy of it shared by the process's windows.
class CatalogueFolder
{
public:
    explicit CatalogueFolder(const QString &fixturePath);
    QString folder() const { return m_folder; }
    bool isValid() const { return !m_folder.isEmpty(); }

private:
#ifndef _WIN32
    QTemporaryDir m_dir;
#endif
    QString m_folder;
};

// A window of the program over a fixture, as main() makes it.
struct Program
{
    explicit Program(const QString &fixturePath);
    ~Program();
    CatalogueFolder folder;
    BenchHost host;
    std::unique_ptr<tolvex::ForBds> window;

    // Load, show and activate, then serve events until the start-up has
    // set the working caption. False when it did not get there.
    bool startUp();
};

// Makes the next start-up read the file as a fresh process would.
void forgetDecodedFiles();

// Serves events until `widget` has been painted once more (or `timeoutMs`).
bool waitForPaint(QWidget *widget, int timeoutMs = 5000);

// Resident memory of this process, kilobytes: now and the peak so far.
long currentRssKb();
long peakRssKb();

using Clock = std::chrono::steady_clock;
inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the start-up once in this process and prints the peak memory
// (the --peak-rss mode of the benchmark program).
int peakRssMode(const QString &fixturePath);
// Runs the start-up once and prints how often events were served and the
// title on screen changed (the --caption-trace mode).
int captionTraceMode(const QString &fixturePath);

// Registers the benchmarks on the present fixtures.
void registerWindowBenchmarks();
// Closes the windows the benchmarks share (before the application goes).
void releaseSharedWindows();

}   // namespace bench
