// Opening and saving surveys: the open dialog, the command line, dropped files, the positions CSV
// and KML imports and the saved survey folder.
#include "app/MainForm.h"

#include "platform/SlotGuard.h"
#include "dialogs/SurveyGridForm.h"
#include "files/GpxWriter.h"
#include "files/KmlWriter.h"
#include "files/ParserKml.h"
#include "files/ParserCsv.h"
#include "files/SurveyFile.h"
#include "logging/NorvaneLogger.h"
#include "model/History.h"
#include "model/Geodesy.h"
#include "model/GridCell.h"
#include "platform/NumberText.h"
#include "platform/Prompt.h"
#include "platform/widgets/StringGrid.h"

#include "view/SatelliteMapPage.h"

#include "ui_MainForm.h"

#include <QFileInfo>
#include <QSignalBlocker>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

const QString openDialogTitle = QStringLiteral("Open Grid");

// Qt reads the patterns between the parentheses, separated by blanks.
QStringList openDialogFilters()
{
    return {QStringLiteral("All accepted files (*.tom *.kml *.csv)"), QStringLiteral("Kelve Ravazeru file (*.tom)"),
            QStringLiteral("Google Earth file (*.kml)"), QStringLiteral("Comma Separated Values (*.csv)")};
}

QString errorFileText()
{
    return QString::fromLatin1(surveyErrorFileText);
}

QString fileErrorText()
{
    return QString::fromLatin1(surveyFileErrorText);
}

// The text from the file name's last dot on; none when the dot belongs to a folder name.
std::string pathExtension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return {};
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > dot)
        return {};
    return path.substr(dot);
}

// One electrode line of a positions CSV as it will be placed.
struct CsvPlacement {
    const ElectrodeCsv* line;
    double x;
    double y;
};

bool isOnGrid(double x, double y, std::int32_t xSize, std::int32_t ySize)
{
    const double col = roundToNearest(x);
    const double row = roundToNearest(y);
    return col >= 1 && row >= 1 && col <= xSize && row <= ySize;
}

} // namespace

void TMainForm::connectFileCommands()
{
    auto command = [this](QAction* action, const char* name, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, name, handler] { runGuarded(name, [&] { (this->*handler)(); }); });
    };
    command(ui->SaveGridAction, "SaveGridActionExecute", &TMainForm::SaveGridActionExecute);
    command(ui->Saveas1, "Saveas1Click", &TMainForm::Saveas1Click);
    command(ui->LoadgridAction, "LoadgridActionExecute", &TMainForm::LoadgridActionExecute);
    command(ui->Importpositionsfromkml1, "Importpositionsfromkml1Click", &TMainForm::Importpositionsfromkml1Click);
}

void TMainForm::SaveGridActionExecute()
{
    saveSurvey(ui->filePath->text());
}

void TMainForm::Saveas1Click()
{
    saveSurvey(QString());
}

void TMainForm::LoadgridActionExecute()
{
    openSurveyFile(std::string());
}

void TMainForm::openCommandLine(const QStringList& arguments)
{
    // A path with blanks given unquoted arrives as several arguments: joined, it is whole again.
    if (arguments.size() > 1)
        openSurveyFile(arguments.mid(1).join(QLatin1Char(' ')).toStdString());
}

void TMainForm::openSurveyFile(const std::string& givenPath)
{
    // Replacing the survey would lose what was not saved.
    if (!confirmUnsavedChanges())
        return;
    std::string path = givenPath;
    if (path.empty()) {
        const QString chosen = prompt().openFileName(openDialogTitle, openDialogFilters());
        if (chosen.isEmpty())
            return;
        if (!QFileInfo::exists(chosen)) {
            prompt().showError(errorFileText(), QStringLiteral("The file \"%1\" does not exist.").arg(chosen));
            return;
        }
        path = chosen.toStdString();
    }
    if (!SurveyGridForm)
        return;

    const std::string extension = pathExtension(path);
    try {
        const bool opened = extension == ".kml"   ? openKml(path)
                            : extension == ".csv" ? importCsv(path)
                                                  : readSurveyFile(path);
        // A refused file has been reported and left everything as it was.
        if (!opened)
            return;
        enableByTag(true, 1);
        markSurveySaved();
        NorvaneLogger::info() << "openSurveyFile : " << path << std::endl;
    } catch (const std::exception& e) {
        NorvaneLogger::error() << "openSurveyFile : " << path << " : " << e.what() << std::endl;
        prompt().showError(fileErrorText(), QString::fromUtf8(e.what()));
        enableByTag(false, 1);
    } catch (...) {
        NorvaneLogger::error() << "openSurveyFile : " << path << std::endl;
        prompt().showError(fileErrorText(), QStringLiteral("An unknown error stopped the reading."));
        enableByTag(false, 1);
    }
    ui->UndoButton->setEnabled(history->canUndo());
    ui->RedoButton->setEnabled(history->canRedo());
}

