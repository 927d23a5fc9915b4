// The satellite map's mouse gestures.
#include "MapFixture.h"

#include "map/MapGestures.h"
#include "model/Geodesy.h"
#include "model/GridCell.h"
#include "model/GridGeometry.h"

// Markers are half-open: a point on the left or top edge hits, one on the right or bottom edge
// misses. At (19.9, 19.9) three markers overlap; the first of list 0 wins, and the other lists are
// cleared.
TEST_F(MapTest, SelectHitsLeftAndTopEdgesButNotRightAndBottom)
{
    state.origin = QPointF(0, 0);
    state.markers[0] = {{10, 10, 20, 20}, {15, 15, 25, 25}};
    state.markers[1] = {{10, 10, 20, 20}};
    state.owners[0] = {{1, 0}, {2, 0}};
    state.owners[1] = {{7, 0}};
    struct Case {
        QPointF at;
        std::array<int, 3> selected;
    };
    const Case cases[] = {{{10, 10}, {0, -1, -1}}, {{19.9, 19.9}, {0, -1, -1}}, {{20, 12}, {-1, -1, -1}},
                          {{12, 20}, {-1, -1, -1}}, {{24, 24}, {1, -1, -1}},    {{30, 30}, {-1, -1, -1}}};
    for (const Case& c : cases) {
        // Stale values, so that a press which hits nothing must visibly reset all three entries to
        // -1.
        state.selected = {2, 2, 2};
        pressSelect(state, c.at);
        EXPECT_EQ(state.selected, c.selected) << c.at.x() << "," << c.at.y();
    }
    // Where only a dipole marker lies, it is selected.
    state.markers[0].clear();
    pressSelect(state, {12, 12});
    EXPECT_EQ(state.selected, (std::array<int, 3>{-1, 0, -1}));
}

// The new centre is the mouse position minus the view origin plus the scroll, in whole pixels: 50
// - 20 - 5 = 25 across and 50 - 20 = 30 down. Without a selection nothing is dragged.
TEST_F(MapTest, DragCentresTheMarkerOnTheMouse)
{
    state.origin = QPointF(20, 20);
    state.scroll = QPointF(-5, 0);
    state.markers[2] = {{0, 0, 10, 10}};
    EXPECT_FALSE(dragSelected(state, {50, 50}));
    state.selected = {-1, -1, 0};
    EXPECT_TRUE(dragSelected(state, {50.7, 50.2}));
    EXPECT_EQ(marker(2, 0), (MarkerRect{20, 25, 30, 35}));
}

// The mouse went 15 right and 5 up, so 20 becomes 35 and 15; the scroll has no part in it.
TEST_F(MapTest, PanFollowsTheMouseSincePress)
{
    state.origin = QPointF(20, 20);
    state.scroll = QPointF(3, 4);
    pressPan(state, {100, 100});
    pan(state, {115, 95});
    EXPECT_EQ(state.origin, QPointF(35, 15));
}

// Ten pixels at 2 pixels per metre are 5 m to the east, and the marker keeps its half pixel.
TEST_F(MapTest, MoveAllMovesMarkersAndTheOriginOnTheGround)
{
    make(11, 6);
    state.pixelsPerMetre = 2.0;
    state.markers[0] = {{0.5f, 0, 10.5f, 10}};
    pressMoveAll(state, {100, 100});
    const GeoCoords moved = moveAllStep(state, {110, 100}, grid.getOrigin());
    EXPECT_EQ(marker(0, 0), (MarkerRect{10.5f, 0, 20.5f, 10}));
    EXPECT_NEAR(haversineDistance(grid.getOrigin(), moved), 5.0, 1e-6);
    EXPECT_GT(longitudeOf(moved), longitudeOf(grid.getOrigin()));
    EXPECT_NEAR(latitudeOf(moved), latitudeOf(grid.getOrigin()), 1e-9);
    // The start follows the mouse, so the next step adds only the new distance.
    EXPECT_EQ(state.moveAllStart, QPoint(110, 100));
}

TEST(RepaintThrottle, LetsOneRepaintThroughPer30ms)
{
    using namespace std::chrono;
    // A clock moved by hand makes the limits exact. A refused call doesn't restart the interval,
    // so 20 + 10 ms is enough; an accepted one does, so 29 ms later is too early again.
    steady_clock::time_point now{};
    RepaintThrottle throttle([&] { return now; });
    now += milliseconds(20);
    EXPECT_FALSE(throttle.due());
    now += milliseconds(10);
    EXPECT_TRUE(throttle.due());
    now += milliseconds(29);
    EXPECT_FALSE(throttle.due());
    now += milliseconds(1);
    EXPECT_TRUE(throttle.due());
    throttle.stamp();
    now += milliseconds(5);
    EXPECT_FALSE(throttle.due());
}
