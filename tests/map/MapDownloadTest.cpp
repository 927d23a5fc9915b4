// Map image downloads against a local server.
#include "map/MapImageSource.h"
#include "map/MapTestServer.h"
#include "map/NetworkMapFetcher.h"
#include "model/KelverGrid.h"
#include "support/PngFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Runs a MapImageSource with a real NetworkMapFetcher against a local HTTP server whose handler
// decides how each request is answered. refresh() only starts the downloads; they finish while the
// event loop runs, so the tests wait through waitFor(). Each download that ends, well or badly,
// raises `finished`, and the tests then compare the server's request count, the cache folder and
// the status text. The test grid decides how many images are planned, so counts are compared with
// that plan and not with fixed numbers.
int sideOf(const QUrl& url)
{
    const QString size = QUrlQuery(url).queryItemValue(QStringLiteral("size"));
    // "400,300" gives 400. Without a comma indexOf returns -1, and left(-1) keeps the whole text.
    return size.left(size.indexOf(QLatin1Char(','))).toInt();
}

QByteArray pngFor(const QUrl& url)
{
    // The image served is a square of twice the requested width: a size of 400 gives 800 by 800
    // pixels.
    const int side = sideOf(url) * 2;
    return pngfixture::makePng(side, side);
}

// Runs the event loop until `done` holds; the limit only catches a hang, with room for a machine
// busy on every core.
bool waitFor(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so that a condition met during the last pass before the limit still counts.
    return done();
}

class MapDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A small grid keeps the number of planned images low; `levels` is that number.
        grid.createGrid({makeGeoCoords(45.0, 5.0), 0, 10, 10, 10, 5});
        levels = static_cast<int>(planMapImages(grid).size());
    }

    // Builds a source with its own fetcher on the shared network manager. Sources made in one test
    // use the same cache folder, so a second one sees what the first has stored.
    std::unique_ptr<MapImageSource> sourceFor(const TestServer& server, int stallMs = 5000, qint64 cap = 0,
                                              int deadlineMs = 20000)
    {
        MapServiceSettings service;
        service.scheme = QStringLiteral("http");
        service.host = server.host();
        // An easily recognised text, so that a test can check that the key does not get into the
        // status line.
        service.key = QStringLiteral("SECRET-KEY");
        auto fetcher = std::make_unique<NetworkMapFetcher>(network);
        DownloadPolicy policy = NetworkMapFetcher::defaultPolicy();
        // The stall time-out limits the time without any data and the deadline the whole download,
        // so a test shortens the one it wants to see act.
        policy.stallTimeoutMs = stallMs;
        policy.deadlineMs = deadlineMs;
        fetcher->setPolicy(policy);
        // 0 keeps the fetcher's own cap.
        if (cap)
            fetcher->setSizeCap(cap);
        auto source = std::make_unique<MapImageSource>(service, MapImageCache(dir.path() + QStringLiteral("/maps")),
                                                       std::move(fetcher));
        // The lambda holds the fixture's address, which is valid because the sources are local to
        // the test bodies and go before the fixture does.
        QObject::connect(source.get(), &MapImageSource::downloadFinished, [this] { ++finished; });
        return source;
    }
    // Lists whatever file is there, so a partial download left behind would be counted too. A
    // folder that does not exist gives an empty list.
    QStringList cached() const { return QDir(dir.path() + QStringLiteral("/maps")).entryList(QDir::Files); }

    QNetworkAccessManager network;
    QTemporaryDir dir;
    KelverGrid grid;
    int finished = 0;
    int levels = 0;
};

} // namespace

TEST_F(MapDownloadTest, ServedImagesAreCachedAndNotFetchedAgain)
{
    TestServer server([](QTcpSocket* s, const QUrl& url) { TestServer::reply(s, "200 OK", pngFor(url)); });
    auto source = sourceFor(server);
    const int planned = static_cast<int>(planMapImages(grid).size());
    source->refresh(grid, 1535, 470, 5.0);
    ASSERT_TRUE(waitFor([&] { return finished == planned; }));
    EXPECT_EQ(server.gets, planned);
    EXPECT_EQ(server.withUserAgent, planned);
    EXPECT_EQ(cached().size(), planned);
    EXPECT_TRUE(source->statusText().isEmpty()) << source->statusText().toStdString();
    source->refresh(grid, 1535, 470, 5.0);
    EXPECT_EQ(source->downloadsStarted(), planned) << "cached images are not fetched again";
    // Lets a request that was wrongly sent reach the server before its count is compared again.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.gets, planned);
}

