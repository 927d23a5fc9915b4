// The graph's K colour scale and colours.
#include "graph/Plot.h"
#include "model/Cube.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

struct ColourCase {
    const char* what;
    double value, smallest, largest;
    float lightness;
    std::uint32_t colour;
};

TEST(ColourScaleTest, ColoursOfTheScale)
{
    const ColourCase cases[] = {
        // Both ends and the middle (value 100 between 10 and 1000) at every lightness in use.
        {"low end 0.5", 10, 10, 1000, 0.5F, 0x0002FC02},
        {"middle 0.5", 100, 10, 1000, 0.5F, 0x0002FCFC},
        {"top 0.5", 1000, 10, 1000, 0.5F, 0x000202FC},
        {"low end 0.22", 10, 10, 1000, 0.22F, 0x00016F01},
        {"middle 0.22", 100, 10, 1000, 0.22F, 0x00016F6F},
        {"top 0.22", 1000, 10, 1000, 0.22F, 0x0001016F},
        {"low end 0.4", 10, 10, 1000, 0.4F, 0x0002C902},
        {"middle 0.4", 100, 10, 1000, 0.4F, 0x0002C9C9},
        {"top 0.4", 1000, 10, 1000, 0.4F, 0x000202C9},
        {"low end 0.9", 10, 10, 1000, 0.9F, 0x00CCFECC},
        {"middle 0.9", 100, 10, 1000, 0.9F, 0x00CCFEFE},
        {"top 0.9", 1000, 10, 1000, 0.9F, 0x00CCCCFE},
        // The ratio is floored before its logarithm.
        {"ratio 2", 20, 10, 1000, 0.5F, 0x0002FC4D},
        {"ratio 2.5", 25, 10, 1000, 0.5F, 0x0002FC4D},
        {"ratio 2.99", 29.9, 10, 1000, 0.5F, 0x0002FC4D},
        {"ratio 50", 500, 10, 1000, 0.5F, 0x00024DFC},
        {"just under twice the smallest", 19.99, 10, 1000, 0.5F, 0x0002FC02},
        // Channels are truncated: 127.5 gives 127.
        {"h 0.25 truncates", 10, 1, 10000, 0.5F, 0x0002FC7F},
        {"signs do not count", -100, -10, 1000, 0.5F, 0x0002FCFC},
        {"not clamped above the largest", 1000, 10, 100, 0.5F, 0x00FC0202},
        // Failures of the scale give its top.
        {"smallest 0", 5, 0, 1000, 0.5F, 0x000202FC},
        {"smallest 0 in target", 5, 0, 1000, 0.22F, 0x0001016F},
        {"value 0", 0, 10, 1000, 0.5F, 0x000202FC},
        {"value below the smallest", 5, 10, 1000, 0.5F, 0x000202FC},
        {"largest below the smallest", 50, 10, 5, 0.5F, 0x000202FC},
        // One |K| for the whole graph (or every |K| under twice the smallest): the low end.
        {"single value", 7, 7, 7, 0.5F, 0x0002FC02},
        {"largest under twice the smallest", 15, 10, 19, 0.22F, 0x00016F01},
    };
    for (const ColourCase& c : cases)
        EXPECT_EQ(Plot::valueToColor(c.value, c.smallest, c.largest, c.lightness), c.colour) << c.what;
}

TEST(ColourScaleTest, ValuesThatAreNoNumbersStillGiveAColour)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {nan, inf, -inf, 1e300})
        EXPECT_LE(Plot::valueToColor(v, 10, 1000, 0.5F), 0x00FFFFFFU) << v;
}

TEST(ColourScaleTest, HueBreakpointsAreProducts)
{
    EXPECT_FLOAT_EQ(Plot::hueToRgb(0.0F, 1.0F, 0.0F), 0.0F);
    EXPECT_FLOAT_EQ(Plot::hueToRgb(0.0F, 1.0F, 0.1F), 0.6F);
    EXPECT_FLOAT_EQ(Plot::hueToRgb(0.0F, 1.0F, 0.4F), 1.0F);
    EXPECT_NEAR(Plot::hueToRgb(0.0F, 1.0F, 0.6F), 0.4F, 1e-6);
    EXPECT_FLOAT_EQ(Plot::hueToRgb(0.0F, 1.0F, 0.9F), 0.0F);
    // One correction each way.
    EXPECT_FLOAT_EQ(Plot::hueToRgb(0.0F, 1.0F, -0.9F), Plot::hueToRgb(0.0F, 1.0F, 0.1F));
    EXPECT_FLOAT_EQ(Plot::hueToRgb(0.0F, 1.0F, 1.4F), 1.0F);
}

