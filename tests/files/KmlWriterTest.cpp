// The KML document, byte for byte.
#include "ExportTestSupport.h"

#include "files/KmlWriter.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "model/MeasureWalk.h"
#include "model/MeasurePoint.h"
#include "platform/text/NumberText.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

using exporttest::count;
using exporttest::f;
using exporttest::lines;
using exporttest::readFile;
using exporttest::xmllint;

// ---------------------------------------------------------------- expected header, from its line table

std::string iconStyleLines(const std::string& id, const std::string& color, const std::string& labelScale,
                           const std::string& iconScale, const std::string& icon, const std::string& base,
                           const std::string& styleIndent, const std::string& labelIndent,
                           const std::string& iconIndent, const std::string& iconScaleIndent,
                           const std::string& closeIndent, bool hidden)
{
    // The indents differ from style to style in the expected text, so they come in as parameters.
    // The lines with a fixed indent here are the same in every style. A visible style gives 13
    // lines.
    std::string s = styleIndent + "<Style id=\"" + id + "\">\r\n";
    // A hidden style gains this one line right after its opening tag and so has 14 lines instead
    // of 13. The header's line count depends on it.
    if (hidden)
        s += "    <visibility>0</visibility>\r\n";
    s += labelIndent + "<LabelStyle>\r\n";
    s += "         <color>" + color + "</color>\r\n";
    s += "        <scale>" + labelScale + "</scale>\r\n";
    s += "      </LabelStyle>\r\n";
    s += iconIndent + "<IconStyle>\r\n";
    s += iconScaleIndent + "<scale>" + iconScale + "</scale>\r\n";
    s += "\t\t\t<Icon>\r\n";
    s += "\t\t\t\t<href>" + base + "/image/" + icon + "</href>\r\n";
    s += "\t\t\t</Icon>\r\n";
    s += "\t\t\t<hotSpot x=\"8\" y=\"8\" xunits=\"pixels\" yunits=\"pixels\"/>\r\n";
    s += "\t\t</IconStyle>\r\n";
    s += closeIndent + "</Style>\r\n";
    return s;
}

// Name and base go in exactly as given, with nothing escaped. Callers must pass text that needs no
// escaping, such as "Position"; names with markup characters are compared against hand-written
// lines instead.
std::string expectedHeader(const std::string& name, const std::string& base)
{
    const std::string twelve(12, ' ');
    // These opening lines make up 7 of the header's lines. The name stands on the fifth, which is
    // why tests read it as lines(doc)[4].
    std::string h = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                    "<kml xmlns=\"http://earth.google.com/kml/2.2\">\r\n"
                    "<Document>\r\n"
                    "    <open>1</open>\r\n"
                    "\t<name>" +
                    name +
                    "</name>\r\n"
                    "    <Snippet maxLines=\"1\">\r\n"
                    "    Kelve Ravazeru Survey grid    </Snippet>\r\n";
    h += iconStyleLines("Report", "0040ffff", ".6", ".3", "report.png", base, " \t", "    ", " \t\t", twelve, "\t",
                        false);
    h += iconStyleLines("ReportInTarget", "0040ffff", ".6", ".4", "target.png", base, " \t", "    ", " \t\t", twelve,
                        "\t", false);
    h += "    <Style id=\"GridLine\">\r\n"
         "        <LineStyle id=\"LineStyle\">\r\n"
         "        <color>80ffffff</color>\r\n"
         "        </LineStyle>\r\n"
         "    </Style>\r\n";
    h += "    <Style id=\"TargetLine\">\r\n"
         "        <LineStyle id=\"TargetLineStyle\">\r\n"
         "        <width>1</width>\r\n"
         "        <color>ff09ffff</color>\r\n"
         "        </LineStyle>\r\n"
         "        <PolyStyle>\r\n"
         "        <color>8009ffff</color>\r\n"
         "        <colorMode>normal</colorMode>\r\n"
         "        <fill>1</fill>\r\n"
         "      </PolyStyle>\r\n"
         "    </Style>\r\n";
    h += iconStyleLines("Kr", "ffffff40", ".7", ".5", "kr.png", base, " \t", "    ", " \t\t", twelve, "\t", false);
    h += iconStyleLines("Ininfini", "ff0073FF", ".7", ".5", "caonly.png", base, "  \t", "     ", "\t\t", "\t\t\t",
                        "\t", false);
    h += iconStyleLines("In", "ff0073FF", ".7", ".5", "cacb.png", base, " \t", "    ", " \t\t", "\t\t\t", "\t", false);
    // The two label styles are the hidden ones, so they come to 14 lines each. They share their id
    // and differ in the icon they point to.
    h += iconStyleLines("LabelLine", "ffffffff", ".7", "1", "horizontal.png", base, "    ", "    ", " \t\t", twelve,
                        "    ", true);
    h += iconStyleLines("LabelLine", "ffffffff", ".7", "1", "vertical.png", base, "    ", "    ", " \t\t", twelve,
                        "    ", true);
    return h;
}

// The text stops after twelve spaces with no line break, because the placemark that follows brings
// its own leading line break. Its visibility line belongs to the nested document and stays 1 even
// when the target itself is hidden.
const std::string targetStart = "<Document>\r\n\t<name>Target</name>\r\n    <visibility>1</visibility>\r\n            ";
// The first end tag closes the last nested document, the second the outer one that the header
// opened.
const std::string closing = "</Document>\r\n</Document>\r\n</kml>\r\n";

// ---------------------------------------------------------------- document helpers

// The nested documents' names, in the order written.
std::vector<std::string> nestedNames(const std::string& doc)
{
    std::vector<std::string> names;
    // The outer document is followed by its open element and not directly by a name, so this start
    // text matches nested documents and passes over the outer one.
    const std::string start = "<Document>\r\n\t<name>";
    // The search goes on one character past the last hit, so documents that share a name, such as
    // the two grid label ones, are both listed.
    for (std::size_t at = doc.find(start); at != std::string::npos; at = doc.find(start, at + 1)) {
        const std::size_t from = at + start.size();
        names.push_back(doc.substr(from, doc.find("</name>", from) - from));
    }
    return names;
}

// The nested document of that name (the `which`-th one), start to end.
std::string nested(const std::string& doc, const std::string& name, int which = 0)
{
    // The start text includes the closing name tag, so a name that is merely the beginning of a
    // longer one does not match. The index counts from 0: 1 asks for the second document of that
    // name.
    const std::string start = "<Document>\r\n\t<name>" + name + "</name>";
    std::size_t at = doc.find(start);
    for (int i = 0; i < which && at != std::string::npos; ++i)
        at = doc.find(start, at + 1);
    // A document that is not there gives an empty string. A check that some text is absent would
    // then pass too, so such checks need another one that proves the document was found.
    if (at == std::string::npos)
        return std::string();
    // The nested documents hold no documents of their own, so the first end tag after the start is
    // the right one. The 13 added below takes in that tag, 11 characters, and its line break, 2.
    const std::size_t end = doc.find("</Document>\r\n", at);
    return doc.substr(at, end + 13 - at);
}

// ---------------------------------------------------------------- fixture

