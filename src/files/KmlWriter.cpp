// The KML document of the open survey: electrodes, report points and the target box.
#include "files/KmlWriter.h"

#include "files/CPrintf.h"
#include "files/KmlText.h"
#include "files/TextSink.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "model/MeasureWalk.h"
#include "model/MeasurePoint.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/NumberText.h"
#include "platform/process/OrderedBlocks.h"
#include "platform/process/ProgressSink.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

using cprintf::appendf;

// Outside any namespace, as Q_INIT_RESOURCE needs; it also keeps the icons linked in.
static void registerKmlIcons()
{
    Q_INIT_RESOURCE(kml_icons);
}

namespace {

// ---------------------------------------------------------------- header and styles

struct IconStyle {
    // Placemarks refer to a style by this id with a '#' in front, such as "#Kr", so the two have
    // to be changed together.
    const char* id;
    // KML writes a colour as alpha, blue, green, red: ff0073FF is opaque with blue 00, green 73
    // and red FF, an orange.
    const char* labelColor;
    const char* labelScale;
    const char* iconScale;
    const char* iconFile;
    // Indentation of the Style line, the LabelStyle line, the IconStyle line, the icon scale line
    // and the closing line; and whether a hidden visibility follows the Style line.
    const char* styleIndent;
    const char* labelStyleIndent;
    const char* iconStyleIndent;
    const char* iconScaleIndent;
    const char* closeIndent;
    bool hidden;
};

// The indentation differs from style to style and comes with the record, while the lines written
// as literals are the same for all. iconBase goes into the document as it is, so it has to arrive
// escaped; appendHeader() sees to that.
void appendIconStyle(TextSink& out, const IconStyle& s, const std::string& iconBase)
{
    out += s.styleIndent;
    out += "<Style id=\"";
    out += s.id;
    out += "\">\r\n";
    if (s.hidden)
        out += "    <visibility>0</visibility>\r\n";
    out += s.labelStyleIndent;
    out += "<LabelStyle>\r\n";
    out += "         <color>";
    out += s.labelColor;
    out += "</color>\r\n";
    out += "        <scale>";
    out += s.labelScale;
    out += "</scale>\r\n";
    out += "      </LabelStyle>\r\n";
    out += s.iconStyleIndent;
    out += "<IconStyle>\r\n";
    out += s.iconScaleIndent;
    out += "<scale>";
    out += s.iconScale;
    out += "</scale>\r\n";
    out += "\t\t\t<Icon>\r\n";
    out += "\t\t\t\t<href>";
    // With the base "." this makes ./image/kr.png, the place where writeKmlIcons() puts that file.
    out += iconBase;
    out += "/image/";
    out += s.iconFile;
    out += "</href>\r\n";
    out += "\t\t\t</Icon>\r\n";
    out += "\t\t\t<hotSpot x=\"8\" y=\"8\" xunits=\"pixels\" yunits=\"pixels\"/>\r\n";
    out += "\t\t</IconStyle>\r\n";
    out += s.closeIndent;
    out += "</Style>\r\n";
}

constexpr const char* plainStyle = " \t";
constexpr const char* plainLabel = "    ";
constexpr const char* plainIcon = " \t\t";
constexpr const char* plainIconScale = "            ";
constexpr const char* plainClose = "\t";

constexpr IconStyle reportStyle{"Report", "0040ffff", ".6", ".3", "report.png",
                                plainStyle, plainLabel, plainIcon, plainIconScale, plainClose, false};
constexpr IconStyle reportInTargetStyle{"ReportInTarget", "0040ffff", ".6", ".4", "target.png",
                                        plainStyle, plainLabel, plainIcon, plainIconScale, plainClose, false};
constexpr IconStyle receiverStyle{"Kr", "ffffff40", ".7", ".5", "kr.png",
                                  plainStyle, plainLabel, plainIcon, plainIconScale, plainClose, false};
constexpr IconStyle poleStyle{"Ininfini", "ff0073FF", ".7", ".5", "caonly.png",
                              "  \t", "     ", "\t\t", "\t\t\t", plainClose, false};
constexpr IconStyle currentStyle{"In", "ff0073FF", ".7", ".5", "cacb.png",
                                 plainStyle, plainLabel, plainIcon, "\t\t\t", plainClose, false};
constexpr IconStyle horizontalLabelStyle{"LabelLine", "ffffffff", ".7", "1", "horizontal.png",
                                         "    ", plainLabel, plainIcon, plainIconScale, "    ", true};
constexpr IconStyle verticalLabelStyle{"LabelLine", "ffffffff", ".7", "1", "vertical.png",
                                       "    ", plainLabel, plainIcon, plainIconScale, "    ", true};

constexpr const char* gridLineStyle = "    <Style id=\"GridLine\">\r\n"
                                      "        <LineStyle id=\"LineStyle\">\r\n"
                                      "        <color>80ffffff</color>\r\n"
                                      "        </LineStyle>\r\n"
                                      "    </Style>\r\n";

constexpr const char* targetLineStyle = "    <Style id=\"TargetLine\">\r\n"
                                        "        <LineStyle id=\"TargetLineStyle\">\r\n"
                                        "        <width>1</width>\r\n"
                                        "        <color>ff09ffff</color>\r\n"
                                        "        </LineStyle>\r\n"
                                        "        <PolyStyle>\r\n"
                                        "        <color>8009ffff</color>\r\n"
                                        "        <colorMode>normal</colorMode>\r\n"
                                        "        <fill>1</fill>\r\n"
                                        "      </PolyStyle>\r\n"
                                        "    </Style>\r\n";

void appendHeader(TextSink& out, const QString& gridName, const QString& iconBaseText)
{
    // The name stands as plain element content and needs the entities. The placemark descriptions
    // stand in CDATA sections instead, where an entity would show as typed.
    const std::string name = xmlEscaped(gridName);
    // Without a base the icons are the ones written beside the document.
    const std::string iconBase = iconBaseText.isEmpty() ? std::string(".") : xmlEscaped(iconBaseText);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<kml xmlns=\"http://earth.google.com/kml/2.2\">\r\n"
           "<Document>\r\n"
           "    <open>1</open>\r\n"
           "\t<name>";
    out += name;
    out += "</name>\r\n"
           "    <Snippet maxLines=\"1\">\r\n"
           "    Kelve Ravazeru Survey grid    </Snippet>\r\n";
    appendIconStyle(out, reportStyle, iconBase);
    appendIconStyle(out, reportInTargetStyle, iconBase);
    out += gridLineStyle;
    out += targetLineStyle;
    appendIconStyle(out, receiverStyle, iconBase);
    appendIconStyle(out, poleStyle, iconBase);
    appendIconStyle(out, currentStyle, iconBase);
    appendIconStyle(out, horizontalLabelStyle, iconBase);
    appendIconStyle(out, verticalLabelStyle, iconBase);
}

// ---------------------------------------------------------------- the document

bool isZero(float offset)
{
    // An exact comparison is enough: the offset is either an untouched zero or the negated value
    // of a z below zero. The -0.0f that comes from negating zero compares equal to zero too.
    return offset == 0.0f;
}

// Thrown between two steps of the document when the sink failed or the user cancelled.
struct Stopped {};

// Steps between two looks at the sink and the cancel button.
constexpr std::uint32_t checkEvery = 256;

// Latitude and longitude already found for report-point places. Points of a survey share their
// places many times over (every pair of holders with the same midpoints), while each conversion
// is a geodesic; the table is keyed on the exact bits of x and y, so a place found again is the
// same conversion's result. It stops taking places at its cap, so that its memory does not grow
// with the survey.
class PlaceCache {
public:
    // A stored place: true with its latitude and longitude.
    bool find(double x, double y, double& latitude, double& longitude) const
    {
        if (table.empty())
            return false;
        const Key key = keyOf(x, y);
        // Linear probing: starts at the key's slot and walks on, around the end of the table,
        // until the key or an unused slot turns up. add() keeps a quarter of the slots free, so an
        // unused one exists and the walk ends. On a miss the outputs stay untouched.
        for (std::size_t i = slotOf(key);; i = (i + 1) & (table.size() - 1)) {
            const Slot& slot = table[i];
            if (!slot.used)
                return false;
            if (slot.key == key) {
                latitude = slot.latitude;
                longitude = slot.longitude;
                return true;
            }
        }
    }

