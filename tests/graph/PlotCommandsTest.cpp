// The graph's commands: zoom steps, grid lines, point size, dialogs.
#include "GraphFixture.h"

#include <cmath>
#include <stdexcept>

namespace {

class CommandsTest : public GraphTest {
protected:
    // Clears what the fixture's setup recorded, so that redraw counts start from zero.
    CommandsTest() { chart.clearActions(); }
};

TEST_F(CommandsTest, ZoomStepsStopAtTheirBounds)
{
    // Eleven steps of 1 lead from -25 to the near bound of -14; a further step neither moves nor
    // redraws.
    for (int i = 0; i < 11; ++i)
        plot.zoomIn();
    EXPECT_EQ(chart.zDistance(), -14.0F);
    EXPECT_EQ(reinitCount(), 11);
    plot.zoomIn();
    EXPECT_EQ(chart.zDistance(), -14.0F);
    EXPECT_EQ(reinitCount(), 11);

    for (int i = 0; i < 30; ++i)
        plot.zoomOut();
    EXPECT_EQ(chart.zDistance(), -34.0F);
    // Only 20 of the 30 steps fit between -14 and -34, so the count goes from 11 to 31.
    EXPECT_EQ(reinitCount(), 31);

    // The bound is tested before the step and the result is not clamped: -14.5 may still step, and
    // lands past the bound on -13.5.
    chart.setZDistance(-14.5F);
    plot.zoomIn();
    EXPECT_EQ(chart.zDistance(), -13.5F);
    plot.zoomIn();
    EXPECT_EQ(chart.zDistance(), -13.5F);

    // NaN compares false with either bound, so neither direction steps or redraws.
    chart.setZDistance(std::nanf(""));
    const int before = reinitCount();
    plot.zoomIn();
    plot.zoomOut();
    EXPECT_EQ(reinitCount(), before);
}

// A chart whose redraw fails on the first try.
class FailingRedraw : public ChartListener {
public:
    void chartAction(ChartAction action) override
    {
        // The count drops only on redraw requests, since && skips the decrement for other actions.
        // Once it is used up, redraws succeed.
        if (action == ChartAction::ReinitAndReset && failures-- > 0)
            throw std::runtime_error("no redraw");
    }
    int failures = 1;
};

TEST_F(CommandsTest, AFailedStepIsTakenBack)
{
    FailingRedraw failing;
    chart.addListener(&failing);
    plot.zoomIn();
    EXPECT_EQ(chart.zDistance(), -25.0F);
    // Two redraws: the one that failed at the new distance and the one after the distance was put
    // back.
    EXPECT_EQ(reinitCount(), 2);
    plot.zoomOut();
    EXPECT_EQ(chart.zDistance(), -26.0F);

    // A failure while taking the step back reaches the caller.
    failing.failures = 2;
    EXPECT_THROW(plot.zoomIn(), std::runtime_error);
    // The listener is a local and the chart belongs to the fixture, so it is taken off before it
    // goes out of scope.
    chart.removeListener(&failing);
}

TEST_F(CommandsTest, GridLinesAndPointSize)
{
    plot.showGridLines(false);
    EXPECT_EQ(chart.settings().graphForeColor, 0x00FFFFFFU);
    EXPECT_EQ(chart.gridLineControl(), GridLineControl::NoGrid);
    plot.showGridLines(true);
    EXPECT_EQ(chart.settings().graphForeColor, 0x00C0C0C0U);
    EXPECT_EQ(chart.gridLineControl(), GridLineControl::YPlusXAxis);
    EXPECT_EQ(reinitCount(), 2);

    const std::pair<int, ChartPointSize> sizes[] = {{0, ChartPointSize::Small},
                                                    {1, ChartPointSize::Medium},
                                                    {2, ChartPointSize::Large},
                                                    {3, ChartPointSize::Micro}};
    // Micro comes last on purpose: the loop over outside indices expects the chart to keep that
    // size.
    for (const auto& [index, size] : sizes) {
        plot.setPointSize(index);
        EXPECT_EQ(chart.pointSize(), size);
        EXPECT_EQ(plot.getPointSizeIndex(), index);
    }
    for (int outside : {4, -1}) {
        plot.setPointSize(outside);
        EXPECT_EQ(chart.pointSize(), ChartPointSize::Micro);
        // An index outside 0 to 3 is still remembered as given, although the chart's size stays.
        EXPECT_EQ(plot.getPointSizeIndex(), outside);
    }
    // Two grid line changes, four sizes and two outside indices make 8, so an outside index
    // redraws as well.
    EXPECT_EQ(reinitCount(), 8);
}

TEST_F(CommandsTest, DialogsOnlyOpen)
{
    plot.maximize();
    plot.showPrintDialog();
    plot.showExportDialog();
    // The full list is compared, which also shows that no dialog command asks for a redraw.
    EXPECT_EQ(chart.actions(),
              (std::vector<ChartAction>{ChartAction::Maximize, ChartAction::PrintDialog, ChartAction::ExportDialog}));
    EXPECT_EQ(chart.zDistance(), -25.0F);
    EXPECT_EQ(chart.gridLineControl(), GridLineControl::YPlusXAxis);
}

TEST(PlotObjectTest, DefaultAndCopies)
{
    const Plot unbound;
    EXPECT_EQ(unbound.getChart(), nullptr);
    EXPECT_EQ(unbound.getPointSizeIndex(), 1);
    EXPECT_EQ(unbound.getCountTotal(), 0);
    EXPECT_EQ(unbound.getMinK(), 0.0);
    EXPECT_EQ(unbound.getMaxK(), 0.0);

    ChartModel chart;
    Plot plot;
    plot = Plot(&chart);
    plot.setPointSize(2);
    const Plot copy = plot;
    // A copy points to the same chart rather than to one of its own, so the chart has to outlive
    // both plots.
    EXPECT_EQ(copy.getChart(), &chart);
    EXPECT_EQ(copy.getPointSizeIndex(), 2);
}

} // namespace