// 3 x 3 nodes 10 m apart (sizes 4 x 4 with the headers), origin 45.5 N 73.25 W, azimuth 0.
class KmlTest : public ::testing::Test {
protected:
    // Nodes are numbered from 1 and placed from 0 m, so node n lies at (n - 1) x 10 m here: node
    // (3, 2) is at (20, 10). Tests that need more room call createGrid again with their own shape.
    void SetUp() override { grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 3, 3}); }

    // The survey is put together from the fields at each call. A test changes grid, target, name,
    // base or form and calls kml() again to get the document of the new state.
    KmlSurvey survey() const { return KmlSurvey{grid, target, showTarget, gridName, iconBase, form}; }
    std::string kml(int elevation = 0) const { return buildKmlDocument(survey(), elevation); }

    // "lon,lat" of a local point, as "%f" writes them.
    std::string at(double x, double y) const
    {
        // The expected place comes from the grid's own conversion. The tests therefore check that
        // the right point is written in the right order, longitude first as KML wants it, and not
        // the conversion itself.
        double lat = 0;
        double lon = 0;
        grid.localToLatLong(x, y, lat, lon);
        return f(lon) + "," + f(lat);
    }
    std::string at(const Electrode& e) const
    {
        double lat = 0;
        double lon = 0;
        e.getLatLong(grid.frame(), lat, lon);
        return f(lon) + "," + f(lat);
    }
    std::string coordinates(const Electrode& e) const
    {
        // Uses the same form as survey(), so a test that changes the form gets matching expected
        // text without further work.
        return e.getCoordinateText(grid.frame(), form, false).toStdString();
    }
    // The report-point document as the walk of every measure point makes it: each point numbered
    // in the walk, those without a place left out.
    std::string reportPoints(int elevation) const
    {
        // The offset is taken from the writer's own function, which has its own tests. Elevation
        // asked for but giving an offset of 0 counts as flat below, so the points are then
        // expected to be hidden.
        const float offset = kmlAltitudeOffset(grid, elevation);
        const bool elevated = offset != 0.0f;
        std::string text = "<Document>\r\n\t<name>ReportPoint</name>\r\n    <visibility>1</visibility>\r\n";
        std::uint32_t k = 0;
        forEachMeasurePoint(grid, [&](const MeasurePoint& p, int channel) {
            // Counted before the check for a place, so a point left out still uses up its number:
            // if the second of three has no place, the document holds R1 and R3.
            ++k;
            if (!p.electrodesPlaced())
                return;
            const bool inside = target.contains(p.getX(), p.getY(), p.getZ());
            // A flat document puts every point at altitude 0.000000. An elevated one adds z to the
            // offset: with an offset of 5 and z of -3 the point stands at 2, and the deepest point
            // stands on the ground.
            text += std::string("\r\n<Placemark>\r\n<visibility>") + (elevated ? "1" : "0") +
                    "</visibility>\r\n<styleUrl>" + (inside ? "#ReportInTarget" : "#Report") +
                    "</styleUrl>\r\n<name>R" + std::to_string(k) +
                    "</name>\r\n<Point>\r\n<altitudeMode>relativeToGround</altitudeMode>\r\n<coordinates>" +
                    at(p.getX(), p.getY()) + "," +
                    f(static_cast<double>(offset) + (elevation == 1 ? p.getZ() : 0.0)) +
                    "</coordinates>\r\n</Point>\r\n<description><![CDATA[<hr />Kelver #" +
                    std::to_string(p.getKelver()->getId()) + " CH" + std::to_string(channel) +
                    "<br />Dipole Injection " + std::to_string(p.getDipole()->getId()) +
                    "<br />position:<br />      X: " + numbertext::general(p.getX(), '.') +
                    "m<br />      Y: " + numbertext::general(p.getY(), '.') +
                    "m<br /> Report : " + numbertext::pattern(p.getZ(), 1, '.') + "m<br /> Rho = ( " +
                    numbertext::pattern(p.getK(), 1, '.') + " * V/I ) Ohm.m" +
                    (inside ? "<br /><hr /><b><font color=\"teal\">measurement reaches the target</font></b>" : "") +
                    "]]></description>\r\n\t\t  </Placemark>\r\n";
        });
        return text + "</Document>\r\n";
    }

    void addReceiver(std::int32_t id, double x, double y)
    {
        // Setting the next id first lets a test choose ids with gaps. The position is in node
        // numbers and is that of P2; P1 lies one node lower in y and P3 one node higher in x, so
        // both must fit in the grid. A failed assertion leaves this helper but not the test that
        // called it.
        ASSERT_TRUE(grid.setNextKelverId(id));
        ASSERT_TRUE(grid.addKelver(x, y, {}));
    }
    void addDipole(std::int32_t id, double xA, double yA, double xB, double yB, bool pole = false)
    {
        // Positions are node numbers, CA first and CB second, and may be fractions such as 2.5. As
        // with the receivers, the id is set just before the record is added.
        ASSERT_TRUE(grid.setNextDipoleId(id));
        ASSERT_TRUE(grid.addDipole(xA, yA, xB, yB, {}, pole));
    }
    // A receiver and a dipole whose report points lie below ground.
    void addSurvey()
    {
        addReceiver(1, 2, 2);
        addDipole(1, 1, 1, 3, 3);
    }
    float lowestZ() const
    {
        // Starting from 0 means the result is never above ground, and a grid without measure
        // points gives 0. Points without a place are not filtered out here, so a test that has
        // such points must find its lowest depth itself.
        float m = 0.0f;
        forEachMeasurePoint(grid, [&](const MeasurePoint& p, int) {
            if (m > p.getZ())
                m = static_cast<float>(p.getZ());
        });
        return m;
    }

    KelverGrid grid;
    Anomaly target;
    bool showTarget = true;
    QString gridName = QStringLiteral("Position");
    // A base that is set keeps writeKml from putting icon files beside the document. Tests of
    // those files clear it first.
    QString iconBase = QStringLiteral("https://icons.example");
    // The coordinate form of the descriptions and labels.
    CoordinateFormat form = CoordinateFormat::LatLongDecimal;
};

// ---------------------------------------------------------------- header, styles, camera view

TEST_F(KmlTest, HeaderMatchesItsLineTable)
{
    const std::string doc = kml();
    const std::string header = expectedHeader("Position", "https://icons.example");
    // Fatal on purpose: the check of what follows the header cuts at header.size(), which means
    // something only if the header matched.
    ASSERT_EQ(doc.substr(0, header.size()), header);
    // Guards the expected text itself: 7 opening lines, 5 for the grid line style, 11 for the
    // target style, 5 visible icon styles of 13 and 2 hidden ones of 14 make 116.
    EXPECT_EQ(lines(header).size(), 116u);
    // No camera view without elevation: the target follows the styles directly.
    EXPECT_EQ(doc.substr(header.size(), targetStart.size()), targetStart);
}

TEST_F(KmlTest, HeaderLengthIsFixedTextPlusSevenIconBasesAndTheName)
{
    // The letters used take one byte each in UTF-8 and need no escaping, so the length of the
    // QString equals the bytes written. Other characters would break the sum below.
    const std::pair<QString, QString> cases[] = {
        {QString(), QString()},
        {QStringLiteral("Position"), QStringLiteral("https://icons.example")},
        {QString(511, QLatin1Char('n')), QString(300, QLatin1Char('b'))},
    };
    for (const auto& [name, base] : cases) {
        gridName = name;
        iconBase = base;
        const std::string doc = kml();
        // No base stands for ".", the icons beside the document.
        const std::size_t baseSize = base.isEmpty() ? 1u : static_cast<std::size_t>(base.size());
        // A flat document has no camera view, so the place where the target starts is the header's
        // length. For the second case that is 2912 + 7 x 21 + 8 = 3067, for the empty one 2912 + 7
        // + 0 = 2919. The base counts seven times, once for each icon style.
        EXPECT_EQ(doc.find(targetStart), 2912u + 7u * baseSize +
                                              static_cast<std::size_t>(name.size()))
            << name.size() << " " << base.size();
    }
}

TEST_F(KmlTest, GridNameAndIconBaseAreEscapedAndUtf8)
{
    gridName = QStringLiteral("Lac & <Nord> \"\u00e9t\u00e9\" ]]>");
    iconBase = QStringLiteral("https://h.example/?a=1&b=2");
    const std::string doc = kml();
    // Each accented letter becomes two bytes, and the quotes and the closing bracket of the CDATA
    // end mark are escaped too. A hex digit written right after \xa9 would be drawn into the
    // escape, so take care when changing this literal.
    EXPECT_EQ(lines(doc)[4], "\t<name>Lac &amp; &lt;Nord&gt; &quot;\xc3\xa9t\xc3\xa9&quot; ]]&gt;</name>");
    // One reference for each of the seven icon styles, all with the ampersand of the query
    // escaped.
    EXPECT_EQ(count(doc, "<href>https://h.example/?a=1&amp;b=2/image/"), 7u);
    EXPECT_EQ(xmllint(doc), "");
}

TEST_F(KmlTest, EmptyGridNameGivesAnEmptyNameElement)
{
    // The element stays in place when the name is empty, so the lines after it do not move up.
    gridName.clear();
    EXPECT_EQ(lines(kml())[4], "\t<name></name>");
}

