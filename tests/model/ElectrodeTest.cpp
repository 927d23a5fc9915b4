// Electrodes: positions, texts and records.
#include "model/Electrode.h"
#include "model/SurveyFileVersion.h"
#include "model/Geodesy.h"
#include "BytesHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

namespace {

const GeoCoords origin = makeGeoCoords(45.5, -73.25);
// Turned by 30 degrees; square cells, and cells twice as long along Y. Sizes play no part.
const GridFrame square{origin, 30, 10, 10, 0, 0};
const GridFrame tall{origin, 30, 10, 20, 0, 0};

// An unplaced electrode answers with zeros and an empty text instead of failing, so a caller must
// ask isPlaced() to tell it from one placed at 0.
TEST(Electrode, NewElectrodeIsUnplacedAtZero)
{
    const Electrode e;
    EXPECT_FALSE(e.isPlaced());
    EXPECT_EQ(e.getX(), 0.0);
    EXPECT_EQ(e.getY(), 0.0);
    EXPECT_EQ(e.getReserved(), 0);
    EXPECT_EQ(e.getXMeters(10), 0.0);
    EXPECT_EQ(e.getYMeters(10), 0.0);
    EXPECT_TRUE(e.getCoordinateText(square, CoordinateFormat::LatLongDecimal, true).isEmpty());
    EXPECT_EQ(e.getEasting(square), 0.0);
    EXPECT_EQ(e.getNorthing(square), 0.0);
    EXPECT_EQ(e.getLatitude(square), 0.0);
    EXPECT_EQ(e.getLongitude(square), 0.0);
}

// Values above 99999999 are cut to it, while negative ones stay as they are. unplace() leaves the
// old coordinates readable.
TEST(Electrode, PositionsAreClampedAtTheInfinityValue)
{
    Electrode e(1e9, 5);
    EXPECT_TRUE(e.isPlaced());
    EXPECT_EQ(e.getX(), 99999999.0);
    EXPECT_EQ(e.getY(), 5.0);
    e.setPosition(-3, 2e8);
    EXPECT_EQ(e.getX(), -3.0);
    EXPECT_EQ(e.getY(), 99999999.0);
    e.unplace();
    EXPECT_FALSE(e.isPlaced());
    EXPECT_EQ(e.getX(), -3.0);
}

// From zero up the offset is (x - 1) * spacing, so x = 1 lies on the origin; below zero it is x *
// spacing. 0.5 gives -5 and so does -0.5, while 0 gives -10. At 9999 the result is the infinity
// value, at 9998.5 still 9997.5 * 10 = 99975. Unplaced gives 0 whatever the coordinate.
TEST(Electrode, MetricOffsetRule)
{
    struct Case {
        double x;
        bool placed;
        double metres;
    };
    const Case cases[] = {
        {9999, true, 99999999.0}, {9998.5, true, 99975.0}, {1, true, 0.0},   {0.5, true, -5.0},
        {0, true, -10.0},         {-0.5, true, -5.0},      {-2, true, -20.0}, {7, false, 0.0},
    };
    for (const auto& c : cases) {
        Electrode e(c.x, c.x);
        if (!c.placed)
            e.unplace();
        EXPECT_EQ(e.getXMeters(10), c.metres) << c.x;
        EXPECT_EQ(e.getYMeters(10), c.metres) << c.x;
    }
}

// Reading does not clamp the stored value; the getters do. That keeps a record byte for byte the
// same when it is read and saved again.
TEST(Electrode, RecordReadAboveTheClampIsKeptButReportedClamped)
{
    const std::string record = bytes::u8(1) + bytes::f64(1.5e8) + bytes::f64(2) + bytes::i32(0);
    std::istringstream in(record, std::ios::binary);
    Electrode e;
    in >> e;
    ASSERT_TRUE(in);
    EXPECT_EQ(e.getX(), 99999999.0);
    EXPECT_EQ(e.getXMeters(10), 99999999.0);
    // Written back as stored.
    EXPECT_EQ(bytes::written(e), record);
}

TEST(Electrode, RecordLayouts)
{
    // Flag, X, Y and the reserved integer take 1 + 8 + 8 + 4 = 21 bytes.
    Electrode e(2.5, -4);
    EXPECT_EQ(bytes::written(e), bytes::u8(1) + bytes::f64(2.5) + bytes::f64(-4) + bytes::i32(0));

    // The oldest format stores integer positions in a 13-byte record.
    const std::string old = bytes::u8(1) + bytes::i32(-4) + bytes::i32(7) + bytes::i32(3);
    {
        std::istringstream in(old, std::ios::binary);
        Electrode r;
        // The format number picks the layout, here 1 + 4 + 4 + 4 bytes. Writing the electrode
        // afterwards gives the current layout, with the positions as doubles.
        readElectrode(in, r, surveyFormatIntegerPositions);
        ASSERT_TRUE(in);
        // Reading must stop exactly at the record's end, or the next record in a stream would
        // start at the wrong byte.
        EXPECT_EQ(in.tellg(), 13);
        EXPECT_EQ(r.getX(), -4.0);
        EXPECT_EQ(r.getY(), 7.0);
        EXPECT_EQ(r.getReserved(), 3);
        EXPECT_EQ(bytes::written(r), bytes::u8(1) + bytes::f64(-4) + bytes::f64(7) + bytes::i32(3));
    }
    // The stream operator reads the current layout.
    {
        std::istringstream in(bytes::written(e), std::ios::binary);
        Electrode r;
        in >> r;
        ASSERT_TRUE(in);
        EXPECT_EQ(in.tellg(), 21);
        EXPECT_EQ(r.getX(), 2.5);
    }

    // Readers test bit 0 of the flag.
    std::istringstream in(bytes::u8(0xFE) + bytes::f64(1) + bytes::f64(1) + bytes::i32(0), std::ios::binary);
    // Starts placed, so the false below has to come from the record: 0xFE is not zero, but its bit
    // 0 is clear.
    Electrode r(3, 3);
    in >> r;
    EXPECT_FALSE(r.isPlaced());
}

// The second electrode is (1.00005 - 1) * 10 = 0.0005 m off, under the 1 mm limit, so it gets the
// origin's own values. That is why the comparisons can be exact.
TEST(Electrode, GeographicPositionNearTheOriginIsTheOrigin)
{
    const Electrode atOrigin(1, 1);
    const Electrode halfMillimetre(1.00005, 1);
    for (const Electrode& e : {atOrigin, halfMillimetre}) {
        EXPECT_EQ(e.getCoordinateText(square, CoordinateFormat::LatLongDecimal, true), toDisplayString(origin, CoordinateFormat::LatLongDecimal, true));
        EXPECT_EQ(e.getCoordinateText(square, CoordinateFormat::LatLongDecimal, false), toDisplayString(origin, CoordinateFormat::LatLongDecimal, false));
        EXPECT_EQ(e.geoCoords(square).Easting(), origin.Easting());
        EXPECT_EQ(e.geoCoords(square).Northing(), origin.Northing());
        EXPECT_EQ(e.getLatitude(square), origin.Latitude());
        EXPECT_EQ(e.getLongitude(square), origin.Longitude());
    }
}

// Column 2 is 10 m along X and row 1 is 0 m along Y, so one direct geodesic of 10 m from the
// origin gives the place. The inverse problem then checks the length independently of the
// electrode.
TEST(Electrode, GeographicPositionFollowsTheDirectGeodesic)
{
    const Electrode e(2, 1);
    double lat = 0, lon = 0;
    wgs84Geodesic().Direct(45.5, -73.25, computeAzimuth(10, 0, 30), 10, lat, lon);
    EXPECT_EQ(e.getLatitude(tall), lat);
    EXPECT_EQ(e.getLongitude(tall), lon);
    const GeoCoords p = makeGeoCoords(lat, lon);
    EXPECT_EQ(e.geoCoords(tall).Easting(), p.Easting());
    EXPECT_EQ(e.geoCoords(tall).Northing(), p.Northing());
    EXPECT_EQ(e.getCoordinateText(tall, CoordinateFormat::Utm, false), toDisplayString(p, CoordinateFormat::Utm, false));
    double s12 = 0;
    wgs84Geodesic().Inverse(45.5, -73.25, lat, lon, s12);
    EXPECT_NEAR(s12, 10.0, 1e-8);
}

// Easting and northing belong to the zone of the electrode's own position, not to the origin's.
// The boundary frame starts about 7.8 m west of the 72 degree line and column 4 lies (4 - 1) * 10
// = 30 m east of that, well across it.
TEST(Electrode, EastingAndNorthingInThePositionsOwnZone)
{
    // Just west of the boundary of zones 18 and 19 at 72 degrees west; +X points east.
    const GeoCoords west = makeGeoCoords(45.5, -72.0001);
    const GridFrame boundary{west, 0, 10, 10, 0, 0};
    struct Case {
        const char* what;
        Electrode electrode;
        bool placed;
        GridFrame frame;
    };
    const Case cases[] = {
        {"at the origin", Electrode(1, 1), true, square},
        {"half a millimetre off", Electrode(1.00005, 1), true, square},
        {"ten metres along X", Electrode(2, 1), true, tall},
        {"below the origin's column", Electrode(-2, 3), true, tall},
        {"over the zone boundary", Electrode(4, 1), true, boundary},
        {"unplaced", Electrode(4, 1), false, boundary},
    };
    // Copied, since the table is const and unplace() changes the electrode.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.placed)
            c.electrode.unplace();
        const Electrode& e = c.electrode;
        const GeoCoords p = makeGeoCoords(e.getLatitude(c.frame), e.getLongitude(c.frame));
        EXPECT_EQ(e.getEasting(c.frame), c.placed ? p.Easting() : 0.0);
        EXPECT_EQ(e.getNorthing(c.frame), c.placed ? p.Northing() : 0.0);
    }
    EXPECT_EQ(Electrode(1, 1).getEasting(square), origin.Easting());
    EXPECT_EQ(Electrode(1.00005, 1).getNorthing(square), origin.Northing());
    // 30 m east the position is in zone 19, whose easting lies far from the origin's in zone 18.
    const Electrode east(4, 1);
    EXPECT_EQ(west.Zone(), 18);
    EXPECT_EQ(makeGeoCoords(east.getLatitude(boundary), east.getLongitude(boundary)).Zone(), 19);
    // Near the boundary zone 18 gives an easting of roughly 734 km and zone 19 roughly 266 km, so
    // eastings of neighbouring electrodes can't be subtracted across it.
    EXPECT_GT(std::abs(east.getEasting(boundary) - west.Easting()), 100000.0);
}

