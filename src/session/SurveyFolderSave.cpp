// The save of a survey folder: four files all or none, then the KML icons.
#include "session/SurveyFolderSave.h"

#include "files/GpxWriter.h"
#include "files/KmlWriter.h"
#include "logging/NorvaneLogger.h"
#include "platform/files/FileSetCommit.h"
#include "platform/process/ProgressSink.h"
#include "session/SurveySession.h"
#include "sheets/SummaryFileSize.h"
#include "sheets/SummarySheet.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <vector>

namespace {

QString fromPath(const std::string& path)
{
    return QString::fromStdString(path);
}

// The survey file at `surveyPath` and the files a save writes beside it, the survey file first:
// the one list the save writes and the repair obeys.
QStringList setPathsOf(const QString& surveyPath)
{
    const QFileInfo info(surveyPath);
    QStringList paths{surveyPath};
    if (info.suffix() == QLatin1String("tom")) {
        const SurveyFolderPaths files = surveyFolderPaths(info.path().toStdString(), info.completeBaseName().toStdString());
        paths << fromPath(files.summary) << fromPath(files.kml) << fromPath(files.gpx);
    }
    return paths;
}

// The KML icons beside the documents; none when their folder is not a folder of its own (a link
// leads elsewhere).
FileSet iconSet(const QString& folder)
{
    const QString images = QDir(folder).filePath(QStringLiteral("image"));
    const QFileInfo info(images);
    FileSet icons{images, {}};
    if (info.isDir() && !info.isSymLink())
        icons.names = kmlIconFiles();
    return icons;
}

// What the repair did not use, and the journals past those looked at, for the user.
QString unusedText(const QStringList& unused, const QStringList& keptAs, int notLookedAt)
{
    QStringList said;
    for (int i = 0; i < unused.size(); ++i) {
        const QString kept = i < keptAs.size() && !keptAs[i].isEmpty()
                                 ? QStringLiteral(" (kept as \"%1\")").arg(QDir::toNativeSeparators(keptAs[i]))
                                 : QString();
        said << QStringLiteral("\"%1\"%2").arg(QDir::toNativeSeparators(unused[i]), kept);
    }
    QString text;
    if (!said.isEmpty())
        text = QStringLiteral("A leftover of a save was found in this folder and not used, as it names files other "
                              "than this survey's own: %1. The files stand as they were found.")
                   .arg(said.join(QStringLiteral(", ")));
    if (notLookedAt > 0)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) +
                QStringLiteral("Of the journals of saves of this survey, %1 more were not looked at; the next open "
                               "or save goes on with them.")
                    .arg(notLookedAt);
    return text;
}

// What stands of the set's files, for a folder that could not be mended.
QString standingText(const FileSetCommit::SetStanding& standing)
{
    QStringList stands;
    if (!standing.last.isEmpty())
        stands << QStringLiteral("%1 of the last save").arg(quotedPathList(standing.last));
    if (!standing.earlier.isEmpty())
        stands << QStringLiteral("%1 of the earlier one").arg(quotedPathList(standing.earlier));
    QString text;
    if (!stands.isEmpty())
        text += QStringLiteral(" These files are whole: %1.").arg(stands.join(QStringLiteral("; ")));
    if (!standing.missing.isEmpty())
        text += QStringLiteral(" Missing: %1.").arg(quotedPathList(standing.missing));
    return text;
}

// What stands of a save cut short in a folder that cannot be mended, and why it cannot.
QString unmendedText(const FileSet& set, const FolderLock& lock)
{
    const FileSetCommit::SetStanding standing = FileSetCommit::standingOf(set);
    QStringList said;
    if (!standing.journals.isEmpty())
        said << QStringLiteral("The last save of this folder was cut short, and it could not be mended: %1.")
                        .arg(lock.problem()) +
                    standingText(standing);
    const QString unused = unusedText(standing.unused, {}, standing.notLookedAt);
    if (!unused.isEmpty())
        said << unused;
    const QString message = said.join(QLatin1Char(' '));
    if (!message.isEmpty())
        NorvaneLogger::info() << "saveSurvey : " << message.toStdString() << std::endl;
    return message;
}

// What a save cut short left of the documents `set` (the survey file first, whose journal tells
// the commit) and of the icons beside them: the commit finished or undone, then every leftover
// removed.
struct CutSaveRepair {
    // For the user; empty when no save was cut.
    QString message;
    // The files that could not be given the content of either save.
    QStringList notWhole;
};

