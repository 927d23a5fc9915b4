// The main window's survey grid: creation, zoom, placement, drawing and the hover popup.
#include "app/MainForm.h"

#include "dialogs/SurveyGridForm.h"
#include "platform/UserNumberText.h"
#include "model/GridCell.h"
#include "model/Electrode.h"
#include "platform/SlotGuard.h"
#include "model/CellMetrics.h"
#include "platform/NumberText.h"
#include "platform/widgets/StringGrid.h"
#include "view/GraphPage.h"

#include "ui_MainForm.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace {

// A spin step of whole metres from a spacing, cut toward zero.
int wholeStep(double spacing)
{
    if (!(spacing < static_cast<double>(INT_MAX)))
        return INT_MAX;
    return spacing > 0 ? static_cast<int>(spacing) : 0;
}

// The number of a target edit in metres: an empty text is 0.
double targetFieldValue(const QLineEdit* edit)
{
    const QString text = edit->text();
    if (text.isEmpty())
        return 0.0;
    double value = 0.0;
    if (!userTextToDouble(text, value) || !std::isfinite(value))
        throw std::runtime_error("'" + text.toStdString() + "' is not a valid floating point value");
    return value;
}

// The integer of a next-id edit; false for an empty text.
bool nextIdValue(const QLineEdit* edit, std::int32_t& id)
{
    const QString text = edit->text();
    if (text.isEmpty())
        return false;
    long long value = 0;
    if (!userTextToInteger(text, value) || value < INT32_MIN || value > INT32_MAX)
        throw std::runtime_error("'" + text.toStdString() + "' is not a valid integer value");
    id = static_cast<std::int32_t>(value);
    return true;
}

// A fixed CB's offset in metres as a grid coordinate (1-based), infinity kept as it is.
double remoteToGrid(double metres, double spacing)
{
    if (metres == electrodeInfinity)
        return metres;
    const double units = metres / spacing;
    return units >= 0 ? units + 1 : units;
}

constexpr Colour targetColour = 0x0000FFFF; // yellow


} // namespace

void TMainForm::makeSurveyGridForm()
{
    gridDialog = std::make_unique<TSurveyGridForm>();
    // A first grid and a first import start from the dialog's designed values.
    survey.presetValues(gridDialog->getValues());
    connect(gridDialog.get(), &TSurveyGridForm::gridApplied, this, [this](const SurveyGridValues& values) {
        runGuarded("applySurveyGridValues", [&] { applySurveyGridValues(values); });
    });
    connect(gridDialog.get(), &TSurveyGridForm::gridNameChanged, this,
            [this](const std::string& name) { survey.setGridName(name); });
}

void TMainForm::applySurveyGridValues(const SurveyGridValues& values)
{
    // The dialog shows these values already; the views follow through the listener.
    applyingDialog = true;
    try {
        survey.applyFrame(values.frame(), values.parameters);
    } catch (...) {
        applyingDialog = false;
        throw;
    }
    applyingDialog = false;
}

// --- The views follow the session ----------------------------------------------------------------

void TMainForm::layOutStringGrid(bool cellSizes)
{
    const KelverGrid& model = survey.grid();
    StringGrid* grid = ui->SurveyGridStringGrid;
    if (model.getSizeX() >= 2 && model.getSizeY() >= 2 &&
        (grid->colCount() != model.getSizeX() || grid->rowCount() != model.getSizeY())) {
        grid->setRowCount(model.getSizeY());
        grid->setColCount(model.getSizeX());
        cellSizes = true;
    }
    if (cellSizes)
        setAllCellSizes(grid->columnWidthAt(0));
    ui->InfinitePoleXEdit->setSingleStep(wholeStep(model.getSpacingX()));
    ui->InfinitePoleYEdit->setSingleStep(wholeStep(model.getSpacingY()));
    grid->invalidate();
}

void TMainForm::refreshUndoButtons()
{
    ui->UndoButton->setEnabled(survey.history().canUndo());
    ui->RedoButton->setEnabled(survey.history().canRedo());
}

