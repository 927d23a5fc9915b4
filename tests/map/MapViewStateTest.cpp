// The satellite map's view state: scale, markers, zoom.
#include "MapFixture.h"

#include "map/MapImagePlanner.h"
#include "model/Electrode.h"
#include "model/GridCell.h"

#include <QLineF>

#include <cmath>

TEST_F(MapTest, FitsTheGridToTheViewAndPlacesMarkers)
{
    make(11, 6);
    ASSERT_TRUE(grid.placePotentialElectrodeFor(1, ElectrodeType::P2, 3, 2, {1}));
    rebuildMapMarkers(state, grid, 1535, 470);
    // The tighter side decides the scale. Five gaps of 5 m make 25 m of height, plus 40 m of
    // margin gives 65 m: 470 / 65 = 7.23 pixels a metre, against 1535 / 90 = 17.06 for the width.
    EXPECT_NEAR(state.pixelsPerMetre, 470.0 / 65.0, 1e-9);
    EXPECT_EQ(state.scroll, QPointF(0, 0));
    ASSERT_EQ(count(receiverMarkers), 1u);
    // Node (3, 2) lies 10 m and 5 m from node (1, 1), so its centre is at 72.31, 36.15 and the
    // 10-pixel marker reaches 5 pixels to each side.
    expectRect(marker(0, 0), 67.31, 31.15, 77.31, 41.15);
    EXPECT_EQ(state.owners[0][0], (MarkerOwner{1, 1})) << "only P2 placed: owner names P2";
    const auto painted = markerPaintRect(marker(0, 0), state, QRect(0, 0, 1535, 470));
    ASSERT_TRUE(painted);
    // Painting adds the view origin of (20, 20) and truncates: 67.31 + 20 becomes 87, 31.15 + 20
    // becomes 51.
    EXPECT_EQ(*painted, QRect(87, 51, 10, 10));
}

TEST_F(MapTest, TurnedGridFitsItsRotatedSpan)
{
    make(11, 6, 5, 5, 30);
    rebuildMapMarkers(state, grid, 1535, 470);
    // Turned by 30 degrees, the 50 by 25 m span is 50 sin 30 + 25 cos 30 = 46.65 m high.
    EXPECT_NEAR(state.pixelsPerMetre, 470.0 / (46.65 + 40.0), 1e-3);
    // The turned grid reaches 25 sin 30 = 12.5 m to the left of its first node. At 5.42 pixels a
    // metre that is 67.80 pixels, which the negative scroll brings back into view.
    EXPECT_NEAR(state.scroll.x(), -67.80, 0.01);
    EXPECT_NEAR(state.scroll.y(), 0.0, 1e-4);

    // Azimuth 90: one node along X is drawn below node (1, 1).
    make(11, 6, 5, 5, 90);
    ASSERT_TRUE(grid.placePotentialElectrodeFor(1, ElectrodeType::P1, 1, 1, {}));
    ASSERT_TRUE(grid.placePotentialElectrodeFor(1, ElectrodeType::P2, 2, 1, {}));
    // A fresh state, so that nothing of the 30 degree view above carries over into this fit.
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
    rebuildMapMarkers(state, grid, 1535, 470);
    ASSERT_TRUE(zoomMapIn(state, grid, state.origin));
    const double zoomed = state.pixelsPerMetre;
    // Stands for a pan: the rebuild must keep this origin along with the zoomed scale.
    state.origin = QPointF(70, 90);
    state.selected = {0, -1, -1};
    rebuildMapMarkers(state, grid, 1535, 470);
    EXPECT_EQ(state.pixelsPerMetre, zoomed);
    EXPECT_EQ(state.origin, QPointF(70, 90));
    EXPECT_EQ(state.selected, (std::array<int, 3>{-1, -1, -1}));
    // A view of no size fits nothing: the scale stays unset for the next rebuild.
    MapViewState empty;
    rebuildMapMarkers(empty, grid, 0, 470);
    EXPECT_EQ(empty.pixelsPerMetre, 0.0);
    EXPECT_FALSE(zoomMapIn(empty, grid, empty.origin)) << "nothing to zoom from";
    rebuildMapMarkers(empty, grid, 1535, 470);
    EXPECT_NEAR(empty.pixelsPerMetre, 470.0 / 65.0, 1e-9);
}

