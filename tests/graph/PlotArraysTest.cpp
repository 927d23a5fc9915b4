// The graph's value arrays and their layout.
#include "graph/ChartModel.h"
#include "graph/Plot.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// Four subsets share flat arrays in which point p of subset s is cell s * points + p. Each test
// sets the number of points itself, since that gives the arrays a new shape, then writes through
// the plot or straight to the chart and reads the cells back. Cells without a value are recognised
// by the null value set here for all three axes.
class SubsetArraysTest : public ::testing::Test {
protected:
    SubsetArraysTest()
    {
        chart.setSubsets(4);
        chart.settings().nullDataValueX = chartNullValue;
        chart.settings().nullDataValueY = chartNullValue;
        chart.settings().nullDataValueZ = chartNullValue;
    }
    // Declared before plot, which takes its address: members are built in this order and destroyed
    // in reverse, so the chart outlives the plot.
    ChartModel chart;
    Plot plot{&chart};
};

TEST_F(SubsetArraysTest, ValuesThenFillWithinTheSubsetsCells)
{
    // Four subsets of 24 points make 96 cells. Subset 1 starts at cell 24, so its 12 values end at
    // cell 35 and the fill covers 36 to 47; the cells of the other subsets must stay null.
    chart.setPoints(24);
    const std::vector<double> x(12, 1.0), y(12, 2.0), z(12, 3.0);
    const int before = chart.storeCallCount();
    plot.setSubsetPoints(x, y, z, 1);
    // One run of values and one of fill per array.
    EXPECT_EQ(chart.storeCallCount() - before, 6);
    for (int cell = 0; cell < 96; ++cell) {
        const bool values = cell >= 24 && cell < 36;
        EXPECT_EQ(chart.xArray()[cell], values ? 1.0 : chartNullValue) << cell;
        EXPECT_EQ(chart.zArray()[cell], values ? 3.0 : chartNullValue) << cell;
    }
    // The same border by subset and point: point 11 is cell 35, the last value, and point 12 is
    // cell 36, the first filled one.
    EXPECT_EQ(chart.yValue(1, 11), 2.0);
    EXPECT_EQ(chart.yValue(1, 12), chartNullValue);
}

TEST_F(SubsetArraysTest, CallsByRunLength)
{
    struct Case {
        int points;
        std::size_t values;
        int calls;
    };
    // An empty run makes no call: 0 values of 5 only fill, 5 of 5 only store, 3 of 5 do both, and
    // without points there is nothing to write.
    for (const Case c : {Case{5, 0, 1}, Case{5, 5, 1}, Case{5, 3, 2}, Case{0, 0, 0}}) {
        chart.setPoints(c.points);
        const std::vector<double> v(c.values, 7.0);
        const int before = chart.storeCallCount();
        plot.setSubsetValues(v.data(), v.data() + v.size(), chartarray::xData, 2, -1.0);
        EXPECT_EQ(chart.storeCallCount() - before, c.calls) << c.points << " points, " << c.values << " values";
        // The last point shows which run reached the end: 7 when the values fill the subset,
        // otherwise the fill of -1. Without points there is no cell to read.
        if (c.points > 0) {
            EXPECT_EQ(chart.xValue(2, c.points - 1), c.values == std::size_t(c.points) ? 7.0 : -1.0);
        }
    }
}

TEST_F(SubsetArraysTest, MoreValuesThanPointsAreRefusedForEveryArray)
{
    chart.setPoints(3);
    const std::vector<double> fits(3, 1.0), tooMany(4, 9.0);
    const std::vector<std::uint32_t> colours(4, 0xFF00FF00);
    // True only for a range_error with exactly this text, which names z values whichever array is
    // too long. Another exception type escapes and fails the test.
    auto refused = [](auto&& call) {
        try {
            call();
        } catch (const std::range_error& e) {
            return std::string(e.what()) == "wrong number of z values";
        }
        return false;
    };
    EXPECT_TRUE(refused([&] { plot.setSubsetPoints(tooMany, fits, fits, 0); }));
    // The length is checked before the first value is stored, so a refused x array leaves its
    // cells null.
    EXPECT_EQ(chart.xValue(0, 0), chartNullValue);
    // The arrays before the long one stay written.
    EXPECT_TRUE(refused([&] { plot.setSubsetPoints(fits, fits, tooMany, 0); }));
    EXPECT_EQ(chart.xValue(0, 0), 1.0);
    EXPECT_EQ(chart.yValue(0, 0), 1.0);
    EXPECT_EQ(chart.zValue(0, 0), chartNullValue);
    EXPECT_TRUE(refused([&] { plot.setSubsetPoints(fits, tooMany, fits, 1); }));
    EXPECT_TRUE(refused([&] { plot.setPointColors(colours, chartarray::pointColors, 0, 0); }));
    // A colour cell never written reads 0, so the refused colours left no trace.
    EXPECT_EQ(chart.pointColor(0, 0), 0U);
}