    // Stores without looking for the key, so it is meant for a place that find() has just missed;
    // a place added twice would take two slots.
    void add(double x, double y, double latitude, double longitude)
    {
        if (table.empty())
            table.resize(initialSlots);
        // Grows before the table gets more than three quarters full: with 1024 slots the 769th
        // place doubles it. At 32768 slots the 24576th place is the last one taken, and places
        // beyond it are converted each time they come up.
        if (4 * (count + 1) > 3 * table.size()) {
            if (table.size() >= maxSlots)
                return;
            grow();
        }
        place({keyOf(x, y), latitude, longitude, true});
        ++count;
    }

private:
    // Compares bit patterns, not numbers: 0.0 and -0.0 are two keys, which costs no more than a
    // second conversion, and a NaN equals itself, so that it can be found again.
    struct Key {
        std::uint64_t x = 0, y = 0;
        bool operator==(const Key&) const = default;
    };
    struct Slot {
        Key key;
        double latitude = 0.0, longitude = 0.0;
        bool used = false;
    };
    // Has to be a power of two, and so do the doubled sizes after it, because slotOf() and the
    // probing wrap around with a mask.
    static constexpr std::size_t initialSlots = 1024;
    // 1.3 MB at most.
    static constexpr std::size_t maxSlots = std::size_t{1} << 15;

    static Key keyOf(double x, double y)
    {
        Key key;
        std::memcpy(&key.x, &x, sizeof x);
        std::memcpy(&key.y, &y, sizeof y);
        return key;
    }

    // The double 2.5, for example, is 0x4004000000000000: masked as it stands it would fall into
    // slot 0 with many others. y is turned by 32 bits and multiplied before it meets x, so that
    // places with equal x and y do not all cancel out to zero.
    std::size_t slotOf(const Key& key) const
    {
        // Offsets in metres have long runs of zero low bits: mix every bit into the low ones.
        std::uint64_t h = key.x ^ (key.y << 32 | key.y >> 32) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDULL;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ULL;
        h ^= h >> 33;
        return static_cast<std::size_t>(h) & (table.size() - 1);
    }

    void place(const Slot& slot)
    {
        std::size_t i = slotOf(slot.key);
        while (table[i].used)
            i = (i + 1) & (table.size() - 1);
        table[i] = slot;
    }

    void grow()
    {
        // A slot's place depends on the size of the table, so the old ones cannot be copied over
        // but are placed anew. The swap comes first because slotOf() and place() work on the
        // member table.
        std::vector<Slot> old(table.size() * 2);
        old.swap(table);
        for (const Slot& slot : old)
            if (slot.used)
                place(slot);
    }

    std::vector<Slot> table;
    std::size_t count = 0;
};

// Latitude and longitude of the grid nodes the lines pass, by node: the X lines and the Y lines
// (and the top and surface lines) pass the same nodes at the same offsets. Nodes past the cap are
// converted each time.
class NodeCache {
public:
    // The cap cuts only the storage, not the row count that indexOf() multiplies with. Nodes are
    // numbered column by column, so a large grid loses its last columns: of 400 x 400 nodes 131072
    // are kept, which covers columns 0 to 326 and part of 327.
    void reset(std::int32_t columns, std::int32_t rows)
    {
        this->rows = static_cast<std::size_t>(std::max(0, rows));
        const std::size_t nodes =
            std::min(static_cast<std::size_t>(std::max(0, columns)) * this->rows, maxNodes);
        places.assign(2 * nodes, 0.0);
        known.assign(nodes, false);
    }

    // The index of node (column, row), or -1 past the cap.
    std::ptrdiff_t indexOf(std::int32_t column, std::int32_t row) const
    {
        // With 10 rows node (3, 4) is number 34. The row has to stay below the row count, or the
        // number would be that of a node in a later column.
        const std::size_t i = static_cast<std::size_t>(column) * rows + static_cast<std::size_t>(row);
        return i < known.size() ? static_cast<std::ptrdiff_t>(i) : -1;
    }
    bool find(std::ptrdiff_t i, double& latitude, double& longitude) const
    {
        if (i < 0 || !known[static_cast<std::size_t>(i)])
            return false;
        latitude = places[2 * static_cast<std::size_t>(i)];
        longitude = places[2 * static_cast<std::size_t>(i) + 1];
        return true;
    }
    void add(std::ptrdiff_t i, double latitude, double longitude)
    {
        if (i < 0)
            return;
        places[2 * static_cast<std::size_t>(i)] = latitude;
        places[2 * static_cast<std::size_t>(i) + 1] = longitude;
        known[static_cast<std::size_t>(i)] = true;
    }

private:
    // 2 MB at most: all the nodes of a grid of 360 x 360.
    static constexpr std::size_t maxNodes = std::size_t{1} << 17;
    std::vector<double> places;
    std::vector<bool> known;
    std::size_t rows = 0;
};

template <class Out>
void appendInteger(Out& out, long long value)
{
    // 24 characters hold the longest value, which takes 20 with its sign. to_chars() does not
    // depend on the locale and writes no terminator, so the length comes from the pointer it
    // returns.
    char buffer[24];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(res.ptr - buffer));
}

// What one report-point placemark shows.
struct PointText {
    // Filled by position in writeReportPoints() and in the samples of reportPointsBound(), so a
    // change in the order of the fields has to be made there too; two doubles swapped would still
    // compile. Longitude stands before latitude, the order in which KML writes them.
    bool inside;
    std::uint32_t number;
    std::int32_t receiverId;
    int channel;
    std::int32_t dipoleId;
    double x, y, z, k;
    double longitude, latitude, altitude;
};

// One report point's placemark at the end of `out`; `description` is the caller's buffer, reused.
template <class Out>
void appendReportPlacemark(Out& out, std::string& description, bool elevated, const PointText& p)
{
    // Out is a std::string on the worker threads and a TextSink for the samples of the size bound.
    // Fixed text may change freely, since the bound measures it. A new field of varying width has
    // to be entered in sampleFields and widest of reportPointsBound(), or the bound no longer
    // holds.
    description = "<hr />Kelver #";
    appendInteger(description, p.receiverId);
    description += " CH";
    description += p.channel == 1 ? "1" : "2";
    description += "<br />Dipole Injection ";
    appendInteger(description, p.dipoleId);
    description += "<br />position:<br />      X: ";
    numbertext::appendGeneral(description, p.x, '.');
    description += "m<br />      Y: ";
    numbertext::appendGeneral(description, p.y, '.');
    description += "m<br /> Report : ";
    numbertext::appendPattern(description, p.z, 1, '.');
    description += "m<br /> Rho = ( ";
    numbertext::appendPattern(description, p.k, 1, '.');
    description += " * V/I ) Ohm.m";
    if (p.inside)
        description += "<br /><hr /><b><font color=\"teal\">measurement reaches the target</font></b>";
    out += elevated ? std::string_view("\r\n<Placemark>\r\n<visibility>1</visibility>\r\n<styleUrl>")
                    : std::string_view("\r\n<Placemark>\r\n<visibility>0</visibility>\r\n<styleUrl>");
    out += p.inside ? std::string_view("#ReportInTarget") : std::string_view("#Report");
    out += std::string_view("</styleUrl>\r\n<name>R");
    appendInteger(out, p.number);
    out += std::string_view("</name>\r\n<Point>\r\n<altitudeMode>relativeToGround</altitudeMode>\r\n<coordinates>");
    cprintf::appendFixed(out, p.longitude, 6);
    out += ',';
    cprintf::appendFixed(out, p.latitude, 6);
    out += ',';
    cprintf::appendFixed(out, p.altitude, 6);
    out += std::string_view("</coordinates>\r\n</Point>\r\n<description>");
    appendCdataSection(out, description);
    out += std::string_view("</description>\r\n\t\t  </Placemark>\r\n");
}

// Whether A, B, M and N of the point of `channel` (1 or 2) are all placed.
bool electrodesPlaced(int channel, const Kelver& receiver, const CurrentDipole& dipole)
{
    // Channel 1 takes the receiver's electrodes 0 and 1, channel 2 takes 2 and 1. Electrode 1
    // serves both, so without it neither point exists, while a missing 0 or 2 costs just one of
    // them.
    return dipole.electrode(0).isPlaced() && dipole.electrode(1).isPlaced() &&
           receiver.electrode(channel == 2 ? 2 : 0).isPlaced() && receiver.electrode(1).isPlaced();
}

// The pairs of placed holders in the walk's order (dipoles in record order, within each the
// receivers in record order), by their place in it.
class PlacedPairs {
public:
    // Keeps pointers to the grid's holders, so the grid has to outlive this object and its records
    // have to stay where they are.
    explicit PlacedPairs(const KelverGrid& grid)
        : receivers(placedHolders(grid.getKelvers())), dipoles(placedHolders(grid.getDipoles()))
    {
    }
    std::uint64_t count() const { return static_cast<std::uint64_t>(receivers.size()) * dipoles.size(); }
    // The receiver changes fastest: with 3 receivers, pair 4 is receiver 1 of dipole 1, both
    // counted from 0. The pair has to be below count(), which also rules out the division by zero
    // when there are no receivers.
    const Kelver& receiverOf(std::uint64_t pair) const { return *receivers[pair % receivers.size()]; }
    const CurrentDipole& dipoleOf(std::uint64_t pair) const { return *dipoles[pair / receivers.size()]; }

private:
    std::vector<const Kelver*> receivers;
    std::vector<const CurrentDipole*> dipoles;
};

