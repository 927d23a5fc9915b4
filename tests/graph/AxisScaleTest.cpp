// Axis scales at round values.
#include "graph/AxisScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(AxisScaleTest, RoundTicksAroundTheValues)
{
    struct Case {
        double low, high;
        int most;
        double scaleLow, scaleHigh, step;
        int segments, decimals;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        // The depths of a survey: -10, -68, -126, -184 before.
        {-184.0, -10.0, 5, -200.0, 0.0, 50.0, 4, 0},
        {-45.64, 0.0, 5, -50.0, 0.0, 10.0, 5, 0},
        {10.0, 240.0, 5, 0.0, 250.0, 50.0, 5, 0},
        {-120.0, -40.0, 1, -200.0, 0.0, 200.0, 1, 0},
        {-120.0, -40.0, 2, -200.0, 0.0, 100.0, 2, 0},
        // Values on the ticks stay the ends.
        {0.0, 100.0, 5, 0.0, 100.0, 20.0, 5, 0},
        {0.1, 0.9, 5, 0.0, 1.0, 0.2, 5, 1},
        {-0.013, 0.021, 4, -0.02, 0.04, 0.02, 3, 2},
        {1234.0, 98765.0, 5, 0.0, 100000.0, 20000.0, 5, 0},
        // One value: a unit around it.
        {7.0, 7.0, 5, 6.0, 8.0, 0.5, 4, 1},
        // At most one segment, at least one asked.
        {3.0, 4.0, 0, 3.0, 4.0, 1.0, 1, 0},
        // No numbers, or the ends the wrong way round.
        {nan, 4.0, 5, 0.0, 1.0, 1.0, 1, 0},
        {5.0, 4.0, 5, 0.0, 1.0, 1.0, 1, 0},
    };
    for (const Case& c : cases) {
        const AxisScale s = AxisScale::around(c.low, c.high, c.most);
        SCOPED_TRACE(::testing::Message() << c.low << " to " << c.high << " in " << c.most);
        EXPECT_NEAR(s.low, c.scaleLow, 1e-12);
        EXPECT_NEAR(s.high, c.scaleHigh, 1e-12);
        EXPECT_NEAR(s.step, c.step, 1e-12);
        EXPECT_EQ(s.segments, c.segments);
        EXPECT_EQ(s.decimals, c.decimals);
        EXPECT_FALSE(std::signbit(s.high) && s.high == 0.0) << "a zero end carries no sign";
    }
}

// The two ground axes share one step: their labels stand as far apart on both.
TEST(AxisScaleTest, AGivenStep)
{
    struct Case {
        double low, high, step;
        double scaleLow, scaleHigh;
        int segments, decimals;
    };
    const Case cases[] = {
        {-120.0, -40.0, 50.0, -150.0, 0.0, 3, 0},
        {10.0, 240.0, 50.0, 0.0, 250.0, 5, 0},
        {0.25, 0.5, 0.05, 0.25, 0.5, 5, 2},
        // A single value on a tick, or a span of none between two.
        {50.0, 50.0, 50.0, 0.0, 100.0, 2, 0},
        {40.0, 40.0, 50.0, 0.0, 50.0, 1, 0},
        {1.0, 2.0, 0.0, 0.0, 1.0, 1, 0},
        // A step far too small for the span: ten times larger until the ticks can be counted.
        {0.0, 1e9, 1.0, 0.0, 1e9, 1000, 0},
    };
    for (const Case& c : cases) {
        const AxisScale s = AxisScale::withStep(c.low, c.high, c.step);
        SCOPED_TRACE(::testing::Message() << c.low << " to " << c.high << " by " << c.step);
        EXPECT_NEAR(s.low, c.scaleLow, 1e-12);
        EXPECT_NEAR(s.high, c.scaleHigh, 1e-12);
        EXPECT_EQ(s.segments, c.segments);
        EXPECT_EQ(s.decimals, c.decimals);
    }
}

} // namespace
