// Creating and resizing a large grid through the survey-grid dialog report their progress to the
// window's progress sink: rising shares that end at done, in one task each.
#include "support/AppFixture.h"

#include "platform/widgets/ProgressWindow.h"
#include "support/RecordingProgress.h"
#include "support/SurveySetUp.h"

namespace {

class GridProgressTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        start();
        main->resize(1000, 700);
    }

    void apply(int nodesX, int nodesY, double spacing)
    {
        setDialogGrid(nodesX, nodesY, spacing, spacing);
        createGrid();
    }
};

TEST_F(GridProgressTest, TheWindowShowsTheGridsProgress)
{
    EXPECT_NE(dynamic_cast<ProgressWindow*>(main->session().grid().progressSink()), nullptr);
}

TEST_F(GridProgressTest, CreationAndResizeReportRisingSharesEndingAtDone)
{
    RecordingProgress sink;
    main->session().setProgressSink(&sink);

    apply(3000, 2500, 5.0);
    ASSERT_TRUE(main->session().hasGrid());
    EXPECT_EQ(sink.tasks, QStringList{QStringLiteral("Creating the grid...")});
    EXPECT_EQ(sink.ended, 1);
    EXPECT_TRUE(sink.risesToDone());
    // The headers of a large grid are written in many reported steps.
    EXPECT_GE(sink.fractions.size(), 50u);

    const KelverGrid& model = main->session().grid();
    ASSERT_TRUE(editSurvey(main->session(),
                           [](KelverGrid& g) { return g.addKelver(10, 10, {1}) && g.addKelver(2900, 2400, {1}); }));
    // Shrinking drops the receiver beyond the new edge, once the user agrees.
    prompt.yesNoAnswers.push_back(true);
    apply(2000, 2000, 4.0);
    EXPECT_EQ(sink.tasks, (QStringList{QStringLiteral("Creating the grid..."), QStringLiteral("Resizing the grid...")}));
    EXPECT_EQ(sink.ended, 2);
    EXPECT_TRUE(sink.risesToDone());
    EXPECT_GE(sink.fractions.size(), 20u);
    EXPECT_FALSE(sink.outsideTask);
    EXPECT_EQ(model.getKelverCount(), 1);
    EXPECT_EQ(model.getSizeX(), 2001);
    EXPECT_EQ(grid()->colCount(), 2001);
    main->session().setProgressSink(nullptr);
}

} // namespace
