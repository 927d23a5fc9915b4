// The position exports of the Export menu: electrode CSV, viewer file and network CSV.
#include "files/PositionExports.h"

#include "files/CPrintf.h"
#include "files/LeftOutNote.h"
#include "files/TextSink.h"
#include "model/KelverGrid.h"
#include "model/MeasureWalk.h"
#include "model/MeasurePoint.h"
#include "platform/text/NumberText.h"
#include "platform/process/ProgressSink.h"

#include <QDir>

#include <algorithm>
#include <exception>
#include <functional>

namespace {

std::string metres(double value)
{
    // The separator is fixed to a point: a decimal comma would split one value into two fields of
    // these comma-separated lines.
    return numbertext::general(value, '.');
}

// One coordinate of a current electrode: "inf" at infinity, else its metres.
std::string currentCoordinate(double gridValue, double metresValue)
{
    // The test looks at the grid value, not the metres, because the infinity threshold is in grid
    // units and the metres depend on the spacing.
    return gridValue >= infinityThreshold ? std::string("inf") : metres(metresValue);
}

// Only the remote CB of a pole lies at infinity in both coordinates; anything else has a position.
bool atInfinity(const Electrode& e)
{
    // Both coordinates must reach the threshold; an electrode with only x beyond it counts as
    // having a position.
    return e.getX() >= infinityThreshold && e.getY() >= infinityThreshold;
}

// Measure points, and holders, between two looks at the sink and the cancel button.
constexpr std::size_t pointsPerCheck = 256;
constexpr std::size_t holdersPerCheck = 16;

// Counts the steps of one export and tells whether to go on; it looks before the first step too.
class Steps {
public:
    // The sink is held by reference and must outlive this object. `total` should match the number
    // of next() calls, since it is the scale the progress is measured against.
    Steps(ProgressSink* progress, const QString& text, TextSink& out, std::size_t total, std::size_t every)
        : task(progress, text), out(out), total(total), every(every)
    {
        task.part(1.0);
    }
    bool next()
    {
        // The old count is tested before the increment, so with `every` at 16 the look happens on
        // calls 1, 17 and 33; the calls between return true even if the user has cancelled
        // meanwhile.
        if (done++ % every != 0)
            return true;
        task.step(done - 1, total);
        return !stopped();
    }
    // A sink that failed stops the work just as a cancel does, so no further rows are produced for
    // output that cannot be stored.
    bool stopped() const { return out.failed() || task.cancelled(); }
    bool finish()
    {
        // The flush comes first because text still buffered can fail only now; a cancel since the
        // last look also makes the export unsuccessful. Call this once, after the last row.
        if (!out.flush() || task.cancelled())
            return false;
        task.finish();
        return true;
    }

private:
    ProgressTask task;
    TextSink& out;
    std::size_t total;
    std::size_t every;
    std::size_t done = 0;
};

std::size_t holderCount(const KelverGrid& grid)
{
    // Unplaced holders are included, because the walk below takes a step for a holder before it
    // skips it; 30 receivers and 10 dipoles give 40 steps either way.
    return grid.getKelvers().size() + grid.getDipoles().size();
}

// Each electrode of the placed holders, the dipoles' first and then the receivers', with its name
// from `dipoleNames` or `receiverNames`: line(receiver, id, name, electrode). False when cancelled.
template <class Line>
bool eachPlacedHolderElectrode(const KelverGrid& grid, Steps& steps, const char* const (&dipoleNames)[2],
                               const char* const (&receiverNames)[3], Line&& line)
{
    // Generic in the list, so that one loop serves both holder types. `most` is the length of
    // `names` and keeps the index inside it.
    const auto holders = [&](const auto& list, const char* const* names, int most, bool receiver) {
        for (const auto& holder : list) {
            if (!steps.next())
                return false;
            if (holder.isUnplaced())
                continue;
            // A holder with fewer electrodes than names gives only those it has; surplus
            // electrodes are ignored.
            const int count = std::min(most, static_cast<int>(holder.getNbElectrodes()));
            for (int e = 0; e < count; ++e)
                line(receiver, holder.getId(), names[e], holder.electrode(e));
        }
        return true;
    };
    // The && keeps the receivers from being visited once the dipoles' pass was stopped.
    return holders(grid.getDipoles(), dipoleNames, 2, false) && holders(grid.getKelvers(), receiverNames, 3, true);
}

template <class Write>
std::string inString(Write&& write)
{
    std::string text;
    {
        // The inner block ends the sink's life before the text is returned, so nothing refers to
        // the string by then.
        StringSink sink(text);
        write(sink);
    }
    return text;
}

const QStringList textFilter{QStringLiteral("File text (*.txt)")};
const QStringList csvFilter{QStringLiteral("Comma separated value (*.csv)")};

} // namespace

