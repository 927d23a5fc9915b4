// The survey grid's hover popup.
#include "support/GridViewFixture.h"
#include "support/SurveySetUp.h"

namespace {

// Steps the popup through its states by hand. A move into a cell records hoverCol and hoverRow, a
// further move over an electrode's cell fills the panel and sets hoverPending, and a tick shows
// it. The tests call Timer1Timer directly instead of waiting out the 800 ms interval.
class HoverPopupTest : public GridViewTest {
protected:
    // Two moves within the cell: the first only notes the cell, the second fills the panel.
    void rest(int col, int row)
    {
        moveMouse(cellCentre(col, row));
        // Still inside the cell, but at another position, so it counts as the further move that
        // fills the panel.
        moveMouse(cellCentre(col, row) + QPoint(2, 1));
    }
    // The expected text follows main->coordinateForm at the time of the call, so after a change of
    // form it is already in the new one.
    QString coordinates(const ElectrodeHolder& holder, int electrode)
    {
        const KelverGrid& m = model();
        return holder.getElectrode(electrode).getCoordinateText(m.frame(), main->coordinateForm, false);
    }
    // isHidden reads the panel's own flag. isVisible would also be false whenever the tab page
    // around it is hidden, and could not tell whether the panel itself was taken away.
    bool panelShown() { return !child<QFrame>("PanelInfos")->isHidden(); }
};

} // namespace

TEST_F(HoverPopupTest, FillsOnTheSecondMoveAndShowsAtTheNextTick)
{
    EXPECT_EQ(main->gridView().Timer1->interval(), 800);
    EXPECT_TRUE(main->gridView().Timer1->isActive());
    dblClick(2, 3);
    // Given out of order: the panel lists them by value as 1,3,12, where sorting them as text
    // would give 1,12,3.
    ASSERT_TRUE(editSurvey(main->session(), [](KelverGrid& g) { g.setKelverSurveyNumbers(1, {12, 1, 3}); return true; }));

    moveMouse(cellCentre(3, 3));
    EXPECT_EQ(main->gridView().hoverCol, 3);
    EXPECT_EQ(main->gridView().hoverRow, 3);
    EXPECT_FALSE(main->gridView().hoverPending);
    // With nothing pending, a tick has nothing to show.
    main->gridView().Timer1Timer();
    EXPECT_FALSE(panelShown()) << "nothing is filled on the first move into a cell";

    const QPoint at = cellCentre(3, 3) + QPoint(2, 1);
    moveMouse(at);
    EXPECT_TRUE(main->gridView().hoverPending);
    EXPECT_FALSE(panelShown());
    // Hovered on P3, the panel describes the whole receiver.
    const Kelver kelver = model().getKelverById(1);
    EXPECT_EQ(child<QLabel>("infoId")->text(), "1");
    EXPECT_EQ(child<QLabel>("InfoSurveyNumber")->text(), "1,3,12");
    EXPECT_EQ(child<QLabel>("elec1")->text(), "P1 :");
    EXPECT_EQ(child<QLabel>("elec2")->text(), "P2 :");
    EXPECT_EQ(child<QLabel>("elec3")->text(), "P3 :");
    EXPECT_FALSE(child<QLabel>("elec3")->isHidden());
    EXPECT_FALSE(child<QLabel>("InfoCoords3")->isHidden());
    // Guards the comparisons below, which would also pass if both sides were empty.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(coordinates(kelver, i).isEmpty());
    EXPECT_EQ(child<QLabel>("InfoCoords1")->text(), coordinates(kelver, 0));
    EXPECT_EQ(child<QLabel>("InfoCoords2")->text(), coordinates(kelver, 1));
    EXPECT_EQ(child<QLabel>("InfoCoords3")->text(), coordinates(kelver, 2));
    // Its top-left corner is at the cursor.
    EXPECT_EQ(child<QFrame>("PanelInfos")->pos(), grid()->mapTo(child<QWidget>("CreationTbs"), at));

    main->gridView().Timer1Timer();
    EXPECT_TRUE(panelShown());
    EXPECT_TRUE(main->gridView().hoverPending) << "the tick leaves the pending state";
    // A shown panel is neither refilled nor moved.
    ASSERT_TRUE(editSurvey(main->session(), [](KelverGrid& g) { g.setKelverSurveyNumbers(1, {4}); return true; }));
    // The survey number has just become 4, so the old text below proves that this move did not
    // refill the panel.
    moveMouse(cellCentre(3, 3) + QPoint(-3, -2));
    EXPECT_EQ(child<QFrame>("PanelInfos")->pos(), grid()->mapTo(child<QWidget>("CreationTbs"), at));
    EXPECT_EQ(child<QLabel>("InfoSurveyNumber")->text(), "1,3,12");

    // The next cell hides it.
    moveMouse(cellCentre(4, 3));
    EXPECT_FALSE(panelShown());
    EXPECT_FALSE(main->gridView().hoverPending);
}

