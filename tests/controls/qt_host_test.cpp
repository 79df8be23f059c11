#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "controls/qt_host.h"

namespace {

// Answers the next modal message box: records what it shows, then presses
// `button` (or closes the box when it is NoButton).
struct BoxAnswer
{
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool seen = false;

    void arm()
    {
        QTimer::singleShot(0, qApp, [this] { poll(); });
    }
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QTimer::singleShot(10, qApp, [this] { poll(); });
            return;
        }
        seen = true;
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
        if (button == QMessageBox::NoButton)
            box->close();
        else
            box->button(button)->click();
    }
};

TEST(QtHost, MessageBoxesShowTheTextAndReturnTheChoice)
{
    struct Case
    {
        int style;
        QMessageBox::StandardButton press;
        int reply;
    };
    const Case cases[] = {
        {18, QMessageBox::Abort, Host::Abort},
        {18, QMessageBox::Retry, Host::Retry},
        {18, QMessageBox::Ignore, Host::Ignore},
        {18, QMessageBox::NoButton, Host::Abort},   // closed without a choice
        {48, QMessageBox::Ok, Host::Ok},
        {48, QMessageBox::NoButton, Host::Ok},
    };
    QtHost host;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.press);
        BoxAnswer answer;
        answer.button = c.press;
        answer.arm();
        const QString prompt = QStringLiteral("Ocurrió un error: <b>No</b> se encuentra el elemento");
        EXPECT_EQ(host.msgBox(prompt, c.style, QStringLiteral("Error No. -2147217865")), c.reply);
        ASSERT_TRUE(answer.seen);
        EXPECT_EQ(answer.text, prompt);
        EXPECT_EQ(answer.title, QStringLiteral("Error No. -2147217865"));
        if (c.style == 18) {
            EXPECT_EQ(answer.icon, QMessageBox::Critical);
            EXPECT_EQ(answer.buttons, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        } else {
            EXPECT_EQ(answer.icon, QMessageBox::Warning);
            EXPECT_EQ(answer.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
    }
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
    touch(QStringLiteral(".oculto.mdb"));
    ASSERT_TRUE(d.mkdir(QStringLiteral("carpeta.mdb")));
    ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("DBTAB.MDB")), d.filePath(QStringLiteral("enlace.mdb"))));
    ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("falta.mdb")), d.filePath(QStringLiteral("roto.mdb"))));
    ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("carpeta.mdb")), d.filePath(QStringLiteral("acarpeta.mdb"))));

    const QtHost host;
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("DBTAB.MDB"), QStringLiteral("DBTAB.MDB")},
        {QStringLiteral("enlace.mdb"), QStringLiteral("enlace.mdb")},
        {QStringLiteral(".oculto.mdb"), {}},
        {QStringLiteral("carpeta.mdb"), {}},
        {QStringLiteral("roto.mdb"), {}},
        {QStringLiteral("acarpeta.mdb"), {}},
        {QStringLiteral("falta.mdb"), {}},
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

} // namespace
