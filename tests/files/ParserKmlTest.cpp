// The KML reader on small hand-made documents: text rules, placemarks, growth and refusals.
#include "files/ParserKml.h"
#include "model/GeoCoords.h"
#include "model/Geodesy.h"
#include "model/GridFrame.h"
#include "platform/text/NumberText.h"
#include "support/KmlDocuments.h"
#include "support/RecordingProgress.h"
#include "support/EndsWithin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// The three text helpers are checked as a chain: the separator expected from separatorOf is handed
// to split and firstTuple. In this table a newline is the separator only where the list has
// newlines and no space; a list with neither falls back to the space.
TEST(KmlText, SeparatorSplitAndFirstTuple)
{
    struct Case {
        std::string list;
        char separator;
        // Pieces less one, which equals the number of separators in a non-empty list. A list whose
        // last tuple is followed by the separator therefore counts its tuples: three tuples and
        // three newlines give four pieces and a count of 3. Without a closing separator the count
        // is one short, as in the third case. The grid lines' node counts follow the same
        // arithmetic.
        int count;
        // The text before the first separator, without its line break and tabs. It is empty when
        // the list opens with the separator or with a break followed by it, and also when no
        // separator occurs at all, so a lone "2.1,45.3,0" gives nothing.
        std::string first;
    };
    const Case cases[] = {
        {"2.1,45.3,0\n2.2,45.3,0\n2.3,45.3,0\n", '\n', 3, "2.1,45.3,0"},
        {"\n\t\t2.1,45.3,0 2.2,45.3,0 2.3,45.3,0 \n", ' ', 3, "2.1,45.3,0"},
        {"2.1,45.3,0 2.2,45.3,0\n", ' ', 1, "2.1,45.3,0"},
        {"\n\t2.1,45.3,0\n\t2.2,45.3,0\n", '\n', 3, ""},
        {"\n  2.1,45.3,0\n  2.2,45.3,0\n", ' ', 4, ""},
        {"2.1,45.3,0", ' ', 0, ""},
        {"", ' ', -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParserKml::separatorOf(c.list), c.separator) << c.list;
        // The size becomes an int before 1 is taken off. An empty list has no pieces, and
        // subtracting from the unsigned 0 would wrap instead of giving the expected -1.
        EXPECT_EQ(static_cast<int>(ParserKml::split(c.list, c.separator).size()) - 1, c.count) << c.list;
        EXPECT_EQ(ParserKml::firstTuple(c.list, c.separator), c.first) << c.list;
    }
    EXPECT_EQ(ParserKml::split("2.1, 45.3, 0", ',').size(), 3u);
    // An empty field keeps its place, so the altitude does not slide into the latitude's position.
    EXPECT_EQ(ParserKml::split("2.1,,0", ',')[1], "");
    EXPECT_EQ(ParserKml::split("2.1,45.3,0,7", ',').size(), 4u);
    // Empty text gives no piece at all rather than one empty piece; the count of -1 for an empty
    // list rests on this.
    EXPECT_TRUE(ParserKml::split("", ',').empty());
}

// A number must take up its whole text. Leading spaces, a plus sign, exponents and a bare leading
// point are accepted, while trailing characters, a second point, an overflowing exponent and the
// words for non-finite values give no value.
TEST(KmlText, NumbersFollowTheFileGrammar)
{
    // Refusals are empty optionals, so no numeric value doubles as an error mark. strtod would
    // accept "nan", "inf" and "0x10" and would stop quietly before the rest of "12abc"; the
    // expected grammar is stricter than that.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"45.3", 45.3}, {" 50", 50}, {"1e2", 100}, {"-0.5", -0.5}, {"+1.5", 1.5}, {"-2.25E1", -22.5}, {".5", 0.5},
        {"45,3", std::nullopt}, {"45.3\t", std::nullopt}, {"", std::nullopt}, {"1e400", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"0x10", std::nullopt}, {"12abc", std::nullopt},
        {"1e", std::nullopt}, {"-", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParserKml::readNumber(text), value) << text;
    // Names and descriptions accept the user's separator when "." does not read.
    const ParserKml german(',');
    EXPECT_EQ(german.readUserNumber("2,5"), 2.5);
    EXPECT_EQ(german.readUserNumber("2.5"), 2.5);
    // Either separator may be used, but not both in one number: "2,5.1" fails with the point and
    // fails again with the comma.
    EXPECT_EQ(german.readUserNumber("2,5.1"), std::nullopt);
    EXPECT_EQ(ParserKml::readInteger(" 12"), 12);
    // One more than the largest 32-bit signed integer, 2147483647. It is refused, not wrapped or
    // clamped.
    EXPECT_EQ(ParserKml::readInteger("2147483648"), std::nullopt);
    // A fraction makes the text no integer; it is not truncated to 1.
    EXPECT_EQ(ParserKml::readInteger("1.5"), std::nullopt);
}