TEST_F(HoverPopupTest, CurrentDipolesShowTwoRowsAndInfinity)
{
    choose(PlacementMode::Pole);
    dblClick(4, 4);
    rest(4, 4);
    const CurrentDipole pole = model().getDipoleById(1);
    EXPECT_EQ(child<QLabel>("infoId")->text(), "1");
    EXPECT_EQ(child<QLabel>("InfoSurveyNumber")->text(), "0");
    EXPECT_EQ(child<QLabel>("elec1")->text(), "CA :");
    EXPECT_EQ(child<QLabel>("elec2")->text(), "CB :");
    EXPECT_TRUE(child<QLabel>("elec3")->isHidden());
    EXPECT_TRUE(child<QLabel>("InfoCoords3")->isHidden());
    EXPECT_EQ(child<QLabel>("InfoCoords1")->text(), coordinates(pole, 0));
    EXPECT_EQ(child<QLabel>("InfoCoords2")->text(), "inf");

    // A CB exactly at 9999 is at infinity; a CB not placed yet has an empty row.
    ASSERT_TRUE(editSurvey(main->session(), [](KelverGrid& g) { return g.addDipole(2, 2, 9999, 2, {}, true); }));
    rest(2, 2);
    EXPECT_EQ(child<QLabel>("infoId")->text(), "2");
    EXPECT_EQ(child<QLabel>("InfoCoords2")->text(), "inf");
    choose(PlacementMode::Dipole);
    // A single double click places CA and leaves CB waiting for its own.
    dblClick(5, 5);
    rest(5, 5);
    EXPECT_EQ(child<QLabel>("infoId")->text(), "3");
    EXPECT_EQ(child<QLabel>("InfoCoords2")->text(), "");

    // A fixed CB off the grid at an ordinary place shows its position; a receiver shows three rows again.
    choose(PlacementMode::Pole);
    // The poles so far had CB at infinity. After this click CB takes the position from the edits,
    // here X = -100, left of the grid but not the 9999 that reads as infinity.
    child<QCheckBox>("infXY")->click();
    child<QSpinBox>("InfinitePoleXEdit")->setValue(-100);
    dblClick(1, 5);
    rest(1, 5);
    // Ids run on in order of creation, and the dipole still without a CB keeps 3.
    const CurrentDipole fixed = model().getDipoleById(4);
    EXPECT_EQ(child<QLabel>("InfoCoords2")->text(), coordinates(fixed, 1));
    EXPECT_FALSE(child<QLabel>("InfoCoords2")->text().isEmpty());
    choose(PlacementMode::Kelver);
    dblClick(2, 4);
    rest(2, 4);
    // Receivers and dipoles share the same labels, so the row hidden for a dipole has to be
    // brought back.
    EXPECT_FALSE(child<QLabel>("elec3")->isHidden());
    EXPECT_EQ(child<QLabel>("elec1")->text(), "P1 :");
}

TEST_F(HoverPopupTest, ShowPopupInfoSwitchesTheShowing)
{
    dblClick(2, 3);
    ASSERT_TRUE(child<QAction>("ShowPopupInfoAction")->isChecked());
    child<QAction>("ShowPopupInfoAction")->trigger();
    EXPECT_FALSE(child<QAction>("ShowPopupInfoAction")->isChecked());
    rest(2, 3);
    // The action governs the showing, not the filling. The panel is kept ready, which lets
    // switching on show it without another move or tick.
    EXPECT_TRUE(main->gridView().hoverPending);
    main->gridView().Timer1Timer();
    EXPECT_FALSE(panelShown());
    // Switched on while the cursor rests in a filled cell: shown at once.
    child<QAction>("ShowPopupInfoAction")->trigger();
    EXPECT_TRUE(panelShown());
    // Switched off again: a shown panel stays until another cell is reached.
    child<QAction>("ShowPopupInfoAction")->trigger();
    EXPECT_TRUE(panelShown());
    moveMouse(cellCentre(5, 5));
    EXPECT_FALSE(panelShown());
}

