// The update check's decisions.
#include "update/UpdateCheck.h"

#include "dialogs/UpdateCheckRunner.h"

#include "support/Ed25519TestKey.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro under -fsanitize=address. The memory test at the end reads the constant
// to leave out its bound on resident size.
constexpr bool builtWithAddressSanitizer = true;
#else
constexpr bool builtWithAddressSanitizer = false;
#endif


const QByteArray manifestPath = "/Download/versions.txt";

// The stall time-out of the cases whose server stalls on purpose; the others keep the program's
// own, so that a busy machine's slow answer is not taken for a stall.
constexpr int stallTimeoutMs = 400;
const QByteArray setupPath = "/Download/setup.bin";

FileVersionNumbers version(std::uint16_t major, std::uint16_t minor, std::uint16_t release, std::uint16_t build = 0)
{
    // The manifests here carry no build number, so build stays 0 unless a case sets it for the
    // running program.
    return {major, minor, release, build};
}

// What the maker signs, built here from its description rather than from the code under test.
QByteArray signedFor(const Ed25519TestKey& key, const char* version, const QByteArray& program)
{
    // QByteArray(version) stops before the terminator of the C string, so the separating zero byte
    // has to be added on its own.
    return key.sign(QByteArray(version) + QByteArray(1, '\0') +
                    QCryptographicHash::hash(program, QCryptographicHash::Sha256));
}

// A field of /proc/self/status in kB, -1 when it cannot be read.
long long statusKb(const std::string& field)
{
    // Lines look like "VmRSS:     12345 kB". The search at position 0 with the colon accepts only
    // the whole field name at the start of a line, and stoll skips the blanks and stops before the
    // unit, giving 12345.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1));
    return -1;
}

// Runs whole update checks against a loopback server, with a scripted prompt in place of the user.
// A test first sets the server's answers and the prompt's replies, then runs a check, then
// compares the result, the messages and the list of requested paths. The server, network manager
// and prompt are shared by all checks of one test, so a test with several runs clears the records
// it compares between them.
class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        ASSERT_TRUE(key.valid());
        // A proxy set on the machine could otherwise take the loopback requests and answer in the
        // server's place.
        network.setProxy(QNetworkProxy::NoProxy);
    }

    UpdateCheckOptions options(FileVersionNumbers running = version(2, 3, 4)) const
    {
        // The defaults for a check that can succeed: plain http is allowed because the loopback
        // addresses use it, the key is the one the tests sign with, and the running version is
        // 2.3.4. Cases change single fields of the returned copy.
        UpdateCheckOptions o;
        o.updateManifestUrl = server.url(QString::fromLatin1(manifestPath));
        o.publicKey = key.publicKeySetting();
        o.policy.httpsOnly = false;
        o.runningVersion = [running] { return running; };
        return o;
    }

    QByteArray manifestFor(const char* versionObject) const
    {
        // The version object is pasted in as raw JSON text, so a case can give strings, missing
        // keys or another letter case that a typed builder would not let through.
        return "{\"kelvedesigner\":{\"url\":\"" + server.url(QString::fromLatin1(setupPath)).toUtf8() +
               "\",\"version\":" + versionObject + "}}";
    }

    void serveManifest(const char* versionObject) { server.answer(manifestPath, {200, manifestFor(versionObject)}); }

    // A newer version whose set-up program is served with the given signature answer.
    void serveSetup(const HttpAnswer& signature)
    {
        // Version 2.4.0 is newer than the default running 2.3.4, so the question is asked. A
        // signature that should verify must therefore be made for "2.4.0".
        serveManifest(R"({"maj":2,"min":4,"release":0})");
        server.answer(setupPath, {200, setupBody});
        server.answer(setupPath + ".sig", signature);
    }

    // Runs one check to its end; the folder the set-up program was saved in is kept in `folder`.
    std::unique_ptr<UpdateCheck> run(const UpdateCheckOptions& o)
    {
        // The caller gets the finished check and owns it. Results are read from it afterwards, and
        // files it still holds last as long as it does.
        auto check = std::make_unique<UpdateCheck>(network, o);
        connectToPrompt(*check, prompt);
        bool done = false;
        QObject::connect(check.get(), &UpdateCheck::finished, [&] { done = true; });
        // The folder is noted on entering the signature stage, while it is still there: after a
        // refusal setupFolder() is empty, and a test could no longer look whether the folder was
        // deleted.
        QObject::connect(check.get(), &UpdateCheck::stageChanged, [&](UpdateCheck::Stage s) {
            if (s == UpdateCheck::Stage::Signature)
                folder = check->setupFolder();
        });
        // Started only after the connections above are made, so that no signal is missed.
        check->checkForUpdate();
        // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return check;
    }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
    ScriptedPrompt prompt;
    Ed25519TestKey key;
    QString folder;
    const QByteArray setupBody = QByteArray("set-up program ") + QByteArray(100000, 'x');
};