// Two places for keys that collide on them in turn: a result found is always the function's own,
// and only a key that kept its place since is found rather than worked out again.
TEST(RecentResultsTest, AKeyFindsItsOwnResultOrWorksItOut)
{
    RecentResults<std::uint64_t, 2> recent;
    int worked = 0;
    auto squareOf = [&](std::uint64_t key) {
        return recent.get(key, [&] {
            ++worked;
            return key * key;
        });
    };
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> keys = {0, 1, 2, 3, 0, 0, 1, 1, 3, 2};
    for (int i = 0; i < 2000; ++i)
        keys.push_back(random() % 5);
    for (std::uint64_t key : keys)
        EXPECT_EQ(squareOf(key), key * key) << key;
    EXPECT_LT(worked, int(keys.size()));
    worked = 0;
    EXPECT_EQ(squareOf(4), 16U);
    EXPECT_EQ(squareOf(4), 16U);
    EXPECT_EQ(worked, 1);
}

// The build's and the clicks' colours go through the kept results: the same colours and scale
// places, bit for bit, as each worked out alone, over more distinct values than places kept.
TEST(ColourScaleTest, KeptResultsGiveTheColoursWorkedOutOneByOne)
{
    std::mt19937_64 random(11);
    std::vector<float> distinct;
    for (int i = 0; i < 10000; ++i)
        distinct.push_back(std::uniform_real_distribution<float>(0.0F, 1.0F)(random));
    distinct.insert(distinct.end(), {0.0F, 1.0F, -0.0F, std::numeric_limits<float>::quiet_NaN()});
    const float lightnesses[] = {0.22F, 0.5F, 0.4F, 0.9F};
    Plot::ScaleColours colours;
    for (int i = 0; i < 200000; ++i) {
        const float place = distinct[random() % distinct.size()];
        const float lightness = lightnesses[random() % 4];
        ASSERT_EQ(colours.at(place, lightness), Plot::colourAtScale(place, lightness)) << place << " " << lightness;
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Range {
        double smallest, largest;
    };
    const Range ranges[] = {{3.7, 1e7}, {10, 1000}, {10, 19.9}, {0, 100}, {-2.5, 4e5}, {1e-9, 1e12}};
    for (const Range& range : ranges) {
        std::vector<GraphPoint> points;
        for (int i = 0; i < 50000; ++i) {
            GraphPoint p;
            // A few hundred whole multiples of the smallest, each with values apart in their last bits.
            p.absK = std::fabs(range.smallest) * double(random() % 700) * (1.0 + double(random() % 8) * 1e-16) +
                     double(random() % 3);
            points.push_back(p);
        }
        for (double odd : {0.0, -0.0, nan, inf, range.largest, range.smallest})
            points.push_back(GraphPoint{odd, false, {}});
        std::vector<float> places{0.25F};
        Plot::scaleOfEach(points, range.smallest, range.largest, places);
        ASSERT_EQ(places.size(), points.size() + 1);
        EXPECT_EQ(places[0], 0.25F);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const float alone = Plot::scaleOf(points[i].absK, range.smallest, range.largest);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(places[i + 1]), std::bit_cast<std::uint32_t>(alone))
                << points[i].absK << " on " << range.smallest << " to " << range.largest;
        }
    }
}

TEST(ChartColourTest, OpaqueWithTheLowBytes)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0x0000FF, 0xFF0000FF}, {0x808000, 0xFF808000}, {0x12345678, 0xFF345678}, {0, 0xFF000000}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Plot::toChartColor(in), out) << std::hex << in;
}

// Chart axes of the box X 10, Y 20, Top 5, W 30, H 40, D 15: x, -depth, -y.
TEST(TargetOutlineTest, SixteenVerticesOverEveryEdge)
{
    const Cube cube(Vec3(10, 20, 5), 30, 40, 15);
    std::vector<double> x{1, 2, 3};
    std::vector<double> y{4};
    std::vector<double> z;
    Plot::addTargetBox(x, y, z, cube);
    const std::vector<Vec3> expected = {
        {10, -5, -20},  {40, -5, -20},  {40, -5, -60},  {10, -5, -60},  {10, -5, -20},  {10, -20, -20},
        {40, -20, -20}, {40, -5, -20},  {40, -20, -20}, {40, -20, -60}, {40, -5, -60},  {40, -20, -60},
        {10, -20, -60}, {10, -5, -60},  {10, -20, -60}, {10, -20, -20}};
    ASSERT_EQ(x.size(), 16U);
    ASSERT_EQ(y.size(), 16U);
    ASSERT_EQ(z.size(), 16U);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Vec3(x[i], y[i], z[i]), expected[i]) << "vertex " << i + 1;
}

TEST(TargetOutlineTest, FlatAndNegativeBoxesKeepTheOrder)
{
    std::vector<double> x, y, z;
    Plot::addTargetBox(x, y, z, Cube(Vec3(0, 0, 0), 0, 0, 0));
    EXPECT_EQ(x, std::vector<double>(16, 0.0));
    Plot::addTargetBox(x, y, z, Cube(Vec3(10, 0, 0), -4, 0, 0));
    ASSERT_EQ(x.size(), 16U);
    EXPECT_EQ(x[0], 10);
    EXPECT_EQ(x[1], 6);
}

} // namespace
