// The GPX document, byte for byte.
#include "ExportTestSupport.h"

#include "files/GpxWriter.h"
#include "model/KelverGrid.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

namespace {

using exporttest::count;
using exporttest::readFile;
using exporttest::xmllint;

// ---------------------------------------------------------------- element writers

TEST(GpxElementTest, PiecesNestByTabsWithTextsInCdata)
{
    EXPECT_EQ(xmlIndent(0), "");
    EXPECT_EQ(xmlIndent(3), "\t\t\t");
    EXPECT_EQ(xmlCData("", 0), "<![CDATA[]]>");
    EXPECT_EQ(xmlCData("a & <b> \"c\"", 1), "\t<![CDATA[a & <b> \"c\"]]>");
    // CDATA cannot contain its own end mark, so the text is split inside it: the first section
    // holds x]] and the second >y. A parser joins them back into x]]>y.
    EXPECT_EQ(xmlCData("x]]>y", 0), "<![CDATA[x]]]]><![CDATA[>y]]>");
    EXPECT_EQ(xmlName("Position", 0), "<name>\n\t<![CDATA[Position]]>\n</name>");
    EXPECT_EQ(xmlName("Position", 2), "\t\t<name>\n\t\t\t<![CDATA[Position]]>\n\t\t</name>");
    // Only the tags and the first line of the text are indented. A line break inside the text
    // stays as it is, because added tabs would become part of the content.
    EXPECT_EQ(xmlDesc("two\nlines", 1), "\t<desc>\n\t\t<![CDATA[two\nlines]]>\n\t</desc>");
}

TEST(GpxElementTest, MetadataQuotesTheGridName)
{
    EXPECT_EQ(gpxMetadata(QStringLiteral("Position"), 1),
              "\t<metadata>\n\t\t<name>\n\t\t\t<![CDATA[\"Position\"]]>\n\t\t</name>\n\t\t<desc>\n"
              "\t\t\t<![CDATA[Kelve Ravazeru converter]]>\n\t\t</desc>\n\t</metadata>");
    // An empty grid name still gets its pair of quotes.
    EXPECT_NE(gpxMetadata(QString(), 1).find("\t\t\t<![CDATA[\"\"]]>\n"), std::string::npos);
    // Letters outside ASCII are written as UTF-8 bytes, not as character references.
    EXPECT_NE(gpxMetadata(QStringLiteral("\u00e9t\u00e9"), 0).find("<![CDATA[\"\xc3\xa9t\xc3\xa9\"]]>"),
              std::string::npos);
}

TEST(GpxElementTest, WaypointsHaveSixDecimalsLatitudeFirst)
{
    const std::string w = gpxWaypoint(45.5, -2, "Kr1-P1", "d", 1);
    EXPECT_EQ(w, "\t<wpt lat=\"45.500000\" lon=\"-2.000000\">\n\t\t<name>\n\t\t\t<![CDATA[Kr1-P1]]>\n\t\t</name>\n"
                 "\t\t<desc>\n\t\t\t<![CDATA[d]]>\n\t\t</desc>\n\t</wpt>");
    // Eight lines with seven breaks: the element ends without one, so whoever joins elements has
    // to add it.
    EXPECT_EQ(count(w, "\n"), 7u);
    EXPECT_EQ(gpxWaypoint(0.0000004, 12.3456789, "", "", 0).substr(0, 36), "<wpt lat=\"0.000000\" lon=\"12.345679\">");
    // The schema's longitudes stop short of 180.
    EXPECT_EQ(gpxWaypoint(1, 179.9999999, "", "", 0).substr(0, 38), "<wpt lat=\"1.000000\" lon=\"-180.000000\">");
}

// ---------------------------------------------------------------- documents

// 3 x 3 nodes 10 m apart, origin 45.5 N 73.25 W, azimuth 0.
class GpxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 3, 3});
    }

    // Formats the position with printf, apart from the writer's own number formatting. It does not
    // turn 180 into -180, so the test for that longitude compares with literal text instead.
    std::string latLon(const Electrode& e) const
    {
        double lat = 0;
        double lon = 0;
        e.getLatLong(grid.frame(), lat, lon);
        return "lat=\"" + exporttest::f(lat) + "\" lon=\"" + exporttest::f(lon) + "\"";
    }
    // The coordinate text comes from the electrode itself, so these tests check that the right
    // text lands in the right waypoint, not how each form is spelled.
    std::string coordinates(const Electrode& e) const
    {
        return e.getCoordinateText(grid.frame(), form, false).toStdString();
    }
    // The expected waypoint at depth 1. Breaks are CR LF here, while the element writers above
    // give a bare LF, so the document tests also cover that conversion. Callers pass `desc` with
    // its CR LF already in place.
    static std::string waypoint(const std::string& latLon, const std::string& name, const std::string& desc)
    {
        return "\t<wpt " + latLon + ">\r\n\t\t<name>\r\n\t\t\t<![CDATA[" + name + "]]>\r\n\t\t</name>\r\n" +
               "\t\t<desc>\r\n\t\t\t<![CDATA[" + desc + "]]>\r\n\t\t</desc>\r\n\t</wpt>\r\n";
    }
    // Builds anew from the current fields at each call, so a test changes the grid, name or form
    // first and then calls this.
    std::string gpx() const { return buildGpxDocument(grid, gridName, form); }

    KelverGrid grid;
    // The expected document head below has this name written into it; a test that changes it
    // cannot compare against that head.
    QString gridName = QStringLiteral("Position");
    // The coordinate form of the descriptions.
    CoordinateFormat form = CoordinateFormat::LatLongDecimal;
};

