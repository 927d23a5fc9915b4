// Building the graph: points, subsets, labels and the target outline.
#include "GraphFixture.h"
#include "model/MeasureWalk.h"
#include "support/ManyPairs.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

using Numbers = std::set<int>;

// Two receivers and two dipoles, all placed, without survey numbers.
class BuildTest : public GraphTest {
protected:
    void twoByTwo()
    {
        grid.addKelver(3, 5, {});
        grid.addKelver(8, 5, {});
        grid.addDipole(2, 12, 3, 12, {}, false);
        grid.addDipole(10, 12, 11, 12, {}, false);
    }
};

TEST_F(BuildTest, DipolesOuterReceiversInnerChannelOneThenTwo)
{
    twoByTwo();
    build();
    EXPECT_EQ(chart.pointCountWrites(), (std::vector<int>{8, 8}));
    EXPECT_EQ(chart.subsets(), 4);
    const char* starts[] = {"In:1, Kr:1-1, ", "In:1, Kr:1-2, ", "In:1, Kr:2-1, ", "In:1, Kr:2-2, ",
                            "In:2, Kr:1-1, ", "In:2, Kr:1-2, ", "In:2, Kr:2-1, ", "In:2, Kr:2-2, "};
    ASSERT_EQ(plot.getPoints().size(), 8U);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(chart.dataPointLabel(ReportPoints, i).startsWith(QLatin1String(starts[i])))
            << chart.dataPointLabel(ReportPoints, i).toStdString();
        EXPECT_EQ(plot.getPoints()[i].point.getLabel(), chart.dataPointLabel(ReportPoints, i));
    }
    EXPECT_EQ(plot.getCountTotal(), 8);

    // Chart axes of a report point: x, z (minus the pseudo-depth), -y.
    const MeasurePoint m(2, grid.getKelver(1), grid.getDipole(0), &grid);
    EXPECT_EQ(chart.xValue(ReportPoints, 3), m.getX());
    EXPECT_EQ(chart.yValue(ReportPoints, 3), m.getZ());
    EXPECT_EQ(chart.zValue(ReportPoints, 3), -m.getY());
    EXPECT_EQ(plot.getPoints()[3].absK, std::fabs(m.getK()));

    double smallest = 1e300, largest = 0;
    for (const GraphPoint& p : plot.getPoints()) {
        smallest = std::min(smallest, p.absK);
        largest = std::max(largest, p.absK);
    }
    EXPECT_EQ(plot.getMinK(), smallest);
    EXPECT_EQ(plot.getMaxK(), largest);
}

TEST_F(BuildTest, ElectrodeSubsetsInRecordOrderWithHints)
{
    twoByTwo();
    build();
    const Kelver r1 = grid.getKelver(0);
    const CurrentDipole d2 = grid.getDipole(1);
    // Receiver 1: P1 (3, 4), P2 (3, 5), P3 (4, 5) in grid units, 10 m apart.
    const std::vector<double> x = column(chart.xArray(), ReceiverElectrodes);
    const std::vector<double> z = column(chart.zArray(), ReceiverElectrodes);
    EXPECT_EQ(std::vector<double>(x.begin(), x.begin() + 3), (std::vector<double>{20, 20, 30}));
    EXPECT_EQ(std::vector<double>(z.begin(), z.begin() + 3), (std::vector<double>{-30, -40, -40}));
    EXPECT_EQ(chart.yValue(ReceiverElectrodes, 5), 0.0);
    EXPECT_EQ(labels(ReceiverElectrodes, 3), std::vector<QString>(3, r1.getHint()));
    EXPECT_EQ(chart.dataPointLabel(CurrentElectrodes, 2), d2.getHint());
    EXPECT_EQ(chart.dataPointLabel(CurrentElectrodes, 3), d2.getHint());
    EXPECT_EQ(chart.pointColor(ReceiverElectrodes, 0), 0xFF800000U);
    EXPECT_EQ(chart.pointColor(CurrentElectrodes, 3), 0xFF0000FFU);
    // Past its own six points subset 1 holds nulls in black.
    EXPECT_EQ(chart.xValue(ReceiverElectrodes, 6), chartNullValue);
    EXPECT_EQ(chart.pointColor(ReceiverElectrodes, 6), 0xFF000000U);
    EXPECT_EQ(chart.subsetPointType(0), 3);
    EXPECT_EQ(chart.subsetPointType(1), 11);
    EXPECT_EQ(chart.subsetForPointColors(2), 2);
    EXPECT_EQ(chart.subsetColor(TargetOutline), 0xFF808000U);
    EXPECT_EQ(chart.getComparisonSubsets(), 1);
    EXPECT_EQ(chart.actions().back(), ChartAction::ReinitAndReset);
}

