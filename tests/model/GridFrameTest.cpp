// The one check of a grid frame that the readers, the model stream and the dialog share.
#include "model/GridFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

GridFrame goodFrame()
{
    // A frame that passes the check. Each case starts from it and changes just the fields under
    // test, so the message can be traced to them.
    GridFrame frame;
    frame.origin = makeGeoCoords(45.5, -73.25);
    frame.azimuth = 30;
    frame.spacingX = 10;
    frame.spacingY = 5;
    frame.sizeX = 100;
    frame.sizeY = 50;
    return frame;
}

TEST(GridFrameProblem, RefusesWhatNoWriterCouldWriteFinite)
{
    // The changes are lambdas without captures, which convert to plain function pointers and keep
    // the table simple.
    struct Case {
        const char* what;
        void (*change)(GridFrame&);
        const char* message; // empty: accepted
    };
    // Extent is spacing times node count, not times the intervals between nodes. 1000 * 1000 is
    // exactly 1000 km and passes; 100.02 * 9999 = 1000099.98 m is refused, though 9998 intervals
    // would stay just below the limit. NaN compares false with everything, so a test for "0 or
    // less" would let it through. An azimuth that is finite but too large gets a different message
    // from one that is infinite or NaN.
    const Case cases[] = {
        {"good", [](GridFrame&) {}, ""},
        {"largest extent", [](GridFrame& f) { f.spacingX = 100; f.sizeX = 9999; f.spacingY = 1000; f.sizeY = 1000; }, ""},
        {"azimuth beyond a turn", [](GridFrame& f) { f.azimuth = -360000; }, ""},
        {"azimuth 1e308", [](GridFrame& f) { f.azimuth = 1e308; },
         "The grid orientation must be a number of degrees from -360000 to 360000."},
        {"size 0", [](GridFrame& f) { f.sizeX = 0; }, "The grid size X must be a whole number from 1 to 9999."},
        {"size above 9999", [](GridFrame& f) { f.sizeY = 10000; }, "The grid size Y must be a whole number from 1 to 9999."},
        {"spacing 0", [](GridFrame& f) { f.spacingX = 0; }, "The grid spacing X must be a number of metres above 0."},
        {"spacing -5", [](GridFrame& f) { f.spacingY = -5; }, "The grid spacing Y must be a number of metres above 0."},
        {"spacing nan", [](GridFrame& f) { f.spacingX = std::nan(""); }, "The grid spacing X must be a number of metres above 0."},
        {"spacing 1e308", [](GridFrame& f) { f.spacingX = 1e308; }, "The grid extent along X must be at most 1000 km."},
        {"spacing 3e38", [](GridFrame& f) { f.spacingY = 3e38; }, "The grid extent along Y must be at most 1000 km."},
        {"extent just over", [](GridFrame& f) { f.spacingX = 100.02; f.sizeX = 9999; }, "The grid extent along X must be at most 1000 km."},
        {"azimuth inf", [](GridFrame& f) { f.azimuth = std::numeric_limits<double>::infinity(); }, "The grid orientation must be a number of degrees."},
        {"azimuth nan", [](GridFrame& f) { f.azimuth = std::nan(""); }, "The grid orientation must be a number of degrees."},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so that a change made for one case can't carry over to the next.
        GridFrame frame = goodFrame();
        c.change(frame);
        EXPECT_EQ(gridFrameProblem(frame).toStdString(), c.message) << c.what;
    }
}

} // namespace

// One growth rule for every fitting of a grid to a point off it: the distance in whole spacings
// (rounded to the metre) plus two, never fewer nodes than before, nothing beyond 9999.
TEST(GridGrowth, RaisesOnlyWhatThePointNeeds)
{
    // distance and spacing are in metres. fits is the expected return value and grown the node
    // count expected afterwards.
    struct Case {
        double distance;
        double spacing;
        std::int32_t nodes;
        bool fits;
        std::int32_t grown;
    };
    // At 50 m, 40 nodes reach 1950 m.
    const Case cases[] = {
        {1900, 50, 40, true, 40},   {1950, 50, 40, true, 40},  {2025, 50, 40, true, 43},
        {3025, 50, 40, true, 63},   {1525, 50, 20, true, 33},  {25000, 1, 20, false, 20},
        {9997, 1, 20, true, 9999},  {0.21, 0.1, 3, true, 3},
    };
    for (const Case& c : cases) {
        // growNodesToDistance changes its last argument, so it works on a copy of the table's
        // value.
        std::int32_t nodes = c.nodes;
        // 2025 m at 50 m is 40.5 spacings, counted as 41, plus 2 gives 43. 1950 m is just reached
        // by 40 nodes and stays, although the formula alone would give 41. 25000 m at 1 m would
        // need more than 9999 nodes: the call returns false and leaves 20. 0.21 m rounds to 0 m,
        // so 3 nodes stay.
        EXPECT_EQ(growNodesToDistance(c.distance, c.spacing, nodes), c.fits) << c.distance;
        EXPECT_EQ(nodes, c.grown) << c.distance;
    }
}
