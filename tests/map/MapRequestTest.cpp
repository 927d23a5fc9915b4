// Map image requests and their addresses.
#include "map/MapImagePlanner.h"
#include "map/MapRequest.h"
#include "map/PngCheck.h"
#include "model/KelverGrid.h"
#include "support/PngFixture.h"

#include "model/Geodesy.h"
#include "model/GridCell.h"

#include <QLocale>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <clocale>

// The cache name is the query plus ".png" and leaves the key out; the key is appended only to the
// address. Coordinates always have six decimals, so equal requests give equal names.
TEST(MapRequest, QueryCacheNameAndAddress)
{
    const MapRequest r{45.1234, -2.3456, 16, 960, 2};
    EXPECT_EQ(imageQuery(r), QStringLiteral("size=960,960@2x&type=sat&center=45.123400,-2.345600&zoom=16&format=png"));
    EXPECT_EQ(cacheFileName(r),
              QStringLiteral("size=960,960@2x&type=sat&center=45.123400,-2.345600&zoom=16&format=png.png"));
    EXPECT_EQ(imageQuery({-33.8568, 151.2153, 15, 252, 2}),
              QStringLiteral("size=252,252@2x&type=sat&center=-33.856800,151.215300&zoom=15&format=png"));

    MapServiceSettings service;
    service.host = QStringLiteral("maps.example.test:8443");
    // Every special character here could break the query: an unencoded "&" would end the key
    // early, and "+" may be read as a space. Decoding must give back exactly this text.
    service.key = QStringLiteral("a+b&c=d/é");
    const QUrl url = requestUrl(service, r);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.port(), 8443);
    EXPECT_EQ(url.path(), QStringLiteral("/staticmap/v5/map"));
    const QString encoded = url.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(encoded.contains(QStringLiteral("?size=960,960@2x&type=sat&center=45.123400,-2.345600&zoom=16&format=png&key=")))
        << encoded.toStdString();
    EXPECT_FALSE(encoded.contains(QStringLiteral("a+b&c"))) << "the key is percent-encoded";
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded), service.key);
    // Both forms have to be masked, as an address may show up in a message percent-encoded or in
    // readable form.
    EXPECT_EQ(withoutKey(encoded, service.key).contains(QStringLiteral("key=***")), true);
    EXPECT_FALSE(withoutKey(url.toString(), service.key).contains(QStringLiteral("b&c=d")));

    EXPECT_FALSE(requestUrl(MapServiceSettings{}, r).isValid()) << "no host, no key, no address";
}

// The key goes in the query, so it never leaves the machine unencrypted: https anywhere, plain
// http only to a server on this machine.
TEST(MapRequest, PlainHttpOnlyToThisMachine)
{
    const MapRequest r{45.1234, -2.3456, 16, 960, 2};
    const QString httpsOnly = QStringLiteral(
        "The map service must be reached over https: the access key travels in every request, and plain http would "
        "show it to anyone on the way. Plain http (mapServiceScheme) is taken only for a server on this machine.");
    const QString notValid = QStringLiteral("The map service address is not valid.");
    // The port doesn't affect whether a host counts as this machine, and IPv6 needs its brackets.
    // A private network address such as the one with 10 in front is still another machine, and a
    // local host excuses http only, not other schemes.
    const struct {
        const char* scheme;
        const char* host;
        QString problem; // empty: sent
    } cases[] = {
        {"https", "maps.example.test", {}},       {"http", "127.0.0.1:8080", {}},
        {"http", "localhost", {}},                {"http", "[::1]:9000", {}},
        {"http", "maps.example.test", httpsOnly}, {"http", "10.0.0.7", httpsOnly},
        {"ftp", "maps.example.test", httpsOnly},  {"file", "localhost", httpsOnly},
        {"https", "maps example", notValid},
    };
    for (const auto& c : cases) {
        MapServiceSettings service;
        service.scheme = QString::fromLatin1(c.scheme);
        service.host = QString::fromLatin1(c.host);
        service.key = QStringLiteral("K");
        QString problem;
        // An address and a problem text exclude each other, so a caller can rely on either one.
        EXPECT_EQ(requestUrl(service, r, &problem).isValid(), c.problem.isEmpty()) << c.scheme << "://" << c.host;
        EXPECT_EQ(problem, c.problem) << c.scheme << "://" << c.host;
    }
}

