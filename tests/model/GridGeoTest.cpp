// The grid model's positions on WGS84 and back.
#include "GridFixture.h"
#include "model/GridGeometry.h"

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
    const GeoCoords c = offsetToGeoCoords(0, 0, grid.frame());
    EXPECT_EQ(c.Latitude(), origin.Latitude());
    EXPECT_EQ(c.Longitude(), origin.Longitude());
}

TEST_F(GridGeo, OffsetsAndBack)
{
    const std::pair<double, double> offsets[] = {{30, 40}, {-25, 12}, {100, -60}};
    for (auto [x, y] : offsets) {
        double latitude = 0, longitude = 0;
        grid.localToLatLong(x, y, latitude, longitude);
        const GeoCoords c = offsetToGeoCoords(x, y, grid.frame());
        EXPECT_NEAR(c.Latitude(), latitude, 1e-12);
        EXPECT_NEAR(c.Longitude(), longitude, 1e-12);
        EXPECT_EQ(grid.localToCoordinateText(x, y, CoordinateFormat::LatLongDecimal), toDisplayString(c, CoordinateFormat::LatLongDecimal, false));
        // The way back is the exact inverse of the way out.
        double backX = 0, backY = 0;
        latLongToOffset(latitude, longitude, grid.frame(), backX, backY);
        EXPECT_NEAR(backX, x, 1e-6) << x << "," << y;
        EXPECT_NEAR(backY, y, 1e-6) << x << "," << y;
    }
}

} // namespace
