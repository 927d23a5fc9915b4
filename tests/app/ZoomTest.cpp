// Zoom of the survey grid and its enabling.
#include "support/AppFixture.h"

#include "model/CellMetrics.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTest>
#include <QWheelEvent>

namespace {

// Zooms the grid of a running main window by direct calls, keypad keys, the wheel with Ctrl and
// the window's actions. The step index is read back from the session, the cell sizes and font from
// the grid, and the painter's sizes from the view's metrics, as these can drift apart. The fixture
// leaves a new grid at step 3, and the counts in the tests start from there. Steps run from 0 to
// 5, with 8 pixels at step 0, 24 at 2, 48 at 4 and 64 at 5.
class ZoomTest : public AppTest {
protected:
    // The base fixture comes first, then the window, then the grid, since a cell can only be
    // chosen once the grid is there. The wheel test counts its rows from this current cell: 5
    // becomes 6 after one notch down.
    void SetUp() override
    {
        AppTest::SetUp();
        start();
        createGrid();
        grid()->setCurrentCell(5, 5);
    }
    // A node cell: the header column is as wide as its labels need.
    int cell() { return grid()->columnWidthAt(1); }
    // One notch is an angle delta of 120, positive for up. sendEvent delivers at once, so the
    // caller can check the result on the next line.
    void wheel(bool up, Qt::KeyboardModifiers modifiers)
    {
        const QPoint at = grid()->viewport()->rect().center();
        QWheelEvent event(at, grid()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid()->viewport(), &event);
    }
};

// The labels of one header that its style would not show whole in their sections.
QStringList cutLabels(StringGrid& grid, QHeaderView& header)
{
    const bool columns = header.orientation() == Qt::Horizontal;
    QStringList cut;
    // Row 0 and column 0 of the grid hold the labels, so header section 0 belongs to grid column
    // or row 1.
    for (int section = 0; section < header.count(); ++section) {
        QStyleOptionHeader option;
        option.orientation = header.orientation();
        option.fontMetrics = header.fontMetrics();
        option.text = columns ? grid.cellText(section + 1, 0) : grid.cellText(0, section + 1);
        option.rect = columns ? QRect(0, 0, header.sectionSize(section), header.height())
                              : QRect(0, 0, header.width(), header.sectionSize(section));
        // The style takes its own margins off the section, so the room for the text is narrower
        // than the section itself.
        const QRect room = header.style()->subElementRect(QStyle::SE_HeaderLabel, &option, &header);
        // A label exactly as wide as its room still counts as whole.
        if (header.fontMetrics().horizontalAdvance(option.text) > room.width())
            cut.append(option.text);
    }
    return cut;
}

} // namespace

TEST_F(ZoomTest, HeaderLabelsOfFiveAndSixDigitsShowWhole)
{
    struct Case {
        int nodesX;
        int nodesY;
        double spacing;
        const char* widest;
    };
    // Thin grids: only the long axis carries the long labels.
    const Case cases[] = {{1500, 2, 10, "14990"}, {2, 3000, 10, "29990"}, {3000, 2, 100, "299900"}, {2, 3000, 100, "299900"}};
    for (const Case& c : cases) {
        // The last label is one spacing less than nodes times spacing, because the first node lies
        // at 0: (1500 - 1) * 10 = 14990.
        setDialogGrid(c.nodesX, c.nodesY, c.spacing, c.spacing);
        createGrid();
        const bool columns = c.nodesX > c.nodesY;
        EXPECT_EQ((columns ? grid()->cellText(c.nodesX, 0) : grid()->cellText(0, c.nodesY)).toStdString(), c.widest);
        // Every step but the smallest, whose 8-pixel cells leave the header style no room at all.
        for (int step = 5; step >= 1; --step) {
            // The two loops reach the step from either side, so a case does not depend on the step
            // the one before it ended on.
            while (main->session().zoomIndex() > step)
                main->gridView().zoomGridOut();
            while (main->session().zoomIndex() < step)
                main->gridView().zoomGridIn();
            QHeaderView& header = columns ? *grid()->horizontalHeader() : *grid()->verticalHeader();
            const QStringList cut = cutLabels(*grid(), header);
            EXPECT_TRUE(cut.isEmpty()) << c.widest << " at step " << step << ": " << cut.size() << " cut, such as "
                                       << cut.mid(0, 3).join(QLatin1Char(' ')).toStdString();
            // The cells stay square and the size of their step.
            EXPECT_EQ(grid()->columnWidthAt(1), static_cast<int>(gridZoomSteps[step] * baseCellSize)) << step;
            EXPECT_EQ(grid()->rowHeightAt(1), grid()->columnWidthAt(1));
        }
    }
}

