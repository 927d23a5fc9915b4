// The GPX document of the survey's electrode positions.
#include "files/GpxWriter.h"

#include "files/CPrintf.h"
#include "files/KmlText.h"
#include "files/TextBounds.h"
#include "files/TextSink.h"
#include "model/KelverGrid.h"
#include "platform/text/NumberText.h"
#include "platform/process/OrderedBlocks.h"
#include "platform/process/ProgressSink.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The lines of a description after its first, for the texts of the position, at the end of `text`.
void appendMetreTexts(std::string& text, const Electrode& e, const KelverGrid& grid, bool withCoordinates,
                      CoordinateFormat form)
{
    text += "\nSpacing: \n\t X: ";
    text += cprintf::general(e.getXMeters(grid.getSpacingX()));
    text += "m Y: ";
    text += cprintf::general(e.getYMeters(grid.getSpacingY()));
    text += "m\nCoordinates: ";
    if (withCoordinates)
        text += xmlUtf8(e.getCoordinateText(grid.frame(), form, false));
}

std::string metreTexts(const Electrode& e, const KelverGrid& grid, bool withCoordinates, CoordinateFormat form)
{
    std::string text;
    appendMetreTexts(text, e, grid, withCoordinates, form);
    return text;
}

// The name and the first line of the description of a waypoint, made in buffers reused from one
// waypoint to the next.
struct WaypointTexts {
    std::string id;
    std::string paddedId;
    std::string name;
    std::string desc;

    void setIds(long long value, int width)
    {
        char buffer[24];
        id.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
        paddedId = id;
        // As cprintf::zeroPadded() gives it: the sign counts in the width and stands before the zeros.
        if (id.size() < static_cast<std::size_t>(std::max(width, 0)))
            paddedId.insert(value < 0 ? 1 : 0, static_cast<std::size_t>(width) - id.size(), '0');
    }
    void setReceiver(char number)
    {
        name.assign("Kr").append(paddedId).append("-P").push_back(number);
        desc.assign("Kelver #").append(id).append(" Electrode P").push_back(number);
    }
    void setDipole(const char* prefix)
    {
        name.assign(prefix).append(paddedId);
        desc.assign("Current electrode ").append(prefix).append(id);
    }
};

// Whether the electrode has a waypoint: placed, and not at infinity on both axes.
bool hasWaypoint(const Electrode& e, bool current)
{
    return e.isPlaced() && !(current && e.getX() >= infinityThreshold && e.getY() >= infinityThreshold);
}

// The waypoints of one holder: fn(electrode, name, first line of the description) for each placed
// electrode of its first `most` (of a current dipole, not at infinity); `name(e)` sets the texts of
// electrode e, the ids in them as wide as `width`.
template <class Holder, class Name, class Fn>
void holderWaypoints(const Holder& holder, int width, int most, bool current, Name name, Fn& fn,
                     WaypointTexts& texts)
{
    if (holder.isUnplaced())
        return;
    texts.setIds(holder.getId(), width);
    const int count = std::min(most, static_cast<int>(holder.getNbElectrodes()));
    for (int e = 0; e < count; ++e) {
        if (hasWaypoint(holder.electrode(e), current)) {
            name(e);
            fn(holder.electrode(e), texts.name, texts.desc);
        }
    }
}

// The holders in the document's order, receivers then current dipoles, by their place in it.
struct WaypointHolders {
    explicit WaypointHolders(const KelverGrid& grid)
        : grid(grid),
          // The ids in the waypoint names are as wide as the count.
          receiverWidth(static_cast<int>(decimalWidth(grid.getKelverCount()))),
          dipoleWidth(static_cast<int>(decimalWidth(grid.getDipoleCount())))
    {
    }
    std::size_t count() const { return grid.getKelvers().size() + grid.getDipoles().size(); }
    template <class Fn>
    void waypointsOf(std::size_t holder, Fn& fn, WaypointTexts& texts) const
    {
        const std::size_t receivers = grid.getKelvers().size();
        if (holder < receivers)
            holderWaypoints(grid.getKelvers()[holder], receiverWidth, 3, false,
                            [&texts](int e) { texts.setReceiver(static_cast<char>('1' + e)); }, fn, texts);
        else
            holderWaypoints(grid.getDipoles()[holder - receivers], dipoleWidth, 2, true,
                            [&texts](int e) { texts.setDipole(e == 0 ? "CA" : "CB"); }, fn, texts);
    }

