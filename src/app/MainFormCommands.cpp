// The main window's command table and the grid commands (clears, undo, redo).
#include "app/MainForm.h"

#include "platform/SlotGuard.h"
#include "platform/UserNumberText.h"
#include "logging/NorvaneLogger.h"
#include "platform/widgets/StringGrid.h"

#include "ui_MainForm.h"

#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>

namespace {

// Typing limit of an edit; text written by code is not limited.
QValidator* digitsOnly(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), parent);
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

    // The target check box shows the Show Target command and runs it.
    connect(ui->ShowAnomalyCheckBox, &QCheckBox::clicked, this, [this] {
        ui->ShowTargetAction->trigger();
        ui->ShowAnomalyCheckBox->setChecked(ui->ShowTargetAction->isChecked());
    });
    connect(ui->ShowTargetAction, &QAction::toggled, ui->ShowAnomalyCheckBox, &QCheckBox::setChecked);
    ui->ShowAnomalyCheckBox->setChecked(ui->ShowTargetAction->isChecked());

    PopupMenuGrid = new QMenu(this);
    PopupMenuGrid->setObjectName(QStringLiteral("PopupMenuGrid"));
    PopupMenuGrid->addAction(ui->DefineTarget);
    StringGrid* grid = ui->SurveyGridStringGrid;
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& pos) { PopupMenuGrid->popup(grid->viewport()->mapToGlobal(pos)); });

    QFont gridFont(QStringLiteral("Tahoma"));
    gridFont.setPointSize(8);
    grid->setFont(gridFont);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(800);
    TimerLog->setObjectName(QStringLiteral("TimerLog"));
    TimerLog->setInterval(250);

    ui->SpinEdit2->setFocus();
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

    StringGrid* grid = ui->SurveyGridStringGrid;
    connect(grid, &StringGrid::keyDown, this, [this](int key, Qt::KeyboardModifiers modifiers) {
        runGuarded("SurveyGridStringGridKeyDown", [&] { SurveyGridStringGridKeyDown(key, modifiers); });
    });
    connect(grid, &StringGrid::wheelTurned, this, [this](bool up, Qt::KeyboardModifiers modifiers) {
        runGuarded("SurveyGridStringGridMouseWheel", [&] {
            if (up)
                SurveyGridStringGridMouseWheelUp(modifiers);
            else
                SurveyGridStringGridMouseWheelDown(modifiers);
        });
    });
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
    command(ui->DefineTarget, "DefineTargetExecute", &TMainForm::DefineTargetExecute);
    command(ui->ShowPopupInfoAction, "ShowPopupInfoActionExecute", &TMainForm::ShowPopupInfoActionExecute);

    // The radio buttons also run their handler when code checks them; unchecking runs nothing.
    auto mode = [this](QRadioButton* button, const char* name, void (TMainForm::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, name, handler](bool checked) {
            if (checked)
                runGuarded(name, [&] { (this->*handler)(); });
        });
    };
    mode(ui->VKelverRadioButton, "VKelverRadioButtonClick", &TMainForm::VKelverRadioButtonClick);
    mode(ui->PotentialElectrodeRadioButton, "PotentialElectrodeRadioButtonClick",
         &TMainForm::PotentialElectrodeRadioButtonClick);
    mode(ui->CurrentElectrodeRadioButton, "CurrentElectrodeRadioButtonClick",
         &TMainForm::CurrentElectrodeRadioButtonClick);
    mode(ui->CurrentDipoleRadioButton, "CurrentDipoleRadioButtonClick", &TMainForm::CurrentDipoleRadioButtonClick);
    connect(ui->infXY, &QCheckBox::toggled, this, [this] { runGuarded("infClick", [this] { infClick(); }); });

    // The target edits and the next-id edits take whole metres and ids typed as digits.
    auto edit = [this](QLineEdit* field, const char* name, void (TMainForm::*handler)()) {
        field->setValidator(digitsOnly(field));
        connect(field, &QLineEdit::textChanged, this,
                [this, name, handler] { runGuarded(name, [&] { (this->*handler)(); }); });
    };
    edit(ui->XAnomalyEdit, "XAnomalyEditChange", &TMainForm::XAnomalyEditChange);
    edit(ui->YAnomalyEdit, "YAnomalyEditChange", &TMainForm::YAnomalyEditChange);
    edit(ui->TopAnomalyEdit, "TopAnomalyEditChange", &TMainForm::TopAnomalyEditChange);
    edit(ui->WidthAnomalyEdit, "WidthAnomalyEditChange", &TMainForm::WidthAnomalyEditChange);
    edit(ui->HeightAnomalyEdit, "HeightAnomalyEditChange", &TMainForm::HeightAnomalyEditChange);
    edit(ui->DepthAnomalyEdit, "DepthAnomalyEditChange", &TMainForm::DepthAnomalyEditChange);
    edit(ui->NextKelverIdKelverInputEdit, "NextKelverIdKelverInputEditChange",
         &TMainForm::NextKelverIdKelverInputEditChange);
    edit(ui->NextDipoleIdInputEdit, "NextDipoleIdInputEditChange", &TMainForm::NextDipoleIdInputEditChange);
    ui->NextKelverIdKelverInputEdit->installEventFilter(this);

    // The popup's captions take the width their font needs; their values move right if needed.
    const std::pair<QLabel*, QLabel*> popupRows[] = {{ui->Label10, ui->infoId},
                                                      {ui->Label9, ui->InfoSurveyNumber},
                                                      {ui->elec1, ui->InfoCoords1},
                                                      {ui->elec2, ui->InfoCoords2},
                                                      {ui->elec3, ui->InfoCoords3}};
    for (const auto& [caption, value] : popupRows) {
        caption->resize(std::max(caption->width(), caption->sizeHint().width()), caption->height());
        const int right = caption->x() + caption->width() + 1;
        if (value->x() < right)
            value->move(right, value->y());
    }

    StringGrid* grid = ui->SurveyGridStringGrid;
    grid->setCellPainter([this](int col, int row, const CellRect& rect) { SurveyGridStringGridDrawCell(col, row, rect); });
    connect(grid, &StringGrid::cellDoubleClicked, this, [this](int col, int row) {
        runGuarded("SurveyGridStringGridDblClick", [&] { SurveyGridStringGridDblClick(col, row); });
    });
    connect(grid, &StringGrid::currentCellChanged, this, [this](int col, int row) {
        runGuarded("SurveyGridStringGridSelectCell", [&] { SurveyGridStringGridSelectCell(col, row); });
    });
    connect(grid, &StringGrid::mouseMovedOverCell, this, [this](int, int, const QPoint& pos) {
        runGuarded("SurveyGridStringGridMouseMove", [&] { SurveyGridStringGridMouseMove(pos.x(), pos.y()); });
    });
    connect(Timer1, &QTimer::timeout, this, [this] { runGuarded("Timer1Timer", [this] { Timer1Timer(); }); });

    // Only the user's choices: the panel fills the combo itself.
    QComboBox* combo = ui->SelectedDipInfoDipIdStaticText;
    auto comboChange = [this] {
        runGuarded("SelectedDipInfoDipIdStaticTextChange", [this] { SelectedDipInfoDipIdStaticTextChange(); });
    };
    connect(combo, &QComboBox::activated, this, comboChange);
    if (QLineEdit* line = combo->lineEdit()) {
        connect(line, &QLineEdit::textEdited, this, [this, combo, comboChange](const QString& text) {
            // A typed text picks the item it names, or none.
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
            combo->setEditText(text);
            comboChange();
        });
    }

    // A failed survey-number edit ends without a message.
    auto quiet = [this](QAbstractButton* button, const char* name, void (TMainForm::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, name, handler] {
            try {
                (this->*handler)();
            } catch (const std::exception& e) {
                NorvaneLogger::error() << name << " : " << e.what() << std::endl;
            } catch (...) {
                NorvaneLogger::error() << name << std::endl;
            }
        });
    };
    quiet(ui->EditKrSurveyNumber, "EditKrSurveyNumberClick", &TMainForm::EditKrSurveyNumberClick);
    quiet(ui->EditInSurveyNumber, "EditInSurveyNumberClick", &TMainForm::EditInSurveyNumberClick);
}

