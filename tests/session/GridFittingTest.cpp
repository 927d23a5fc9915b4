// Fitting the grid to a point: the origin moved back, the node counts raised.
#include "SessionFixture.h"

#include "model/Geodesy.h"
#include "model/GridDefinition.h"
#include "model/GridGeometry.h"

#include <sstream>

namespace {

// Checks two ways a survey session reaches a point outside its grid: moving the origin back
// changes the session's values and its grid at once, while raising the node counts changes only
// the values until a frame is applied. The tests set a known frame, derive a geographic point from
// the current grid, make the call and compare the values, the grid and the messages in the prompt.
// Points come from the grid as it stands, so they must be computed before the call that moves it.
class GridFittingTest : public SessionTest {
protected:
    void startWithGrid(double azimuth, double spacing = 50) { session.applyFrame(frame(azimuth, spacing)); }
    // The position of grid offset (gx, gy), in spacings from the origin along the grid's axes.
    GeoCoords pointAt(double gx, double gy) const
    {
        const KelverGrid& m = session.grid();
        return gridPointToGeoCoords(gx, gy, m.frame());
    }
    static double distance(const GeoCoords& a, const GeoCoords& b)
    {
        double s = 0;
        wgs84Geodesic().Inverse(a.Latitude(), a.Longitude(), b.Latitude(), b.Longitude(), s);
        return s;
    }
};

} // namespace

TEST_F(GridFittingTest, OriginMovesBackUntilThePointIsOnTheGrid)
{
    struct Case {
        double azimuth;
        double gx;
        double gy;
        double shiftX;
        double shiftY;
    };
    // At azimuth 0 the shift is the negative offset itself: (-2, 5) gives (-2, 0). On a turned
    // grid it can go further: at 45 degrees the Y offset -1 of (3, -1) is made of 1 and -2 from
    // the two compass directions, and the expected shift is the -2 alone.
    const Case cases[] = {
        {0, -2, 5, -2, 0}, {0, -2, -3, -2, -3}, {30, -2, 5, -2.665064, 0}, {45, 3, -1, 0, -2}, {45, -2, -3, -2.5, -3},
    };
    for (const Case& c : cases) {
        startWithGrid(c.azimuth);
        const GeoCoords point = pointAt(c.gx, c.gy);
        // Taken before the fit, because pointAt measures from the current origin and would count
        // the shift twice afterwards.
        const GeoCoords expected = pointAt(c.shiftX, c.shiftY);
        const GeoCoords moved = session.fitGridOriginToPoint(point.Latitude(), point.Longitude());
        // The spherical measure of the point's offsets differs from the ellipsoid by a few parts in
        // a thousand.
        EXPECT_LT(distance(moved, expected), 1.0) << c.azimuth << " " << c.gx << " " << c.gy;
        EXPECT_LT(distance(session.grid().getOrigin(), moved), 1e-6);
        EXPECT_LT(distance(session.values().origin, moved), 1e-6);
        // A grid of 40 nodes reports 41, and moving the origin leaves that size alone.
        EXPECT_EQ(session.grid().getSizeX(), 41);
        // Back to the frame the next case starts from.
        session.applyFrame(frame(c.azimuth));
    }
}

TEST_F(GridFittingTest, PointOnThePositiveSideChangesNothing)
{
    startWithGrid(20);
    const GeoCoords before = session.grid().getOrigin();
    const GeoCoords point = pointAt(3, 4);
    const GeoCoords result = session.fitGridOriginToPoint(point.Latitude(), point.Longitude());
    // Exact equality holds only if the origin is left untouched, not recomputed to nearly the same
    // place.
    EXPECT_EQ(result.Latitude(), before.Latitude());
    EXPECT_EQ(session.grid().getOrigin().Longitude(), before.Longitude());
}

TEST_F(GridFittingTest, ApplyingTheOldFrameReturnsToTheOldOrigin)
{
    startWithGrid(0);
    const GeoCoords before = session.grid().getOrigin();
    const GeoCoords point = pointAt(-4, -4);
    session.fitGridOriginToPoint(point.Latitude(), point.Longitude());
    // Four spacings of 50 m on both axes are about 283 m, so this proves the origin really moved
    // before the frame is applied again.
    EXPECT_GT(distance(session.grid().getOrigin(), before), 100);
    session.applyFrame(frame(0));
    EXPECT_LT(distance(session.grid().getOrigin(), before), 0.01);
}

