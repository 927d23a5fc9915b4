// Coordinate texts and records.
#include "model/GeoCoords.h"
#include "BytesHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

namespace {

// Holds nothing: it only groups the tests under one name, and each builds its own values.
class Coordinates : public testing::Test {};

TEST_F(Coordinates, ParsesTheFormsOfUserText)
{
    struct Case {
        const char* text;
        double latitude;
        double longitude;
    };
    // One position in five spellings: 30 minutes are 0.5 degree and 15 minutes 0.25, with W making
    // the longitude negative. The last is the same point in metres, in UTM zone 18 north.
    const Case cases[] = {
        {"45.5 -73.25", 45.5, -73.25},
        {"45.5, -73.25", 45.5, -73.25},
        {"45d30'00\"N 073d15'00\"W", 45.5, -73.25},
        {"45°30′N 73°15′W", 45.5, -73.25},
        {"18n 636721.561371128 5039985.974602100", 45.5, -73.25},
    };
    for (const auto& c : cases) {
        // Read as UTF-8 because the degree and prime signs take more than one byte each.
        const GeoCoords g = parseGeoCoords(QString::fromUtf8(c.text));
        EXPECT_NEAR(g.Latitude(), c.latitude, 1e-8) << c.text;
        EXPECT_NEAR(g.Longitude(), c.longitude, 1e-8) << c.text;
    }
    // An MGRS reference stands for the centre of its square.
    const GeoCoords mgrs = parseGeoCoords(QStringLiteral("18TXR3672139985"));
    // Five digits for each axis name a square of 1 m, so its centre is within a metre of the
    // point; 1e-4 degree, about 11 m of latitude, leaves ample room.
    EXPECT_NEAR(mgrs.Latitude(), 45.5, 1e-4);
}

TEST_F(Coordinates, UnreadableTextRaisesTheLibraryError)
{
    try {
        parseGeoCoords(QString());
        FAIL() << "no error";
    } catch (const GeographicLib::GeographicErr& e) {
        // The exact text shows that the library's own message reaches the caller unchanged.
        EXPECT_STREQ(e.what(), "Coordinate requires 1, 2, or 3 elements");
    }
    // Among these, 95 is past the pole as a latitude, and four elements are one more than the
    // library accepts.
    for (const char* text : {"nan nan", "abc def", "95 10", "1 2 3 4"})
        EXPECT_THROW(parseGeoCoords(QString::fromLatin1(text)), GeographicLib::GeographicErr) << text;
    // A long text is parsed whole, without a fixed buffer.
    const QString padded = QString(300, QLatin1Char(' ')) + QStringLiteral("45.5 -73.25");
    EXPECT_NEAR(parseGeoCoords(padded).Latitude(), 45.5, 1e-12);
}

TEST_F(Coordinates, DisplayTextsInEveryForm)
{
    const GeoCoords g = makeGeoCoords(45.5, -73.25);
    struct Case {
        CoordinateFormat format;
        bool precise;
        const char* text;
    };
    // Precise texts only add digits: 8 decimals become 14 for degrees, 6 become 11 for seconds and
    // 3 become 9 for UTM metres. The alternate zone form ignores the flag and rounds to whole
    // metres, 636721.56 to 636722.
    const Case cases[] = {
        {CoordinateFormat::LatLongDecimal, false, "45.50000000 -73.25000000"},
        {CoordinateFormat::LatLongDecimal, true, "45.50000000000000 -73.25000000000000"},
        {CoordinateFormat::LatLongDms, false, "45d30'00.000000\"N 073d15'00.000000\"W"},
        {CoordinateFormat::LatLongDms, true, "45d30'00.00000000000\"N 073d15'00.00000000000\"W"},
        {CoordinateFormat::Mgrs, true, ""},
        {CoordinateFormat::Utm, false, "18n 636721.561 5039985.975"},
        {CoordinateFormat::Utm, true, "18n 636721.561371128 5039985.974602100"},
        {CoordinateFormat::UtmAlternateZone, true, "18n 636722 5039986"},
        {CoordinateFormat::UtmAlternateZone, false, "18n 636722 5039986"},
        {static_cast<CoordinateFormat>(7), true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toDisplayString(g, c.format, c.precise).toStdString(), c.text) << int(c.format) << " " << c.precise;
    // South of the equator the zone letter is s and the northing counts up from 10,000,000 m below
    // it, so it stays positive.
    EXPECT_EQ(toDisplayString(makeGeoCoords(-33.9, 151.2), CoordinateFormat::Utm, false).toStdString(), "56s 333568.941 6247473.337");
}

TEST_F(Coordinates, RecordRoundTrip)
{
    const GeoCoords g = makeGeoCoords(-33.9, 151.2);
    const std::string record = bytes::written(g);
    EXPECT_EQ(record, bytes::i32(2) + bytes::f64(-33.9) + bytes::f64(151.2));
    std::istringstream in(record, std::ios::binary);
    GeoCoords r;
    in >> r;
    // A tag of 4 bytes and two doubles of 8: reading must use up exactly these 20.
    EXPECT_EQ(in.tellg(), 20);
    EXPECT_EQ(r.Latitude(), -33.9);
    EXPECT_EQ(r.Longitude(), 151.2);
    // The record holds no zone. It follows from the longitude: (151.2 + 180) / 6 = 55.2, which
    // falls in the 56th strip of 6 degrees.
    EXPECT_EQ(r.Zone(), 56);
}

TEST_F(Coordinates, RecordWithAWrongTagThrowsAfterTheTag)
{
    const std::string record = bytes::i32(1) + bytes::f64(1) + bytes::f64(2);
    std::istringstream in(record, std::ios::binary);
    GeoCoords r = makeGeoCoords(10, 20);
    try {
        in >> r;
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "a");
    }
    // Only the tag has been read; the 16 bytes of the two doubles are still in the stream, and the
    // target below keeps its old value.
    EXPECT_EQ(in.tellg(), 4);
    EXPECT_EQ(r.Latitude(), 10.0);
}

TEST_F(Coordinates, MadeCoordinatesAreNormalised)
{
    const GeoCoords g = makeGeoCoords(10, 190);
    // Longitudes wrap by whole turns, 190 - 360 = -170. Latitudes do not wrap: 91 is an error.
    EXPECT_EQ(g.Longitude(), -170.0);
    double lat = 10, lon = 190;
    // Works on its arguments in place, unlike makeGeoCoords(), but must follow the same rules.
    normalizeLatLong(lat, lon);
    EXPECT_EQ(lat, 10.0);
    EXPECT_EQ(lon, -170.0);
    EXPECT_THROW(makeGeoCoords(91, 0), GeographicLib::GeographicErr);
    lat = 91;
    EXPECT_THROW(normalizeLatLong(lat, lon), GeographicLib::GeographicErr);
}

// appendCoordinateText() against the text of the coordinate value, in every form and precision,
// on hard cases (poles, the antimeridian, signed zeros, digits about to carry) and random positions.
TEST_F(Coordinates, AppendedTextIsTheTextOfTheCoordinateValue)
{
    std::vector<std::pair<double, double>> positions = {
        {0.0, 0.0},          {-0.0, -0.0},        {90.0, 180.0},        {-90.0, -180.0},
        {45.5, 180.0},       {45.5, -180.0},      {-1e-12, -1e-12},     {1e-9, 179.999999999999},
        {45.999999999999, -73.999999999999},      {-12.000000005, 0.000000005},
        {59.9999999, 359.5}, {10.0, -359.5},      {89.99999999999, 540.0},
    };
    // A fixed seed, so that a failing position turns up again on the next run.
    std::mt19937_64 random(49);
    std::uniform_real_distribution<double> latitude(-90.0, 90.0);
    std::uniform_real_distribution<double> longitude(-180.0, 180.0);
    for (int i = 0; i < 2000; ++i)
        positions.emplace_back(latitude(random), longitude(random));
    // Near the seconds' and degrees' carries: whole degrees and minutes, a hair off.
    std::uniform_int_distribution<int> whole(-89, 89);
    for (int i = 0; i < 500; ++i) {
        // From 2^-20 down to 2^-49 degree, with the sign changing at each turn, so that values
        // fall on both sides of a carry at every precision.
        const double hair = std::ldexp(1.0, -(20 + i % 30)) * (i % 2 ? 1 : -1);
        // The latitude stays within the poles: at most 89 + 59/60 plus the hair, still under 90.
        // Doubling spreads the longitudes from -178 to 178.
        positions.emplace_back(whole(random) + (i % 60) / 60.0 + hair, 2 * whole(random) + hair);
    }
    const CoordinateFormat forms[] = {CoordinateFormat::LatLongDecimal, CoordinateFormat::LatLongDms,
                                      CoordinateFormat::Mgrs, CoordinateFormat::Utm,
                                      CoordinateFormat::UtmAlternateZone};
    for (const auto& [lat, lon] : positions) {
        for (const CoordinateFormat form : forms) {
            for (const bool precise : {false, true}) {
                // Starts with a character already there, to show that the text is appended and
                // does not replace what the caller had.
                std::string text = "x";
                appendCoordinateText(text, lat, lon, form, precise);
                const std::string shown = toDisplayString(makeGeoCoords(lat, lon), form, precise).toStdString();
                const std::string expected = std::string("x").append(shown);
                // Stops at the first mismatch, as one wrong form could otherwise fail for
                // thousands of positions.
                ASSERT_EQ(text, expected) << lat << ' ' << lon << " form " << int(form) << " precise " << precise;
            }
        }
    }
    std::string text;
    // A latitude out of range has to raise the same error as makeGeoCoords() does, although no
    // coordinate value is asked for here.
    EXPECT_THROW(appendCoordinateText(text, 91.0, 0.0, CoordinateFormat::LatLongDecimal, false),
                 GeographicLib::GeographicErr);
}

} // namespace
