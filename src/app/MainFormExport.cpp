// The main window's position exports and View on Google Earth.
#include "app/MainForm.h"

#include "platform/widgets/SlotGuard.h"
#include "platform/widgets/ProgressWindow.h"
#include "dialogs/SurveyGridForm.h"
#include "files/KmlWriter.h"
#include "files/PositionExports.h"
#include "platform/prompt/Prompt.h"

#include "view/GridView.h"

#include "ui_MainForm.h"

// The position exports of the Export menu and the two View on Google Earth commands. Each asks
// through the prompt (exportCommands), writes its file whole or not at all, and shows a failure
// with the file and the reason; the survey is only read.

void TMainForm::connectExportCommands()
{
    auto command = [this](QAction* action, const char* name, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, name, handler] { runGuarded(name, [&] { (this->*handler)(); }); });
    };
    command(ui->Exportpositions1, "ExportPositionsClick", &TMainForm::ExportPositionsClick);
    command(ui->ExportPositions, "ExportPositionsKelveViewerClick", &TMainForm::ExportPositionsKelveViewerClick);
    command(ui->ExportPosKN, "ExportPosKNClick", &TMainForm::ExportPosKNClick);
    for (QAction* action : {ui->ViewOnGoogleEarth, ui->ViewOnGoogleEarthElev}) {
        connect(action, &QAction::triggered, this, [this, action] {
            runGuarded("ViewOnGoogleEarthExecute", [this, action] { ViewOnGoogleEarthExecute(action); });
        });
    }
}

QString TMainForm::storedGridName() const
{
    return QString::fromStdString(survey->values().parameters.nameText());
}

void TMainForm::ViewOnGoogleEarthExecute(QAction* sender)
{
    // The document is named after the name edit as it reads now, stored or not.
    const QString name = gridDialog->nameBoxText();
    const int withElevation = sender->property("elevation").toInt();
    const ProgressJob job(*gridProgress);
    exportCommands.viewOnGoogleEarth(
        prompt(), KmlSurvey{survey->grid(), survey->target(), gridView().targetShown(), name, kmlIconBase(), coordinateForm},
        withElevation, gridProgress.get());
}

void TMainForm::ExportPositionsClick()
{
    const ProgressJob job(*gridProgress);
    exportCommands.exportPositions(prompt(), PositionExport(PositionExport::Kind::ElectrodePositions, survey->grid()),
                                   storedGridName(), gridProgress.get());
}

void TMainForm::ExportPositionsKelveViewerClick()
{
    const ProgressJob job(*gridProgress);
    exportCommands.exportPositions(prompt(), PositionExport(PositionExport::Kind::ViewerPositions, survey->grid()),
                                   storedGridName(), gridProgress.get());
}

void TMainForm::ExportPosKNClick()
{
    const ProgressJob job(*gridProgress);
    exportCommands.exportPositions(prompt(), PositionExport(PositionExport::Kind::NetworkPositions, survey->grid()),
                                   networkPositionsName(storedGridName(), csvDefaultFolder), gridProgress.get());
}
