// The grid model's positions on WGS84 and back.
#include "GridFixture.h"
#include "model/GridGeometry.h"

#include <cmath>
#include <stdexcept>

namespace {

class GridGeo : public GridTest {
protected:
    // Unequal spacings and a turned grid matter for the tests below: with equal spacings or
    // azimuth 0, mixing up the axes or leaving out the rotation could go unnoticed.
    void SetUp() override { make(20, 20, 5.0, 10.0, 35.0); }
};

TEST_F(GridGeo, TheOriginItself)
{
    EXPECT_EQ(grid.localToCoordinateText(0, 0, CoordinateFormat::LatLongDecimal), toDisplayString(origin, CoordinateFormat::LatLongDecimal, false));
    EXPECT_EQ(grid.localToCoordinateText(0.0005, -0.0005, CoordinateFormat::LatLongDecimal), toDisplayString(origin, CoordinateFormat::LatLongDecimal, false));
    // Offsets below a millimetre give the origin itself, bit for bit, hence EXPECT_EQ on doubles.
    // The first element names std::pair because the type of the list is deduced from it; the bare
    // braces after it have no type of their own.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.0005, -0.0005}, {0.0, 0.0009}}) {
        const GeoCoords c = grid.localToGeoCoords(x, y);
        EXPECT_EQ(c.Latitude(), origin.Latitude()) << x << "," << y;
        EXPECT_EQ(c.Longitude(), origin.Longitude()) << x << "," << y;
    }
    // The way back must give exactly 0 as well, not a tiny remainder.
    EXPECT_EQ(grid.latLongToLocalX(origin.Latitude(), origin.Longitude()), 0.0);
    EXPECT_EQ(grid.latLongToLocalY(origin.Latitude(), origin.Longitude()), 0.0);
}

TEST_F(GridGeo, OffsetsAndBack)
{
    const std::pair<double, double> offsets[] = {{30, 40}, {-25, 12}, {100, -60}};
    for (auto [x, y] : offsets) {
        double latitude = 0, longitude = 0;
        grid.localToLatLong(x, y, latitude, longitude);
        const GeoCoords c = grid.localToGeoCoords(x, y);
        // The model's method must agree exactly with the free function on the same frame.
        // localToLatLong is compared with a tolerance of 1e-12 degrees, about a tenth of a
        // micrometre on the ground.
        EXPECT_EQ(c.Latitude(), offsetToGeoCoords(x, y, grid.frame()).Latitude());
        EXPECT_NEAR(c.Latitude(), latitude, 1e-12);
        EXPECT_NEAR(c.Longitude(), longitude, 1e-12);
        EXPECT_EQ(grid.localToCoordinateText(x, y, CoordinateFormat::LatLongDecimal), toDisplayString(c, CoordinateFormat::LatLongDecimal, false));
        // The way back is the exact inverse of the way out.
        EXPECT_NEAR(grid.latLongToLocalX(latitude, longitude), x, 1e-6) << x << "," << y;
        EXPECT_NEAR(grid.latLongToLocalY(latitude, longitude), y, 1e-6) << x << "," << y;
        // Given the model's own azimuth or origin, the other forms are the plain ones.
        EXPECT_EQ(grid.latLongToLocalX(latitude, longitude, grid.getAzimuth()), grid.latLongToLocalX(latitude, longitude));
        EXPECT_EQ(grid.latLongToLocalY(latitude, longitude, grid.getAzimuth()), grid.latLongToLocalY(latitude, longitude));
        EXPECT_EQ(grid.latLongToLocalX(latitude, longitude, grid.getOrigin()), grid.latLongToLocalX(latitude, longitude));
        EXPECT_EQ(grid.latLongToLocalY(latitude, longitude, grid.getOrigin()), grid.latLongToLocalY(latitude, longitude));
    }
}