TEST_F(KmlTest, CameraViewLooksAtTheGridCentreWithElevationOnly)
{
    // Sizes 10 x 4 with spacings 5 and 10: centre (25, 20), extents 50 and 40, range 70.
    grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 5.0, 10.0, 9, 3});
    // Without a receiver and a dipole there is no measure point and so no offset, and the camera
    // view would be missing from the elevated document as well.
    addSurvey();
    const float offset = -lowestZ();
    ASSERT_GT(offset, 0.0f);

    const std::string flat = kml(0);
    EXPECT_EQ(flat.find("<LookAt>"), std::string::npos);

    const std::string elevated = kml(1);
    const std::string header = expectedHeader("Position", "https://icons.example");
    double lat = 0;
    double lon = 0;
    // The extents are sizes times spacings, with the sizes one more than the nodes: 10 x 5 = 50
    // and 4 x 10 = 40. Half of each gives the point (25, 20) that the camera looks at.
    grid.localToLatLong(25, 20, lat, lon);
    const std::string view = "<LookAt>\r\n<longitude>" + f(lon) + "</longitude>\r\n<latitude>" + f(lat) +
                             "</latitude>\r\n<altitudeMode>relativeToGround</altitudeMode>\r\n<altitude>" +
                             f(static_cast<double>(offset)) +
                             "</altitude>\r\n<range>70.000000</range>\r\n<tilt>85</tilt>\r\n<heading>0</heading>\r\n"
                             "</LookAt>\r\n";
    // Compared as one piece, so the view must follow the styles directly and the target must
    // follow the view with nothing between them.
    EXPECT_EQ(elevated.substr(header.size(), view.size() + targetStart.size()), view + targetStart);
}

TEST_F(KmlTest, CameraRangeComesFromTheLongerExtent)
{
    const struct {
        std::int32_t sx, sy;
        // The longer extent is 50 in all three cases: in x with 50 by 40, in y with 30 by 50, and
        // in both with 50 by 50. The range must therefore come out the same.
        double dx, dy;
    } cases[] = {{10, 4, 5, 10}, {3, 10, 10, 5}, {5, 5, 10, 10}};
    for (const auto& c : cases) {
        // A new grid drops the receivers and dipoles of the case before, so id 1 can be given
        // again.
        grid = KelverGrid();
        // createGrid takes the number of nodes, one less than the size that the extents are
        // computed from.
        grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, c.dx, c.dy, c.sx - 1, c.sy - 1});
        // Fits a grid of two node columns too.
        addReceiver(1, 1, 2);
        addDipole(1, 2, 1, 2, 3);
        // The view is written only with an offset above 0, so a grid without one would make the
        // range check fail for the wrong reason.
        ASSERT_GT(kmlAltitudeOffset(grid, 1), 0.0f);
        const std::string doc = kml(1);
        EXPECT_NE(doc.find("<range>70.000000</range>"), std::string::npos) << c.sx << "x" << c.sy;
    }
}

// ---------------------------------------------------------------- layout and elevation

TEST_F(KmlTest, DocumentOrderFollowsWhatTheSurveyHolds)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(nestedNames(kml(0)), (Names{"Target", "Grid label", "Grid label", "Surface Grid X", "Surface Grid Y"}));

    addReceiver(1, 2, 2);
    // A receiver alone makes no measure point. Elevation is asked for here, yet neither report
    // points nor top grids appear.
    EXPECT_EQ(nestedNames(kml(1)), (Names{"Target", "Kelver electrodes", "Grid label", "Grid label",
                                          "Surface Grid X", "Surface Grid Y"}));

    addDipole(1, 1, 1, 3, 3);
    EXPECT_EQ(nestedNames(kml(0)), (Names{"Target", "Kelver electrodes", "Current electrodes", "ReportPoint",
                                          "Grid label", "Grid label", "Surface Grid X", "Surface Grid Y"}));
    // The top grids need a real offset. They stand between the labels and the surface grids and
    // come in addition to the surface ones, which stay.
    EXPECT_EQ(nestedNames(kml(1)),
              (Names{"Target", "Kelver electrodes", "Current electrodes", "ReportPoint", "Grid label", "Grid label",
                     "Top Grid X", "Top Grid Y", "Surface Grid X", "Surface Grid Y"}));

    // With its only receiver gone the dipole has no pairs left: the report points and top grids
    // go, while the current electrodes stay.
    grid.removeKelver(1);
    EXPECT_EQ(nestedNames(kml(1)), (Names{"Target", "Current electrodes", "Grid label", "Grid label",
                                          "Surface Grid X", "Surface Grid Y"}));
}

TEST_F(KmlTest, EveryDocumentEndsWithTheClosing)
{
    for (int elevation : {0, 1}) {
        const std::string empty = kml(elevation);
        // The 12 is the length of the last placemark's end tag. It must touch the closing
        // directly, with no line break between them.
        EXPECT_EQ(empty.substr(empty.size() - closing.size() - 12), "</Placemark>" + closing);
    }
    addSurvey();
    for (int elevation : {0, 1}) {
        const std::string doc = kml(elevation);
        EXPECT_EQ(doc.substr(doc.size() - closing.size() - 12), "</Placemark>" + closing);
    }
}

TEST_F(KmlTest, OnlyElevationFlagOneElevates)
{
    addSurvey();
    const std::string flat = kml(0);
    // The flag is compared with 1 and not merely tested for being nonzero, so 2 and -1 give the
    // flat document.
    EXPECT_EQ(kml(2), flat);
    EXPECT_EQ(kml(-1), flat);
    EXPECT_NE(kml(1), flat);
}

TEST_F(KmlTest, ElevationWithoutMeasurePointsChangesNothing)
{
    addReceiver(1, 2, 2);
    // A receiver without a dipole, and below a dipole without a receiver, make no pairs. The
    // offset stays 0 and flag 1 gives the same bytes as flag 0.
    EXPECT_EQ(kmlAltitudeOffset(grid, 1), 0.0f);
    EXPECT_EQ(kml(1), kml(0));

    grid.removeKelver(1);
    addDipole(1, 1, 1, 3, 3);
    EXPECT_EQ(kml(1), kml(0));
}

TEST_F(KmlTest, AltitudeOffsetIsMinusTheLowestZAsAFloat)
{
    grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 9, 9});
    addSurvey();
    addReceiver(2, 5, 5);
    // Both sides are floats and changing the sign is exact, so the comparison below needs no
    // tolerance. The second receiver adds pairs, so the lowest depth has to be searched for among
    // several points.
    const float lowest = lowestZ();
    ASSERT_LT(lowest, 0.0f);
    EXPECT_EQ(kmlAltitudeOffset(grid, 1), -lowest);
    for (int flag : {0, 2, -1})
        EXPECT_EQ(kmlAltitudeOffset(grid, flag), 0.0f) << flag;
}

// ---------------------------------------------------------------- target

TEST_F(KmlTest, FlatTargetIsItsFootprintOnTheGround)
{
    // The box starts at (10, 0) and is 10 m by 20 m, so its corners run from x 10 to 20 and y 0 to
    // 20. The top of 3 and height of 5 leave no trace in a flat document, where every altitude is
    // 0.
    target = Anomaly(10, 0, 10, 20, 5, 3, 1);
    showTarget = false;
    const std::string expected =
        targetStart +
        "\r\n<Placemark>\r\n<styleUrl>#TargetLine</styleUrl>\r\n<name>Target Top</name>\r\n"
        "<visibility>0</visibility>\r\n"
        "<Polygon>\r\n<tessellate>0</tessellate>\r\n<extrude>1</extrude>\r\n<outerBoundaryIs>\r\n<LinearRing>\r\n"
        "<coordinates>" +
        at(10, 0) + ",0\r\n" + at(20, 0) + ",0.000000\r\n" + at(20, 20) + ",0.000000\r\n" + at(10, 20) +
        ",0.000000\r\n" + at(10, 0) +
        ",0.000000\r\n"
        "</coordinates>\r\n</LinearRing>\r\n</outerBoundaryIs>\r\n</Polygon>\r\n</Placemark></Document>\r\n";
    EXPECT_EQ(nested(kml(), "Target"), expected);
}