TEST_F(MapDownloadTest, FaultsFailOnceAndAreNotRetriedInTheRun)
{
    struct Fault {
        const char* what;
        TestServer::Handler handler;
    };
    // Each handler spoils the answer in another way: an error status, a text instead of an image,
    // a body cut short, a redirect, or a tiny image that claims a huge size. At four bytes a
    // pixel, 30000 x 30000 would need 3.6 GB, so it has to be refused by its claimed size.
    const Fault faults[] = {
        {"404", [](QTcpSocket* s, const QUrl&) { TestServer::reply(s, "404 Not Found", "no such map"); }},
        {"Invalid key", [](QTcpSocket* s, const QUrl&) { TestServer::reply(s, "200 OK", "Invalid key"); }},
        {"short body with length",
         [](QTcpSocket* s, const QUrl& url) {
             const QByteArray png = pngFor(url);
             // The header promises the full size, but half of it is sent before the connection
             // closes, so the transfer itself shows the loss.
             QByteArray out = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(png.size()) + "\r\n\r\n";
             s->write(out + png.left(png.size() / 2));
             s->disconnectFromHost();
         }},
        {"short body without length",
         [](QTcpSocket* s, const QUrl& url) {
             // Without a length the closing of the connection is a regular end of the body, so
             // only the image data can reveal that half is missing.
             const QByteArray png = pngFor(url);
             TestServer::reply(s, "200 OK", png.left(png.size() / 2), {}, false);
         }},
        {"redirect",
         [](QTcpSocket* s, const QUrl& url) {
             // Points back to the same server, which answers with a redirect again. Following it
             // would show up as extra GETs.
             TestServer::reply(s, "302 Found", {}, "Location: " + url.toEncoded() + "&again=1\r\n");
         }},
        {"claims 30000 x 30000",
         [](QTcpSocket* s, const QUrl&) { TestServer::reply(s, "200 OK", pngfixture::makePng(2, 2, 0, 30000, 30000)); }},
    };
    for (const Fault& f : faults) {
        QTemporaryDir fresh;
        // Every fault starts with an empty cache folder, and `fresh` removes the previous one at
        // the end of the iteration.
        dir.swap(fresh);
        finished = 0;
        TestServer server(f.handler);
        auto source = sourceFor(server);
        source->refresh(grid, 1535, 470, 5.0);
        ASSERT_TRUE(waitFor([&] { return finished == levels; })) << f.what;
        EXPECT_EQ(server.gets, levels) << f.what << ": one GET per image, no loop";
        source->refresh(grid, 1535, 470, 5.0);
        // Asking again with another last argument must not restart the failed images either.
        source->refresh(grid, 1535, 470, 0.3);
        EXPECT_EQ(source->downloadsStarted(), levels) << f.what << ": no retry in the run";
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(server.gets, levels) << f.what << ": no retry in the run";
        EXPECT_TRUE(cached().isEmpty()) << f.what;
        EXPECT_FALSE(source->statusText().isEmpty()) << f.what;
        EXPECT_FALSE(source->statusText().contains(QStringLiteral("SECRET"))) << f.what;

        finished = 0;
        // A new source over the same cache folder stands for a restart: failures are remembered by
        // the source, not in the cache.
        auto restarted = sourceFor(server);
        restarted->refresh(grid, 1535, 470, 5.0);
        ASSERT_TRUE(waitFor([&] { return finished == levels; })) << f.what;
        EXPECT_EQ(server.gets, 2 * levels) << f.what << ": tried again after a restart";
    }
}

TEST_F(MapDownloadTest, AStallEndsAtTheTimeOutWhileTheEventLoopRuns)
{
    // The sockets are kept open and never answered. A QPointer turns null when its socket is
    // deleted, so the list cannot hold a dangling pointer.
    std::vector<QPointer<QTcpSocket>> held;
    TestServer server([&](QTcpSocket* s, const QUrl&) { held.emplace_back(s); });
    // With 300 ms against a deadline of 20 s, it is the stall time-out that ends the downloads.
    auto source = sourceFor(server, 300);
    // Ticks while the downloads are still open: a stall waited out inside refresh() leaves none.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (finished < levels)
            ++ticks;
    });
    timer.start(20);
    source->refresh(grid, 1535, 470, 5.0);
    ASSERT_TRUE(waitFor([&] { return finished == levels; }));
    EXPECT_GE(ticks, 1) << "the UI timer kept ticking during the stall";
    EXPECT_TRUE(cached().isEmpty());
    EXPECT_FALSE(source->statusText().isEmpty());
}