// --- Grid commands -------------------------------------------------------------------------------

void TMainForm::ClearGridActionExecute()
{
    recordBeforeEdit();
    survey.grid().clearGrid();
    clearKelverInfoStrip();
    clearDipoleInfoStrip();
    pushUndoSnapshot();
}

void TMainForm::ClearAllKelveActionExecute()
{
    recordBeforeEdit();
    survey.grid().clearAllKelvers();
    clearKelverInfoStrip();
    pushUndoSnapshot();
}

void TMainForm::ClearAllIabDipActionExecute()
{
    recordBeforeEdit();
    survey.grid().clearAllDipoles();
    clearDipoleInfoStrip();
    pushUndoSnapshot();
}

void TMainForm::ClearSelectedKelveExecute()
{
    recordBeforeEdit();
    survey.grid().removeSelectedKelver();
    pushUndoSnapshot();
}

void TMainForm::ClearSelectedIabDipActionExecute()
{
    recordBeforeEdit();
    // A text that names no selected dipole (none shown, or typed) removes nothing.
    long long id = 0;
    const QString text = ui->SelectedDipInfoDipIdStaticText->currentText();
    if (!text.isEmpty() && userTextToInteger(text, id) && id >= INT32_MIN && id <= INT32_MAX)
        survey.grid().removeSelectedDipole(static_cast<std::int32_t>(id));
    refreshSelectionPanel();
    pushUndoSnapshot();
}

void TMainForm::Clearallselectedcurrentdipole1Click()
{
    recordBeforeEdit();
    survey.grid().removeAllSelectedDipoles();
    pushUndoSnapshot();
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
    if (back)
        survey.undo();
    else
        survey.redo();
    refreshUndoButtons();
    PageControl1Change();
}
