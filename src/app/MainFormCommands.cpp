#include "app/MainForm.h"

#include "app/SlotGuard.h"
#include "platform/widgets/StringGrid.h"

#include "ui_MainForm.h"

#include <QActionGroup>
#include <QMenu>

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
    command(ui->ShowTargetAction, "ShowTargetActionExecute", &TMainForm::ShowTargetActionExecute);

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
}
