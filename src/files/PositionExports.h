#pragma once

#include "files/WriteOutcome.h"

#include <QString>
#include <QStringList>

#include <set>
#include <string>
#include <utility>

class AtomicFile;
class KelverGrid;
class ProgressSink;
class TextSink;

// The three position exports of the "Export" menu. Each text builder gives the whole file with CR
// LF line ends and numbers with "."; a PositionExport streams it atomically to the file the caller
// asked the user for, and says what happened.
//
// Each text also has a streamed form: write...(TextSink&, grid, progress) puts the same bytes into
// the sink as they are made, `progress` (when given) is told the share written and may stop it;
// true when all reached the sink. write...(AtomicFile&, grid, progress) writes into a file the
// caller opened and commits; when it returns false the file is cancelled and its errorMessage()
// names the reason (empty when the user cancelled).

// Electrode positions CSV: the header, then one row per measure point (placed dipoles, within each
// placed receivers, channel 1 then 2) whose A, B, M and N are all placed: A, B, M, N and the report
// point in grid metres. A and B coordinates at infinity read "inf".
std::string electrodePositionsCsv(const KelverGrid& grid);
bool writeElectrodePositionsCsv(TextSink& out, const KelverGrid& grid, ProgressSink* progress = nullptr);
bool writeElectrodePositionsCsv(AtomicFile& file, const KelverGrid& grid, ProgressSink* progress = nullptr);

// Kelve Viewer positions: "IN0007@000000_000000_Ca,x,y" per placed current electrode, then
// "VP0003@000000_000000_P1,x,y" per placed receiver electrode; metres. Unplaced electrodes have no
// line.
std::string viewerPositions(const KelverGrid& grid);
bool writeViewerPositions(TextSink& out, const KelverGrid& grid, ProgressSink* progress = nullptr);
bool writeViewerPositions(AtomicFile& file, const KelverGrid& grid, ProgressSink* progress = nullptr);

// A UTM zone (1 to 60; 0 for UPS) with its hemisphere (true for the northern one).
using UtmZone = std::pair<int, bool>;

// Kelve Network positions CSV: "id,a|b,easting,northing" per placed current electrode, then
// "id,p1|p2|p3,easting,northing" per placed receiver electrode; UTM/UPS metres with six decimals,
// each in its own standard zone, which the file does not name; "inf,inf" for one at infinity (both
// grid coordinates 9999 or more). Unplaced electrodes have no line. An electrode whose conversion
// fails keeps what was written of its line. `zones`, when given, gets the zone of every position
// written.
std::string networkPositionsCsv(const KelverGrid& grid);
bool writeNetworkPositionsCsv(TextSink& out, const KelverGrid& grid, ProgressSink* progress = nullptr,
                              std::set<UtmZone>* zones = nullptr);
bool writeNetworkPositionsCsv(AtomicFile& file, const KelverGrid& grid, ProgressSink* progress = nullptr);

// The note after a network positions file whose positions fall in more than one zone, naming them
// ("31N and 32N"; "UPS north"); empty for one zone or none.
QString mixedZonesNote(const QString& path, const std::set<UtmZone>& zones);

// The folder part of a file name: the text before its last "/", "/" for a name in the root, ""
// for a bare name.
QString folderOfName(const QString& name);

// The name the "Export positions Kelve Network" dialog offers. `defaultFolder` is the dialog's
// folder kept by the caller for the run: while it is empty it takes the folder part of the grid
// name; a bare grid name is then offered inside it.
QString networkPositionsName(const QString& gridName, QString& defaultFolder);

// One position export of the Export menu, of the open grid: the file type its save dialog offers
// ("*.txt" for the electrode and viewer positions, "*.csv" for the network positions), and its
// write. It shows nothing: the caller asks for the file and shows the result.
class PositionExport {
public:
    enum class Kind { ElectrodePositions, ViewerPositions, NetworkPositions };

    PositionExport(Kind kind, const KelverGrid& grid) : kind(kind), grid(grid) {}

    // The save dialog's file types and the extension of a name typed without one.
    const QStringList& fileTypes() const;
    QString defaultSuffix() const;

    // Streams the file atomically to `path`; written, its note is what the file cannot say
    // (mixedZonesNote()). `progress`, when given, is told the share written and may stop it:
    // Cancelled then, with nothing to tell, and the old file stays, as on a failure.
    WriteOutcome write(const QString& path, ProgressSink* progress = nullptr) const;

private:
    Kind kind;
    const KelverGrid& grid;
};
