// The report-point graph tab through the main window.
#include "AppFixture.h"

#include "graph/Plot.h"
#include "view/GraphPage.h"

#include "support/ElidedTexts.h"

#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QToolBar>

namespace {

// A grid with two receivers and one dipole placed in the model, the graph tab not yet shown.
class GraphTabTest : public AppTest {
protected:
    // The window has to be started before the grid is made, and the grid made before anything is
    // placed on it. The snapshot at the end gives a later undo this state to return to.
    void SetUp() override
    {
        AppTest::SetUp();
        start();
        createGrid();
        main->session().grid().addKelver(3, 5, {1});
        main->session().grid().addKelver(8, 5, {4});
        main->session().grid().addDipole(2, 9, 3, 9, {1, 4}, false);
        main->pushUndoSnapshot();
    }
    GraphPage& page() { return *main->graphPage; }
    void showGraph() { child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("ViewGraphTbs")); }
};

} // namespace

TEST_F(GraphTabTest, ShowingTheTabBuildsTheGraphAndTheFilterList)
{
    // Nothing is built until the tab is shown, even though the model already holds data.
    EXPECT_EQ(page().graph().getCountTotal(), 0);
    EXPECT_EQ(page().inTargetText()->text(), QStringLiteral("0"));
    showGraph();
    // Two receivers give 4 points here and a third brings the count to 6, so each one adds two.
    EXPECT_EQ(page().graph().getCountTotal(), 4);
    EXPECT_EQ(page().surveyNumberList()->count(), 3);
    // With no target shown the caption is 26 spaces, not an empty string.
    EXPECT_EQ(page().inTargetText()->text(), QString(26, QLatin1Char(' ')));

    // Edits while the tab is shown wait for the next showing.
    main->session().grid().addKelver(13, 5, {4});
    EXPECT_EQ(page().graph().getCountTotal(), 4);
    child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("CreationTbs"));
    EXPECT_EQ(page().graph().getCountTotal(), 4);
    showGraph();
    EXPECT_EQ(page().graph().getCountTotal(), 6);
}

TEST_F(GraphTabTest, ShowTargetAndUndoRebuildTheShownGraph)
{
    showGraph();
    // The target is large enough to enclose every point, hence 4 / 4. Setting it alone shows
    // nothing; the caption follows the action's checked state.
    main->session().setTarget(Anomaly(0, 0, 1000, 1000, 1000, 0, 0));
    child<QAction>("ShowTargetAction")->setChecked(true);
    EXPECT_EQ(page().inTargetText()->text(), QStringLiteral("   4 / 4 inside target"));
    child<QAction>("ShowTargetAction")->setChecked(false);
    EXPECT_EQ(page().inTargetText()->text(), QString(26, QLatin1Char(' ')));

    main->session().grid().addKelver(13, 5, {4});
    main->pushUndoSnapshot();
    // Adding a receiver does not refresh a graph on show, so the count of 6 comes from the rebuild
    // made here. The undo then goes back to the snapshot from SetUp, with 4 points.
    main->RedoExecute();
    EXPECT_EQ(page().graph().getCountTotal(), 6);
    main->UndoExecute();
    EXPECT_EQ(page().graph().getCountTotal(), 4);
}

TEST_F(GraphTabTest, ZoomCommandsActOnTheActivePage)
{
    const int cell = grid()->columnWidthAt(0);
    showGraph();
    child<QAction>("ZoomInAction")->trigger();
    EXPECT_EQ(page().chartModel().zDistance(), -24.0F);
    EXPECT_EQ(grid()->columnWidthAt(0), cell);
    // Each negative wheel step moves the distance by -1, so two steps take it from -24 to -26. A
    // delta of 0 counts as a step in the other direction, back to -25.
    main->FormMouseWheel(-120);
    main->FormMouseWheel(-120);
    EXPECT_EQ(page().chartModel().zDistance(), -26.0F);
    main->FormMouseWheel(0);
    EXPECT_EQ(page().chartModel().zDistance(), -25.0F);

    child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("CreationTbs"));
    // With the grid page in front, the wheel and the zoom action must leave the graph's distance
    // alone.
    main->FormMouseWheel(120);
    child<QAction>("ZoomOutAction")->trigger();
    EXPECT_EQ(page().chartModel().zDistance(), -25.0F);
}

// At the screen's size, the tool bar keeps every item in view and no caption is cut, the longest
// ones included (a point's label after a click, the in-target count).
TEST_F(GraphTabTest, NoTextIsCutOnThePageAtTheScreensSize)
{
    main->resize(1280, 1000);
    main->session().setTarget(Anomaly(0, 0, 1000, 1000, 1000, 0, 0));
    child<QAction>("ShowTargetAction")->setChecked(true);
    showGraph();
    // Lets the layout settle at the new size, since the checks for cut texts depend on the final
    // widget widths.
    QApplication::processEvents();
    // The handler is called directly in place of a mouse click, so it must be set. The call puts a
    // point's label where the text beginning with "Click" stood.
    ASSERT_TRUE(page().chartModel().onDataHotSpot);
    page().chartModel().onDataHotSpot(0, 0, false);
    QApplication::processEvents();
    EXPECT_NE(page().dataValueText()->text().left(5), QStringLiteral("Click"));
    EXPECT_EQ(page().inTargetText()->text(), QStringLiteral("   4 / 4 inside target"));

    EXPECT_EQ(elided::labelsAndEdits(page()), QStringList());
    for (const QToolBar* bar : page().findChildren<QToolBar*>())
        EXPECT_EQ(elided::toolBarOverflow(*bar), QStringList());
}