// Two kinds of bad input are told apart. A piece with a number of fields other than three is
// skipped in silence, whereas a piece of three fields with an unreadable or out-of-range number
// throws KmlError.
TEST(KmlText, CoordinatesOfGeometries)
{
    // The repeated closing point stays, since rings end where they began, and the empty piece
    // after the last newline adds no point.
    const auto points = ParserKml::parseCoordinates("2.1,45.3,0\n2.2,45.4,1\n2.1,45.3,0\n");
    ASSERT_EQ(points.size(), 3u);
    // The file writes longitude, latitude, altitude, and the vector holds latitude first:
    // "2.2,45.4,1" becomes (45.4, 2.2, 1). Swapping the first two fields anywhere else would undo
    // this.
    EXPECT_EQ(points[1], Vec3(45.4, 2.2, 1));
    EXPECT_EQ(ParserKml::parseCoordinates("\n1,2,3\n4,5,6\n").size(), 2u);
    EXPECT_EQ(ParserKml::parseCoordinates("1,2,3 4,5,6").size(), 2u);
    // The cut falls at the newlines although a space is present, unlike the second case of the
    // separator table. What remains is 1 | 2 | "3 4" | 5 | 6, which has the wrong number of fields
    // and is skipped.
    EXPECT_EQ(ParserKml::parseCoordinates("\n1,2,3 4,5,6\n").size(), 0u) << "five fields in one piece";
    EXPECT_EQ(ParserKml::parseCoordinates("1,2\n1,2,3,4\n").size(), 0u) << "two and four fields are skipped";
    EXPECT_EQ(ParserKml::parseCoordinates("+1.5,-2.25E1,1e2")[0], Vec3(-22.5, 1.5, 100));
    // A null text stands for no points, and callers need no check of their own.
    EXPECT_TRUE(ParserKml::parseCoordinates(nullptr).empty());
    EXPECT_THROW(ParserKml::parseCoordinates("1,,0"), KmlError);
    // One bad tuple discards the good one before it: the call throws and returns no partial list.
    EXPECT_THROW(ParserKml::parseCoordinates("1,2,3\n4,5,x\n"), KmlError);
    EXPECT_THROW(ParserKml::parseCoordinates("1,95,0"), KmlError) << "latitude off the globe";
}

// A grid line yields three things: its separators give the node count, its first and last tuples
// give the end positions, and the numbers in the two line names give the spacing, here 0.1 - 0 for
// X and 2.3 - 0 for Y.
TEST(KmlReader, GridLinesGiveSizesSpacingsAndOrigin)
{
    const std::string x = gridLines("Surface Grid X", "X:0", "X:0.1", "12.5,41.9,0\n12.5,41.8,0\n12.5,41.7,0\n");
    const std::string y = gridLines("Surface Grid Y", "Y:0", "Y:2.3", "12.5,41.9,0\n12.6,41.9,0\n");
    const KmlReading r = read(surveyDocument(x + y));
    EXPECT_EQ(r.gridName, "Survey 1");
    ASSERT_TRUE(r.gridX.present);
    EXPECT_EQ(r.gridX.count, 3) << "the X line's nodes are the grid's Y size";
    EXPECT_EQ(r.gridY.count, 2);
    EXPECT_EQ(r.gridX.firstLatitude, 41.9);
    EXPECT_EQ(r.gridX.firstLongitude, 12.5);
    EXPECT_EQ(r.gridX.lastLatitude, 41.7);
    // Spacings are single precision, shown with their own digits.
    EXPECT_EQ(numbertext::general(static_cast<double>(*r.gridX.spacing), '.'), "0.100000001490116");
    // The difference 2.3 - 0 is kept as a float, whose nearest value is slightly below 2.3.
    // Widening it to double and printing 15 digits shows that, so storing the spacing as a double
    // would change this text.
    EXPECT_EQ(numbertext::general(static_cast<double>(*r.gridY.spacing), '.'), "2.29999995231628");
    // Due south along the X line: azimuth 0. The line runs along +Y.
    EXPECT_EQ(ParserKml::orientationOf(r), 0.0);

    // A line of one node is the node twice; with a single line no spacing is known.
    const KmlReading single = read(surveyDocument(
        "<Document><name>Surface Grid X</name><Placemark><name>X:0</name><LineString><coordinates>3,45,0\n3,45,0\n"
        "</coordinates></LineString></Placemark></Document>"));
    // Two newlines would make the count 2. The two equal tuples bring it down to 1.
    EXPECT_EQ(single.gridX.count, 1);
    EXPECT_FALSE(single.gridX.spacing.has_value());
}

// Lines are generated from a known azimuth, written with the precision of a file, and read back.
// The results are compared exactly, which works because orientationOf answers in whole degrees.
TEST(KmlReader, OrientationFromTheWholeLine)
{
    // Lines of the given bearing from their first node (the grid's +Y axis is azimuth + 180).
    for (const double azimuth : {0.0, 30.0, 90.0, 180.0, 359.0, 359.6}) {
        std::string coordinates;
        for (int i = 0; i < 4; ++i) {
            double lat = 0, lon = 0;
            // Four nodes at 0, 50, 100 and 150 m from the start. The added 180 makes the line run
            // away from the azimuth being looked for, as the orientation is measured against the
            // line's own direction.
            wgs84Geodesic().Direct(45.0, 3.0, azimuth + 180.0, 50.0 * i, lat, lon);
            char tuple[64];
            // Six decimals of a degree are about 0.11 m of latitude. Over the 150 m line that
            // shifts the direction by some hundredths of a degree, well within the rounding to a
            // whole degree; over a much shorter line it would not be.
            std::snprintf(tuple, sizeof tuple, "%f,%f,0\n", lon, lat);
            coordinates += tuple;
        }
        const KmlReading r = read(surveyDocument(gridLines("Surface Grid X", "X:0", "X:50", coordinates)));
        // 359.6 rounds to 360, which is the same direction as 0 and must be reported as 0. 359.0
        // stays as it is.
        const double expected = azimuth == 359.6 ? 0.0 : azimuth;
        EXPECT_EQ(ParserKml::orientationOf(r), expected) << azimuth;
    }
}