TEST_F(KmlTest, RaisedTargetHasATopAndFourWalls)
{
    // Offset 10, top 3, depth 5: the top at 7, the bottom at 2.
    target = Anomaly(10, 0, 10, 20, 5, 3, 0);
    std::string out;
    // Calling the target part directly lets the test choose a round offset, where a survey would
    // give whatever depth its points happen to have.
    appendKmlTarget(out, grid, target, true, 10.0f);

    const auto head = [](const std::string& name) {
        return "\r\n<Placemark>\r\n<styleUrl>#TargetLine</styleUrl>\r\n<name>" + name +
               "</name>\r\n<visibility>1</visibility>\r\n";
    };
    const std::string ringEnd =
        "</coordinates>\r\n</LinearRing>\r\n</outerBoundaryIs>\r\n</Polygon>\r\n</Placemark>";
    const std::string wallPolygon = "<Polygon>\r\n<tessellate>0</tessellate>\r\n<extrude>0</extrude>\r\n"
                                    "<altitudeMode>relativeToGround</altitudeMode>\r\n<outerBoundaryIs>\r\n"
                                    "<LinearRing>\r\n<coordinates>\r\n";
    // The corners in order around the footprint. Lines a and b lie at y = 0 and count as north, c
    // and d at y = 20 as south; b and c are east, a and d west.
    const std::string a = at(10, 0), b = at(20, 0), c = at(20, 20), d = at(10, 20);
    const std::string up = ",7.000000\r\n", down = ",2.000000\r\n";

    std::string expected = targetStart + head("Target Top") +
                           "<Polygon>\r\n<tessellate>0</tessellate>\r\n<extrude>0</extrude>\r\n"
                           "<altitudeMode>relativeToGround</altitudeMode>\r\n<outerBoundaryIs>\r\n<LinearRing>\r\n"
                           "<coordinates>" +
                           a + up + b + up + c + up + d + up + a + up + ringEnd;
    // Each wall goes down one corner, along the bottom, up the next corner and back to its start:
    // five tuples. Unlike the top, a wall has a line break after its opening coordinates tag.
    expected += head("Target South") + wallPolygon + d + up + d + down + c + down + c + up + d + up + ringEnd;
    expected += head("Target East") + wallPolygon + c + up + c + down + b + down + b + up + c + up + ringEnd;
    expected += head("Target North") + wallPolygon + a + up + a + down + b + down + b + up + a + up + ringEnd;
    expected += head("Target West") + wallPolygon + a + up + a + down + d + down + d + up + a + up + ringEnd;
    expected += "</Document>\r\n";
    EXPECT_EQ(out, expected);
}

TEST_F(KmlTest, UnsetTargetIsWrittenAtTheOrigin)
{
    std::string out;
    appendKmlTarget(out, grid, target, true, 2.0f);
    // A target that was not set has all its corners at the origin and no height. The top and four
    // walls still have five tuples each, all the same, which makes 25.
    EXPECT_EQ(count(out, at(0, 0) + ",2.000000\r\n"), 5u * 5u);
    // Five placemarks and the nested document itself, whose visibility is 1 in any case.
    EXPECT_EQ(count(out, "<visibility>1</visibility>"), 6u);

    target = Anomaly(0, 0, 0, 0, 0, 5, 0); // a top deeper than the offset
    // Emptied so that the next counts see the second target alone.
    out.clear();
    appendKmlTarget(out, grid, target, false, 2.0f);
    // The altitude is the offset minus the top, 2 - 5 = -3, and is written as it is and not held
    // at the ground.
    EXPECT_NE(out.find(at(0, 0) + ",-3.000000\r\n"), std::string::npos);
    EXPECT_EQ(count(out, "<visibility>0</visibility>"), 5u);
}

// ---------------------------------------------------------------- receiver electrodes

TEST_F(KmlTest, ReceiverElectrodesArePlacemarksWithTheirDescriptions)
{
    addReceiver(12, 2, 2); // P1 (2, 1), P2 (2, 2), P3 (3, 2)
    const Kelver receiver = grid.getKelver(0);
    std::string expected = "<Document>\r\n\t<name>Kelver electrodes</name>\r\n   ";
    // Spacings in metres from the origin, worked out by hand: P1 at node (2, 1) is (10, 0), P2 at
    // (2, 2) is (10, 10) and P3 at (3, 2) is (20, 10).
    const char* x[] = {"10", "10", "20"};
    const char* y[] = {"0", "10", "10"};
    for (int e = 0; e < 3; ++e) {
        const Electrode electrode = receiver.getElectrode(e);
        expected += "<Placemark>\r\n<styleUrl>#Kr</styleUrl>\r\n<name>Kr12</name>\r\n<Point>\r\n<coordinates>" +
                    at(electrode) +
                    ",0</coordinates>\r\n</Point>\r\n<description><![CDATA[<hr />Kelver #12 Electrode P" +
                    std::to_string(e + 1) + "<br />Spacing:<br />  X: " + x[e] + "m   Y: " + y[e] +
                    "m<br />Coordinates: " + coordinates(electrode) +
                    "]]></description>\r\n\t\t\t  </Placemark>\r\n";
    }
    expected += "</Document>\r\n";
    EXPECT_EQ(nested(kml(), "Kelver electrodes"), expected);
}

TEST_F(KmlTest, ElevatedReceiverElectrodesStandAtTheOffset)
{
    addSurvey();
    // Taken from the measure points and not from kmlAltitudeOffset, so this checks the writer's
    // offset along the way.
    const std::string offset = f(static_cast<double>(-lowestZ()));
    const Electrode p1 = grid.getKelver(0).getElectrode(0);
    const std::string doc = nested(kml(1), "Kelver electrodes");
    const std::string first = "<Placemark>\r\n<styleUrl>#Kr</styleUrl>\r\n<name>Kr1</name>\r\n<Point>\r\n"
                              "<altitudeMode>relativeToGround</altitudeMode>\r\n<coordinates>" +
                              at(p1) + "," + offset + "</coordinates>\r\n</Point>\r\n<description>";
    // The 48 skips the opening of the nested document, up to and including the three spaces after
    // its name line. The first placemark starts right there, without a line break.
    EXPECT_EQ(doc.substr(48, first.size()), first);
    EXPECT_EQ(count(doc, "," + offset + "</coordinates>"), 3u);
}

TEST_F(KmlTest, ReceiverWalkPassesOverUnplacedElectrodesAndEmptiedRecords)
{
    grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 9, 9});
    addReceiver(1, 2, 2);
    addReceiver(2, 4, 4);
    addReceiver(3, 6, 6);
    grid.removeKelver(2);
    // Gives the receiver a single electrode, so its record exists but two of its three places are
    // empty.
    ASSERT_TRUE(grid.placePotentialElectrodeFor(9, 2, 8, 8, {})); // only P2 of receiver 9
    const std::string doc = nested(kml(), "Kelver electrodes");
    // The count is per electrode: three for a full receiver, none for the removed one and one for
    // receiver 9, so nothing is written for what has no place.
    EXPECT_EQ(count(doc, "<name>Kr1</name>"), 3u);
    EXPECT_EQ(count(doc, "<name>Kr2</name>"), 0u);
    EXPECT_EQ(count(doc, "<name>Kr3</name>"), 3u);
    EXPECT_EQ(count(doc, "<name>Kr9</name>"), 1u);
    EXPECT_NE(doc.find("Kelver #9 Electrode P2<br />"), std::string::npos);
    EXPECT_LT(doc.find("<name>Kr1</name>"), doc.find("<name>Kr3</name>"));
}

// ---------------------------------------------------------------- current electrodes

TEST_F(KmlTest, DipoleElectrodesAreWrittenCaThenCb)
{
    addDipole(12, 1, 1, 3, 2);
    const CurrentDipole dipole = grid.getDipole(0);
    // Unlike the receiver placemarks, these begin with a line break of their own. The spacings
    // passed in are metres: CB at node (3, 2) is 20 and 10.
    const auto placemark = [&](const char* prefix, int e, const char* x, const char* y) {
        const Electrode electrode = dipole.getElectrode(e);
        return std::string("\r\n<Placemark>\r\n<styleUrl>#In</styleUrl>\r\n<name>") + prefix +
               "12</name>\r\n<Point>\r\n<coordinates>" + at(electrode) +
               ",0</coordinates>\r\n</Point>\r\n<description><![CDATA[<hr />Dipole Injection 12<br />Current "
               "electrode " +
               prefix + "<br />Spacing:<br />  X: " + x + "m   Y: " + y + "m<br />Coordinates: " +
               coordinates(electrode) + "]]></description>\r\n\t\t\t\t  </Placemark>\r\n";
    };
    const std::string expected = "<Document>\r\n\t<name>Current electrodes</name>\r\n   " +
                                 placemark("CA", 0, "0", "0") + placemark("CB", 1, "20", "10") + "</Document>\r\n";
    EXPECT_EQ(nested(kml(), "Current electrodes"), expected);
}

