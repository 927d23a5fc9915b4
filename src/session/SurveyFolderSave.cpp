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

} // namespace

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

    // What an earlier save cut short left beside these files goes first.
    QStringList ours{surveyPath, summaryPath, kmlPath, gpxPath};
    if (withIcons)
        ours += iconPaths(where);
    for (const QString& path : ours) {
        for (const QString& leftover : AtomicFile::removeLeftovers(path))
            NorvaneLogger::info() << "saveSurvey : left by a save cut short : " << leftover.toStdString() << std::endl;
    }

    const auto fail = [&](SurveyFolderSaveResult::Outcome outcome, const QString& file, const QString& text) {
        result.outcome = outcome;
        result.failedFile = file;
        result.message = text;
        NorvaneLogger::error() << "saveSurvey : " << text.toStdString() << std::endl;
        return result;
    };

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