void TMainForm::gridReplaced()
{
    StringGrid* grid = ui->SurveyGridStringGrid;
    grid->setEnabled(true);
    layOutStringGrid(true);
    // The cells take the size of the survey's zoom step, so that zooming steps on from it.
    const std::int32_t step = survey.zoomIndex();
    if (step != shownZoomStep && step >= 0 && step <= 5 && shownZoomStep >= 0 && shownZoomStep <= 5)
        scaleGridView(gridZoomSteps[step] / gridZoomSteps[shownZoomStep]);
    shownZoomStep = step;
    showTargetBox(survey.target());
    if (!applyingDialog)
        gridDialog->setValues(survey.values());
    refreshSelectionPanel();
    enableByTag(true, 1);
    refreshUndoButtons();
}

void TMainForm::gridReshaped()
{
    layOutStringGrid(true);
    if (!applyingDialog)
        gridDialog->setValues(survey.values());
    refreshSelectionPanel();
    enableByTag(true, 1);
    refreshUndoButtons();
}

void TMainForm::cellsChanged()
{
    refreshUndoButtons();
}

void TMainForm::targetChanged()
{
    ui->SurveyGridStringGrid->invalidate();
}

void TMainForm::pathChanged()
{
    ui->filePath->setText(QString::fromStdString(survey.path()));
}

void TMainForm::CreateGridActionExecute()
{
    ui->PageControl1->setCurrentWidget(ui->CreationTbs);
    if (!confirmUnsavedChanges())
        return;
    const QRect bounds = frameGeometry();
    gridDialog->move(bounds.left() + 12, bounds.top() + 12);
    gridDialog->exec();
}

void TMainForm::zoomGridIn()
{
    const std::int32_t step = std::clamp(survey.zoomIndex(), 0, 5);
    survey.setZoomIndex(step);
    if (step + 1 == 6)
        return;
    survey.setZoomIndex(step + 1);
    shownZoomStep = step + 1;
    scaleGridView(gridZoomSteps[step + 1] / gridZoomSteps[step]);
}

void TMainForm::zoomGridOut()
{
    const std::int32_t step = std::clamp(survey.zoomIndex(), 0, 5);
    survey.setZoomIndex(step);
    if (step == 0)
        return;
    survey.setZoomIndex(step - 1);
    shownZoomStep = step - 1;
    scaleGridView(gridZoomSteps[step - 1] / gridZoomSteps[step]);
}

void TMainForm::scaleGridView(double factor)
{
    StringGrid* grid = ui->SurveyGridStringGrid;
    const double p = factor * grid->columnWidthAt(0);
    if (p > gridZoomSteps[5] * baseCellSize)
        return;
    if (gridZoomSteps[0] * baseCellSize > p)
        return;
    // Every column and row, the header ones included, scales by the same factor.
    const int headerWidth = static_cast<int>(factor * grid->columnWidthAt(0));
    const int cellWidth = static_cast<int>(factor * grid->columnWidthAt(1));
    const int headerHeight = static_cast<int>(factor * grid->rowHeightAt(0));
    const int cellHeight = static_cast<int>(factor * grid->rowHeightAt(1));
    grid->setHeaderColumnWidth(headerWidth);
    grid->setCellColumnWidth(cellWidth);
    grid->setHeaderRowHeight(headerHeight);
    grid->setCellRowHeight(cellHeight);
    setCellSize(grid->columnWidthAt(0), grid->rowHeightAt(0));
    QFont font = grid->font();
    font.setPointSize(std::max(1, static_cast<int>(grid->columnWidthAt(0) / 4.0)));
    grid->setFont(font);
    grid->invalidate();
}

void TMainForm::setAllCellSizes(int size)
{
    ui->SurveyGridStringGrid->setAllColumnWidths(size);
    ui->SurveyGridStringGrid->setAllRowHeights(size);
}

void TMainForm::ZoomInActionExecute()
{
    if (ui->PageControl1->currentIndex() == 0)
        zoomGridIn();
    else if (ui->PageControl1->currentWidget() == ui->ViewGraphTbs)
        graphPage->zoomIn();
    else if (ui->PageControl1->currentWidget() == ui->satelliteMap)
        zoomMap(true);
}

void TMainForm::ZoomOutActionExecute()
{
    if (ui->PageControl1->currentIndex() == 0)
        zoomGridOut();
    else if (ui->PageControl1->currentWidget() == ui->ViewGraphTbs)
        graphPage->zoomOut();
    else if (ui->PageControl1->currentWidget() == ui->satelliteMap)
        zoomMap(false);
}

