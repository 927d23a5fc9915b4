// The survey grid's hover popup.
#include "GridViewFixture.h"

namespace {

class HoverPopupTest : public GridViewTest {
protected:
    // Two moves within the cell: the first only notes the cell, the second fills the panel.
    void rest(int col, int row)
    {
        moveMouse(cellCentre(col, row));
        moveMouse(cellCentre(col, row) + QPoint(2, 1));
    }
    QString coordinates(const ElectrodeHolder& holder, int electrode)
    {
        const KelverGrid& m = model();
        return holder.getElectrode(electrode).getCoordinateText(m.frame(), false);
    }
    bool panelShown() { return !ui().PanelInfos->isHidden(); }
};

} // namespace

TEST_F(HoverPopupTest, FillsOnTheSecondMoveAndShowsAtTheNextTick)
{
    EXPECT_EQ(main->Timer1->interval(), 800);
    EXPECT_TRUE(main->Timer1->isActive());
    dblClick(2, 3);
    model().setKelverSurveyNumbers(1, {12, 1, 3});

    moveMouse(cellCentre(3, 3));
    EXPECT_EQ(main->hoverCol, 3);
    EXPECT_EQ(main->hoverRow, 3);
    EXPECT_FALSE(main->hoverPending);
    main->Timer1Timer();
    EXPECT_FALSE(panelShown()) << "nothing is filled on the first move into a cell";

    const QPoint at = cellCentre(3, 3) + QPoint(2, 1);
    moveMouse(at);
    EXPECT_TRUE(main->hoverPending);
    EXPECT_FALSE(panelShown());
    // Hovered on P3, the panel describes the whole receiver.
    const Kelver kelver = model().getKelverById(1);
    EXPECT_EQ(ui().infoId->text(), "1");
    EXPECT_EQ(ui().InfoSurveyNumber->text(), "1,3,12");
    EXPECT_EQ(ui().elec1->text(), "P1 :");
    EXPECT_EQ(ui().elec2->text(), "P2 :");
    EXPECT_EQ(ui().elec3->text(), "P3 :");
    EXPECT_FALSE(ui().elec3->isHidden());
    EXPECT_FALSE(ui().InfoCoords3->isHidden());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(coordinates(kelver, i).isEmpty());
    EXPECT_EQ(ui().InfoCoords1->text(), coordinates(kelver, 0));
    EXPECT_EQ(ui().InfoCoords2->text(), coordinates(kelver, 1));
    EXPECT_EQ(ui().InfoCoords3->text(), coordinates(kelver, 2));
    // Its top-left corner is at the cursor.
    EXPECT_EQ(ui().PanelInfos->pos(), grid()->mapTo(ui().CreationTbs, at));

    main->Timer1Timer();
    EXPECT_TRUE(panelShown());
    EXPECT_TRUE(main->hoverPending) << "the tick leaves the pending state";
    // A shown panel is neither refilled nor moved.
    model().setKelverSurveyNumbers(1, {4});
    moveMouse(cellCentre(3, 3) + QPoint(-3, -2));
    EXPECT_EQ(ui().PanelInfos->pos(), grid()->mapTo(ui().CreationTbs, at));
    EXPECT_EQ(ui().InfoSurveyNumber->text(), "1,3,12");

    // The next cell hides it.
    moveMouse(cellCentre(4, 3));
    EXPECT_FALSE(panelShown());
    EXPECT_FALSE(main->hoverPending);
}

