// Reader of the positions CSV: the grid line and the electrode lines.
#include "files/ParserCsv.h"

#include "logging/NorvaneLogger.h"
#include "model/Electrode.h"
#include "model/GridGeometry.h"
#include "platform/TextRead.h"

#include <GeographicLib/Constants.hpp>

#include <QFile>

#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <vector>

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
void readCoordinate(LineCursor& cursor, double& value, const char* message)
{
    if (cursor.decimal(value)) {
        cursor.skipOne();
        return;
    }
    // Only the exact word: "-inf", "+inf" or "INF" are not positions ("-inf" must not turn into +inf).
    if (cursor.untilComma() != "inf")
        throw std::runtime_error(message);
    value = std::numeric_limits<double>::infinity();
}

// Lines as std::getline gives them (a last line feed opens no further line), without the carriage
// return of a CR LF ending.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool lastLine = end == std::string_view::npos;
        if (lastLine)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = lastLine ? text.size() : end + 1;
    }
    return lines;
}

bool isUsableGrid(const GridDefinition& grid, std::string& why)
{
    std::int32_t xSize = 0;
    std::int32_t ySize = 0;
    grid.getSize(xSize, ySize);
    double xSpacing = 0;
    double ySpacing = 0;
    grid.getSpacing(xSpacing, ySpacing);
    double latitude = 0;
    double longitude = 0;
    grid.getOrigin(latitude, longitude);
    if (xSize < 1 || xSize > 9999 || ySize < 1 || ySize > 9999) {
        why = "the grid's node counts must lie between 1 and 9999";
        return false;
    }
    if (!(std::isfinite(xSpacing) && xSpacing > 0) || !(std::isfinite(ySpacing) && ySpacing > 0)) {
        why = "the grid's spacings must be above 0";
        return false;
    }
    if (!(std::fabs(latitude) <= 90.0) || !(std::fabs(longitude) <= 360.0)) {
        why = "the grid's origin is not a position on the globe";
        return false;
    }
    if (!std::isfinite(grid.getOrientation())) {
        why = "the grid's orientation is not a number";
        return false;
    }
    return true;
}

} // namespace

void ElectrodeCsv::parse(std::string_view line)
{
    surveyNumbers.clear();
    LineCursor cursor(line);

    std::int32_t device = 0;
    // Receiver and dipole ids start at 1; 0 is the id of an empty cell.
    if (!cursor.integer(device) || !cursor.separator() || device < 1)
        throw std::runtime_error("error in reading id device electrode");
    idDevice = device;

    std::string_view name;
    if (!cursor.take(2, name))
        throw std::runtime_error("error in reading electrode name");
    const std::string lower = toLower(std::string(name));
    if (lower == "p1")
        idElectrode = 0;
    else if (lower == "p2")
        idElectrode = 1;
    else if (lower == "p3")
        idElectrode = 2;
    else if (lower == "ca")
        idElectrode = 3;
    else if (lower == "cb")
        idElectrode = 4;
    else
        throw std::runtime_error("error in reading electrode name");

    if (!cursor.separator())
        throw std::runtime_error("error in reading sep before latitude electrode");

    readCoordinate(cursor, latitude, "error in reading latitude electrode");
    readCoordinate(cursor, longitude, "error in reading longitude electrode");

    std::int32_t number = 0;
    if (cursor.integer(number)) {
        surveyNumbers.insert(number);
        while (cursor.separator() && cursor.integer(number))
            surveyNumbers.insert(number);
    }
    if (surveyNumbers.empty())
        surveyNumbers.insert(0);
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
    return idElectrode < other.idElectrode;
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

bool ParserCsv::readFile(const std::string& path)
{
    electrodes.clear();
    error.clear();
    QFile file(QString::fromStdString(path));
    if (!file.exists())
        return refuse("the file does not exist");
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString().toStdString());
    if (file.size() > static_cast<qint64>(maxFileSize))
        return refuse("the file is too large for a positions file");
    const QByteArray content = file.read(static_cast<qint64>(maxFileSize) + 1);
    if (content.size() > static_cast<qsizetype>(maxFileSize))
        return refuse("the file is too large for a positions file");
    return readText(std::string_view(content.constData(), static_cast<std::size_t>(content.size())));
}

bool ParserCsv::readText(std::string_view text)
{
    electrodes.clear();
    error.clear();
    if (text.size() > maxFileSize)
        return refuse("the file is too large for a positions file");

    const std::vector<std::string_view> lines = splitLines(text);
    int logged = 0;
    int unlogged = 0;
    auto logLineError = [&](const char* what, const std::exception& e) {
        if (logged < maxLoggedLines) {
            ++logged;
            NorvaneLogger::error() << "readFile" << what << e.what() << std::endl;
        } else {
            ++unlogged;
        }
    };

    bool gridRead = false;
    bool gridPending = false;
    bool inElectrodeSection = false;
    std::size_t next = 0;
    // Header and first data line of a section; an empty line where the file ends before them.
    auto nextLine = [&]() -> std::string_view { return next < lines.size() ? lines[next++] : std::string_view(); };

    while (next < lines.size()) {
        std::string_view line = lines[next++];
        const std::string lower = toLower(std::string(line));
        if (lower == "grid") {
            nextLine();
            line = nextLine();
            gridPending = true;
            inElectrodeSection = false;
        } else if (lower == "electrode") {
            nextLine();
            line = nextLine();
            inElectrodeSection = true;
            gridPending = false;
        }

        if (gridPending) {
            gridPending = false;
            try {
                std::istringstream in{std::string(line)};
                in.imbue(std::locale::classic());
                // A failed line leaves the grid read before it whole.
                GridDefinition candidate = grid;
                in >> candidate;
                grid = candidate;
                gridRead = true;
            } catch (const std::exception& e) {
                logLineError(" error in read grid ", e);
            }
        }

        if (inElectrodeSection) {
            try {
                ElectrodeCsv electrode;
                electrode.parse(line);
                // The first line of a key wins.
                electrodes.insert(electrode);
            } catch (const std::exception& e) {
                logLineError(" error in read electrode ", e);
            }
        }
    }
    if (unlogged > 0)
        NorvaneLogger::error() << "readFile" << " " << unlogged << " more unreadable lines skipped"
                               << std::endl;

    if (!gridRead) {
        electrodes.clear();
        return refuse("the file has no readable grid section");
    }
    std::string why;
    if (!isUsableGrid(grid, why)) {
        electrodes.clear();
        return refuse(why);
    }
    return true;
}