TEST_F(ZoomTest, StepsScaleEveryCellThePainterAndTheFont)
{
    main->gridView().zoomGridIn();
    EXPECT_EQ(main->session().zoomIndex(), 4);
    EXPECT_EQ(cell(), 48);
    EXPECT_EQ(grid()->columnWidthAt(7), 48);
    // The header row grows with the nodes. Column 0 is not checked here because its width follows
    // its labels.
    EXPECT_EQ(grid()->rowHeightAt(0), 48);
    EXPECT_EQ(grid()->rowHeightAt(9), 48);
    // The font follows the cells at a quarter of their size: 12 points at 48 pixels, 6 points at
    // 24.
    EXPECT_EQ(grid()->font().pointSize(), 12);
    const CellMetrics& metrics = main->gridView().cellMetrics();
    EXPECT_EQ(metrics.cellWidth(), 48);
    EXPECT_EQ(metrics.potential().labelFontSize, 12);
    // Factor 1.0 belongs to step 4, not to step 3 where a new grid starts.
    EXPECT_EQ(main->session().zoomFactor(), 1.0);

    main->gridView().zoomGridOut();
    main->gridView().zoomGridOut();
    EXPECT_EQ(main->session().zoomIndex(), 2);
    EXPECT_EQ(cell(), 24);
    EXPECT_EQ(grid()->font().pointSize(), 6);
}

TEST_F(ZoomTest, AModelPutBackPaintsAtTheSizeShown)
{
    // Recorded at 32 pixels, put back by Undo after a zoom step to 48.
    EXPECT_TRUE(main->session().edit([](KelverGrid& grid) { grid.addKelver(2, 2, {}); }).isEmpty());
    main->gridView().zoomGridIn();
    child<QAction>("Undo")->trigger();
    // Shows that Undo did put the earlier model back; without this the sizes below would prove
    // nothing.
    EXPECT_EQ(main->session().grid().getKelverCount(), 0);
    const CellMetrics& metrics = main->gridView().cellMetrics();
    // The metrics must follow the step on show, not the size that was current when the model was
    // recorded.
    EXPECT_EQ(metrics.cellWidth(), 48);
    EXPECT_EQ(metrics.potential().labelFontSize, 12);
}