void TMainForm::SurveyGridStringGridKeyDown(int& key, Qt::KeyboardModifiers)
{
    if (key == 107)
        zoomGridIn();
    if (key == 109)
        zoomGridOut();
}

void TMainForm::SurveyGridStringGridMouseWheelUp(Qt::KeyboardModifiers shift)
{
    if (shift.testFlag(Qt::ControlModifier))
        zoomGridIn();
}

void TMainForm::SurveyGridStringGridMouseWheelDown(Qt::KeyboardModifiers shift)
{
    if (shift.testFlag(Qt::ControlModifier))
        zoomGridOut();
}

// --- Placement mode and the fixed CB of a pole ---------------------------------------------------

void TMainForm::VKelverRadioButtonClick()
{
    ui->CurrentElectrodeRadioButton->setChecked(false);
    ui->CurrentDipoleRadioButton->setChecked(false);
    ui->xyCbFixedPanel->setVisible(false);
}

void TMainForm::PotentialElectrodeRadioButtonClick()
{
    ui->CurrentElectrodeRadioButton->setChecked(false);
    ui->CurrentDipoleRadioButton->setChecked(false);
    ui->xyCbFixedPanel->setVisible(false);
}

void TMainForm::CurrentElectrodeRadioButtonClick()
{
    ui->VKelverRadioButton->setChecked(false);
    ui->PotentialElectrodeRadioButton->setChecked(false);
    ui->xyCbFixedPanel->setVisible(false);
}

void TMainForm::CurrentDipoleRadioButtonClick()
{
    ui->VKelverRadioButton->setChecked(false);
    ui->PotentialElectrodeRadioButton->setChecked(false);
    ui->xyCbFixedPanel->setVisible(true);
}

void TMainForm::infClick()
{
    const bool infinite = ui->infXY->isChecked();
    ui->InfinitePoleYEdit->setEnabled(!infinite);
    ui->InfinitePoleXEdit->setEnabled(!infinite);
}

PlacementMode TMainForm::getPlacementMode() const
{
    if (ui->VKelverRadioButton->isChecked())
        return PlacementMode::Kelver;
    if (ui->PotentialElectrodeRadioButton->isChecked())
        return PlacementMode::PotentialElectrode;
    if (ui->CurrentElectrodeRadioButton->isChecked())
        return PlacementMode::Dipole;
    if (ui->CurrentDipoleRadioButton->isChecked())
        return PlacementMode::Pole;
    return PlacementMode::Kelver;
}

double TMainForm::getRemotePoleX() const
{
    return ui->infXY->isChecked() ? electrodeInfinity : static_cast<double>(ui->InfinitePoleXEdit->value());
}

double TMainForm::getRemotePoleY() const
{
    return ui->infXY->isChecked() ? electrodeInfinity : static_cast<double>(ui->InfinitePoleYEdit->value());
}

// --- Target box ----------------------------------------------------------------------------------

void TMainForm::XAnomalyEditChange()
{
    survey.changeTarget(&Anomaly::setX, targetFieldValue(ui->XAnomalyEdit));
}

void TMainForm::YAnomalyEditChange()
{
    survey.changeTarget(&Anomaly::setY, targetFieldValue(ui->YAnomalyEdit));
}

void TMainForm::TopAnomalyEditChange()
{
    survey.changeTarget(&Anomaly::setTop, targetFieldValue(ui->TopAnomalyEdit));
}

void TMainForm::WidthAnomalyEditChange()
{
    survey.changeTarget(&Anomaly::setWidth, targetFieldValue(ui->WidthAnomalyEdit));
}

void TMainForm::HeightAnomalyEditChange()
{
    survey.changeTarget(&Anomaly::setHeight, targetFieldValue(ui->HeightAnomalyEdit));
}

void TMainForm::DepthAnomalyEditChange()
{
    survey.changeTarget(&Anomaly::setDepth, targetFieldValue(ui->DepthAnomalyEdit));
}

