// The update check against a local server: manifests, redirects, stalls, signatures.
#include "dialogs/UpdateCheckRunner.h"

#include "DialogSettings.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QProgressDialog>
#include <QPushButton>

namespace {

const QByteArray manifestPath = "/Download/versions.txt";

class UpdateCheckRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        // A proxy set on the machine must not come between the test and the local server.
        network.setProxy(QNetworkProxy::NoProxy);
    }

    UpdateCheckOptions options() const
    {
        UpdateCheckOptions o;
        o.updateManifestUrl = server.url(QString::fromLatin1(manifestPath));
        // The local server is reached over plain HTTP, which an HTTPS-only policy would not allow.
        o.policy.httpsOnly = false;
        o.runningVersion = [] { return FileVersionNumbers{2, 3, 4, 0}; };
        return o;
    }

    void serveVersion(const char* v)
    {
        // The text v goes into the JSON as it stands, so a caller can also serve a version with
        // wrong field types, such as "maj":"3".
        server.answer(manifestPath,
                      {200, QByteArray(R"({"kelvedesigner":{"url":"https://a.invalid/s","version":)") + v + "}}"});
    }

    // Runs one check in the mode and returns the messages it showed.
    std::vector<QString> run(UpdateCheckRunner::Mode mode, const UpdateCheckOptions& o)
    {
        prompt.messages.clear();
        bool done = false;
        // Connected before run(), since a check may finish inside that call and its signal would
        // be missed.
        const auto c = QObject::connect(&runner, &UpdateCheckRunner::finished, [&] { done = true; });
        runner.run(mode, o);
        // A check that ended at once, as one without an address may, leaves nothing to wait for.
        if (runner.isRunning()) {
            EXPECT_TRUE(waitUntil([&] { return done; }));
        }
        // The slot holds a reference to the local done, and the runner lives on after this
        // function returns.
        QObject::disconnect(c);
        return prompt.messages;
    }

    DialogSettings settings;
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    ScriptedPrompt prompt;
    QMainWindow window;
    // Declared last because it is given network, prompt and window: members are built in order and
    // destroyed in reverse, so those three outlive it.
    UpdateCheckRunner runner{network, prompt, &window};
};

TEST_F(UpdateCheckRunnerTest, CommandReportsWhatTheStartUpCheckKeepsToItself)
{
    using Mode = UpdateCheckRunner::Mode;
    const std::vector<QString> none;
    const std::vector<QString> upToDate{QStringLiteral("This version is up to date.")};

    UpdateCheckOptions unset = options();
    unset.updateManifestUrl.clear();
    EXPECT_EQ(run(Mode::Command, unset),
              std::vector<QString>{QStringLiteral("No update address is set (setting \"UpdateManifestUrl\").")});
    EXPECT_EQ(run(Mode::StartUp, unset), none);
    // Without an address neither mode may reach the server.
    EXPECT_TRUE(server.requested.empty());

    // Equal to the running 2.3.4, so nothing newer is offered.
    serveVersion(R"({"maj":2,"min":3,"release":4})");
    EXPECT_EQ(run(Mode::Command, options()), upToDate);
    EXPECT_EQ(run(Mode::StartUp, options()), none);

    serveVersion(R"({"maj":"3","min":0,"release":0})"); // unreadable: the check says false
    EXPECT_EQ(run(Mode::Command, options()), upToDate);

    server.answer(manifestPath, {404, "gone"});
    EXPECT_EQ(run(Mode::Command, options()), std::vector<QString>{urlInvalidMessage});
    EXPECT_EQ(run(Mode::StartUp, options()), none);

    serveVersion(R"({"maj":2,"min":4,"release":0})"); // offered in both; the user says no
    EXPECT_EQ(run(Mode::Command, options()), none);
    EXPECT_EQ(run(Mode::StartUp, options()), none);
    // run() clears messages but not questionCaptions, so one caption from each of the last two
    // runs is left here.
    EXPECT_EQ(prompt.questionCaptions,
              (std::vector<QString>{QStringLiteral("Version available : 2.4.0"), QStringLiteral("Version available : 2.4.0")}));
}

TEST_F(UpdateCheckRunnerTest, CommandShowsACancellableProgressDialog)
{
    // The stalled answer keeps the check running long enough to look at the dialog and click
    // Cancel.
    HttpAnswer stall{200, QByteArray(1000, ' ')};
    stall.stall = true;
    server.answer(manifestPath, stall);
    window.show();

    bool done = false;
    QObject::connect(&runner, &UpdateCheckRunner::finished, [&] { done = true; });
    runner.run(UpdateCheckRunner::Mode::Command, options());
    ASSERT_TRUE(runner.isRunning());
    QProgressDialog* progress = runner.progressDialog();
    // Waits for both the dialog and the request, so the count of 1 below is already settled when
    // the second run() is tried.
    ASSERT_TRUE(waitUntil([&] { return progress->isVisible() && server.requested.size() == 1; }));
    EXPECT_EQ(progress->labelText(), QStringLiteral("Checking for a newer version..."));
    runner.run(UpdateCheckRunner::Mode::Command, options()); // one check at a time
    EXPECT_EQ(server.requested.size(), 1u);

    QPushButton* cancel = progress->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    cancel->click();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(runner.lastCheck()->cancelled());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(prompt.messages.empty()) << "a cancelled check says nothing";

    // Only this check waits for the stall's time-out: the one above keeps the program's own, so that
    // no pause of a busy machine ends it before the click.
    done = false;
    UpdateCheckOptions stalled = options();
    stalled.policy.stallTimeoutMs = 400;
    runner.run(UpdateCheckRunner::Mode::StartUp, stalled);
    EXPECT_FALSE(progress->isVisible()) << "the start-up check shows no progress";
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(prompt.messages.empty()) << "the time-out passes in silence at start-up";
}

} // namespace