TEST_F(SubsetArraysTest, ColoursFillPastTheSubsetsOwn)
{
    chart.setPoints(4);
    // Two colours for four points: points 2 and 3 take the fill. Subset 3 starts at cell 12, and
    // cell 11, the last of subset 2, must keep its 0.
    plot.setPointColors({0xFF0000FF, 0xFF0000FF}, chartarray::pointColors, 3, 0xFF000000);
    EXPECT_EQ(chart.pointColor(3, 1), 0xFF0000FFU);
    EXPECT_EQ(chart.pointColor(3, 2), 0xFF000000U);
    EXPECT_EQ(chart.pointColor(2, 3), 0U);
}

// A subset's labels come from its source when read; a written label comes first, and a new shape
// drops both.
TEST_F(SubsetArraysTest, LabelsFromASourceYieldToWrittenOnes)
{
    chart.setPoints(3);
    int reads = 0;
    chart.setLabelSource(0, [&reads](int point) {
        ++reads;
        return QStringLiteral("point %1").arg(point);
    });
    // Setting a source asks it for nothing; labels are made only when read.
    EXPECT_EQ(reads, 0);
    chart.setDataPointLabel(0, 1, QStringLiteral("written"));
    chart.setDataPointLabel(2, 0, QStringLiteral("hint"));
    EXPECT_EQ(chart.dataPointLabel(0, 0), QStringLiteral("point 0"));
    EXPECT_EQ(chart.dataPointLabel(0, 1), QStringLiteral("written"));
    EXPECT_EQ(chart.dataPointLabel(0, 2), QStringLiteral("point 2"));
    // Three labels were read but the source was asked twice, because the written one answered for
    // point 1.
    EXPECT_EQ(reads, 2);
    // Cells the chart does not hold ask no source.
    EXPECT_TRUE(chart.dataPointLabel(0, 3).isEmpty());
    EXPECT_TRUE(chart.dataPointLabel(-1, 0).isEmpty());
    EXPECT_EQ(chart.dataPointLabel(2, 0), QStringLiteral("hint"));
    EXPECT_TRUE(chart.dataPointLabel(1, 0).isEmpty());
    EXPECT_EQ(reads, 2);

    // The same number of points still counts as a new shape: written labels and the source both
    // go, and the unchanged read count shows that the source is no longer asked.
    chart.setPoints(3);
    EXPECT_TRUE(chart.dataPointLabel(0, 0).isEmpty());
    EXPECT_TRUE(chart.dataPointLabel(0, 1).isEmpty());
    EXPECT_TRUE(chart.dataPointLabel(2, 0).isEmpty());
    EXPECT_EQ(reads, 2);
}