const std::string gpxHead =
    "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
    "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" creator=\"Norvane\" version=\"1.1\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
    "http://www.topografix.com/GPX/1/1/gpx.xsd\">\r\n"
    "\t<metadata>\r\n\t\t<name>\r\n\t\t\t<![CDATA[\"Position\"]]>\r\n\t\t</name>\r\n\t\t<desc>\r\n"
    "\t\t\t<![CDATA[Kelve Ravazeru converter]]>\r\n\t\t</desc>\r\n\t</metadata>\r\n";

TEST_F(GpxTest, EmptySurveyHasTheMetadataOnly)
{
    EXPECT_EQ(gpx(), gpxHead + "</gpx>\r\n");
}

TEST_F(GpxTest, ReceiversComeFirstThenCurrentElectrodesNotAtInfinity)
{
    ASSERT_TRUE(grid.setNextDipoleId(1));
    // The dipole is added before the receiver, yet its waypoint is expected after, so the order
    // does not follow the order of adding. Its second electrode is at infinity on both axes and
    // gets no waypoint.
    ASSERT_TRUE(grid.addDipole(1, 1, electrodeInfinity, electrodeInfinity, {}, true));
    ASSERT_TRUE(grid.addKelver(2, 2, {})); // receiver 1: P1 (2, 1), P2 (2, 2), P3 (3, 2)
    const Kelver receiver = grid.getKelver(0);
    const Electrode ca = grid.getDipole(0).getElectrode(0);

    std::string expected = gpxHead;
    // Metres are counted from node 1: P3 at node (3, 2) with 10 m spacing is at X (3 - 1) * 10 =
    // 20 and Y (2 - 1) * 10 = 10.
    const char* metres[][2] = {{"10", "0"}, {"10", "10"}, {"20", "10"}};
    for (int e = 0; e < 3; ++e) {
        const Electrode p = receiver.getElectrode(e);
        const std::string n = std::to_string(e + 1);
        expected += waypoint(latLon(p), "Kr1-P" + n,
                             "Kelver #1 Electrode P" + n + "\r\nSpacing: \r\n\t X: " + metres[e][0] + "m Y: " +
                                 metres[e][1] + "m\r\nCoordinates: " + coordinates(p));
    }
    expected += waypoint(latLon(ca), "CA1",
                         "Current electrode CA1\r\nSpacing: \r\n\t X: 0m Y: 0m\r\nCoordinates: " + coordinates(ca));
    expected += "</gpx>\r\n";
    EXPECT_EQ(gpx(), expected);
}

TEST_F(GpxTest, NameWidthsFollowTheCounts)
{
    grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 11, 11});
    // A receiver at (x, y) also takes (x, y - 1) and (x + 1, y), so steps of 3 keep them apart.
    // The columns reach 10 + 1 = 11, the last one of the grid.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(grid.addKelver(1 + 3 * (i % 4), 2 + 3 * (i / 4), {})) << i;
    ASSERT_EQ(grid.getKelverCount(), 10);
    const std::string ten = gpx();
    // Ten receivers make the names two digits wide, so 7 becomes Kr07, while the description keeps
    // the plain #7.
    EXPECT_NE(ten.find("<![CDATA[Kr07-P1]]>"), std::string::npos);
    EXPECT_NE(ten.find("<![CDATA[Kr10-P3]]>"), std::string::npos);
    EXPECT_NE(ten.find("<![CDATA[Kelver #7 Electrode P1"), std::string::npos);

    grid = KelverGrid();
    grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 11, 11});
    // A single receiver with number 15: the width comes from the count, which is 1 here, and a
    // longer number is still written whole.
    ASSERT_TRUE(grid.setNextKelverId(15));
    ASSERT_TRUE(grid.addKelver(2, 2, {}));
    ASSERT_TRUE(grid.setNextDipoleId(3));
    ASSERT_TRUE(grid.addDipole(5, 5, 7, 7, {}, false));
    const std::string one = gpx();
    EXPECT_NE(one.find("<![CDATA[Kr15-P1]]>"), std::string::npos);
    EXPECT_NE(one.find("<![CDATA[CB3]]>"), std::string::npos);
}