// Each electrode is labelled with its own holder's hint, whether the holder has points plotted or
// not: holders that share no survey number, a removed one, and a selection past the bound.
TEST_F(BuildTest, ElectrodeHintsOfHoldersWithAndWithoutPoints)
{
    struct Case {
        const char* what;
        int filter;
        std::int64_t bound;
    };
    const Case cases[] = {
        {"every survey number", -1, defaultPlotBound},
        {"one survey number", 2, defaultPlotBound},
        {"a selection", -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        grid.addKelver(3, 5, {1});
        grid.addKelver(8, 5, {2});
        grid.addKelver(13, 5, {9});
        grid.addKelver(18, 5, {1, 2});
        grid.addDipole(2, 12, 3, 12, {9}, false);
        grid.addDipole(6, 12, 7, 12, {2}, false);
        grid.addDipole(10, 12, 11, 12, {5}, false);
        grid.addDipole(14, 12, 15, 12, {1, 2}, false);
        grid.removeKelver(1);
        grid.removeDipole(3);
        plot.setPlotBound(c.bound);
        build(c.filter);
        ASSERT_FALSE(plot.getPoints().empty());
        std::vector<QString> receiverHints, dipoleHints;
        for (const Kelver& k : grid.getKelvers()) {
            if (!k.isUnplaced())
                receiverHints.insert(receiverHints.end(), 3, k.getHint());
        }
        for (const CurrentDipole& d : grid.getDipoles()) {
            if (!d.isUnplaced())
                dipoleHints.insert(dipoleHints.end(), 2, d.getHint());
        }
        EXPECT_EQ(labels(ReceiverElectrodes, int(receiverHints.size())), receiverHints);
        EXPECT_EQ(labels(CurrentElectrodes, int(dipoleHints.size())), dipoleHints);
        // The labels are those of the survey built, until the next build: receivers moved since,
        // with points or without, keep their built hints.
        int x = 2;
        for (const Kelver& k : std::vector<Kelver>(grid.getKelvers())) {
            if (k.isUnplaced())
                continue;
            ASSERT_TRUE(grid.setNextKelverId(k.getId()));
            ASSERT_TRUE(grid.addKelver(x, 17, k.getSurveyNumbers()));
            x += 3;
        }
        EXPECT_EQ(labels(ReceiverElectrodes, int(receiverHints.size())), receiverHints);
        EXPECT_EQ(labels(CurrentElectrodes, int(dipoleHints.size())), dipoleHints);
    }
}

TEST_F(BuildTest, SurveyNumberFilter)
{
    struct Case {
        Numbers receiver, dipole;
        int filter;
        std::size_t points;
    };
    const Case cases[] = {
        {{1, 2}, {3}, -1, 0}, {{1, 2}, {2, 5}, -1, 2}, {{}, {}, -1, 2}, {{1}, {}, -1, 0},
        {{1, 2}, {2, 5}, 2, 2}, {{}, {}, 2, 0},        {{1, 2}, {2, 5}, 5, 0}, {{2}, {2}, -1, 2},
    };
    for (const Case& c : cases) {
        fresh();
        grid.addKelver(3, 5, c.receiver);
        grid.addDipole(2, 12, 3, 12, c.dipole, false);
        build(c.filter);
        EXPECT_EQ(plot.getPoints().size(), c.points) << "filter " << c.filter;
        // The first count is every combination, whatever passes.
        EXPECT_EQ(chart.pointCountWrites().front(), 2);
    }
}

// With every number shown, each dipole is paired with the receivers sharing one of its numbers
// (or with those of none when it has none), whatever numbers only the receivers carry; dipoles of
// equal sets apart from each other, and a removed one between them, count and list alike.
TEST_F(BuildTest, PairsWithNumbersOnlyReceiversCarry)
{
    const std::vector<Numbers> receivers = {{1, 2}, {9, 30}, {}, {2, 9}, {40, 41, 42}, {7}};
    const std::vector<Numbers> dipoles = {{2}, {}, {7, 50}, {9, 2}, {60}, {2}, {7, 50}, {}, {2, 9}, {1}};
    fresh();
    for (std::size_t r = 0; r < receivers.size(); ++r)
        grid.addKelver(2 + 3 * int(r), 5, receivers[r]);
    for (std::size_t d = 0; d < dipoles.size(); ++d)
        grid.addDipole(1 + 2 * int(d), 12, 2 + 2 * int(d), 12, dipoles[d], false);
    grid.removeDipole(3);
    for (int filter : {-1, 1, 2, 7, 9, 60, 99}) {
        SCOPED_TRACE(filter);
        build(filter);
        std::vector<std::pair<const CurrentDipole*, const Kelver*>> expected;
        for (const CurrentDipole& d : grid.getDipoles()) {
            for (const Kelver& k : grid.getKelvers()) {
                const bool listed = filter == -1 ? isListedPair(k.surveyNumbersRef(), d.surveyNumbersRef())
                                                 : k.surveyNumbersRef().count(filter) != 0 &&
                                                       d.surveyNumbersRef().count(filter) != 0;
                if (!d.isUnplaced() && listed) {
                    expected.emplace_back(&d, &k);
                    expected.emplace_back(&d, &k);
                }
            }
        }
        EXPECT_EQ(plot.getCountTotal(), std::int64_t(expected.size()));
        if (filter == -1)
            EXPECT_EQ(plot.getCountTotal(), countListedMeasurePoints(grid));
        const std::vector<GraphPoint>& points = plot.getPoints();
        ASSERT_EQ(points.size(), expected.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].point.getDipole()->getHint(), expected[i].first->getHint()) << "point " << i;
            EXPECT_EQ(points[i].point.getKelver()->getHint(), expected[i].second->getHint()) << "point " << i;
        }
    }
}