TEST_F(GridFittingTest, GrowingRaisesOnlyTheSizesThePointNeeds)
{
    struct Case {
        double x;
        double y;
        std::uint32_t sizeX;
        std::uint32_t sizeY;
    };
    // spacing 50 m, 40 x 20 nodes (1950 m by 950 m); sizes come from ceil(distance / 50) + 2.
    const Case cases[] = {{1900, 100, 40, 20}, {2025, 100, 43, 20}, {-3025, 100, 63, 20}, {100, 1525, 40, 33},
                          {2025, -1525, 43, 33}};
    for (const Case& c : cases) {
        startWithGrid(15);
        // Local coordinates are in metres here, unlike the spacings pointAt takes.
        const GeoCoords p = session.grid().localToGeoCoords(c.x, c.y);
        session.growGridToPoint(p.Latitude(), p.Longitude());
        EXPECT_EQ(session.values().sizeX, c.sizeX) << c.x << " " << c.y;
        EXPECT_EQ(session.values().sizeY, c.sizeY) << c.x << " " << c.y;
        EXPECT_EQ(session.grid().getSizeX(), 41) << "the model waits for the caller";
        EXPECT_TRUE(prompt.messages.empty());
        session.applyFrame(frame(15));
    }
}

TEST_F(GridFittingTest, GrowingStopsAt9999Nodes)
{
    startWithGrid(0, 1);
    // At 1 m spacing the point would need 25002 nodes along X, so the count is capped with one
    // message; Y needs only 12 and keeps its 20.
    const GeoCoords p = session.grid().localToGeoCoords(25000, 10);
    session.growGridToPoint(p.Latitude(), p.Longitude());
    EXPECT_EQ(session.values().sizeX, maxGridNodes);
    EXPECT_EQ(session.values().sizeY, 20u);
    EXPECT_EQ(prompt.messages.size(), 1u);
}

TEST_F(GridFittingTest, SpacingsThatCarryNoGridAreRefused)
{
    startWithGrid(0);
    const GeoCoords before = session.grid().getOrigin();
    GridFrame flat = frame(0);
    flat.spacingX = 0;
    // A session on a frame without spacing: nothing to divide by.
    SurveySession other;
    // Gives the second session the 40 x 20 sizes, so the check below can tell that the refused
    // growth left them alone.
    other.presetValues(session.values());
    other.applyFrame(flat);
    const GeoCoords p = session.grid().localToGeoCoords(-5000, 5000);
    other.growGridToPoint(p.Latitude(), p.Longitude());
    // The message count adds up over both calls: one for the growth, a second for the fit.
    EXPECT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(other.values().sizeX, 40u);
    other.fitGridOriginToPoint(p.Latitude(), p.Longitude());
    EXPECT_EQ(prompt.messages.size(), 2u);
    EXPECT_EQ(session.grid().getOrigin().Latitude(), before.Latitude());
}

TEST_F(GridFittingTest, GridDefinitionGivesTheValuesExactly)
{
    startWithGrid(0);
    session.setGridName("Site");
    // Latitude, longitude, spacing X and Y, azimuth, then nodes X and Y. The text holds no name,
    // so "Site" has to come from the values passed in.
    std::istringstream text("45.5,3.5,25,30,12.5,10,12");
    GridDefinition definition;
    text >> definition;
    const SurveyGridValues values = valuesFromDefinition(definition, session.values());
    EXPECT_EQ(values.sizeX, 10u);
    EXPECT_EQ(values.sizeY, 12u);
    EXPECT_EQ(values.spacingX, 25.0);
    EXPECT_EQ(values.spacingY, 30.0);
    EXPECT_EQ(values.azimuth, 12.5);
    EXPECT_EQ(values.origin.Latitude(), 45.5);
    EXPECT_EQ(values.parameters.nameText(), "Site");
    session.applyFrame(values.frame());
    EXPECT_EQ(session.grid().getSizeX(), 11);
    EXPECT_EQ(session.grid().getSpacingY(), 30.0);
    EXPECT_EQ(session.grid().getAzimuth(), 12.5);
    EXPECT_TRUE(prompt.messages.empty());
}