// getBearing turns clockwise from north and takes degrees, latitude before longitude. Its result
// lies from 0 up to but not including 360, coinciding positions give 0, and the difference in
// longitude needs no wrapping at the 180 meridian.
TEST(KmlText, BearingBetweenTwoPositions)
{
    struct Case {
        const char* what;
        double lat1, lon1, lat2, lon2, bearing;
    };
    const Case cases[] = {
        {"due north", 45, 3, 46, 3, 0},
        {"due south", 46, 3, 45, 3, 180},
        {"east along the equator", 0, 0, 0, 1, 90},
        {"west along the equator", 0, 1, 0, 0, 270},
        {"coinciding", 45, 3, 45, 3, 0},
        {"a little west of north", 45, 3, 45.001, 2.9999, 355.9554},
        {"north-east at the equator", 0, 0, 1, 1, 44.9956},
        {"north-east at 45", 45, 3, 46, 4, 34.6714},
        {"east over the 180 meridian, not wrapped", 45, 179, 45, -179, 89.2929},
        {"south-west", -10, -40, -11, -41, 224.4262},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double b = ParserKml::getBearing(c.lat1, c.lon1, c.lat2, c.lon2);
        // The expected values carry four decimals, so the tolerance cannot be tighter than that.
        EXPECT_NEAR(b, c.bearing, 1e-4);
        EXPECT_GE(b, 0.0);
        EXPECT_LT(b, 360.0);
        // The survey elements' bearing turns the other way: 360 minus this one.
        const double anticlockwise = bearingBetween(makeGeoCoords(c.lat1, c.lon1), makeGeoCoords(c.lat2, c.lon2));
        // The two bearings add up to 360, or to 0 when both are 0. The remainder folds both sums
        // to about 0: east along the equator gives 270 + 90 - 360 = 0.
        EXPECT_NEAR(std::remainder(anticlockwise + b, 360.0), 0.0, 1e-9);
    }
    // Just west of north it stays below 360, and so does every bearing round the compass.
    EXPECT_LT(ParserKml::getBearing(0, 0, 1, -1e-13), 360.0);
    for (int degree = 0; degree < 360; ++degree) {
        double lat = 0, lon = 0;
        // A target 1000 m away is placed for each whole degree. The comparison below goes through
        // the remainder so that a bearing of 359.99 against degree 0 counts as -0.01 and not as
        // 359.99.
        wgs84Geodesic().Direct(45.0, 3.0, degree, 1000.0, lat, lon);
        // The sphere's bearing, not the ellipsoid's azimuth: a fifth of a degree apart at most.
        EXPECT_NEAR(std::remainder(ParserKml::getBearing(45.0, 3.0, lat, lon) - degree, 360.0), 0.0, 0.2) << degree;
    }
    // A position that is not a number must show in the result; the steps that bring the bearing
    // into range must not turn it into a plausible angle.
    EXPECT_TRUE(std::isnan(ParserKml::getBearing(std::nan(""), 3, 45, 3)));
}

// Electrodes are stored under an id and a second number, and a later placemark with the same key
// replaces the earlier one. Their positions are also collected in fitPoints, where nothing is
// replaced, so the two sizes differ on purpose.
TEST(KmlReader, ElectrodePlacemarks)
{
    // The tuples vary in form: blanks around the latitude, a missing altitude, and a plain one. A
    // point needs only longitude and latitude, unlike the three fields parseCoordinates asks for.
    const std::string kelvers = electrodes(
        "Kelver electrodes",
        placemark("Kr10", kelverDescription("10", 1, "12.5", "-3.2"), "2.345678, 47.123456 ,0") +
            placemark("Kr9", kelverDescription("9", 3, "25", "0"), "2.3,47.1") +
            placemark("Kr9", kelverDescription("9", 3, "26", "1"), "2.4,47.2,0"));
    const std::string currents = electrodes(
        "Current electrodes", placemark("CA12", dipoleDescription("pole", "12", "1", "2"), "2.5,47.5,0") +
                                  placemark("cb12", dipoleDescription("Dipole", "12", "1", "2"), "2.6,47.5,0") +
                                  placemark("CB7", dipoleDescription("Dipole", "7", "1", "2"), "2.7,47.5,0"));
    const KmlReading r = read(surveyDocument(kelvers + currents));
    ASSERT_EQ(r.kelverElectrodes.size(), 2u);
    // Compared as texts, "10" would come before "9".
    EXPECT_EQ(r.kelverElectrodes.begin()->first, (ElectrodeKey{9, 3})) << "ordered by id as numbers";
    EXPECT_EQ(r.kelverElectrodes.begin()->second, ElectrodePositionRecord(9, 3, 26, 1, 47.2, 2.4)) << "the later wins";
    // Offsets are rounded to whole numbers with halves going away from zero here: 12.5 becomes 13
    // and -3.2 becomes -3.
    EXPECT_EQ(r.kelverElectrodes.at({10, 1}), ElectrodePositionRecord(10, 1, 13, -3, 47.123456, 2.345678));
    // A pole's CA brings the remote CB; "cb12" is not a CB.
    EXPECT_EQ(r.currentElectrodes.at({12, 1}).latitude, 47.5);
    // The lower-case "cb12" is taken as the first electrode of dipole 12, so it lands on key {12,
    // 1} and replaces the 2.5 of CA12. The remote entry that CA12 left on {12, 2} is untouched.
    EXPECT_EQ(r.currentElectrodes.at({12, 1}).longitude, 2.6);
    EXPECT_TRUE(r.currentElectrodes.at({12, 2}).isRemote());
    EXPECT_EQ(r.currentElectrodes.at({7, 2}).longitude, 2.7);
    // Three receiver and three current placemarks make six, including those whose electrode was
    // replaced later. The remote CB has no placemark and so no position to fit.
    EXPECT_EQ(r.fitPoints.size(), 6u) << "every placemark but the remote CB";

    // Offsets written with the user's separator still read.
    const KmlReading comma = read(
        surveyDocument(electrodes("Kelver electrodes", placemark("Kr1", kelverDescription("1", 2, "2,5", "1"), "3,45"))),
        ',');
    // "2,5" is read as 2.5 and rounds to 3. In the coordinates "3,45" the comma still parts
    // longitude from latitude, whatever the user's separator is.
    EXPECT_EQ(comma.kelverElectrodes.at({1, 2}).x, 3);
}

