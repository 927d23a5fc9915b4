// Opening and saving surveys: the open dialog, the command line, dropped files, the positions CSV
// and KML imports and the saved survey folder.
#include "app/MainForm.h"

#include "platform/SlotGuard.h"
#include "dialogs/SurveyGridForm.h"
#include "platform/widgets/StringGrid.h"
#include "files/GpxWriter.h"
#include "files/KmlWriter.h"
#include "files/LeftOutNote.h"
#include "files/ParserKml.h"
#include "files/ParserCsv.h"
#include "files/SurveyFile.h"
#include "logging/NorvaneLogger.h"
#include "model/MeasureWalk.h"
#include "platform/NumberText.h"
#include "platform/AtomicFile.h"
#include "platform/Prompt.h"
#include "platform/widgets/ProgressWindow.h"
#include "platform/widgets/StringGrid.h"

#include "view/GridView.h"
#include "view/SatelliteMapPage.h"

#include "ui_MainForm.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <QSignalBlocker>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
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

// Beyond this a save asks before it writes the KML document.
constexpr std::uint64_t largeKmlDocument = std::uint64_t(1) << 30;

// "2.3 KB", "46.0 MB", "1.2 GB".
QString sizeText(std::uint64_t bytes)
{
    const double b = static_cast<double>(bytes);
    if (b < 1e6)
        return numbertext::pattern(b / 1e3, 1) + QStringLiteral(" KB");
    if (b < 1e9)
        return numbertext::pattern(b / 1e6, 1) + QStringLiteral(" MB");
    return numbertext::pattern(b / 1e9, 1) + QStringLiteral(" GB");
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

    try {
        // A refused file has been reported and left everything as it was.
        if (!openFile(path, openKindOf(path)))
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

bool TMainForm::openFile(const std::string& path, OpenKind kind)
{
    // The whole file is read and judged before anything of the open survey changes.
    OpenOutcome outcome;
    {
        // One progress window for the reading and the placing, gone before any message shows.
        const ProgressJob job(*gridProgress);
        outcome = survey.read(path, kind, gridProgress.get());
    }
    // The reader stops at its next look at Cancel; one pressed after its last look still counts.
    if (outcome.status == OpenOutcome::Status::Cancelled || gridProgress->cancelled()) {
        NorvaneLogger::info() << "openFile : " << path << " : cancelled, the survey is as it was" << std::endl;
        return false;
    }
    if (!outcome.ready()) {
        NorvaneLogger::error() << "openFile : " << path << " : " << outcome.message.toStdString()
                               << (outcome.detail.isEmpty() ? std::string() : " " + outcome.detail.toStdString())
                               << std::endl;
        // The system's own text first, then the file and what is wrong with it.
        if (outcome.detail.isEmpty())
            prompt().showMessage(outcome.message);
        else
            prompt().showError(outcome.message, outcome.detail);
        return false;
    }
    const bool intoLoaded = kind == OpenKind::KmlPositions;
    if (!intoLoaded)
        resetViewsForOpen();
    const QString note = outcome.note;
    survey.take(std::move(outcome), intoLoaded ? std::string() : path);
    // The coordinate form in force stays, whatever the file holds.
    updateGpsOption();
    refreshUndoButtons();
    if (!note.isEmpty())
        prompt().showMessage(note);
    return true;
}

void TMainForm::Importpositionsfromkml1Click()
{
    const QString chosen = prompt().openFileName(QString(), {QStringLiteral("Google earth file (*.kml)")});
    if (chosen.isEmpty())
        return;
    ui->PageControl1->setCurrentWidget(ui->CreationTbs);
    if (openFile(chosen.toStdString(), OpenKind::KmlPositions))
        NorvaneLogger::info() << "Importpositionsfromkml1Click : " << chosen.toStdString() << std::endl;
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
    if (!writeSurveyFolder(folder, paths))
        return;

    // The program goes on from the saved file, with an empty history.
    survey.setPath(paths.survey);
    survey.markSaved();
    prompt().noteChosen(QString::fromStdString(paths.survey), false);
    openSurveyFile(paths.survey);
}

bool TMainForm::writeSurveyFolder(const std::string& folder, const SurveyFolderPaths& paths)
{
    // Inside the documents the survey is named after the name box as it reads now, as the Google
    // Earth commands name it.
    const QString name = gridDialog->nameBoxText();
    const SurveyDocument document = survey.document(coordinateForm);
    const KmlSurvey kml{survey.grid(), survey.target(), gridView().targetShown(), name, kmlIconBase(), coordinateForm};
    // A survey the sheets cannot hold is still saved, without its summary.
    QString noSummary;
    try {
        summarySheet.refresh();
    } catch (const std::length_error& e) {
        noSummary = QString::fromUtf8(e.what());
    }

    // What the save will take, judged before any file is touched.
    const std::uint64_t kmlBytes = kmlDocumentSizeBound(kml, 1);
    bool withKml = true;
    if (kmlBytes > largeKmlDocument)
        withKml = prompt().askYesNo(QStringLiteral("The KML document of this survey will take about %1, as its grid lines "
                                                   "list every node. Write it? The survey file is written either way.")
                                        .arg(sizeText(kmlBytes)));
    const std::uint64_t needed = surveyFileSizeEstimate(document) + (withKml ? kmlBytes : 0);
    const QStorageInfo disk(QString::fromStdString(folder.empty() ? std::string(".") : folder));
    // File systems that report no size at all (/proc and the like) refuse or take the files themselves.
    if (disk.isValid() && disk.bytesTotal() > 0 && disk.bytesAvailable() >= 0 &&
        static_cast<std::uint64_t>(disk.bytesAvailable()) < needed) {
        const QString text = QStringLiteral("The survey cannot be saved: its files need about %1 and the disk of \"%2\" "
                                            "has %3 free.")
                                 .arg(sizeText(needed), QString::fromStdString(folder),
                                      sizeText(static_cast<std::uint64_t>(disk.bytesAvailable())));
        NorvaneLogger::error() << "saveSurvey : " << text.toStdString() << std::endl;
        prompt().showMessage(text);
        return false;
    }

    // Every file is written and checked beside its old one first; only when all are complete do
    // they take the old ones' places. A failure or a cancel leaves the folder as it was.
    AtomicFile surveyFile(QString::fromStdString(paths.survey));
    AtomicFile summaryFile(QString::fromStdString(paths.summary));
    AtomicFile kmlFile(QString::fromStdString(paths.kml));
    AtomicFile gpxFile(QString::fromStdString(paths.gpx));
    std::vector<AtomicFile*> files{&surveyFile};
    if (noSummary.isEmpty())
        files.push_back(&summaryFile);
    if (withKml)
        files.push_back(&kmlFile);
    files.push_back(&gpxFile);

    ProgressWindow& progress = *gridProgress;
    const ProgressJob job(progress);
    auto failed = [&progress](const AtomicFile& file, const QString& why) {
        if (progress.cancelled()) {
            NorvaneLogger::info() << "saveSurvey : cancelled, no file changed" << std::endl;
            return false;
        }
        const QString text = why.isEmpty() ? file.errorMessage() : why;
        NorvaneLogger::error() << "saveSurvey : " << text.toStdString() << std::endl;
        prompt().showMessage(text);
        return false;
    };
    for (AtomicFile* file : files) {
        if (!file->open())
            return failed(*file, QString());
    }
    try {
        const SurveyWriteResult written = writeSurveyFile(surveyFile, document, &progress);
        if (!written.ok)
            return failed(surveyFile, written.message);
        if (noSummary.isEmpty() && !writeSummaryFile(summaryFile, summarySheet, &progress))
            return failed(summaryFile, QString());
        if (withKml && !writeKml(kmlFile, kml, 1, &progress))
            return failed(kmlFile, QString());
        if (!writeGpx(gpxFile, survey.grid(), name, coordinateForm, &progress))
            return failed(gpxFile, QString());
    } catch (const std::exception& e) {
        return failed(surveyFile, QStringLiteral("The survey could not be saved: %1").arg(QString::fromUtf8(e.what())));
    }
    for (AtomicFile* file : files) {
        if (!file->prepareCommit())
            return failed(*file, QString());
    }
    for (AtomicFile* file : files) {
        if (!file->commit())
            return failed(*file, QString());
    }
    if (!noSummary.isEmpty()) {
        const QString text = QStringLiteral("The summary \"%1\" was not written: %2 The survey file will not open "
                                            "again until the survey has fewer measure points.")
                                 .arg(QString::fromStdString(paths.summary), noSummary);
        NorvaneLogger::error() << "saveSurvey : " << text.toStdString() << std::endl;
        prompt().showMessage(text);
    }
    if (withKml && kml.iconBase.isEmpty()) {
        // The icons never change: written after the documents, a failure only costs their pictures.
        const QString icons = writeKmlIcons(QString::fromStdString(folder.empty() ? std::string(".") : folder));
        if (!icons.isEmpty()) {
            NorvaneLogger::error() << "saveSurvey : " << icons.toStdString() << std::endl;
            prompt().showMessage(icons);
        }
    }
    return true;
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