// A locale with a decimal comma would turn 45.123400 into 45,123400, which breaks the query and
// gives the same image a second cache name.
TEST(MapRequest, TextDoesNotFollowTheLocale)
{
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale() call may overwrite the text the pointer refers to.
    const std::string saved = before ? before : "C";
    // Takes the first of these locales that is installed. If none is, the test still runs with
    // Qt's default set to French.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
        if (std::setlocale(LC_NUMERIC, name))
            break;
    }
    QLocale::setDefault(QLocale(QLocale::French));
    EXPECT_EQ(imageQuery({45.1234, -2.3456, 16, 960, 2}),
              QStringLiteral("size=960,960@2x&type=sat&center=45.123400,-2.345600&zoom=16&format=png"));
    // Both locales apply to the whole process, so they must not stay French for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(MapRequest, InvalidParametersGiveNoName)
{
    // Each entry breaks one limit: zoom below 13 or above 20, a side above 1920 or below zero, a
    // latitude past the pole, and one that is not a number. Empty text marks the request as
    // unusable.
    const MapRequest bad[] = {{45, 0, 12, 100, 2},  {45, 0, 21, 100, 2},         {45, 0, 16, 1921, 2},
                              {91, 0, 16, 100, 2},  {std::nan(""), 0, 16, 10, 2}, {45, 0, 16, -1, 2}};
    for (const MapRequest& r : bad) {
        EXPECT_TRUE(imageQuery(r).isEmpty());
        EXPECT_TRUE(cacheFileName(r).isEmpty());
    }
    // The characters of a query are allowed, but nothing that could lead out of the cache
    // directory or be decoded into a slash. The name must end in ".png" and have something before
    // it.
    EXPECT_TRUE(isSafeCacheFileName(QStringLiteral("size=1,1@2x&a.png")));
    for (const char* name : {"../x.png", "a/b.png", "a b.png", "a.png.tmp", ".png", "a%2F.png"})
        EXPECT_FALSE(isSafeCacheFileName(QString::fromLatin1(name))) << name;
}

TEST(MapPlanner, LevelsAndSidesPerExtent)
{
    struct Case {
        double extent;
        double latitude;
        std::map<int, int> sides;
    };
    // The side is half the image's pixels, because of "@2x". For 120 m at the equator and level 20
    // a pixel covers about 0.0746 m, so 1609 pixels are needed and the side is 804.
    const Case cases[] = {{120, 0.0, {{20, 804}}},
                          {500, 45.0, {{18, 1185}}},
                          {1000, -33.9, {{15, 252}, {16, 505}, {17, 1010}}},
                          {2500, 48.85, {{14, 398}, {15, 796}, {16, 1592}}},
                          {40000, 0.0, {}},
                          // Narrower than a pixel: the one pixel that covers it.
                          {0, 90.0, {{20, 1}}},
                          {100, 90.0, {}},
                          // The level of the extent is too fine this far from the equator: the next
                          // one down that fits.
                          {254, 64.1, {{18, 975}}},
                          {340, 55.0, {{18, 994}}},
                          {140, -64.0, {{19, 1071}}},
                          {450, 70.0, {{17, 1103}}},
                          {30000, 0.0, {{13, 1571}}}};
    for (const Case& c : cases) {
        std::map<int, int> sides;
        for (const auto& [level, request] : planForExtent(c.extent, c.latitude, 0.0))
            sides[level] = request.side;
        EXPECT_EQ(sides, c.sides) << c.extent << " m at " << c.latitude;
    }
    // Both sides of the limit at level 13, where a pixel covers about 1.657 m at latitude 80: 6300
    // m need a side of 1900, while 6500 m would need 1961, above the 1920 allowed.
    EXPECT_EQ(planForExtent(6300, 80, 0).count(13), 1u);
    EXPECT_EQ(planForExtent(6500, 80, 0).count(13), 0u);
}

