// Opening and saving surveys: the open dialog, the command line, dropped files, the positions CSV
// and KML imports and the saved survey folder.
#include "app/MainForm.h"
#include "app/ShowWriteOutcome.h"

#include "platform/widgets/SlotGuard.h"
#include "dialogs/SurveyGridForm.h"
#include "files/KmlWriter.h"
#include "files/LeftOutNote.h"
#include "files/SurveyFile.h"
#include "logging/NorvaneLogger.h"
#include "session/SurveyFolderSave.h"
#include "platform/prompt/Prompt.h"
#include "platform/widgets/ProgressWindow.h"
#include "platform/widgets/StringGrid.h"

#include "view/GridView.h"
#include "view/SatelliteMapPage.h"

#include "ui_MainForm.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalBlocker>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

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

// The files a save into `targets` would replace that are not this survey's own, in the order of the
// save's documents. Its own are the survey file it was opened from or last saved to and the summary,
// KML and GPX documents of its name beside it; a survey opened from a KML document owns the survey
// file of the same name beside it and its documents. A survey from a positions CSV, or never
// saved, owns none.
QStringList othersReplaced(const SurveyFolderPaths& targets, const std::string& surveyPath)
{
    std::optional<SurveyFolderPaths> own;
    const OpenKind kind = surveyPath.empty() ? OpenKind::PositionsCsv : openKindOf(surveyPath);
    if (kind == OpenKind::SurveyFile || kind == OpenKind::KmlDocument) {
        const QFileInfo opened(QString::fromStdString(surveyPath));
        own = surveyFolderPaths(opened.path().toStdString(), opened.completeBaseName().toStdString());
        if (kind == OpenKind::SurveyFile)
            own->survey = surveyPath;
    }
    const std::pair<const std::string*, const std::string*> documents[] = {
        {&targets.survey, own ? &own->survey : nullptr},
        {&targets.summary, own ? &own->summary : nullptr},
        {&targets.kml, own ? &own->kml : nullptr},
        {&targets.gpx, own ? &own->gpx : nullptr}};
    QStringList others;
    for (const auto& [target, ownPath] : documents) {
        // A folder in a document's place is no survey's: the save names it as what it cannot replace.
        const QFileInfo there(QString::fromStdString(*target));
        if ((!there.exists() && !there.isSymLink()) || (there.isDir() && !there.isSymLink()))
            continue;
        const QString ownFile = ownPath ? QFileInfo(QString::fromStdString(*ownPath)).canonicalFilePath() : QString();
        if (ownFile.isEmpty() || ownFile != there.canonicalFilePath())
            others << QDir::toNativeSeparators(there.filePath());
    }
    return others;
}

// The question before a save replaces files of another survey: the survey file first when it is one.
QString replaceOthersQuestion(const QStringList& others, const SurveyFolderPaths& targets)
{
    if (others.front() == QDir::toNativeSeparators(QString::fromStdString(targets.survey)))
        return QStringLiteral("The folder already holds \"%1\", which is not the file this survey was opened from or "
                              "saved to. Replace it and the files of the same name beside it?")
            .arg(others.front());
    QStringList quoted;
    for (const QString& other : others)
        quoted << QStringLiteral("\"%1\"").arg(other);
    return others.size() == 1
               ? QStringLiteral("The folder already holds %1, which is not a file of this survey. Replace it?")
                     .arg(quoted.front())
               : QStringLiteral("The folder already holds %1, which are not files of this survey. Replace them?")
                     .arg(joinedNames(quoted));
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
        outcome = survey->read(path, kind, gridProgress.get());
    }
    // The reader stops at its next look at Cancel; one pressed after its last look still counts.
    if (outcome.status == OpenOutcome::Status::Cancelled || gridProgress->cancelled()) {
        NorvaneLogger::info() << "openFile : " << path << " : cancelled, the survey is as it was" << std::endl;
        return false;
    }
    if (!outcome.ready()) {
        NorvaneLogger::error() << "openFile : " << path << " : " << outcome.message.toStdString() << ' '
                               << outcome.detail.toStdString() << std::endl;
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
    {
        // The survey is replaced, renamed and its target shown: the title is worked out once, after,
        // for each would compare the whole survey with the saved one.
        titleHeld = true;
        const auto titleAfter = qScopeGuard([this] {
            titleHeld = false;
            refreshWindowTitle();
        });
        survey->take(std::move(outcome), intoLoaded ? std::string() : path);
        // The survey opened is what its file holds, before the title or a note on the reading
        // (a mended cut save, say) is shown; an import is a change of the survey loaded.
        if (!intoLoaded)
            survey->markSaved();
    }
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
    survey->setTarget(kept);
}

void TMainForm::saveSurvey(const QString& path)
{
    const SurveyGridValues& values = survey->values();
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
    // Another survey's files of the same grid name are replaced only when the user says so.
    if (const QStringList others = othersReplaced(paths, survey->path());
        !others.isEmpty() && !prompt().askYesNo(replaceOthersQuestion(others, paths))) {
        NorvaneLogger::info() << "saveSurvey : " << others.join(QStringLiteral(", ")).toStdString()
                              << " of another survey, kept" << std::endl;
        return;
    }
    if (!writeSurveyFolder(folder))
        return;

    // The program goes on from the saved file, with an empty history.
    survey->setPath(paths.survey);
    survey->markSaved();
    prompt().noteChosen(QString::fromStdString(paths.survey), false);
    openSurveyFile(paths.survey);
}

bool TMainForm::writeSurveyFolder(const std::string& folder)
{
    // Inside the documents the survey is named after the name box as it reads now, as the Google
    // Earth commands name it.
    SurveyFolderSave save(*survey, summarySheet, folder,
                          {gridDialog->nameBoxText(), gridView().targetShown(), kmlIconBase(), coordinateForm});
    bool withKml = true;
    if (save.kmlIsLarge())
        withKml = prompt().askYesNo(largeKmlQuestion(save.kmlSize()) +
                                    QStringLiteral(" The survey file is written either way."));
    WriteOutcome result;
    {
        const ProgressJob job(*gridProgress);
        result = save.write(withKml, gridProgress.get());
    }
    return showWriteOutcome(prompt(), result);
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
