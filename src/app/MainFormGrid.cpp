// The main window and its survey grid: the dialog's values applied, the window following the
// session, Create grid, Zoom In/Out and the survey-number dialog.
#include "app/MainForm.h"

#include "dialogs/SurveyGridForm.h"
#include "dialogs/SurveyNumberFrm.h"
#include "platform/SlotGuard.h"
#include "view/GraphPage.h"
#include "view/GridView.h"

#include "ui_MainForm.h"

void TMainForm::makeSurveyGridForm()
{
    gridDialog = std::make_unique<TSurveyGridForm>();
    gridDialog->setCoordinateForm(coordinateForm);
    // A first grid and a first import start from the dialog's designed values.
    survey.presetValues(gridDialog->getValues());
    connect(gridDialog.get(), &TSurveyGridForm::gridApplied, this, [this](const SurveyGridValues& values) {
        runGuarded("applySurveyGridValues", [&] { applySurveyGridValues(values); });
    });
    connect(gridDialog.get(), &TSurveyGridForm::gridNameChanged, this,
            [this](const std::string& name) { survey.setGridName(name); });
}

GridView& TMainForm::gridView() const
{
    return *ui->CreationTbs;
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

// --- The window follows the session (the grid view follows it itself) ---------------------------

void TMainForm::refreshUndoButtons()
{
    ui->UndoButton->setEnabled(survey.history().canUndo());
    ui->RedoButton->setEnabled(survey.history().canRedo());
}

void TMainForm::gridReplaced()
{
    showTargetBox(survey.target());
    if (!applyingDialog)
        gridDialog->setValues(survey.values());
    enableByTag(true, 1);
    refreshUndoButtons();
}

void TMainForm::gridReshaped()
{
    if (!applyingDialog)
        gridDialog->setValues(survey.values());
    enableByTag(true, 1);
    refreshUndoButtons();
}

void TMainForm::cellsChanged()
{
    refreshUndoButtons();
}

void TMainForm::pathChanged()
{
    ui->filePath->setText(QString::fromStdString(survey.path()));
}

void TMainForm::pushUndoSnapshot()
{
    survey.recordEdit();
}

void TMainForm::recordBeforeEdit()
{
    survey.recordBeforeEdit();
}

void TMainForm::refreshSelectionPanel()
{
    // The map's position text follows through the view's selectionShown.
    gridView().refreshSelectionPanel();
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

void TMainForm::ZoomInActionExecute()
{
    if (ui->PageControl1->currentIndex() == 0)
        gridView().zoomGridIn();
    else if (ui->PageControl1->currentWidget() == ui->ViewGraphTbs)
        graphPage->zoomIn();
    else if (ui->PageControl1->currentWidget() == ui->satelliteMap)
        zoomMap(true);
}

void TMainForm::ZoomOutActionExecute()
{
    if (ui->PageControl1->currentIndex() == 0)
        gridView().zoomGridOut();
    else if (ui->PageControl1->currentWidget() == ui->ViewGraphTbs)
        graphPage->zoomOut();
    else if (ui->PageControl1->currentWidget() == ui->satelliteMap)
        zoomMap(false);
}

// --- Survey numbers ------------------------------------------------------------------------------

void TMainForm::runSurveyNumberDialog(TSurveyNumberFrm& dialog)
{
    if (surveyNumberDialogRunner)
        surveyNumberDialogRunner(dialog);
    else
        dialog.exec();
}

void TMainForm::editReceiverSurveyNumbers(std::int32_t id)
{
    const Kelver holder = survey.grid().getKelverById(id);
    TSurveyNumberFrm dialog(this, &holder);
    // Ok and the close box alike: every Add and Remove made in the dialog counts.
    runSurveyNumberDialog(dialog);
    survey.grid().setKelverSurveyNumbers(id, dialog.getSurveyNumbers());
    refreshSelectionPanel();
}

void TMainForm::editDipoleSurveyNumbers(std::int32_t id)
{
    const CurrentDipole holder = survey.grid().getDipoleById(id);
    TSurveyNumberFrm dialog(this, &holder);
    runSurveyNumberDialog(dialog);
    survey.grid().setDipoleSurveyNumbers(id, dialog.getSurveyNumbers());
    refreshSelectionPanel();
}

void TMainForm::ShowPopupInfoActionExecute()
{
    // The action has flipped its check already; a pending panel shows at once.
    gridView().Timer1Timer();
}
