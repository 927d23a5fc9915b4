// Opening and saving surveys: the open dialog, the command line, dropped files, the positions CSV
// and KML imports and the saved survey folder.
#include "app/MainForm.h"

#include "platform/SlotGuard.h"
#include "dialogs/SurveyGridForm.h"
#include "platform/widgets/StringGrid.h"
#include "files/KmlWriter.h"
#include "files/ParserKml.h"
#include "files/ParserCsv.h"
#include "files/SurveyFile.h"
#include "logging/NorvaneLogger.h"
#include "model/MeasureWalk.h"
#include "session/SurveyFolderSave.h"
#include "platform/NumberText.h"
#include "platform/Prompt.h"
#include "platform/widgets/ProgressWindow.h"
#include "platform/widgets/StringGrid.h"

#include "view/GridView.h"
#include "view/SatelliteMapPage.h"

#include "ui_MainForm.h"

#include <QFileInfo>
#include <QSignalBlocker>

#include <algorithm>
#include <exception>
#include <optional>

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

// A survey with more pairs or measure points than the program goes through is refused before it
// replaces the open one; edits are held to the same bound.
bool refusedAsTooLarge(const char* name, const std::string& path, const KelverGrid& grid)
{
    const QString problem = measurePointsProblem(grid);
    if (problem.isEmpty())
        return false;
    NorvaneLogger::error() << name << " : " << path << " : " << problem.toStdString() << std::endl;
    prompt().showError(fileErrorText(), problem);
    return true;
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

    const std::string extension = pathExtension(path);
    try {
        const bool opened = extension == ".kml"   ? openKml(path)
                            : extension == ".csv" ? importCsv(path)
                                                  : readSurveyFile(path);
        // A refused file has been reported and left everything as it was.
        if (!opened)
            return;
        enableByTag(true, 1);
        survey.markSaved();
        // The next file dialogs open beside the survey.
        prompt().noteChosen(QString::fromStdString(path), false);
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
    refreshUndoButtons();
}

void TMainForm::resetViewsForOpen()
{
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
    if (refusedAsTooLarge("readSurveyFile", path, result.document->model))
        return false;
    resetViewsForOpen();
    survey.open(std::move(*result.document), path);
    // The coordinate form in force stays, whatever the file holds.
    updateGpsOption();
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

bool TMainForm::openCancelled(const char* where, const std::string& path, bool readerStopped)
{
    // The reader stops at its next look at Cancel; one pressed after its last look still counts.
    if (!readerStopped && !gridProgress->cancelled())
        return false;
    NorvaneLogger::info() << where << " : " << path << " : cancelled, the survey is as it was" << std::endl;
    return true;
}

bool TMainForm::openKml(const std::string& path)
{
    KmlOutcome outcome;
    {
        const ProgressJob job(*gridProgress);
        outcome = ParserKml::openKmlProject(QString::fromStdString(path), survey.target(), kmlDecimalSeparator(),
                                            gridProgress.get(), survey.values().parameters.nameText());
    }
    if (openCancelled("openKml", path, outcome.status == KmlOutcome::Status::Cancelled))
        return false;
    if (!outcome.applied()) {
        reportKmlFailure("openKml", path, outcome);
        return false;
    }
    if (refusedAsTooLarge("openKml", path, outcome.grid))
        return false;
    resetViewsForOpen();
    applyKmlOutcome(outcome, path);
    return true;
}

void TMainForm::Importpositionsfromkml1Click()
{
    const QString chosen = prompt().openFileName(QString(), {QStringLiteral("Google earth file (*.kml)")});
    if (chosen.isEmpty())
        return;
    ui->PageControl1->setCurrentWidget(ui->CreationTbs);
    KmlOutcome outcome;
    {
        const ProgressJob job(*gridProgress);
        outcome = ParserKml::importPositionsFromKml(chosen, survey.grid(), survey.values(), survey.target(),
                                                    kmlDecimalSeparator(), gridProgress.get());
    }
    if (openCancelled("Importpositionsfromkml1Click", chosen.toStdString(),
                      outcome.status == KmlOutcome::Status::Cancelled))
        return;
    if (!outcome.applied()) {
        reportKmlFailure("Importpositionsfromkml1Click", chosen.toStdString(), outcome);
        return;
    }
    if (refusedAsTooLarge("Importpositionsfromkml1Click", chosen.toStdString(), outcome.grid))
        return;
    applyKmlOutcome(outcome, std::string());
    NorvaneLogger::info() << "Importpositionsfromkml1Click : " << chosen.toStdString() << std::endl;
}

void TMainForm::reportKmlFailure(const char* name, const std::string& path, const KmlOutcome& outcome)
{
    NorvaneLogger::error() << name << " : " << path << " : " << outcome.message.toStdString() << std::endl;
    prompt().showMessage(outcome.status == KmlOutcome::Status::Malformed ? fileErrorText() : outcome.message);
}

void TMainForm::applyKmlOutcome(KmlOutcome& outcome, const std::string& path)
{
    const QString note = outcome.message;
    survey.openKml(std::move(outcome), path);
    updateGpsOption();
    refreshUndoButtons();
    if (!note.isEmpty())
        prompt().showMessage(note);
}

void TMainForm::showTargetBox(const Anomaly& target)
{
    const Anomaly kept = target;
    gridView().showTargetFields(kept);
    // Runs Show Target when the state changes, which stores 0 or 1 as the show flag; the box
    // keeps its own values exactly.
    ui->ShowTargetAction->setChecked(kept.getShow() != 0);
    survey.setTarget(kept);
}

bool TMainForm::importCsv(const std::string& path)
{
    ParserCsv parser;
    // Every position is worked out before the open survey is touched.
    CsvImport import;
    bool read = false;
    std::optional<std::string> planError;
    {
        // Reading and placing share one window, gone before any message shows.
        const ProgressJob job(*gridProgress);
        read = parser.readFile(path, gridProgress.get());
        if (read) {
            try {
                import = survey.planCsvImport(parser, gridProgress.get());
            } catch (const std::exception& e) {
                planError = e.what();
            }
        }
    }
    if (openCancelled("importCsv", path, parser.cancelled() || import.cancelled))
        return false;
    if (!read) {
        NorvaneLogger::error() << "importCsv : " << path << " : " << parser.errorString() << std::endl;
        prompt().showError(errorFileText(), QString::fromStdString(parser.errorString()));
        return false;
    }
    if (planError) {
        NorvaneLogger::error() << "importCsv : " << path << " : " << *planError << std::endl;
        prompt().showError(fileErrorText(), QString::fromStdString(*planError));
        return false;
    }
    if (refusedAsTooLarge("importCsv", path, import.grid))
        return false;
    resetViewsForOpen();
    const int outside = import.outside;
    survey.openCsv(std::move(import), path);
    if (outside > 0)
        prompt().showMessage(QStringLiteral("%1 electrode(s) of the file lie outside its grid and were not placed.")
                                 .arg(outside));
    return true;
}

void TMainForm::saveSurvey(const QString& path)
{
    const SurveyGridValues& values = survey.values();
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
    if (!writeSurveyFolder(folder))
        return;

    // The program goes on from the saved file, with an empty history.
    survey.setPath(paths.survey);
    survey.markSaved();
    prompt().noteChosen(QString::fromStdString(paths.survey), false);
    openSurveyFile(paths.survey);
}

bool TMainForm::writeSurveyFolder(const std::string& folder)
{
    // Inside the documents the survey is named after the name box as it reads now, as the Google
    // Earth commands name it.
    SurveyFolderSave save(survey, summarySheet, folder,
                          {gridDialog->nameBoxText(), gridView().targetShown(), kmlIconBase(), coordinateForm});
    bool withKml = true;
    if (save.kmlIsLarge())
        withKml = prompt().askYesNo(largeKmlQuestion(save.kmlBytes()) +
                                    QStringLiteral(" The survey file is written either way."));
    SurveyFolderSaveResult result;
    {
        const ProgressJob job(*gridProgress);
        result = save.write(withKml, gridProgress.get());
    }
    if (!result.message.isEmpty())
        prompt().showMessage(result.message);
    for (const QString& note : result.notes)
        prompt().showMessage(note);
    return result.saved();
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
