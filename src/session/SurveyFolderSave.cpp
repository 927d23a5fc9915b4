// The save of a survey folder: four files all or none, then the KML icons.
#include "session/SurveyFolderSave.h"

#include "files/GpxWriter.h"
#include "files/KmlWriter.h"
#include "logging/NorvaneLogger.h"
#include "platform/ProgressSink.h"
#include "session/SurveySession.h"
#include "sheets/SummaryFileSize.h"
#include "sheets/SummarySheet.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

namespace {

QString fromPath(const std::string& path)
{
    return QString::fromStdString(path);
}

QStringList iconPaths(const QString& folder)
{
    QStringList paths;
    for (const QString& icon : kmlIconFiles())
        paths << QDir(folder).filePath(QStringLiteral("image/") + icon);
    return paths;
}

// What a save cut short left of the documents at `paths` (the survey file first, whose journal
// tells the set) and of the icons beside them: the commit finished or undone, then every leftover
// removed. Call it holding the lock.
struct CutSaveRepair {
    // For the user; empty when no save was cut.
    QString message;
    // The files that could not be given the content of either save.
    QStringList notWhole;
};

CutSaveRepair mendCutSave(const QStringList& paths, const QStringList& icons)
{
    CutSaveRepair repair;
    const AtomicFile::SetRepair set = AtomicFile::repairSet(paths.front());
    repair.notWhole = set.notWhole;
    // An icon is written after the documents, the same every time: what it leaves says nothing of
    // the survey's files. While a set is not whole, what is kept aside stays for the next try.
    bool leftovers = false;
    for (const QString& path : set.notWhole.isEmpty() ? paths + icons : QStringList()) {
        for (const QString& leftover : AtomicFile::removeLeftovers(path)) {
            NorvaneLogger::info() << "saveSurvey : left by a save cut short : " << leftover.toStdString() << std::endl;
            leftovers = leftovers || !icons.contains(path);
        }
    }
    if (!set.notWhole.isEmpty())
        repair.message = QStringLiteral("The last save of this folder was cut short, and these files could not be "
                                        "given back the content of either save: %1.")
                             .arg(quotedPathList(set.notWhole));
    else if (set.done == AtomicFile::SetRepair::Done::PutBack)
        repair.message =
            QStringLiteral("The last save of this folder was cut short; the files of the earlier save were put back.");
    else if (set.done == AtomicFile::SetRepair::Done::Finished)
        repair.message = QStringLiteral(
            "The last save of this folder was cut short after its files were in place; the save was finished.");
    else if (leftovers)
        repair.message = QStringLiteral("The last save of this folder was cut short before its files were replaced; "
                                        "what it left was removed, and the files of the earlier save stand.");
    if (!repair.message.isEmpty())
        NorvaneLogger::info() << "saveSurvey : " << repair.message.toStdString() << std::endl;
    return repair;
}

QString anotherSaveText(const QString& folder)
{
    return QStringLiteral("The survey cannot be saved now: another program is saving into the folder \"%1\". Save "
                          "again when it has finished.")
        .arg(QDir::toNativeSeparators(folder));
}

// The survey file at `surveyPath` and the files a save writes beside it, the survey file first.
QStringList setPathsOf(const QString& surveyPath)
{
    const QFileInfo info(surveyPath);
    const QString folder = info.path();
    QStringList paths{surveyPath};
    if (info.suffix() == QLatin1String("tom")) {
        const SurveyFolderPaths files = surveyFolderPaths(folder.toStdString(), info.completeBaseName().toStdString());
        paths << fromPath(files.summary) << fromPath(files.kml) << fromPath(files.gpx);
    }
    return paths;
}

} // namespace