void TMainForm::DefineTargetExecute()
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    if (!ui->SurveyGridStringGrid->selectionRange(left, top, right, bottom))
        return;
    const double spacingX = survey.grid().getSpacingX();
    const double spacingY = survey.grid().getSpacingY();
    const int x = truncToInt(spacingX * (left - 1));
    const int width = truncToInt(spacingX * (right - 1) - x);
    const int y = truncToInt(spacingY * (top - 1));
    const int height = truncToInt(spacingY * (bottom - 1) - y);
    // Each write runs its edit's change handler, which stores the value and repaints.
    ui->XAnomalyEdit->setText(intToText(x));
    ui->YAnomalyEdit->setText(intToText(y));
    ui->WidthAnomalyEdit->setText(intToText(width));
    ui->HeightAnomalyEdit->setText(intToText(height));
}

// --- Next ids and the current cell ---------------------------------------------------------------

void TMainForm::NextKelverIdKelverInputEditExit()
{
    // Ids below 1 (an emptied edit included) are refused by the model.
    std::int32_t id = 0;
    if (nextIdValue(ui->NextKelverIdKelverInputEdit, id))
        survey.grid().setNextKelverId(id);
}

void TMainForm::NextKelverIdKelverInputEditChange()
{
    // The id is handed over when the edit is left.
}

void TMainForm::NextDipoleIdInputEditChange()
{
    std::int32_t id = 0;
    if (nextIdValue(ui->NextDipoleIdInputEdit, id))
        survey.grid().setNextDipoleId(id);
}

void TMainForm::SurveyGridStringGridSelectCell(int col, int row)
{
    survey.grid().selectCell(col, row);
    refreshSelectionPanel();
}

// --- Double-click placement ----------------------------------------------------------------------

bool TMainForm::isElectrodeCell(int col, int row) const
{
    return col >= 1 && row >= 1 && col < survey.grid().getSizeX() && row < survey.grid().getSizeY();
}

void TMainForm::pushUndoSnapshot()
{
    survey.recordEdit();
}

void TMainForm::recordBeforeEdit()
{
    survey.recordBeforeEdit();
}

void TMainForm::SurveyGridStringGridDblClick(int col, int row)
{
    recordBeforeEdit();
    const PlacementMode mode = getPlacementMode();
    const double c = col;
    const double r = row;
    // Headers and the area beyond the last column or row take nothing, whatever the mode.
    if (isElectrodeCell(col, row)) {
        CellEntry entry;
        const bool empty = survey.grid().getCellContent(c, r, entry);
        switch (mode) {
        case PlacementMode::Kelver:
            survey.grid().addKelver(c, r, {ui->SpinEdit1->value()});
            break;
        case PlacementMode::PotentialElectrode:
            if (empty)
                survey.grid().placePotentialElectrode(c, r, {ui->SpinEdit1->value()});
            else if (isPotentialType(entry.type))
                survey.grid().removePotentialElectrodeAt(c, r, entry.id);
            break;
        case PlacementMode::Dipole:
            if (empty || isCurrentType(entry.type))
                survey.grid().placeCurrentElectrode(c, r, {ui->SpinEdit2->value()});
            break;
        case PlacementMode::Pole: {
            const SurveyGridValues& values = survey.values();
            const double spacingX = values.spacingX;
            const double spacingY = values.spacingY;
            const double nX = static_cast<std::int32_t>(values.sizeX);
            const double nY = static_cast<std::int32_t>(values.sizeY);
            const double xB = remoteToGrid(getRemotePoleX(), spacingX);
            const double yB = remoteToGrid(getRemotePoleY(), spacingY);
            const std::set<int> numbers{ui->SpinEdit2->value()};
            if (0 < xB && xB < nX && 0 < yB && yB < nY) {
                CellEntry cb;
                const bool cbEmpty = survey.grid().getCellContent(xB, yB, cb);
                const bool blocked =
                    (!empty && isPotentialType(entry.type)) || (!cbEmpty && isPotentialType(cb.type));
                if (!blocked && !(c == xB && r == yB))
                    survey.grid().addDipole(c, r, xB, yB, numbers, false);
            } else if (empty) {
                survey.grid().addDipole(c, r, xB, yB, numbers, true);
            }
            break;
        }
        }
    }
    survey.grid().selectCell(col, row);
    refreshSelectionPanel();
    pushUndoSnapshot();
}

// --- Cell drawing --------------------------------------------------------------------------------

