// The main window and its survey grid: the dialog's values applied, the window following the
// session, Create grid, Zoom In/Out and the survey-number dialog.
#include "app/MainForm.h"

#include "dialogs/SurveyGridForm.h"
#include "dialogs/SurveyNumberFrm.h"
#include "platform/prompt/Prompt.h"
#include "platform/widgets/SlotGuard.h"
#include "view/GraphPage.h"
#include "view/GridView.h"

#include "ui_MainForm.h"

#include <QFileInfo>

namespace {

QString countText(std::size_t count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

// "The smaller grid removes 2 receivers and 1 current dipole ...": only what it removes is named.
QString resizeQuestion(const ResizeLoss& loss)
{
    QStringList lost;
    if (loss.receivers > 0)
        lost.append(countText(loss.receivers, "receiver", "receivers"));
    if (loss.dipoles > 0)
        lost.append(countText(loss.dipoles, "current dipole", "current dipoles"));
    return QStringLiteral("The smaller grid removes %1 standing on the cells that go away. Resize the grid?")
        .arg(lost.join(QStringLiteral(" and ")));
}

} // namespace

void TMainForm::makeSurveyGridForm()
{
    // Made with the survey, which starts from its designed values (the window's constructor).
    gridDialog->setCoordinateForm(coordinateForm);
    connect(gridDialog.get(), &TSurveyGridForm::gridApplied, this, [this](const SurveyGridValues& values) {
        runGuarded("applySurveyGridValues", [&] { applySurveyGridValues(values); });
    });
    // A smaller grid takes off what stands on its lost cells: the user is told what and asked first.
    gridDialog->setApplyCheck([this](const SurveyGridValues& values) {
        const ResizeLoss loss = survey->resizeLoss(values.frame());
        if (loss.receivers == 0 && loss.dipoles == 0)
            return true;
        return prompt().askYesNo(resizeQuestion(loss));
    });
    connect(gridDialog.get(), &TSurveyGridForm::gridNameChanged, this,
            [this](const std::string& name) { survey->setGridName(name); });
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
        survey->applyFrame(values.frame(), values.parameters);
    } catch (...) {
        applyingDialog = false;
        throw;
    }
    applyingDialog = false;
}

// --- The window follows the session (the grid view follows it itself) ---------------------------

void TMainForm::refreshUndoButtons()
{
    // The menu items with their shortcuts, and the tool buttons.
    for (QAction* undo : {ui->Undo, ui->UndoButton})
        undo->setEnabled(survey->canUndo());
    for (QAction* redo : {ui->Redo, ui->RedoButton})
        redo->setEnabled(survey->canRedo());
}

void TMainForm::gridReplaced()
{
    graphPage->surveyReplaced();
    showTargetBox(survey->target());
    if (!applyingDialog)
        gridDialog->setValues(survey->values());
    enableByTag(true, 1);
    refreshUndoButtons();
    refreshWindowTitle();
}

void TMainForm::gridReshaped()
{
    if (!applyingDialog)
        gridDialog->setValues(survey->values());
    enableByTag(true, 1);
    refreshUndoButtons();
    refreshWindowTitle();
}

void TMainForm::cellsChanged()
{
    refreshUndoButtons();
    refreshWindowTitle();
}

void TMainForm::targetChanged()
{
    refreshWindowTitle();
}

void TMainForm::pathChanged()
{
    ui->filePath->setText(QString::fromStdString(survey->path()));
    refreshWindowTitle();
}

void TMainForm::savedStateChanged()
{
    refreshWindowTitle();
}

void TMainForm::refreshWindowTitle()
{
    if (titleHeld)
        return;
    // The caption follows after a dash, as on the dialogs' titles; "[*]" is Qt's place for the mark.
    QString title = programCaption;
    if (survey->hasGrid()) {
        const QString file = QFileInfo(QString::fromStdString(survey->path())).fileName();
        title = (file.isEmpty() ? QStringLiteral("Untitled") : file) + QStringLiteral("[*] \u2014 ") + programCaption;
    }
    setWindowTitle(title);
    // Each change of the mark puts the title to the window system again: only a real one.
    const bool unsaved = survey->hasUnsavedChanges();
    if (isWindowModified() != unsaved)
        setWindowModified(unsaved);
}

void TMainForm::refreshSelectionPanel()
{
    // The map's position text follows through the view's selectionShown.
    gridView().refreshSelectionPanel();
}

void TMainForm::CreateGridActionExecute()
{
    // The dialog resizes the open survey, as one step of its history: nothing is lost unasked.
    ui->PageControl1->setCurrentWidget(ui->CreationTbs);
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
    const Kelver holder = survey->grid().getKelverById(id);
    TSurveyNumberFrm dialog(this, &holder);
    // Ok and the close box alike: every Add and Remove made in the dialog counts.
    runSurveyNumberDialog(dialog);
    changeSurveyNumbers(holder.getSurveyNumbers(), dialog.getSurveyNumbers(),
                        [id](KelverGrid& grid, const std::set<int>& numbers) { grid.setKelverSurveyNumbers(id, numbers); });
}

void TMainForm::editDipoleSurveyNumbers(std::int32_t id)
{
    const CurrentDipole holder = survey->grid().getDipoleById(id);
    TSurveyNumberFrm dialog(this, &holder);
    runSurveyNumberDialog(dialog);
    changeSurveyNumbers(holder.getSurveyNumbers(), dialog.getSurveyNumbers(),
                        [id](KelverGrid& grid, const std::set<int>& numbers) { grid.setDipoleSurveyNumbers(id, numbers); });
}

void TMainForm::changeSurveyNumbers(const std::set<int>& before, const std::set<int>& after,
                                    const std::function<void(KelverGrid&, const std::set<int>&)>& store)
{
    // A change of survey numbers is a step of its own, so that undoing an earlier step cannot lose it.
    if (after != before) {
        const QString refused = survey->edit([&](KelverGrid& grid) { store(grid, after); });
        if (!refused.isEmpty())
            prompt().showMessage(refused);
    }
    refreshSelectionPanel();
}

void TMainForm::ShowPopupInfoActionExecute()
{
    // The action has flipped its check already; a pending panel shows at once.
    gridView().Timer1Timer();
}