// Pairs in one block of report points of `pairs`: at most some 2 MB of placemarks, so that the
// blocks made ahead of the sink stay a few tens of MB whatever the survey, and few enough that the
// progress moves, and the cancel button is looked at, some 64 times over the points.
std::uint64_t pairsPerBlockOf(std::uint64_t pairs)
{
    // 100 pairs make 7 blocks of up to 16, 64000 pairs make 64 blocks of 1000, and a million pairs
    // make 489 blocks of up to 2048. At two points of some 470 bytes each, 2048 pairs come to
    // about 1.9 MB.
    return std::clamp<std::uint64_t>(pairs / 64, 16, 2048);
}

// `visit(part, pair)` for every pair of placed holders, the pairs in blocks side by side, each
// block into a part of its own: the parts in the walk's order.
template <class Part, class Visit>
std::vector<Part> partsOverPairs(const PlacedPairs& pairs, Visit visit)
{
    const std::uint64_t count = pairs.count();
    const std::uint64_t perBlock = pairsPerBlockOf(count);
    // All parts exist before the work starts and each block touches only its own, so the workers
    // need no lock. Part must not be bool, because a vector of bool packs neighbours into shared
    // bytes. Without pairs there are no parts.
    std::vector<Part> parts(static_cast<std::size_t>((count + perBlock - 1) / perBlock));
    // The text of the blocks stays empty here: the results travel in the parts, and the last
    // function has nothing to take over and does not stop the run.
    makeBlocksInOrder(
        parts.size(), blockWorkers(),
        [&](std::size_t b, std::string&) {
            const std::uint64_t first = static_cast<std::uint64_t>(b) * perBlock;
            const std::uint64_t end = std::min(count, first + perBlock);
            for (std::uint64_t pair = first; pair < end; ++pair)
                visit(parts[b], pair);
        },
        [](const std::string&) { return true; });
    return parts;
}

// The running minimum of the report points' z kept as a float, and only below zero, as the
// elevation offset keeps it; `lowest` taken on from an earlier part of the walk. Rounding to a
// float keeps the order, so the parts of a walk give the minimum of the whole.
void takeLowest(float& lowest, double z)
{
    // A z of zero or more leaves a minimum that started at zero as it is, and so does a NaN, for
    // which the comparison is false.
    if (static_cast<double>(lowest) > z)
        lowest = static_cast<float>(z);
}

// What a worker making report points keeps from one block to the next.
struct ReportPointMaker {
    // The cache has no lock of its own, so only one thread at a time may hold the maker;
    // ReportPointMakers sees to that.
    PlaceCache places;
    std::string description;

    void place(const KelverGrid& grid, double x, double y, double& latitude, double& longitude)
    {
        if (places.find(x, y, latitude, longitude))
            return;
        grid.localToLatLong(x, y, latitude, longitude);
        places.add(x, y, latitude, longitude);
    }
};

// The makers not at work: at most one per worker is ever made.
class ReportPointMakers {
public:
    // A maker handed out is no longer in the list, so a single worker uses it and the lock has to
    // cover only the list. Makers come back with their caches filled, and later blocks find the
    // places that earlier ones converted.
    std::unique_ptr<ReportPointMaker> take()
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (idle.empty())
            return std::make_unique<ReportPointMaker>();
        std::unique_ptr<ReportPointMaker> maker = std::move(idle.back());
        idle.pop_back();
        return maker;
    }
    void give(std::unique_ptr<ReportPointMaker> maker)
    {
        const std::lock_guard<std::mutex> hold(lock);
        idle.push_back(std::move(maker));
    }

private:
    std::mutex lock;
    std::vector<std::unique_ptr<ReportPointMaker>> idle;
};

// One KML survey document, written front to back into `out`.
class KmlDocument {
public:
    KmlDocument(const KmlSurvey& survey, int withElevation, TextSink& out, ProgressTask& task)
        : survey(survey), grid(survey.grid), frame(survey.grid.frame()), withElevation(withElevation), out(out),
          task(task)
    {
    }

    // The offset comes first because the writers after it read it, through elevated, to choose
    // between their flat and their raised form. The calls then follow the order of the document,
    // since nothing already handed to the sink can be changed.
    void write()
    {
        offset = kmlAltitudeOffset(grid, withElevation);
        elevated = !isZero(offset);
        // The parts share the progress as they share the bytes, roughly: a report point makes some
        // 470 bytes, a node of the grid lines some 23 per tuple.
        const double points = 2.0 * static_cast<double>(grid.getKelverCount()) * static_cast<double>(grid.getDipoleCount());
        // The sizes count a header column and a header row, so a size of n means n - 1 nodes.
        const double nodes = static_cast<double>(std::max(0, grid.getSizeX() - 1)) *
                             static_cast<double>(std::max(0, grid.getSizeY() - 1));
        const double pointShare = 470.0 * points;
        // A node is passed by one X line and one Y line, and by two more when the top grid is
        // written: 2 or 4 tuples.
        const double lineShare = 23.0 * nodes * (elevated ? 4.0 : 2.0);
        const double whole = pointShare + lineShare + 1.0;

        appendHeader(out, survey.gridName, survey.iconBase);
        writeCameraView();
        appendKmlTarget(out, grid, survey.target, survey.showTarget, offset);
        writeReceivers();
        writeCurrentElectrodes();
        checkpoint();
        task.part(pointShare / whole);
        writeReportPoints();
        writeGridLabels();
        checkpoint();
        task.part(lineShare / whole);
        linesDone = 0;
        // Covers all the line documents written below, two or four of them; linesDone runs on from
        // one to the next and is not set back.
        linesTotal = (elevated ? 2u : 1u) * (static_cast<std::size_t>(std::max(0, grid.getSizeX() - 1)) +
                                              static_cast<std::size_t>(std::max(0, grid.getSizeY() - 1)));
        nodePlaces.reset(grid.getSizeX() - 1, grid.getSizeY() - 1);
        if (elevated) {
            writeGridLines("Top Grid X", true, true);
            writeGridLines("Top Grid Y", false, true);
        }
        writeGridLines("Surface Grid X", true, false);
        writeGridLines("Surface Grid Y", false, false);
        out += "</Document>\r\n</kml>\r\n";
        checkpoint();
    }

    // kmlDocumentSizeBound(): `out` counts. The parts of a fixed count of lines are written to it;
    // report points and grid lines are counted at the widest their numbers can be.
    KmlSizeBound sizeBound()
    {
        // A single walk over the points gives the offset and the widths together. Its lowest z is
        // kept by the same rule as in kmlAltitudeOffset(), so the raised form is chosen here just
        // as in write().
        const PointSurvey points = surveyPoints();
        offset = -points.lowest;
        elevated = !isZero(offset);
        appendHeader(out, survey.gridName, survey.iconBase);
        writeCameraView();
        appendKmlTarget(out, grid, survey.target, survey.showTarget, offset);
        writeReceivers();
        writeCurrentElectrodes();
        KmlSizeBound size;
        std::uint64_t counted = 0;
        if (grid.getKelverCount() > 0 && grid.getDipoleCount() > 0) {
            const std::uint64_t head = out.size();
            out += reportPointsHead;
            out += "</Document>\r\n";
            const std::uint64_t placemarks = reportPointsBound(points);
            counted += placemarks;
            // The result of reportPointsBound() is already lowered by the samples it left in the
            // sink, and the growth of the sink since head contains them, so the two make sense
            // only when added.
            size.reportPointBytes = placemarks + (out.size() - head);
        }
        writeGridLabels();

        // Grid lines: each tuple at the widest longitude and latitude of the area.
        Range longitudes;
        Range latitudes;
        // The last node has the index size - 2: a size of 12 at 5 m ends at 50 m. The lower limit
        // of 0 covers a grid with no node at all.
        const double endX = std::max(0.0, static_cast<double>(grid.getSizeX() - 2) * grid.getSpacingX());
        const double endY = std::max(0.0, static_cast<double>(grid.getSizeY() - 2) * grid.getSpacingY());
        // Takes in the report points, which may lie beyond the nodes. Without a placed point their
        // range is empty, low at +infinity and high at -infinity, and these lines fall back to the
        // nodes alone.
        const double x0 = std::min(0.0, points.x.low), x1 = std::max(endX, points.x.high);
        const double y0 = std::min(0.0, points.y.low), y1 = std::max(endY, points.y.high);
        // Nine places: the corners, the middles of the sides and the centre. What lies between
        // them is allowed for by widened().
        for (const double fx : {0.0, 0.5, 1.0}) {
            for (const double fy : {0.0, 0.5, 1.0}) {
                toLatLong(x0 + fx * (x1 - x0), y0 + fy * (y1 - y0));
                longitudes.add(longitude);
                latitudes.add(latitude);
            }
        }
        // The two added characters are the commas after the longitude and after the latitude:
        // 12.500000 and 48.500000 make 9 + 1 + 9 + 1 = 20.
        coordinateWidth = fixedWidth(longitudes.widened(180.0)) + 1 + fixedWidth(latitudes.widened(90.0)) + 1;
        const std::uint64_t linesStart = out.size();
        std::uint64_t tuples = 0;
        if (elevated) {
            tuples += gridLinesBound("Top Grid X", true, true);
            tuples += gridLinesBound("Top Grid Y", false, true);
        }
        tuples += gridLinesBound("Surface Grid X", true, false);
        tuples += gridLinesBound("Surface Grid Y", false, false);
        counted += tuples;
        size.gridLineBytes = tuples + (out.size() - linesStart);
        out += "</Document>\r\n</kml>\r\n";
        size.bytes = out.size() + counted;
        return size;
    }

private:
    void checkpoint() const
    {
        // Leaves write() from whatever depth it has reached; writeKmlDocument() catches the
        // exception and returns false. The worker threads do not call this but leave the test to
        // the function that takes their blocks over.
        if (out.failed() || task.cancelled())
            throw Stopped{};
    }

