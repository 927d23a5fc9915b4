#pragma once

#include <QString>

#include <set>
#include <string>
#include <utility>

class AtomicFile;
class KelverGrid;
class ProgressSink;
class Prompt;
class TextSink;

// The three position exports of the "Export" menu. Each text builder gives the whole file with CR
// LF line ends and numbers with "."; each command asks for the file, streams it atomically and
// shows a failure through the prompt. The commands return true when the file was written, false
// when the user cancelled or it failed.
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

// "Export electrodes positions": asks for a "*.txt" name preset to the grid name. A cancel through
// `progress` keeps the old file and shows nothing.
bool exportElectrodePositions(const KelverGrid& grid, const QString& gridName, Prompt& prompt,
                              ProgressSink* progress = nullptr);

// "Export positions Kelve Viewer": asks for a "*.txt" name preset to the grid name.
bool exportViewerPositions(const KelverGrid& grid, const QString& gridName, Prompt& prompt,
                           ProgressSink* progress = nullptr);

// "Export positions Kelve Network": asks for a "*.csv" name. `defaultFolder` is the dialog's
// folder kept by the caller for the run: while it is empty it takes the folder part of the grid
// name; a bare grid name is then offered inside it. A file written with positions of several zones
// is followed by mixedZonesNote().
bool exportNetworkPositions(const KelverGrid& grid, const QString& gridName, QString& defaultFolder, Prompt& prompt,
                            ProgressSink* progress = nullptr);