// Up to the widest image, every extent at every latitude gets the finest image that covers it:
// the levels of the extent that fit, else the finest one below them that fits; beyond it, none.
TEST(MapPlanner, EveryExtentUpToTheWidestImageIsCovered)
{
    // Worked out independently of the planner. A pixel shrinks with the cosine of the latitude and
    // halves with each level; the last 2.0 accounts for the doubled pixels of "@2x".
    auto metresPerPixel = [](double latitude, int zoom) {
        return 40030173.59204114 * std::cos(latitude * M_PI / 180) / std::pow(2.0, zoom + 8) / 2.0;
    };
    for (double latitude : {0.0, 45.0, 55.0, 64.0, 70.0, -64.0}) {
        const double widest = widestImageExtent(latitude);
        // The widest image has the largest side, 1920, doubled to 3840 pixels, at the coarsest
        // level, 13.
        EXPECT_NEAR(widest, 3840 * metresPerPixel(latitude, 13), 1e-6);
        // Growing by 0.3 percent a step tests small and large extents equally densely, from below
        // one pixel up to the limit.
        for (double extent = 0.01; extent < widest; extent *= 1.003) {
            const MapPlan plan = planForExtent(extent, latitude, 0.0);
            ASSERT_FALSE(plan.empty()) << extent << " m at " << latitude;
            const int lowest = plan.begin()->first;
            const int z0 = zoomLevelForExtent(extent);
            // A level below the extent's own is a fallback. It must be the only one in the plan,
            // and the next finer level must really be too large for one image.
            if (lowest < z0) {
                EXPECT_EQ(plan.size(), 1u) << extent << " m at " << latitude;
                const double finer = roundToNearest(extent / metresPerPixel(latitude, lowest + 1));
                EXPECT_GT(static_cast<long long>(finer) / 2, 1920) << "a finer level fits";
            }
            for (const auto& [level, request] : plan) {
                // The image spans the extent to within the rounding of its side.
                const double ground = request.imageSide() * metresPerPixel(latitude, level);
                // Rounding to whole pixels loses up to half a pixel and halving an odd count loses
                // one more, so two pixels are allowed.
                EXPECT_GE(ground, extent - 2 * metresPerPixel(latitude, level)) << extent << " m at " << latitude;
                EXPECT_LE(request.side, 1920);
            }
        }
        for (double extent : {widest * 1.001, widest * 2, 1e6})
            EXPECT_TRUE(planForExtent(extent, latitude, 0.0).empty()) << extent << " m at " << latitude;
    }
}

class PlannerGrid : public ::testing::Test {
protected:
    KelverGrid grid;
};

TEST_F(PlannerGrid, ExtentsAndTheLevelShown)
{
    const GeoCoords origin = makeGeoCoords(45.0, 5.0);
    grid.createGrid({origin, 0, 10, 10, 10, 5});
    GridGeoExtents e = gridGeoExtents(grid);
    // The extent is one spacing more than the number of nodes: 11 x 10 m wide and 6 x 10 m high.
    EXPECT_NEAR(e.width, 110, 0.5);
    EXPECT_NEAR(e.height, 60, 0.5);
    EXPECT_EQ(zoomLevelForExtent(e.extent()), 20);
    grid.createGrid({origin, 45, 10, 10, 10, 5});
    e = gridGeoExtents(grid);
    // Turned by 45 degrees, both sides of the grid add to each extent: (110 + 60) x sin 45 is
    // about 120 m, the same for width and height.
    EXPECT_NEAR(e.width, 170 * std::sin(M_PI / 4), 0.8);
    EXPECT_NEAR(e.height, 170 * std::sin(M_PI / 4), 0.8);

    // Planning twice gives the same plan.
    EXPECT_EQ(planMapImages(grid), planMapImages(grid));

    // The level follows the scale but stays between 13 and 20: a scale of zero gives the coarsest,
    // a view without width the finest, and neither may divide by zero.
    EXPECT_EQ(viewZoomLevel(grid, 1535, 470, 0.5), 15);
    EXPECT_EQ(viewZoomLevel(grid, 1535, 470, 3.0), 19);
    EXPECT_EQ(viewZoomLevel(grid, 1535, 470, 0.0), 13);
    EXPECT_EQ(viewZoomLevel(grid, 0, 470, 1.0), 20);

    const MapPlan plan = planForExtent(2500, 48.85, 2.35);
    // This plan has levels 14 to 16. A wanted level inside it is used as it is, one outside falls
    // back to the nearest end, and an empty plan has nothing to show.
    EXPECT_EQ(shownLevel(plan, 15), 15);
    EXPECT_EQ(shownLevel(plan, 19), 16);
    EXPECT_EQ(shownLevel(plan, 13), 14);
    EXPECT_EQ(shownLevel(MapPlan{}, 15), std::nullopt);
}

// A body is accepted only as a complete PNG, so a transfer that breaks off by even one byte is
// noticed.
TEST(PngCheck, WholeFilesOnly)
{
    const QByteArray png = pngfixture::makePng(4, 3);
    const auto size = checkPng(png);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 4);
    EXPECT_EQ(size->height, 3);
    EXPECT_FALSE(checkPng(png.left(png.size() - 1)));
    EXPECT_FALSE(checkPng(png.left(40)));
    EXPECT_FALSE(checkPng(QByteArray("Invalid key")));
    QByteArray flipped = png;
    // Byte 40 lies behind the 8-byte signature and the 25-byte IHDR chunk, in the type field of
    // the next chunk, which that chunk's checksum covers.
    flipped[40] = static_cast<char>(flipped[40] ^ 0x55);
    EXPECT_FALSE(checkPng(flipped)) << "checksum";
    // The size comes from the header alone and the file is otherwise whole, so checkPng() accepts
    // it; comparing the size with the one requested is up to the caller.
    const auto claimed = checkPng(pngfixture::makePng(2, 2, 0, 30000, 30000));
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->width, 30000);
}
