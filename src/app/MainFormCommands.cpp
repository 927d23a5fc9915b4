// The main window's command table, the grid view's wiring and the grid commands (clears, undo, redo).
#include "app/MainForm.h"

#include "platform/widgets/SlotGuard.h"
#include "platform/text/UserNumberText.h"
#include "logging/NorvaneLogger.h"
#include "platform/widgets/StringGrid.h"
#include "view/GridView.h"

#include "ui_MainForm.h"

#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <climits>
#include <exception>
#include <utility>

namespace {

// A number box or edit with the focus takes the undo and redo keys for its own text; in the main
// window they undo and redo the survey wherever the focus is.
class SurveyUndoKeys : public QObject {
public:
    SurveyUndoKeys(QWidget* window, QAction* undo, QAction* redo) : QObject(window), window(window), undo(undo), redo(redo)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
            return false;
        if (static_cast<QWidget*>(watched)->window() != window)
            return false;
        const QKeySequence keys(static_cast<QKeyEvent*>(event)->keyCombination());
        // Left unaccepted, the key goes on to the window's shortcut.
        return keys == undo->shortcut() || keys == redo->shortcut();
    }

private:
    QWidget* window;
    QAction* undo;
    QAction* redo;
};

// A removal only takes away, which the session never refuses: there is no text to show. It runs
// with the grid view's selection, which it may end.
template <class Change> void removeFrom(GridView& view, Change&& change)
{
    (void)view.editWithSelection(std::forward<Change>(change));
}

} // namespace

void TMainForm::linkToolButton(QAction* button, QAction* command)
{
    connect(button, &QAction::triggered, command, [button, command] {
        command->trigger();
        if (command->isCheckable())
            button->setChecked(command->isChecked());
    });
    if (command->isCheckable()) {
        button->setChecked(command->isChecked());
        connect(command, &QAction::toggled, button, &QAction::setChecked);
    }
}

void TMainForm::buildCommandTable()
{
    gpsActions = new QActionGroup(this);
    gpsActions->setObjectName(QStringLiteral("gpsActions"));
    gpsActions->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction* a : {ui->LatLongDecimalAction, ui->LatLongDMSAction, ui->UTMAction})
        gpsActions->addAction(a);

    separatorActions = new QActionGroup(this);
    separatorActions->setObjectName(QStringLiteral("separatorActions"));
    separatorActions->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction* a : {ui->Comma1, ui->Semicomma1, ui->Space1, ui->Tabulation1})
        separatorActions->addAction(a);

    linkToolButton(ui->CreateGridBtn, ui->CreateGridAction);
    linkToolButton(ui->ToolButton1, ui->SaveGridAction);
    linkToolButton(ui->ToolButton2, ui->LoadgridAction);
    linkToolButton(ui->ToolButton4, ui->ClearSelectedKelve);
    linkToolButton(ui->ToolButton5, ui->ClearSelectedIabDipAction);
    linkToolButton(ui->ToolButton6, ui->ZoomInAction);
    linkToolButton(ui->ToolButton7, ui->ZoomOutAction);
    linkToolButton(ui->ToolButton13, ui->ShowTargetAction);
    linkToolButton(ui->ToolButton11, ui->ViewOnGoogleEarth);
    linkToolButton(ui->ToolButton15, ui->ViewOnGoogleEarthElev);
    linkToolButton(ui->UndoButton, ui->Undo);
    linkToolButton(ui->RedoButton, ui->Redo);
    qApp->installEventFilter(new SurveyUndoKeys(this, ui->Undo, ui->Redo));

    // The target check box shows the Show Target command and runs it.
    GridView& view = gridView();
    connect(&view, &GridView::targetCheckClicked, this, [this, &view] {
        ui->ShowTargetAction->trigger();
        view.setTargetShown(ui->ShowTargetAction->isChecked());
    });
    connect(ui->ShowTargetAction, &QAction::toggled, &view, &GridView::setTargetShown);
    view.setTargetShown(ui->ShowTargetAction->isChecked());

    PopupMenuGrid = new QMenu(this);
    PopupMenuGrid->setObjectName(QStringLiteral("PopupMenuGrid"));
    PopupMenuGrid->addAction(ui->DefineTarget);
    StringGrid* grid = view.stringGrid();
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& pos) { PopupMenuGrid->popup(grid->viewport()->mapToGlobal(pos)); });

    TimerLog->setObjectName(QStringLiteral("TimerLog"));
    TimerLog->setInterval(250);

    view.focusStartField();
}