void TMainForm::resetSurveyForOpen(const std::string& path)
{
    history->clear();
    resetViewsForOpen(path);
    gridModel.clearGrid();
}

void TMainForm::resetViewsForOpen(const std::string& path)
{
    ui->filePath->setText(QString::fromStdString(path));
    ui->PageControl1->setCurrentWidget(ui->CreationTbs);
    // The map fits the new grid when it is next shown.
    mapPage->view().resetView();
}

bool TMainForm::readSurveyFile(const std::string& path)
{
    // The whole file is read and judged before anything of the open survey changes.
    SurveyReadResult result = ::readSurveyFile(path);
    if (!result.ok()) {
        NorvaneLogger::error() << "readSurveyFile : " << path << " : " << result.detail << std::endl;
        prompt().showError(result.message(), QString::fromStdString(result.detail));
        return false;
    }
    SurveyDocument& document = *result.document;
    TSurveyGridForm& dialog = *SurveyGridForm;

    resetSurveyForOpen(path);
    gridZoomFactor = document.zoomFactor;
    const std::int32_t shownStep = std::clamp(gridZoomIndex, 0, 5);
    gridZoomIndex = document.zoomIndex;

    // The dialog keeps the stored values exactly; its edits show them as text.
    dialog.values = document.dialog;
    dialog.FormShow();
    createGridFromSurveyForm(true);
    gridModel.assignKeepingDrawer(std::move(document.model));
    gridCreated = true;
    showTargetBox(document.target);

    StringGrid* grid = ui->SurveyGridStringGrid;
    grid->setEnabled(true);
    gridModel.rebuildGrid();
    setAllCellSizes(grid->columnWidthAt(0));
    // The cells take the size of the stored zoom step, so that zooming steps on from it.
    if (gridZoomIndex != shownStep)
        scaleGridView(gridZoomSteps[gridZoomIndex] / gridZoomSteps[shownStep]);
    grid->invalidate();

    // The coordinate form in force stays, whatever the file holds.
    updateGpsOption();
    // That refresh parses the origin back from its shorter text; the stored one stays.
    dialog.values.origin = document.dialog.origin;
    return true;
}

namespace {

char kmlDecimalSeparator()
{
    const QString separator = numbertext::userDecimalSeparator();
    return separator.size() == 1 && separator.front().unicode() < 0x80 ? static_cast<char>(separator.front().unicode())
                                                                       : '.';
}

} // namespace

bool TMainForm::openKml(const std::string& path)
{
    KmlOutcome outcome = ParserKml::openKmlProject(QString::fromStdString(path), anomaly, kmlDecimalSeparator());
    if (!outcome.applied()) {
        reportKmlFailure("openKml", path, outcome);
        return false;
    }
    resetViewsForOpen(path);
    applyKmlOutcome(outcome);
    return true;
}

void TMainForm::Importpositionsfromkml1Click()
{
    const QString chosen = prompt().openFileName(QString(), {QStringLiteral("Google earth file (*.kml)")});
    if (chosen.isEmpty())
        return;
    ui->PageControl1->setCurrentWidget(ui->CreationTbs);
    if (!SurveyGridForm)
        return;
    KmlOutcome outcome = ParserKml::importPositionsFromKml(chosen, gridModel, SurveyGridForm->values, anomaly,
                                                           kmlDecimalSeparator());
    if (!outcome.applied()) {
        reportKmlFailure("Importpositionsfromkml1Click", chosen.toStdString(), outcome);
        return;
    }
    applyKmlOutcome(outcome);
    NorvaneLogger::info() << "Importpositionsfromkml1Click : " << chosen.toStdString() << std::endl;
}

void TMainForm::reportKmlFailure(const char* name, const std::string& path, const KmlOutcome& outcome)
{
    NorvaneLogger::error() << name << " : " << path << " : " << outcome.message.toStdString() << std::endl;
    prompt().showMessage(outcome.status == KmlOutcome::Status::Malformed ? fileErrorText() : outcome.message);
}

