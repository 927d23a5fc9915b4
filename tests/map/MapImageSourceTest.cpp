// The map image source and its cache.
#include "map/MapImageSource.h"
#include "model/KelverGrid.h"
#include "support/PngFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Answers from a table kept by the test: synchronously, or held until the test releases them.
class FakeFetcher : public MapFetcher {
public:
    // One request as the source made it. `done` is kept only while answers are held; otherwise it
    // has already been called and stays empty.
    struct Call {
        QUrl url;
        std::function<void(FetchResult)> done;
    };
    // Points to the fixture's list, so requests from several sources made in one test add up, and
    // the list can still be read after a source is gone.
    std::vector<Call>* calls;
    bool hold = false;
    std::function<FetchResult(const QUrl&)> answer;

    void fetch(const QUrl& url, std::function<void(FetchResult)> done) override
    {
        // A held request keeps its callback, so the test can choose when and in which order
        // answers arrive; `answer` is not used then and may be empty.
        if (hold) {
            calls->push_back({url, std::move(done)});
            return;
        }
        // Recorded before it is answered, so failed requests are counted as well.
        calls->push_back({url, {}});
        done(answer(url));
    }
};

// Reads the side out of a query such as "size=960,960@2x": skips the five characters of "size="
// and stops at the comma, giving 960.
int requestedSide(const QUrl& url)
{
    const QString query = url.query();
    const int at = query.indexOf(QStringLiteral("size=")) + 5;
    return query.mid(at, query.indexOf(QLatin1Char(','), at) - at).toInt();
}

class MapSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.host = QStringLiteral("127.0.0.1:1");
        service.key = QStringLiteral("SECRET-KEY");
        // At 10 x 5 nodes and 10 m spacing the grid is small enough for images to be planned,
        // which the counts below rely on.
        grid.createGrid({makeGeoCoords(45.0, 5.0), 0, 10, 10, 10, 5});
    }
    // Each source gets its own fetcher but the same cache directory and call list. A second source
    // in one test therefore behaves like a restart of the program: the files are still there, what
    // the first one remembered is not.
    std::unique_ptr<MapImageSource> makeSource(std::function<FetchResult(const QUrl&)> answer, bool hold = false)
    {
        auto fetcher = std::make_unique<FakeFetcher>();
        fetcher->calls = &calls;
        fetcher->answer = std::move(answer);
        fetcher->hold = hold;
        return std::make_unique<MapImageSource>(service, MapImageCache(dir.path() + QStringLiteral("/maps")),
                                                std::move(fetcher));
    }
    // The "@2x" in the request doubles the pixels, so an acceptable image has twice the requested
    // side.
    static FetchResult goodPng(const QUrl& url)
    {
        const int side = requestedSide(url) * 2;
        return {true, pngfixture::makePng(side, side), {}};
    }
    QStringList cached() const { return QDir(dir.path() + QStringLiteral("/maps")).entryList(QDir::Files); }

    QTemporaryDir dir;
    MapServiceSettings service;
    KelverGrid grid;
    std::vector<FakeFetcher::Call> calls;
};

} // namespace