// A grid of another span, larger or smaller, turned or not, is fitted anew and starts at the
// view's corner, whatever the zoom and pan of the one before; an origin moved elsewhere is no
// other span. A drop that grew the grid keeps its scale (keepScaleFor).
TEST_F(MapTest, AnotherSpanIsFittedAnew)
{
    struct Case {
        const char* name;
        int nodesX, nodesY;
        double spacing, azimuth;
        bool fitted;
    };
    // The span is the number of gaps times the spacing: 100 gaps of 500 m make 50 km, 17 gaps of
    // 15 m make 255 m. Changing the node count, the spacing or the azimuth alone is enough to call
    // for a new fit.
    const Case cases[] = {
        {"the same grid", 101, 101, 500.0, 0.0, false},
        {"shrunk from 50 km to 255 m", 18, 18, 15.0, 0.0, true},
        {"grown", 201, 101, 500.0, 0.0, true},
        {"spaced otherwise", 101, 101, 400.0, 0.0, true},
        {"turned", 101, 101, 500.0, 30.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = MapViewState();
        make(101, 101, 500.0, 500.0);
        rebuildMapMarkers(state, grid, 1000, 600);
        // Zoomed and panned away from the fit, so that a kept view and a newly fitted one cannot
        // be mistaken for each other.
        for (int i = 0; i < 5; ++i)
            zoomMapIn(state, grid, state.origin);
        state.origin = QPointF(-300, 140);
        origin = makeGeoCoords(45.6, -73.1);
        make(c.nodesX, c.nodesY, c.spacing, c.spacing, c.azimuth);
        const double zoomed = state.pixelsPerMetre;
        rebuildMapMarkers(state, grid, 1000, 600);
        if (c.fitted) {
            const auto [w, h] = nodeSpanExtent(grid);
            // For the 255 m grid both sides are 295 m with the margin, and the height decides: 600
            // / 295 = 2.03 pixels a metre.
            EXPECT_DOUBLE_EQ(state.pixelsPerMetre, std::min(1000 / (w + 40), 600 / (h + 40)));
            EXPECT_EQ(state.origin, QPointF(20, 20));
            // Notches are counted from the fitted scale, so a new fit has to start the count
            // again.
            EXPECT_EQ(state.zoomNotches, 0);
        } else {
            EXPECT_EQ(state.pixelsPerMetre, zoomed);
            EXPECT_EQ(state.origin, QPointF(-300, 140));
        }
    }

    make(11, 6);
    state = MapViewState();
    rebuildMapMarkers(state, grid, 1535, 470);
    zoomMapIn(state, grid, state.origin);
    const double zoomed = state.pixelsPerMetre;
    state.origin = QPointF(70, 90);
    for (const int nodesX : {14, 17}) {
        make(nodesX, 6);
        // Must come before the rebuild, which would otherwise see a span it does not know and fit
        // it, losing the zoom and the pan.
        keepScaleFor(state, grid);
        rebuildMapMarkers(state, grid, 1535, 470);
        EXPECT_EQ(state.pixelsPerMetre, zoomed) << nodesX << " nodes, grown by a drop: the view stays";
    }
    // No keepScaleFor() here: going back through spans that were already shown at this scale must
    // not fit the grid anew.
    for (const int nodesX : {14, 11}) {
        make(nodesX, 6);
        rebuildMapMarkers(state, grid, 1535, 470);
        EXPECT_EQ(state.pixelsPerMetre, zoomed) << nodesX << " nodes, the drop undone: the view stays";
        EXPECT_EQ(state.origin, QPointF(70, 90));
    }
    // Twelve nodes were never among the kept spans, so the grid is fitted. The height still
    // decides, which gives 7.23 pixels a metre again instead of the zoomed 8.60.
    make(12, 6);
    rebuildMapMarkers(state, grid, 1535, 470);
    EXPECT_NE(state.pixelsPerMetre, zoomed) << "resized otherwise";
}

TEST_F(MapTest, DipolesGoToTheListTheirElectrodesDecide)
{
    make(11, 6);
    const int sx = grid.getSizeX();
    const int sy = grid.getSizeY();
    // Four dipoles, one for each case: both electrodes on the grid, with sx - 1 and sy - 1 still
    // counted as on it; CB one column further, at sx, and so off it; CB missing; CB at infinity.
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(1, 1, ElectrodeType::CA, 1, {}, false));
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(sx - 1, sy - 1, ElectrodeType::CB, 1, {}, false));
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(2, 2, ElectrodeType::CA, 2, {}, false));
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(sx, 3, ElectrodeType::CB, 2, {}, false));
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(3, 3, ElectrodeType::CA, 3, {}, false)); // CB never placed
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(4, 4, ElectrodeType::CA, 4, {}, false));
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(1e8, 1e8, ElectrodeType::CB, 4, {}, true)); // at infinity
    rebuildMapMarkers(state, grid, 1535, 470);
    EXPECT_EQ(state.owners[1], (std::vector<MarkerOwner>{{1, 0}, {1, 1}}));
    // A dipole goes to a list as a whole. The CA of dipole 2 stands on the grid at (2, 2), yet it
    // is listed here because its CB does not.
    EXPECT_EQ(state.owners[2], (std::vector<MarkerOwner>{{2, 0}, {2, 1}, {3, 0}, {4, 0}, {4, 1}}));
    // The marker at infinity is never painted.
    EXPECT_FALSE(markerPaintRect(marker(2, 4), state, QRect(0, 0, 1535, 470)));
}