TEST_F(HoverPopupTest, EmptyAndHeaderCellsShowNothing)
{
    dblClick(2, 3);
    rest(5, 5);
    EXPECT_FALSE(main->gridView().hoverPending);
    // The header row, reached through its own viewport.
    QHeaderView* header = grid()->horizontalHeader();
    // Hover positions count the headers as column 0 and row 0, so header section 1 is reported as
    // column 2, row 0.
    const QPoint onHeader(header->sectionViewportPosition(1) + 5, header->height() / 2);
    // Twice, because a single move would leave hoverPending false over any cell and prove nothing.
    for (int i = 0; i < 2; ++i) {
        QMouseEvent move(QEvent::MouseMove, onHeader, header->viewport()->mapToGlobal(onHeader), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &move);
    }
    EXPECT_EQ(main->gridView().hoverCol, 2);
    EXPECT_EQ(main->gridView().hoverRow, 0);
    EXPECT_FALSE(main->gridView().hoverPending);
    // Beyond the last cell: (-1, -1).
    const QPoint beyond = grid()->cellRect(6, 5).bottomRight() + QPoint(40, 40);
    moveMouse(beyond);
    moveMouse(beyond + QPoint(1, 0));
    EXPECT_EQ(main->gridView().hoverCol, -1);
    EXPECT_EQ(main->gridView().hoverRow, -1);
    EXPECT_FALSE(main->gridView().hoverPending);
    main->gridView().Timer1Timer();
    EXPECT_FALSE(panelShown());
}

TEST_F(HoverPopupTest, TheNextFillUsesTheCurrentCoordinateForm)
{
    choose(PlacementMode::Pole);
    dblClick(5, 5);
    const QString poleDecimal = child<QLabel>("SelectedDipInfoCACoordinatesStaticText")->text();
    choose(PlacementMode::Kelver);
    dblClick(2, 3);
    rest(2, 3);
    const QString decimal = child<QLabel>("InfoCoords2")->text();
    child<QAction>("UTMAction")->trigger();
    // Leaving the cell drops the pending fill, so the next rest fills the panel anew, now in UTM.
    moveMouse(cellCentre(5, 5));
    rest(2, 3);
    const QString utm = child<QLabel>("InfoCoords2")->text();
    EXPECT_NE(utm, decimal);
    EXPECT_EQ(utm, coordinates(model().getKelverById(1), 1));
    // The selection panel follows the form as well, the dipole strip with an unchanged selection included.
    EXPECT_EQ(child<QLabel>("SelectedKRInfoP2CoordinatesStaticText")->text(), utm);
    const QString poleUtm = child<QLabel>("SelectedDipInfoCACoordinatesStaticText")->text();
    EXPECT_NE(poleUtm, poleDecimal);
    EXPECT_EQ(poleUtm, coordinates(model().getDipoleById(1), 0));
}

TEST_F(HoverPopupTest, ThePanelHoldsTheLongestPositionFormWhole)
{
    dblClick(2, 3);
    QFrame* panel = child<QFrame>("PanelInfos");
    const int designed = panel->width();
    for (const char* form : {"LatLongDMSAction", "UTMAction", "LatLongDecimalAction"}) {
        SCOPED_TRACE(form);
        child<QAction>(form)->trigger();
        // The panel is still shown from the previous form, and a shown panel is not refilled.
        // Moving to an empty cell hides it, so that rest can fill it in the new form.
        moveMouse(cellCentre(5, 5));
        rest(2, 3);
        main->gridView().Timer1Timer();
        ASSERT_TRUE(panelShown());
        EXPECT_GE(panel->width(), designed);
        for (const char* value : {"infoId", "InfoSurveyNumber", "InfoCoords1", "InfoCoords2", "InfoCoords3"}) {
            const QLabel* label = child<QLabel>(value);
            // A label narrower than its minimum size hint would cut its text.
            EXPECT_GE(label->width(), label->minimumSizeHint().width()) << value;
            EXPECT_LE(label->geometry().right(), panel->contentsRect().right()) << value;
        }
    }
}


TEST_F(HoverPopupTest, ChangingTabsTakesThePopupAway)
{
    dblClick(2, 3);
    rest(3, 3);
    main->gridView().Timer1Timer();
    ASSERT_TRUE(panelShown());
    QTabWidget* tabs = child<QTabWidget>("PageControl1");
    // Each round ends with the panel shown again, so page 3 starts from the same state as page 1.
    for (int page : {1, 3}) {
        tabs->setCurrentIndex(page);
        // A tick while another page is in front must not bring the panel back either; it would
        // then be standing there on return to the first page.
        main->gridView().Timer1Timer();
        tabs->setCurrentIndex(0);
        EXPECT_FALSE(panelShown()) << "back from page " << page;
        main->gridView().Timer1Timer();
        EXPECT_FALSE(panelShown()) << "no tick brings it back, page " << page;
        rest(3, 3);
        main->gridView().Timer1Timer();
        EXPECT_TRUE(panelShown()) << "the next rest shows it again, page " << page;
    }
}
