// The About and Check update commands through the main window.
#include "AppFixture.h"

#include "dialogs/AboutBoxFrm.h"
#include "dialogs/UpdateCheckRunner.h"
#include "support/LoopbackHttpServer.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

namespace {

class AboutCommandsTest : public AppTest {
protected:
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
        QTimer::singleShot(0, main.get(), [&] {
            auto* box = main->findChild<TAboutBoxFrm*>();
            if (!box)
                return;
            seen = true;
            modal = box->isVisible() && QApplication::activeModalWidget() == box;
            version = box->findChild<QLabel*>(QStringLiteral("Version"))->text();
            comments = box->findChild<QPlainTextEdit*>(QStringLiteral("commentsMemo"))->toPlainText();
            box->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        child<QAction>("About")->trigger();
        SCOPED_TRACE(opening);
        ASSERT_TRUE(seen);
        EXPECT_TRUE(modal);
        EXPECT_EQ(version, formatVersionCaption(readProgramFileVersion()));
        EXPECT_EQ(comments, readVersionString(readProgramVersionBlock(), "040904E4", "Comments"));
        EXPECT_FALSE(main->findChild<TAboutBoxFrm*>()) << "destroyed as soon as it closes";
    }
    EXPECT_TRUE(prompt.messages.empty());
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
    setSetting(QStringLiteral("UpdateManifestUrl"), unreachableManifest());
    child<QAction>("CheckUpdateAction")->trigger();
    ASSERT_TRUE(waitUntil([&] { return !runner()->isRunning(); }));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages.front().startsWith(QStringLiteral("Other error: "))) << prompt.messages.front().toStdString();

    // The same failure at start-up passes in silence.
    prompt.messages.clear();
    restart();
    ASSERT_TRUE(runner()->lastCheck());
    ASSERT_TRUE(waitUntil([&] { return !runner()->isRunning(); }));
    EXPECT_TRUE(runner()->lastCheck()->failed());
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(AboutCommandsTest, OnlyHttpsManifestsAreFetched)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listening());
    setSetting(QStringLiteral("UpdateManifestUrl"), server.url(QStringLiteral("/Download/versions.txt")));
    start();
    ASSERT_TRUE(waitUntil([&] { return !runner()->isRunning(); }));
    child<QAction>("CheckUpdateAction")->trigger();
    ASSERT_TRUE(waitUntil([&] { return !runner()->isRunning(); }));
    EXPECT_EQ(prompt.messages, std::vector<QString>{QStringLiteral("URL is invalid")});
    EXPECT_TRUE(server.requested.empty());
}

} // namespace
