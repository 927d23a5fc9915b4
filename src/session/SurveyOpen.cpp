// Reading a survey for an open, whatever its reader, into one outcome; taking what was read.
#include "session/SurveySession.h"

#include "files/ParserCsv.h"
#include "model/MeasureWalk.h"
#include "platform/text/NumberText.h"
#include "session/CsvPlacement.h"
#include "session/KmlPlacement.h"
#include "session/SurveyFolderSave.h"

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <variant>

namespace {

template <class... Calls>
struct Overloaded : Calls... {
    using Calls::operator()...;
};
// Spelled out for compilers without the deduction of aggregates (clang before 17).
template <class... Calls>
Overloaded(Calls...) -> Overloaded<Calls...>;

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

// A reading that did not end ready, passed on as the open's.
template <class Reading>
OpenOutcome failedOpen(const ReadOutcome<Reading>& read)
{
    return read.template failed<PlannedSurvey>();
}

// GCC 12 follows the moved-from variant's inlined destructor into an alternative it never holds here
// and calls that one's vector uninitialised (clang has no such warning).
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <class Planned>
OpenOutcome plannedOpen(ReadOutcome<Planned>&& planned)
{
    if (!planned.ready())
        return failedOpen(planned);
    return OpenOutcome::of(PlannedSurvey(std::move(planned.reading)), std::move(planned.note));
}
#pragma GCC diagnostic pop

OpenOutcome readSurveyDocument(const SurveySession&, const std::string& path, ProgressSink*)
{
    // A save of its folder cut short is finished or undone before the file is read.
    const QString repaired = SurveyFolderSave::repairCutSave(path);
    ReadOutcome<SurveyDocument> read = readSurveyFile(path).outcome();
    // What the repair did is told with the survey, or above the reason it was refused.
    if (read.ready())
        read.note = repaired;
    else if (!repaired.isEmpty())
        read.detail = repaired + QLatin1Char('\n') + read.detail;
    return plannedOpen(std::move(read));
}

OpenOutcome readPositionsCsv(const SurveySession& session, const std::string& path, ProgressSink* progress)
{
    const ReadOutcome<CsvReading> read = ParserCsv::read(path, progress);
    if (!read.ready())
        return failedOpen(read);
    return plannedOpen(planCsvImport(read.reading, session.values(), progress));
}

// The KML reader, then the placement of what it read.
template <class Place>
OpenOutcome placedKml(const std::string& path, ProgressSink* progress, Place place)
{
    const ReadOutcome<KmlReading> read =
        ParserKml::readFile(QString::fromStdString(path), kmlDecimalSeparator(), progress);
    if (!read.ready())
        return failedOpen(read);
    return plannedOpen(place(read.reading));
}

OpenOutcome readKmlDocument(const SurveySession& session, const std::string& path, ProgressSink* progress)
{
    // A survey opened starts without the open one's target.
    return placedKml(path, progress, [&session](const KmlReading& reading) {
        return planKmlOpen(reading, Anomaly(), session.values().parameters.nameText());
    });
}

OpenOutcome readKmlPositions(const SurveySession& session, const std::string& path, ProgressSink* progress)
{
    // An import keeps the target unless the file moves it.
    return placedKml(path, progress, [&session](const KmlReading& reading) {
        return planKmlImport(reading, session.grid(), session.values(), session.target());
    });
}

// Each kind of file: the extension an open tells it by (none: the survey file, which takes every
// other path, and the import, which has its own command), and its reader, which reads the whole
// file and plans the survey it makes, touching nothing of the open one.
struct OpenReader {
    OpenKind kind;
    const char* extension;
    OpenOutcome (*read)(const SurveySession&, const std::string&, ProgressSink*);
};
constexpr OpenReader openReaders[] = {
    {OpenKind::SurveyFile, nullptr, readSurveyDocument},
    {OpenKind::PositionsCsv, ".csv", readPositionsCsv},
    {OpenKind::KmlDocument, ".kml", readKmlDocument},
    {OpenKind::KmlPositions, nullptr, readKmlPositions},
};

// One entry for each kind, in OpenKind's order, so that a kind finds its reader at its index.
constexpr bool oneReaderForEachKind()
{
    for (std::size_t i = 0; i < std::size(openReaders); ++i) {
        if (openReaders[i].kind != static_cast<OpenKind>(i))
            return false;
    }
    return std::size(openReaders) == static_cast<std::size_t>(OpenKind::Count);
}
static_assert(oneReaderForEachKind(), "the readers follow OpenKind, one for each kind");

const KelverGrid* gridOf(const PlannedSurvey& survey)
{
    return std::visit(Overloaded{[](const std::monostate&) -> const KelverGrid* { return nullptr; },
                                 [](const SurveyDocument& document) { return &document.model; },
                                 [](const CsvImport& import) { return &import.grid; },
                                 [](const KmlPlacement& placement) { return &placement.grid; }},
                      survey);
}

} // namespace

OpenKind openKindOf(const std::string& path)
{
    const std::string extension = extensionOf(path);
    for (const OpenReader& reader : openReaders) {
        if (reader.extension != nullptr && extension == reader.extension)
            return reader.kind;
    }
    return OpenKind::SurveyFile;
}

OpenOutcome SurveySession::read(const std::string& path, OpenKind kind, ProgressSink* progress) const
{
    if (kind >= OpenKind::Count)
        throw std::invalid_argument("no reader for this kind of file");
    OpenOutcome outcome = openReaders[static_cast<std::size_t>(kind)].read(*this, path, progress);
    if (!outcome.ready())
        return outcome;
    // Edits are held to the same bound, so that a survey the program wrote always opens again.
    const QString problem = measurePointsProblem(*gridOf(outcome.reading));
    if (!problem.isEmpty())
        return OpenOutcome::refused(QString::fromLatin1(surveyFileErrorText), problem);
    return outcome;
}

void SurveySession::take(OpenOutcome&& outcome, const std::string& path)
{
    std::visit(Overloaded{[](std::monostate&) {},
                          [&](SurveyDocument& document) { open(std::move(document), path); },
                          [&](CsvImport& import) { openCsv(std::move(import), path); },
                          [&](KmlPlacement& placement) { openKml(std::move(placement), path); }},
               outcome.reading);
}