    const KelverGrid& grid;
    int receiverWidth;
    int dipoleWidth;
};

// Every waypoint in the document's order: the placed receiver electrodes, then the placed current
// electrodes not at infinity.
template <class Fn>
void forEachWaypoint(const KelverGrid& grid, Fn fn)
{
    const WaypointHolders holders(grid);
    WaypointTexts texts;
    for (std::size_t h = 0; h < holders.count(); ++h)
        holders.waypointsOf(h, fn, texts);
}

constexpr const char* gpxHead = "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
                                "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" creator=\"Norvane\" version=\"1.1\" "
                                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
                                "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n";
constexpr const char* gpxTail = "</gpx>\r\n";

// Pieces of a waypoint put one after the other in a buffer.
template <std::size_t N>
char* put(char* at, const char (&text)[N])
{
    std::memcpy(at, text, N - 1);
    return at + N - 1;
}

char* put(char* at, std::string_view text)
{
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// The schema wants lon below 180: a longitude that prints as 180 is written as -180. Written at
// `at` with its end returned; nullptr, and nothing written, for a value past printf's fixed form
// from the bits (not finite, or huge), which never prints as 180.
char* writeLongitude(char* at, double longitude)
{
    char* const start = at;
    if (!(at = numbertext::writePrintfFixed(at, longitude, 6)))
        return nullptr;
    if (std::string_view(start, static_cast<std::size_t>(at - start)) == "180.000000")
        at = put(start, "-180.000000");
    return at;
}

void appendLongitude(std::string& out, double longitude)
{
    char buffer[32];
    if (const char* end = writeLongitude(buffer, longitude))
        out.append(buffer, static_cast<std::size_t>(end - buffer));
    else
        cprintf::appendFixed(out, longitude, 6);
}

// A piece with its "\n" line ends written as CR LF.
template <class Out>
void appendWithCrLf(Out& out, std::string_view text)
{
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', from)) {
        out += text.substr(from, at - from);
        out += "\r\n";
        from = at + 1;
    }
    out += text.substr(from);
}

// How the elements below end their lines: "\n", which the document turns into CR LF as a whole,
// or CR LF at once, the CDATA text then made in `piece` (the caller's buffer, reused).
struct LineEnds {
    std::string_view eol = "\n";
    std::string* piece = nullptr;
};

// The start tag, the CDATA line and the end tag of an element, at the end of `out`.
void appendElement(std::string& out, const char* tag, std::string_view text, unsigned level, LineEnds ends = {})
{
    out.append(level, '\t');
    out += '<';
    out += tag;
    out += '>';
    out += ends.eol;
    out.append(level + 1, '\t');
    if (ends.piece) {
        ends.piece->clear();
        appendCdataSection(*ends.piece, text);
        appendWithCrLf(out, *ends.piece);
    } else {
        appendCdataSection(out, text);
    }
    out += ends.eol;
    out.append(level, '\t');
    out += "</";
    out += tag;
    out += '>';
}

// gpxWaypoint() at the end of `out`.
void appendWaypoint(std::string& out, double latitude, double longitude, std::string_view name, std::string_view desc,
                    unsigned level, LineEnds ends = {})
{
    out.append(level, '\t');
    out += "<wpt lat=\"";
    cprintf::appendFixed(out, latitude, 6);
    out += "\" lon=\"";
    appendLongitude(out, longitude);
    out += "\">";
    out += ends.eol;
    appendElement(out, "name", name, level + 1, ends);
    out += ends.eol;
    appendElement(out, "desc", desc, level + 1, ends);
    out += ends.eol;
    out.append(level, '\t');
    out += "</wpt>";
}

// One waypoint as gpxWaypoint() makes it at level 1, with its line ends as CR LF, written
// straight into `out`. `piece` and `desc` are the caller's buffers, reused: `desc` holds the
// description's first line, and the position is worked out once for the lat and lon and the
// coordinate text.
void addWaypoint(std::string& out, std::string& piece, std::string& desc, const Electrode& e, const KelverGrid& grid,
                 CoordinateFormat form, std::string_view name)
{
    appendMetreTexts(desc, e, grid, false, form);
    double latitude = 0.0;
    double longitude = 0.0;
    e.getLatLongAndCoordinateText(grid.frame(), form, false, latitude, longitude, desc);
    appendWaypoint(out, latitude, longitude, name, desc, 1, {"\r\n", &piece});
    out += "\r\n";
}

