// Reading a survey for an open, whatever its reader, into one outcome; taking what was read.
#include "session/SurveySession.h"

#include "files/ParserCsv.h"
#include "model/MeasureWalk.h"
#include "platform/NumberText.h"
#include "session/SurveyFolderSave.h"

#include <QStringList>

#include <exception>

namespace {

std::string extensionOf(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return {};
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > dot)
        return {};
    return path.substr(dot);
}

// The KML documents write numbers with the user's decimal separator when it is one plain character.
char kmlDecimalSeparator()
{
    const QString separator = numbertext::userDecimalSeparator();
    return separator.size() == 1 && separator.front().unicode() < 0x80 ? static_cast<char>(separator.front().unicode())
                                                                       : '.';
}

OpenOutcome refused(const QString& message, const QString& detail)
{
    OpenOutcome outcome;
    outcome.status = OpenOutcome::Status::Refused;
    outcome.message = message;
    outcome.detail = detail;
    return outcome;
}

OpenOutcome cancelled()
{
    OpenOutcome outcome;
    outcome.status = OpenOutcome::Status::Cancelled;
    return outcome;
}

// Every line of a positions CSV that gave nothing is named, so that the file can be mended.
QString csvNote(const CsvImport& import)
{
    QStringList notes;
    for (const QString& note : {leftOutNote(import.unread, QStringLiteral("line"), QStringLiteral("lines"),
                                            QStringLiteral("could not be read")),
                                leftOutNote(import.unplaced, QStringLiteral("electrode"), QStringLiteral("electrodes"),
                                            QStringLiteral("could not be placed on the grid"))}) {
        if (!note.isEmpty())
            notes << note;
    }
    // An electrode that stands is left out with the one of its holder that cannot.
    if (import.unplaced.count() > 0)
        notes << QStringLiteral("A receiver or current dipole is placed whole or not at all.");
    return notes.join(QLatin1Char(' '));
}

const KelverGrid* gridOf(const OpenOutcome& outcome)
{
    if (const auto* document = std::get_if<SurveyDocument>(&outcome.survey))
        return &document->model;
    if (const auto* import = std::get_if<CsvImport>(&outcome.survey))
        return &import->grid;
    if (const auto* kml = std::get_if<KmlOutcome>(&outcome.survey))
        return &kml->grid;
    return nullptr;
}

} // namespace

OpenKind openKindOf(const std::string& path)
{
    const std::string extension = extensionOf(path);
    if (extension == ".kml")
        return OpenKind::KmlDocument;
    if (extension == ".csv")
        return OpenKind::PositionsCsv;
    return OpenKind::SurveyFile;
}

OpenOutcome SurveySession::read(const std::string& path, OpenKind kind, ProgressSink* progress) const
{
    const QString errorFile = QString::fromLatin1(surveyErrorFileText);
    const QString fileError = QString::fromLatin1(surveyFileErrorText);
    OpenOutcome outcome;
    switch (kind) {
    case OpenKind::SurveyFile: {
        // A save of its folder cut short is finished or undone before the file is read.
        const QString repaired = SurveyFolderSave::repairCutSave(path);
        SurveyReadResult result = readSurveyFile(path);
        if (!result.ok())
            return refused(result.message(), (repaired.isEmpty() ? QString() : repaired + QLatin1Char('\n')) +
                                                 QString::fromStdString(result.detail));
        outcome.survey = std::move(*result.document);
        outcome.note = repaired;
        break;
    }
    case OpenKind::PositionsCsv: {
        ParserCsv parser;
        if (!parser.readFile(path, progress)) {
            if (parser.cancelled())
                return cancelled();
            // The reason names the file, as a line of it may be the reason.
            return refused(errorFile, QStringLiteral("%1: %2").arg(QString::fromStdString(path),
                                                                   QString::fromStdString(parser.errorString())));
        }
        CsvImport import;
        try {
            import = planCsvImport(parser, progress);
        } catch (const std::exception& e) {
            return refused(fileError, QString::fromUtf8(e.what()));
        }
        if (import.cancelled)
            return cancelled();
        outcome.note = csvNote(import);
        outcome.survey = std::move(import);
        break;
    }
    case OpenKind::KmlDocument:
    case OpenKind::KmlPositions: {
        // A survey opened starts without the open one's target; an import keeps it unless the file moves it.
        const QString file = QString::fromStdString(path);
        KmlOutcome kml = kind == OpenKind::KmlDocument
                             ? ParserKml::openKmlProject(file, Anomaly(), kmlDecimalSeparator(), progress,
                                                         gridValues.parameters.nameText())
                             : ParserKml::importPositionsFromKml(file, model, gridValues, box, kmlDecimalSeparator(),
                                                                 progress);
        switch (kml.status) {
        case KmlOutcome::Status::Cancelled:
            return cancelled();
        case KmlOutcome::Status::LoadFailed:
            return refused(kml.message, kml.detail);
        case KmlOutcome::Status::Malformed:
            return refused(fileError, kml.message);
        case KmlOutcome::Status::Refused:
            return refused(kml.message, QString());
        case KmlOutcome::Status::Applied:
            break;
        }
        outcome.note = kml.message;
        outcome.survey = std::move(kml);
        break;
    }
    }
    // Edits are held to the same bound, so that a survey the program wrote always opens again.
    const QString problem = measurePointsProblem(*gridOf(outcome));
    if (!problem.isEmpty())
        return refused(fileError, problem);
    outcome.status = OpenOutcome::Status::Ready;
    return outcome;
}

void SurveySession::take(OpenOutcome&& outcome, const std::string& path)
{
    if (auto* document = std::get_if<SurveyDocument>(&outcome.survey))
        open(std::move(*document), path);
    else if (auto* import = std::get_if<CsvImport>(&outcome.survey))
        openCsv(std::move(*import), path);
    else if (auto* kml = std::get_if<KmlOutcome>(&outcome.survey))
        openKml(std::move(*kml), path);
}
