// The satellite map's view state: scale, markers, zoom.
#include "MapFixture.h"

#include "model/Electrode.h"
#include "model/GridCell.h"

TEST_F(MapTest, FitsTheGridToTheViewAndPlacesMarkers)
{
    make(11, 6);
    ASSERT_TRUE(grid.placePotentialElectrodeFor(1, ElectrodeType::P2, 3, 2, {1}));
    rebuildMapMarkers(state, grid, 1535, 470);
    EXPECT_NEAR(state.pixelsPerMetre, 470.0 / 65.0, 1e-9);
    EXPECT_EQ(state.scroll, QPointF(0, 0));
    ASSERT_EQ(count(receiverMarkers), 1u);
    expectRect(marker(0, 0), 67.31, 31.15, 77.31, 41.15);
    EXPECT_EQ(state.owners[0][0], (MarkerOwner{1, 1})) << "only P2 placed: owner names P2";
    const auto painted = markerPaintRect(marker(0, 0), state, QRect(0, 0, 1535, 470));
    ASSERT_TRUE(painted);
    EXPECT_EQ(*painted, QRect(87, 51, 10, 10));
}

TEST_F(MapTest, TurnedGridFitsItsRotatedSpan)
{
    make(11, 6, 5, 5, 30);
    rebuildMapMarkers(state, grid, 1535, 470);
    EXPECT_NEAR(state.pixelsPerMetre, 470.0 / (46.65 + 40.0), 1e-3);
    EXPECT_NEAR(state.scroll.x(), -67.80, 0.01);
    EXPECT_NEAR(state.scroll.y(), 0.0, 1e-4);

    // Azimuth 90: one node along X is drawn below node (1, 1).
    make(11, 6, 5, 5, 90);
    ASSERT_TRUE(grid.placePotentialElectrodeFor(1, ElectrodeType::P1, 1, 1, {}));
    ASSERT_TRUE(grid.placePotentialElectrodeFor(1, ElectrodeType::P2, 2, 1, {}));
    state = MapViewState();
    rebuildMapMarkers(state, grid, 1535, 470);
    const MarkerRect& a = marker(0, 0);
    const MarkerRect& b = marker(0, 1);
    EXPECT_NEAR(b.left, a.left, 1e-3);
    EXPECT_GT(b.top, a.top + 1);
}

TEST_F(MapTest, RebuildKeepsAZoomedScaleAndClearsTheSelection)
{
    make(11, 6);
    grid.placePotentialElectrodeFor(1, ElectrodeType::P1, 2, 2, {});
    state.pixelsPerMetre = 0.7;
    state.selected = {0, -1, -1};
    rebuildMapMarkers(state, grid, 1535, 470);
    EXPECT_EQ(state.pixelsPerMetre, 0.7);
    EXPECT_EQ(state.selected, (std::array<int, 3>{-1, -1, -1}));
    // A view of no size fits nothing: the scale stays unset for the next rebuild.
    MapViewState empty;
    rebuildMapMarkers(empty, grid, 0, 470);
    EXPECT_EQ(empty.pixelsPerMetre, 0.0);
}

TEST_F(MapTest, DipolesGoToTheListTheirElectrodesDecide)
{
    make(11, 6);
    const int sx = grid.getSizeX();
    const int sy = grid.getSizeY();
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(1, 1, ElectrodeType::CA, 1, {}, false));
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(sx - 1, sy - 1, ElectrodeType::CB, 1, {}, false));
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(2, 2, ElectrodeType::CA, 2, {}, false));
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(sx, 3, ElectrodeType::CB, 2, {}, false));
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(3, 3, ElectrodeType::CA, 3, {}, false)); // CB never placed
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(4, 4, ElectrodeType::CA, 4, {}, false));
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(1e8, 1e8, ElectrodeType::CB, 4, {}, true)); // at infinity
    rebuildMapMarkers(state, grid, 1535, 470);
    EXPECT_EQ(state.owners[1], (std::vector<MarkerOwner>{{1, 0}, {1, 1}}));
    EXPECT_EQ(state.owners[2], (std::vector<MarkerOwner>{{2, 0}, {2, 1}, {3, 0}, {4, 0}, {4, 1}}));
    // The marker at infinity is never painted.
    EXPECT_FALSE(markerPaintRect(marker(2, 4), state, QRect(0, 0, 1535, 470)));
}

