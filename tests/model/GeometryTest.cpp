// Grid geometry: offsets, positions, rounding.
#include "model/Geodesy.h"
#include "model/GridCell.h"
#include "model/GridGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// The grid's +X points to azimuth + 90 and +Y to azimuth + 180, so dy = -5 gives the azimuth
// itself. The result is not brought below 360: -X at azimuth 350 gives 350 + 270 = 620. For the
// offset of less than a millimetre the azimuth is returned. The tiny 1e-9 is part of each result.
TEST(Geometry, ComputeAzimuth)
{
    struct Case {
        double dx, dy, azimuth, bearing;
    };
    const Case cases[] = {
        {0, 5, 30, 210}, {5, 0, 30, 120},       {0, -5, 30, 30}, {-5, 0, 30, 300},
        {0.0005, 0.0005, 30, 30}, {-5, 0, 350, 620}, {0, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(computeAzimuth(c.dx, c.dy, c.azimuth), c.bearing + 1e-9) << c.dx << "," << c.dy;
    EXPECT_EQ(computeAzimuth(0.0005, 0.0005, 30), 30 + 1e-9);
}

TEST(Geometry, OffsetsBelowAMillimetreAreTheOrigin)
{
    const GeoCoords origin = makeGeoCoords(45.5, -73.25);
    const GridFrame turned{origin, 30, 10, 5, 4, 4};
    // Start values away from the answer show that the shortcut writes both outputs.
    double lat = 1, lon = 1;
    offsetToLatLong(0.0009, 0, lat, lon, turned);
    EXPECT_EQ(lat, 45.5);
    EXPECT_EQ(lon, -73.25);
    const GeoCoords g = offsetToGeoCoords(0, 0.0009, turned);
    EXPECT_EQ(g.Latitude(), 45.5);

    // One metre east of the origin of a north-facing grid (+X points to azimuth + 90).
    offsetToLatLong(1, 0, lat, lon, GridFrame{origin, 0, 10, 5, 4, 4});
    double s12 = 0, azi1 = 0, azi2 = 0;
    wgs84Geodesic().Inverse(45.5, -73.25, lat, lon, s12, azi1, azi2);
    EXPECT_NEAR(s12, 1.0, 1e-9);
    EXPECT_NEAR(azi1, 90.0, 1e-6);
}

TEST(Geometry, GridPointIsTheDirectProblemOfTheScaledOffset)
{
    const GeoCoords origin = makeGeoCoords(45.5, -73.25);
    const GridFrame frame{origin, 30, 10, 5, 4, 4};
    // Grid points count from 0, unlike electrode positions: 3 * 10 = 30 m and 4 * 5 = 20 m, with
    // no 1 subtracted.
    const GeoCoords p = gridPointToGeoCoords(3, 4, frame);
    double lat = 0, lon = 0;
    wgs84Geodesic().Direct(45.5, -73.25, computeAzimuth(30, 20, 30), std::sqrt(30.0 * 30 + 20 * 20), lat, lon);
    EXPECT_EQ(p.Latitude(), lat);
    EXPECT_EQ(p.Longitude(), lon);
    const GeoCoords o = gridPointToGeoCoords(0, 0, frame);
    // The check allows a tolerance, so callers should not count on point 0,0 giving the origin bit
    // for bit.
    EXPECT_NEAR(o.Latitude(), 45.5, 1e-12);
}

// Both helpers work on a sphere, so going 1000 m and measuring back agrees to a micrometre. Mixing
// them with the geodesic functions would not give the same length.
TEST(Geometry, SphericalHelpers)
{
    const GeoCoords start = makeGeoCoords(45.5, -73.25);
    const GeoCoords east = destinationPoint(start, 1000, 90);
    EXPECT_NEAR(haversineDistance(start, east), 1000, 1e-6);
    const GeoCoords north = destinationPoint(45.5, -73.25, 500, 0);
    EXPECT_NEAR(north.Longitude(), -73.25, 1e-12);
    EXPECT_GT(north.Latitude(), 45.5);
    // Crossing the antimeridian wraps the longitude.
    EXPECT_LT(destinationPoint(0, 179.9999, 1000, 90).Longitude(), -179.99);
    EXPECT_EQ(haversineDistance(start, start), 0.0);
}

// The usual clockwise bearing is taken from 360, so east is 360 - 90 = 270 and the diagonal 360 -
// 44.9956. A bearing of zero comes out as 360, also for two equal points.
TEST(Geometry, InitialBearingCountsAnticlockwiseFromNorth)
{
    constexpr double r = std::numbers::pi / 180;
    struct Case {
        double lat1, lon1, lat2, lon2, bearing;
    };
    // Degrees here; initialBearing takes radians.
    const Case cases[] = {
        {0, 0, 0, 0.001, 270},  // east
        {0, 0, 0.001, 0, 360},  // north: 360, never 0
        {0, 0, -0.001, 0, 180}, // south
        {0, 0, 0, -0.001, 90},  // west
        {17, 23, 17, 23, 360},  // a point to itself
        {0, 0, 1, 1, 360 - 44.9956},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat1 << "," << c.lon1 << " -> " << c.lat2 << "," << c.lon2);
        EXPECT_NEAR(initialBearing(c.lat1 * r, c.lon1 * r, c.lat2 * r, c.lon2 * r), c.bearing, 1e-4);
        // bearingBetween() has to turn degrees into radians just as this call does, since the
        // results are compared without a tolerance.
        EXPECT_EQ(bearingBetween(makeGeoCoords(c.lat1, c.lon1), makeGeoCoords(c.lat2, c.lon2)),
                  initialBearing(c.lat1 * r, c.lon1 * r, c.lat2 * r, c.lon2 * r));
    }
    EXPECT_EQ(initialBearing(0.3, 0.2, 0.3, 0.2), 360.0);
}

// Left is strict: a point on the line, beyond its end or on a gives false. Turning the line round
// swaps the answer for the same point, as the north and south rows show.
TEST(Geometry, LeftOfADirectedLineOnANorthUpMap)
{
    struct Case {
        const char* what;
        double latA, lonA, latB, lonB, latP, lonP;
        bool left;
    };
    const Case cases[] = {
        {"north, p west", 0, 0, 1, 0, 0.5, -0.1, true},
        {"north, p east", 0, 0, 1, 0, 0.5, 0.1, false},
        {"north, p on the line", 0, 0, 1, 0, 0.5, 0, false},
        {"north, p on the line beyond b", 0, 0, 1, 0, 2, 0, false},
        {"south, p west", 1, 0, 0, 0, 0.5, -0.1, false},
        {"south, p east", 1, 0, 0, 0, 0.5, 0.1, true},
        {"east, p north", 0, 0, 0, 1, 0.1, 0.5, true},
        {"east, p south", 0, 0, 0, 1, -0.1, 0.5, false},
        {"p on a", 45, 3, 46, 4, 45, 3, false},
        // The map runs on across the antimeridian: longitudes are taken the short way round.
        {"north at 180, p east across it", 0, 179.9, 1, 179.9, 0.5, -179.9, false},
        {"north at 180, p west", 0, -179.9, 1, -179.9, 0.5, 179.9, true},
        {"east across 180, p north", 0, 179.9, 0, -179.9, 0.1, 179.95, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isLeftOfLine(makeGeoCoords(c.latA, c.lonA), makeGeoCoords(c.latB, c.lonB),
                               makeGeoCoords(c.latP, c.lonP)),
                  c.left)
            << c.what;
}

// The result is a length without a side; isLeftOfLine() tells the side. The spherical angle is
// applied to the geodesic distance from a, so for a point square to the line at a the result is
// that distance itself.
TEST(Geometry, CrossTrackDistanceIsSphericalOnTheGeodesicLength)
{
    const GeoCoords a = makeGeoCoords(0, 0);
    const GeoCoords b = makeGeoCoords(1, 0);
    double eastward = 0;
    wgs84Geodesic().Inverse(0, 0, 0, 0.001, eastward);
    // Square to the line the distance is the geodesic one (111.32 m), not the sphere's (111.19 m).
    EXPECT_NEAR(crossTrackDistance(a, b, makeGeoCoords(0, 0.001)), eastward, 1e-6);
    EXPECT_NEAR(crossTrackDistance(a, b, makeGeoCoords(0, -0.001)), eastward, 1e-6);
    EXPECT_EQ(crossTrackDistance(a, b, makeGeoCoords(0.5, 0)), 0.0);
    EXPECT_EQ(crossTrackDistance(a, b, a), 0.0);
    // Never negative, on either side and behind a.
    for (const auto& [lat, lon] : {std::pair{0.2, -0.001}, {0.2, 0.001}, {-0.3, 0.002}, {-0.3, -0.002}})
        EXPECT_GT(crossTrackDistance(a, b, makeGeoCoords(lat, lon)), 0.0) << lat << "," << lon;
}

// Offsets are turned into positions and measured back. The distance to the Y axis is the offset
// along X, and the other way round, which is easily swapped.
TEST(Geometry, SignedDistancesToTheGridAxes)
{
    // The Y axis runs one spacing Y along +Y, the X axis one spacing X along +X.
    const GridFrame frames[] = {
        {makeGeoCoords(45.5, -73.25), 30, 10, 5, 4, 4},
        {makeGeoCoords(-33.9, 18.4), 200, 2, 50, 4, 4},
        {makeGeoCoords(0, 179.9999), 0, 5, 5, 4, 4}, // 11 m west of the antimeridian
    };
    struct Case {
        double dx, dy;
    };
    const Case cases[] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}, {25, -40}, {-300, 150}, {0, 30}, {30, 0}};
    for (const GridFrame& frame : frames) {
        SCOPED_TRACE(testing::Message() << "azimuth " << frame.azimuth);
        // The origin itself is +0 on both axes.
        for (double d : {signedDistanceToGridYAxis(latitudeOf(frame.origin), longitudeOf(frame.origin), frame),
                         signedDistanceToGridXAxis(latitudeOf(frame.origin), longitudeOf(frame.origin), frame)}) {
            // -0.0 equals 0.0, so the sign bit needs a check of its own.
            EXPECT_EQ(d, 0.0);
            EXPECT_FALSE(std::signbit(d));
        }
        // The spherical cross-track on the ellipsoid's positions: within 4 mm per metre.
        for (const Case& c : cases) {
            const GeoCoords p = offsetToGeoCoords(c.dx, c.dy, frame);
            // Grows with the distance: for 25,-40 it is 0.004 * 47.2 = 0.19 m.
            const double tolerance = 0.004 * std::hypot(c.dx, c.dy);
            EXPECT_NEAR(signedDistanceToGridYAxis(p.Latitude(), p.Longitude(), frame), c.dx, tolerance)
                << c.dx << "," << c.dy;
            EXPECT_NEAR(signedDistanceToGridXAxis(p.Latitude(), p.Longitude(), frame), c.dy, tolerance)
                << c.dx << "," << c.dy;
        }
    }
    // A latitude beyond 90 degrees either way throws instead of giving a distance.
    EXPECT_THROW(signedDistanceToGridYAxis(91, 0, frames[0]), GeographicLib::GeographicErr);
    EXPECT_THROW(signedDistanceToGridXAxis(-90.5, 0, frames[0]), GeographicLib::GeographicErr);
}