TEST_F(MapTest, RecordsBehindAnEmptiedOneKeepTheirMarkers)
{
    make(11, 6);
    grid.addKelver(3, 3, {});
    grid.addKelver(6, 3, {});
    // The first kelver is removed, not the last, so the one that remains was added behind it. A
    // rebuild that stopped at the emptied record would miss its markers.
    grid.removeKelver(grid.getKelvers().front().getId());
    ASSERT_EQ(grid.getKelverCount(), 1);
    rebuildMapMarkers(state, grid, 1535, 470);
    EXPECT_EQ(count(receiverMarkers), 3u);
}

TEST_F(MapTest, VisibilityCountsTouchingEdges)
{
    state.origin = QPointF(0, 0);
    const MarkerRect m{-10, 0, 0, 10};
    // The marker's right edge, 0, just meets the left edge of the view and still counts as
    // visible; one pixel further left it does not.
    EXPECT_TRUE(isMarkerVisible(0, 0, 100, 100, m, state));
    const MarkerRect further{-11, 0, -1, 10};
    EXPECT_FALSE(isMarkerVisible(0, 0, 100, 100, further, state));
    // Negative edges truncate toward zero.
    const MarkerRect negative{-4.6f, -4.6f, 5.4f, 5.4f};
    // The edges are truncated first and the size is taken from them: -4.6 becomes -4 and 5.4
    // becomes 5, so the side is 9 although the marker is 10 wide. Rounding down would start at -5.
    EXPECT_EQ(*markerPaintRect(negative, state, QRect(0, 0, 100, 100)), QRect(-4, -4, 9, 9));
}