TEST_F(MapSourceTest, FetchesEveryPlannedLevelOnceAndThenUsesTheCache)
{
    const std::size_t levels = planMapImages(grid).size();
    // With no planned level the comparisons below would hold without a single request.
    ASSERT_GE(levels, 1u);
    auto source = makeSource(goodPng);
    const auto shown = source->refresh(grid, 1535, 470, 5.0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(calls.size(), levels);
    EXPECT_EQ(cached().size(), static_cast<int>(levels));
    // The level returned for display has to be one of the files just stored, and the names must
    // not carry the access key.
    EXPECT_TRUE(source->cache().contains(cacheFileName(*shown)));
    for (const QString& name : cached())
        EXPECT_FALSE(name.contains(QStringLiteral("SECRET"))) << name.toStdString();
    source->refresh(grid, 1535, 470, 5.0);
    EXPECT_EQ(calls.size(), levels) << "cached files are not fetched";

    // A later run finds them too.
    calls.clear();
    // A new source has no memory of the first, so finding nothing to fetch shows that the files on
    // disk are enough.
    auto later = makeSource(goodPng);
    later->refresh(grid, 1535, 470, 5.0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(MapSourceTest, AFailedRequestIsNotAskedAgainInTheRun)
{
    struct Fault {
        const char* what;
        std::function<FetchResult(const QUrl&)> answer;
    };
    // Only the first fault is reported by the transport. The other three count as successful
    // transfers, so the source has to inspect the body: no PNG at all, a PNG cut in half, and a
    // whole PNG that claims 30000 pixels a side instead of the size asked for.
    const Fault faults[] = {
        {"transport", [](const QUrl&) { return FetchResult{false, {}, QStringLiteral("Connection refused")}; }},
        {"not a png", [](const QUrl&) { return FetchResult{true, QByteArray("Invalid key"), {}}; }},
        {"short body",
         [](const QUrl& url) {
             const int side = requestedSide(url) * 2;
             QByteArray png = pngfixture::makePng(side, side);
             return FetchResult{true, png.left(png.size() / 2), {}};
         }},
        {"wrong size", [](const QUrl&) { return FetchResult{true, pngfixture::makePng(2, 2, 0, 30000, 30000), {}}; }},
    };
    for (const Fault& f : faults) {
        calls.clear();
        auto source = makeSource(f.answer);
        source->refresh(grid, 1535, 470, 5.0);
        const std::size_t first = calls.size();
        ASSERT_GE(first, 1u) << f.what;
        source->refresh(grid, 1535, 470, 5.0);
        // A different scale may call for another level, but the failed requests still must not go
        // out again.
        source->refresh(grid, 1535, 470, 0.2);
        EXPECT_EQ(calls.size(), first) << f.what;
        // A rejected body must not reach the cache, where a later run would take it for a finished
        // image.
        EXPECT_TRUE(cached().isEmpty()) << f.what;
        EXPECT_FALSE(source->statusText().isEmpty()) << f.what;
        EXPECT_FALSE(source->statusText().contains(QStringLiteral("SECRET"))) << f.what;
        // After a restart the request is tried again.
        calls.clear();
        // The memory of failures lives in the source, not on disk, so a new source asks for the
        // same number of images again.
        makeSource(f.answer)->refresh(grid, 1535, 470, 5.0);
        EXPECT_EQ(calls.size(), first) << f.what;
    }
}

// The error text here quotes the whole address, key included. The status has to keep the useful
// part of it and drop the key.
TEST_F(MapSourceTest, ErrorTextsLoseTheKey)
{
    auto source = makeSource([](const QUrl& url) {
        return FetchResult{false, {}, QStringLiteral("Error transferring %1 - server replied: Not Found").arg(url.toString())};
    });
    source->refresh(grid, 1535, 470, 5.0);
    EXPECT_TRUE(source->statusText().contains(QStringLiteral("Not Found")));
    EXPECT_FALSE(source->statusText().contains(QStringLiteral("SECRET-KEY")));
}

TEST_F(MapSourceTest, AnswersInAnyOrderLandInTheirOwnFiles)
{
    // No answer function is needed, because a holding fetcher returns before it would call one.
    auto source = makeSource({}, true);
    source->refresh(grid, 1535, 470, 5.0);
    ASSERT_GE(calls.size(), 1u);
    // Nothing has been answered yet, so there is no file and no failure to go by; the source has
    // to remember the open requests itself.
    source->refresh(grid, 1535, 470, 5.0);
    const std::size_t inFlight = calls.size();
    EXPECT_EQ(inFlight, planMapImages(grid).size()) << "no second GET for a request in flight";
    // Answering the last request first shows that each image is stored by its own request and not
    // by order of arrival.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        it->done(goodPng(it->url));
    EXPECT_EQ(cached().size(), static_cast<int>(inFlight));
    const QStringList files = cached();
    // The levels differ in side, so the side at the start of a file name ties it to its request.
    for (const auto& call : calls) {
        const int side = requestedSide(call.url);
        EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const QString& n) {
            return n.startsWith(QStringLiteral("size=%1,%1@2x").arg(side));
        }));
    }
}

