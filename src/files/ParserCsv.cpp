// Reader of the positions CSV: the grid line and the electrode lines.
#include "files/ParserCsv.h"

#include "files/SurveyFile.h"
#include "logging/NorvaneLogger.h"
#include "model/Electrode.h"
#include "model/ElectrodeHolder.h"
#include "model/GridFrame.h"
#include "model/GridGeometry.h"
#include "platform/text/TextRead.h"

#include <GeographicLib/Constants.hpp>

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Walks one line the way formatted extraction in the classic locale would, but refuses what that
// extraction would half-accept: infinities, "nan", hexadecimal, numbers out of range.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text(text) {}

    void skipBlanks()
    {
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
    }

    // One character that is not white space, blanks before it skipped.
    bool separator()
    {
        skipBlanks();
        if (pos >= text.size())
            return false;
        ++pos;
        return true;
    }

    bool integer(std::int32_t& value)
    {
        skipBlanks();
        std::size_t end = pos;
        if (end < text.size() && (text[end] == '+' || text[end] == '-'))
            ++end;
        const std::size_t digits = end;
        while (end < text.size() && isDigit(text[end]))
            ++end;
        if (end == digits)
            return false;
        // from_chars takes no '+'.
        const std::size_t from = text[pos] == '+' ? pos + 1 : pos;
        std::int32_t parsed = 0;
        const auto result = std::from_chars(text.data() + from, text.data() + end, parsed);
        if (result.ec != std::errc() || result.ptr != text.data() + end)
            return false;
        value = parsed;
        pos = end;
        return true;
    }

    // Optional sign, digits with at most one point (at least one digit), optional exponent.
    bool decimal(double& value)
    {
        skipBlanks();
        std::size_t end = pos;
        if (end < text.size() && (text[end] == '+' || text[end] == '-'))
            ++end;
        std::size_t digitCount = 0;
        while (end < text.size() && isDigit(text[end])) {
            ++end;
            ++digitCount;
        }
        if (end < text.size() && text[end] == '.') {
            ++end;
            while (end < text.size() && isDigit(text[end])) {
                ++end;
                ++digitCount;
            }
        }
        if (digitCount == 0)
            return false;
        if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
            std::size_t e = end + 1;
            if (e < text.size() && (text[e] == '+' || text[e] == '-'))
                ++e;
            const std::size_t expDigits = e;
            while (e < text.size() && isDigit(text[e]))
                ++e;
            if (e == expDigits)
                return false; // "1.5e" does not read, as with stream extraction
            end = e;
        }
        const std::size_t from = text[pos] == '+' ? pos + 1 : pos;
        double parsed = 0;
        const auto result = std::from_chars(text.data() + from, text.data() + end, parsed);
        if (result.ec != std::errc() || result.ptr != text.data() + end || !std::isfinite(parsed))
            return false;
        value = parsed;
        pos = end;
        return true;
    }

    // Exactly `count` characters, nothing skipped.
    bool take(std::size_t count, std::string_view& chunk)
    {
        if (text.size() - pos < count)
            return false;
        chunk = text.substr(pos, count);
        pos += count;
        return true;
    }

    void skipOne()
    {
        if (pos < text.size())
            ++pos;
    }

    // The text up to the next ',' (consumed) or to the end.
    std::string_view untilComma()
    {
        const std::size_t comma = text.find(',', pos);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        const std::string_view chunk = text.substr(pos, end - pos);
        pos = comma == std::string_view::npos ? text.size() : comma + 1;
        return chunk;
    }

private:
    std::string_view text;
    std::size_t pos = 0;
};

// A coordinate field: a number and the one character after it, or the whole field "inf".
bool readCoordinate(LineCursor& cursor, double& value)
{
    if (cursor.decimal(value)) {
        cursor.skipOne();
        return true;
    }
    // Only the exact word: "-inf", "+inf" or "INF" are not positions ("-inf" must not turn into +inf).
    if (cursor.untilComma() != "inf")
        return false;
    value = std::numeric_limits<double>::infinity();
    return true;
}

// Lines as std::getline gives them (a last line feed opens no further line), without the carriage
// return of a CR LF ending, one at a time: a file of blank lines costs no list of them.
class LineWalk {
public:
    explicit LineWalk(std::string_view text) : text(text) {}

