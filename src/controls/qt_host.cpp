#include "controls/qt_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

// Replies of the message box, by button.
enum Reply { ReplyOk = 1, ReplyCancel = 2, ReplyAbort = 3, ReplyRetry = 4, ReplyIgnore = 5,
             ReplyYes = 6, ReplyNo = 7 };

// A style is the sum of a button set (0..5), an icon (16, 32, 48, 64) and the
// default button (0, 256, 512 for the first, second, third).
struct ButtonSet
{
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton escape;   // also the answer when the box is closed
};

ButtonSet buttonSet(int style)
{
    switch (style & 0x7) {
    case 1: return {{QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Cancel};
    case 2: return {{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::Abort};
    case 3: return {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Cancel};
    case 4: return {{QMessageBox::Yes, QMessageBox::No}, QMessageBox::No};
    case 5: return {{QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::Cancel};
    default: return {{QMessageBox::Ok}, QMessageBox::Ok};
    }
}

QMessageBox::Icon icon(int style)
{
    switch (style & 0x70) {
    case 16: return QMessageBox::Critical;
    case 32: return QMessageBox::Question;
    case 48: return QMessageBox::Warning;
    case 64: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int reply(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return ReplyOk;
    case QMessageBox::Cancel: return ReplyCancel;
    case QMessageBox::Abort: return ReplyAbort;
    case QMessageBox::Retry: return ReplyRetry;
    case QMessageBox::Ignore: return ReplyIgnore;
    case QMessageBox::Yes: return ReplyYes;
    case QMessageBox::No: return ReplyNo;
    default: return 0;
    }
}

QScreen *screen()
{
    return QGuiApplication::primaryScreen();
}

} // namespace

QtHost::QtHost(QWidget *dialogParent) : m_parent(dialogParent) {}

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

    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (clicked == nullptr)
        return reply(set.escape);
    const int answer = reply(box.standardButton(clicked));
    return answer != 0 ? answer : reply(set.escape);
}

void QtHost::yield()
{
    QCoreApplication::processEvents();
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
    return {int(std::lround(px.width() * twipsPerPixelX())),
            int(std::lround(px.height() * twipsPerPixelY()))};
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

QString QtHost::dirLookup(const QString &path) const
{
    if (path.isEmpty())
        return {};
    // exists() and isFile() follow links: a link to an ordinary file counts,
    // a dangling one or a link to a folder does not.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.isHidden())
        return {};
    return info.fileName();
}