TEST_F(GpxTest, UnplacedElectrodesOfAPartlyPlacedHolderHaveNoWaypoint)
{
    // The receiver and the dipole each exist with one electrode placed. The missing ones must be
    // left out, not written with some default position.
    ASSERT_TRUE(grid.placePotentialElectrodeFor(4, 1, 2, 2, {})); // P1 of receiver 4 alone
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(3, 3, ElectrodeType::CA, 6, {}, false));
    const std::string doc = gpx();
    EXPECT_EQ(count(doc, "<wpt "), 2u);
    EXPECT_NE(doc.find("<![CDATA[Kr4-P1]]>"), std::string::npos);
    EXPECT_EQ(doc.find("Kr4-P2"), std::string::npos);
    EXPECT_EQ(doc.find("Kr4-P3"), std::string::npos);
    EXPECT_NE(doc.find("<![CDATA[CA6]]>"), std::string::npos);
    EXPECT_EQ(doc.find("CB6"), std::string::npos);
}

TEST_F(GpxTest, RemoteElectrodesShowTheirInfiniteMetres)
{
    // The second electrode is at infinity along X only and does get a waypoint, unlike one that is
    // at infinity on both axes. Its Y is still (2 - 1) * 10 = 10 m, and the infinite X shows as
    // the %g text 1e+08.
    ASSERT_TRUE(grid.addDipole(2, 2, electrodeInfinity, 2, {}, true));
    const std::string doc = gpx();
    EXPECT_EQ(count(doc, "<wpt "), 2u);
    EXPECT_NE(doc.find("Current electrode CB1\r\nSpacing: \r\n\t X: 1e+08m Y: 10m\r\n"), std::string::npos);
}

TEST_F(GpxTest, RemovedHoldersLeaveNoWaypoint)
{
    grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 9, 9});
    ASSERT_TRUE(grid.addKelver(2, 2, {}));
    ASSERT_TRUE(grid.addKelver(4, 4, {}));
    ASSERT_TRUE(grid.addKelver(6, 6, {}));
    // The argument is the receiver's number, not its index: #1 and #3 remain, and they keep their
    // numbers.
    grid.removeKelver(2);
    const std::string doc = gpx();
    // Two remaining receivers with three electrodes each.
    EXPECT_EQ(count(doc, "<wpt "), 6u);
    EXPECT_EQ(doc.find("Kelver #2 "), std::string::npos);
    EXPECT_LT(doc.find("Kelver #1 "), doc.find("Kelver #3 "));
}

