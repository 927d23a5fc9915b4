// Placing a read positions CSV on the grid its file defines: a new survey, built before the open
// one changes.
#include "session/CsvPlacement.h"

#include "files/LeftOutNote.h"
#include "files/ParserCsv.h"
#include "files/SurveyFile.h"
#include "logging/NorvaneLogger.h"
#include "model/GridCell.h"
#include "model/GridDefinition.h"
#include "platform/process/ProgressSink.h"

#include <QStringList>

#include <exception>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr int maxOutsideLogged = 20;

bool isOnGrid(double x, double y, std::int32_t xSize, std::int32_t ySize)
{
    const double col = roundToNearest(x);
    const double row = roundToNearest(y);
    return col >= 1 && row >= 1 && col <= xSize && row <= ySize;
}

bool cbStands(const KelverGrid& grid, std::int32_t dipole)
{
    const std::int32_t index = grid.getDipoleIndex(dipole);
    return index >= 0 && grid.getDipoles()[static_cast<std::size_t>(index)].electrode(1).isPlaced();
}

// Every line of a positions CSV that gave nothing is named, so that the file can be mended.
QString csvNote(const CsvImport& import)
{
    QStringList notes;
    const bool one = import.outsideSections.count() == 1;
    for (const QString& note : {leftOutNote(import.unread, QStringLiteral("line"), QStringLiteral("lines"),
                                            QStringLiteral("could not be read")),
                                leftOutNote(import.outsideSections, QStringLiteral("line"), QStringLiteral("lines"),
                                            one ? QStringLiteral("after the grid was not read, as no \"Electrode\" "
                                                                 "line comes before it")
                                                : QStringLiteral("after the grid were not read, as no \"Electrode\" "
                                                                 "line comes before them")),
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

// Throws for a position that cannot be worked out; nothing when stopped from the progress sink.
std::optional<CsvImport> placeLines(const CsvReading& reading, const SurveyGridValues& base, ProgressSink* progress)
{
    ProgressTask task(progress, QString::fromLatin1(csvPlacingTask));
    task.part(1.0);
    const std::set<ElectrodeCsv>& lines = reading.electrodes;
    // Looked at on every line of a file that may hold a million.
    std::size_t done = 0;
    const GridDefinition& definition = reading.grid;
    std::int32_t xSize = 0;
    std::int32_t ySize = 0;
    definition.getSize(xSize, ySize);
    CsvImport import;
    import.unread = reading.unread;
    import.outsideSections = reading.outsideSections;
    import.values = valuesFromDefinition(definition, base);
    import.grid.createGrid(import.values.frame());

    // The lines of one receiver or one dipole, which come together in the set's order. A holder is
    // placed whole or not at all: every view works out both channels of a receiver and both
    // electrodes of a dipole, so a missing one would stand at the grid's origin.
    struct Placing {
        const ElectrodeCsv* line;
        double x;
        double y;
    };
    std::vector<Placing> holder;
    bool placeable = true;
    auto leaveOut = [&] {
        for (const Placing& p : holder)
            import.unplaced.add(p.line->getLine());
    };
    auto placeHolder = [&] {
        if (holder.empty())
            return;
        if (!placeable) {
            leaveOut();
            return;
        }
        const std::int32_t id = holder.front().line->getIdDevice();
        const bool dipole = holder.front().line->isCurrentElectrode();
        for (const Placing& p : holder) {
            const ElectrodeCsv& line = *p.line;
            bool placed = false;
            if (dipole) {
                const ElectrodeType type = line.getElectrodeType();
                placed = import.grid.placeCurrentElectrodeFor(p.x, p.y, type, id, line.getSurveyNumbers(), false);
                // A CB on a header cell is stored without a cell entry: it stands, though the answer is no.
                if (!placed && type == ElectrodeType::CB)
                    placed = cbStands(import.grid, id);
            } else {
                placed = import.grid.placePotentialElectrodeFor(id, line.getElectrodeType(),
                                                                p.x, p.y, line.getSurveyNumbers());
            }
            if (!placed) {
                if (dipole)
                    import.grid.removeDipole(id);
                else
                    import.grid.removeKelver(id);
                leaveOut();
                return;
            }
        }
    };
    {
        const KelverGrid::PlacementBatch batch(import.grid);
        for (const ElectrodeCsv& line : lines) {
            task.step(done++, lines.size());
            if (task.cancelled())
                return std::nullopt;
            const ElectrodeType electrode = line.getElectrodeType();
            if (line.getIdDevice() < 1)
                continue;
            if (!holder.empty() && (holder.front().line->getIdDevice() != line.getIdDevice() ||
                                    holder.front().line->isCurrentElectrode() != line.isCurrentElectrode())) {
                placeHolder();
                holder.clear();
                placeable = true;
            }
            double x = 0;
            double y = 0;
            // Only a CB stands at infinity.
            if (line.isAtInfinity() && electrode != ElectrodeType::CB) {
                placeable = false;
            } else {
                line.getGridPosition(definition, x, y);
                // A CB beyond the grid is a remote one; any other electrode there would have no cell.
                if (electrode != ElectrodeType::CB && !isOnGrid(x, y, xSize, ySize)) {
                    // The first few are named; a file of nothing else must not fill the log.
                    if (import.outside < maxOutsideLogged)
                        NorvaneLogger::error() << "importCsv : electrode " << static_cast<int>(electrode) << " of device "
                                               << line.getIdDevice() << " lies outside the grid, left out" << std::endl;
                    ++import.outside;
                    placeable = false;
                }
            }
            holder.push_back({&line, x, y});
        }
        placeHolder();
    }
    if (import.outside > maxOutsideLogged)
        NorvaneLogger::error() << "importCsv : " << import.outside - maxOutsideLogged
                               << " more electrodes lie outside the grid, left out" << std::endl;
    task.finish();
    return import;
}

} // namespace

SurveyGridValues valuesFromDefinition(const GridDefinition& definition, const SurveyGridValues& base)
{
    SurveyGridValues values = base;
    values.setFrame(definition.frame());
    return values;
}

ReadOutcome<CsvImport> planCsvImport(const CsvReading& reading, const SurveyGridValues& base, ProgressSink* progress)
{
    std::optional<CsvImport> import;
    try {
        import = placeLines(reading, base, progress);
    } catch (const std::exception& e) {
        return ReadOutcome<CsvImport>::refused(QString::fromLatin1(surveyFileErrorText), QString::fromUtf8(e.what()));
    }
    if (!import)
        return ReadOutcome<CsvImport>::cancelled();
    QString note = csvNote(*import);
    return ReadOutcome<CsvImport>::of(std::move(*import), std::move(note));
}