TEST_F(GridGeo, WhereAPointLiesOnTheGridTurnedOrMoved)
{
    struct Case {
        const char* what;
        double azimuth;
        GeoCoords origin;
    };
    const Case cases[] = {
        {"turned", 80.0, origin},
        {"turned the other way round", -120.0, origin},
        {"moved", 35.0, makeGeoCoords(45.501, -73.2512)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The point is built at (-30, 45) on a copy of the frame with one part changed. Asking the
        // unchanged model with that same part as an argument must give (-30, 45) back.
        GridFrame other = grid.frame();
        other.azimuth = c.azimuth;
        other.origin = c.origin;
        const GeoCoords p = offsetToGeoCoords(-30, 45, other);
        // Picks the overload: a case whose azimuth differs from the model's 35 tests the azimuth
        // form. The "moved" case keeps 35 and tests the origin form.
        const bool turned = c.azimuth != grid.getAzimuth();
        const double x = turned ? grid.latLongToLocalX(p.Latitude(), p.Longitude(), c.azimuth)
                                : grid.latLongToLocalX(p.Latitude(), p.Longitude(), c.origin);
        const double y = turned ? grid.latLongToLocalY(p.Latitude(), p.Longitude(), c.azimuth)
                                : grid.latLongToLocalY(p.Latitude(), p.Longitude(), c.origin);
        EXPECT_NEAR(x, -30, 1e-6);
        EXPECT_NEAR(y, 45, 1e-6);
        // The model itself has not moved.
        EXPECT_GT(std::hypot(grid.latLongToLocalX(p.Latitude(), p.Longitude()) + 30,
                             grid.latLongToLocalY(p.Latitude(), p.Longitude()) - 45),
                  1.0);
    }
}

TEST_F(GridGeo, ElectrodeFromLatitudeLongitude)
{
    // x and y are expected in node units, where node 1 lies on the origin: local metres / spacing
    // + 1. So 10 / 5 + 1 = 3, -25 / 10 + 1 = -1.5 and -2.5 / 10 + 1 = 0.75. Results are neither
    // rounded nor limited to the grid.
    struct Case {
        const char* what;
        double localX, localY; // where the position lies on the grid, metres
        double spacingX, spacingY;
        bool placed;
        double x, y;
    };
    // The spacings are the caller's, not necessarily the model's (5 and 10).
    const Case cases[] = {
        {"the origin", 0, 0, 5, 10, false, 1, 1},
        {"on the model's spacings", 10, 40, 5, 10, true, 3, 5},
        {"not the inverse below minus one spacing", -25, 12, 10, 4, true, -1.5, 4},
        {"fractions stay", 7.5, -2.5, 5, 10, true, 2.5, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double latitude = 0, longitude = 0;
        grid.localToLatLong(c.localX, c.localY, latitude, longitude);
        // An electrode built with a position starts out placed. Setting the position must leave
        // that flag as it was, so one case unplaces the electrode first and expects it to stay
        // unplaced.
        Electrode e(20, 20);
        if (!c.placed)
            e.unplace();
        e.setPositionFromLatLong(grid, latitude, longitude, c.spacingX, c.spacingY);
        EXPECT_NEAR(e.getX(), c.x, 1e-9);
        EXPECT_NEAR(e.getY(), c.y, 1e-9);
        EXPECT_EQ(e.isPlaced(), c.placed);
        EXPECT_EQ(e.getReserved(), 0);

        // Against another origin: where the same position lies on the grid moved there.
        const GeoCoords moved = makeGeoCoords(45.4995, -73.2508);
        Electrode m;
        // This overload takes the origin to measure from. The result is compared exactly because
        // the expected value comes from the same conversion and the same division. A default
        // electrode is unplaced and remains so.
        m.setPositionFromLatLong(grid, moved, latitude, longitude, c.spacingX, c.spacingY);
        EXPECT_EQ(m.getX(), grid.latLongToLocalX(latitude, longitude, moved) / c.spacingX + 1);
        EXPECT_EQ(m.getY(), grid.latLongToLocalY(latitude, longitude, moved) / c.spacingY + 1);
        EXPECT_FALSE(m.isPlaced());
    }
    Electrode e;
    // Latitudes outside -90 to 90 are refused by GeographicLib with an exception, which passes
    // through both the electrode and the model to the caller.
    EXPECT_THROW(e.setPositionFromLatLong(grid, 90.5, 0, 5, 10), GeographicLib::GeographicErr);
    EXPECT_THROW(grid.latLongToLocalY(-91, 0), GeographicLib::GeographicErr);
}

} // namespace