TEST_F(ZoomTest, LimitsStopAtBothEnds)
{
    // From step 3 two calls reach step 5, and the other two must change nothing.
    for (int i = 0; i < 4; ++i)
        main->gridView().zoomGridIn();
    EXPECT_EQ(main->session().zoomIndex(), 5);
    EXPECT_EQ(cell(), 64);
    // The limit has to hold for the direct call, the keypad key and the wheel alike.
    main->gridView().zoomGridIn();
    QTest::keyClick(grid(), Qt::Key_Plus, Qt::KeypadModifier);
    wheel(true, Qt::ControlModifier);
    EXPECT_EQ(main->session().zoomIndex(), 5);
    EXPECT_EQ(cell(), 64);

    // Five calls lead from step 5 to step 0, with two to spare.
    for (int i = 0; i < 7; ++i)
        main->gridView().zoomGridOut();
    EXPECT_EQ(main->session().zoomIndex(), 0);
    EXPECT_EQ(cell(), 8);
    QTest::keyClick(grid(), Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(main->session().zoomIndex(), 0);
    EXPECT_EQ(cell(), 8);
}

TEST_F(ZoomTest, RefusedScalingStillMovesTheStep)
{
    // The cells are set to 48 while the index still says 3. Going to step 4 would scale them by
    // 48/32 to 72; the cells keep their 48 pixels, yet the index moves on.
    main->gridView().setAllCellSizes(48);
    main->gridView().zoomGridIn();
    EXPECT_EQ(main->session().zoomIndex(), 4);
    EXPECT_EQ(cell(), 48);

    // Fractions are cut off.
    main->session().setZoomIndex(3);
    // Scaling starts from the present cell size, not from the step's own: 47 * 24/32 = 35.25,
    // shown as 35.
    main->gridView().setAllCellSizes(47);
    main->gridView().zoomGridOut();
    EXPECT_EQ(cell(), 35);
    EXPECT_EQ(grid()->rowHeightAt(3), 35);
}

TEST_F(ZoomTest, KeypadKeysZoomOtherKeysDoNot)
{
    // The plus of the main keyboard arrives without the keypad modifier and must not zoom.
    QTest::keyClick(grid(), Qt::Key_Plus);
    EXPECT_EQ(main->session().zoomIndex(), 3);
    QTest::keyClick(grid(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(main->session().zoomIndex(), 4);
    // Shift or Ctrl held along with the keypad modifier does not stop the zoom, so the modifiers
    // must not be compared for equality.
    QTest::keyClick(grid(), Qt::Key_Plus, Qt::KeypadModifier | Qt::ShiftModifier);
    EXPECT_EQ(main->session().zoomIndex(), 5);
    QTest::keyClick(grid(), Qt::Key_Minus);
    EXPECT_EQ(main->session().zoomIndex(), 5);
    QTest::keyClick(grid(), Qt::Key_Minus, Qt::KeypadModifier | Qt::ControlModifier);
    EXPECT_EQ(main->session().zoomIndex(), 4);
}

TEST_F(ZoomTest, WheelMovesTheCurrentRowAndZoomsWithCtrl)
{
    std::vector<std::pair<int, int>> selected;
    // Records column and row of each move, to show that the wheel changes the row alone and
    // reports it once per notch.
    QObject::connect(grid(), &StringGrid::currentCellChanged, [&](int c, int r) { selected.emplace_back(c, r); });
    wheel(false, Qt::NoModifier);
    EXPECT_EQ(main->session().zoomIndex(), 3);
    EXPECT_EQ(grid()->currentRow(), 6);
    // With Ctrl the wheel zooms and still moves the current row, here from 6 back to 5.
    wheel(true, Qt::ControlModifier);
    EXPECT_EQ(main->session().zoomIndex(), 4);
    EXPECT_EQ(grid()->currentRow(), 5);
    wheel(false, Qt::ControlModifier);
    EXPECT_EQ(main->session().zoomIndex(), 3);
    EXPECT_EQ(grid()->currentRow(), 6);
    EXPECT_EQ(selected, (std::vector<std::pair<int, int>>{{5, 6}, {5, 5}, {5, 6}}));

    // The first row below the header and the last row stop the move.
    grid()->setCurrentCell(5, 1);
    wheel(true, Qt::NoModifier);
    EXPECT_EQ(grid()->currentRow(), 1);
    grid()->setCurrentCell(5, 20);
    wheel(false, Qt::NoModifier);
    EXPECT_EQ(grid()->currentRow(), 20);
}

TEST_F(ZoomTest, CommandsZoomTheGridOnTheCreationPage)
{
    child<QAction>("ZoomInAction")->trigger();
    EXPECT_EQ(main->session().zoomIndex(), 4);
    // This action zooms out: two triggers lead from step 4 to step 2.
    child<QAction>("ToolButton7")->trigger();
    child<QAction>("ToolButton7")->trigger();
    EXPECT_EQ(main->session().zoomIndex(), 2);
    EXPECT_EQ(cell(), 24);
    // On another page the same action leaves the step at 2.
    child<QTabWidget>("PageControl1")->setCurrentIndex(3);
    child<QAction>("ZoomInAction")->trigger();
    EXPECT_EQ(main->session().zoomIndex(), 2);
}

TEST_F(ZoomTest, ZoomCommandsWaitForAGrid)
{
    // The fixture has already made a grid, so the window is closed and opened again to get one
    // without.
    stop();
    start();
    for (QAction* a : {child<QAction>("ZoomInAction"), child<QAction>("ZoomOutAction"), child<QAction>("ToolButton6"), child<QAction>("ToolButton7")})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // Qt ignores trigger() on a disabled action, so the step stays at 3.
    child<QAction>("ZoomInAction")->trigger();
    EXPECT_EQ(main->session().zoomIndex(), 3);
    createGrid();
    for (QAction* a : {child<QAction>("ZoomInAction"), child<QAction>("ZoomOutAction"), child<QAction>("ToolButton6"), child<QAction>("ToolButton7")})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    child<QAction>("ZoomInAction")->trigger();
    EXPECT_EQ(main->session().zoomIndex(), 4);
    EXPECT_EQ(grid()->columnWidthAt(30), 48);
}