// addWaypoint() made in one buffer, for the waypoints of most surveys: false, with nothing
// written, where a number or a text is not of the short forms that have no "]]>" and no line end
// to turn, and addWaypoint() then writes it. `coordinates` is the caller's buffer, reused.
bool addShortWaypoint(std::string& out, std::string& coordinates, const Electrode& e, const KelverGrid& grid,
                      CoordinateFormat form, std::string_view name, std::string_view firstLine)
{
    constexpr std::size_t textsAtMost = 400;
    if (name.size() + firstLine.size() > textsAtMost)
        return false;
    double latitude = 0.0;
    double longitude = 0.0;
    coordinates.clear();
    e.getLatLongAndCoordinateText(grid.frame(), form, false, latitude, longitude, coordinates);
    const auto plain = [](std::string_view t) {
        return t.find('\n') == std::string_view::npos && t.find("]]>") == std::string_view::npos;
    };
    if (coordinates.size() > textsAtMost || !plain(name) || !plain(firstLine) || !plain(coordinates))
        return false;
    char buffer[4 * textsAtMost];
    char* at = put(buffer, "\t<wpt lat=\"");
    if (!(at = numbertext::writePrintfFixed(at, latitude, 6)))
        return false;
    at = put(at, "\" lon=\"");
    if (!(at = writeLongitude(at, longitude)))
        return false;
    at = put(at, "\">\r\n\t\t<name>\r\n\t\t\t<![CDATA[");
    at = put(at, name);
    at = put(at, "]]>\r\n\t\t</name>\r\n\t\t<desc>\r\n\t\t\t<![CDATA[");
    at = put(at, firstLine);
    at = put(at, "\r\nSpacing: \r\n\t X: ");
    if (!(at = cprintf::writeShortGeneral(at, e.getXMeters(grid.getSpacingX()))))
        return false;
    at = put(at, "m Y: ");
    if (!(at = cprintf::writeShortGeneral(at, e.getYMeters(grid.getSpacingY()))))
        return false;
    at = put(at, "m\r\nCoordinates: ");
    at = put(at, coordinates);
    at = put(at, "]]>\r\n\t\t</desc>\r\n\t</wpt>\r\n");
    out.append(buffer, static_cast<std::size_t>(at - buffer));
    return true;
}

// Holders in one block of waypoints made side by side: the progress moves, and the cancel
// button is looked at, some 64 times over the document.
std::size_t holdersPerBlockOf(std::size_t holders)
{
    return std::clamp<std::size_t>(holders / 64, 1, 256);
}

// Holders one worker makes at a time, in a run of blocks.
constexpr std::size_t holdersPerRun = 256;

} // namespace

std::string xmlIndent(unsigned level)
{
    return std::string(level, '\t');
}

std::string xmlCData(const std::string& text, unsigned level)
{
    return xmlIndent(level) + cdataSection(text);
}

namespace {

std::string element(const char* tag, const std::string& text, unsigned level)
{
    std::string out;
    appendElement(out, tag, text, level);
    return out;
}

} // namespace

std::string xmlName(const std::string& text, unsigned level)
{
    return element("name", text, level);
}

std::string xmlDesc(const std::string& text, unsigned level)
{
    return element("desc", text, level);
}

std::string gpxMetadata(const QString& gridName, unsigned level)
{
    std::string out = xmlIndent(level);
    out += "<metadata>\n";
    std::string quoted = "\"";
    quoted += xmlUtf8(gridName);
    quoted += '"';
    out += xmlName(quoted, level + 1);
    out += '\n';
    out += xmlDesc("Kelve Ravazeru converter", level + 1);
    out += '\n';
    out += xmlIndent(level);
    out += "</metadata>";
    return out;
}

std::string gpxWaypoint(double latitude, double longitude, const std::string& name, const std::string& desc,
                        unsigned level)
{
    std::string out;
    appendWaypoint(out, latitude, longitude, name, desc, level);
    return out;
}