    bool atEnd() const { return start >= text.size(); }
    // Bytes walked so far.
    std::size_t position() const { return start; }
    // The number of the line last given, the first being 1; the empty lines given at the end count on.
    std::size_t lineNumber() const { return number; }

    // The next line; an empty one at the end.
    std::string_view next()
    {
        ++number;
        if (atEnd())
            return {};
        std::size_t end = text.find('\n', start);
        const bool lastLine = end == std::string_view::npos;
        if (lastLine)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        start = lastLine ? text.size() : end + 1;
        return line;
    }

private:
    std::string_view text;
    std::size_t start = 0;
    std::size_t number = 0;
};

bool isBlankLine(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), isBlank);
}

// The line is `word` (lower case) in any letter case; ASCII letters only.
bool isSectionWord(std::string_view line, std::string_view word)
{
    if (line.size() != word.size())
        return false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != word[i])
            return false;
    }
    return true;
}

// A section line: `word` in any letter case, with the blanks around it and the separators a
// spreadsheet pads a row with ("Electrode,,,,,,", "Grid;") left aside.
bool isSectionLine(std::string_view line, std::string_view word)
{
    while (!line.empty() && isBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && (isBlank(line.back()) || line.back() == ',' || line.back() == ';'))
        line.remove_suffix(1);
    return isSectionWord(line, word);
}

// The extractions of GridDefinition's reader, into values thrown away: whether it would read the
// line, found without the cost of its exception (a file can hold a million grid sections).
bool readsAsGridLine(std::istream& in)
{
    double value = 0;
    std::int32_t size = 0;
    char separator = 0;
    in >> value >> separator >> value >> separator >> value >> separator >> value >> separator >> value >>
        separator >> size >> separator >> size;
    return !in.fail();
}

// Why the grid read cannot carry a survey, in the words of the one frame check; empty when it can.
std::string gridProblem(const GridDefinition& grid)
{
    double xSpacing = 0;
    double ySpacing = 0;
    grid.getSpacing(xSpacing, ySpacing);
    std::int32_t xSize = 0;
    std::int32_t ySize = 0;
    grid.getSize(xSize, ySize);
    GridFrame frame{GeoCoords(), grid.getOrientation(), xSpacing, ySpacing, xSize, ySize};
    try {
        frame.origin = grid.getOrigin();
    } catch (const GeographicLib::GeographicErr&) {
        // A latitude off the globe: the origin stays unknown (NaN) and the check says so.
    }
    return gridFrameProblem(frame).toStdString();
}

} // namespace

void ElectrodeCsv::parse(std::string_view line)
{
    if (const char* why = read(line))
        throw std::runtime_error(why);
}

const char* ElectrodeCsv::read(std::string_view line)
{
    surveyNumbers.clear();
    LineCursor cursor(line);

    std::int32_t device = 0;
    // Receiver and dipole ids start at 1; 0 is the id of an empty cell.
    if (!cursor.integer(device) || !cursor.separator() || device < 1)
        return "error in reading id device electrode";
    idDevice = device;

    std::string_view name;
    if (!cursor.take(2, name))
        return "error in reading electrode name";
    if (isSectionWord(name, "p1"))
        electrode = ElectrodeType::P1;
    else if (isSectionWord(name, "p2"))
        electrode = ElectrodeType::P2;
    else if (isSectionWord(name, "p3"))
        electrode = ElectrodeType::P3;
    else if (isSectionWord(name, "ca"))
        electrode = ElectrodeType::CA;
    else if (isSectionWord(name, "cb"))
        electrode = ElectrodeType::CB;
    else
        return "error in reading electrode name";

    if (!cursor.separator())
        return "error in reading sep before latitude electrode";

    if (!readCoordinate(cursor, latitude))
        return "error in reading latitude electrode";
    if (!readCoordinate(cursor, longitude))
        return "error in reading longitude electrode";

    std::int32_t number = 0;
    if (cursor.integer(number)) {
        surveyNumbers.insert(number);
        while (cursor.separator() && cursor.integer(number)) {
            surveyNumbers.insert(number);
            // Checked as they come: a line of millions of numbers stops at the first one too many.
            if (surveyNumbers.size() > maxSurveyNumbers) {
                surveyNumbers.clear();
                return tooManySurveyNumbers;
            }
        }
    }
    if (surveyNumbers.empty())
        surveyNumbers.insert(0);
    return nullptr;
}