// Every waypoint of surveys with awkward spacings, origins and turns, in every coordinate form,
// against the waypoint put together from printf's own texts.
TEST_F(GpxTest, WaypointsOfManyGridsAreThePrintfTexts)
{
    // Distances have six significant digits, unlike the six decimals of latitude and longitude:
    // 123.456789 becomes 123.457, and 0.00001 becomes 1e-05.
    const auto g = [](double v) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return std::string(buffer);
    };
    struct Case {
        double latitude, longitude, azimuth, spacingX, spacingY;
    };
    // The origins lie in both hemispheres, near both poles and close to the 180 degree meridian.
    // The spacings include values with no exact binary form and ones that %g shortens or writes
    // with an exponent.
    const Case cases[] = {
        {45.5, -73.25, 0.0, 10.0, 10.0},       {-33.9, 151.2, 30.0, 2.675, 0.1},
        {0.0, 0.0, 359.9, 12.3456789, 1e-5},   {89.9, 179.99, 123.4, 1.0 / 3, 250.0},
        {-89.9, -179.99, 45.0, 0.3, 99999.5},   {12.0, 3.0, 10.0, 1234.5678, 0.0125},
    };
    for (const Case& c : cases) {
        // Starts from an empty grid, so receivers and dipoles are numbered from 1 again, as the
        // expected names below need.
        grid = KelverGrid();
        grid.createGrid({makeGeoCoords(c.latitude, c.longitude), c.azimuth, c.spacingX, c.spacingY, 12, 12});
        ASSERT_TRUE(grid.addKelver(2, 2, {}));
        ASSERT_TRUE(grid.addKelver(7, 9, {}));
        ASSERT_TRUE(grid.addDipole(1, 1, 11, 11, {}, false));
        for (CoordinateFormat each : {CoordinateFormat::LatLongDecimal, CoordinateFormat::LatLongDms,
                                      CoordinateFormat::Utm, CoordinateFormat::UtmAlternateZone, CoordinateFormat::Mgrs}) {
            // Both gpx() and coordinates() read this field, so the document and the expected text
            // change form together.
            form = each;
            std::string expected = gpxHead;
            const auto add = [&](const Electrode& e, const std::string& name, const std::string& first) {
                expected += waypoint(latLon(e), name,
                                     first + "\r\nSpacing: \r\n\t X: " + g(e.getXMeters(c.spacingX)) + "m Y: " +
                                         g(e.getYMeters(c.spacingY)) + "m\r\nCoordinates: " + coordinates(e));
            };
            // Follows the order of the document: receiver by receiver, P1 to P3 within each, then
            // the current electrodes. The whole text is compared, so a waypoint out of place fails
            // too.
            for (int r = 0; r < 2; ++r)
                for (int e = 0; e < 3; ++e) {
                    const std::string id = std::to_string(r + 1);
                    const std::string n = std::to_string(e + 1);
                    add(grid.getKelver(r).getElectrode(e), "Kr" + id + "-P" + n, "Kelver #" + id + " Electrode P" + n);
                }
            add(grid.getDipole(0).getElectrode(0), "CA1", "Current electrode CA1");
            add(grid.getDipole(0).getElectrode(1), "CB1", "Current electrode CB1");
            ASSERT_EQ(gpx(), expected + "</gpx>\r\n") << c.latitude << " " << c.spacingX << " form " << int(form);
        }
    }
}

TEST_F(GpxTest, ALongitudeThatPrintsAs180IsWrittenAsMinus180)
{
    // The origin is below 180 but prints as 180.000000 at six decimals, the same rounding as in
    // the single waypoint test, now reached through a real grid position.
    grid.createGrid({makeGeoCoords(10.0, 179.9999999), 0.0, 10.0, 10.0, 3, 3});
    ASSERT_TRUE(grid.addDipole(1, 1, 2, 2, {}, false)); // CA at the origin itself
    const std::string doc = gpx();
    EXPECT_NE(doc.find("<wpt lat=\"10.000000\" lon=\"-180.000000\">"), std::string::npos);
    EXPECT_EQ(doc.find("lon=\"180.000000\""), std::string::npos);
}

TEST_F(GpxTest, DocumentsPassTheGpxSchema)
{
    grid.createGrid({makeGeoCoords(-33.9, 151.2), 30.0, 5.0, 7.5, 11, 8});
    // Has markup characters, quotes, a CDATA end mark and a letter outside ASCII, any of which
    // could break the document if written carelessly.
    gridName = QStringLiteral("R&D <site> \"7\" ]]> \u00e9");
    ASSERT_TRUE(grid.addKelver(2, 3, {}));
    ASSERT_TRUE(grid.addKelver(5, 5, {}));
    ASSERT_TRUE(grid.addDipole(1, 1, 4, 7, {}, false));
    ASSERT_TRUE(grid.addDipole(8, 2, electrodeInfinity, electrodeInfinity, {}, true));
    // These go to xmllint ahead of the document path, so it checks against the schema and not just
    // for well-formed XML.
    const QStringList schema{QStringLiteral("--schema"), exporttest::testData(QStringLiteral("gpx11.xsd"))};
    for (CoordinateFormat each : {CoordinateFormat::LatLongDecimal, CoordinateFormat::LatLongDms, CoordinateFormat::Utm}) {
        form = each;
        EXPECT_EQ(xmllint(gpx(), schema), "") << int(form);
    }
    // A grid that was never created, with an empty name, must still give a valid document.
    EXPECT_EQ(xmllint(buildGpxDocument(KelverGrid(), QString(), CoordinateFormat::LatLongDecimal), schema), "");
}

TEST_F(GpxTest, WriteGpxWritesOrSaysWhyNot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Survey.gpx"));
    // An empty message means success; any other text is the reason for the failure.
    ASSERT_EQ(writeGpx(path, grid, gridName, form).message, QString());
    EXPECT_EQ(readFile(path), gpx());

    // The directory does not exist, so the file cannot be opened. The writer has to report that,
    // not create the directory.
    const QString missing = dir.filePath(QStringLiteral("missing/Survey.gpx"));
    const QString error = writeGpx(missing, grid, gridName, form).message;
    // The message names the path with the platform's own separators.
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(missing))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

} // namespace
