// The About and Check update commands through the main window.
#include "support/AppFixture.h"

#include "dialogs/AboutBoxFrm.h"
#include "dialogs/UpdateCheckRunner.h"
#include "platform/widgets/AppStyle.h"
#include "support/LoopbackHttpServer.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

namespace {

// Drives the About and Check update actions of a started main window and judges them by the
// widgets they show and the messages the prompt collects. The About tests queue a callback before
// triggering the action, because the modal box keeps control until it is closed. The update tests
// store a manifest address, trigger a check and wait for the runner to go idle before reading the
// messages.
class AboutCommandsTest : public AppTest {
protected:
    // The local QSettings writes its pending change when it is destroyed at the end of this
    // function, so a program started or a command triggered afterwards can read the value.
    void setSetting(const QString& name, const QString& value)
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Pelorix"));
        s.beginGroup(QStringLiteral("Initialisation/KelveRavazeru"));
        s.setValue(name, value);
    }

    UpdateCheckRunner* runner() { return main->findChild<UpdateCheckRunner*>(QStringLiteral("updateRunner")); }

    // An https address on the loopback interface where nothing listens.
    static QString unreachableManifest()
    {
        // Port 0 lets the system pick a free port. The probe closes on return, so a later
        // connection to that port finds no listener; the number has to be read while the probe is
        // still open.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return QStringLiteral("https://127.0.0.1:%1/Download/versions.txt").arg(probe.serverPort());
    }
};

TEST_F(AboutCommandsTest, AboutShowsAModalBoxAndDestroysItOnOk)
{
    start();
    for (int opening = 0; opening < 2; ++opening) {
        bool seen = false;
        bool modal = false;
        QString version;
        QString comments;
        // This must be queued before trigger(), which returns only once the box has closed. The
        // zero timer fires inside the box's own event loop.
        QTimer::singleShot(0, main.get(), [&] {
            auto* box = main->findChild<TAboutBoxFrm*>();
            if (!box)
                return;
            seen = true;
            modal = box->isVisible() && QApplication::activeModalWidget() == box;
            version = box->findChild<QLabel*>(QStringLiteral("Version"))->text();
            comments = box->findChild<QPlainTextEdit*>(QStringLiteral("commentsMemo"))->toPlainText();
            // The click ends the modal loop and the box is destroyed with it, so its texts are
            // copied out first.
            box->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        child<QAction>("About")->trigger();
        SCOPED_TRACE(opening);
        ASSERT_TRUE(seen);
        EXPECT_TRUE(modal);
        EXPECT_EQ(version, formatVersionCaption(readProgramFileVersion()));
        EXPECT_EQ(comments, readVersionString(readProgramVersionBlock(), "040904E4", "Comments"));
        // No events are processed between the close and this search, so a box merely scheduled for
        // deletion would still be found. The second opening shows that the command works again
        // afterwards.
        EXPECT_FALSE(main->findChild<TAboutBoxFrm*>()) << "destroyed as soon as it closes";
    }
    EXPECT_TRUE(prompt.messages.empty());
}

// The program's icon is in its resources, on the main window (the task bar shows it) and in the
// About box, which copies the application's icon (main() sets it) or else its owner's.
TEST_F(AboutCommandsTest, TheProgramsIconIsOnTheWindowAndInTheAboutBox)
{
    // QImage equality also depends on the pixel format, so both sides are converted to the same
    // one before comparing.
    const QImage drawn =
        QImage(QStringLiteral(":/images/icon-32.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    start();
    ASSERT_FALSE(drawn.isNull());
    ASSERT_FALSE(main->windowIcon().isNull());
    for (int side : {16, 32, 48, 256})
        EXPECT_TRUE(main->windowIcon().availableSizes().contains(QSize(side, side))) << side;
    EXPECT_EQ(main->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn);

    for (const bool applicationIcon : {false, true}) {
        SCOPED_TRACE(applicationIcon ? "the application's icon" : "the main window's icon");
        QApplication::setWindowIcon(applicationIcon ? programIcon() : QIcon());
        // Stays a null image of size 0 x 0 if the callback finds no box, which makes the size
        // check below fail.
        QImage shown;
        QTimer::singleShot(0, main.get(), [&] {
            auto* box = main->findChild<TAboutBoxFrm*>();
            if (!box)
                return;
            shown = box->findChild<QLabel*>(QStringLiteral("appIcon"))->pixmap().toImage();
            box->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        child<QAction>("About")->trigger();
        EXPECT_EQ(shown.size(), QSize(32, 32));
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn);
    }
    // The application icon is shared by the whole process, so it is cleared to keep it out of
    // later tests.
    QApplication::setWindowIcon(QIcon());
}

TEST_F(AboutCommandsTest, CheckUpdateReportsWhatTheStartUpCheckIgnores)
{
    start();
    ASSERT_TRUE(runner());
    EXPECT_FALSE(runner()->lastCheck()) << "no address: no check at start-up";
    child<QAction>("CheckUpdateAction")->trigger();
    EXPECT_EQ(prompt.messages,
              std::vector<QString>{QStringLiteral("No update address is set (setting \"UpdateManifestUrl\").")});

    prompt.messages.clear();
    // The window was started without an address, so the command has to read the setting anew when
    // it is triggered.
    setSetting(QStringLiteral("UpdateManifestUrl"), unreachableManifest());
    child<QAction>("CheckUpdateAction")->trigger();
    ASSERT_TRUE(waitUntil([&] { return !runner()->isRunning(); }));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages.front().startsWith(QStringLiteral("Other error: "))) << prompt.messages.front().toStdString();

    // The same failure at start-up passes in silence.
    prompt.messages.clear();
    restart();
    // Checked before the wait, because a runner that never started a check is idle too and would
    // pass it. It also guards the dereference below.
    ASSERT_TRUE(runner()->lastCheck());
    ASSERT_TRUE(waitUntil([&] { return !runner()->isRunning(); }));
    EXPECT_TRUE(runner()->lastCheck()->failed());
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(AboutCommandsTest, OnlyHttpsManifestsAreFetched)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listening());
    // Stored before start(), so both the start-up check and the command meet the http address.
    // Only the command reports it, hence a single message.
    setSetting(QStringLiteral("UpdateManifestUrl"), server.url(QStringLiteral("/Download/versions.txt")));
    start();
    ASSERT_TRUE(waitUntil([&] { return !runner()->isRunning(); }));
    child<QAction>("CheckUpdateAction")->trigger();
    ASSERT_TRUE(waitUntil([&] { return !runner()->isRunning(); }));
    EXPECT_EQ(prompt.messages, std::vector<QString>{QStringLiteral("URL is invalid")});
    // The server is listening, so an empty request list means the address was refused before any
    // connection was used, not that fetching failed.
    EXPECT_TRUE(server.requested.empty());
}

} // namespace