TEST_F(MapDownloadTest, ATrickleEndsAtTheDeadlineAndTheStatusLineSaysSo)
{
    // One byte every 50 ms: never silent, but not done within the deadline either. The stall
    // time-out is longer than the deadline: requests queued behind busy connections see no data.
    // Of each body, the bytes sent and its size.
    std::vector<std::pair<std::shared_ptr<int>, int>> bodies;
    TestServer server([&bodies](QTcpSocket* s, const QUrl& url) {
        const QByteArray png = pngFor(url);
        s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(png.size()) + "\r\n\r\n");
        auto* drip = new QTimer(s);
        // Shared with `bodies`, so the count can still be read after the socket and its timer are
        // gone.
        auto sent = std::make_shared<int>(0);
        bodies.emplace_back(sent, png.size());
        // The socket is both the timer's parent and the connection's context, so the dripping
        // stops when the socket is deleted.
        QObject::connect(drip, &QTimer::timeout, s, [s, png, sent] {
            if (*sent < png.size() && s->state() == QAbstractSocket::ConnectedState)
                s->write(png.mid((*sent)++, 1));
        });
        drip->start(50);
    });
    // In 800 ms at one byte every 50 ms about 16 bytes of a body go out, while the stall time-out
    // of 3 s is not reached.
    auto source = sourceFor(server, 3000, 0, 800);
    source->refresh(grid, 1535, 470, 5.0);
    ASSERT_TRUE(waitFor([&] { return finished == levels; }));
    // The deadline, not the end of the body, ended each download.
    for (const auto& [sent, size] : bodies)
        EXPECT_LT(*sent, size);
    EXPECT_TRUE(cached().isEmpty());
    const QString status = source->statusText();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Map image "))) << status.toStdString();
    EXPECT_TRUE(status.endsWith(QStringLiteral(": The download took longer than 0.8 s"))) << status.toStdString();
    // Reaching the deadline must settle every planned image: none is left pending, and each is
    // marked as failed.
    for (const auto& [level, request] : planMapImages(grid)) {
        EXPECT_FALSE(source->isPending(cacheFileName(request))) << level;
        EXPECT_TRUE(source->hasFailed(cacheFileName(request))) << level;
    }
}

TEST_F(MapDownloadTest, AnEndlessBodyIsCutAtTheCap)
{
    TestServer server([](QTcpSocket* s, const QUrl&) {
        // No length is announced, so the cap can only be applied to the bytes that actually
        // arrive.
        s->write("HTTP/1.1 200 OK\r\n\r\n");
        auto* pump = new QTimer(s);
        QObject::connect(pump, &QTimer::timeout, s, [s] {
            // Holding back while 1 MiB is unsent keeps the server's buffer bounded however slowly
            // the client reads.
            if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < (1 << 20))
                s->write(QByteArray(256 * 1024, 'x'));
        });
        pump->start(1);
    });
    // The cap is 2 MiB, eight writes of 256 KiB. The long stall time-out leaves the cap as the
    // limit that is met first.
    auto source = sourceFor(server, 20000, 2 * 1024 * 1024);
    source->refresh(grid, 1535, 470, 5.0);
    ASSERT_TRUE(waitFor([&] { return finished == levels; }, 30000));
    EXPECT_TRUE(cached().isEmpty());
    EXPECT_TRUE(source->statusText().contains(QStringLiteral("larger"))) << source->statusText().toStdString();
}

TEST_F(MapDownloadTest, AnswersInReversedOrder)
{
    std::vector<std::pair<QPointer<QTcpSocket>, QUrl>> held;
    TestServer server([&](QTcpSocket* s, const QUrl& url) { held.emplace_back(s, url); });
    KelverGrid large;
    large.createGrid({makeGeoCoords(45.0, 5.0), 0, 10, 10, 100, 50});
    const int planned = static_cast<int>(planMapImages(large).size());
    // Reversing the order of a single answer would prove nothing.
    ASSERT_GE(planned, 2);
    auto source = sourceFor(server);
    source->refresh(large, 1535, 470, 1.0);
    // All requests must be open at once before the first is answered. Qt opens at most six
    // HTTP/1.1 connections to a host at a time, so a plan with more images than that would never
    // get past this wait.
    ASSERT_TRUE(waitFor([&] { return static_cast<int>(held.size()) == planned; }));
    // Each socket gets the image that fits its own URL, so only the order differs from a normal
    // run.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        TestServer::reply(it->first, "200 OK", pngFor(it->second));
    ASSERT_TRUE(waitFor([&] { return finished == planned; }));
    EXPECT_EQ(cached().size(), planned);
    EXPECT_TRUE(source->statusText().isEmpty()) << source->statusText().toStdString();
}

TEST_F(MapDownloadTest, DestroyingTheSourceWithDownloadsInFlightIsSafe)
{
    std::vector<QPointer<QTcpSocket>> held;
    TestServer server([&](QTcpSocket* s, const QUrl&) { held.emplace_back(s); });
    {
        auto source = sourceFor(server);
        source->refresh(grid, 1535, 470, 5.0);
        // Waits until every request has reached the server, so that the source is destroyed with
        // all its downloads open.
        ASSERT_TRUE(waitFor([&] { return static_cast<int>(held.size()) == levels; }));
    }
    for (auto& s : held) {
        // The client may have closed the connection by now, in which case the pointer can be null.
        if (s)
            TestServer::reply(s, "200 OK", "late");
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Neither the destruction nor the late answers may report a finished download.
    EXPECT_EQ(finished, 0);
}
