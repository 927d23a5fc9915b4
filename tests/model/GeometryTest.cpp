// Grid geometry: offsets, positions, rounding.
#include "model/Geodesy.h"
#include "model/GridCell.h"
#include "model/GridGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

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
    const GeoCoords p = gridPointToGeoCoords(3, 4, frame);
    double lat = 0, lon = 0;
    wgs84Geodesic().Direct(45.5, -73.25, computeAzimuth(30, 20, 30), std::sqrt(30.0 * 30 + 20 * 20), lat, lon);
    EXPECT_EQ(p.Latitude(), lat);
    EXPECT_EQ(p.Longitude(), lon);
    const GeoCoords o = gridPointToGeoCoords(0, 0, frame);
    EXPECT_NEAR(o.Latitude(), 45.5, 1e-12);
}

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

TEST(Geometry, ZoomLevels)
{
    const std::pair<double, int> cases[] = {{0, 20},    {150, 20},  {150.5, 19}, {350, 19}, {500, 18},
                                            {700, 17},  {900, 16},  {2000, 15},  {3000, 14}, {3000.1, 13},
                                            {1e9, 13}, {std::nan(""), 13}};
    for (const auto& [extent, level] : cases)
        EXPECT_EQ(zoomLevelForExtent(extent), level) << extent;
}

TEST(Geometry, RoundToNearestGoesAwayFromZero)
{
    const std::pair<double, double> cases[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-0.6, -1}, {0.49999999999999994, 1},
                                               {-0.4, -0.0}, {0, 0}};
    for (const auto& [v, r] : cases)
        EXPECT_EQ(roundToNearest(v), r) << v;
}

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
    ev = eu = mv = mu = 42;
    rotatedExtent({}, 1, ev, eu, mv, mu);
    EXPECT_EQ(ev, 42);
    EXPECT_EQ(mu, 42);
}

} // namespace