TEST_F(UpdateCheckTest, ManifestCases)
{
    const QString timedOut = otherErrorMessage(QStringLiteral("Operation timed out"));
    const QString crossHost = otherErrorMessage(QStringLiteral("The address redirects to another host"));
    const QString asked = QStringLiteral("New version is available.\nWould you download it ?");
    struct Case {
        const char* name;
        HttpAnswer answer;
        FileVersionNumbers running;
        bool result;
        QString caption; // of the question, none when empty
        QString failure;
    };
    const auto body = [this](const char* v) { return manifestFor(v); };
    // Offers version 9.0.0, which would count as newer, so a false result shows that the time-out
    // decided and not the content.
    HttpAnswer stall{200, body(R"({"maj":9,"min":0,"release":0})")};
    stall.stall = true;
    // One byte over the limit and sent without a length, so the size cannot be refused from a
    // header and has to be noticed while the bytes arrive.
    HttpAnswer bigUnsized{200, QByteArray(manifestSizeLimit + 1, ' ')};
    bigUnsized.sendLength = false;
    // The numbers are compared from major down: 2.2.99 is older than 2.3.4 because minor 2 is
    // below 3, whatever the release says. A manifest whose version cannot be read ends like an
    // up-to-date one, with neither question nor failure, while HTTP errors, time-outs and
    // oversized bodies give a failure message.
    const Case cases[] = {
        {"same version", {200, body(R"({"maj":2,"min":3,"release":4})")}, version(2, 3, 4), false, {}, {}},
        {"newer release", {200, body(R"({"maj":2,"min":3,"release":5})")}, version(2, 3, 4), true,
         QStringLiteral("Version available : 2.3.5"), {}},
        {"newer minor", {200, body(R"({"maj":2,"min":4,"release":0})")}, version(2, 3, 4), true,
         QStringLiteral("Version available : 2.4.0"), {}},
        {"newer major", {200, body(R"({"maj":3,"min":0,"release":0})")}, version(2, 3, 4), true,
         QStringLiteral("Version available : 3.0.0"), {}},
        {"older release", {200, body(R"({"maj":2,"min":2,"release":9})")}, version(2, 3, 4), false, {}, {}},
        {"older major", {200, body(R"({"maj":1,"min":9,"release":9})")}, version(2, 3, 4), false, {}, {}},
        {"greater release of an older minor", {200, body(R"({"maj":2,"min":2,"release":99})")}, version(2, 3, 4),
         false, {}, {}},
        {"build number only", {200, body(R"({"maj":2,"min":3,"release":4})")}, version(2, 3, 4, 9), false, {}, {}},
        {"numbers as strings", {200, body(R"({"maj":"3","min":"0","release":"0"})")}, version(2, 3, 4), false, {}, {}},
        {"3.0", {200, body(R"({"maj":3.0,"min":0,"release":0})")}, version(2, 3, 4), false, {}, {}},
        {"key in another letter case", {200, body(R"({"MAJ":3,"min":0,"release":0})")}, version(2, 3, 4), false, {},
         {}},
        {"no version", {200, R"({"kelvedesigner":{"url":"https://a.invalid/s"}})"}, version(2, 3, 4), false, {}, {}},
        {"no release", {200, body(R"({"maj":3,"min":0})")}, version(2, 3, 4), false, {}, {}},
        {"byte-order mark", {200, "\xEF\xBB\xBF" + body(R"({"maj":3,"min":0,"release":0})")}, version(2, 3, 4), false,
         {}, {}},
        {"404", {404, "gone"}, version(2, 3, 4), false, {}, urlInvalidMessage},
        {"500", {500, "broken"}, version(2, 3, 4), false, {}, urlInvalidMessage},
        {"stall past the time-out", stall, version(2, 3, 4), false, {}, timedOut},
        {"oversized body", {200, QByteArray(manifestSizeLimit + 1, ' ')}, version(2, 3, 4), false, {}, bufferMessage},
        {"oversized body without a length", bigUnsized, version(2, 3, 4), false, {}, bufferMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer(manifestPath, c.answer);
        // The records grow from run to run; without clearing them the exact comparisons below
        // would also see the earlier cases.
        server.requested.clear();
        prompt.questions.clear();
        prompt.questionCaptions.clear();
        UpdateCheckOptions o = options(c.running);
        // Only the stalling case gets the short time-out.
        if (c.answer.stall)
            o.policy.stallTimeoutMs = stallTimeoutMs;
        const auto check = run(o);
        // A time-out may come before the server has read the request: it is counted here, not in
        // the next case.
        EXPECT_TRUE(waitUntil([&] { return !server.requested.empty(); }));
        // The result tells whether a newer version was found, not what the user answered: the
        // reply queue is empty here, so every question gets a no, yet the newer versions expect
        // true.
        EXPECT_EQ(check->result(), c.result);
        EXPECT_EQ(check->failureMessage(), c.failure);
        EXPECT_FALSE(check->cancelled());
        if (c.caption.isEmpty()) {
            EXPECT_TRUE(prompt.questions.empty());
        } else {
            EXPECT_EQ(prompt.questions, std::vector<QString>{asked});
            EXPECT_EQ(prompt.questionCaptions, std::vector<QString>{c.caption});
        }
        // The user said no, or was not asked: only the manifest was fetched.
        EXPECT_EQ(server.requested, std::vector<QByteArray>{manifestPath});
        EXPECT_TRUE(prompt.messages.empty());
        EXPECT_TRUE(prompt.opened.empty());
    }
}

TEST_F(UpdateCheckTest, RedirectsStayOnTheirHost)
{
    serveManifest(R"({"maj":3,"min":0,"release":0})");
    // Both redirects lead to the same manifest path; only the host differs, so the host alone must
    // explain the two outcomes.
    server.redirect("/moved", server.url(QString::fromLatin1(manifestPath)));
    server.redirect("/elsewhere", server.otherHostUrl(QString::fromLatin1(manifestPath)));

    UpdateCheckOptions o = options();
    o.updateManifestUrl = server.url(QStringLiteral("/moved"));
    auto check = run(o);
    EXPECT_TRUE(check->result());
    EXPECT_EQ(prompt.questionCaptions, std::vector<QString>{QStringLiteral("Version available : 3.0.0")});

    // Cleared so that the last comparison covers the second run only.
    server.requested.clear();
    o.updateManifestUrl = server.url(QStringLiteral("/elsewhere"));
    check = run(o);
    EXPECT_FALSE(check->result());
    EXPECT_EQ(check->failureMessage(), otherErrorMessage(QStringLiteral("The address redirects to another host")));
    // The redirecting address was asked, but its target was not fetched.
    EXPECT_EQ(server.requested, std::vector<QByteArray>{"/elsewhere"});
}

TEST_F(UpdateCheckTest, RefusedAddressesFetchNothing)
{
    serveManifest(R"({"maj":3,"min":0,"release":0})");
    UpdateCheckOptions o = options();
    o.policy.httpsOnly = true; // the program's own policy: the loopback http address is refused
    EXPECT_EQ(run(o)->failureMessage(), urlInvalidMessage);
    // This one does use https but has a blank in the host name, so it is refused as malformed and
    // not for its scheme.
    o.updateManifestUrl = QStringLiteral("https://exa mple.invalid/versions.txt");
    EXPECT_EQ(run(o)->failureMessage(), urlInvalidMessage);
    // A bare path, with neither scheme nor host.
    o.updateManifestUrl = QStringLiteral("/Download/versions.txt");
    EXPECT_EQ(run(o)->failureMessage(), urlInvalidMessage);
    // Checked once after all three runs, as any request from any of them would remain in the list.
    EXPECT_TRUE(server.requested.empty());
}

TEST_F(UpdateCheckTest, UnreachableServerIsAnOtherError)
{
    quint16 closedPort = 0;
    {
        // Listening on port 0 lets the system pick a free port. The probe closes at the end of the
        // block, so nothing listens there when the check tries to connect.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    UpdateCheckOptions o = options();
    o.updateManifestUrl = QStringLiteral("http://127.0.0.1:%1/Download/versions.txt").arg(closedPort);
    const QString failure = run(o)->failureMessage();
    // The middle part is the network layer's own wording, which may vary, so only the fixed start
    // and end are compared.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Other error: "))) << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(QStringLiteral("\nAre you connected to internet?"))) << failure.toStdString();
    // Longer than the same message with an empty reason, which means that some reason was filled
    // in.
    EXPECT_GT(failure.size(), otherErrorMessage(QString()).size());
}

TEST_F(UpdateCheckTest, EventLoopRunsWhileTheServerStalls)
{
    HttpAnswer stall{200, QByteArray(1000, ' ')};
    stall.stall = true;
    server.answer(manifestPath, stall);
    UpdateCheckOptions o = options();
    o.policy.stallTimeoutMs = stallTimeoutMs;
    // Built here and not through run(), because the test has to look at the state between the
    // return of checkForUpdate() and the end of the check.
    UpdateCheck check(network, o);
    connectToPrompt(check, prompt);
    bool done = false;
    QObject::connect(&check, &UpdateCheck::finished, [&] { done = true; });
    // Ticks while the check is still open: a stall waited out inside checkForUpdate() leaves none.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!done)
            ++ticks;
    });
    // At 20 ms a tick, the 400 ms stall leaves room for about twenty; asking for one keeps the
    // test steady on a busy machine.
    ticker.start(20);
    check.checkForUpdate();
    EXPECT_FALSE(done) << "the check returns at once and finishes from the event loop";
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_GE(ticks, 1);
    EXPECT_EQ(check.failureMessage(), otherErrorMessage(QStringLiteral("Operation timed out")));
}

TEST_F(UpdateCheckTest, VerifiedSetupProgramReachesTheOpenerFromAPrivateFolder)
{
    serveSetup({200, signedFor(key, "2.4.0", setupBody)});
    // One yes for the download question; with an empty queue the prompt would answer no and
    // nothing would be fetched.
    prompt.yesNoAnswers = {true};
    QString opened;
    QFile::Permissions permissions;
    QByteArray contents;
    {
        // Held in a block of its own, so that the check can be destroyed before the test looks
        // whether its folder went too.
        auto check = std::make_unique<UpdateCheck>(network, options());
        connectToPrompt(*check, prompt);
        bool done = false;
        QObject::connect(check.get(), &UpdateCheck::finished, [&] {
            done = true;
            // Calling front() on an empty list would be undefined; the size check after the wait
            // reports that case.
            if (prompt.opened.empty())
                return;
            opened = prompt.opened.front();
            // Read inside the handler, while the check still keeps the file on disk.
            QFile f(opened);
            if (f.open(QIODevice::ReadOnly))
                contents = f.readAll();
            permissions = QFile::permissions(QFileInfo(opened).path());
        });
        check->checkForUpdate();
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_TRUE(check->result());
        EXPECT_TRUE(check->failureMessage().isEmpty());
        ASSERT_EQ(prompt.opened.size(), 1u);
        EXPECT_EQ(QFileInfo(opened).fileName(), setupProgramFileName);
        EXPECT_EQ(QFileInfo(opened).path(), check->setupFolder());
        EXPECT_EQ(contents, setupBody);
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        // Only the bits for group and others are compared, since the owner needs access to the
        // folder.
        EXPECT_EQ(permissions & others, QFile::Permissions());
        EXPECT_TRUE(prompt.messages.empty());
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(opened).path())) << "the folder goes with the check";
    // The order matters: manifest, program, then signature. The outer parentheses keep the commas
    // in the braces from splitting the macro's arguments.
    EXPECT_EQ(server.requested, (std::vector<QByteArray>{manifestPath, setupPath, setupPath + ".sig"}));
}

TEST_F(UpdateCheckTest, UnverifiedSetupProgramIsDeletedAndTheUserTold)
{
    struct Case {
        const char* name;
        HttpAnswer signature;
        QString message;
    };
    const QString bad = QStringLiteral("The downloaded set-up program was deleted: its signature does not verify.");
    QByteArray changed = setupBody;
    // The body is 100015 bytes long, so index 50007 lies among the 'x' bytes and the 'y' is a real
    // change.
    changed[changed.size() / 2] = 'y';
    // All but the last row serve something as a signature and expect the same message; the 404 has
    // its own text, so the user can tell a missing signature from a wrong one.
    const Case cases[] = {
        {"signature of other bytes", {200, signedFor(key, "2.4.0", "something else")}, bad},
        {"the same program signed for an older version", {200, signedFor(key, "2.3.4", setupBody)}, bad},
        {"signature of one changed byte", {200, signedFor(key, "2.4.0", changed)}, bad},
        {"signature of the bare bytes", {200, key.sign(setupBody)}, bad},
        {"signature by another key", {200, signedFor(Ed25519TestKey(), "2.4.0", setupBody)}, bad},
        {"truncated signature", {200, signedFor(key, "2.4.0", setupBody).left(63)}, bad},
        {"no signature", {404, "none"}, QStringLiteral("The downloaded set-up program was deleted: it has no signature.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serveSetup(c.signature);
        // Each run uses up its one answer, so the queue is filled again for every case.
        prompt.yesNoAnswers = {true};
        prompt.messages.clear();
        // Emptied so that a folder left from the case before cannot pass for this one's.
        folder.clear();
        const auto check = run(options());
        EXPECT_TRUE(check->result());
        // A refused signature is told through the prompt and is not counted as a failure of the
        // check, so the failure message stays empty.
        EXPECT_TRUE(check->failureMessage().isEmpty());
        EXPECT_TRUE(prompt.opened.empty());
        EXPECT_EQ(prompt.messages, std::vector<QString>{c.message});
        // Without this an empty name would make the next check pass without having looked at a
        // folder.
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(folder)) << "deleted before the check ends";
        EXPECT_TRUE(check->setupFolder().isEmpty());
    }
}

TEST_F(UpdateCheckTest, NoKeyFetchesNoSetupProgram)
{
    // The program and a valid signature are on offer, so the key setting is the only thing that
    // can hold back the download.
    serveSetup({200, signedFor(key, "2.4.0", setupBody)});
    for (const QString& setting : {QString(), QStringLiteral("bm90IGEga2V5")}) {
        prompt.yesNoAnswers = {true};
        prompt.messages.clear();
        server.requested.clear();
        UpdateCheckOptions o = options();
        o.publicKey = setting;
        const auto check = run(o);
        EXPECT_TRUE(check->result());
        ASSERT_EQ(prompt.messages.size(), 1u);
        // The reason in the middle may differ between the two settings; the fixed start and the
        // name of the setting to look at must be there in both.
        EXPECT_TRUE(prompt.messages.front().startsWith(QStringLiteral("The new version was not downloaded: ")));
        EXPECT_TRUE(prompt.messages.front().contains(updatePublicKeySetting));
        // The key is judged before the download: despite the user's yes, neither the program nor
        // its signature is requested.
        EXPECT_EQ(server.requested, std::vector<QByteArray>{manifestPath});
        EXPECT_TRUE(prompt.opened.empty());
    }
}

TEST_F(UpdateCheckTest, FailedSetupDownloadGivesItsOwnMessage)
{
    serveManifest(R"({"maj":2,"min":4,"release":0})"); // the set-up program's address answers 404
    prompt.yesNoAnswers = {true};
    const auto check = run(options());
    EXPECT_TRUE(check->result());
    // Here a true result goes with a failure message: the newer version was found, but its program
    // could not be fetched. A manifest that answers 404 gives the same message with a false
    // result.
    EXPECT_EQ(check->failureMessage(), urlInvalidMessage);
    EXPECT_TRUE(prompt.opened.empty());
    EXPECT_TRUE(check->setupFolder().isEmpty());
}

TEST_F(UpdateCheckTest, CancelledSetupDownloadLeavesNothing)
{
    serveManifest(R"({"maj":2,"min":4,"release":0})");
    // The server stalls during the program, which keeps the download open until the handler below
    // cancels it.
    HttpAnswer stall{200, setupBody};
    stall.stall = true;
    server.answer(setupPath, stall);
    prompt.yesNoAnswers = {true};

    UpdateCheck check(network, options());
    connectToPrompt(check, prompt);
    bool done = false;
    QString saved;
    QObject::connect(&check, &UpdateCheck::finished, [&] { done = true; });
    QObject::connect(&check, &UpdateCheck::progress, [&](qint64 received, qint64) {
        // Progress is also reported for other stages, so the stage is checked first. Waiting for
        // received bytes makes sure that a download is really under way, and the empty name limits
        // the cancelling to one time.
        if (check.stage() == UpdateCheck::Stage::SetupProgram && received > 0 && saved.isEmpty()) {
            // Read before cancel(), because the folder is expected to be gone afterwards.
            saved = check.setupFolder();
            check.cancel();
        }
    });
    check.checkForUpdate();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(check.cancelled());
    // Cancelling is the user's own act, so it is reported by cancelled() and not as a failure.
    EXPECT_TRUE(check.failureMessage().isEmpty());
    // Proves that the handler ran and that the next line looks at a real folder.
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(saved));
    EXPECT_TRUE(prompt.opened.empty());
}

TEST_F(UpdateCheckTest, ATrickledManifestEndsAtTheDeadline)
{
    // Version 9.0.0 would be newer if the body ever arrived whole, so the false result comes from
    // the deadline.
    HttpAnswer trickle{200, manifestFor(R"({"maj":9,"min":0,"release":0})")};
    trickle.trickleMs = 50; // never silent long enough for the stall time-out
    server.answer(manifestPath, trickle);
    UpdateCheckOptions o = options();
    o.policy.stallTimeoutMs = 3000; // a busy machine may be slow to send the headers
    // Well below the stall time-out of 3000 ms, so the deadline is the first to run out; 700 ms
    // appears as "0.7 s" in the message.
    o.policy.deadlineMs = 700;
    const auto check = run(o);
    EXPECT_FALSE(check->result());
    EXPECT_EQ(check->failureMessage(), otherErrorMessage(QStringLiteral("The download took longer than 0.7 s")));
}

TEST_F(UpdateCheckTest, AnEndlessSetupProgramStopsAtTheCapInBoundedMemory)
{
    EndlessBodyServer endless;
    ASSERT_TRUE(endless.listening());
    // Written out here because manifestFor() points at the ordinary server, while the program must
    // come from the endless one.
    server.answer(manifestPath, {200, "{\"kelvedesigner\":{\"url\":\"" +
                                          endless.url(QStringLiteral("/setup.bin")).toUtf8() +
                                          "\",\"version\":{\"maj\":2,\"min\":4,\"release\":0}}}"});
    prompt.yesNoAnswers = {true};
    UpdateCheckOptions o = options();
    // 201326592 bytes: large enough that holding the body in memory would stand out clearly
    // against the 48 MiB allowed below.
    o.setupSizeLimit = 192LL * 1024 * 1024;
    o.policy.stallTimeoutMs = 5000;

    // The high-water mark starts again from what is resident now.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    // Taken after the reset. The braces around the stream destroy it at once, so its write is
    // flushed before this line reads the status.
    const long long residentBefore = statusKb("VmRSS");

    UpdateCheck check(network, o);
    connectToPrompt(check, prompt);
    bool done = false;
    qint64 largestFile = 0;
    qint64 largestReceived = 0;
    std::set<qint64> bufferSizes; // of every reply alive, the manifest's too while it goes
    QObject::connect(&check, &UpdateCheck::finished, [&] { done = true; });
    QObject::connect(&check, &UpdateCheck::progress, [&](qint64 received, qint64) {
        if (check.stage() != UpdateCheck::Stage::SetupProgram)
            return;
        largestReceived = qMax(largestReceived, received);
        // Looks at the file on disk at every progress report, so an overshoot during the download
        // is noticed even though the folder is deleted at the end.
        largestFile = qMax(largestFile, QFileInfo(QDir(check.setupFolder()).filePath(setupProgramFileName)).size());
        // Sampled at the first report of this stage only. The manager is the parent of its
        // replies, which is how the test reaches a reply that the check keeps to itself.
        if (bufferSizes.empty())
            for (const QNetworkReply* reply : network.findChildren<QNetworkReply*>())
                bufferSizes.insert(reply->readBufferSize());
    });
    check.checkForUpdate();
    // Two minutes, because a large body has to pass through the loopback connection and onto the
    // disk.
    ASSERT_TRUE(waitUntil([&] { return done; }, 120000));
    const long long peakGrowthKb = statusKb("VmHWM") - residentBefore;

    EXPECT_EQ(check.failureMessage(), bufferMessage);
    // The server sent more than the cap, so the check stopped the transfer and the body did not
    // simply end.
    EXPECT_GT(endless.bytesSent(), o.setupSizeLimit);
    // Together with the next line this puts the largest report between 96 and 192 MiB: the
    // download ran far, yet no report went past the cap.
    EXPECT_GT(largestReceived, o.setupSizeLimit / 2) << "the body went to the file";
    EXPECT_LE(largestReceived, o.setupSizeLimit);
    EXPECT_LE(largestFile, o.setupSizeLimit);
    // A set with this single value means that every sampled reply had the bounded buffer; an empty
    // set, with no reply seen, would fail as well.
    EXPECT_EQ(bufferSizes, std::set<qint64>{HttpDownload::readBufferBytes});
    EXPECT_TRUE(check.setupFolder().isEmpty());
    EXPECT_TRUE(prompt.opened.empty());
    // Generous: the old download held the body it had not yet written, about the body's size.
    // AddressSanitizer keeps freed blocks in quarantine, so its resident size says nothing here.
    if (residentBefore > 0 && !builtWithAddressSanitizer) {
        // 48 MiB is a quarter of the cap, so a body kept whole in memory would go far beyond it.
        EXPECT_LT(peakGrowthKb, 48 * 1024) << "peak resident growth in kB";
    }
    // Printed even where the bound is left out, so the figure can still be read in the test log.
    std::printf("peak resident growth %lld kB for a %lld MiB cap\n", peakGrowthKb,
                static_cast<long long>(o.setupSizeLimit / 1024 / 1024));
}

} // namespace