TEST(MapGeometry, BoundingBoxCorners)
{
    // The corners come from the least and greatest x and y, 0 to 3 and 0 to 4, and run round the
    // box from the least of both. Three of them are none of the points given.
    const auto c = boundingBoxCorners({3, 1}, {1, 4}, {2, 2}, {0, 0});
    EXPECT_EQ(c[0], FloatPoint(0, 0));
    EXPECT_EQ(c[1], FloatPoint(3, 0));
    EXPECT_EQ(c[2], FloatPoint(3, 4));
    EXPECT_EQ(c[3], FloatPoint(0, 4));
}

// Each step multiplies or divides the scale by 2^(1/4), counted from the fitted scale, so that
// steps back return to it exactly; out stops at a quarter of the fit, in at 100 pixels a metre
// (or at the fit when that is finer).
TEST_F(MapTest, ZoomStepsAndLimits)
{
    struct Case {
        const char* name;
        double fitted;
        int maxIn; // notches in before the scale stops
    };
    // The number of notches is 4 log2(100 / fitted), rounded down: 100 / 0.02 = 5000 gives 49.2,
    // so 49, and 100 / 3.4 gives 19.5, so 19. From 99, a single step would already pass 100.
    const Case cases[] = {
        {"a 50 km grid", 0.02, 49},
        {"a 255 m grid", 3.4, 19},
        {"just below the finest", 99.0, 0},
        {"fitted finer than the finest", 250.0, 0},
    };
    make(11, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = MapViewState();
        // Sets the fit by hand instead of through a rebuild, so each case can start from any scale
        // whatever the grid's size.
        state.pixelsPerMetre = state.fittedPixelsPerMetre = c.fitted;
        int in = 0;
        double last = c.fitted;
        while (zoomMapIn(state, grid, state.origin)) {
            EXPECT_NEAR(state.pixelsPerMetre / last, mapZoomStep, 1e-12);
            last = state.pixelsPerMetre;
            // The bound ends the loop with a failure if zooming never reports its limit.
            ASSERT_LT(++in, 1000);
        }
        EXPECT_EQ(in, c.maxIn);
        EXPECT_LE(state.pixelsPerMetre, std::max(100.0, c.fitted));
        int out = 0;
        while (zoomMapOut(state, grid, state.origin))
            ASSERT_LT(++out, 1000);
        // First back over the notches taken in, then eight more, since a quarter is 2^(-8/4).
        EXPECT_EQ(out, c.maxIn + 8);
        EXPECT_NEAR(state.pixelsPerMetre, c.fitted / 4, 1e-12 * c.fitted);
        for (int i = 0; i < 8; ++i)
            zoomMapIn(state, grid, state.origin);
        EXPECT_EQ(state.pixelsPerMetre, c.fitted) << "back where it was fitted, exactly";
    }

    // Not fitted yet: no step, markers left alone.
    state = MapViewState();
    // Centred on (100, 200) and 10 wide; the same marker serves for the scaling check below.
    state.markers[0] = {{95, 195, 105, 205}};
    EXPECT_FALSE(zoomMapIn(state, grid, state.origin));
    EXPECT_FALSE(zoomMapOut(state, grid, state.origin));
    EXPECT_EQ(state.pixelsPerMetre, 0.0);
    EXPECT_EQ(marker(0, 0), (MarkerRect{95, 195, 105, 205}));

    // A marker keeps its size, its centre scales.
    state.pixelsPerMetre = state.fittedPixelsPerMetre = 1.0;
    zoomMapIn(state, grid, state.origin);
    // One step moves the centre from (100, 200) to about (118.92, 237.84), while the edges stay 5
    // pixels from it.
    expectRect(marker(0, 0), 100 * mapZoomStep - 5, 200 * mapZoomStep - 5, 100 * mapZoomStep + 5,
               200 * mapZoomStep + 5, 1e-4);
    EXPECT_EQ(state.scroll, QPointF(0, 0));

    make(11, 6, 5, 5, 30);
    state = MapViewState();
    state.pixelsPerMetre = state.fittedPixelsPerMetre = 1.0;
    zoomMapIn(state, grid, state.origin);
    // The scroll follows the scale without a rebuild: the turned grid still reaches 12.5 m left of
    // its first node, now at 1.189 pixels a metre.
    EXPECT_NEAR(state.scroll.x(), -12.5 * mapZoomStep, 1e-3);
}