TEST_F(KmlTest, PoleAtInfinityShowsOnlyItsCa)
{
    addDipole(5, 2, 2, electrodeInfinity, electrodeInfinity, true);
    const std::string doc = nested(kml(), "Current electrodes");
    // Both coordinates of CB are at infinity, so it has no place on the map and gets no placemark.
    // CA stands for the whole pole, with its own style, the word pole in its text and the red note
    // at the end.
    EXPECT_EQ(count(doc, "<Placemark>"), 1u);
    EXPECT_NE(doc.find("<styleUrl>#Ininfini</styleUrl>\r\n<name>CA5</name>"), std::string::npos);
    EXPECT_NE(doc.find("<![CDATA[<hr />pole Injection 5<br />Current electrode CA<br />"), std::string::npos);
    EXPECT_NE(doc.find("<br /><hr /><font color=\"red\">Associated to remote electrode</font>]]>"),
              std::string::npos);
    EXPECT_EQ(doc.find("CB5"), std::string::npos);
}

TEST_F(KmlTest, OneInfiniteCoordinateMakesAPoleButKeepsTheCb)
{
    // With one coordinate at infinity and the other on the grid, CB is still written, and with the
    // ordinary style and wording, while CA is shown as a pole.
    addDipole(5, 2, 2, 9999.0, 2, true);
    const std::string doc = nested(kml(), "Current electrodes");
    EXPECT_NE(doc.find("<styleUrl>#Ininfini</styleUrl>\r\n<name>CA5</name>"), std::string::npos);
    EXPECT_NE(doc.find("<styleUrl>#In</styleUrl>\r\n<name>CB5</name>"), std::string::npos);
    // The X is a fixed large figure. Counting nodes as for other electrodes would give (9999 - 1)
    // x 10 = 99980.
    EXPECT_NE(doc.find("<hr />Dipole Injection 5<br />Current electrode CB<br />Spacing:<br />  X: 99999999m"),
              std::string::npos);
    EXPECT_EQ(count(doc, "Associated to remote electrode"), 1u);
}

TEST_F(KmlTest, ADipoleWithNothingToShowLeavesAnEmptyDocument)
{
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(electrodeInfinity, electrodeInfinity, ElectrodeType::CB, 3, {}, true));
    // The record must exist for this test to mean anything: without any dipole the nested document
    // would be left out altogether, while here it is opened and closed with nothing inside.
    ASSERT_EQ(grid.getDipoleCount(), 1);
    EXPECT_EQ(nested(kml(), "Current electrodes"),
              "<Document>\r\n\t<name>Current electrodes</name>\r\n   </Document>\r\n");
}

TEST_F(KmlTest, ElevatedCurrentElectrodesStandAtTheOffset)
{
    addSurvey();
    const std::string offset = f(static_cast<double>(-lowestZ()));
    const std::string doc = nested(kml(1), "Current electrodes");
    EXPECT_EQ(count(doc, "<altitudeMode>relativeToGround</altitudeMode>\r\n<coordinates>"), 2u);
    EXPECT_EQ(count(doc, "," + offset + "</coordinates>"), 2u);
}

// ---------------------------------------------------------------- report points

TEST_F(KmlTest, ReportPointsCarryTheirDescription)
{
    addSurvey();
    // The box reaches from -1000 m to 1000 m on both axes and down to 1000 m.
    target = Anomaly(-1000, -1000, 2000, 2000, 1000, 0, 0); // every point inside
    std::vector<MeasurePoint> points;
    forEachMeasurePoint(grid, [&](const MeasurePoint& p, int) { points.push_back(p); });
    // One receiver and one dipole give one point for each of the two channels.
    ASSERT_EQ(points.size(), 2u);

    std::string expected = "<Document>\r\n\t<name>ReportPoint</name>\r\n    <visibility>1</visibility>\r\n";
    for (int k = 1; k <= 2; ++k) {
        const MeasurePoint& p = points[static_cast<std::size_t>(k - 1)];
        // A flat document hides the points but still writes their altitude mode, with an altitude
        // of 0.000000.
        expected += "\r\n<Placemark>\r\n<visibility>0</visibility>\r\n<styleUrl>#ReportInTarget</styleUrl>\r\n"
                    "<name>R" +
                    std::to_string(k) + "</name>\r\n<Point>\r\n<altitudeMode>relativeToGround</altitudeMode>\r\n"
                                        "<coordinates>" +
                    at(p.getX(), p.getY()) +
                    ",0.000000</coordinates>\r\n</Point>\r\n<description><![CDATA[<hr />Kelver #1 CH" +
                    std::to_string(k) + "<br />Dipole Injection 1<br />position:<br />      X: " +
                    numbertext::general(p.getX(), '.') + "m<br />      Y: " + numbertext::general(p.getY(), '.') +
                    "m<br /> Report : " + numbertext::pattern(p.getZ(), 1, '.') + "m<br /> Rho = ( " +
                    numbertext::pattern(p.getK(), 1, '.') +
                    " * V/I ) Ohm.m<br /><hr /><b><font color=\"teal\">measurement reaches the target</font></b>"
                    "]]></description>\r\n\t\t  </Placemark>\r\n";
    }
    expected += "</Document>\r\n";
    EXPECT_EQ(nested(kml(0), "ReportPoint"), expected);
    // Ties the reportPoints() helper to text spelled out here, since the test of many dipoles
    // compares against that helper alone.
    EXPECT_EQ(reportPoints(0), expected);
}

// A survey of many dipoles: the document holds the walk's report points, in its order, numbered
// through the points that have no place.
// Enough pairs for several blocks of placemarks, which may be made side by side: the order, the
// numbers and the points left out go across their edges.
TEST_F(KmlTest, ManyDipolesGiveTheWalksReportPointsInOrder)
{
    grid.createGrid({makeGeoCoords(45.5, -73.25), 20.0, 5.0, 5.0, 60, 120});
    for (int i = 0; i < 8; ++i)
        addReceiver(10 + i, 2 + 3 * i, 3 + (i % 3));
    // Receiver 30 without P3: its channel 2 has no place.
    ASSERT_TRUE(grid.placePotentialElectrodeFor(30, 1, 40, 40, {}));
    ASSERT_TRUE(grid.placePotentialElectrodeFor(30, 2, 41, 40, {}));
    // Rows of 50 dipoles, 24 rows in all, with y from 20 to 90, which keeps them clear of the
    // receivers at y 5 and lower. With the full receivers and channel 1 of receiver 30 this makes
    // (8 x 2 + 1) x 1200 = 20400 written points.
    for (int j = 0; j < 1200; ++j)
        addDipole(100 + j, 1 + j % 50, 20 + (j / 50) * 3, 2 + j % 50 + 0.5 * (j % 3), 21 + (j / 50) * 3);
    // Dipoles without CB after them.
    for (int j : {5, 150, 299})
        ASSERT_TRUE(grid.placeCurrentElectrodeFor(3 + j % 40, 110, ElectrodeType::CA, 5000 + j, {}, false));
    // The target is in metres and not in nodes: 20 to 80 m on both axes and 0 to 30 m deep.
    target = Anomaly(20, 20, 60, 60, 30, 0, 0);
    for (int elevation : {0, 1})
        EXPECT_EQ(nested(kml(elevation), "ReportPoint"), reportPoints(elevation)) << elevation;
}

