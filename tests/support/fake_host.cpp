/*
 * Records every message box and answers it. An exclamation box gets Ok at once and leaves the
 * scripted replies for error boxes. Other boxes take the next reply, then `answer`, then
 * defaultReply. Captions are kept and then shown, and each yield is counted, serves pending events
 * and then runs its hook.
 */
#include "support/fake_host.h"

#include <QCoreApplication>

FakeHost::FakeHost(QString folder_) : folder(std::move(folder_)) {}

int FakeHost::msgBox(const QString &prompt, int style, const QString &title)
{
    messages.append({prompt, style, title});
    if (style == tolvex::Host::ExclamationOk)
        return tolvex::Host::Ok;
    if (!replies.isEmpty())
        return replies.takeFirst();
    if (answer)
        return answer(messages.back());
    return defaultReply;
}

void FakeHost::showCaption(QWidget &window, const QString &caption)
{
    if (keepCaptions)
        captions << caption;
    tolvex::Host::showCaption(window, caption);
}

void FakeHost::yield()
{
    ++yields;
    QCoreApplication::processEvents();
    if (onYield)
        onYield();
}

QSize FakeHost::screenTwips() const
{
    // At 15 twips per pixel, the default 1024 x 768 screen is 15360 x 11520 twips.
    return {int(screenPixels.width() * twipsPerPixelX()), int(screenPixels.height() * twipsPerPixelY())};
}