// A step keeps the ground under its anchor where it is drawn: the markers and the background
// image alike, turned or not, after a move-all shift too; steps back return to the same view.
TEST_F(MapTest, ZoomKeepsTheGroundUnderItsAnchor)
{
    for (const double azimuth : {0.0, 30.0, 200.0}) {
        SCOPED_TRACE(azimuth);
        make(11, 6, 5, 5, azimuth);
        // Leaves the electrode placed next as the first receiver marker, which marker(0, 0) relies
        // on.
        grid.clearAllKelvers();
        ASSERT_TRUE(grid.placePotentialElectrodeFor(1, ElectrodeType::P1, 4, 3, {}));
        state = MapViewState();
        rebuildMapMarkers(state, grid, 1000, 600);
        state.origin += QPointF(-130, 45);
        state.moveAllShift = QPointF(12, -7);
        const MapRequest request{45.5001, -73.2499, 18, 400, 2};
        auto drawnCentre = [&] {
            const MarkerRect& m = marker(0, 0);
            // Marker rectangles are relative to the first node, so the place on screen is found by
            // taking off the scroll and adding the origin.
            return state.origin - state.scroll + QPointF((m.left + m.right) / 2, (m.top + m.bottom) / 2);
        };
        // Where the anchor falls in the image, as a share of its sides.
        auto inImage = [&](QPointF at) {
            const QRectF r = mapImageRect(state, grid, request);
            return QPointF((at.x() - r.x()) / r.width(), (at.y() - r.y()) / r.height());
        };
        // Taken once, before any step: it is the fixed screen point that both the marker and the
        // image are measured against.
        const QPointF anchor = drawnCentre();
        const QPointF groundShare = inImage(anchor);
        const QPointF originBefore = state.origin;
        // Eleven notches enlarge the scale 6.7 times. The largest fit here, 600 / 65 = 9.23, ends
        // near 62, below the limit of 100, so no step is refused.
        for (int i = 0; i < 11; ++i)
            ASSERT_TRUE(zoomMapIn(state, grid, anchor));
        EXPECT_LT(QLineF(drawnCentre(), anchor).length(), 0.01);
        EXPECT_LT(QLineF(inImage(anchor), groundShare).length(), 1e-9);
        for (int i = 0; i < 11; ++i)
            ASSERT_TRUE(zoomMapOut(state, grid, anchor));
        EXPECT_LT(QLineF(state.origin, originBefore).length(), 1e-3) << "a thousandth of a pixel";
    }
}

TEST(MapGeometry, DropInverseAndTruncation)
{
    // 20 pixels at 2 pixels a metre are 10 m to the right. At azimuth 90 the grid's X runs down
    // the view, so this is 0 m along X and -10 m along Y. Node numbers start at 1, hence the 1
    // added to x.
    const auto [x, y] = mapPointToGridPosition(20, 0, 2.0, GridFrame{GeoCoords(), 90, 1.0, 1.0, 0, 0});
    EXPECT_NEAR(x, 1.0, 1e-9) << "0 m, 1 added";
    EXPECT_NEAR(y, -10.0, 1e-9) << "negative: nothing added";
    EXPECT_EQ(truncToInt(-50.6), -50);
    EXPECT_EQ(truncToInt(219.9), 219);
    // Values an int cannot hold stop at its limit and NaN becomes 0; a plain cast of either would
    // be undefined.
    EXPECT_EQ(truncToInt(1e12), std::numeric_limits<int>::max());
    EXPECT_EQ(truncToInt(std::nan("")), 0);
}