TEST_F(BuildTest, FirstCountIsEveryCombination)
{
    for (int i = 0; i < 4; ++i)
        grid.addKelver(2 + 3 * i, 5, {1});
    for (int j = 0; j < 3; ++j)
        grid.addDipole(2 + 3 * j, 12, 3 + 3 * j, 12, {2}, false);
    build();
    EXPECT_EQ(chart.pointCountWrites().front(), 24);
    EXPECT_TRUE(plot.getPoints().empty());
    EXPECT_EQ(plot.getMinK(), 999999999999.0);
    EXPECT_EQ(plot.getMaxK(), 0.0);
    EXPECT_EQ(chart.points(), 12);
}

TEST_F(BuildTest, RemovedHoldersArePassedOver)
{
    grid.addKelver(3, 5, {});
    grid.addKelver(8, 5, {});
    grid.addKelver(13, 5, {});
    grid.addDipole(2, 12, 3, 12, {}, false);
    grid.removeKelver(1);
    ASSERT_EQ(grid.getKelvers().size(), 3U);
    build();
    ASSERT_EQ(plot.getPoints().size(), 4U);
    EXPECT_EQ(plot.getPoints()[0].point.getKelver()->getId(), 2);
    EXPECT_EQ(plot.getPoints()[2].point.getKelver()->getId(), 3);
    EXPECT_EQ(labels(ReceiverElectrodes, 6),
              (std::vector<QString>{grid.getKelver(1).getHint(), grid.getKelver(1).getHint(),
                                    grid.getKelver(1).getHint(), grid.getKelver(2).getHint(),
                                    grid.getKelver(2).getHint(), grid.getKelver(2).getHint()}));
    EXPECT_EQ(chart.xValue(ReceiverElectrodes, 6), chartNullValue);
}

TEST_F(BuildTest, UnplacedElectrodesOfPartlyPlacedHoldersDrawNothing)
{
    ASSERT_TRUE(grid.placePotentialElectrodeFor(5, 1, 4, 4, {}));
    ASSERT_TRUE(grid.placeCurrentElectrodeFor(6, 9, ElectrodeType::CA, 7, {}, false));
    build();
    // Three receiver points, two dipole points: the places stay, only P1 and CA are drawn.
    EXPECT_EQ(chart.points(), 3);
    EXPECT_EQ(chart.xValue(ReceiverElectrodes, 0), 30.0);
    EXPECT_EQ(chart.zValue(ReceiverElectrodes, 0), -30.0);
    for (int p : {1, 2}) {
        EXPECT_EQ(chart.xValue(ReceiverElectrodes, p), chartNullValue);
        EXPECT_EQ(chart.yValue(ReceiverElectrodes, p), chartNullValue);
        EXPECT_EQ(chart.zValue(ReceiverElectrodes, p), chartNullValue);
    }
    EXPECT_FALSE(chart.dataPointLabel(ReceiverElectrodes, 2).isEmpty());
    EXPECT_EQ(chart.xValue(CurrentElectrodes, 0), 50.0);
    EXPECT_EQ(chart.xValue(CurrentElectrodes, 1), chartNullValue);
    EXPECT_EQ(chart.dataPointLabel(CurrentElectrodes, 1), grid.getDipole(0).getHint());
}

TEST_F(BuildTest, CurrentElectrodesAtInfinityHaveNoPoint)
{
    struct Case {
        double xB, yB;
        int points;
    };
    for (const Case c : {Case{99999999.0, 99999999.0, 1}, Case{500, 500, 2}, Case{9999.0, 3, 1}, Case{3, 9999.0, 1},
                         Case{9998.99, 9998.99, 2}}) {
        fresh();
        grid.addDipole(2, 2, c.xB, c.yB, {}, true);
        build();
        EXPECT_EQ(chart.points(), c.points) << c.xB << ", " << c.yB;
        EXPECT_EQ(Plot::isAtInfinity(grid.getDipole(0).getElectrode(1)), c.points == 1);
    }
}

