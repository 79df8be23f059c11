#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "controls/host.h"

class QTimer;
class QWidget;

namespace tolvex {

// The real desktop: QMessageBox, the event loop, the primary screen.
//
// A load yields and sets the caption once per catalogue row, far more often
// than a screen shows frames. Serving events costs microseconds even when
// none wait, and a title change is a round trip to the window system, so
// both are done at most once a frame: the events of the frame are served
// together, and the title on screen jumps to the newest caption (a caption
// held back is shown at the next frame's tick, so the screen always ends at
// the last one).
class QtHost : public Host
{
public:
    // 60 frames a second.
    static constexpr int FrameMs = 16;

    explicit QtHost(QWidget *dialogParent = nullptr);
    ~QtHost() override;
    void setDialogParent(QWidget *parent) { m_parent = parent; }

    int msgBox(const QString &prompt, int style, const QString &title) override;
    void yield() override;
    void showCaption(QWidget &window, const QString &caption) override;
    void showCaption(QWidget &window, const QString &head, const QString &tail) override;
    // Runs the work on a thread of its own (started at the first call and
    // kept) while this one serves events.
    void serveEventsDuring(const std::function<void()> &work) override;
    QString programFolder() const override;
    QSize screenTwips() const override;
    double twipsPerPixelX() const override;
    double twipsPerPixelY() const override;
    // Whether the clock that shows held-back captions is ticking.
    bool captionClockRunning() const;

private:
    class Worker;
    void flushCaption();
    void captionTick();
    // Whether a frame has passed since a title last reached the screen.
    bool titleFrameOver() const;

    QWidget *m_parent;
    // Milliseconds on a steady clock; 0: never.
    qint64 m_served = 0;               // when events were last served
    QPointer<QWidget> m_titleWindow;   // window of the caption held back
    QString m_title;                   // the caption held back: m_title followed by m_titleTail
    QString m_titleTail;
    bool m_titleHeld = false;
    qint64 m_titleShown = 0;                // when a title last reached the screen
    std::unique_ptr<QTimer> m_titleTimer;   // the clock of held-back captions
    int m_idleTicks = 0;                    // its ticks since a caption was held
    bool m_working = false;                 // inside serveEventsDuring
    std::unique_ptr<Worker> m_worker;
};

}   // namespace tolvex
