#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

#include "controls/host.h"

// A host for tests: message boxes answered from a script and recorded, a
// chosen program folder, a fixed 1024 x 768 screen at 15 twips per pixel.
class FakeHost : public tolvex::Host
{
public:
    struct Message
    {
        QString prompt;
        int style;
        QString title;
    };

    explicit FakeHost(QString folder = {});

    // Replies given to the next message boxes, in order. When the script runs
    // out, error boxes are answered with `defaultReply` (Abort unless set)
    // and warning boxes with OK.
    QList<int> replies;
    int defaultReply = tolvex::Host::Abort;
    // When set, answers the error boxes the script leaves (instead of
    // defaultReply); it sees the box, already recorded in `messages`.
    std::function<int(const Message &)> answer;
    QList<Message> messages;
    // Runs at each yield, after pending events are served (re-entry tests).
    std::function<void()> onYield;
    int yields = 0;
    QString folder;
    QSize screenPixels{1024, 768};

    // Every caption a window put on the screen, in order, while keepCaptions.
    QStringList captions;
    bool keepCaptions = true;

    int msgBox(const QString &prompt, int style, const QString &title) override;
    using tolvex::Host::showCaption;   // a caption in two parts is joined, then kept
    void showCaption(QWidget &window, const QString &caption) override;
    void yield() override;
    QString programFolder() const override { return folder; }
    QSize screenTwips() const override;
    double twipsPerPixelX() const override { return 15.0; }
    double twipsPerPixelY() const override { return 15.0; }
};