CutSaveRepair mendCutSave(const FolderLock::Held& lock, const FileSet& set, const FileSet& icons)
{
    CutSaveRepair repair;
    const FileSetCommit::SetRepair done = FileSetCommit::repairSet(lock, set);
    repair.notWhole = done.notWhole;
    // An icon is written after the documents, the same every time: what it leaves says nothing of
    // the survey's files. While a set is not whole, or a journal was not used, what is kept aside
    // stays.
    bool leftovers = false;
    const bool sweep = done.notWhole.isEmpty() && done.unused.isEmpty();
    for (const FileSet* swept : {&set, &icons}) {
        if (swept == &set && !sweep)
            continue;
        for (const QString& leftover : FileSetCommit::removeLeftovers(lock, *swept)) {
            NorvaneLogger::info() << "saveSurvey : left by a save cut short : " << leftover.toStdString() << std::endl;
            leftovers = leftovers || swept == &set;
        }
    }
    QStringList said;
    if (!done.notWhole.isEmpty())
        said << QStringLiteral("The last save of this folder was cut short, and these files could not be "
                               "given back the content of the earlier save: %1.")
                        .arg(quotedPathList(done.notWhole)) +
                    standingText(FileSetCommit::standingOf(set));
    else if (done.done == FileSetCommit::SetRepair::Done::PutBack)
        said << QStringLiteral("The last save of this folder was cut short; the files of the earlier save were put back.");
    else if (done.done == FileSetCommit::SetRepair::Done::Finished)
        said << QStringLiteral(
            "The last save of this folder was cut short after its files were in place; the save was finished.");
    else if (leftovers)
        said << QStringLiteral("The last save of this folder was cut short before its files were replaced; "
                               "what it left was removed, and the files of the earlier save stand.");
    const QString unused = unusedText(done.unused, done.unusedKeptAs, done.notLookedAt);
    if (!unused.isEmpty())
        said << unused;
    repair.message = said.join(QLatin1Char(' '));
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

} // namespace

