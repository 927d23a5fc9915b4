// File / Settings...: the settings dialog, and the map told when its service changed.
#include "app/MainForm.h"

#include "dialogs/SettingsFrm.h"
#include "map/MapRequest.h"
#include "platform/prompt/HelpTopic.h"
#include "platform/prompt/Prompt.h"
#include "platform/widgets/SlotGuard.h"
#include "view/SatelliteMapPage.h"
#include "view/SatelliteMapView.h"

#include "ui_MainForm.h"

#include <QAction>
#include <QMenu>

void TMainForm::buildSettingsCommand()
{
    settingsAction = new QAction(QStringLiteral("Settings..."), this);
    settingsAction->setObjectName(QStringLiteral("SettingsAction"));
    ui->FileMenuItem->addSeparator();
    ui->FileMenuItem->addAction(settingsAction);
    connect(settingsAction, &QAction::triggered, this,
            [this] { runGuarded("SettingsActionExecute", [this] { SettingsActionExecute(); }); });
    settingsDialogRunner = [](TSettingsFrm& dialog) { return dialog.exec(); };
}

void TMainForm::SettingsActionExecute()
{
    TSettingsFrm dialog(this, prompt());
    connect(&dialog, &TSettingsFrm::helpRequested, this,
            [this] { runGuarded("showHelp", [this] { showHelp(helpcontext::settings); }); });
    if (settingsDialogRunner(dialog) != QDialog::Accepted)
        return;
    // The other values are read where they are used; the map keeps its service's. Unchanged, it
    // keeps what failed too.
    if (!mapPage)
        return;
    const MapServiceSettings& held = mapPage->view().imageSource().settings();
    const MapServiceSettings now = MapServiceSettings::fromSettings();
    if (held.host != now.host || held.key != now.key || held.scheme != now.scheme)
        mapPage->view().reloadServiceSettings();
}