// A face needs an exact name and a polygon. The document tries a repeated name, a name in the
// wrong case, and a right name on a mere point; only the first polygon becomes a face.
TEST(KmlReader, TargetFacesAndVisibility)
{
    const std::string target =
        "<Document><name>Target</name><visibility>0</visibility>"
        "<Placemark><name>Target Top</name><Polygon><outerBoundaryIs><LinearRing><coordinates>3,45,0\n3.1,45,0\n"
        "3.1,45.1,0\n3,45,0\n</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>"
        "<Placemark><name>Target Top</name><Polygon><outerBoundaryIs><LinearRing><coordinates>4,46,0\n"
        "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>"
        "<Placemark><name>target south</name><Polygon><outerBoundaryIs><LinearRing><coordinates>5,47,0\n"
        "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>"
        "<Placemark><name>Target South</name><Point><coordinates>6,48,0</coordinates></Point></Placemark>"
        "</Document>";
    const KmlReading r = read(surveyDocument(target));
    ASSERT_EQ(r.targetFaces.size(), 1u);
    EXPECT_EQ(r.targetFaces.at(0).size(), 4u) << "the first face of a name wins";
    // Four points of the first polygon, one of its repeat and one of the misnamed face: 4 + 1 + 1
    // = 6. The Point placemark adds none.
    EXPECT_EQ(r.fitPoints.size(), 6u) << "every polygon point is fitted, whatever its name";
    EXPECT_EQ(r.showTarget, false);
    // A visibility that is no number counts as hidden.
    EXPECT_EQ(read(surveyDocument("<Document><name>Target</name><visibility>x</visibility></Document>")).showTarget,
              false);
    // Without the element there is no value at all, so a caller can tell "not stated" from
    // "hidden".
    EXPECT_FALSE(read(surveyDocument("<Document><name>Target</name></Document>")).showTarget.has_value());
}

// Unrecognised content is no error. A document without a survey, or with child documents of other
// names, reads without throwing and simply leaves its parts absent.
TEST(KmlReader, WhatIsNotASurveyDocumentIsPassedOver)
{
    EXPECT_FALSE(read("<kml><Folder/></kml>").hasSurveyDocument);
    const std::string x = gridLines("Surface Grid X", "X:0", "X:50", "3,45,0\n3,44.9,0\n");
    // Names must match to the character: a change of case, a trailing space or another word is
    // enough to pass the line over.
    for (const char* name : {"surface grid x", "Surface Grid X ", "Top Grid X"}) {
        const std::string renamed = gridLines(name, "X:0", "X:50", "3,45,0\n3,44.9,0\n");
        EXPECT_FALSE(read(surveyDocument(renamed)).gridX.present) << name;
    }
    // Only direct children of the survey document count, from its first Document on.
    EXPECT_FALSE(read(surveyDocument("<Folder>" + x + "</Folder>")).gridX.present);
    // Once the first child Document is found, its later siblings are chosen by their name text and
    // not by their tag, so a Folder is read as well. In the check above, the Folder holds the line
    // one level too deep.
    EXPECT_TRUE(read(surveyDocument("<Document><name>Other</name></Document><Folder><name>Surface Grid X</name>"
                                    "<Placemark><name>X:0</name><LineString><coordinates>3,45,0\n3,44.9,0\n"
                                    "</coordinates></LineString></Placemark></Folder>"))
                    .gridX.present);
}

// A node count covers (nodes - 1) times the spacing, and a point beyond that extent makes it grow.
// Points are handled one after the other, so handling them in another order can give another grid
// size.
TEST(KmlReader, GrowthDependsOnTheOrderOfThePoints)
{
    std::int32_t nodes = 3;
    EXPECT_TRUE(growNodesToDistance(5.4, 1, nodes));
    EXPECT_TRUE(growNodesToDistance(5.6, 1, nodes));
    // From 3 nodes, 5.4 followed by 5.6 ends at 7 nodes, whose extent of 6 covers both distances.
    // The same distances in reverse order end at 8, as the next block shows.
    EXPECT_EQ(nodes, 7);
    nodes = 3;
    growNodesToDistance(5.6, 1, nodes);
    growNodesToDistance(5.4, 1, nodes);
    EXPECT_EQ(nodes, 8);
    nodes = 3;
    // Three nodes at spacing 1 reach 2, so 2.1 lies 0.1 outside. With this tolerance that is not
    // enough to add a node.
    growNodesToDistance(2.1, 1, nodes, ParserKml::positionTolerance);
    EXPECT_EQ(nodes, 3) << "within the file's precision of the extent";
    // A refusal returns false and leaves the count as it was, so the caller still holds a valid
    // size.
    EXPECT_FALSE(growNodesToDistance(1e6, 1, nodes)) << "past 9999 nodes";
    EXPECT_EQ(nodes, 3);
}

TEST(KmlReader, GridNameField)
{
    EXPECT_EQ(ParserKml::gridNameField("Survey 1"), "Survey 1");
    // Cutting to the field is the record's own rule.
    EXPECT_EQ(ParserKml::gridNameField(std::string(600, 'a')), std::string(600, 'a'));
    // The byte FF cannot occur in UTF-8. It is replaced by the three bytes of U+FFFD, the
    // replacement character, and the text before it is kept.
    EXPECT_EQ(ParserKml::gridNameField("a\xFF"), "a\xEF\xBF\xBD");
    // Character references: a code beyond Unicode never reaches the name as broken UTF-8.
    const KmlReading r = read(surveyDocument("", "A&#x110000;B&amp;"));
    // QString replaces broken UTF-8 on conversion, so a name that survives the round trip
    // unchanged was valid. The reference is to 110000 hex, one past the last Unicode code point,
    // and what it becomes is left open here.
    EXPECT_EQ(QString::fromStdString(ParserKml::gridNameField(r.gridName)).toUtf8().toStdString(),
              ParserKml::gridNameField(r.gridName));
}