TEST_F(BuildTest, InTargetCountWithInclusiveBoundsAndDarkerColour)
{
    grid.addKelver(3, 5, {});
    grid.addDipole(2, 12, 3, 12, {}, false);
    const MeasurePoint m(0, grid.getKelver(0), grid.getDipole(0), &grid);
    // A box of no size exactly at the first report point: on every face, so inside.
    target = Anomaly(m.getX(), m.getY(), 0, 0, 0, std::fabs(m.getZ()), 1);
    build();
    EXPECT_EQ(plot.getCountInTarget(), 1);
    EXPECT_TRUE(plot.getPoints()[0].inTarget);
    EXPECT_FALSE(plot.getPoints()[1].inTarget);
    const double k0 = plot.getPoints()[0].absK;
    const double k1 = plot.getPoints()[1].absK;
    EXPECT_EQ(chart.pointColor(ReportPoints, 0),
              Plot::toChartColor(Plot::valueToColor(k0, plot.getMinK(), plot.getMaxK(), 0.22F)));
    EXPECT_EQ(chart.pointColor(ReportPoints, 1),
              Plot::toChartColor(Plot::valueToColor(k1, plot.getMinK(), plot.getMaxK(), 0.5F)));
    EXPECT_EQ(chart.points(), 16);

    target.setShown(0);
    build();
    EXPECT_EQ(plot.getCountInTarget(), 0);
    EXPECT_FALSE(plot.getPoints()[0].inTarget);
    EXPECT_EQ(chart.pointColor(ReportPoints, 0),
              Plot::toChartColor(Plot::valueToColor(k0, plot.getMinK(), plot.getMaxK(), 0.5F)));
}

TEST_F(BuildTest, EmptySurveyAndTargetAlone)
{
    build();
    EXPECT_EQ(chart.pointCountWrites(), (std::vector<int>{0, 0}));
    EXPECT_EQ(chart.points(), 0);
    EXPECT_EQ(plot.getCountTotal(), 0);
    EXPECT_EQ(chart.actions().back(), ChartAction::ReinitAndReset);

    target = Anomaly(10, 20, 30, 40, 15, 5, 1);
    build();
    EXPECT_EQ(chart.points(), 16);
    EXPECT_EQ(chart.xValue(TargetOutline, 1), 40.0);
    EXPECT_EQ(chart.yValue(TargetOutline, 15), -20.0);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(chart.xValue(s, 0), chartNullValue) << s;
    EXPECT_TRUE(chart.dataPointLabel(TargetOutline, 0).isEmpty());
    EXPECT_EQ(chart.pointColor(TargetOutline, 0), 0U);
}

TEST_F(BuildTest, ReceiversWithoutDipoles)
{
    grid.addKelver(3, 5, {});
    grid.addKelver(8, 5, {});
    build();
    EXPECT_EQ(chart.points(), 6);
    target.setShown(1);
    build();
    EXPECT_EQ(chart.points(), 16);
}

TEST_F(BuildTest, SubsetsOfDifferentSizes)
{
    for (int i = 0; i < 4; ++i)
        grid.addKelver(2 + 3 * i, 5, {});
    grid.addDipole(2, 12, 3, 12, {}, false);
    grid.addDipole(6, 12, 99999999.0, 99999999.0, {}, true);
    grid.addDipole(10, 12, 11, 12, {}, false);
    build();
    EXPECT_EQ(chart.points(), 24);
    EXPECT_EQ(plot.getPoints().size(), 24U);
    for (int p = 12; p < 24; ++p) {
        EXPECT_EQ(chart.xValue(ReceiverElectrodes, p), chartNullValue);
        EXPECT_EQ(chart.pointColor(ReceiverElectrodes, p), 0xFF000000U);
    }
    EXPECT_NE(chart.xValue(CurrentElectrodes, 4), chartNullValue);
    EXPECT_EQ(chart.xValue(CurrentElectrodes, 5), chartNullValue);
    EXPECT_EQ(chart.pointColor(CurrentElectrodes, 5), 0xFF000000U);
    EXPECT_EQ(column(chart.xArray(), TargetOutline), std::vector<double>(24, chartNullValue));
}

TEST_F(BuildTest, BuildsDoNotAccumulateAndPointsOutliveTheModel)
{
    twoByTwo();
    target = Anomaly(0, 0, 200, 200, 100, 0, 1);
    build();
    const std::vector<GraphPoint> first = plot.getPoints();
    const int inTarget = plot.getCountInTarget();
    build();
    ASSERT_EQ(plot.getPoints().size(), first.size());
    EXPECT_EQ(plot.getCountInTarget(), inTarget);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(plot.getPoints()[i].absK, first[i].absK);
        EXPECT_EQ(plot.getPoints()[i].point.getLabel(), first[i].point.getLabel());
    }
    fresh();
    EXPECT_EQ(plot.getPoints()[7].point.getKelver()->getId(), 2);
    EXPECT_EQ(plot.getPoints()[7].point.getDipole()->getId(), 2);
}

// A build writes its point list again in place only when nothing else holds it.
TEST_F(BuildTest, CopiesOfTheGraphAndItsChartKeepTheirPointsThroughTheNextBuild)
{
    twoByTwo();
    build();
    const Plot copy = plot;
    const ChartModel chartCopy = chart;
    const std::vector<QString> builtLabels = labels(ReportPoints, 8);
    fresh();
    grid.addKelver(4, 6, {});
    grid.addDipole(1, 14, 2, 14, {}, false);
    build();
    ASSERT_EQ(plot.getPoints().size(), 2U);
    ASSERT_EQ(copy.getPoints().size(), 8U);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(copy.getPoints()[std::size_t(i)].point.getLabel(), builtLabels[std::size_t(i)]);
        EXPECT_EQ(chartCopy.dataPointLabel(ReportPoints, i), builtLabels[std::size_t(i)]);
    }
    // With no copy left the list is written again: the new survey's points only.
    build();
    ASSERT_EQ(plot.getPoints().size(), 2U);
    EXPECT_EQ(plot.getPoints()[1].point.getLabel(), chart.dataPointLabel(ReportPoints, 1));
}