TEST_F(MapSourceTest, NoHostOrKeyFetchesNothingAndSaysWhichSettings)
{
    // Cleared before the source is built, so that it starts out without a key.
    service.key.clear();
    auto source = makeSource(goodPng);
    EXPECT_TRUE(source->refresh(grid, 1535, 470, 5.0)) << "the level is still chosen";
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(source->statusText().contains(QStringLiteral("mapServiceHost")));
    EXPECT_TRUE(source->statusText().contains(QStringLiteral("mapServiceKey")));
}

// Setting a host and key would bring no image of a grid that no image fits: the status says that
// first, and the settings again once the grid fits.
TEST_F(MapSourceTest, AGridNoImageFitsSaysSoBeforeTheSettings)
{
    service.key.clear();
    auto source = makeSource(goodPng);
    // 51 nodes at 1000 m span at least 50 km, while the widest image at latitude 45 covers about
    // 26 km, so no level fits and refresh() returns nothing.
    grid.createGrid({makeGeoCoords(45.0, 5.0), 0, 1000, 1000, 51, 51});
    EXPECT_FALSE(source->refresh(grid, 1535, 470, 5.0));
    EXPECT_TRUE(source->statusText().startsWith(QStringLiteral("No satellite image: the image of this grid")))
        << source->statusText().toStdString();
    grid.createGrid({makeGeoCoords(45.0, 5.0), 0, 10, 10, 10, 5});
    EXPECT_TRUE(source->refresh(grid, 1535, 470, 5.0));
    EXPECT_TRUE(source->statusText().contains(QStringLiteral("mapServiceHost"))) << source->statusText().toStdString();
    EXPECT_TRUE(calls.empty());
}

// A cached file that turns out to be unreadable is dropped and fetched once more. Of the three
// rounds only the first sends a request; otherwise a service that keeps sending a broken image
// would be asked on every refresh.
TEST_F(MapSourceTest, ABrokenCacheFileIsFetchedAgainOnce)
{
    auto source = makeSource(goodPng);
    const auto shown = source->refresh(grid, 1535, 470, 5.0);
    const std::size_t first = calls.size();
    const QString name = cacheFileName(*shown);
    for (int round = 0; round < 3; ++round) {
        source->discardBroken(name);
        EXPECT_FALSE(source->cache().contains(name));
        source->refresh(grid, 1535, 470, 5.0);
    }
    EXPECT_EQ(calls.size(), first + 1);
}

// The settings are read at each refresh: a host and key set while the program runs are used by the
// next one, and what failed with the old key is asked again with the new one.
TEST_F(MapSourceTest, ChangedSettingsTakeEffectOnTheNextRefresh)
{
    const std::size_t levels = planMapImages(grid).size();
    auto source = makeSource([](const QUrl& url) {
        if (url.query().contains(QStringLiteral("key=OLD")))
            return FetchResult{false, {}, QStringLiteral("refused for OLD")};
        return goodPng(url);
    });
    MapServiceSettings current;
    // The lambda refers to `current`, so the assignments below reach the source without another
    // call.
    source->readSettingsFrom([&] { return current; });

    source->refresh(grid, 1535, 470, 5.0);
    EXPECT_TRUE(calls.empty()) << "no host and key yet";
    EXPECT_TRUE(source->statusText().startsWith(QStringLiteral("No satellite image"))) << source->statusText().toStdString();

    current.host = service.host;
    current.key = QStringLiteral("OLD");
    source->refresh(grid, 1535, 470, 5.0);
    source->refresh(grid, 1535, 470, 5.0);
    // The second refresh adds nothing, since a failure is remembered for the settings it happened
    // with.
    EXPECT_EQ(calls.size(), levels) << "each failed once, not asked again with the same key";
    // The key is masked wherever it occurs in the text, not only inside an address.
    EXPECT_TRUE(source->statusText().endsWith(QStringLiteral("refused for ***"))) << source->statusText().toStdString();

    current.key = QStringLiteral("NEW");
    source->refresh(grid, 1535, 470, 5.0);
    // One failed round with the old key and one good round with the new one. Once every image has
    // arrived, the old error must also be gone from the status.
    EXPECT_EQ(calls.size(), 2 * levels);
    EXPECT_TRUE(calls.back().url.query().contains(QStringLiteral("key=NEW")));
    EXPECT_EQ(static_cast<std::size_t>(cached().size()), levels);
    EXPECT_TRUE(source->statusText().isEmpty()) << source->statusText().toStdString();
}
