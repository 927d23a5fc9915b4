// The grid model's positions on WGS84 and back.
#include "GridFixture.h"

#include <cmath>
#include <stdexcept>

namespace {

class GridGeo : public GridTest {
protected:
    void SetUp() override { make(20, 20, 5.0, 10.0, 35.0); }
};

TEST_F(GridGeo, TheOriginItself)
{
    EXPECT_EQ(grid.localToCoordinateText(0, 0, CoordinateFormat::LatLongDecimal), toDisplayString(origin, CoordinateFormat::LatLongDecimal, false));
    EXPECT_EQ(grid.localToCoordinateText(0.0005, -0.0005, CoordinateFormat::LatLongDecimal), toDisplayString(origin, CoordinateFormat::LatLongDecimal, false));
    const GeoCoords c = grid.localToGeoCoords(0, 0);
    EXPECT_EQ(c.Latitude(), origin.Latitude());
    EXPECT_EQ(c.Longitude(), origin.Longitude());
}

TEST_F(GridGeo, OffsetsAndBack)
{
    const std::pair<double, double> offsets[] = {{30, 40}, {-25, 12}, {100, -60}};
    for (auto [x, y] : offsets) {
        double latitude = 0, longitude = 0;
        grid.localToLatLong(x, y, latitude, longitude);
        const GeoCoords c = grid.localToGeoCoords(x, y);
        EXPECT_NEAR(c.Latitude(), latitude, 1e-12);
        EXPECT_NEAR(c.Longitude(), longitude, 1e-12);
        EXPECT_EQ(grid.localToCoordinateText(x, y, CoordinateFormat::LatLongDecimal), toDisplayString(c, CoordinateFormat::LatLongDecimal, false));
        // The way back is the exact inverse of the way out.
        EXPECT_NEAR(grid.latLongToLocalX(latitude, longitude), x, 1e-6) << x << "," << y;
        EXPECT_NEAR(grid.latLongToLocalY(latitude, longitude), y, 1e-6) << x << "," << y;
        // The forms on an explicit frame give the same on the model's own.
        EXPECT_EQ(KelverGrid::latLongToLocalX(latitude, longitude, grid.frame()),
                  grid.latLongToLocalX(latitude, longitude));
        EXPECT_EQ(KelverGrid::latLongToLocalY(latitude, longitude, grid.frame()),
                  grid.latLongToLocalY(latitude, longitude));
    }
}

TEST_F(GridGeo, ElectrodeFromLatitudeLongitudeOnTheGrid)
{
    Electrode e;
    e.setPositionFromLatLong(grid, origin.Latitude(), origin.Longitude());
    EXPECT_NEAR(e.getX(), 1.0, 1e-9);
    EXPECT_NEAR(e.getY(), 1.0, 1e-9);
    EXPECT_FALSE(e.isPlaced());

    double latitude = 0, longitude = 0;
    grid.localToLatLong(-25, 40, latitude, longitude);
    Electrode placed(3, 3);
    placed.setPositionFromLatLong(grid, latitude, longitude);
    EXPECT_EQ(placed.getX(), grid.latLongToLocalX(latitude, longitude) / 5.0 + 1);
    EXPECT_EQ(placed.getY(), grid.latLongToLocalY(latitude, longitude) / 10.0 + 1);
    EXPECT_NEAR(placed.getX(), -4.0, 1e-9);
    EXPECT_NEAR(placed.getY(), 5.0, 1e-9);
    EXPECT_TRUE(placed.isPlaced());
}

} // namespace