std::istream& operator>>(std::istream& in, ElectrodeCsv& electrode)
{
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    electrode.parse(line);
    return in;
}

void ElectrodeCsv::getLatLong(double& lat, double& lon) const
{
    lat = latitude;
    lon = longitude;
}

bool ElectrodeCsv::isAtInfinity() const
{
    return !std::isfinite(latitude) && !std::isfinite(longitude);
}

bool ElectrodeCsv::operator<(const ElectrodeCsv& other) const
{
    if (idDevice != other.idDevice)
        return idDevice < other.idDevice;
    return electrode < other.electrode;
}

void ElectrodeCsv::getGridOffset(const GridDefinition& grid, double& x, double& y) const
{
    // The geodesic code would turn a non-finite longitude into NaN metres without a word.
    if (!std::isfinite(longitude))
        throw GeographicLib::GeographicErr("Longitude of an electrode is not a number");
    latLongToOffset(latitude, longitude, grid.frame(), x, y);
}

void ElectrodeCsv::getGridPosition(const GridDefinition& grid, double& x, double& y) const
{
    double metresX = electrodeInfinity;
    double metresY = electrodeInfinity;
    if (!isAtInfinity())
        getGridOffset(grid, metresX, metresY);
    double xSpacing = 0;
    double ySpacing = 0;
    grid.getSpacing(xSpacing, ySpacing);
    x = metresToGridUnits(metresX, xSpacing);
    y = metresToGridUnits(metresY, ySpacing);
}

double metresToGridUnits(double metres, double spacing)
{
    // A zero spacing leaves the value in metres rather than dividing by it.
    if (spacing == 0)
        return metres;
    // The metre rule maps grid units below 0 to v x s and from 0 on to (v - 1) x s, so the metres
    // from -s to 0 come from two places. Up to half a spacing before the origin they are taken for
    // the first node (a point on an axis often comes out a hair below 0); further out, for a point
    // before the origin, which then keeps its place.
    const double units = metres / spacing;
    return units < -0.5 ? units : units + 1;
}

bool ParserCsv::refuse(std::string why)
{
    error = std::move(why);
    return false;
}

bool ParserCsv::stop()
{
    // The caller logs it: a stop is no fault of the file.
    positions.electrodes.clear();
    error.clear();
    stopped = true;
    return false;
}

void ParserCsv::startReading()
{
    // The grid of an earlier read stays until a new one is read.
    positions.electrodes.clear();
    positions.unread = LineNumbers();
    positions.outsideSections = LineNumbers();
    error.clear();
    stopped = false;
}

bool ParserCsv::readFile(const std::string& path, ProgressSink* progress)
{
    startReading();
    ProgressTask task(progress, QString::fromLatin1(readingTask));
    // Reading the bytes is a small share of the work beside walking the lines.
    task.part(0.05);
    WholeFileRead file = readRegularFile(QFile::encodeName(QString::fromStdString(path)).toStdString(), maxFileSize);
    switch (file.status) {
    case WholeFileRead::Status::Read:
        break;
    case WholeFileRead::Status::Missing:
        return refuse("the file does not exist");
    case WholeFileRead::Status::NotRegular:
        return refuse("the file is not a regular file");
    case WholeFileRead::Status::TooLarge:
        return refuse("the file is too large for a positions file");
    case WholeFileRead::Status::Failed:
        return refuse(file.error);
    }
    if (task.cancelled())
        return stop();
    task.part(0.95);
    const bool read = readLines(file.text, task);
    if (read)
        task.finish();
    return read;
}

bool ParserCsv::readText(std::string_view text, ProgressSink* progress)
{
    startReading();
    ProgressTask task(progress, QString::fromLatin1(readingTask));
    task.part(1.0);
    const bool read = readLines(text, task);
    if (read)
        task.finish();
    return read;
}