void TMainForm::SurveyGridStringGridDrawCell(int col, int row, const CellRect& rect)
{
    if (ui->ShowAnomalyCheckBox->isChecked()) {
        const Anomaly& anomaly = survey.target();
        const double dX = survey.values().spacingX;
        const double dY = survey.values().spacingY;
        if (anomaly.containsCell(col, row, dX, dY))
            highlightTargetCell(rect);
    }
    if (!survey.grid().isCellEmpty(col, row))
        survey.grid().drawCell(col, row, rect, survey.grid().isSelectedCell(col, row));
}

void TMainForm::highlightTargetCell(const CellRect& rect)
{
    CellCanvas& canvas = ui->SurveyGridStringGrid->canvas();
    canvas.setBrushStyle(BrushStyle::Solid);
    canvas.setBrushColour(targetColour);
    // The rectangle handed over starts 4 pixels right of the cell.
    canvas.fillRect({rect.left - 4, rect.top, rect.right, rect.bottom});
}

// --- Hover popup ---------------------------------------------------------------------------------

void TMainForm::SurveyGridStringGridMouseMove(int x, int y)
{
    int col = -1;
    int row = -1;
    ui->SurveyGridStringGrid->mouseToCell(QPoint(x, y), col, row);
    if (col != hoverCol || row != hoverRow) {
        hoverCol = col;
        hoverRow = row;
        ui->PanelInfos->hide();
        hoverPending = false;
        return;
    }
    CellEntry entry;
    if (survey.grid().getCellContent(col, row, entry))
        return;
    // A shown panel is neither refilled nor moved.
    if (!ui->PanelInfos->isHidden())
        return;

    const GridFrame frame = survey.grid().frame();
    auto coordinates = [&](const Electrode& e) { return e.getCoordinateText(frame, false); };
    if (isPotentialType(entry.type)) {
        if (survey.grid().getKelverIndex(entry.id) < 0)
            return;
        const Kelver kelver = survey.grid().getKelverById(entry.id);
        ui->infoId->setText(intToText(entry.id));
        ui->InfoSurveyNumber->setText(kelver.getSurveyNumbersText());
        ui->InfoCoords3->setVisible(true);
        ui->elec3->setVisible(true);
        ui->elec1->setText(QStringLiteral("P1 :"));
        ui->elec2->setText(QStringLiteral("P2 :"));
        ui->InfoCoords1->setText(coordinates(kelver.getElectrode(0)));
        ui->InfoCoords2->setText(coordinates(kelver.getElectrode(1)));
        ui->InfoCoords3->setText(coordinates(kelver.getElectrode(2)));
    } else if (isCurrentType(entry.type)) {
        if (survey.grid().getDipoleIndex(entry.id) < 0)
            return;
        const CurrentDipole dipole = survey.grid().getDipoleById(entry.id);
        ui->infoId->setText(intToText(entry.id));
        ui->InfoSurveyNumber->setText(dipole.getSurveyNumbersText());
        ui->InfoCoords3->setVisible(false);
        ui->elec3->setVisible(false);
        ui->elec1->setText(QStringLiteral("CA :"));
        ui->elec2->setText(QStringLiteral("CB :"));
        ui->InfoCoords1->setText(coordinates(dipole.getElectrode(0)));
        const Electrode cb = dipole.getElectrode(1);
        if (cb.getX() >= infinityThreshold || cb.getY() >= infinityThreshold)
            ui->InfoCoords2->setText(QStringLiteral("inf"));
        else
            ui->InfoCoords2->setText(coordinates(cb));
    } else {
        return;
    }
    for (QLabel* value : {ui->infoId, ui->InfoSurveyNumber, ui->InfoCoords1, ui->InfoCoords2, ui->InfoCoords3})
        value->adjustSize();
    // Top-left corner at the cursor; near the tab's edges the panel is cut off.
    ui->PanelInfos->move(ui->SurveyGridStringGrid->mapTo(ui->PanelInfos->parentWidget(), QPoint(x, y)));
    hoverPending = true;
}

void TMainForm::Timer1Timer()
{
    if (ui->ShowPopupInfoAction->isChecked() && hoverPending && ui->PanelInfos->isHidden()) {
        ui->PanelInfos->show();
        ui->PanelInfos->raise();
    }
}

void TMainForm::ShowPopupInfoActionExecute()
{
    // The action has flipped its check already; a pending panel shows at once.
    Timer1Timer();
}
