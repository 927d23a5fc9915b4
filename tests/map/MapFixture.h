/*
 * Gives the map tests a grid and a view state without a window. A test first calls make() to size
 * the grid, then fills `state` by hand or from the grid, and reads markers back by list and index.
 * expectRect() compares rectangles with a tolerance.
 */
#pragma once

#include "map/MapViewState.h"
#include "model/KelverGrid.h"
#include "support/HeadlessSurface.h"

#include <gtest/gtest.h>

// A grid of `nodesX` x `nodesY` nodes bound to a headless string grid, and a map state.
class MapTest : public ::testing::Test {
protected:
    void make(int nodesX, int nodesY, double spacingX = 5.0, double spacingY = 5.0, double azimuth = 0.0)
    {
        grid.createGrid({origin, azimuth, spacingX, spacingY, nodesX, nodesY});
    }
    const MarkerRect& marker(int list, int index) const
    {
        return state.markers[static_cast<std::size_t>(list)][static_cast<std::size_t>(index)];
    }
    std::size_t count(int list) const { return state.markers[static_cast<std::size_t>(list)].size(); }

    // Must stay declared before `grid`, which is constructed with a reference to it.
    HeadlessSurface surface;
    KelverGrid grid{surface};
    GeoCoords origin = makeGeoCoords(45.5, -73.25);
    MapViewState state;
};

inline void expectRect(const MarkerRect& m, double left, double top, double right, double bottom, double tolerance = 0.01)
{
    EXPECT_NEAR(m.left, left, tolerance);
    EXPECT_NEAR(m.top, top, tolerance);
    EXPECT_NEAR(m.right, right, tolerance);
    EXPECT_NEAR(m.bottom, bottom, tolerance);
}