bool writeElectrodePositionsCsv(TextSink& out, const KelverGrid& grid, ProgressSink* progress)
{
    const double sx = grid.getSpacingX();
    const double sy = grid.getSpacingY();
    // The total allows two channels for each pair of receiver and dipole: 10 receivers and 20
    // dipoles make 400 steps.
    Steps steps(progress, QStringLiteral("Writing the electrode positions..."), out,
                2 * grid.getKelvers().size() * grid.getDipoles().size(), pointsPerCheck);
    out += "xA,yA,zA,xB,yB,zB,xM,yM,zM,xN,yN,zN,xReportPoint,yReportPoint,zReportPoint\r\n";
    bool goOn = true;
    // A point is counted before its electrodes are checked, so skipped points still move the
    // progress on.
    forEachMeasurePoint(grid, [&](const MeasurePoint& p, int channel) {
        // The walk cannot be left: once stopped, the points pass by unwritten.
        if (!goOn || !(goOn = steps.next()))
            return;
        // A row stands for positions on the ground: all four electrodes.
        if (!p.electrodesPlaced())
            return;
        const CurrentDipole& dipole = *p.getDipole();
        const Kelver& receiver = *p.getKelver();
        for (int e = 0; e < 2; ++e) {
            const Electrode& electrode = dipole.electrode(e);
            // Each coordinate is judged alone, so a remote electrode gives "inf,inf,0,". The
            // receiver electrodes below have no such case and are written in metres.
            out += currentCoordinate(electrode.getX(), electrode.getXMeters(sx));
            out += ',';
            out += currentCoordinate(electrode.getY(), electrode.getYMeters(sy));
            out += ",0,";
        }
        // The channel's two electrodes in the receiver's own order: P1, P2 or P2, P3.
        const int first = channel == 1 ? 0 : 1;
        for (int e = first; e < first + 2; ++e) {
            const Electrode& electrode = receiver.electrode(e);
            out += metres(electrode.getXMeters(sx));
            out += ',';
            out += metres(electrode.getYMeters(sy));
            out += ",0,";
        }
        // The report point takes its own z, whereas the electrodes above get a constant 0. With
        // four electrodes and this point, a row has the header's 15 fields.
        out += metres(p.getX());
        out += ',';
        out += metres(p.getY());
        out += ',';
        out += metres(p.getZ());
        out += "\r\n";
    });
    return goOn && steps.finish();
}

std::string electrodePositionsCsv(const KelverGrid& grid)
{
    // Without a progress sink there is no one to cancel, and the writer's result is not passed on;
    // the caller gets the text alone.
    return inString([&](TextSink& out) { writeElectrodePositionsCsv(out, grid); });
}

bool writeViewerPositions(TextSink& out, const KelverGrid& grid, ProgressSink* progress)
{
    const double sx = grid.getSpacingX();
    const double sy = grid.getSpacingY();
    Steps steps(progress, QStringLiteral("Writing the viewer positions..."), out, holderCount(grid),
                holdersPerCheck);
    // A placed holder may still have an unplaced electrode, so each one is checked again and
    // simply gets no line.
    const auto line = [&](bool receiver, std::int32_t id, const char* electrodeName, const Electrode& e) {
        if (!e.isPlaced())
            return;
        out += receiver ? "VP" : "IN";
        out += cprintf::zeroPadded(id, 4);
        out += "@000000_000000";
        // The electrode names carry their own trailing comma, so the x coordinate follows
        // directly.
        out += electrodeName;
        out += metres(e.getXMeters(sx));
        out += ',';
        out += metres(e.getYMeters(sy));
        out += "\r\n";
    };
    return eachPlacedHolderElectrode(grid, steps, {"_Ca,", "_Cb,"}, {"_P1,", "_P2,", "_P3,"}, line) &&
           steps.finish();
}

std::string viewerPositions(const KelverGrid& grid)
{
    return inString([&](TextSink& out) { writeViewerPositions(out, grid); });
}

bool writeNetworkPositionsCsv(TextSink& out, const KelverGrid& grid, ProgressSink* progress, std::set<UtmZone>* zones)
{
    // The frame is taken once for the whole export, so all positions are converted on the same
    // one.
    const GridFrame frame = grid.frame();
    Steps steps(progress, QStringLiteral("Writing the network positions..."), out, holderCount(grid),
                holdersPerCheck);
    const auto line = [&](bool, std::int32_t id, const char* tag, const Electrode& e) {
        if (!e.isPlaced())
            return;
        out += std::to_string(id);
        out += ',';
        out += tag;
        out += ',';
        // This must come before the conversion: an electrode at infinity has no geographic
        // position. It ends its own line and adds no zone.
        if (atInfinity(e)) {
            out += "inf,inf\r\n";
            return;
        }
        // A failed conversion ends the line where it failed; the next electrode gets its own.
        try {
            const GeoCoords position = e.geoCoords(frame);
            out += cprintf::fixed(position.Easting(), 6);
            out += ',';
            out += cprintf::fixed(position.Northing(), 6);
            // Only positions that converted are noted, and the set keeps each pair of zone and
            // hemisphere once. A caller that needs no zones passes null.
            if (zones)
                zones->emplace(position.Zone(), position.Northp());
        } catch (const std::exception&) {
        }
        out += "\r\n";
    };
    return eachPlacedHolderElectrode(grid, steps, {"a", "b"}, {"p1", "p2", "p3"}, line) && steps.finish();
}