QString SurveyFolderSave::repairCutSave(const std::string& surveyPath)
{
    const FileSet set = FileSet::of(setPathsOf(fromPath(surveyPath)));
    const FileSet icons = iconSet(set.folder);
    // A clean folder is only looked at: an open writes nothing into it.
    if (!FileSetCommit::hasLeftovers(set) && !FileSetCommit::hasLeftovers(icons))
        return QString();
    // A save at work in another program owns what it left so far.
    const FolderLock lock(set.folder);
    if (lock.state() == FolderLock::State::Busy)
        return QString();
    if (const FolderLock::Held* held = lock.held())
        return mendCutSave(*held, set, icons).message;
    // Nothing can be mended without the lock: what stands is said as it is.
    return unmendedText(set, lock);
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

// The four documents of the folder, each written beside its old file.
struct SurveyFolderSave::Documents {
    explicit Documents(const QStringList& paths) : survey(paths[0]), summary(paths[1]), kml(paths[2]), gpx(paths[3]) {}

    // Those the save puts in place, in the order they are written.
    std::vector<AtomicFile*> written(bool withKml)
    {
        std::vector<AtomicFile*> files{&survey, &summary};
        if (withKml)
            files.push_back(&kml);
        files.push_back(&gpx);
        return files;
    }

    AtomicFile survey;
    AtomicFile summary;
    AtomicFile kml;
    AtomicFile gpx;
};

namespace {

bool failed(WriteOutcome& result, WriteStatus status, const QString& file, const QString& text)
{
    result.status = status;
    result.failedFile = file;
    result.message = text;
    NorvaneLogger::error() << "saveSurvey : " << text.toStdString() << std::endl;
    return false;
}

} // namespace

bool SurveyFolderSave::writesIcons(bool withKml) const
{
    return withKml && options.iconBase.isEmpty();
}

bool SurveyFolderSave::takeFolder(const FolderLock& lock, const FileSet& set, WriteOutcome& result) const
{
    if (lock.state() == FolderLock::State::Busy)
        return failed(result, WriteStatus::Failed, QString(), anotherSaveText(set.folder));
    if (const FolderLock::Held* held = lock.held()) {
        // What an earlier save cut short left beside these files is mended first.
        const CutSaveRepair repaired = mendCutSave(*held, set, iconSet(set.folder));
        if (!repaired.notWhole.isEmpty())
            return failed(result, WriteStatus::Failed, repaired.notWhole.front(), repaired.message);
        if (!repaired.message.isEmpty())
            result.notes << repaired.message;
        return true;
    }
    // Without the lock nothing another program may own is touched. A cut save's journal would
    // later be taken for this save's and undo it: the save waits until it can be mended.
    const FileSetCommit::SetStanding standing = FileSetCommit::standingOf(set);
    if (!standing.journals.isEmpty())
        return failed(result, WriteStatus::Failed, set.pathOf(set.names.front()),
                      QStringLiteral("The survey cannot be saved: the last save of this folder was cut short (\"%1\" "
                                     "tells what it did), and it can be neither finished nor undone: %2.")
                          .arg(QDir::toNativeSeparators(standing.journals.front()), lock.problem()));
    return true;
}

bool SurveyFolderSave::roomFor(bool withKml, const QString& where, const SurveyDocument& document,
                               WriteOutcome& result) const
{
    std::vector<std::uint64_t> sizes{surveyFileSizeEstimate(document),
                                     summaryFileSizeBound(survey.grid(), summary.getCoordinateForm()),
                                     gpxDocumentSizeBound(survey.grid(), options.documentName, options.coordinateForm)};
    if (withKml)
        sizes.push_back(kmlBytes());
    // The journal of the commit: a few names, one block.
    sizes.push_back(1);
    if (writesIcons(withKml)) {
        const std::vector<std::uint64_t> icons = kmlIconSizes();
        sizes.insert(sizes.end(), icons.begin(), icons.end());
    }
    result.room = diskRoomFor(where, sizes);
    if (result.room.fits())
        return true;
    return failed(result, WriteStatus::NoRoom, QString(),
                  QStringLiteral("The survey cannot be saved: its files need %1.").arg(result.room.shortfallText(where)));
}

bool SurveyFolderSave::writeDocuments(Documents& files, bool withKml, const QString& where, ProgressSink* progress,
                                      WriteOutcome& result)
{
    const SurveyDocument document = survey.document(options.coordinateForm);
    const KmlSurvey kml = kmlSurvey();
    // The file being written when an exception came.
    AtomicFile* current = &files.summary;
    const auto stopped = [&](AtomicFile& file, const QString& why) {
        if (progress && progress->cancelled()) {
            result.status = WriteStatus::Cancelled;
            NorvaneLogger::info() << "saveSurvey : cancelled, no file changed" << std::endl;
            return false;
        }
        return failed(result, WriteStatus::Failed, file.fileName(),
                      why.isEmpty() ? file.errorMessage() : why);
    };
    try {
        summary.refresh();
        // What the save will take, judged before any file is touched.
        if (!roomFor(withKml, where, document, result))
            return false;

        // Every file is written and checked beside its old one first; only when all are complete do
        // they take the old ones' places.
        for (AtomicFile* file : files.written(withKml)) {
            if (!file->open())
                return stopped(*file, QString());
        }
        current = &files.survey;
        const WriteOutcome surveyWritten = writeSurveyFile(files.survey, document, progress);
        if (!surveyWritten.written())
            return stopped(files.survey, surveyWritten.message);
        current = &files.summary;
        if (!writeSummaryFile(files.summary, summary, progress))
            return stopped(files.summary, QString());
        current = &files.kml;
        if (withKml && !writeKml(files.kml, kml, 1, progress))
            return stopped(files.kml, QString());
        current = &files.gpx;
        if (!writeGpx(files.gpx, survey.grid(), options.documentName, options.coordinateForm, progress))
            return stopped(files.gpx, QString());
    } catch (const std::exception& e) {
        return failed(result, WriteStatus::Failed, current->fileName(),
                      QStringLiteral("The survey could not be saved: %1").arg(QString::fromUtf8(e.what())));
    }
    return true;
}

WriteOutcome SurveyFolderSave::write(bool withKml, ProgressSink* progress)
{
    WriteOutcome result;
    const QString where = fromPath(folder.empty() ? std::string(".") : folder);
    const FileSet set = FileSet::of(setPathsOf(fromPath(files.survey)));
    const QString kmlPath = set.pathOf(set.names[2]);

    // Held until the files stand, so that a second program saving here meanwhile takes none of
    // this one's files for leftovers.
    const FolderLock lock(where);
    if (!takeFolder(lock, set, result))
        return result;
    Documents documents(set.paths());
    if (!writeDocuments(documents, withKml, where, progress, result))
        return result;

    // An older KML document that is not written again would disagree with the survey: it goes in
    // the same step as the others come.
    const bool olderKml = !withKml && QFileInfo(kmlPath).isFile();
    const QStringList gone = olderKml ? QStringList{kmlPath} : QStringList();
    const std::vector<AtomicFile*> written = documents.written(withKml);
    const FileSetCommit::SetCommit commit = FileSetCommit::commitTogether(written, gone);
    if (!commit.ok) {
        result.notRestored = commit.notRestored;
        failed(result, WriteStatus::Failed, commit.failedFile, commit.message);
        return result;
    }

    result.status = WriteStatus::Written;
    for (const AtomicFile* file : written)
        result.files << file->fileName();
    if (!withKml) {
        result.leftOut << kmlPath;
        if (olderKml) {
            result.removed << kmlPath;
            result.notes << QStringLiteral("The KML document was not written, and the older \"%1\" was removed: it no "
                                           "longer matched the survey.")
                                .arg(QDir::toNativeSeparators(kmlPath));
        }
    }
    if (writesIcons(withKml)) {
        // The icons never change: written after the documents, a failure only costs their pictures.
        const QString icons = writeKmlIcons(where);
        if (!icons.isEmpty())
            result.notes << icons;
    }
    if (!lock.held())
        result.notes << QStringLiteral("The survey was saved without the lock of its folder: %1. Nothing an earlier "
                                       "save left there was removed, and a save of another program at the same time "
                                       "could mix its files with these.")
                            .arg(lock.problem());
    for (const QString& note : result.notes)
        NorvaneLogger::info() << "saveSurvey : " << note.toStdString() << std::endl;
    return result;
}