// Errors inside a survey part stop the reading with a message that quotes the offending text or
// number. Each case pairs the children of the survey document with a fragment that the message
// must contain.
TEST(KmlReader, MalformedDocumentsEndInTheirMessage)
{
    const std::string line = "3,45,0\n3,44.9,0\n";
    // Several messages follow from the counting rules: names 50 and 0 give a spacing of -50, a
    // lone tuple without a separator holds 0 nodes, and an empty list holds -1. A list opening
    // with a newline has an empty first tuple, which is malformed even though the tuples after it
    // are good.
    const std::pair<std::string, std::string> cases[] = {
        {gridLines("Surface Grid X", "X:", "X:50", line), "malformed grid line name \"X:\""},
        {gridLines("Surface Grid X", "X:0", "X:1e400", line), "malformed grid line name \"X:1e400\""},
        {gridLines("Surface Grid X", "X:0", "X:nan", line), "malformed grid line name \"X:nan\""},
        {gridLines("Surface Grid X", "X:50", "X:0", line), "not above 0"},
        {gridLines("Surface Grid X", "X:0", "X:50", "3,95,0\n3,44.9,0\n"), "off the globe"},
        {gridLines("Surface Grid X", "X:0", "X:50", "3,45,0"), "holds 0 nodes"},
        {gridLines("Surface Grid X", "X:0", "X:50", ""), "holds -1 nodes"},
        {gridLines("Surface Grid X", "X:0", "X:50", "\n3,45,0\n3,44.9,0\n"), "malformed coordinates \"\""},
        {electrodes("Kelver electrodes", placemark("Kr", kelverDescription("1", 1, "0", "0"), "3,45")),
         "malformed electrode name \"Kr\""},
        {electrodes("Kelver electrodes", placemark("Kr0", kelverDescription("0", 1, "0", "0"), "3,45")),
         "electrode id 0 is not above 0"},
        {electrodes("Kelver electrodes", placemark("Kr1", kelverDescription("1", 1, "0", "0"), "3")),
         "malformed coordinates \"3\""},
        {electrodes("Kelver electrodes", placemark("Kr1", kelverDescription("1", 1, "1e400", "0"), "3,45")),
         "malformed offset \"1e400\""},
        {electrodes("Kelver electrodes", placemark("Kr1", "<hr />P1 X: 1m<br />Y: 2m<br", "3,45")),
         "malformed offset"},
        {electrodes("Current electrodes", placemark("CB", dipoleDescription("Dipole", "1", "0", "0"), "3,45")),
         "malformed electrode name \"CB\""},
        {electrodes("Current electrodes", "<Placemark><name>CA3</name></Placemark>"), "malformed offset"},
    };
    for (const auto& [children, message] : cases) {
        const std::string error = readError(surveyDocument(children));
        EXPECT_NE(error.find(message), std::string::npos) << children << "\n -> " << error;
    }
}

// One parser object goes through a series of failures and then a success, so loadFile and loadText
// must replace the former error and leave nothing behind from an earlier attempt.
TEST(KmlReader, LoadRefusesWhatIsNoSmallWellFormedFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ParserKml parser;
    EXPECT_FALSE(parser.loadFile(folder.path())) << "a directory";
    EXPECT_EQ(parser.loadError(), "it is not a regular file");
    EXPECT_FALSE(parser.loadFile(folder.filePath("missing.kml")));
    EXPECT_EQ(parser.loadError(), "the file does not exist");
    // 300 MB without writing them: a sparse file.
    QFile big(folder.filePath("big.kml"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(300ll * 1024 * 1024));
    big.close();
    EXPECT_FALSE(parser.loadFile(big.fileName()));
    EXPECT_EQ(parser.loadError(), "the file is larger than the 256 MB a KML file may take");
    const QString fifo = folder.filePath("pipe.kml");
    // Opening a pipe for reading normally blocks until someone opens it for writing. The kind of
    // file therefore has to be checked before a blocking open, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(parser.loadFile(fifo)) << "a named pipe, refused without blocking";
    EXPECT_EQ(parser.loadError(), "it is not a regular file");

    const std::string entityTricks[] = {
        // Internal entities are not expanded: a billion laughs is not well-formed here.
        "<?xml version=\"1.0\"?><!DOCTYPE kml [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">]>"
        "<kml><Document><name>&b;</name></Document></kml>",
        "<?xml version=\"1.0\"?><!DOCTYPE kml [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<kml><Document><name>&x;</name></Document></kml>",
        std::string(200, '<'),
        "<kml><Document><name>unclosed</Document></kml>",
    };
    // Refusing or loading are both acceptable here. What matters is that a loaded name holds
    // neither the expanded text of the entity nor content of the system file, whose usual first
    // entry names root.
    for (const std::string& text : entityTricks) {
        ParserKml p;
        if (p.loadText(text)) {
            p.readKml();
            EXPECT_EQ(p.reading().gridName.find("aaaa"), std::string::npos);
            EXPECT_EQ(p.reading().gridName.find("root"), std::string::npos);
        }
    }
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    // The tags are also left unclosed, but the depth is reported first: the scan gives up at the
    // limit instead of following the nesting to the end.
    EXPECT_FALSE(parser.loadText(deep)) << "deep nesting";
    EXPECT_EQ(parser.loadError(), "XML error at line 1: elements nest deeper than 98");

    // A BOM, CR LF and two root elements are accepted.
    const std::string text = "\xEF\xBB\xBF" + surveyDocument(gridLines("Surface Grid X", "X:0", "X:50",
                                                                       "3,45,0\r\n3,44.9,0\r\n3,44.8,0\r\n")) +
                             "<other/>";
    ASSERT_TRUE(parser.loadText(text));
    parser.readKml();
    // The three CR LF ends count as three separators, not six, and the second root element adds
    // nothing to the reading.
    EXPECT_EQ(parser.reading().gridX.count, 3);

    // The static readFile turns a failed load into an outcome with a fixed general message. The
    // specific cause goes into the detail, as the test of the markup cap shows.
    const ReadOutcome<KmlReading> missing = ParserKml::readFile(folder.filePath("missing.kml"), '.');
    EXPECT_EQ(missing.status, ReadStatus::Refused);
    EXPECT_EQ(missing.message, QStringLiteral("Error load xml file"));
}

