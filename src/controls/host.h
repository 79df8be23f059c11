#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

namespace tolvex {

// Services of the desktop the window lives on. The program uses QtHost; tests
// use a fake with scripted message-box replies, a chosen folder and screen.
class Host
{
public:
    enum MsgBoxStyle { CriticalAbortRetryIgnore = 18, ExclamationOk = 48 };
    enum MsgBoxReply { Ok = 1, Abort = 3, Retry = 4, Ignore = 5 };

    virtual ~Host() = default;

    // Modal message box; returns the reply (MsgBoxReply).
    virtual int msgBox(const QString &prompt, int style, const QString &title) = 0;
    // Serves the pending window events, then returns. A host may serve them
    // at most once a frame when yields come faster than that.
    virtual void yield() = 0;
    // Puts a window's caption on the screen. A host may show only the last
    // of captions that follow each other faster than a person can read them,
    // as long as the screen ends at the last one.
    virtual void showCaption(QWidget &window, const QString &caption) { window.setWindowTitle(caption); }
    // The same for the caption `head` followed by `tail`: a host that shows
    // only some captions joins the two only for those.
    virtual void showCaption(QWidget &window, const QString &head, const QString &tail)
    {
        showCaption(window, head + tail);
    }
    // Runs `work`, which touches no widget, and returns when it is done; a
    // host may serve the window events meanwhile. An exception of `work`
    // comes out of here.
    virtual void serveEventsDuring(const std::function<void()> &work) { work(); }
    // Folder of the running program, in native form.
    virtual QString programFolder() const = 0;
    // Screen size in twips (width, height).
    virtual QSize screenTwips() const = 0;
    // Twips per pixel on the screen, horizontally and vertically.
    virtual double twipsPerPixelX() const = 0;
    virtual double twipsPerPixelY() const = 0;
    // The file name when `path` names an ordinary file (not a folder, not
    // hidden), else the empty text. Every host looks at the real file system.
    QString dirLookup(const QString &path) const;
};

}   // namespace tolvex