std::string networkPositionsCsv(const KelverGrid& grid)
{
    return inString([&](TextSink& out) { writeNetworkPositionsCsv(out, grid); });
}

bool writeElectrodePositionsCsv(AtomicFile& file, const KelverGrid& grid, ProgressSink* progress)
{
    // The writer's result is handed on, which is how streamToFile learns that the rows were
    // stopped or could not be flushed.
    return streamToFile(file, [&](TextSink& out) { return writeElectrodePositionsCsv(out, grid, progress); });
}

bool writeViewerPositions(AtomicFile& file, const KelverGrid& grid, ProgressSink* progress)
{
    return streamToFile(file, [&](TextSink& out) { return writeViewerPositions(out, grid, progress); });
}

bool writeNetworkPositionsCsv(AtomicFile& file, const KelverGrid& grid, ProgressSink* progress)
{
    return streamToFile(file, [&](TextSink& out) { return writeNetworkPositionsCsv(out, grid, progress); });
}

QString folderOfName(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    // A slash at the start means the root: left(0) would be empty and look like a name without a
    // folder. "/a.csv" gives "/", "d/a.csv" gives "d", "a.csv" gives an empty string.
    if (slash == 0)
        return QStringLiteral("/");
    return name.left(slash);
}

QString mixedZonesNote(const QString& path, const std::set<UtmZone>& zones)
{
    // The hemisphere counts too: 31N and 31S are two entries and bring the note, while a single
    // zone or none needs no warning.
    if (zones.size() < 2)
        return {};
    QStringList names;
    for (const auto& [zone, north] : zones) {
        names << (zone == 0 ? QStringLiteral("UPS %1").arg(north ? QStringLiteral("north") : QStringLiteral("south"))
                            : QStringLiteral("%1%2").arg(zone).arg(north ? QLatin1Char('N') : QLatin1Char('S')));
    }
    // Both values go into one arg() call, so a "%2" inside the path stays as it is instead of
    // being replaced by the zone names.
    return QStringLiteral("The eastings and northings in \"%1\" fall in more than one zone: %2. The file names no "
                          "zone, so positions of different zones cannot be told apart in it.")
        .arg(path, joinedNames(names));
}

QString networkPositionsName(const QString& gridName, QString& defaultFolder)
{
    // An empty `defaultFolder` is filled in for the caller from the grid's name; one already set
    // is kept.
    if (defaultFolder.isEmpty())
        defaultFolder = folderOfName(gridName);
    // Only a bare name is joined to the folder: "/d" and "a" give "/d/a", while a name with its
    // own folder is returned unchanged, as is a bare one when no folder is known.
    if (!defaultFolder.isEmpty() && folderOfName(gridName).isEmpty())
        return QDir(defaultFolder).filePath(gridName);
    return gridName;
}

const QStringList& PositionExport::fileTypes() const
{
    // The lists live as long as the program, so returning a reference is valid. The suffix below
    // must follow the same choice.
    return kind == Kind::NetworkPositions ? csvFilter : textFilter;
}

QString PositionExport::defaultSuffix() const
{
    return kind == Kind::NetworkPositions ? QStringLiteral("csv") : QStringLiteral("txt");
}

WriteOutcome PositionExport::write(const QString& path, ProgressSink* progress) const
{
    // Filled only for network positions; the other kinds leave it empty and so get no note.
    std::set<UtmZone> zones;
    const auto text = [&](TextSink& out) {
        switch (kind) {
        case Kind::ElectrodePositions:
            return writeElectrodePositionsCsv(out, grid, progress);
        case Kind::ViewerPositions:
            return writeViewerPositions(out, grid, progress);
        case Kind::NetworkPositions:
            return writeNetworkPositionsCsv(out, grid, progress, &zones);
        }
        // Reached only for a value outside the enumerators, which then counts as not written.
        return false;
    };
    QString error;
    try {
        error = streamToFile(path, text);
    } catch (const std::exception& e) {
        // An exception becomes an error text, so it takes the same way out as a failed write.
        error = QString::fromUtf8(e.what());
    }
    if (error.isEmpty()) {
        // The file keeps its four fields, which its readers rely on; the user hears what it cannot say.
        const QString note = mixedZonesNote(path, zones);
        return WriteOutcome::of({path}, note.isEmpty() ? QStringList() : QStringList{note});
    }
    // Asked only after an error: a cancel that came too late to stop the file still reports it as
    // written, and an error during a cancel is reported as the cancel.
    if (progress && progress->cancelled())
        return WriteOutcome::cancelled();
    return WriteOutcome::failed(error, path);
}