void TMainForm::connectCommands()
{
    auto command = [this](QAction* action, const char* name, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, name, handler] { runGuarded(name, [&] { (this->*handler)(); }); });
    };
    command(ui->CreateGridAction, "CreateGridActionExecute", &TMainForm::CreateGridActionExecute);
    command(ui->ZoomInAction, "ZoomInActionExecute", &TMainForm::ZoomInActionExecute);
    command(ui->ZoomOutAction, "ZoomOutActionExecute", &TMainForm::ZoomOutActionExecute);
    command(ui->LatLongDecimalAction, "updateGpsOption", &TMainForm::updateGpsOption);
    command(ui->LatLongDMSAction, "updateGpsOption", &TMainForm::updateGpsOption);
    command(ui->UTMAction, "updateGpsOption", &TMainForm::updateGpsOption);
    command(ui->HelpAction, "HelpActionExecute", &TMainForm::HelpActionExecute);
    command(ui->HomePage, "HomePageExecute", &TMainForm::HomePageExecute);
    command(ui->ProductSupport, "ProductSupportExecute", &TMainForm::ProductSupportExecute);
    command(ui->About, "AboutExecute", &TMainForm::AboutExecute);
    command(ui->CheckUpdateAction, "CheckUpdateActionExecute", &TMainForm::CheckUpdateActionExecute);
    // Toggled also when code checks the action (a survey file, the check box), which triggers nothing.
    connect(ui->ShowTargetAction, &QAction::toggled, this,
            [this] { runGuarded("ShowTargetActionExecute", [this] { ShowTargetActionExecute(); }); });

    connect(ui->PageControl1, &QTabWidget::currentChanged, this,
            [this] { runGuarded("PageControl1Change", [this] { PageControl1Change(); }); });
    connect(TimerLog, &QTimer::timeout, this, [this] { runGuarded("TimerLogTimer", [this] { TimerLogTimer(); }); });
    connectGridView();
}

void TMainForm::connectGridView()
{
    auto command = [this](QAction* action, const char* name, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, name, handler] { runGuarded(name, [&] { (this->*handler)(); }); });
    };
    command(ui->ClearGridAction, "ClearGridActionExecute", &TMainForm::ClearGridActionExecute);
    command(ui->ClearAllKelveAction, "ClearAllKelveActionExecute", &TMainForm::ClearAllKelveActionExecute);
    command(ui->ClearAllIabDipAction, "ClearAllIabDipActionExecute", &TMainForm::ClearAllIabDipActionExecute);
    command(ui->ClearSelectedKelve, "ClearSelectedKelveExecute", &TMainForm::ClearSelectedKelveExecute);
    command(ui->ClearSelectedIabDipAction, "ClearSelectedIabDipActionExecute",
            &TMainForm::ClearSelectedIabDipActionExecute);
    command(ui->Clearallselectedcurrentdipole1, "Clearallselectedcurrentdipole1Click",
            &TMainForm::Clearallselectedcurrentdipole1Click);
    command(ui->Undo, "UndoExecute", &TMainForm::UndoExecute);
    command(ui->Redo, "RedoExecute", &TMainForm::RedoExecute);
    // Nothing to undo or redo before a grid exists.
    refreshUndoButtons();
    GridView& view = gridView();
    connect(ui->DefineTarget, &QAction::triggered, this,
            [&view] { runGuarded("DefineTargetExecute", [&view] { view.DefineTargetExecute(); }); });
    command(ui->ShowPopupInfoAction, "ShowPopupInfoActionExecute", &TMainForm::ShowPopupInfoActionExecute);
    // Checked or not by the settings already; the view reads the option from now on.
    connect(ui->ShowPopupInfoAction, &QAction::toggled, &view, &GridView::setPopupEnabled);
    view.setPopupEnabled(ui->ShowPopupInfoAction->isChecked());
    connect(&view, &GridView::selectionShown, this,
            [this] { runGuarded("refreshMapElectrodeText", [this] { refreshMapElectrodeText(); }); });

    // A failed survey-number edit ends without a message.
    auto quiet = [this](const char* name, void (TMainForm::*handler)(std::int32_t)) {
        return [this, name, handler](std::int32_t id) {
            try {
                (this->*handler)(id);
            } catch (const std::exception& e) {
                NorvaneLogger::error() << name << " : " << e.what() << std::endl;
            } catch (...) {
                NorvaneLogger::error() << name << std::endl;
            }
        };
    };
    connect(&view, &GridView::receiverNumbersAsked, this,
            quiet("EditKrSurveyNumberClick", &TMainForm::editReceiverSurveyNumbers));
    connect(&view, &GridView::dipoleNumbersAsked, this,
            quiet("EditInSurveyNumberClick", &TMainForm::editDipoleSurveyNumbers));
}

