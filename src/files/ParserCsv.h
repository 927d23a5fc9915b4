#pragma once

#include "files/LeftOutNote.h"
#include "files/ReadOutcome.h"
#include "model/CellTable.h"
#include "model/GridDefinition.h"
#include "platform/process/ProgressSink.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <set>
#include <string>
#include <string_view>

// One electrode line of a positions CSV: "idDevice,name,latitude,longitude,surveyNumber,...".
class ElectrodeCsv {
public:
    ElectrodeCsv() = default;

    void getLatLong(double& latitude, double& longitude) const;
    // Metres from the grid origin along the grid's X and Y axes. Throws GeographicErr for a
    // position that is not one (a coordinate not finite, a latitude outside [-90, 90]).
    void getGridOffset(const GridDefinition& grid, double& x, double& y) const;
    // Grid units (node (1, 1) at the origin, fractions kept); an electrode at infinity lies at the
    // remote position. Same errors as getGridOffset.
    void getGridPosition(const GridDefinition& grid, double& x, double& y) const;

    // The electrode the line names: "p1" to "p3", "ca" or "cb".
    ElectrodeType getElectrodeType() const { return electrode; }
    // The file's own code of that electrode: 0 p1, 1 p2, 2 p3, 3 ca, 4 cb.
    std::uint32_t getIdElectrode() const
    {
        static_assert(static_cast<int>(ElectrodeType::P1) == 1 && static_cast<int>(ElectrodeType::CB) == 5);
        return static_cast<std::uint32_t>(electrode) - 1;
    }
    std::int32_t getIdDevice() const { return idDevice; }
    std::set<int> getSurveyNumbers() const { return surveyNumbers; }
    // The number of the file's line that gave the record (the first line is 1); 0 when not read
    // from a file.
    std::size_t getLine() const { return line; }
    void setLine(std::size_t number) { line = number; }
    // "ca" or "cb".
    bool isCurrentElectrode() const { return isCurrentType(electrode); }
    // Both coordinates are not finite ("inf,inf"); one alone does not count.
    bool isAtInfinity() const;

    bool operator<(const ElectrodeCsv& other) const;

    // Reads one line; throws std::runtime_error with the reason for a line it cannot read.
    friend std::istream& operator>>(std::istream& in, ElectrodeCsv& electrode);
    // The same on the text of one line (no line feed).
    void parse(std::string_view line);
    // The same without throwing: nullptr when the line reads, else the reason.
    const char* read(std::string_view line);

    // The reason for a line of more than maxSurveyNumbers different survey numbers; the reader
    // refuses the whole file for it.
    static constexpr const char* tooManySurveyNumbers = "error in reading survey numbers: too many";

private:
    std::int32_t idDevice = 0;
    ElectrodeType electrode = ElectrodeType::P1;
    double latitude = 0.0;
    double longitude = 0.0;
    std::set<int> surveyNumbers;
    std::size_t line = 0;
};

std::istream& operator>>(std::istream& in, ElectrodeCsv& electrode);

// Grid units of a metric offset along an axis, the inverse of the electrode's metres rule: metres /
// spacing more than half a spacing before the origin (a point before the origin keeps its place),
// metres / spacing + 1 otherwise.
double metresToGridUnits(double metres, double spacing);

// What a positions CSV gave: its grid, its electrode lines, and the lines that could not be read.
struct CsvReading {
    GridDefinition grid;
    std::set<ElectrodeCsv> electrodes;
    // The grid and electrode lines that could not be read, blank lines aside (they carry nothing
    // to lose).
    LineNumbers unread;
    // Of a file without an "Electrode" line, the lines after its grid, blank lines aside: none of
    // them was read.
    LineNumbers outsideSections;
};

// The positions CSV: a "Grid" section (header line, then
// "latitude,longitude,xSpacing,ySpacing,orientation,xSize,ySize") and an "Electrode" section
// (header line, then one electrode per line). Lines that cannot be read are logged, skipped and
// counted; the file as a whole is refused when it gives no usable grid.
class ParserCsv {
public:
    // Largest file read; a positions file is a few megabytes at most.
    static constexpr std::size_t maxFileSize = 64u * 1024u * 1024u;
    // Bad lines logged one by one per file; the rest are counted in one last record.
    static constexpr int maxLoggedLines = 100;

    ParserCsv() = default;

    // The step the reading shows on its progress sink.
    static constexpr const char* readingTask = "Reading the CSV file...";

    // True when the file gave a usable grid (gridFrameProblem finds nothing) and no line holds
    // too many survey numbers; otherwise errorString() says why and the caller shows "error file".
    // Only a regular file is read: a named pipe or a device is refused at once. `progress` shows
    // the reading and may stop it: then false, cancelled() true, no error and nothing kept.
    bool readFile(const std::string& path, ProgressSink* progress = nullptr);
    // The same on the file's text.
    bool readText(std::string_view text, ProgressSink* progress = nullptr);
    // The last read was stopped from its progress sink.
    bool cancelled() const { return stopped; }

    // A whole file read in the shape every reader gives: refused with "error file" and the file and
    // why, as readFile() would say.
    static ReadOutcome<CsvReading> read(const std::string& path, ProgressSink* progress = nullptr);

    const CsvReading& reading() const { return positions; }
    GridDefinition getGrid() const { return positions.grid; }
    std::set<ElectrodeCsv> getElectrodes() const { return positions.electrodes; }
    const std::set<ElectrodeCsv>& electrodesRef() const { return positions.electrodes; }
    const std::string& errorString() const { return error; }
    // The lines of the last read that could not be read.
    const LineNumbers& unreadLines() const { return positions.unread; }
    // The lines after the grid of the last read that no "Electrode" line came before.
    const LineNumbers& linesOutsideSections() const { return positions.outsideSections; }

private:
    // Forgets the last read.
    void startReading();
    bool refuse(std::string why);
    bool stop();
    bool readLines(std::string_view text, ProgressTask& task);

    CsvReading positions;
    std::string error;
    bool stopped = false;
};