void TMainForm::applyKmlOutcome(KmlOutcome& outcome)
{
    TSurveyGridForm& dialog = *SurveyGridForm;
    // The states before and after, so that Undo takes back exactly this and Redo brings it back.
    // A program without a grid has nothing to go back to: its history stays empty, as after an
    // open.
    const bool undoable = gridCreated;
    if (undoable)
        history->record(gridModel);

    dialog.values = outcome.values;
    dialog.FormShow();
    createGridFromSurveyForm(false);
    gridModel.assignKeepingDrawer(std::move(outcome.grid));
    gridCreated = true;
    showTargetBox(outcome.target);

    StringGrid* grid = ui->SurveyGridStringGrid;
    grid->setEnabled(true);
    gridModel.rebuildGrid();
    setAllCellSizes(grid->columnWidthAt(0));
    grid->invalidate();
    refreshSelectionPanel();
    updateGpsOption();
    // That refresh parses the origin back from its shorter text; the file's one stays.
    dialog.values.origin = outcome.values.origin;

    if (undoable)
        history->record(gridModel);
    ui->UndoButton->setEnabled(history->canUndo());
    ui->RedoButton->setEnabled(history->canRedo());
    if (!outcome.message.isEmpty())
        prompt().showMessage(outcome.message);
}

void TMainForm::showTargetBox(const Anomaly& target)
{
    // The edits show whole metres; their handlers would store the rounded values.
    const std::pair<QLineEdit*, double> fields[] = {
        {ui->XAnomalyEdit, target.getX()},         {ui->YAnomalyEdit, target.getY()},
        {ui->HeightAnomalyEdit, target.getHeight()}, {ui->WidthAnomalyEdit, target.getWidth()},
        {ui->DepthAnomalyEdit, target.getDepth()},   {ui->TopAnomalyEdit, target.getTop()}};
    for (const auto& [edit, value] : fields) {
        const QSignalBlocker blocker(edit);
        edit->setText(numbertext::pattern(value, 0));
    }
    // Runs Show Target when the state changes, which stores 0 or 1 as the show flag.
    ui->ShowTargetAction->setChecked(target.getShow() != 0);
    anomaly = target;
    ui->SurveyGridStringGrid->invalidate();
}

bool TMainForm::importCsv(const std::string& path)
{
    ParserCsv parser;
    if (!parser.readFile(path)) {
        NorvaneLogger::error() << "importCsv : " << path << " : " << parser.errorString() << std::endl;
        prompt().showError(errorFileText(), QString::fromStdString(parser.errorString()));
        return false;
    }
    const GridDefinition definition = parser.getGrid();
    std::int32_t xSize = 0;
    std::int32_t ySize = 0;
    definition.getSize(xSize, ySize);

    // Every position is worked out before the open survey is touched.
    std::vector<CsvPlacement> placements;
    int outside = 0;
    try {
        for (const ElectrodeCsv& line : parser.electrodesRef()) {
            const std::uint32_t electrode = line.getIdElectrode();
            if (line.getIdDevice() < 1 || electrode > 4)
                continue;
            // Only a CB stands at infinity.
            if (line.isAtInfinity() && electrode != 4)
                continue;
            double x = 0;
            double y = 0;
            line.getGridPosition(definition, x, y);
            // A CB beyond the grid is a remote one; any other electrode there would have no cell.
            if (electrode != 4 && !isOnGrid(x, y, xSize, ySize)) {
                NorvaneLogger::error() << "importCsv : electrode " << electrode + 1 << " of device "
                                       << line.getIdDevice() << " lies outside the grid, left out" << std::endl;
                ++outside;
                continue;
            }
            placements.push_back({&line, x, y});
        }
    } catch (const std::exception& e) {
        NorvaneLogger::error() << "importCsv : " << path << " : " << e.what() << std::endl;
        prompt().showError(fileErrorText(), QString::fromUtf8(e.what()));
        return false;
    }

    resetSurveyForOpen(path);
    TSurveyGridForm& dialog = *SurveyGridForm;
    dialog.loadFromGridDefinition(definition);
    dialog.applyDialog();
    for (const CsvPlacement& p : placements) {
        const ElectrodeCsv& line = *p.line;
        const std::uint32_t electrode = line.getIdElectrode();
        if (line.isCurrentElectrode()) {
            const ElectrodeType type = electrode == 3 ? ElectrodeType::CA : ElectrodeType::CB;
            gridModel.placeCurrentElectrodeFor(p.x, p.y, type, line.getIdDevice(), line.getSurveyNumbers(), false);
        } else {
            gridModel.placePotentialElectrodeFor(line.getIdDevice(), static_cast<std::int32_t>(electrode) + 1, p.x, p.y,
                                                 line.getSurveyNumbers());
        }
    }
    ui->SurveyGridStringGrid->invalidate();
    refreshSelectionPanel();
    if (outside > 0)
        prompt().showMessage(QStringLiteral("%1 electrode(s) of the file lie outside its grid and were not placed.")
                                 .arg(outside));
    return true;
}

