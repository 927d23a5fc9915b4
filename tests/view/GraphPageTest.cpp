// The graph page's tool bar and commands.
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "support/ScriptedPrompt.h"
#include "view/GraphPage.h"
#include "view/GraphView.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

namespace {

// Receivers with survey numbers {10, 2} and {2}, one dipole with {2, 10}.
class GraphPageTest : public ::testing::Test {
protected:
    // The graphics check comes before the survey is set, so a skipped test never hands the page a
    // survey.
    void SetUp() override
    {
        grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 20, 20});
        grid.addKelver(5, 5, {10, 2});
        grid.addKelver(9, 5, {2});
        grid.addDipole(12, 14, 13, 14, {2, 10}, false);
        page.resize(1000, 600);
        // The view may have no graphics before it first draws, so a small picture is rendered
        // before the test gives up.
        if (!page.view()->hasGraphics())
            page.view()->renderImage(QSize(64, 64));
        if (!page.view()->hasGraphics())
            GTEST_SKIP() << "no OpenGL context";
        // The page gets pointers: tests change grid and target in place afterwards, and the page
        // sees the change at its next rebuild.
        page.setSurvey(&grid, &target);
    }
    QStringList items() const
    {
        QStringList texts;
        for (int i = 0; i < page.surveyNumberList()->count(); ++i)
            texts << page.surveyNumberList()->itemText(i);
        return texts;
    }

    // Members are destroyed in reverse order, so the page goes first, while the grid and target it
    // points to still exist. Keep it declared last.
    ScriptedPrompt prompt;
    KelverGrid grid;
    Anomaly target;
    GraphPage page;
};

TEST_F(GraphPageTest, ShowingThePageRebuildsTheListThenTheGraph)
{
    EXPECT_EQ(page.inTargetText()->text(), QStringLiteral("0"));
    page.pageShown();
    // The numbers are sorted by value, as text "10" would come before "2", and each is listed once
    // however many holders carry it.
    EXPECT_EQ(items(), (QStringList{"All", "2", "10"}));
    EXPECT_EQ(page.surveyNumberList()->currentText(), QStringLiteral("All"));
    // A receiver and a dipole that share a survey number give two report points: two receivers
    // with one dipole make 4.
    EXPECT_EQ(page.graph().getCountTotal(), 4);
    EXPECT_EQ(page.inTargetText()->text(), QString(26, QLatin1Char(' ')));

    // Typing a number rebuilds at once, and the choice stays while the number is in use.
    page.surveyNumberList()->setEditText(QStringLiteral("10"));
    // Only the first receiver shares number 10 with the dipole, which leaves one pair and 2
    // points.
    EXPECT_EQ(page.graph().getCountTotal(), 2);
    page.pageShown();
    EXPECT_EQ(page.surveyNumberList()->currentText(), QStringLiteral("10"));
    EXPECT_EQ(page.graph().getCountTotal(), 2);

    // "02" filters as the number 2, which both receivers carry, hence 4 points. The rebuilt list
    // holds "2" but not "02", so the choice falls back to "All".
    page.surveyNumberList()->setEditText(QStringLiteral("02"));
    EXPECT_EQ(page.graph().getCountTotal(), 4);
    page.pageShown();
    EXPECT_EQ(page.surveyNumberList()->currentText(), QStringLiteral("All"));
}

TEST_F(GraphPageTest, AFilterThatIsNoNumberIsReportedAndChangesNothing)
{
    page.pageShown();
    // The size is changed first so that the last check can tell a kept setting from a reset one.
    page.pointSizeBar()->setValue(0);
    page.surveyNumberList()->setEditText(QStringLiteral("-"));
    ASSERT_EQ(prompt.messages.size(), 1U);
    EXPECT_EQ(prompt.messages.front(), QStringLiteral("'-' is not a valid integer value"));
    EXPECT_EQ(page.graph().getCountTotal(), 4);
    EXPECT_EQ(page.chartModel().pointSize(), ChartPointSize::Micro);
}

TEST_F(GraphPageTest, InTargetCaption)
{
    // The box is large enough to hold all four report points. Assigning it is enough, as the page
    // reads the target when shown.
    target = Anomaly(0, 0, 1000, 1000, 1000, 0, 1);
    page.pageShown();
    EXPECT_EQ(page.inTargetText()->text(), QStringLiteral("   4 / 4 inside target"));
}

TEST_F(GraphPageTest, RightClickRebuildsAndAClickOnAReceiverHighlights)
{
    page.pageShown();
    // Showing the page may already have reset the chart, so the resets are counted from here.
    const int resets = page.chartModel().resetCount();
    page.chartModel().raiseMouseDown(int(Qt::LeftButton));
    EXPECT_EQ(page.chartModel().resetCount(), resets);
    // The third receiver shares number 2 with the dipole, so the right click's rebuild takes the
    // graph from 4 to 6 points.
    grid.addKelver(14, 5, {2});
    page.chartModel().raiseMouseDown(int(Qt::RightButton));
    EXPECT_EQ(page.chartModel().resetCount(), resets + 1);
    EXPECT_EQ(page.graph().getCountTotal(), 6);

    // Each receiver has three electrodes in a row, so point 4 belongs to receiver 4 / 3 = 1, whose
    // points are 3 to 5. Point 3 must therefore change colour too.
    page.chartModel().raiseDataHotSpot(ReceiverElectrodes, 4, false);
    EXPECT_EQ(page.dataValueText()->text(), grid.getKelver(1).getHint());
    EXPECT_EQ(page.chartModel().pointColor(ReceiverElectrodes, 3), 0xFFFF00U);
    // A rebuild keeps the caption.
    page.refreshGraph();
    EXPECT_EQ(page.dataValueText()->text(), grid.getKelver(1).getHint());
}

TEST_F(GraphPageTest, ToolBarCommands)
{
    page.pageShown();
    const std::pair<int, ChartPointSize> positions[] = {{0, ChartPointSize::Micro},
                                                        {2, ChartPointSize::Medium},
                                                        {3, ChartPointSize::Large},
                                                        {1, ChartPointSize::Small}};
    // Each position differs from the one before, because a QSlider signals only a change of value.
    for (const auto& [position, size] : positions) {
        page.pointSizeBar()->setValue(position);
        EXPECT_EQ(page.chartModel().pointSize(), size) << position;
    }
    page.gridButton()->click();
    EXPECT_EQ(page.chartModel().gridLineControl(), GridLineControl::NoGrid);
    page.gridButton()->click();
    EXPECT_EQ(page.chartModel().gridLineControl(), GridLineControl::YPlusXAxis);
    // A zoom step is 1: from -25 one step in gives -24, and two steps out give -26.
    page.zoomIn();
    EXPECT_EQ(page.chartModel().zDistance(), -24.0F);
    page.zoomOut();
    page.zoomOut();
    EXPECT_EQ(page.chartModel().zDistance(), -26.0F);
    // Without Direct3D the point size and grid lines stay offered.
    EXPECT_TRUE(page.pointSizeBar()->isEnabled());
    EXPECT_TRUE(page.gridButton()->isEnabled());
}

} // namespace