TEST_F(KmlTest, ReportPointsAreNumberedDipoleByDipole)
{
    grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 9, 9});
    addReceiver(4, 2, 2);
    addReceiver(5, 4, 4);
    addReceiver(7, 6, 6);
    // Removing the receiver in the middle shows that it takes no numbers: receiver 7 follows
    // receiver 4 directly, with R3 and R4.
    grid.removeKelver(5);
    addDipole(1, 1, 8, 3, 8);
    addDipole(2, 5, 8, 7, 8);
    const std::string doc = nested(kml(), "ReportPoint");
    // Each row is point number, receiver and dipole. The dipole changes slowest, then the
    // receiver, then the channel, so odd numbers are channel 1 and even ones channel 2.
    const char* expected[][3] = {{"1", "4", "1"}, {"2", "4", "1"}, {"3", "7", "1"}, {"4", "7", "1"},
                                 {"5", "4", "2"}, {"6", "4", "2"}, {"7", "7", "2"}, {"8", "7", "2"}};
    std::size_t from = 0;
    for (const auto& e : expected) {
        const std::string k = e[0];
        const std::string channel = (std::stoi(k) % 2 == 1) ? "1" : "2";
        // Searching from the point found before makes the order part of the test: a number written
        // too early is not found.
        const std::size_t at = doc.find("<name>R" + k + "</name>", from);
        ASSERT_NE(at, std::string::npos) << k;
        const std::string text = "<hr />Kelver #" + std::string(e[1]) + " CH" + channel + "<br />Dipole Injection " +
                                 e[2] + "<br />";
        // The 9 is the length of the CDATA opening. Both searches start at the same name, so the
        // description must be the one in that point's own placemark and start with this text.
        EXPECT_EQ(doc.find(text, at), doc.find("<![CDATA[", at) + 9) << k;
        from = at;
    }
    EXPECT_EQ(count(doc, "<Placemark>"), 8u);
}

TEST_F(KmlTest, ReportPointsOnAnUnplacedElectrodeAreLeftOut)
{
    grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 9, 9});
    addReceiver(1, 2, 2);
    // Receiver 9 without P3: its channel 1 (P1-P2) has a place, its channel 2 (P3-P2) has none.
    ASSERT_TRUE(grid.placePotentialElectrodeFor(9, 1, 9, 8, {}));
    ASSERT_TRUE(grid.placePotentialElectrodeFor(9, 2, 9, 9, {}));
    addDipole(1, 1, 8, 3, 8);
    // Dipole 3 without CB: none of its points has a place.
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(7, 6, ElectrodeType::CA, 3, {}, false));
    // lowestZ() looks at every pair, with or without a place. Here the minimum is taken over just
    // the three points that are written.
    float lowest = 0.0f;
    forEachMeasurePoint(grid, [&](const MeasurePoint& p, int channel) {
        if (p.getDipole()->getId() == 1 && (p.getKelver()->getId() == 1 || channel == 1))
            lowest = std::min(lowest, static_cast<float>(p.getZ()));
    });

    for (int elevation : {0, 1}) {
        const std::string doc = nested(kml(elevation), "ReportPoint");
        // Each written point keeps the number of its pairing.
        const char* written[][3] = {{"1", "1", "1"}, {"2", "1", "2"}, {"3", "9", "1"}};
        // Numbers, receivers and channels of the points that have a place. Channel 2 of receiver 9
        // comes next in the walk and is left out, as are all pairs of dipole 3.
        for (const auto& w : written) {
            const std::size_t at = doc.find("<name>R" + std::string(w[0]) + "</name>");
            ASSERT_NE(at, std::string::npos) << w[0];
            EXPECT_EQ(doc.find("<hr />Kelver #" + std::string(w[1]) + " CH" + w[2] + "<br />Dipole Injection 1<br />", at),
                      doc.find("<![CDATA[", at) + 9)
                << w[0];
        }
        EXPECT_EQ(count(doc, "<Placemark>"), 3u) << elevation;
        EXPECT_EQ(count(doc, "Dipole Injection 3"), 0u) << elevation;
    }
    // The deepest written point is the one at the ground.
    EXPECT_EQ(kmlAltitudeOffset(grid, 1), -lowest);
}

TEST_F(KmlTest, TargetTestIsInclusiveOnEveryFace)
{
    addSurvey();
    std::vector<MeasurePoint> points;
    forEachMeasurePoint(grid, [&](const MeasurePoint& p, int) { points.push_back(p); });
    const MeasurePoint& p = points[0];
    // z is negative below ground while the target's top and height count downwards, so the sign is
    // dropped before the depth is used for the box.
    const double depth = std::fabs(p.getZ());
    // The first style reference in the document belongs to R1, which is points[0] in the walk. The
    // 11 takes in the end tag.
    const auto styleOfR1 = [&] {
        const std::string doc = nested(kml(), "ReportPoint");
        const std::size_t at = doc.find("<styleUrl>");
        return doc.substr(at, doc.find("</styleUrl>", at) - at + 11);
    };
    // The point on the box's far faces (sums that are exact).
    ASSERT_GE(p.getX(), 0.0);
    ASSERT_GE(p.getY(), 0.0);
    // From 0 with the point's own coordinates as sizes, the far faces pass exactly through the
    // point. A negative coordinate would make a negative size, which holds nothing, hence the two
    // checks before.
    target = Anomaly(0, 0, p.getX(), p.getY(), depth, 0, 0);
    EXPECT_EQ(styleOfR1(), "<styleUrl>#ReportInTarget</styleUrl>");
    // On the near faces, box of size zero.
    target = Anomaly(p.getX(), p.getY(), 0, 0, 0, depth, 0);
    EXPECT_EQ(styleOfR1(), "<styleUrl>#ReportInTarget</styleUrl>");
    // A negative size holds nothing.
    target = Anomaly(p.getX(), p.getY(), -1, 0, 0, depth, 0);
    EXPECT_EQ(styleOfR1(), "<styleUrl>#Report</styleUrl>");
    // Shallower than the top.
    target = Anomaly(p.getX(), p.getY(), 0, 0, 10, std::nextafter(depth, 1e9), 0);
    // The top is the next double above the point's depth, the smallest step there is, so the test
    // allows no tolerance at this face.
    EXPECT_EQ(styleOfR1(), "<styleUrl>#Report</styleUrl>");
}

TEST_F(KmlTest, ElevatedReportPointsAreVisibleAtOffsetPlusZ)
{
    addSurvey();
    const float offset = -lowestZ();
    std::vector<MeasurePoint> points;
    forEachMeasurePoint(grid, [&](const MeasurePoint& p, int) { points.push_back(p); });
    const std::string doc = nested(kml(1), "ReportPoint");
    // The style reference is part of the searched text so that the nested document's own
    // visibility line is not counted.
    EXPECT_EQ(count(doc, "<visibility>1</visibility>\r\n<styleUrl>"), 2u);
    for (const MeasurePoint& p : points) {
        // Added as doubles, with the float offset widened first. Adding in float could change the
        // last digits written.
        const std::string tuple = at(p.getX(), p.getY()) + "," + f(static_cast<double>(offset) + p.getZ());
        EXPECT_NE(doc.find("<coordinates>" + tuple + "</coordinates>"), std::string::npos) << tuple;
    }
}

// ---------------------------------------------------------------- grid labels and lines

TEST_F(KmlTest, LabelsStandOnEveryFifthNodeOfTheEdges)
{
    // The tabs are a parameter because the expected text has four of them for labels at y = 0 in
    // the second document and three elsewhere.
    const auto label = [&](double x, double y, const char* tabs) {
        return "\r\n<Placemark>\r\n<visibility>0</visibility>\r\n<styleUrl>#LabelLine</styleUrl>\r\n<name>" +
               grid.localToCoordinateText(x, y, form).toStdString() + "</name>\r\n<Point>\r\n" + tabs + "<coordinates>" +
               at(x, y) + ",0</coordinates>\r\n</Point></Placemark>";
    };
    const std::string start = "<Document>\r\n\t<name>Grid label</name>\r\n            ";
    const std::string doc = kml();
    // Three nodes a side leave just node 0 as a fifth node. The first document labels both ends of
    // row 0; the second has the far end of column 0, its near end being the origin that is
    // labelled already.
    EXPECT_EQ(nested(doc, "Grid label", 0), start + label(0, 0, "\t\t\t") + label(20, 0, "\t\t\t") + "</Document>\r\n");
    EXPECT_EQ(nested(doc, "Grid label", 1), start + label(0, 20, "\t\t\t") + "</Document>\r\n");

    // 13 rows, 11 columns of nodes.
    grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 11, 13});
    const std::string big = kml();
    // Rows 0, 5 and 10 are labelled at x = 0 and x = 100. The last row, 12, is no fifth one, so
    // its labels at y = 120 come from the second document, which goes along columns 0, 5 and 10.
    EXPECT_EQ(nested(big, "Grid label", 0), start + label(0, 0, "\t\t\t") + label(100, 0, "\t\t\t") +
                                                label(0, 50, "\t\t\t") + label(100, 50, "\t\t\t") +
                                                label(0, 100, "\t\t\t") + label(100, 100, "\t\t\t") +
                                                "</Document>\r\n");
    EXPECT_EQ(nested(big, "Grid label", 1), start + label(0, 120, "\t\t\t") + label(50, 0, "\t\t\t\t") +
                                                label(50, 120, "\t\t\t") + label(100, 0, "\t\t\t\t") +
                                                label(100, 120, "\t\t\t") + "</Document>\r\n");
}

