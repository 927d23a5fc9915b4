#include "app/MainForm.h"

#include "app/SurveyGrid.h"
#include "model/History.h"
#include "model/Kelvergriddata.h"
#include "platform/widgets/StringGrid.h"

#include "ui_MainForm.h"

#include <algorithm>
#include <climits>

namespace {

// A spin step of whole metres from a spacing, cut toward zero.
int wholeStep(double spacing)
{
    if (!(spacing < static_cast<double>(INT_MAX)))
        return INT_MAX;
    return spacing > 0 ? static_cast<int>(spacing) : 0;
}

} // namespace

void TMainForm::createGridFromSurveyForm(bool refreshPanel)
{
    const TSurveyGridForm* dialog = SurveyGridForm;
    if (!dialog)
        return;
    const std::int32_t columns = dialog->getSizeX() + 1;
    const std::int32_t rows = dialog->getSizeY() + 1;
    const double spacingX = dialog->getSpacingX();
    const double spacingY = dialog->getSpacingY();
    const GeoCoords origin = dialog->getOrigin();
    const double azimuth = dialog->getAzimuth();

    if (!gridCreated)
        gridModel.createGrid(columns, rows, spacingX, spacingY, origin, azimuth);
    else
        gridModel.resizeGrid(columns, rows, spacingX, spacingY, origin, azimuth);

    StringGrid* grid = ui->SurveyGridStringGrid;
    grid->invalidate();
    setAllCellSizes(grid->columnWidthAt(0));
    if (refreshPanel)
        refreshSelectionPanel();
    ui->InfinitePoleXEdit->setSingleStep(wholeStep(spacingX));
    ui->InfinitePoleYEdit->setSingleStep(wholeStep(spacingY));
    gridCreated = true;
    enableByTag(true, 1);
    ui->UndoButton->setEnabled(history->canUndo());
    ui->RedoButton->setEnabled(history->canRedo());
}

void TMainForm::CreateGridActionExecute()
{
    ui->PageControl1->setCurrentWidget(ui->CreationTbs);
    if (!SurveyGridForm)
        return;
    const QRect bounds = frameGeometry();
    SurveyGridForm->move(bounds.left() + 12, bounds.top() + 12);
    SurveyGridForm->exec();
}

void TMainForm::zoomGridIn()
{
    gridZoomIndex = std::clamp(gridZoomIndex, 0, 5);
    if (gridZoomIndex + 1 == 6)
        return;
    ++gridZoomIndex;
    scaleGridView(gridZoomSteps[gridZoomIndex] / gridZoomSteps[gridZoomIndex - 1]);
}

void TMainForm::zoomGridOut()
{
    gridZoomIndex = std::clamp(gridZoomIndex, 0, 5);
    if (gridZoomIndex == 0)
        return;
    --gridZoomIndex;
    scaleGridView(gridZoomSteps[gridZoomIndex] / gridZoomSteps[gridZoomIndex + 1]);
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
    // The map and the graph zoom themselves on their pages.
    if (ui->PageControl1->currentIndex() == 0)
        zoomGridIn();
}

void TMainForm::ZoomOutActionExecute()
{
    if (ui->PageControl1->currentIndex() == 0)
        zoomGridOut();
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