TEST_F(BuildTest, SetupFollowsTheRenderEngine)
{
    chart.setDxAvailable(true);
    build();
    EXPECT_FALSE(pointSizeBar.visible);
    EXPECT_FALSE(gridButton.enabled);
    EXPECT_EQ(chart.settings().renderEngine, renderDirect3D);
    EXPECT_EQ(chart.settings().graphBackColor, 0xFFEAEAEAU);

    chart.setDxAvailable(false);
    build();
    EXPECT_TRUE(pointSizeBar.visible);
    EXPECT_TRUE(pointSizeBar.enabled);
    EXPECT_TRUE(gridButton.visible);
    EXPECT_TRUE(gridButton.enabled);
    EXPECT_EQ(chart.settings().renderEngine, renderGdiPlus);
}

TEST_F(BuildTest, SetupWritesItsConfigurationAgain)
{
    chart.settings().mainTitle = QStringLiteral("form title");
    chart.settings().showLegend = true;
    plot.showGridLines(false);
    chart.setZDistance(-20.0F);
    plot.setPointSize(2);
    build();
    const ChartSettings& s = chart.settings();
    EXPECT_TRUE(s.mainTitle.isEmpty());
    EXPECT_TRUE(s.subTitle.isEmpty());
    EXPECT_FALSE(s.showLegend);
    EXPECT_EQ(s.graphForeColor, 0xFFC0C0C0U);
    EXPECT_EQ(s.nullDataValueX, 33554432.0);
    EXPECT_EQ(s.nullDataValueY, 33554432.0);
    EXPECT_EQ(s.nullDataValueZ, 33554432.0);
    EXPECT_EQ(s.xAxisLabel, QStringLiteral("X [m]"));
    EXPECT_EQ(s.yAxisLabel, QStringLiteral("Report point [m]"));
    EXPECT_EQ(s.zAxisLabel, QStringLiteral("Y [m]"));
    EXPECT_TRUE(s.allowDataHotSpots);
    EXPECT_TRUE(s.invertedZAxis);
    // The user's view survives a rebuild.
    EXPECT_EQ(chart.gridLineControl(), GridLineControl::NoGrid);
    EXPECT_EQ(chart.zDistance(), -20.0F);
    EXPECT_EQ(chart.pointSize(), ChartPointSize::Large);
}

TEST_F(BuildTest, PointSizeOutsideTheRangeIsLeftAlone)
{
    plot.setPointSize(3);
    plot.setPointSize(7);
    build();
    EXPECT_EQ(chart.pointSize(), ChartPointSize::Micro);
    EXPECT_EQ(plot.getPointSizeIndex(), 7);
}

// The channel of a measure point, as its label names it ("Kr:7-2, ": receiver 7, channel 2).
int channelOf(const MeasurePoint& m)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Kr:\\d+-(\\d), ")).match(m.getLabel());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// How many plotted points each receiver and each dipole has, by record, and each channel.
struct Shares {
    std::vector<int> receivers;
    std::vector<int> dipoles;
    int channels[2] = {0, 0};
};
Shares sharesOf(const Plot& plot, const KelverGrid& grid)
{
    std::map<int, std::size_t> receiverAt, dipoleAt;
    for (int i = 0; i < grid.getKelverCount(); ++i)
        receiverAt[grid.getKelver(i).getId()] = std::size_t(i);
    for (int j = 0; j < grid.getDipoleCount(); ++j)
        dipoleAt[grid.getDipole(j).getId()] = std::size_t(j);
    Shares shares;
    shares.receivers.assign(std::size_t(grid.getKelverCount()), 0);
    shares.dipoles.assign(std::size_t(grid.getDipoleCount()), 0);
    for (const GraphPoint& p : plot.getPoints()) {
        ++shares.receivers[receiverAt.at(p.point.getKelver()->getId())];
        ++shares.dipoles[dipoleAt.at(p.point.getDipole()->getId())];
        const int channel = channelOf(p.point);
        if (channel == 1 || channel == 2)
            ++shares.channels[channel - 1];
    }
    return shares;
}