    void toLatLong(double x, double y)
    {
        // The result goes into the members latitude and longitude, which the next conversion
        // overwrites, so a writer has to use them before it converts again.
        grid.localToLatLong(x, y, latitude, longitude);
    }

    // Node (column, row) of the lines, at (x, y).
    void nodeLatLong(std::int32_t column, std::int32_t row, double x, double y)
    {
        // Past the cap the index is -1: find() misses, add() ignores it, and the node is converted
        // on each pass.
        const std::ptrdiff_t node = nodePlaces.indexOf(column, row);
        if (nodePlaces.find(node, latitude, longitude))
            return;
        toLatLong(x, y);
        nodePlaces.add(node, latitude, longitude);
    }

    void writeCameraView()
    {
        const double sizeX = static_cast<double>(grid.getSizeX());
        const double sizeY = static_cast<double>(grid.getSizeY());
        // The sizes count the header column and row, as the centre always did.
        toLatLong(sizeX * grid.getSpacingX() / 2, sizeY * grid.getSpacingY() / 2);
        if (!elevated)
            return;
        const double extentX = sizeX * grid.getSpacingX();
        const double extentY = sizeY * grid.getSpacingY();
        // Grid sizes of 21 and 11 at 5 m give extents of 105 m and 55 m, a centre at (52.5, 27.5)
        // and a range of 1.4 * 105 = 147 m.
        const double range = (extentY > extentX ? extentY : extentX) * 1.4;
        appendf(out,
                "<LookAt>\r\n<longitude>%f</longitude>\r\n<latitude>%f</latitude>\r\n"
                "<altitudeMode>relativeToGround</altitudeMode>\r\n<altitude>%f</altitude>\r\n<range>%f</range>\r\n"
                "<tilt>85</tilt>\r\n<heading>0</heading>\r\n</LookAt>\r\n",
                {longitude, latitude, static_cast<double>(offset), range});
    }

    // "<br />Spacing:<br />  X: " ... "m<br />Coordinates: " text of one electrode.
    void appendSpacing(std::string& text, const Electrode& e) const
    {
        text += "<br />Spacing:<br />  X: ";
        text += numbertext::general(e.getXMeters(grid.getSpacingX()), '.');
        text += "m   Y: ";
        text += numbertext::general(e.getYMeters(grid.getSpacingY()), '.');
        text += "m<br />Coordinates: ";
        // This text ends up in a CDATA section, where entities are not decoded. So only the
        // characters that XML refuses are replaced, and nothing is escaped.
        text += xmlUtf8(e.getCoordinateText(frame, survey.coordinateForm, false));
    }

    void electrodeLatLong(const Electrode& e)
    {
        e.getLatLong(frame, latitude, longitude);
    }

    void writeReceivers()
    {
        // Without receivers the whole group is left out; with none but unplaced ones it is written
        // and stays empty.
        if (grid.getKelverCount() == 0)
            return;
        out += "<Document>\r\n\t<name>Kelver electrodes</name>\r\n   ";
        std::string name;
        for (const Kelver& receiver : grid.getKelvers()) {
            if (receiver.isUnplaced())
                continue;
            const std::string id = std::to_string(receiver.getId());
            name = "Kr" + id;
            // At most three, since the electrode's label is made as a single digit, '1' + e, for
            // P1 to P3. The smaller of the two counts also keeps the loop within the electrodes
            // the receiver has.
            const int count = std::min(3, static_cast<int>(receiver.getNbElectrodes()));
            for (int e = 0; e < count; ++e) {
                const Electrode& electrode = receiver.electrode(e);
                if (!electrode.isPlaced())
                    continue;
                description = "<hr />Kelver #";
                description += id;
                description += " Electrode P";
                description += static_cast<char>('1' + e);
                appendSpacing(description, electrode);
                electrodeLatLong(electrode);
                // Without an offset the altitude is a plain 0. With one, the altitude mode has to
                // be written too, because KML otherwise clamps a point to the ground and ignores
                // its altitude.
                if (!elevated) {
                    appendf(out,
                            "<Placemark>\r\n<styleUrl>#Kr</styleUrl>\r\n<name>%s</name>\r\n<Point>\r\n"
                            "<coordinates>%f,%f,0</coordinates>\r\n</Point>\r\n<description>%s</description>\r\n"
                            "\t\t\t  </Placemark>\r\n",
                            {name, longitude, latitude, cdataSection(description)});
                } else {
                    appendf(out,
                            "<Placemark>\r\n<styleUrl>#Kr</styleUrl>\r\n<name>%s</name>\r\n<Point>\r\n"
                            "<altitudeMode>relativeToGround</altitudeMode>\r\n<coordinates>%f,%f,%f</coordinates>\r\n"
                            "</Point>\r\n<description>%s</description>\r\n\t\t\t  </Placemark>\r\n",
                            {name, longitude, latitude, static_cast<double>(offset), cdataSection(description)});
                }
            }
        }
        out += "</Document>\r\n";
    }

    void writeCurrentElectrodes()
    {
        if (grid.getDipoleCount() == 0)
            return;
        out += "<Document>\r\n\t<name>Current electrodes</name>\r\n   ";
        std::string name;
        for (const CurrentDipole& dipole : grid.getDipoles()) {
            if (dipole.isUnplaced())
                continue;
            const std::string id = std::to_string(dipole.getId());
            const int count = std::min(2, static_cast<int>(dipole.getNbElectrodes()));
            for (int e = 0; e < count; ++e) {
                const Electrode& electrode = dipole.electrode(e);
                if (!electrode.isPlaced())
                    continue;
                // At infinity only when both coordinates are.
                if (electrode.getX() >= infinityThreshold && electrode.getY() >= infinityThreshold)
                    continue;
                const char* prefix = e == 0 ? "CA" : "CB";
                bool pole = false;
                // Only CA can be called a pole, and one coordinate of CB at infinity is enough for
                // it, whereas leaving an electrode out, as above, takes both. With a single
                // electrode there is no CB to look at.
                if (e == 0 && count > 1) {
                    const Electrode& cb = dipole.electrode(1);
                    pole = cb.getX() >= infinityThreshold || cb.getY() >= infinityThreshold;
                }
                name = prefix + id;
                description = "<hr />";
                description += pole ? "pole" : "Dipole";
                description += " Injection ";
                description += id;
                description += "<br />Current electrode ";
                description += prefix;
                appendSpacing(description, electrode);
                if (pole)
                    description += "<br /><hr /><font color=\"red\">Associated to remote electrode</font>";
                electrodeLatLong(electrode);
                const char* style = pole ? "#Ininfini" : "#In";
                if (!elevated) {
                    appendf(out,
                            "\r\n<Placemark>\r\n<styleUrl>%s</styleUrl>\r\n<name>%s</name>\r\n<Point>\r\n"
                            "<coordinates>%f,%f,0</coordinates>\r\n</Point>\r\n<description>%s</description>\r\n"
                            "\t\t\t\t  </Placemark>\r\n",
                            {style, name, longitude, latitude, cdataSection(description)});
                } else {
                    appendf(out,
                            "\r\n<Placemark>\r\n<styleUrl>%s</styleUrl>\r\n<name>%s</name>\r\n<Point>\r\n"
                            "<altitudeMode>relativeToGround</altitudeMode>\r\n<coordinates>%f,%f,%f</coordinates>\r\n"
                            "</Point>\r\n<description>%s</description>\r\n\t\t\t\t  </Placemark>\r\n",
                            {style, name, longitude, latitude, static_cast<double>(offset),
                             cdataSection(description)});
                }
            }
        }
        out += "</Document>\r\n";
    }

