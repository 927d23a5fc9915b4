/*
 * Checks how the survey-grid dialog fits a grid to a point given by latitude and longitude, by
 * moving the origin back or raising the node counts, and how it takes over a parsed definition.
 * State lives in three places that are compared separately: the edits, dialog->values and
 * main->gridModel. applyDialog brings the model back in line with the edits, so a change that
 * never reached them is lost there.
 */
#include "AppFixture.h"

#include "model/GridDefinition.h"
#include "model/Geodesy.h"
#include "model/GridGeometry.h"

#include <sstream>

namespace {

class GridFittingTest : public AppTest {
protected:
    // Node counts stay at the dialog's own 40 by 20, which the tests count on. A failed
    // ASSERT_TRUE leaves only this helper; the calling test runs on.
    void startWithGrid(double azimuth, double spacing = 50)
    {
        start();
        dialog->values.azimuth = azimuth;
        dialog->values.spacingX = spacing;
        dialog->values.spacingY = spacing;
        createGrid();
        ASSERT_TRUE(main->gridCreated);
    }
    // The position of grid offset (gx, gy), in spacings from the origin along the grid's axes.
    GeoCoords pointAt(double gx, double gy) const
    {
        const KelverGrid& m = main->gridModel;
        return gridPointToGeoCoords(gx, gy, m.frame());
    }
    double distance(const GeoCoords& a, const GeoCoords& b) const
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
    // The shift adds up just the negative parts of the point's east and north offsets along each
    // axis. At azimuth 30, (-2, 5) lies 0.768 east and 5.330 north; along x that is 0.665 - 2.665,
    // so the origin moves back 2.665 and the point ends at x = 0.665, not at 0.
    const Case cases[] = {
        {0, -2, 5, -2, 0}, {0, -2, -3, -2, -3}, {30, -2, 5, -2.665064, 0}, {45, 3, -1, 0, -2}, {45, -2, -3, -2.5, -3},
    };
    for (const Case& c : cases) {
        startWithGrid(c.azimuth);
        const GeoCoords point = pointAt(c.gx, c.gy);
        // Must come before the fit: pointAt reads the model's current frame, which moves with the
        // origin.
        const GeoCoords expected = pointAt(c.shiftX, c.shiftY);
        const QString oldText = dui().CoordinatesEdit->text();
        const GeoCoords moved = dialog->fitGridOriginToPoint(point.Latitude(), point.Longitude());
        // The spherical measure of the point's offsets differs from the ellipsoid by a few parts in
        // a thousand.
        EXPECT_LT(distance(moved, expected), 1.0) << c.azimuth << " " << c.gx << " " << c.gy;
        EXPECT_LT(distance(main->gridModel.getOrigin(), moved), 1e-6);
        EXPECT_LT(distance(dialog->values.origin, moved), 1e-6);
        EXPECT_EQ(dui().CoordinatesEdit->text(), oldText) << "the edit keeps the old origin";
        // The model counts one more than the dialog's nodes: 41 for 40.
        EXPECT_EQ(main->gridModel.getSizeX(), 41);
        stop();
    }
}

TEST_F(GridFittingTest, PointOnThePositiveSideChangesNothing)
{
    startWithGrid(20);
    const GeoCoords before = main->gridModel.getOrigin();
    const GeoCoords point = pointAt(3, 4);
    const GeoCoords result = dialog->fitGridOriginToPoint(point.Latitude(), point.Longitude());
    EXPECT_EQ(result.Latitude(), before.Latitude());
    EXPECT_EQ(main->gridModel.getOrigin().Longitude(), before.Longitude());
}

TEST_F(GridFittingTest, ApplyWithoutFormShowReturnsToTheOldOrigin)
{
    startWithGrid(0);
    const GeoCoords before = main->gridModel.getOrigin();
    const GeoCoords point = pointAt(-4, -4);
    dialog->fitGridOriginToPoint(point.Latitude(), point.Longitude());
    EXPECT_GT(distance(main->gridModel.getOrigin(), before), 100);
    // The old origin comes back by way of the edit's text, hence a tolerance of 1 cm instead of
    // equality.
    dialog->applyDialog();
    EXPECT_LT(distance(main->gridModel.getOrigin(), before), 0.01);
}

// Distances count without sign: -3025 / 50 = -60.5 gives 61 + 2 = 63. A size is never lowered: y =
// 100 would need 4 nodes, yet 20 stay. The growing offsets end on half a spacing, so small
// conversion errors cannot tip the ceil.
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
        const GeoCoords p = main->gridModel.localToGeoCoords(c.x, c.y);
        dialog->growGridToPoint(p.Latitude(), p.Longitude());
        EXPECT_EQ(dialog->values.sizeX, c.sizeX) << c.x << " " << c.y;
        EXPECT_EQ(dialog->values.sizeY, c.sizeY) << c.x << " " << c.y;
        EXPECT_EQ(main->gridModel.getSizeX(), 41) << "the model waits for the caller";
        EXPECT_TRUE(prompt.messages.empty());
        stop();
    }
}