bool ParserCsv::readLines(std::string_view text, ProgressTask& task)
{
    if (text.size() > maxFileSize)
        return refuse("the file is too large for a positions file");

    LineWalk lines(text);
    int logged = 0;
    int unlogged = 0;
    auto logLineError = [&](const char* what, const char* why, std::string_view line) {
        if (!isBlankLine(line))
            positions.unread.add(lines.lineNumber());
        if (logged < maxLoggedLines) {
            ++logged;
            NorvaneLogger::error() << "readFile" << what << why << std::endl;
        } else {
            ++unlogged;
        }
    };
    auto logUnlogged = [&] {
        if (unlogged > 0)
            NorvaneLogger::error() << "readFile" << " " << unlogged << " more unreadable lines skipped" << std::endl;
    };

    // One stream for every grid line, rather than one made per line.
    std::istringstream gridLine;
    gridLine.imbue(std::locale::classic());
    std::optional<std::string_view> lastGridLine;
    bool gridPending = false;
    bool inElectrodeSection = false;
    bool gridSeen = false;
    bool electrodeSectionSeen = false;
    // Lines after a grid section outside any electrode section: said when no electrode section
    // comes, as then the file's electrodes were not read.
    LineNumbers afterGrid;
    // Often enough for a Cancel to answer at once, seldom enough to cost nothing.
    constexpr std::size_t checkpointEvery = std::size_t(1) << 20;
    std::size_t nextCheckpoint = checkpointEvery;
    // Header and first data line of a section are an empty line where the file ends before them.
    while (!lines.atEnd()) {
        if (lines.position() >= nextCheckpoint) {
            nextCheckpoint = lines.position() + checkpointEvery;
            task.step(lines.position(), text.size());
            if (task.cancelled()) {
                logUnlogged();
                return stop();
            }
        }
        std::string_view line = lines.next();
        if (isSectionLine(line, "grid")) {
            lines.next();
            line = lines.next();
            gridPending = true;
            gridSeen = true;
            inElectrodeSection = false;
        } else if (isSectionLine(line, "electrode")) {
            lines.next();
            line = lines.next();
            inElectrodeSection = true;
            electrodeSectionSeen = true;
            gridPending = false;
        } else if (gridSeen && !inElectrodeSection && !isBlankLine(line)) {
            afterGrid.add(lines.lineNumber());
        }

        if (gridPending) {
            gridPending = false;
            gridLine.clear();
            gridLine.str(std::string(line));
            // A failed line leaves the grid read before it whole: the last line that reads gives it.
            if (readsAsGridLine(gridLine))
                lastGridLine = line;
            else
                logLineError(" error in read grid ", "error in reading grid", line);
        }

        if (inElectrodeSection) {
            ElectrodeCsv electrode;
            if (const char* why = electrode.read(line)) {
                if (std::strcmp(why, ElectrodeCsv::tooManySurveyNumbers) == 0) {
                    logUnlogged();
                    positions.electrodes.clear();
                    return refuse("line " + std::to_string(lines.lineNumber()) + ", of device " +
                                  std::to_string(electrode.getIdDevice()) + ", holds more than " +
                                  std::to_string(maxSurveyNumbers) + " survey numbers");
                }
                logLineError(" error in read electrode ", why, line);
            } else {
                electrode.setLine(lines.lineNumber());
                // The first line of a key wins.
                positions.electrodes.insert(std::move(electrode));
            }
        }
    }
    logUnlogged();
    if (!electrodeSectionSeen)
        positions.outsideSections = afterGrid;

    if (!lastGridLine) {
        positions.electrodes.clear();
        return refuse("the file has no readable grid section");
    }
    gridLine.clear();
    gridLine.str(std::string(*lastGridLine));
    try {
        gridLine >> positions.grid;
    } catch (const std::exception& e) {
        positions.electrodes.clear();
        return refuse(e.what());
    }
    if (std::string why = gridProblem(positions.grid); !why.empty()) {
        positions.electrodes.clear();
        return refuse(why);
    }
    return true;
}

ReadOutcome<CsvReading> ParserCsv::read(const std::string& path, ProgressSink* progress)
{
    ParserCsv parser;
    if (!parser.readFile(path, progress)) {
        if (parser.cancelled())
            return ReadOutcome<CsvReading>::cancelled();
        // The reason names the file, as a line of it may be the reason.
        return ReadOutcome<CsvReading>::refused(
            QString::fromLatin1(surveyErrorFileText),
            QStringLiteral("%1: %2").arg(QString::fromStdString(path), QString::fromStdString(parser.errorString())));
    }
    return ReadOutcome<CsvReading>::of(std::move(parser.positions));
}