// getLatLong() gives an unplaced electrode a position too, where getLatitude() gives 0. Placed,
// 0,0 would lie at -10 m and -20 m in this frame; unplaced, the signs turn and it lands where 2,2
// does, at +10 m and +20 m.
TEST(Electrode, LatLongOfAnUnplacedElectrodeIsMirroredThroughTheOrigin)
{
    Electrode unplaced(0, 0);
    unplaced.unplace();
    const Electrode placed(2, 2);
    double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
    unplaced.getLatLong(tall, lat1, lon1);
    placed.getLatLong(tall, lat2, lon2);
    EXPECT_DOUBLE_EQ(lat1, lat2);
    EXPECT_DOUBLE_EQ(lon1, lon2);

    // No 1 mm shortcut, and the longitude comes back normalised.
    const Electrode o(1, 1);
    o.getLatLong(GridFrame{makeGeoCoords(0, 179.99999999), 90, 10, 10, 0, 0}, lat1, lon1);
    EXPECT_NEAR(lat1, 0.0, 1e-12);
    EXPECT_NEAR(lon1, 179.99999999, 1e-12);
}

// The writers' one geodesic for the lat/long and the text gives what getLatLong() and
// getCoordinateText() give, in every form: at and within 1 mm of the origin, unplaced, on random
// positions around origins all over the globe, one of them in a zone of its own choosing.
TEST(Electrode, LatLongAndCoordinateTextFromOneGeodesic)
{
    // The fixed seed starts the same number sequence on each run, so a failure can be repeated.
    std::mt19937_64 random(49);
    std::uniform_real_distribution<double> latitude(-89.0, 89.0);
    std::uniform_real_distribution<double> longitude(-180.0, 180.0);
    std::uniform_real_distribution<double> angle(0.0, 360.0);
    std::uniform_real_distribution<double> place(-500.0, 500.0);
    // The chosen origins cover an explicit zone and the antimeridian written from both sides. The
    // random ones can lie beyond 84 north or 80 south, where UTM ends.
    std::vector<GeoCoords> origins = {origin, parseGeoCoords(QStringLiteral("19n 400000 5000000")),
                                      makeGeoCoords(0.0, 180.0), makeGeoCoords(-60.0, -180.0)};
    for (int i = 0; i < 20; ++i)
        origins.push_back(makeGeoCoords(latitude(random), longitude(random)));
    const CoordinateFormat forms[] = {CoordinateFormat::LatLongDecimal, CoordinateFormat::LatLongDms,
                                      CoordinateFormat::Mgrs, CoordinateFormat::Utm,
                                      CoordinateFormat::UtmAlternateZone};
    for (const GeoCoords& o : origins) {
        const GridFrame frame{o, angle(random), 10, 5, 0, 0};
        std::vector<Electrode> electrodes = {Electrode(1, 1), Electrode(1.00005, 1), Electrode(-3, 12)};
        electrodes.back().unplace();
        for (int i = 0; i < 40; ++i)
            electrodes.emplace_back(place(random), place(random));
        for (const Electrode& e : electrodes) {
            double lat = 0, lon = 0;
            e.getLatLong(frame, lat, lon);
            for (const CoordinateFormat form : forms) {
                for (const bool precise : {false, true}) {
                    // These start values must be overwritten, while the text must be appended to:
                    // its x has to stay in front.
                    double gotLat = 1, gotLon = 1;
                    std::string text = "x";
                    e.getLatLongAndCoordinateText(frame, form, precise, gotLat, gotLon, text);
                    const std::string shown = e.getCoordinateText(frame, form, precise).toStdString();
                    // Fatal checks, because 24 origins, 43 electrodes and 10 combinations of form
                    // and precision could otherwise print thousands of failures for one fault.
                    ASSERT_EQ(text, std::string("x").append(shown))
                        << e.getX() << ' ' << e.getY() << " form " << int(form) << " precise " << precise;
                    ASSERT_EQ(gotLat, lat);
                    ASSERT_EQ(gotLon, lon);
                }
            }
        }
    }
}

} // namespace