TEST_F(MapTest, RecordsBehindAnEmptiedOneKeepTheirMarkers)
{
    make(11, 6);
    grid.addKelver(3, 3, {});
    grid.addKelver(6, 3, {});
    grid.removeKelver(grid.getKelvers().front().getId());
    ASSERT_EQ(grid.getKelverCount(), 1);
    rebuildMapMarkers(state, grid, 1535, 470);
    EXPECT_EQ(count(receiverMarkers), 3u);
}

TEST_F(MapTest, VisibilityCountsTouchingEdges)
{
    state.origin = QPointF(0, 0);
    const MarkerRect m{-10, 0, 0, 10};
    EXPECT_TRUE(isMarkerVisible(0, 0, 100, 100, m, state));
    const MarkerRect further{-11, 0, -1, 10};
    EXPECT_FALSE(isMarkerVisible(0, 0, 100, 100, further, state));
    // Negative edges truncate toward zero.
    const MarkerRect negative{-4.6f, -4.6f, 5.4f, 5.4f};
    EXPECT_EQ(*markerPaintRect(negative, state, QRect(0, 0, 100, 100)), QRect(-4, -4, 9, 9));
}

TEST(MapGeometry, BoundingBoxCorners)
{
    const auto c = boundingBoxCorners({3, 1}, {1, 4}, {2, 2}, {0, 0});
    EXPECT_EQ(c[0], FloatPoint(0, 0));
    EXPECT_EQ(c[1], FloatPoint(3, 0));
    EXPECT_EQ(c[2], FloatPoint(3, 4));
    EXPECT_EQ(c[3], FloatPoint(0, 4));
}

TEST_F(MapTest, ZoomStepsAndLimits)
{
    make(11, 6);
    struct Case {
        double from;
        bool in;
        double to;
    };
    const Case cases[] = {{0.25, false, 0.15}, {0.15, false, 0.15}, {0.2, false, 0.1},
                          {0.1, false, 0.1},   {5.0, true, 5.1},    {0.0, true, 0.1}};
    for (const Case& c : cases) {
        state.pixelsPerMetre = c.from;
        state.markers[0] = {{95, 195, 105, 205}};
        c.in ? zoomMapIn(state, grid) : zoomMapOut(state, grid);
        EXPECT_NEAR(state.pixelsPerMetre, c.to, 1e-12) << c.from;
        if (c.from == 0.0) {
            EXPECT_EQ(marker(0, 0), (MarkerRect{95, 195, 105, 205})) << "no scale yet: markers stay";
        }
    }
    state.pixelsPerMetre = 1.0;
    state.markers[0] = {{95, 195, 105, 205}};
    zoomMapIn(state, grid);
    expectRect(marker(0, 0), 105, 215, 115, 225, 1e-4);
    EXPECT_EQ(state.scroll, QPointF(0, 0));

    make(11, 6, 5, 5, 30);
    state.pixelsPerMetre = 1.0;
    zoomMapIn(state, grid);
    EXPECT_NEAR(state.scroll.x(), -12.5 * 1.1, 1e-3);
}

TEST(MapGeometry, DropInverseAndTruncation)
{
    const auto [x, y] = mapPointToGridPosition(20, 0, 2.0, GridFrame{GeoCoords(), 90, 1.0, 1.0, 0, 0});
    EXPECT_NEAR(x, 1.0, 1e-9) << "0 m, 1 added";
    EXPECT_NEAR(y, -10.0, 1e-9) << "negative: nothing added";
    EXPECT_EQ(truncToInt(-50.6), -50);
    EXPECT_EQ(truncToInt(219.9), 219);
    EXPECT_EQ(truncToInt(1e12), std::numeric_limits<int>::max());
    EXPECT_EQ(truncToInt(std::nan("")), 0);
}