TEST_F(KmlTest, ElevatedLabelsCarryTheOffset)
{
    addSurvey();
    const std::string offset = f(static_cast<double>(-lowestZ()));
    const std::string doc = nested(kml(1), "Grid label", 0);
    const std::string first = "\r\n<Placemark>\r\n<visibility>0</visibility>\r\n<styleUrl>#LabelLine</styleUrl>\r\n"
                              "<name>" +
                              grid.localToCoordinateText(0, 0, form).toStdString() +
                              "</name>\r\n<Point>\r\n\t\t\t<altitudeMode>relativeToGround</altitudeMode>\r\n"
                              "<coordinates>" +
                              at(0, 0) + "," + offset + "\r\n</coordinates>\r\n</Point></Placemark>";
    // The 50 skips the nested document's opening and its twelve spaces. With elevation the three
    // tabs move to the altitude mode line, and the tuple ends with a line break that flat labels
    // do not have.
    EXPECT_EQ(doc.substr(50, first.size()), first);
    // On this grid the second label document holds a single label.
    EXPECT_EQ(count(nested(kml(1), "Grid label", 1), "\t\t\t<altitudeMode>relativeToGround</altitudeMode>\r\n"), 1u);
}

TEST_F(KmlTest, LabelTextsAreEscaped)
{
    form = CoordinateFormat::LatLongDms; // degrees, minutes and seconds hold a double quote
    const std::string doc = kml();
    const std::string text = grid.localToCoordinateText(0, 0, form).toStdString();
    // Makes sure the text holds something to escape; without a quote in it, the next check would
    // prove nothing.
    ASSERT_NE(text.find('"'), std::string::npos) << text;
    EXPECT_EQ(doc.find("<name>" + text + "</name>"), std::string::npos);
    EXPECT_EQ(xmllint(doc), "");
}

TEST_F(KmlTest, SurfaceLinesRunThroughEveryNode)
{
    // The name and the description repeat the line's position in metres. An X line keeps x and
    // runs along y, a Y line the other way round.
    const auto line = [&](char axis, int value, const std::vector<std::pair<double, double>>& nodes) {
        std::string s = std::string("\r\n<Placemark>\r\n<styleUrl>#GridLine</styleUrl>\r\n<name>") + axis + ":" +
                        std::to_string(value) + "</name>\r\n<LineString>\r\n<coordinates>";
        for (const auto& [x, y] : nodes)
            s += at(x, y) + ",0\r\n";
        s += std::string("</coordinates>\r\n</LineString><description>Grid ") + axis +
             " Line: " + std::to_string(value) + "m</description></Placemark>";
        return s;
    };
    const std::string doc = kml();
    EXPECT_EQ(nested(doc, "Surface Grid X"),
              "<Document>\r\n\t<name>Surface Grid X</name>\r\n            " + line('X', 0, {{0, 0}, {0, 10}, {0, 20}}) +
                  line('X', 10, {{10, 0}, {10, 10}, {10, 20}}) + line('X', 20, {{20, 0}, {20, 10}, {20, 20}}) +
                  "</Document>\r\n");
    EXPECT_EQ(nested(doc, "Surface Grid Y"),
              "<Document>\r\n\t<name>Surface Grid Y</name>\r\n            " + line('Y', 0, {{0, 0}, {10, 0}, {20, 0}}) +
                  line('Y', 10, {{0, 10}, {10, 10}, {20, 10}}) + line('Y', 20, {{0, 20}, {10, 20}, {20, 20}}) +
                  "</Document>\r\n");
}

TEST_F(KmlTest, TopLinesFloatAtTheOffset)
{
    addSurvey();
    const std::string offset = f(static_cast<double>(-lowestZ()));
    const std::string doc = kml(1);
    const std::string top = nested(doc, "Top Grid X");
    const std::string first = "\r\n<Placemark>\r\n<styleUrl>#GridLine</styleUrl>\r\n<name>X:0</name>\r\n"
                              "<LineString>\r\n<altitudeMode>relativeToGround</altitudeMode>\r\n<coordinates>" +
                              at(0, 0) + "," + offset + "\r\n" + at(0, 10) + "," + offset + "\r\n" + at(0, 20) + "," +
                              offset + "\r\n</coordinates>\r\n</LineString><description>Grid X Line: 0m</description>"
                                       "</Placemark>";
    EXPECT_EQ(top.substr(50, first.size()), first);
    // Three lines of three nodes, each tuple at the offset.
    EXPECT_EQ(count(nested(doc, "Top Grid Y"), "," + offset + "\r\n"), 9u);
    // The surface lines stay on the ground.
    EXPECT_EQ(nested(doc, "Surface Grid X"), nested(kml(0), "Surface Grid X"));
}

// The tuples between <coordinates> and </coordinates> of a document, in order.
std::vector<std::string> coordinateTexts(const std::string& doc)
{
    std::vector<std::string> texts;
    const std::string open = "<coordinates>";
    // A line gives one text holding all its tuples with their line breaks, a point a text with one
    // tuple. The caller compares them with that in mind.
    for (std::size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at + 1)) {
        const std::size_t start = at + open.size();
        texts.push_back(doc.substr(start, doc.find("</coordinates>", start) - start));
    }
    return texts;
}

// Places found once serve again: every line and every report point must still show its own node
// or point, whatever the grid's shape, and past the nodes that are kept too.
TEST_F(KmlTest, LinesAndSharedReportPlacesShowTheirOwnPositions)
{
    struct Shape {
        double azimuth, spacingX, spacingY;
        std::int32_t sizeX, sizeY;
    };
    const Shape shapes[] = {
        {30.0, 2.5, 7.0, 12, 9},     // more columns than rows
        {200.0, 3.0, 1.5, 9, 14},    // more rows than columns
        {0.0, 1.0, 1.0, 420, 330},   // past the nodes kept for the lines
    };
    for (const Shape& shape : shapes) {
        // Starting from a new grid lets every shape use the ids 1 to 3 again.
        grid = KelverGrid();
        grid.createGrid({makeGeoCoords(45.5, -73.25), shape.azimuth, shape.spacingX, shape.spacingY, shape.sizeX,
                         shape.sizeY});
        // Receivers and dipoles on a regular pattern: many pairs share their report point.
        for (int i = 0; i < 3; ++i)
            addReceiver(i + 1, 1 + 2 * i, 2);
        for (int j = 0; j < 3; ++j)
            addDipole(j + 1, 1 + 2 * j, 5, 2 + 2 * j, 6);
        const float offset = -lowestZ();
        // With an offset of 0 there would be no top grids to compare.
        ASSERT_NE(offset, 0.0f);
        const std::string doc = kml(1);

        std::vector<std::string> points;
        std::set<std::pair<double, double>> places;
        forEachMeasurePoint(grid, [&](const MeasurePoint& p, int) {
            points.push_back(at(p.getX(), p.getY()) + "," + f(static_cast<double>(offset) + p.getZ()));
            // A place is x and y without z, so points at different depths can share one.
            places.insert({p.getX(), p.getY()});
        });
        // Proves that some points do share a place; without that, a mix-up between shared places
        // could not show in this test.
        ASSERT_LT(places.size(), points.size());
        EXPECT_EQ(coordinateTexts(nested(doc, "ReportPoint")), points);

        // The lines of each axis: along the other axis through every node.
        const std::int32_t columns = shape.sizeX, rows = shape.sizeY;
        // Works out each node afresh from its index and the spacing. The first shape gives 12 X
        // lines of 9 tuples and 9 Y lines of 12.
        const auto expected = [&](bool xLines, const std::string& altitude) {
            std::vector<std::string> texts;
            for (std::int32_t line = 0; line < (xLines ? columns : rows); ++line) {
                std::string text;
                for (std::int32_t i = 0; i < (xLines ? rows : columns); ++i) {
                    const double x = (xLines ? line : i) * shape.spacingX;
                    const double y = (xLines ? i : line) * shape.spacingY;
                    text += at(x, y) + "," + altitude + "\r\n";
                }
                texts.push_back(text);
            }
            return texts;
        };
        const std::string top = f(static_cast<double>(offset));
        EXPECT_EQ(coordinateTexts(nested(doc, "Top Grid X")), expected(true, top)) << shape.sizeX;
        EXPECT_EQ(coordinateTexts(nested(doc, "Top Grid Y")), expected(false, top)) << shape.sizeX;
        EXPECT_EQ(coordinateTexts(nested(doc, "Surface Grid X")), expected(true, "0")) << shape.sizeX;
        EXPECT_EQ(coordinateTexts(nested(doc, "Surface Grid Y")), expected(false, "0")) << shape.sizeX;
    }
}

