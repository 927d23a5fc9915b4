#pragma once

#include <QString>

#include <string>

class KelverGrid;
class Prompt;

// The three position exports of the "Export" menu. Each text builder gives the whole file with CR
// LF line ends and numbers with "."; each command asks for the file, writes it atomically and
// shows a failure through the prompt. The commands return true when the file was written, false
// when the user cancelled or it failed.

// Electrode positions CSV: the header, then one row per measure point (placed dipoles, within each
// placed receivers, channel 1 then 2) whose A, B, M and N are all placed: A, B, M, N and the report
// point in grid metres. A and B coordinates at infinity read "inf".
std::string electrodePositionsCsv(const KelverGrid& grid);

// Kelve Viewer positions: "IN0007@000000_000000_Ca,x,y" per placed current electrode, then
// "VP0003@000000_000000_P1,x,y" per placed receiver electrode; metres. Unplaced electrodes have no
// line.
std::string viewerPositions(const KelverGrid& grid);

// Kelve Network positions CSV: "id,a|b,easting,northing" per placed current electrode, then
// "id,p1|p2|p3,easting,northing" per placed receiver electrode; UTM/UPS metres with six decimals,
// "inf,inf" for one at infinity (both grid coordinates 9999 or more). Unplaced electrodes have no
// line. An electrode whose conversion fails keeps what was written of its line.
std::string networkPositionsCsv(const KelverGrid& grid);

// The folder part of a file name: the text before its last "/", "/" for a name in the root, ""
// for a bare name.
QString folderOfName(const QString& name);

// "Export electrodes positions": asks for a "*.txt" name preset to the grid name.
bool exportElectrodePositions(const KelverGrid& grid, const QString& gridName, Prompt& prompt);

// "Export positions Kelve Viewer": asks for a "*.txt" name preset to the grid name.
bool exportViewerPositions(const KelverGrid& grid, const QString& gridName, Prompt& prompt);

// "Export positions Kelve Network": asks for a "*.csv" name. `defaultFolder` is the dialog's
// folder kept by the caller for the run: while it is empty it takes the folder part of the grid
// name; a bare grid name is then offered inside it.
bool exportNetworkPositions(const KelverGrid& grid, const QString& gridName, QString& defaultFolder, Prompt& prompt);