QString SurveyFolderSave::repairCutSave(const std::string& surveyPath)
{
    const QStringList paths = setPathsOf(fromPath(surveyPath));
    const QString folder = QFileInfo(paths.front()).path();
    const QStringList icons = iconPaths(folder);
    // A clean folder is only looked at: an open writes nothing into it.
    const QStringList all = paths + icons;
    if (std::none_of(all.begin(), all.end(), [](const QString& p) { return AtomicFile::hasLeftoversOf(p); }))
        return QString();
    // A save at work in another program owns what it left so far.
    const AtomicFile::FolderLock lock(folder);
    if (lock.state() == AtomicFile::FolderLock::State::Busy)
        return QString();
    return mendCutSave(paths, icons).message;
}

SurveyFolderSave::SurveyFolderSave(const SurveySession& survey, SummarySheet& summary, std::string folder,
                                   SurveyFolderOptions options)
    : survey(survey), summary(summary), folder(std::move(folder)), options(std::move(options)),
      files(surveyFolderPaths(this->folder, survey.values().parameters.nameText()))
{
}

KmlSurvey SurveyFolderSave::kmlSurvey() const
{
    return {survey.grid(), survey.target(), options.showTarget, options.documentName, options.iconBase,
            options.coordinateForm};
}

const KmlSizeBound& SurveyFolderSave::kmlSize() const
{
    if (!kmlBound) {
        try {
            kmlBound = kmlDocumentSize(kmlSurvey(), 1);
        } catch (const std::exception& e) {
            NorvaneLogger::error() << "saveSurvey : the KML document's size : " << e.what() << std::endl;
            kmlBound = KmlSizeBound{};
        }
    }
    return *kmlBound;
}

std::uint64_t SurveyFolderSave::kmlBytes() const
{
    return kmlSize().bytes;
}

bool SurveyFolderSave::kmlIsLarge() const
{
    return kmlBytes() > largeKmlDocumentBytes;
}