TEST_F(KmlTest, FractionalSpacingsKeepTheirFraction)
{
    // Three columns 2.5 m apart give lines at 0, 2.5 and 5. Whole values must be written without
    // decimals, fractions with theirs.
    grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 2.5, 50.0, 3, 2});
    const std::string doc = kml();
    const std::string x = nested(doc, "Surface Grid X");
    EXPECT_NE(x.find("<name>X:0</name>"), std::string::npos);
    EXPECT_NE(x.find("<name>X:2.5</name>"), std::string::npos);
    EXPECT_NE(x.find("<name>X:5</name>"), std::string::npos);
    EXPECT_NE(x.find("Grid X Line: 2.5m"), std::string::npos);
    EXPECT_NE(nested(doc, "Surface Grid Y").find("<name>Y:50</name>"), std::string::npos);
}

TEST_F(KmlTest, SingleNodeLinesStayWellFormed)
{
    grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 1, 1});
    const std::string doc = kml();
    const std::string x = nested(doc, "Surface Grid X");
    EXPECT_EQ(count(x, "<Placemark>"), 1u);
    // A line with one node writes it twice, because a KML line needs at least two tuples.
    EXPECT_EQ(count(x, at(0, 0) + ",0\r\n"), 2u);
    EXPECT_EQ(xmllint(doc), "");
}

// ---------------------------------------------------------------- whole documents and files

TEST_F(KmlTest, WholeDocumentsAreWellFormed)
{
    // South and east of the zero lines, unlike the fixture's origin, with a turned grid and
    // unequal spacings.
    grid.createGrid({makeGeoCoords(-33.9, 151.2), 30.0, 5.0, 7.5, 11, 8});
    gridName = QStringLiteral("R&D <site> \"7\" ]]> \u00e9");
    iconBase = QStringLiteral("http://x.example/a&b");
    addReceiver(1, 2, 3);
    addReceiver(2, 5, 5);
    addDipole(1, 1, 1, 4, 7);
    // The pole brings in the second current electrode style and the red note, so their markup is
    // checked as well.
    addDipole(2, 8, 2, electrodeInfinity, electrodeInfinity, true);
    for (CoordinateFormat each : {CoordinateFormat::LatLongDecimal, CoordinateFormat::LatLongDms, CoordinateFormat::Utm}) {
        form = each;
        for (int elevation : {0, 1})
            EXPECT_EQ(xmllint(kml(elevation)), "") << int(form) << " " << elevation;
    }
}

TEST_F(KmlTest, WriteKmlReplacesTheFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Survey.kml"));
    // Much longer than the new document, so any part of the old file left behind would show at the
    // end.
    exporttest::writeFile(path, std::string(100000, 'x'));
    ASSERT_EQ(writeKml(path, survey(), 1).message, QString());
    EXPECT_EQ(readFile(path), kml(1));
}

// Width and height of a PNG file from its header chunk; 0 x 0 when it is not one.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& bytes)
{
    // A PNG starts with 8 signature bytes, then the length and name of its header chunk, then
    // width at 16 and height at 20. Fewer than 24 bytes cannot hold both.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

TEST_F(KmlTest, WithoutAnIconBaseTheIconsAreWrittenBesideTheDocument)
{
    QTemporaryDir dir;
    iconBase.clear();
    const QString path = dir.filePath(QStringLiteral("Survey.kml"));
    ASSERT_EQ(writeKml(path, survey(), 0).message, QString());
    const std::string doc = readFile(path);
    // Checked before the loop, which would pass without looking at anything if the list were
    // empty.
    ASSERT_EQ(kmlIconFiles().size(), 7);
    EXPECT_EQ(count(doc, "<href>./image/"), 7u);
    for (const QString& icon : kmlIconFiles()) {
        EXPECT_NE(doc.find("<href>./image/" + icon.toStdString() + "</href>"), std::string::npos) << icon.toStdString();
        const std::string bytes = readFile(dir.filePath(QStringLiteral("image/") + icon));
        EXPECT_EQ(pngSize(bytes), (std::pair<std::uint32_t, std::uint32_t>{16, 16})) << icon.toStdString();
    }

    // View on Google Earth: beside "Position.kml" in its folder.
    QTemporaryDir view;
    ASSERT_TRUE(KmlViewFile(survey(), 1, view.path()).write().written());
    // An exact count, so stray files left in the folder would be noticed too.
    EXPECT_EQ(QDir(view.filePath(QStringLiteral("image"))).entryList(QDir::Files).size(), 7);

    // With a base set the document points there and nothing else is written.
    QTemporaryDir based;
    iconBase = QStringLiteral("https://icons.example");
    ASSERT_EQ(writeKml(based.filePath(QStringLiteral("Survey.kml")), survey(), 0).message, QString());
    EXPECT_FALSE(QFileInfo::exists(based.filePath(QStringLiteral("image"))));
}

TEST_F(KmlTest, IconsThatCannotBeWrittenAreReported)
{
    QTemporaryDir dir;
    // A file where the icon folder should be.
    exporttest::writeFile(dir.filePath(QStringLiteral("image")), "x");
    // The icon folder cannot be made while a file has its name, and the message must name what
    // stood in the way. Below, writeKml has to pass such a failure on when no base is set.
    const QString error = writeKmlIcons(dir.path());
    EXPECT_TRUE(error.contains(QStringLiteral("image"))) << error.toStdString();
    iconBase.clear();
    EXPECT_FALSE(writeKml(dir.filePath(QStringLiteral("Survey.kml")), survey(), 0).message.isEmpty());
}

TEST_F(KmlTest, WriteKmlReportsAFileThatCannotBeWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/Survey.kml"));
    const QString error = writeKml(path, survey(), 0).message;
    // The message shows the path with the platform's separators, so the expected path is converted
    // the same way.
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

// ---------------------------------------------------------------- View on Google Earth

TEST_F(KmlTest, ViewFileWritesPositionKml)
{
    QTemporaryDir dir;
    addSurvey();
    const KmlViewFile elevated(survey(), 1, dir.path());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Position.kml"));
    EXPECT_EQ(elevated.path(), path);
    EXPECT_FALSE(elevated.isLarge());
    const WriteOutcome written = elevated.write();
    ASSERT_TRUE(written.written()) << written.message.toStdString();
    // A write that worked leaves the message empty; tests of writeKml rely on the same sign of
    // success.
    EXPECT_TRUE(written.message.isEmpty());
    EXPECT_EQ(readFile(path), kml(1));
    // The flat view replaces the elevated one.
    ASSERT_TRUE(KmlViewFile(survey(), 0, dir.path()).write().written());
    EXPECT_EQ(readFile(path), kml(0));
}

TEST_F(KmlTest, ViewFileThatCannotBeWrittenSaysWhy)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const WriteOutcome result = KmlViewFile(survey(), 0, missing).write();
    EXPECT_EQ(result.status, WriteStatus::Failed);
    EXPECT_TRUE(result.message.contains(QStringLiteral("Position.kml"))) << result.message.toStdString();
    // The folder is not created on the way: a failed write leaves nothing behind.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

} // namespace