    void appendReportPoint(const PointText& p) { appendReportPlacemark(out, description, elevated, p); }

    static constexpr const char* reportPointsHead =
        "<Document>\r\n\t<name>ReportPoint</name>\r\n    <visibility>1</visibility>\r\n";

    // The placemarks are made in blocks of pairs on worker threads, each with a place cache of its
    // own, and handed to the sink in order here, where alone the progress and the cancel button
    // are looked at.
    void writeReportPoints()
    {
        if (grid.getKelverCount() == 0 || grid.getDipoleCount() == 0)
            return;
        out += reportPointsHead;
        const PlacedPairs pairs(grid);
        const std::size_t total = 2 * static_cast<std::size_t>(grid.getKelverCount()) *
                                  static_cast<std::size_t>(grid.getDipoleCount());
        const std::uint64_t count = pairs.count();
        const std::uint64_t pairsPerBlock = pairsPerBlockOf(count);
        // Rounded up, so that a last, shorter block takes the rest: 100 pairs in blocks of 16 make
        // 7 blocks, the last with 4 pairs.
        const std::size_t blocks = static_cast<std::size_t>((count + pairsPerBlock - 1) / pairsPerBlock);
        const GridExtent extent = GridExtent::of(grid);
        ReportPointMakers makers;
        std::size_t taken = 0;
        const bool whole = makeBlocksInOrder(
            blocks, blockWorkers(),
            [&](std::size_t b, std::string& text) {
                // Taken for one block and given back at its end. If a conversion throws in
                // between, the maker is dropped together with its cache.
                std::unique_ptr<ReportPointMaker> maker = makers.take();
                const std::uint64_t first = static_cast<std::uint64_t>(b) * pairsPerBlock;
                const std::uint64_t end = std::min(count, first + pairsPerBlock);
                for (std::uint64_t pair = first; pair < end; ++pair) {
                    const Kelver& receiver = pairs.receiverOf(pair);
                    const CurrentDipole& dipole = pairs.dipoleOf(pair);
                    for (int channel = 1; channel <= 2; ++channel) {
                        // A point built on an unplaced electrode has no place; the others keep
                        // their numbers.
                        if (!electrodesPlaced(channel, receiver, dipole))
                            continue;
                        const MeasurePoint::Values v = MeasurePoint::compute(channel, receiver, dipole, extent);
                        double latitude = 0.0;
                        double longitude = 0.0;
                        maker->place(grid, v.point.x, v.point.y, latitude, longitude);
                        // The number comes from the pair and the channel, not from a counter, so
                        // it does not depend on which block is made first: pair 4, channel 2 is
                        // R10, and a point left out leaves a gap. With elevation, an offset of 12
                        // puts a point at z = -5 to altitude 7 and the deepest one, at -12, to 0.
                        appendReportPlacemark(
                            text, maker->description, elevated,
                            {survey.target.contains(v.point.x, v.point.y, v.point.z),
                             static_cast<std::uint32_t>(2 * pair + static_cast<std::uint64_t>(channel)),
                             receiver.getId(), channel, dipole.getId(), v.point.x, v.point.y, v.point.z, v.k,
                             longitude, latitude,
                             static_cast<double>(offset) + (withElevation == 1 ? v.point.z : 0.0)});
                    }
                }
                makers.give(std::move(maker));
            },
            [&](const std::string& text) {
                // Counts the blocks already handed to the sink, at two points a pair; this block
                // is added only below.
                task.step(std::min(total, 2 * taken * static_cast<std::size_t>(pairsPerBlock)), total);
                // Looked at before the block is appended, so that nothing more goes into a failed
                // sink or a cancelled document.
                if (out.failed() || task.cancelled())
                    return false;
                out += text;
                ++taken;
                return true;
            });
        // The stop leaves the run as its result and becomes an exception only here, after
        // makeBlocksInOrder() has returned.
        if (!whole)
            throw Stopped{};
        checkpoint();
        out += "</Document>\r\n";
    }

    // One label; `fourTabs` picks the indentation of the top-edge labels.
    void writeLabel(double x, double y, bool fourTabs)
    {
        if (++labels % checkEvery == 0)
            checkpoint();
        // Escaped, unlike the coordinates in appendSpacing(), because the name is plain element
        // content and not part of a CDATA section.
        const std::string name = xmlEscaped(grid.localToCoordinateText(x, y, survey.coordinateForm));
        toLatLong(x, y);
        const char* tabs = fourTabs ? "\t\t\t\t" : "\t\t\t";
        out += "\r\n<Placemark>\r\n<visibility>0</visibility>\r\n<styleUrl>#LabelLine</styleUrl>\r\n<name>";
        out += name;
        out += "</name>\r\n<Point>\r\n";
        out += tabs;
        if (!elevated) {
            appendf(out, "<coordinates>%f,%f,0</coordinates>\r\n</Point></Placemark>", {longitude, latitude});
        } else {
            appendf(out, "<altitudeMode>relativeToGround</altitudeMode>\r\n<coordinates>%f,%f,%f\r\n</coordinates>\r\n"
                         "</Point></Placemark>",
                    {longitude, latitude, static_cast<double>(offset)});
        }
    }

    void writeGridLabels()
    {
        const double endX = static_cast<double>(grid.getSizeX() - 2) * grid.getSpacingX();
        const double endY = static_cast<double>(grid.getSizeY() - 2) * grid.getSpacingY();

        out += "<Document>\r\n\t<name>Grid label</name>\r\n            ";
        // Every fifth node row is labelled at both ends: a size of 12 has the node rows 0 to 10,
        // and rows 0, 5 and 10 get two labels each.
        for (std::int32_t r = 0; r < grid.getSizeY() - 1; r += 5) {
            const double y = static_cast<double>(r) * grid.getSpacingY();
            writeLabel(0, y, false);
            writeLabel(endX, y, false);
        }
        out += "</Document>\r\n";

        out += "<Document>\r\n\t<name>Grid label</name>\r\n            ";
        for (std::int32_t c = 0; c < grid.getSizeX() - 1; c += 5) {
            const double x = static_cast<double>(c) * grid.getSpacingX();
            // The origin corner is labelled by the first document.
            if (c != 0)
                writeLabel(x, 0, true);
            writeLabel(x, endY, false);
        }
        out += "</Document>\r\n";
    }

    // A whole number of metres as "%.0f" made it; a fraction in its shortest exact form, so that a
    // spacing of 2.5 m reads back as 2.5.
    static std::string lineValue(double value)
    {
        if (std::isfinite(value) && value == std::floor(value))
            return cprintf::fixed(value, 0);
        return cprintf::shortest(value);
    }

    // One tuple of a line at the current position, with its line end.
    void appendTuple(bool top)
    {
        cprintf::appendFixed(out, longitude, 6);
        out += ',';
        cprintf::appendFixed(out, latitude, 6);
        if (top) {
            out += ',';
            cprintf::appendFixed(out, static_cast<double>(offset), 6);
            out += "\r\n";
        } else {
            out += ",0\r\n";
        }
    }

    // Leaves the coordinates open for the tuples; appendLineTail() closes them. gridLinesBound()
    // writes the head and the tail with no tuple between them, so neither may come to depend on
    // the tuples.
    void appendLineHead(char axis, const std::string& valueText, bool top)
    {
        out += "\r\n<Placemark>\r\n<styleUrl>#GridLine</styleUrl>\r\n<name>";
        out += axis;
        out += ':';
        out += valueText;
        out += "</name>\r\n<LineString>\r\n";
        if (top)
            out += "<altitudeMode>relativeToGround</altitudeMode>\r\n";
        out += "<coordinates>";
    }

    void appendLineTail(char axis, const std::string& valueText)
    {
        out += "</coordinates>\r\n</LineString><description>Grid ";
        out += axis;
        out += " Line: ";
        out += valueText;
        out += "m</description></Placemark>";
    }

    void appendLinesHead(const char* documentName)
    {
        out += "<Document>\r\n\t<name>";
        out += documentName;
        out += "</name>\r\n            ";
    }