TEST_F(GridFittingTest, GrowingStopsAt9999Nodes)
{
    startWithGrid(0, 1);
    // At 1 m spacing this would take 25002 nodes, so the size is capped and the user told once; y
    // = 10 already fits.
    const GeoCoords p = main->gridModel.localToGeoCoords(25000, 10);
    dialog->growGridToPoint(p.Latitude(), p.Longitude());
    EXPECT_EQ(dialog->values.sizeX, maxGridNodes);
    EXPECT_EQ(dialog->values.sizeY, 20u);
    EXPECT_EQ(prompt.messages.size(), 1u);
}

TEST_F(GridFittingTest, GrowingRefusesAGridOutOfRange)
{
    startWithGrid(0);
    // The point would need 102 nodes each way, but one size out of range stops both from changing.
    dialog->values.sizeX = 0;
    const GeoCoords p = main->gridModel.localToGeoCoords(5000, 5000);
    dialog->growGridToPoint(p.Latitude(), p.Longitude());
    EXPECT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(dialog->values.sizeX, 0u);
    EXPECT_EQ(dialog->values.sizeY, 20u);
}

TEST_F(GridFittingTest, GridDefinitionFillsTheEditsAndTheValues)
{
    startWithGrid(0);
    // Read as latitude, longitude, spacing X and Y, azimuth, then nodes X and Y. The values all
    // differ, so a swapped pair would show.
    std::istringstream text("45.5,3.5,25,30,12.5,10,12");
    GridDefinition definition;
    text >> definition;
    dialog->loadFromGridDefinition(definition);
    EXPECT_EQ(dui().XGridSizeEdit->text(), QStringLiteral("10"));
    EXPECT_EQ(dui().YGridSizeEdit->text(), QStringLiteral("12"));
    EXPECT_EQ(dui().XGridSpacingEdit->text(), QStringLiteral("25"));
    EXPECT_EQ(dui().YGridSpacingEdit->text(), QStringLiteral("30"));
    EXPECT_EQ(dui().AzimuthEdit->text(), QStringLiteral("12.5"));
    EXPECT_EQ(dui().CoordinatesEdit->text(), toDisplayString(makeGeoCoords(45.5, 3.5), false));
    EXPECT_EQ(dialog->values.sizeX, 10u);
    EXPECT_EQ(dialog->values.azimuth, 12.5);
    EXPECT_NEAR(main->gridModel.getOrigin().Latitude(), 45.5, 1e-12);
    EXPECT_EQ(main->gridModel.getSizeX(), 41) << "size and spacing wait for applyDialog";
    dialog->applyDialog();
    EXPECT_EQ(main->gridModel.getSizeX(), 11);
    EXPECT_EQ(main->gridModel.getSpacingY(), 30.0);
    EXPECT_EQ(main->gridModel.getAzimuth(), 12.5);
    EXPECT_TRUE(prompt.messages.empty());
}