// The chart's labels outlive the graph that built them.
// The chart holds only each subset's cells up to its last value; whatever the order of the
// writes, every cell reads as in a chart of subsets x points cells, and the cells held for drawing
// are those values.
TEST_F(SubsetArraysTest, HeldCellsReadAsEveryCell)
{
    enum class Op { StoreX, FillX, StoreColours, FillColours, PointColour };
    // The first cell is a flat index over all subsets, so 25 is point 5 of subset 2. One value
    // field serves both kinds of array, as a double holds every 32-bit colour exactly.
    struct Write {
        Op op;
        int first;
        int count;
        double value;
    };
    struct Case {
        const char* what;
        std::vector<Write> writes;
    };
    // With 10 points a subset, the run of 16 from cell 7 covers the last three points of subset 0,
    // all of subset 1 and the first three of subset 2. The colour tail case then makes subset 0
    // grow by an x value at point 8, and the points in between must still read the tail's colour.
    const Case cases[] = {
        {"subsets written in order, null tails", {{Op::StoreX, 0, 3, 1}, {Op::FillX, 3, 7, chartNullValue},
                                                  {Op::StoreX, 10, 2, 2}, {Op::FillX, 12, 8, chartNullValue}}},
        {"a later subset first, then an earlier one grows", {{Op::StoreX, 25, 2, 3}, {Op::StoreX, 4, 4, 4},
                                                             {Op::StoreColours, 11, 1, 0xFF00FF00}}},
        {"one run across three subsets", {{Op::StoreX, 7, 16, 5}}},
        {"a fill of values short of the end", {{Op::FillX, 2, 5, 6}, {Op::FillX, 30, 10, 7}}},
        {"a null fill inside values", {{Op::StoreX, 0, 10, 8}, {Op::FillX, 4, 2, chartNullValue}}},
        {"a colour tail, then a point held past it",
         {{Op::StoreColours, 0, 2, 0xFF0000FF}, {Op::FillColours, 2, 8, 0xFF000000},
          {Op::PointColour, 6, 1, 0xFFFFFFFF}, {Op::StoreX, 8, 1, 9}}},
        {"a colour fill to the end over held cells", {{Op::StoreX, 10, 6, 1}, {Op::FillColours, 12, 8, 0xFF123456}}},
    };
    const int subsets = 4;
    const int points = 10;
    for (const Case& c : cases) {
        // Setting the points again clears what the previous case wrote, so one chart serves them
        // all.
        chart.setPoints(points);
        // Plain arrays of subsets x points cells take the same writes and give the expected
        // values; unwritten cells are null for x and 0 for colours.
        std::vector<double> xs(subsets * points, chartNullValue);
        std::vector<std::uint32_t> colours(subsets * points, 0U);
        for (const Write& w : c.writes) {
            const std::vector<double> values(std::size_t(w.count), w.value);
            const std::vector<std::uint32_t> shades(std::size_t(w.count), std::uint32_t(w.value));
            switch (w.op) {
            case Op::StoreX:
                chart.storeValues(chartarray::xData, w.first, w.count, values.data());
                break;
            case Op::FillX:
                chart.fillValues(chartarray::xData, w.first, w.count, w.value);
                break;
            case Op::StoreColours:
                chart.storeValues(chartarray::pointColors, w.first, w.count, shades.data());
                break;
            case Op::FillColours:
                chart.fillValues(chartarray::pointColors, w.first, w.count, std::uint32_t(w.value));
                break;
            case Op::PointColour:
                chart.setPointColor(w.first / points, w.first % points, std::uint32_t(w.value));
                break;
            }
            if (w.op == Op::StoreX || w.op == Op::FillX)
                std::fill_n(xs.begin() + w.first, w.count, w.value);
            else
                std::fill_n(colours.begin() + w.first, w.count, std::uint32_t(w.value));
        }
        EXPECT_EQ(chart.xArray(), xs) << c.what;
        EXPECT_EQ(chart.colorArray(), colours) << c.what;
        for (int subset = 0; subset < subsets; ++subset) {
            ASSERT_LE(chart.heldPoints(subset), points) << c.what;
            for (int p = 0; p < points; ++p) {
                const double x = xs[std::size_t(subset * points + p)];
                EXPECT_EQ(chart.xValue(subset, p), x) << c.what << ", subset " << subset << ", point " << p;
                EXPECT_EQ(chart.pointColor(subset, p), colours[std::size_t(subset * points + p)]) << c.what;
                // A point that is not held must have a null x. Its colour may still be other than
                // 0, as after a colour tail, and was compared above through pointColor.
                if (p >= chart.heldPoints(subset)) {
                    EXPECT_EQ(x, chartNullValue) << c.what << ": a value not held, subset " << subset;
                    continue;
                }
                // Held cells are indexed from the subset's own first cell, not from subset *
                // points, since a subset may hold fewer cells than it has points.
                const std::size_t cell = chart.firstCell(subset) + std::size_t(p);
                EXPECT_EQ(chart.xCells()[cell], x) << c.what;
                EXPECT_EQ(chart.colorCells()[cell], colours[std::size_t(subset * points + p)]) << c.what;
                EXPECT_EQ(chart.subsetOfCell(cell), subset) << c.what;
            }
        }
    }
}

TEST(PlotLabelsTest, LabelsOutliveTheGraphThatBuiltThem)
{
    KelverGrid grid;
    grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 20, 20});
    grid.addKelver(5, 5, {});
    grid.addDipole(12, 14, 13, 14, {}, false);
    ChartModel chart;
    QString expected;
    {
        Plot plot(&chart);
        ToolControlState bar, button;
        plot.buildGraph(bar, button, grid, Anomaly(), -1);
        // Copied out because the plot ends with this block; the target passed to buildGraph was a
        // temporary and is already gone.
        expected = plot.getPoints()[1].point.getLabel();
    }
    // Rules out a match between two empty labels in the next check.
    EXPECT_TRUE(expected.startsWith(QLatin1String("In:"))) << expected.toStdString();
    EXPECT_EQ(chart.dataPointLabel(ReportPoints, 1), expected);
}

// Chart y is minus the model's z, and chart z is minus its y. Three different values tell a swap
// of axes from a change of sign.
TEST(AddPointTest, ModelPointToChartAxes)
{
    std::vector<double> x, y, z;
    Plot::addPoint(x, y, z, Vec3(1, 2, 3));
    EXPECT_EQ(x, std::vector<double>{1});
    EXPECT_EQ(y, std::vector<double>{-3});
    EXPECT_EQ(z, std::vector<double>{-2});
}

} // namespace