    // The X lines (one per node column, through its rows) or the Y lines (one per node row).
    void writeGridLines(const char* documentName, bool xLines, bool top)
    {
        appendLinesHead(documentName);
        const std::int32_t lines = (xLines ? grid.getSizeX() : grid.getSizeY()) - 1;
        const std::int32_t points = (xLines ? grid.getSizeY() : grid.getSizeX()) - 1;
        const char axis = xLines ? 'X' : 'Y';
        for (std::int32_t line = 0; line < lines && points > 0; ++line) {
            checkpoint();
            task.step(linesDone++, linesTotal);
            const double value = static_cast<double>(line) * (xLines ? grid.getSpacingX() : grid.getSpacingY());
            const std::string valueText = lineValue(value);
            for (std::int32_t i = 0; i < points; ++i) {
                const double along = static_cast<double>(i) * (xLines ? grid.getSpacingY() : grid.getSpacingX());
                // Both kinds of line name a node as (column, row). So a node converted for an X
                // line is found again when a Y line crosses it, and the surface lines find what
                // the top lines have converted.
                if (xLines)
                    nodeLatLong(line, i, value, along);
                else
                    nodeLatLong(i, line, along, value);
                // With several nodes the first round writes the head and one tuple and goes on,
                // and the last round adds the tail. With a single node the first round is also the
                // last and falls through to the second tuple and the tail.
                if (i == 0) {
                    appendLineHead(axis, valueText, top);
                    appendTuple(top);
                    // A line of a single node ends on that node again, so that it has two tuples.
                    if (points > 1)
                        continue;
                }
                appendTuple(top);
                if (i == points - 1)
                    appendLineTail(axis, valueText);
            }
        }
        out += "</Document>\r\n";
    }

    struct Range {
        // Starts inverted, so that the first value added sets both ends. A NaN changes neither,
        // because its comparisons are false.
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
        void add(double v)
        {
            low = std::min(low, v);
            high = std::max(high, v);
        }
        // Wider by half a degree and a quarter of its span, within +-limit: the geodesics between
        // the sampled places may bulge past them.
        Range widened(double limit) const
        {
            // A range from 7.0 to 7.4 gets a margin of 0.5 + 0.1 = 0.6 and becomes 6.4 to 8.0. The
            // limit keeps the result within real longitudes or latitudes.
            const double margin = 0.5 + 0.25 * (high - low);
            return {std::max(-limit, low - margin), std::min(limit, high + margin)};
        }
    };

    // The widest "%f" of a value within the range.
    static std::size_t fixedWidth(const Range& r)
    {
        // The value farthest from zero has the most digits. The sign is added when the range
        // reaches below zero, even if the negative end is the shorter one: -3 to 12 gives 9 + 1 =
        // 10.
        const double magnitude = std::max(std::fabs(r.low), std::fabs(r.high));
        return cprintf::fixed(magnitude, 6).size() + (r.low < 0.0 ? 1 : 0);
    }

    // The widest pattern(value, 1) of a value of at most this magnitude, sign included.
    static std::size_t patternWidth(double magnitude, bool special)
    {
        // The extra character is for a minus sign, since the value is handed over as a magnitude.
        std::size_t width = numbertext::pattern(magnitude, 1, '.').size() + 1;
        // "-INF", "NAN".
        return special ? std::max<std::size_t>(width, 4) : width;
    }

    static std::size_t idWidth(std::int64_t low, std::int64_t high)
    {
        // Looking at the two ends is enough because the range includes zero, where PointSurvey
        // starts it, and the width grows towards either end: -12 to 5 gives 3.
        return std::max(std::to_string(low).size(), std::to_string(high).size());
    }

    // What the bound needs of the report points, from one walk that converts and writes nothing.
    struct PointSurvey {
        // As kmlAltitudeOffset() keeps it: a float, and only below zero.
        float lowest = 0.0f;
        std::uint64_t placed = 0;
        std::uint64_t inside = 0;
        // Counts the points left out too, since they use up a number as well. Its digits are
        // therefore those of the highest number in the document.
        std::uint32_t numbered = 0;
        Range x, y;
        double zMagnitude = 0.0;
        double kMagnitude = 0.0;
        bool kSpecial = false;
        std::int64_t receiverLow = 0, receiverHigh = 0, dipoleLow = 0, dipoleHigh = 0;
        // The smallest X or Y magnitude other than zero.
        double smallest = std::numeric_limits<double>::infinity();
    };

    PointSurvey surveyPoints() const
    {
        PointSurvey s;
        if (grid.getKelverCount() == 0 || grid.getDipoleCount() == 0)
            return s;
        const PlacedPairs pairs(grid);
        const GridExtent extent = GridExtent::of(grid);
        // Each block gathers into a survey of its own, and the loop below joins them. Sums, minima
        // and maxima come out the same however the pairs are cut into blocks.
        const std::vector<PointSurvey> parts = partsOverPairs<PointSurvey>(pairs, [&](PointSurvey& part,
                                                                                      std::uint64_t pair) {
            const Kelver& receiver = pairs.receiverOf(pair);
            const CurrentDipole& dipole = pairs.dipoleOf(pair);
            for (int channel = 1; channel <= 2; ++channel) {
                ++part.numbered;
                if (!electrodesPlaced(channel, receiver, dipole))
                    continue;
                const MeasurePoint::Values v = MeasurePoint::compute(channel, receiver, dipole, extent);
                const double x = v.point.x, y = v.point.y, z = v.point.z;
                ++part.placed;
                // Otherwise lowest stays 0 and so does the offset, which makes the document a flat
                // one.
                if (withElevation == 1)
                    takeLowest(part.lowest, z);
                if (survey.target.contains(x, y, z))
                    ++part.inside;
                part.x.add(x);
                part.y.add(y);
                // Zero is left out: it is written as a single digit and says nothing about the
                // leading zeros or the exponent that small values need.
                for (const double a : {std::fabs(x), std::fabs(y)})
                    if (a > 0.0)
                        part.smallest = std::min(part.smallest, a);
                part.zMagnitude = std::max(part.zMagnitude, std::fabs(z));
                // An infinite or NaN k has no digits to count and would spoil the maximum, so it
                // is only noted and patternWidth() makes room for its text.
                if (std::isfinite(v.k))
                    part.kMagnitude = std::max(part.kMagnitude, std::fabs(v.k));
                else
                    part.kSpecial = true;
                part.receiverLow = std::min<std::int64_t>(part.receiverLow, receiver.getId());
                part.receiverHigh = std::max<std::int64_t>(part.receiverHigh, receiver.getId());
                part.dipoleLow = std::min<std::int64_t>(part.dipoleLow, dipole.getId());
                part.dipoleHigh = std::max<std::int64_t>(part.dipoleHigh, dipole.getId());
            }
        });
        for (const PointSurvey& part : parts) {
            s.numbered += part.numbered;
            s.placed += part.placed;
            s.inside += part.inside;
            takeLowest(s.lowest, static_cast<double>(part.lowest));
            // A block without a placed point still has its inverted range, and adding its low end,
            // +infinity, would make the joined high end infinite.
            if (part.placed > 0) {
                s.x.add(part.x.low);
                s.x.add(part.x.high);
                s.y.add(part.y.low);
                s.y.add(part.y.high);
            }
            s.smallest = std::min(s.smallest, part.smallest);
            s.zMagnitude = std::max(s.zMagnitude, part.zMagnitude);
            s.kMagnitude = std::max(s.kMagnitude, part.kMagnitude);
            s.kSpecial = s.kSpecial || part.kSpecial;
            s.receiverLow = std::min(s.receiverLow, part.receiverLow);
            s.receiverHigh = std::max(s.receiverHigh, part.receiverHigh);
            s.dipoleLow = std::min(s.dipoleLow, part.dipoleLow);
            s.dipoleHigh = std::max(s.dipoleHigh, part.dipoleHigh);
        }
        return s;
    }