bool writeGpxDocument(TextSink& out, const KelverGrid& grid, const QString& gridName, CoordinateFormat form,
                      ProgressSink* progress)
{
    ProgressTask task(progress, QStringLiteral("Writing the GPX file..."));
    task.part(1.0);
    appendWithCrLf(out, gpxHead);
    appendWithCrLf(out, gpxMetadata(gridName, 1));
    out += "\r\n";

    // The waypoints are made in blocks of holders on worker threads (each a geodesic) and handed
    // to the sink in order here, where alone the progress and the cancel button are asked, once a
    // block. A worker makes a run of blocks at a time, some 256 holders, so that handing work over
    // costs little beside the work; `ends` keeps where each block ends in its run's text.
    const WaypointHolders holders(grid);
    const std::size_t count = holders.count();
    const std::size_t perBlock = holdersPerBlockOf(count);
    const std::size_t blocks = (count + perBlock - 1) / perBlock;
    const std::size_t perRun = std::max<std::size_t>(1, holdersPerRun / perBlock);
    std::vector<std::size_t> ends(blocks);
    std::size_t taken = 0;
    const bool whole = makeBlocksInOrder(
        (blocks + perRun - 1) / perRun, blockWorkers(),
        [&](std::size_t r, std::string& text) {
            std::string piece;
            std::string description;
            WaypointTexts texts;
            const auto add = [&](const Electrode& e, const std::string& name, const std::string& desc) {
                if (addShortWaypoint(text, description, e, grid, form, name, desc))
                    return;
                description = desc;
                addWaypoint(text, piece, description, e, grid, form, name);
            };
            for (std::size_t b = r * perRun; b < std::min(blocks, (r + 1) * perRun); ++b) {
                for (std::size_t h = b * perBlock; h < std::min(count, (b + 1) * perBlock); ++h)
                    holders.waypointsOf(h, add, texts);
                ends[b] = text.size();
            }
        },
        [&](const std::string& text) {
            std::size_t from = 0;
            const std::size_t runEnd = std::min(blocks, taken + perRun);
            for (; taken < runEnd; ++taken) {
                task.step(taken * perBlock, count);
                if (out.failed() || task.cancelled())
                    return false;
                out += std::string_view(text).substr(from, ends[taken] - from);
                from = ends[taken];
            }
            return true;
        });
    if (!whole)
        return false;

    out += gpxTail;
    if (!out.flush() || task.cancelled())
        return false;
    task.finish();
    return true;
}

std::string buildGpxDocument(const KelverGrid& grid, const QString& gridName, CoordinateFormat form)
{
    std::string out;
    {
        StringSink sink(out);
        writeGpxDocument(sink, grid, gridName, form);
    }
    return out;
}

bool writeGpx(AtomicFile& file, const KelverGrid& grid, const QString& gridName, CoordinateFormat form,
              ProgressSink* progress)
{
    return streamToFile(file, [&](TextSink& out) { return writeGpxDocument(out, grid, gridName, form, progress); });
}

WriteOutcome writeGpx(const QString& path, const KelverGrid& grid, const QString& gridName, CoordinateFormat form,
                      ProgressSink* progress)
{
    const QString error =
        streamToFile(path, [&](TextSink& out) { return writeGpxDocument(out, grid, gridName, form, progress); });
    return WriteOutcome::ofFile(path, error, progress && progress->cancelled());
}

namespace {

// Bytes of a piece once its "\n" line ends are CR LF.
std::uint64_t crlfSize(std::string_view text)
{
    return text.size() + static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

std::uint64_t gpxDocumentSizeBound(const KelverGrid& grid, const QString& gridName, CoordinateFormat form)
{
    std::uint64_t size = crlfSize(gpxHead) + crlfSize(gpxMetadata(gridName, 1)) + 2 + std::string_view(gpxTail).size();
    // Each waypoint as written, but with no position worked out: latitude and longitude at their
    // widest ("-90.000000" and "-180.000000" for two "0.000000") and the widest coordinate text.
    const std::uint64_t unplaced = (10 - 8) + (11 - 8) + widestCoordinateText(form, false);
    forEachWaypoint(grid, [&](const Electrode& e, const std::string& name, const std::string& desc) {
        size += crlfSize(gpxWaypoint(0.0, 0.0, name, desc + metreTexts(e, grid, false, form), 1)) + 2 + unplaced;
    });
    return size;
}