void TMainForm::saveSurvey(const QString& path)
{
    if (!SurveyGridForm)
        return;
    const SurveyGridValues& values = SurveyGridForm->values;
    const std::string gridName = values.parameters.nameText();
    // The grid name names the four files: it must stay one file name inside the folder.
    const QString nameProblem = fileComponentProblem(gridName);
    if (!nameProblem.isEmpty()) {
        prompt().showMessage(QStringLiteral("The survey cannot be saved: %1").arg(nameProblem));
        return;
    }

    std::string folder;
    if (path.isEmpty()) {
        const QString chosen = prompt().existingFolder(QString());
        if (chosen.isEmpty())
            return;
        folder = chosen.toStdString();
    } else {
        folder = folderOfPath(path.toStdString());
    }
    const SurveyFolderPaths paths = surveyFolderPaths(folder, gridName);

    SurveyDocument document;
    document.dialog = values;
    document.model = gridModel;
    document.target = anomaly;
    document.zoomFactor = gridZoomFactor;
    document.zoomIndex = gridZoomIndex;
    document.coordinateForm = coordinateFormat;
    const SurveyWriteResult written = writeSurveyFile(document, paths.survey);
    if (!written.ok) {
        NorvaneLogger::error() << "saveSurvey : " << written.message.toStdString() << std::endl;
        prompt().showMessage(written.message);
        return;
    }
    ui->filePath->setText(QString::fromStdString(paths.survey));

    // Each companion is written whole or not at all; the first failure ends the save.
    auto companion = [](const std::string& file, const auto& write) {
        QString error;
        try {
            error = write();
        } catch (const std::exception& e) {
            error = QStringLiteral("The file \"%1\" could not be written: %2")
                        .arg(QString::fromStdString(file), QString::fromUtf8(e.what()));
        }
        if (error.isEmpty())
            return true;
        NorvaneLogger::error() << "saveSurvey : " << error.toStdString() << std::endl;
        prompt().showMessage(error);
        return false;
    };
    // Inside the documents the survey is named after the name box as it reads now, as the Google
    // Earth commands name it.
    const QString name = SurveyGridForm->nameBoxText();
    const bool complete =
        companion(paths.summary,
                  [&] {
                      summarySheet.refresh();
                      QString error;
                      if (!writeSummaryFile(QString::fromStdString(paths.summary), summarySheet, error) &&
                          error.isEmpty())
                          error = QStringLiteral("The file \"%1\" could not be written.")
                                      .arg(QString::fromStdString(paths.summary));
                      return error;
                  }) &&
        companion(paths.kml,
                  [&] {
                      const KmlSurvey survey{gridModel, anomaly, ui->ShowAnomalyCheckBox->isChecked(), name,
                                             kmlIconBase()};
                      return writeKml(QString::fromStdString(paths.kml), survey, 1);
                  }) &&
        companion(paths.gpx, [&] { return writeGpx(QString::fromStdString(paths.gpx), gridModel, name); });
    if (!complete)
        return;

    // The program goes on from the saved file, with an empty history.
    markSurveySaved();
    openSurveyFile(paths.survey);
}

std::optional<SurveyDocument> TMainForm::currentSurvey() const
{
    if (!SurveyGridForm)
        return std::nullopt;
    // What a save would keep, less the view's zoom.
    SurveyDocument document;
    document.dialog = SurveyGridForm->values;
    document.model = gridModel;
    document.target = anomaly;
    return document;
}

void TMainForm::markSurveySaved()
{
    savedSurvey = currentSurvey();
}

bool TMainForm::hasUnsavedChanges() const
{
    if (!gridCreated)
        return false;
    const std::optional<SurveyDocument> now = currentSurvey();
    if (!now || !savedSurvey)
        return now.has_value() != savedSurvey.has_value();
    return !sameSurveyImage(*now, *savedSurvey);
}

bool TMainForm::confirmUnsavedChanges()
{
    if (!hasUnsavedChanges())
        return true;
    switch (prompt().askSaveChanges(QStringLiteral("The survey has changes that are not saved. Save them?"))) {
    case Prompt::SaveChoice::Save:
        saveSurvey(ui->filePath->text());
        // A save that failed or was cancelled keeps the survey open.
        return !hasUnsavedChanges();
    case Prompt::SaveChoice::Discard:
        return true;
    case Prompt::SaveChoice::Cancel:
        break;
    }
    return false;
}