// Two limits are checked before parsing: the number of tags and attributes in the whole text, and
// the number of attributes in one tag. The first is a plain count; the second has to know
// comments, CDATA and quoted values to find where a tag really ends.
TEST(KmlReader, MarkupIsBoundedBeforeTheTreeIsBuilt)
{
    // tinyxml2 builds a node per element and compares each attribute with the earlier ones of its
    // element: 250 MB of empty elements took 8 GB, a tag of many attributes the square of their number.
    const auto repeated = [](const std::string& piece, std::size_t times) {
        std::string text;
        // The largest text is 16,000,000 pieces of four bytes, 64 MB; reserving it avoids repeated
        // copying while it grows.
        text.reserve(piece.size() * times);
        for (std::size_t i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    // The names are numbered because a repeated attribute name would make the text fail for a
    // different reason than its count.
    const auto attributes = [](int count, const std::string& value) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string(i) + "=\"" + value + "\"";
        return text;
    };
    const int most = static_cast<int>(ParserKml::maxAttributes);
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    };
    // The count goes by '<' and '=' signs, closing tags included. In the second case that is 1 for
    // the root, 10 attributes, the cap less 11 elements and 1 closing tag: one above the cap.
    // Later lines use cases 0 and 3 by position, so new cases belong at the end.
    const std::vector<Case> cases = {
        {"empty elements past the cap", "<kml>" + repeated("<a/>", ParserKml::maxMarkup) + "</kml>", false},
        {"attributes count with the elements", "<kml" + attributes(10, "") + ">" +
                                                   repeated("<a/>", ParserKml::maxMarkup - 11) + "</kml>",
         false},
        {"a tag of as many attributes as allowed", "<kml" + attributes(most, "") + "/>", true},
        {"one attribute too many", "<kml" + attributes(most + 1, "") + "/>", false},
        {"a tag of 200,000 attributes", "<kml" + attributes(200'000, "") + "/>", false},
        {"values hold '=', '>' and the other quote", "<kml" + attributes(most, "=>'<=") + "/>", true},
        {"a quote in a comment does not hide a tag", "<kml><!-- \" --><a" + attributes(most + 1, "") + "/></kml>",
         false},
        {"attributes in a comment or CDATA are text",
         "<kml><!--<a" + attributes(most + 1, "") + "/>--><b><![CDATA[<a" + attributes(most + 1, "") +
             ">]]></b></kml>",
         true},
    };
    for (const Case& c : cases) {
        // Work that grew with the square of the markup took minutes: caught as a hang, with room
        // for any machine, while the load itself is what is asserted.
        auto loaded = std::make_shared<bool>(false);
        // The work takes its own copy of the text and a share of the flag. It depends on no
        // variable of this loop, even if the wait is given up while it is still running.
        ASSERT_TRUE(endsWithin(std::chrono::seconds(120), [text = c.text, loaded] {
            ParserKml parser;
            *loaded = parser.loadText(text);
        })) << c.name;
        EXPECT_EQ(*loaded, c.loads) << c.name;
    }
    // Exactly the cap is still allowed and one more is refused. The second line uses '=' to show
    // that attributes draw on the same count as tags.
    EXPECT_TRUE(ParserKml::markupProblem(std::string(ParserKml::maxMarkup, '<')).empty());
    EXPECT_FALSE(ParserKml::markupProblem(std::string(ParserKml::maxMarkup + 1, '=')).empty());
    ParserKml wide;
    EXPECT_FALSE(wide.loadText(cases[3].text));
    EXPECT_EQ(wide.loadError(), "a tag holds more than 16 attributes");

    // A file over the cap ends in the reader's own message.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath("flat.kml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cases[0].text.data(), static_cast<qint64>(cases[0].text.size()));
    file.close();
    const ReadOutcome<KmlReading> opened = ParserKml::readFile(file.fileName(), '.');
    EXPECT_EQ(opened.status, ReadStatus::Refused);
    EXPECT_EQ(opened.message, QStringLiteral("Error load xml file"));
    EXPECT_EQ(opened.detail, QStringLiteral("\"%1\" could not be loaded: the document holds more than 16000000 tags "
                                            "and attributes.")
                                 .arg(file.fileName()));
}

// Limits on tuples and polygons apply to the raw text, before it is cut into pieces, so an
// oversized list is refused even when its pieces would have been skipped as malformed.
TEST(KmlReader, CoordinateTuplesAreCountedBeforeTheTextIsCut)
{
    // Written with spaces instead of commas, each "1 1 1 " is three pieces of one field. A million
    // of them hold three million separators, hence the 3000000 nodes in the message.
    const auto ones = [](std::size_t tuples) {
        std::string text;
        text.reserve(tuples * 6);
        for (std::size_t i = 0; i < tuples; ++i)
            text += "1 1 1 ";
        return text;
    };
    const auto face = [](const std::string& name, const std::string& coordinates) {
        return "<Document><name>Target</name><Placemark><name>" + name +
               "</name><Polygon><outerBoundaryIs><LinearRing><coordinates>" + coordinates +
               "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark></Document>";
    };
    // Five tuples, with the first repeated at the end. One ring is within the limit of 16, and
    // four in a row make 20.
    const std::string ring = "3,45,0\n3.1,45,0\n3.1,45.1,0\n3,45.1,0\n3,45,0\n";
    std::string polygons;
    // The loop runs one past the limit, giving 17 polygons. They are named "Wall", which is no
    // face, so the limit counts polygons whatever their names.
    for (std::size_t i = 0; i <= ParserKml::maxTargetPolygons; ++i)
        polygons += "<Placemark><name>Wall</name><Polygon><outerBoundaryIs><LinearRing><coordinates>" + ring +
                    "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>";
    const std::pair<std::string, std::string> cases[] = {
        {gridLines("Surface Grid X", "X:0", "X:50", ones(1'000'000)), "holds 3000000 nodes, not 1 to 9999"},
        // Its tuples of one field each were skipped, and the face accepted.
        {face("Target Top", ones(1'000'000)), "more than 16 coordinate tuples in a polygon of the target"},
        {face("Target South", ring + ring + ring + ring), "more than 16 coordinate tuples"},
        {"<Document><name>Target</name>" + polygons + "</Document>", "the target holds more than 16 polygons"},
    };
    for (const auto& [children, message] : cases) {
        const std::string error = readError(surveyDocument(children));
        // Some of these documents are megabytes long, so only their start is printed.
        EXPECT_NE(error.find(message), std::string::npos) << children.substr(0, 200) << "\n -> " << error;
    }
    EXPECT_EQ(read(surveyDocument(face("Target Top", ring))).targetFaces.at(0).size(), 5u);
    // A point's coordinates: the first two fields, however many follow.
    const KmlReading r = read(surveyDocument(electrodes(
        "Kelver electrodes",
        placemark("Kr1", kelverDescription("1", 1, "0", "0"), "3,45" + std::string(1'000'000, ',')))));
    EXPECT_EQ(r.kelverElectrodes.at({1, 1}).latitude, 45);
}

} // namespace

// --- The scan of the loaded text -------------------------------------------------------------

TEST(KmlScan, LoadsExactlyTheTextsTinyxml2Parses)
{
    // The scan stands in for tinyxml2's parse of the whole document: each text must load or be
    // refused as that parse would have it.
    std::string nested98;
    std::string nested99;
    for (int i = 0; i < 98; ++i)
        nested98 += "<a>";
    // Copied before "<b/>" is added, so the two texts differ in their innermost element only: an
    // opening and closing pair here, an empty tag in the other. Both sit inside 98 open elements,
    // right at the depth limit.
    nested99 = nested98 + "<a></a>";
    nested98 += "<b/>";
    for (int i = 0; i < 98; ++i) {
        nested98 += "</a>";
        nested99 += "</a>";
    }
    // The two texts with a NUL byte are built with an explicit length; without it the string would
    // end at the NUL and what follows would go untested.
    const std::string texts[] = {
        "", "   ", "\xEF\xBB\xBF", "  \xEF\xBB\xBF<a/>", "<a/>\xEF\xBB\xBF", std::string("<a/>\0<", 6),
        std::string("<a>\0</a>", 8), "<a/>", "<a>", "<a/><b>", "<a></b>", "<a><b></a></b>", "<a></a></a>",
        "<a/></b>garbage<<<", "</b><a/>", "</b x><a/>", "<a></a></a/>", "<a></a></a/><", "<a/>text", "text<a/>",
        "<a/>   \t\r\n\v\f", "<a/>\xC2\xA0", "<a>x<", "<a></a><", "< a></a>", "<a></a >", "<a></ a>", "<a>< /a>",
        "<a>< / a>", "<a></a x='1'>", "<a></a/ >", "<a><b></b/></a>", "<a/ >", "<a\n/>", "<1a/>", "<:a/>",
        "<a:b.c-d/>", "<a\xC3\xA9/>", "<a><-b/></a>", "<a x='1' x='2'/>", "<a x='1' y='2'/>", "<a x='1'y='2'/>",
        "<a x = '1' />", "<a x/>", "<a x=1/>", "<a x=\"1'/>", "<a b=\"<>\"/>", "<a></a x='1' x='1'>",
        "<?xml version='1.0'?><a/>", "<?xml?><?other?><a/>", "<?xml?><!--c--><?x?><a/>", "text<?xml?><a/>",
        "<?xml?>text<a/>", "<a><?x?></a>", "<a/><?x?>", "<?xml <a/>", "<!--c--><a/>", "<a/><!-- open",
        "<a><!-- <b> --></a>", "<a><!-- x -- y --></a>", "<!DOCTYPE a><a/>", "<a/><!x",
        "<!DOCTYPE a [<!ENTITY e 'v'>]><a/>",
        "<![CDATA[x]]><a/>", "<a><![CDATA[</a>]]></a>", "<a><![CDATA[x</a>", "<a>]]></a>", "<a>&bogus;</a>",
        nested98, nested99,
    };
    for (const std::string& text : texts) {
        // The expected answer is not written down but asked of the linked tinyxml2 with a fresh
        // document for each text. If the library changes its mind about a text, the scan has to
        // follow.
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        const bool parses = document.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS;
        ParserKml parser;
        EXPECT_EQ(parser.loadText(text), parses) << text;
    }
}

// The scan has to find the same elements as a walk over a parsed tree: the first Document of the
// first root, then its direct children from the first child Document on, chosen by name. The cases
// place look-alikes where such a walk would not go.
TEST(KmlScan, ReadsTheElementsTheTreeWouldHaveGiven)
{
    const std::string x = gridLines("Surface Grid X", "X:0", "X:50", "3,45,0\n3,44.9,0\n3,44.8,0\n");
    const std::string kelver =
        electrodes("Kelver electrodes", placemark("Kr7", kelverDescription("7", 2, "10", "20"), "3.001,44.999,0"));
    struct Case {
        const char* what;
        std::string text;
        std::string gridName;
        int gridX;   // nodes of the X line, 0 without one
        int kelvers; // receiver electrodes read
    };
    // Position decides several rows. A Folder in front of the first child Document is passed over,
    // giving 0 grid nodes, while a Placemark after an empty Document is read by its name, giving 1
    // receiver. In the last row "&#88;" is the letter X, so names are compared after decoding.
    const Case cases[] = {
        {"the program's layout", surveyDocument(x + kelver), "Survey 1", 3, 1},
        {"tags inside comments, CDATA and attribute values are none",
         surveyDocument("<!-- <Document><name>Surface Grid X</name> --><Style id='<Document>'/>"
                        "<![CDATA[<Document><name>Kelver electrodes</name>]]>" +
                        x + kelver),
         "Survey 1", 3, 1},
        {"a child document named after its first child",
         surveyDocument(x + "<Document><visibility>1</visibility><name>Kelver electrodes</name>" +
                        placemark("Kr7", kelverDescription("7", 2, "10", "20"), "3.001,44.999,0") + "</Document>"),
         "Survey 1", 3, 1},
        {"the grid name after the child documents, the first name kept",
         "<kml><Document>" + x + "<name>Late</name><name>Later</name></Document></kml>", "Late", 3, 0},
        {"only the first root and its first Document count",
         "<kml><Folder/><Document><name>First</name>" + x + "</Document><Document><name>Second</name>" + kelver +
             "</Document></kml><kml><Document>" + kelver + "</Document></kml>",
         "First", 3, 0},
        {"grandchildren named like child documents are not read",
         surveyDocument("<Folder><Document>" + x + "</Document></Folder>" + kelver), "Survey 1", 0, 1},
        {"an element after the first child document is read by its name",
         surveyDocument("<Document/><Placemark><name>Kelver electrodes</name>" +
                        placemark("Kr7", kelverDescription("7", 2, "10", "20"), "3.001,44.999,0") + "</Placemark>"),
         "Survey 1", 0, 1},
        {"entities and CDATA in names",
         surveyDocument(gridLines("Surface Grid &#88;", "X:0", "X:50", "3,45,0\n3,44.9,0\n3,44.8,0\n"),
                        "<![CDATA[A&B]]>"),
         "A&B", 3, 0},
    };
    for (const Case& c : cases) {
        ParserKml parser;
        ASSERT_TRUE(parser.loadText(c.text)) << c.what;
        parser.readKml();
        const KmlReading& r = parser.reading();
        EXPECT_EQ(r.gridName, c.gridName) << c.what;
        // An absent line is shown as 0 nodes, which no accepted line can have.
        EXPECT_EQ(r.gridX.present ? r.gridX.count : 0, c.gridX) << c.what;
        EXPECT_EQ(static_cast<int>(r.kelverElectrodes.size()), c.kelvers) << c.what;
    }
}

TEST(KmlScan, ManyChildDocumentsCostTheirOwnSizeOnly)
{
    // Each child document is scanned from its own start: 200,000 of them cost the file once, not
    // 200,000 times over.
    const std::string one = electrodes(
        "Kelver electrodes", placemark("Kr1", kelverDescription("1", 1, "0", "0"), "3.001,44.999,0"));
    std::string children;
    children.reserve(one.size() * 200'000);
    for (int i = 0; i < 200'000; ++i)
        children += one;
    // A rescan per child took minutes: caught as a hang, with room for any machine.
    auto r = std::make_shared<KmlReading>();
    ASSERT_TRUE(endsWithin(std::chrono::seconds(120),
                           [document = surveyDocument(children), r] { *r = read(document); }));
    // The copies share one key, so one electrode is left, while their positions are all kept for
    // the fit. The second count proves that no child document was skipped.
    EXPECT_EQ(r->kelverElectrodes.size(), 1u);
    EXPECT_EQ(r->fitPoints.size(), 200'000u);
}

TEST(KmlScan, ReadingReportsItsStepsAndStopsWhenCancelled)
{
    // Enough receivers that the reading passes many checkpoints.
    std::string placemarks;
    for (int i = 1; i <= 20000; ++i)
        placemarks += placemark("Kr" + std::to_string(i), kelverDescription(std::to_string(i), 1, "0", "0"),
                                "3.001,44.999,0");
    const std::string text =
        surveyDocument(gridLines("Surface Grid X", "X:0", "X:50", "3,45,0\n3,44.9,0\n") +
                       electrodes("Kelver electrodes", placemarks));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("many.kml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();

    class Sink : public RecordingProgress {
    public:
        // Cancelled once the work has reached this share; never at 2.
        double stopAt = 2;
        // The check for an empty list comes first because back() on an empty vector is undefined,
        // and cancelled() may be asked before any progress is reported. The default of 2 is out of
        // reach, as a finished task reports 1.
        bool cancelled() override { return !fractions.empty() && fractions.back() >= stopAt; }
    };
    Sink whole;
    const ReadOutcome<KmlReading> opened = ParserKml::readFile(path, '.', &whole);
    ASSERT_TRUE(opened.ready()) << opened.detail.toStdString();
    EXPECT_EQ(whole.tasks, QStringList{QStringLiteral("Reading the KML file...")});
    EXPECT_TRUE(whole.risesToDone());
    // A single jump to the end would also rise to done; several steps show that progress is
    // reported during the work.
    EXPECT_GE(whole.fractions.size(), 5u);
    EXPECT_EQ(whole.ended, 1);

    // One stop early and one late in the work, each with a new sink, because fractions left over
    // from an earlier run would cancel at once.
    for (const double share : {0.1, 0.85}) {
        Sink stopped;
        stopped.stopAt = share;
        const ReadOutcome<KmlReading> outcome = ParserKml::readFile(path, '.', &stopped);
        EXPECT_EQ(outcome.status, ReadStatus::Cancelled) << share;
        // Cancelling is the user's choice and not an error, so there is nothing to show.
        EXPECT_TRUE(outcome.message.isEmpty());
        EXPECT_LT(stopped.fractions.back(), 1.0) << share;
        // The task is closed exactly once on the cancelled path too; otherwise a progress display
        // would stay open.
        EXPECT_EQ(stopped.ended, 1);
    }
}
