// Clicks on the graph: hot spots and highlighting.
#include "GraphFixture.h"

#include <stdexcept>

namespace {

// Red sits in the low byte and blue in the third, so 0x0000FF is red and 0x800000 is navy.
constexpr std::uint32_t aqua = 0xFFFF00;
constexpr std::uint32_t navy = 0x800000;
constexpr std::uint32_t purple = 0x800080;
constexpr std::uint32_t red = 0x0000FF;

// Receivers 1 and 2; dipole 1, a pole 2 with CB at infinity, dipole 3.
class HighlightTest : public GraphTest {
protected:
    // Point indices follow from this order. Each receiver has three points in its series (0 to 2,
    // 3 to 5); the current series holds dipole 1 at 0 and 1, the pole at 2 and dipole 3 at 3 and
    // 4. The three sources and two receivers give 12 report points.
    HighlightTest()
    {
        grid.addKelver(3, 5, {});
        grid.addKelver(8, 5, {});
        grid.addDipole(2, 12, 3, 12, {}, false);
        grid.addDipole(6, 12, 99999999.0, 99999999.0, {}, true);
        grid.addDipole(10, 12, 11, 12, {}, false);
        build();
        // Drops the actions recorded by the build, so a test sees only those its clicks cause.
        chart.clearActions();
    }
    // Expected colour of report point i on the plot's own K range. Only the lightness tells the
    // states apart: 0.9 for unrelated points, 0.4 for related ones and 0.22 for related ones
    // inside a shown target.
    std::uint32_t shade(std::size_t i, float lightness) const
    {
        return Plot::valueToColor(plot.getPoints()[i].absK, plot.getMinK(), plot.getMaxK(), lightness);
    }
    std::vector<std::uint32_t> colours(int subset, int count) const
    {
        std::vector<std::uint32_t> c;
        for (int i = 0; i < count; ++i)
            c.push_back(chart.pointColor(subset, i));
        return c;
    }
};

TEST_F(HighlightTest, ReceiverClickLightsItsReportPointsAndElectrodes)
{
    const std::vector<std::uint32_t> currentBefore = colours(CurrentElectrodes, 5);
    // Index 4 lies in the second group of three, so the click means receiver 2.
    plot.highlightPoint(ReceiverElectrodes, 4, target, grid);
    // Receiver 2 was measured in points 2, 3 of every dipole (four points a dipole).
    for (std::size_t i = 0; i < plot.getPoints().size(); ++i) {
        const bool related = i % 4 >= 2;
        EXPECT_EQ(chart.pointColor(ReportPoints, int(i)), shade(i, related ? 0.4F : 0.9F)) << i;
    }
    EXPECT_EQ(colours(ReceiverElectrodes, 6), (std::vector<std::uint32_t>{navy, navy, navy, aqua, aqua, aqua}));
    EXPECT_EQ(colours(CurrentElectrodes, 5), currentBefore);
    // One click asks for exactly one redraw, however many points it recolours.
    EXPECT_EQ(chart.actions(), std::vector<ChartAction>{ChartAction::ReinitAndReset});
}

TEST_F(HighlightTest, EitherElectrodeOfADipoleLightsBoth)
{
    for (int clicked : {3, 4}) {
        plot.highlightPoint(CurrentElectrodes, clicked, target, grid);
        // CA, CB of dipole 1; CA of the pole; CA, CB of dipole 3.
        EXPECT_EQ(colours(CurrentElectrodes, 5), (std::vector<std::uint32_t>{red, red, red, purple, purple}))
            << clicked;
        // Dipole 3 owns the last four report points, 8 to 11.
        for (std::size_t i = 0; i < plot.getPoints().size(); ++i)
            EXPECT_EQ(chart.pointColor(ReportPoints, int(i)), shade(i, i >= 8 ? 0.4F : 0.9F)) << i;
    }
    // The pole's single point counts once, so the dipole before it keeps its own.
    plot.highlightPoint(CurrentElectrodes, 2, target, grid);
    EXPECT_EQ(colours(CurrentElectrodes, 5), (std::vector<std::uint32_t>{red, red, purple, red, red}));
    plot.highlightPoint(CurrentElectrodes, 0, target, grid);
    EXPECT_EQ(colours(CurrentElectrodes, 5), (std::vector<std::uint32_t>{purple, purple, red, red, red}));
}

TEST_F(HighlightTest, TheOtherKindKeepsItsColours)
{
    plot.highlightPoint(ReceiverElectrodes, 0, target, grid);
    plot.highlightPoint(CurrentElectrodes, 0, target, grid);
    // The later click on a current electrode leaves receiver 1 lit from the click before: each
    // electrode kind holds its own highlight.
    EXPECT_EQ(colours(ReceiverElectrodes, 6), (std::vector<std::uint32_t>{aqua, aqua, aqua, navy, navy, navy}));
}

TEST_F(HighlightTest, ReportPointsAndOutlineChangeNothing)
{
    target = Anomaly(0, 0, 100, 100, 100, 0, 1);
    build();
    chart.clearActions();
    const std::vector<std::uint32_t> before = chart.colorArray();
    plot.highlightPoint(ReportPoints, 1, target, grid);
    plot.highlightPoint(TargetOutline, 1, target, grid);
    // The whole colour array is compared, so a change in any series would show.
    EXPECT_EQ(chart.colorArray(), before);
    EXPECT_TRUE(chart.actions().empty());
    EXPECT_EQ(plot.getPointLabel(ReportPoints, 1), plot.getPoints()[1].point.getLabel());
    EXPECT_TRUE(plot.getPointLabel(TargetOutline, 1).isEmpty());
}

TEST_F(HighlightTest, InsideTheShownTargetRelatedPointsAreDarker)
{
    target = Anomaly(0, 0, 1000, 1000, 1000, 0, 1);
    build();
    // All 12 points must count as inside the target, otherwise the 0.22 shade expected below would
    // not apply.
    ASSERT_EQ(plot.getCountInTarget(), 12);
    plot.highlightPoint(ReceiverElectrodes, 0, target, grid);
    EXPECT_EQ(chart.pointColor(ReportPoints, 0), shade(0, 0.22F));
    // Point 2 is inside the target too, but belongs to receiver 2, so it gets the pale shade:
    // being in the target darkens related points only.
    EXPECT_EQ(chart.pointColor(ReportPoints, 2), shade(2, 0.9F));
    // The show flag is read at the click.
    target.setShown(0);
    // There is no rebuild between hiding the target and this click, yet the related shade goes
    // from 0.22 to 0.4.
    plot.highlightPoint(ReceiverElectrodes, 0, target, grid);
    EXPECT_EQ(chart.pointColor(ReportPoints, 0), shade(0, 0.4F));
}

TEST_F(HighlightTest, IndexBeyondTheElectrodesColoursEveryoneAsOthers)
{
    plot.highlightPoint(ReceiverElectrodes, 40, target, grid);
    EXPECT_EQ(colours(ReceiverElectrodes, 6), std::vector<std::uint32_t>(6, navy));
    // Its label is empty: it relates no report point.
    for (std::size_t i = 0; i < plot.getPoints().size(); ++i)
        EXPECT_EQ(chart.pointColor(ReportPoints, int(i)), shade(i, 0.9F)) << i;
}

TEST_F(HighlightTest, WithoutReportPointsOnlyTheElectrodesChange)
{
    // This build leaves no report points, so the clicked dipole has to be found from the
    // electrodes alone.
    build(77);
    ASSERT_TRUE(plot.getPoints().empty());
    plot.highlightPoint(CurrentElectrodes, 4, target, grid);
    EXPECT_EQ(colours(CurrentElectrodes, 5), (std::vector<std::uint32_t>{red, red, red, purple, purple}));
}

TEST_F(HighlightTest, RebuildRestoresTheBuildColours)
{
    build();
    const std::vector<std::uint32_t> built = chart.colorArray();
    plot.highlightPoint(ReceiverElectrodes, 0, target, grid);
    // Makes sure the click did change colours; without it the last comparison could pass with
    // nothing to restore.
    EXPECT_NE(chart.colorArray(), built);
    build();
    EXPECT_EQ(chart.colorArray(), built);
}

} // namespace