SurveyFolderSaveResult SurveyFolderSave::write(bool withKml, ProgressSink* progress)
{
    SurveyFolderSaveResult result;
    const QString where = fromPath(folder.empty() ? std::string(".") : folder);
    const QString surveyPath = fromPath(files.survey);
    const QString summaryPath = fromPath(files.summary);
    const QString kmlPath = fromPath(files.kml);
    const QString gpxPath = fromPath(files.gpx);
    const bool withIcons = withKml && options.iconBase.isEmpty();

    const auto fail = [&](SurveyFolderSaveResult::Outcome outcome, const QString& file, const QString& text) {
        result.outcome = outcome;
        result.failedFile = file;
        result.message = text;
        NorvaneLogger::error() << "saveSurvey : " << text.toStdString() << std::endl;
        return result;
    };

    // Held until the files stand, so that a second program saving here meanwhile takes none of
    // this one's files for leftovers.
    const AtomicFile::FolderLock lock(where);
    if (lock.state() == AtomicFile::FolderLock::State::Busy)
        return fail(SurveyFolderSaveResult::Outcome::Failed, QString(), anotherSaveText(where));
    // What an earlier save cut short left beside these files is mended first.
    const CutSaveRepair repaired = mendCutSave({surveyPath, summaryPath, kmlPath, gpxPath}, iconPaths(where));
    if (!repaired.notWhole.isEmpty())
        return fail(SurveyFolderSaveResult::Outcome::Failed, repaired.notWhole.front(), repaired.message);
    if (!repaired.message.isEmpty())
        result.notes << repaired.message;

    const SurveyDocument document = survey.document(options.coordinateForm);
    const KmlSurvey kml = kmlSurvey();
    AtomicFile surveyFile(surveyPath);
    AtomicFile summaryFile(summaryPath);
    AtomicFile kmlFile(kmlPath);
    AtomicFile gpxFile(gpxPath);
    std::vector<AtomicFile*> folderFiles{&surveyFile, &summaryFile};
    if (withKml)
        folderFiles.push_back(&kmlFile);
    folderFiles.push_back(&gpxFile);

    // The file being written when an exception came.
    AtomicFile* current = &summaryFile;
    const auto stopped = [&](AtomicFile& file, const QString& why) {
        if (progress && progress->cancelled()) {
            result.outcome = SurveyFolderSaveResult::Outcome::Cancelled;
            NorvaneLogger::info() << "saveSurvey : cancelled, no file changed" << std::endl;
            return result;
        }
        return fail(SurveyFolderSaveResult::Outcome::Failed, file.fileName(),
                    why.isEmpty() ? file.errorMessage() : why);
    };
    try {
        summary.refresh();

        // What the save will take, judged before any file is touched.
        std::vector<std::uint64_t> sizes{
            surveyFileSizeEstimate(document), summaryFileSizeBound(survey.grid(), summary.getCoordinateForm()),
            gpxDocumentSizeBound(survey.grid(), options.documentName, options.coordinateForm)};
        if (withKml)
            sizes.push_back(kmlBytes());
        // The journal of the commit: a few names, one block.
        sizes.push_back(1);
        if (withIcons) {
            const std::vector<std::uint64_t> icons = kmlIconSizes();
            sizes.insert(sizes.end(), icons.begin(), icons.end());
        }
        result.room = diskRoomFor(where, sizes);
        if (!result.room.fits())
            return fail(SurveyFolderSaveResult::Outcome::NoRoom, QString(),
                        QStringLiteral("The survey cannot be saved: its files need %1.")
                            .arg(result.room.shortfallText(where)));

        // Every file is written and checked beside its old one first; only when all are complete do
        // they take the old ones' places.
        for (AtomicFile* file : folderFiles) {
            if (!file->open())
                return stopped(*file, QString());
        }
        current = &surveyFile;
        const SurveyWriteResult surveyWritten = writeSurveyFile(surveyFile, document, progress);
        if (!surveyWritten.ok)
            return stopped(surveyFile, surveyWritten.message);
        current = &summaryFile;
        if (!writeSummaryFile(summaryFile, summary, progress))
            return stopped(summaryFile, QString());
        current = &kmlFile;
        if (withKml && !writeKml(kmlFile, kml, 1, progress))
            return stopped(kmlFile, QString());
        current = &gpxFile;
        if (!writeGpx(gpxFile, survey.grid(), options.documentName, options.coordinateForm, progress))
            return stopped(gpxFile, QString());
    } catch (const std::exception& e) {
        return fail(SurveyFolderSaveResult::Outcome::Failed, current->fileName(),
                    QStringLiteral("The survey could not be saved: %1").arg(QString::fromUtf8(e.what())));
    }

    // An older KML document that is not written again would disagree with the survey: it goes in
    // the same step as the others come.
    const bool olderKml = !withKml && QFileInfo(kmlPath).isFile();
    const QStringList gone = olderKml ? QStringList{kmlPath} : QStringList();
    const AtomicFile::SetCommit commit = AtomicFile::commitTogether(folderFiles, gone);
    if (!commit.ok) {
        result.notRestored = commit.notRestored;
        return fail(SurveyFolderSaveResult::Outcome::Failed, commit.failedFile, commit.message);
    }

    result.outcome = SurveyFolderSaveResult::Outcome::Saved;
    for (const AtomicFile* file : folderFiles)
        result.written << file->fileName();
    if (!withKml) {
        result.leftOut << kmlPath;
        if (olderKml) {
            result.removed << kmlPath;
            result.notes << QStringLiteral("The KML document was not written, and the older \"%1\" was removed: it no "
                                           "longer matched the survey.")
                                .arg(QDir::toNativeSeparators(kmlPath));
        }
    }
    if (withIcons) {
        // The icons never change: written after the documents, a failure only costs their pictures.
        const QString icons = writeKmlIcons(where);
        if (!icons.isEmpty())
            result.notes << icons;
    }
    for (const QString& note : result.notes)
        NorvaneLogger::info() << "saveSurvey : " << note.toStdString() << std::endl;
    return result;
}