// An upper limit belongs to its level: 150 still gives 20, 150.5 gives 19. NaN ends at 13, like
// extents above 3000, because comparisons with it are false.
TEST(Geometry, ZoomLevels)
{
    const std::pair<double, int> cases[] = {{0, 20},    {150, 20},  {150.5, 19}, {350, 19}, {500, 18},
                                            {700, 17},  {900, 16},  {2000, 15},  {3000, 14}, {3000.1, 13},
                                            {1e9, 13}, {std::nan(""), 13}};
    for (const auto& [extent, level] : cases)
        EXPECT_EQ(zoomLevelForExtent(extent), level) << extent;
}

// The largest double below 0.5 gives 1, because adding 0.5 to it rounds to 1.0. std::round would
// give 0 there, so the two can't be exchanged without changing results.
TEST(Geometry, RoundToNearestGoesAwayFromZero)
{
    const std::pair<double, double> cases[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-0.6, -1}, {0.49999999999999994, 1},
                                               {-0.4, -0.0}, {0, 0}};
    for (const auto& [v, r] : cases)
        EXPECT_EQ(roundToNearest(v), r) << v;
}

// The angle is in radians. A quarter turn sends the point 0,5 to v = -5, so v spans -5 to 0 and u
// spans 0 to 10: the 10 by 5 box becomes 5 by 10.
TEST(Geometry, RotatedExtent)
{
    const std::vector<std::pair<float, float>> square = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    double ev = -1, eu = -1, mv = -1, mu = -1;
    rotatedExtent(square, 0, ev, eu, mv, mu);
    EXPECT_EQ(ev, 10);
    EXPECT_EQ(eu, 5);
    EXPECT_EQ(mv, 0);
    EXPECT_EQ(mu, 0);
    rotatedExtent(square, std::numbers::pi / 2, ev, eu, mv, mu);
    EXPECT_NEAR(ev, 5, 1e-12);
    EXPECT_NEAR(eu, 10, 1e-12);
    EXPECT_NEAR(mv, -5, 1e-12);
    // With no points the outputs keep what the caller put in them, so they must be set beforehand.
    ev = eu = mv = mu = 42;
    rotatedExtent({}, 1, ev, eu, mv, mu);
    EXPECT_EQ(ev, 42);
    EXPECT_EQ(mu, 42);
}

} // namespace