// --- Grid commands -------------------------------------------------------------------------------

void TMainForm::ClearGridActionExecute()
{
    removeFrom(gridView(), [](KelverGrid& grid, GridSelection& selection) { grid.clearGrid(selection); });
    gridView().clearKelverInfoStrip();
    gridView().clearDipoleInfoStrip();
}

void TMainForm::ClearAllKelveActionExecute()
{
    removeFrom(gridView(), [](KelverGrid& grid, GridSelection& selection) { grid.clearAllKelvers(selection); });
    gridView().clearKelverInfoStrip();
}

void TMainForm::ClearAllIabDipActionExecute()
{
    removeFrom(gridView(), [](KelverGrid& grid, GridSelection& selection) { grid.clearAllDipoles(selection); });
    gridView().clearDipoleInfoStrip();
}

void TMainForm::ClearSelectedKelveExecute()
{
    removeFrom(gridView(), [](KelverGrid& grid, GridSelection& selection) { grid.removeSelectedKelver(selection); });
}

void TMainForm::ClearSelectedIabDipActionExecute()
{
    // A text that names no selected dipole (none shown, or typed) removes nothing.
    long long id = 0;
    const QString text = gridView().shownDipoleId();
    const bool named = !text.isEmpty() && userTextToInteger(text, id) && id >= INT32_MIN && id <= INT32_MAX;
    removeFrom(gridView(), [&](KelverGrid& grid, GridSelection& selection) {
        if (named)
            grid.removeSelectedDipole(selection, static_cast<std::int32_t>(id));
    });
    refreshSelectionPanel();
}

void TMainForm::Clearallselectedcurrentdipole1Click()
{
    removeFrom(gridView(),
               [](KelverGrid& grid, GridSelection& selection) { grid.removeAllSelectedDipoles(selection); });
}

// Save, Save as and Load belong with the survey files (MainFormFiles.cpp).

void TMainForm::UndoExecute()
{
    stepHistory(true);
}

void TMainForm::RedoExecute()
{
    stepHistory(false);
}

void TMainForm::stepHistory(bool back)
{
    // The views follow through the listener: a state of the same shape repaints its changed
    // cells itself, another shape lays the grid and its headers out again.
    const bool stepped = back ? survey->undo() : survey->redo();
    refreshUndoButtons();
    // The target fields show the box put back, as after opening, and Show Target
    // follows whether it is drawn.
    if (stepped) {
        gridView().showTargetFields(survey->target());
        ui->ShowTargetAction->setChecked(survey->target().getShow() != 0);
    }
    PageControl1Change();
}