// 2000 receivers and 2000 dipoles on one survey number, 16 times the bound: the plotted selection
// has as many points of each channel, of each receiver and of each dipole, and the header and the
// counts say how many there are in all.
TEST_F(BuildTest, ASurveyPastTheBoundPlotsASelectionAndSaysSo)
{
    grid = surveyOfManyPairs(2000, 2000);
    build();
    EXPECT_EQ(plot.getCountTotal(), 8'000'000);
    EXPECT_EQ(plot.getCountPlotted(), 500'000);
    ASSERT_EQ(plot.getPoints().size(), 500'000U);
    EXPECT_EQ(chart.header(), QStringLiteral("The graph shows 500000 of 8000000 measure points."));
    EXPECT_EQ(chart.points(), 500'000);
    const Shares shares = sharesOf(plot, grid);
    EXPECT_EQ(shares.channels[0], 250'000);
    EXPECT_EQ(shares.channels[1], 250'000);
    EXPECT_EQ(*std::min_element(shares.receivers.begin(), shares.receivers.end()), 250);
    EXPECT_EQ(*std::max_element(shares.receivers.begin(), shares.receivers.end()), 250);
    EXPECT_EQ(*std::min_element(shares.dipoles.begin(), shares.dipoles.end()), 250);
    EXPECT_EQ(*std::max_element(shares.dipoles.begin(), shares.dipoles.end()), 250);
    for (std::size_t i : {std::size_t(0), std::size_t(1), std::size_t(124'999), std::size_t(499'999)})
        EXPECT_EQ(chart.dataPointLabel(ReportPoints, int(i)), plot.getPoints()[i].point.getLabel()) << i;

    // Within the bound everything is plotted and the header goes.
    grid = surveyOfManyPairs(3, 2);
    build();
    EXPECT_EQ(plot.getCountPlotted(), 12);
    EXPECT_TRUE(chart.header().isEmpty());
}

// A selection stands for the survey at any ratio of its points to the bound, exact multiples
// included: both channels of each pair taken, every receiver and every dipole within two points
// of its share, in the walk's order.
TEST_F(BuildTest, ASelectionKeepsEveryHolderAndBothChannelsAtAnyRatio)
{
    // 32 receivers by 24 dipoles: 1536 report points.
    grid = surveyOfManyPairs(32, 24);
    struct Case {
        int ratio;
        std::int64_t bound;
    };
    for (const Case c : {Case{2, 768}, Case{4, 384}, Case{5, 307}, Case{16, 96}}) {
        SCOPED_TRACE(c.ratio);
        plot.setPlotBound(c.bound);
        build();
        ASSERT_EQ(plot.getCountTotal(), 1536);
        ASSERT_EQ(plot.getCountPlotted(), c.bound);
        const Shares shares = sharesOf(plot, grid);
        EXPECT_LE(std::abs(shares.channels[0] - shares.channels[1]), int(c.bound % 2));
        for (std::size_t r = 0; r < shares.receivers.size(); ++r)
            EXPECT_NEAR(shares.receivers[r], double(c.bound) / 32, 2.0) << "receiver " << r;
        for (std::size_t d = 0; d < shares.dipoles.size(); ++d)
            EXPECT_NEAR(shares.dipoles[d], double(c.bound) / 24, 2.0) << "dipole " << d;
        // In the walk's order, none twice.
        std::vector<std::tuple<int, int, int>> order;
        for (const GraphPoint& p : plot.getPoints())
            order.emplace_back(p.point.getDipole()->getId(), p.point.getKelver()->getId(), channelOf(p.point));
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        EXPECT_EQ(std::adjacent_find(order.begin(), order.end()), order.end());
    }
}

} // namespace

namespace {

// Four receivers and three dipoles, every pair listed: 24 report points; a low bound makes the
// graph plot a selection of them.
class SelectionTest : public GraphTest {
protected:
    SelectionTest()
    {
        for (int i = 0; i < 4; ++i)
            grid.addKelver(2 + 4 * i, 5, {1});
        for (int j = 0; j < 3; ++j)
            grid.addDipole(2 + 5 * j, 12, 3 + 5 * j, 12, {1}, false);
        build();
        for (const GraphPoint& p : plot.getPoints())
            every.push_back(p.point.getLabel().toStdString());
    }
    std::vector<std::string> plottedLabels() const
    {
        std::vector<std::string> texts;
        for (const GraphPoint& p : plot.getPoints())
            texts.push_back(p.point.getLabel().toStdString());
        return texts;
    }
    std::vector<std::string> labelsAt(const std::vector<std::size_t>& indices) const
    {
        std::vector<std::string> texts;
        for (std::size_t i : indices)
            texts.push_back(every.at(i));
        return texts;
    }
    // The labels of every report point, in the walk's order.
    std::vector<std::string> every;
};

// Pairs, both of their points, spread over the dipoles and the receivers in the walk's order; an
// odd bound cuts the last pair to its first channel.
TEST_F(SelectionTest, PairsEvenlySpreadInTheWalksOrder)
{
    struct Case {
        std::int64_t bound;
        std::vector<std::size_t> plotted;
        const char* header;
    };
    const Case cases[] = {
        {24, {}, ""},
        {100, {}, ""},
        {8, {0, 1, 6, 7, 10, 11, 20, 21}, "The graph shows 8 of 24 measure points."},
        {7, {0, 1, 6, 7, 10, 11, 20}, "The graph shows 7 of 24 measure points."},
        {23, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
         "The graph shows 23 of 24 measure points."},
        {1, {4}, "The graph shows 1 of 24 measure points."},
    };
    ASSERT_EQ(every.size(), 24U);
    for (const Case& c : cases) {
        plot.setPlotBound(c.bound);
        build();
        SCOPED_TRACE(c.bound);
        EXPECT_EQ(plottedLabels(), c.plotted.empty() ? every : labelsAt(c.plotted));
        EXPECT_EQ(plot.getCountTotal(), 24);
        EXPECT_EQ(chart.header(), QString::fromLatin1(c.header));
        // The chart holds what is plotted and labels it.
        for (std::size_t i = 0; i < plot.getPoints().size(); ++i)
            EXPECT_EQ(chart.dataPointLabel(ReportPoints, int(i)), plot.getPoints()[i].point.getLabel());
        EXPECT_EQ(chart.xValue(ReportPoints, int(plot.getPoints().size())), chartNullValue);
    }
}

// The points inside the shown target box are all plotted when they fit, and the rest of the bound
// goes evenly to the others; when they do not fit, the selection is even over all. The in-target
// count is of the whole survey either way.
TEST_F(SelectionTest, PointsInTheTargetBoxAreKeptWhenTheyFit)
{
    // Report points 0 to 5, 8 and 9 lie less than 56 m along X.
    target = Anomaly(0, 0, 56, 100, 100, 0, 1);
    plot.setPlotBound(1000);
    build();
    std::vector<std::size_t> inside, outside;
    for (std::size_t i = 0; i < plot.getPoints().size(); ++i)
        (plot.getPoints()[i].inTarget ? inside : outside).push_back(i);
    ASSERT_EQ(inside, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 8, 9}));

    struct Case {
        std::int64_t bound;
        // The others plotted, by their place among the others.
        std::vector<std::size_t> others;
        bool keepsTheBox;
    };
    const Case cases[] = {
        {12, {0, 1, 14, 15}, true},
        {10, {0, 1}, true},
        {8, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        plot.setPlotBound(c.bound);
        build();
        std::vector<std::size_t> expected = inside;
        for (std::size_t o : c.others)
            expected.push_back(outside.at(o));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(plottedLabels(), labelsAt(expected));
        EXPECT_EQ(plot.getCountInTarget(), 8);
        EXPECT_EQ(plot.getCountTotal(), 24);
        for (const GraphPoint& p : plot.getPoints())
            EXPECT_EQ(p.inTarget, p.point.getX() <= 56.0);
    }

    // Six places for eight points inside: three pairs of all, inside or not.
    plot.setPlotBound(6);
    build();
    EXPECT_EQ(plottedLabels(), labelsAt({0, 1, 12, 13, 22, 23}));
    EXPECT_EQ(plot.getCountInTarget(), 8);
    EXPECT_EQ(plot.getCountTotal(), 24);
}

// Past the bound the points inside the box are counted without making their measure points: the
// count is the one the measure points give, poles and partly placed holders included.
TEST_F(SelectionTest, TheInTargetCountOfASelectionIsTheMeasurePointsOne)
{
    grid.addDipole(4, 15, 99999999.0, 99999999.0, {1}, true);
    grid.addDipole(6, 16, 500, 3, {1}, true);
    ASSERT_TRUE(grid.placePotentialElectrodeFor(7, 1, 14, 9, {1}));
    for (const Anomaly& box : {Anomaly(0, 0, 56, 100, 100, 0, 1), Anomaly(30, 60, 60, 20, 10, 20, 1)}) {
        target = box;
        long long expected = 0, total = 0;
        forEachMeasurePoint(grid, [&](const MeasurePoint& m, int) {
            ++total;
            expected += target.contains(m.getX(), m.getY(), m.getZ()) ? 1 : 0;
        });
        ASSERT_GT(expected, 0);
        ASSERT_LT(expected, total);
        plot.setPlotBound(5);
        build();
        EXPECT_EQ(plot.getCountTotal(), total);
        EXPECT_EQ(plot.getCountInTarget(), expected);
        plot.setPlotBound(1000);
        build();
        EXPECT_EQ(plot.getCountInTarget(), expected);
    }
}

// Each plotted point holds, to the last bit, the values its measure point has built alone, poles
// and partly placed holders included; the chart draws them as x, minus z and y.
TEST_F(SelectionTest, PlottedValuesAreTheMeasurePointsOwn)
{
    grid.addDipole(4, 15, 99999999.0, 99999999.0, {1}, true);
    grid.addDipole(6, 16, 500, 3, {1}, true);
    ASSERT_TRUE(grid.placePotentialElectrodeFor(7, 1, 14, 9, {1}));
    build();
    std::vector<MeasurePoint> alone;
    forEachMeasurePoint(grid, [&](const MeasurePoint& m, int) { alone.push_back(m); });
    ASSERT_EQ(plot.getPoints().size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        const MeasurePoint& p = plot.getPoints()[i].point;
        EXPECT_EQ(p.getX(), alone[i].getX()) << i;
        EXPECT_EQ(p.getY(), alone[i].getY()) << i;
        EXPECT_EQ(p.getZ(), alone[i].getZ()) << i;
        EXPECT_EQ(p.getK(), alone[i].getK()) << i;
        EXPECT_EQ(p.getLabel(), alone[i].getLabel()) << i;
        EXPECT_EQ(chart.xValue(ReportPoints, int(i)), alone[i].getX()) << i;
        EXPECT_EQ(chart.yValue(ReportPoints, int(i)), alone[i].getZ()) << i;
        EXPECT_EQ(chart.zValue(ReportPoints, int(i)), -alone[i].getY()) << i;
    }
}

// A survey-number filter counts and selects among the points it lets through.
TEST_F(SelectionTest, TheFilterCountsWhatItLetsThrough)
{
    grid.addKelver(2, 8, {2});
    grid.addDipole(2, 17, 3, 17, {2}, false);
    plot.setPlotBound(3);
    for (const auto& [filter, total] : {std::pair{-1, 26}, std::pair{1, 24}, std::pair{2, 2}, std::pair{7, 0}}) {
        build(filter);
        EXPECT_EQ(plot.getCountTotal(), total) << filter;
        EXPECT_EQ(plot.getCountPlotted(), std::min<std::int64_t>(total, 3)) << filter;
    }
}

// Past the bound the points inside the box are found among the pairs the filter lets through,
// each dipole with its own receivers: the selection keeps the very points that a graph of every
// point marks inside, edges included, and counts them alike when they do not fit.
TEST_F(SelectionTest, TheSelectionKeepsThePointsInsideUnderAFilter)
{
    grid.addKelver(9, 2, {2});
    grid.addKelver(15, 8, {1, 2});
    grid.addKelver(3, 17, {3});
    grid.addDipole(6, 3, 7, 3, {2}, false);
    grid.addDipole(14, 16, 99999999.0, 99999999.0, {1, 2}, true);
    grid.addDipole(9, 9, 9, 10, {1, 3}, false);
    // A box of no width through a report point: the point lies on its edges.
    target = Anomaly(0, 0, 200, 200, 100, 0, 1);
    plot.setPlotBound(1'000'000);
    build();
    const MeasurePoint& onEdge = plot.getPoints().at(7).point;
    const Anomaly boxes[] = {
        Anomaly(0, 0, 56, 100, 100, 0, 1),
        Anomaly(30, 60, 60, 20, 10, 20, 1),
        Anomaly(70, 0, 200, 200, 100, 0, 1),
        Anomaly(onEdge.getX(), onEdge.getY(), 0, 0, 0, std::fabs(onEdge.getZ()), 1),
    };
    for (const Anomaly& box : boxes) {
        target = box;
        for (int filter : {-1, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "box at " << box.getX() << ", " << box.getY() << ", filter " << filter);
            plot.setPlotBound(1'000'000);
            build(filter);
            std::vector<std::string> inside;
            for (const GraphPoint& p : plot.getPoints())
                if (p.inTarget)
                    inside.push_back(p.point.getLabel().toStdString());
            const std::int64_t total = plot.getCountTotal();
            ASSERT_EQ(plot.getCountInTarget(), std::int64_t(inside.size()));
            if (inside.empty() || std::int64_t(inside.size()) + 2 >= total)
                continue;
            for (const std::int64_t bound : {std::int64_t(inside.size()) + 2, std::int64_t(inside.size()) - 1}) {
                SCOPED_TRACE(bound);
                plot.setPlotBound(bound);
                build(filter);
                EXPECT_EQ(plot.getCountInTarget(), std::int64_t(inside.size()));
                EXPECT_EQ(plot.getCountTotal(), total);
                std::vector<std::string> kept;
                for (const GraphPoint& p : plot.getPoints())
                    if (p.inTarget)
                        kept.push_back(p.point.getLabel().toStdString());
                if (bound >= std::int64_t(inside.size())) {
                    EXPECT_EQ(kept, inside);
                    EXPECT_EQ(plot.getCountPlotted(), bound);
                }
            }
        }
    }
}

// A click on an electrode relates the plotted points measured with its holder, and a click on a
// plotted point names its own measure point.
TEST_F(SelectionTest, ClicksActOnWhatIsPlotted)
{
    plot.setPlotBound(7);
    build();
    const std::size_t plotted[] = {0, 1, 6, 7, 10, 11, 20};
    ASSERT_EQ(plot.getPoints().size(), std::size(plotted));
    plot.highlightPoint(ReceiverElectrodes, 3, target, grid);
    const int second = grid.getKelver(1).getId();
    for (std::size_t i = 0; i < plot.getPoints().size(); ++i) {
        const GraphPoint& p = plot.getPoints()[i];
        const float lightness = p.point.getKelver()->getId() == second ? 0.4F : 0.9F;
        EXPECT_EQ(chart.pointColor(ReportPoints, int(i)),
                  Plot::valueToColor(p.absK, plot.getMinK(), plot.getMaxK(), lightness))
            << i;
        EXPECT_EQ(plot.getPointLabel(ReportPoints, int(i)).toStdString(),
                  every.at(plotted[i]));
    }
}

} // namespace