TEST_F(HoverPopupTest, CurrentDipolesShowTwoRowsAndInfinity)
{
    choose(PlacementMode::Pole);
    dblClick(4, 4);
    rest(4, 4);
    const CurrentDipole pole = model().getDipoleById(1);
    EXPECT_EQ(ui().infoId->text(), "1");
    EXPECT_EQ(ui().InfoSurveyNumber->text(), "0");
    EXPECT_EQ(ui().elec1->text(), "CA :");
    EXPECT_EQ(ui().elec2->text(), "CB :");
    EXPECT_TRUE(ui().elec3->isHidden());
    EXPECT_TRUE(ui().InfoCoords3->isHidden());
    EXPECT_EQ(ui().InfoCoords1->text(), coordinates(pole, 0));
    EXPECT_EQ(ui().InfoCoords2->text(), "inf");

    // A CB exactly at 9999 is at infinity; a CB not placed yet has an empty row.
    model().addDipole(2, 2, 9999, 2, {}, true);
    rest(2, 2);
    EXPECT_EQ(ui().infoId->text(), "2");
    EXPECT_EQ(ui().InfoCoords2->text(), "inf");
    choose(PlacementMode::Dipole);
    dblClick(5, 5);
    rest(5, 5);
    EXPECT_EQ(ui().infoId->text(), "3");
    EXPECT_EQ(ui().InfoCoords2->text(), "");

    // A fixed CB off the grid at an ordinary place shows its position; a receiver shows three rows again.
    choose(PlacementMode::Pole);
    ui().infXY->click();
    ui().InfinitePoleXEdit->setValue(-100);
    dblClick(1, 5);
    rest(1, 5);
    const CurrentDipole fixed = model().getDipoleById(4);
    EXPECT_EQ(ui().InfoCoords2->text(), coordinates(fixed, 1));
    EXPECT_FALSE(ui().InfoCoords2->text().isEmpty());
    choose(PlacementMode::Kelver);
    dblClick(2, 4);
    rest(2, 4);
    EXPECT_FALSE(ui().elec3->isHidden());
    EXPECT_EQ(ui().elec1->text(), "P1 :");
}

TEST_F(HoverPopupTest, ShowPopupInfoSwitchesTheShowing)
{
    dblClick(2, 3);
    ASSERT_TRUE(ui().ShowPopupInfoAction->isChecked());
    ui().ShowPopupInfoAction->trigger();
    EXPECT_FALSE(ui().ShowPopupInfoAction->isChecked());
    rest(2, 3);
    EXPECT_TRUE(main->hoverPending);
    main->Timer1Timer();
    EXPECT_FALSE(panelShown());
    // Switched on while the cursor rests in a filled cell: shown at once.
    ui().ShowPopupInfoAction->trigger();
    EXPECT_TRUE(panelShown());
    // Switched off again: a shown panel stays until another cell is reached.
    ui().ShowPopupInfoAction->trigger();
    EXPECT_TRUE(panelShown());
    moveMouse(cellCentre(5, 5));
    EXPECT_FALSE(panelShown());
}

TEST_F(HoverPopupTest, EmptyAndHeaderCellsShowNothing)
{
    dblClick(2, 3);
    rest(5, 5);
    EXPECT_FALSE(main->hoverPending);
    // The header row, reached through its own viewport.
    QHeaderView* header = grid()->horizontalHeader();
    const QPoint onHeader(header->sectionViewportPosition(1) + 5, header->height() / 2);
    for (int i = 0; i < 2; ++i) {
        QMouseEvent move(QEvent::MouseMove, onHeader, header->viewport()->mapToGlobal(onHeader), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &move);
    }
    EXPECT_EQ(main->hoverCol, 2);
    EXPECT_EQ(main->hoverRow, 0);
    EXPECT_FALSE(main->hoverPending);
    // Beyond the last cell: (-1, -1).
    const QPoint beyond = grid()->cellRect(6, 5).bottomRight() + QPoint(40, 40);
    moveMouse(beyond);
    moveMouse(beyond + QPoint(1, 0));
    EXPECT_EQ(main->hoverCol, -1);
    EXPECT_EQ(main->hoverRow, -1);
    EXPECT_FALSE(main->hoverPending);
    main->Timer1Timer();
    EXPECT_FALSE(panelShown());
}

TEST_F(HoverPopupTest, TheNextFillUsesTheCurrentCoordinateForm)
{
    choose(PlacementMode::Pole);
    dblClick(5, 5);
    const QString poleDecimal = ui().SelectedDipInfoCACoordinatesStaticText->text();
    choose(PlacementMode::Kelver);
    dblClick(2, 3);
    rest(2, 3);
    const QString decimal = ui().InfoCoords2->text();
    ui().UTMAction->trigger();
    moveMouse(cellCentre(5, 5));
    rest(2, 3);
    const QString utm = ui().InfoCoords2->text();
    EXPECT_NE(utm, decimal);
    EXPECT_EQ(utm, coordinates(model().getKelverById(1), 1));
    // The selection panel follows the form as well, the dipole strip with an unchanged selection included.
    EXPECT_EQ(ui().SelectedKRInfoP2CoordinatesStaticText->text(), utm);
    const QString poleUtm = ui().SelectedDipInfoCACoordinatesStaticText->text();
    EXPECT_NE(poleUtm, poleDecimal);
    EXPECT_EQ(poleUtm, coordinates(model().getDipoleById(1), 0));
}