    // The report points at their widest: a point of one-digit fields is written and measured, and
    // each field is then counted at its widest instead.
    std::uint64_t reportPointsBound(const PointSurvey& s)
    {
        // Without a placed point the ranges are still inverted, and the arithmetic below would run
        // on infinities.
        if (s.placed == 0)
            return 0;
        const std::uint64_t before = out.size();
        appendReportPoint({false, 0, 0, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
        const std::uint64_t plain = out.size() - before;
        appendReportPoint({true, 0, 0, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
        // The sink has grown by one plain and one inside sample. Taking the plain length off twice
        // leaves what the longer style name and the extra sentence add.
        const std::uint64_t insideExtra = out.size() - before - 2 * plain;
        // The sample's fields: "0" for the number, both ids, X and Y; "0.0" for the report and
        // rho; "0.000000" for the three coordinates.
        const std::uint64_t sampleFields = 5 * 1 + 2 * 3 + 3 * 8;
        // 15 significant digits and a point, with the zeros a fraction needs; below 1E-4 the
        // exponent form ("1.23456789012345E-5").
        const double least = s.smallest;
        // The smallest coordinate decides, as it has the most leading zeros. From 1 up, 15 digits
        // and a point make 16; from 0.1 up the leading 0 makes 17; down to 0.0001 up to three
        // zeros after the point make 20. Below that the exponent form takes 15 digits, the point
        // and up to five characters such as E-300, which makes 21.
        const std::uint64_t generalDigits = least >= 1 ? 16 : least >= 0.1 ? 17 : least >= 1e-4 ? 20 : 21;
        const std::uint64_t generalWidth = generalDigits + (s.x.low < 0 || s.y.low < 0 ? 1 : 0);
        // An offset plus a z cannot exceed the sum of their magnitudes. The 1 added to its width
        // below is for a minus sign.
        const double altitudeMagnitude = std::fabs(static_cast<double>(offset)) + s.zMagnitude;
        const std::uint64_t widest =
            std::to_string(s.numbered).size() + idWidth(s.receiverLow, s.receiverHigh) +
            idWidth(s.dipoleLow, s.dipoleHigh) + 2 * generalWidth + patternWidth(s.zMagnitude, false) +
            patternWidth(s.kMagnitude, s.kSpecial) + coordinateWidthOfPoints(s) +
            cprintf::fixed(altitudeMagnitude, 6).size() + 1;
        // The sample contains the characters of its own fields, so the subtraction comes first and
        // the unsigned value does not pass below zero.
        const std::uint64_t perPoint = plain - sampleFields + widest;
        // The two samples are not part of the document.
        return s.placed * perPoint + s.inside * insideExtra - (out.size() - before);
    }

    // Longitude and latitude of the report points at their widest.
    std::size_t coordinateWidthOfPoints(const PointSurvey& s)
    {
        // Adds no commas, unlike coordinateWidth, because the measured sample already contains
        // them. Needs at least one placed point, or the ranges would not be finite.
        Range longitudes;
        Range latitudes;
        for (const double fx : {0.0, 0.5, 1.0}) {
            for (const double fy : {0.0, 0.5, 1.0}) {
                toLatLong(s.x.low + fx * (s.x.high - s.x.low), s.y.low + fy * (s.y.high - s.y.low));
                longitudes.add(longitude);
                latitudes.add(latitude);
            }
        }
        return fixedWidth(longitudes.widened(180.0)) + fixedWidth(latitudes.widened(90.0));
    }

    // One grid-line document: heads and tails as written, the tuples at coordinateWidth.
    std::uint64_t gridLinesBound(const char* documentName, bool xLines, bool top)
    {
        appendLinesHead(documentName);
        const std::int32_t lines = (xLines ? grid.getSizeX() : grid.getSizeY()) - 1;
        const std::int32_t points = (xLines ? grid.getSizeY() : grid.getSizeX()) - 1;
        const char axis = xLines ? 'X' : 'Y';
        // Longitude, latitude, the altitude ("0" or the offset) and the line end.
        const std::uint64_t tuple =
            coordinateWidth + (top ? cprintf::fixed(static_cast<double>(offset), 6).size() : 1) + 2;
        // A single node is written twice by writeGridLines() and so counts as two. With a
        // coordinateWidth of 20 a surface tuple takes 20 + 1 + 2 = 23 bytes, and a line of 11
        // nodes 253.
        const std::uint64_t tuples = points > 1 ? static_cast<std::uint64_t>(points) : 2;
        std::uint64_t counted = 0;
        // The test for points is needed here: the head and the tail do not depend on a loop over
        // the points, and a grid without nodes would otherwise count lines that the document does
        // not have.
        for (std::int32_t line = 0; line < lines && points > 0; ++line) {
            const std::string valueText =
                lineValue(static_cast<double>(line) * (xLines ? grid.getSpacingX() : grid.getSpacingY()));
            appendLineHead(axis, valueText, top);
            appendLineTail(axis, valueText);
            counted += tuples * tuple;
        }
        out += "</Document>\r\n";
        return counted;
    }

    const KmlSurvey& survey;
    const KelverGrid& grid;
    const GridFrame frame;
    const int withElevation;
    TextSink& out;
    ProgressTask& task;
    std::uint32_t labels = 0;
    std::size_t coordinateWidth = 0;
    // Reused by every report point.
    std::string description;
    NodeCache nodePlaces;
    std::size_t linesDone = 0;
    std::size_t linesTotal = 0;
    // Set at the start of write() and sizeBound(). Zero or more, since it is the negative of a
    // minimum that starts at zero and only falls.
    float offset = 0.0f;
    bool elevated = false;
    double latitude = 0.0;
    double longitude = 0.0;
};

} // namespace

QString kmlIconBase()
{
    // An empty text has two effects: appendHeader() refers to pictures beside the document, and
    // writeKml() with a path puts them there.
    return settingText(QStringLiteral("KmlIconBase"));
}

float kmlAltitudeOffset(const KelverGrid& grid, int withElevation)
{
    float offset = 0.0f;
    if (withElevation != 1 || grid.getKelverCount() == 0 || grid.getDipoleCount() == 0)
        return offset;
    // Only the report points the document places.
    const PlacedPairs pairs(grid);
    const GridExtent extent = GridExtent::of(grid);
    const std::vector<float> parts = partsOverPairs<float>(pairs, [&](float& lowest, std::uint64_t pair) {
        const Kelver& receiver = pairs.receiverOf(pair);
        const CurrentDipole& dipole = pairs.dipoleOf(pair);
        for (int channel = 1; channel <= 2; ++channel) {
            if (electrodesPlaced(channel, receiver, dipole))
                takeLowest(lowest, MeasurePoint::compute(channel, receiver, dipole, extent).point.z);
        }
    });
    for (const float lowest : parts)
        takeLowest(offset, static_cast<double>(lowest));
    // The minimum is zero or less, so the result is zero or more: points at z = -2.5 and -12 give
    // 12, the lift that brings the deepest one to the ground.
    return -offset;
}

void appendKmlTarget(std::string& out, const KelverGrid& grid, const Anomaly& target, bool showTarget,
                     float altitudeOffset)
{
    StringSink sink(out);
    appendKmlTarget(sink, grid, target, showTarget, altitudeOffset);
}

void appendKmlTarget(TextSink& out, const KelverGrid& grid, const Anomaly& target, bool showTarget,
                     float altitudeOffset)
{
    const int visibility = showTarget ? 1 : 0;
    const bool raised = !isZero(altitudeOffset);
    const double x0 = target.getX();
    const double y0 = target.getY();
    const double x1 = target.getX() + target.getWidth();
    const double y1 = target.getY() + target.getHeight();
    // The top and the depth are counted downwards: with an offset of 20, a top of 5 and a depth of
    // 10 the box reaches from altitude 15 down to 5.
    const double upper = static_cast<double>(altitudeOffset) - target.getTop();
    const double lower = upper - target.getDepth();
    double latitude = 0.0;
    double longitude = 0.0;
    const auto tuple = [&](double x, double y, double altitude) {
        grid.localToLatLong(x, y, latitude, longitude);
        appendf(out, "%f,%f,%f\r\n", {longitude, latitude, altitude});
    };
    const auto head = [&](const char* face) {
        appendf(out, "\r\n<Placemark>\r\n<styleUrl>#TargetLine</styleUrl>\r\n<name>%s</name>\r\n"
                     "<visibility>%d</visibility>\r\n",
                {face, visibility});
    };
    const char* polygonEnd = "</coordinates>\r\n</LinearRing>\r\n</outerBoundaryIs>\r\n</Polygon>\r\n</Placemark>";

    out += "<Document>\r\n\t<name>Target</name>\r\n    <visibility>1</visibility>\r\n            ";
    head("Target Top");
    // The opening text of either form ends with the first corner, so that one is converted here.
    // The four tuples after it go round the face and back to this corner, as a KML ring has to end
    // where it began.
    grid.localToLatLong(x0, y0, latitude, longitude);
    const double height = raised ? upper : 0.0;
    if (raised) {
        appendf(out,
                "<Polygon>\r\n<tessellate>0</tessellate>\r\n<extrude>0</extrude>\r\n"
                "<altitudeMode>relativeToGround</altitudeMode>\r\n<outerBoundaryIs>\r\n<LinearRing>\r\n"
                "<coordinates>%f,%f,%f\r\n",
                {longitude, latitude, upper});
    } else {
        appendf(out,
                "<Polygon>\r\n<tessellate>0</tessellate>\r\n<extrude>1</extrude>\r\n<outerBoundaryIs>\r\n"
                "<LinearRing>\r\n<coordinates>%f,%f,0\r\n",
                {longitude, latitude});
    }
    tuple(x1, y0, height);
    tuple(x1, y1, height);
    tuple(x0, y1, height);
    tuple(x0, y0, height);
    out += polygonEnd;

    if (raised) {
        struct Corner {
            double x, y;
        };
        // The corners go round the box. The walls named North and South lie along y0 and y1, those
        // named West and East along x0 and x1.
        const Corner a{x0, y0}, b{x1, y0}, c{x1, y1}, d{x0, y1};
        struct Wall {
            const char* name;
            Corner first, second;
        };
        // Each ring: first corner up, first down, second down, second up, first up again.
        const Wall walls[] = {{"Target South", d, c}, {"Target East", c, b}, {"Target North", a, b},
                              {"Target West", a, d}};
        for (const Wall& w : walls) {
            head(w.name);
            out += "<Polygon>\r\n<tessellate>0</tessellate>\r\n<extrude>0</extrude>\r\n"
                   "<altitudeMode>relativeToGround</altitudeMode>\r\n<outerBoundaryIs>\r\n<LinearRing>\r\n"
                   "<coordinates>\r\n";
            tuple(w.first.x, w.first.y, upper);
            tuple(w.first.x, w.first.y, lower);
            tuple(w.second.x, w.second.y, lower);
            tuple(w.second.x, w.second.y, upper);
            tuple(w.first.x, w.first.y, upper);
            out += polygonEnd;
        }
    }
    out += "</Document>\r\n";
}

bool writeKmlDocument(TextSink& out, const KmlSurvey& survey, int withElevation, ProgressSink* progress)
{
    ProgressTask task(progress, QStringLiteral("Writing the KML document..."));
    try {
        // Only Stopped becomes false. Exceptions of the conversions pass on to the caller, and
        // then neither flush() nor finish() is reached.
        KmlDocument(survey, withElevation, out, task).write();
    } catch (const Stopped&) {
        return false;
    }
    // The sink may still fail on its last bytes, so the result is known only after this, and
    // finish() is called for a whole document alone.
    if (!out.flush())
        return false;
    task.finish();
    return true;
}

namespace {

// Counts what it is given and keeps none of it.
class CountingSink final : public TextSink {
public:
    CountingSink() : TextSink(4096) {}

private:
    // Accepts whatever comes, so that the count runs to its end; sizeBound() uses only the size
    // that the base class reports.
    bool take(const char*, std::size_t) override { return true; }
};

} // namespace

KmlSizeBound kmlDocumentSize(const KmlSurvey& survey, int withElevation)
{
    CountingSink counter;
    ProgressTask quiet(nullptr, QString());
    return KmlDocument(survey, withElevation, counter, quiet).sizeBound();
}

std::uint64_t kmlDocumentSizeBound(const KmlSurvey& survey, int withElevation)
{
    return kmlDocumentSize(survey, withElevation).bytes;
}

std::string buildKmlDocument(const KmlSurvey& survey, int withElevation)
{
    std::string out;
    {
        // The inner block ends the sink's life before the string is returned. Without it the sink
        // would be destroyed after the return value is made, and anything it still added to the
        // string would be lost.
        StringSink sink(out);
        writeKmlDocument(sink, survey, withElevation);
    }
    return out;
}

QString largeKmlQuestion(const KmlSizeBound& size)
{
    // A part is named when it makes a third of the document or more; the larger one at least.
    const bool lines = size.gridLineBytes * 3 >= size.bytes || size.gridLineBytes >= size.reportPointBytes;
    // With 50 MB of lines and 38 MB of points in 90 MB both parts are named; with 10 MB of lines
    // and 79 MB of points only the points are. The second halves of the two conditions are each
    // other's opposite, a tie going to the lines, so at least one part is named in every case.
    const bool points = size.reportPointBytes * 3 >= size.bytes || size.reportPointBytes > size.gridLineBytes;
    const QString why = lines && points ? QStringLiteral("its grid lines list every node and it lists every report point")
                        : points        ? QStringLiteral("it lists every report point")
                                        : QStringLiteral("its grid lines list every node");
    return QStringLiteral("The KML document of this survey will take about %1, as %2. Write it?")
        .arg(byteSizeText(size.bytes), why);
}

const QStringList& kmlIconFiles()
{
    // Repeats the file names of the icon styles above. A new style with a picture of its own needs
    // its file here too, or the document refers to one that is neither written nor counted.
    static const QStringList files{QStringLiteral("report.png"),  QStringLiteral("target.png"),
                                   QStringLiteral("kr.png"),      QStringLiteral("caonly.png"),
                                   QStringLiteral("cacb.png"),    QStringLiteral("horizontal.png"),
                                   QStringLiteral("vertical.png")};
    return files;
}

std::vector<std::uint64_t> kmlIconSizes()
{
    // Has to come before the first look at a ":/kml/" path. writeKmlIcons() does the same, as
    // either of the two may be called first.
    registerKmlIcons();
    std::vector<std::uint64_t> sizes;
    for (const QString& name : kmlIconFiles())
        sizes.push_back(
            static_cast<std::uint64_t>(std::max<qint64>(0, QFileInfo(QStringLiteral(":/kml/") + name).size())));
    return sizes;
}

QString writeKmlIcons(const QString& folder)
{
    registerKmlIcons();
    const QString images = QDir(folder).filePath(QStringLiteral("image"));
    if (!QDir().mkpath(images))
        return QStringLiteral("Cannot create folder \"%1\".").arg(QDir::toNativeSeparators(images));
    for (const QString& name : kmlIconFiles()) {
        QFile icon(QStringLiteral(":/kml/") + name);
        if (!icon.open(QIODevice::ReadOnly))
            return QStringLiteral("The icon \"%1\" is missing from the program.").arg(name);
        const QByteArray bytes = icon.readAll();
        // The first failure ends the loop with its message; the pictures written before it stay in
        // the folder.
        const QString error = writeFileAtomically(QDir(images).filePath(name),
                                                  std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

bool writeKml(AtomicFile& file, const KmlSurvey& survey, int withElevation, ProgressSink* progress)
{
    return streamToFile(file, [&](TextSink& out) { return writeKmlDocument(out, survey, withElevation, progress); });
}

WriteOutcome writeKml(const QString& path, const KmlSurvey& survey, int withElevation, ProgressSink* progress)
{
    const QString error = streamToFile(
        path, [&](TextSink& out) { return writeKmlDocument(out, survey, withElevation, progress); });
    // Two cases end here: a document that was not written, failed or cancelled, and one whose
    // icons come from iconBase, so that no pictures have to be put beside it.
    if (!error.isEmpty() || !survey.iconBase.isEmpty())
        return WriteOutcome::ofFile(path, error, progress && progress->cancelled());
    // The folder has to be the document's own, because the document names its pictures relative to
    // itself, from "./image/".
    const QString icons = writeKmlIcons(QFileInfo(path).absolutePath());
    if (icons.isEmpty())
        return WriteOutcome::of({path});
    // The document stands; only its pictures are missing.
    WriteOutcome outcome = WriteOutcome::failed(icons);
    // The path is entered although the outcome is a failure, so that the caller still learns which
    // file was written.
    outcome.files = {path};
    return outcome;
}

KmlViewFile::KmlViewFile(const KmlSurvey& survey, int withElevation, const QString& folder)
    : survey(survey), withElevation(withElevation), folder(folder),
      file(QDir(folder).filePath(QStringLiteral("Position.kml")))
{
    // An exception from measuring the survey is kept as text and does not leave the constructor.
    // write() then reports it as a failure before anything is written.
    try {
        bound = kmlDocumentSize(survey, withElevation);
    } catch (const std::exception& e) {
        sizeError = QString::fromUtf8(e.what());
    }
}

WriteOutcome KmlViewFile::write(ProgressSink* progress) const
{
    if (!sizeError.isEmpty())
        return WriteOutcome::failed(sizeError, file);
    try {
        // One size for each file to be written: the document at its widest, then the icons, but
        // only when they go beside it.
        std::vector<std::uint64_t> sizes{bound.bytes};
        if (survey.iconBase.isEmpty()) {
            const std::vector<std::uint64_t> icons = kmlIconSizes();
            sizes.insert(sizes.end(), icons.begin(), icons.end());
        }
        const DiskRoom room = diskRoomFor(folder, sizes);
        if (!room.fits())
            return WriteOutcome::noRoom(QStringLiteral("\"%1\" cannot be written: it needs %2.")
                                            .arg(QDir::toNativeSeparators(file), room.shortfallText(folder)),
                                        room);
        return writeKml(file, survey, withElevation, progress);
    } catch (const std::exception& e) {
        // Turns an exception of the conversions, which writeKml() lets through, into an outcome,
        // so that the caller has a single way to learn of a failure.
        return WriteOutcome::ofFile(file, QString::fromUtf8(e.what()), progress && progress->cancelled());
    }
}
