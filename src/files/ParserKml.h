#pragma once

#include "files/ReadOutcome.h"
#include "model/Cube.h"
#include "platform/process/ProgressSink.h"

#include <QString>

#include <tinyxml2.h>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The metric offset of an electrode at infinity; a record with this x is the remote CB of a pole.
inline constexpr double remoteElectrodeMetres = 99999999.0;

// One electrode read from a placemark: holder id, electrode number (1 to 3 for P1 to P3; 1 CA,
// 2 CB), the offsets of its description in metres (each rounded up to a whole number), and the
// position of its point.
struct ElectrodePositionRecord {
    ElectrodePositionRecord() = default;
    ElectrodePositionRecord(std::int32_t id, std::int32_t electrode, double x, double y, double latitude,
                            double longitude)
        : id(id), electrode(electrode), x(x), y(y), latitude(latitude), longitude(longitude)
    {
    }
    bool isRemote() const { return x == remoteElectrodeMetres; }
    bool operator==(const ElectrodePositionRecord&) const = default;

    std::int32_t id = 0;
    std::int32_t electrode = 0;
    double x = 0;
    double y = 0;
    double latitude = 0;
    double longitude = 0;
};

// (holder id, electrode number), ordered by id, then by number.
using ElectrodeKey = std::pair<std::int32_t, std::int32_t>;
using ElectrodeRecords = std::map<ElectrodeKey, ElectrodePositionRecord>;

// Target faces by index: 0 "Target Top", 1 "Target South", 2 "Target East", 3 "Target North",
// 4 "Target West"; each point holds latitude, longitude and altitude in x, y, z.
using TargetFaces = std::map<std::int32_t, std::vector<Vec3>>;

// What one "Surface Grid X" or "Surface Grid Y" document gave.
struct KmlGridLine {
    bool present = false;
    // Nodes along the line: the tuples of its first placemark (one per node in the writer's form).
    std::int32_t count = 0;
    double firstLatitude = 0;
    double firstLongitude = 0;
    // The line's last node; equal to the first for a line of one node.
    double lastLatitude = 0;
    double lastLongitude = 0;
    // The first and last node were read. The X line's must read; the Y line's tuples are only
    // counted, and its ends serve only when they read.
    bool positioned = false;
    // The second line's position minus the first's; absent with a single line.
    std::optional<float> spacing;
};

// A KML survey document read whole; nothing of the survey has been touched yet.
struct KmlReading {
    // The root has a "Document" child; without one nothing else is read.
    bool hasSurveyDocument = false;
    std::string gridName;
    KmlGridLine gridX;
    KmlGridLine gridY;
    ElectrodeRecords kelverElectrodes;
    ElectrodeRecords currentElectrodes;
    TargetFaces targetFaces;
    // The "Target" document's own visibility, when it has one.
    std::optional<bool> showTarget;
    // Every position the grid's origin must be moved back for, in document order: the points of
    // every target placemark and every electrode but the remote CB of a pole.
    std::vector<std::pair<double, double>> fitPoints;
};

// A file the reader refuses: malformed text, a number out of range, a grid it cannot build.
class KmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user stopped the reading.
class KmlCancelled : public std::exception {
};

// The KML reader: loads a KML survey document as the program's own export writes it and reads it
// whole into a KmlReading, checked; placing what it read on a grid is the session's. Made for one
// file. The document is held as text beside a list of the elements it reads; tinyxml2 parses one
// of those at a time.
class ParserKml {
public:
    // Largest file loaded.
    static constexpr std::uint64_t maxFileSize = 256ull * 1024ull * 1024ull;
    // Grid node counts along an axis.
    static constexpr std::int32_t maxNodes = 9999;
    // Tags, texts and attributes a loaded text may hold, counted from above by its '<' and '='.
    // Kept from when the whole document became one tree (about 130 bytes a node, near 2 GB), so
    // that the same files load. The program's document of a survey of 400,000 measure points
    // holds about 9.7 million.
    static constexpr std::uint64_t maxMarkup = 16'000'000;
    // Attributes of one tag; the program writes at most four.
    static constexpr std::size_t maxAttributes = 16;
    // Polygons of the target and the pieces of one polygon's coordinates; the program writes five
    // faces of five tuples, one a line.
    static constexpr std::size_t maxTargetPolygons = 16;
    static constexpr std::size_t maxPolygonTuples = 16;

    // `decimalSeparator`: the user's, accepted in names and descriptions when "." does not read.
    explicit ParserKml(char decimalSeparator = '.');
    ParserKml(const ParserKml&) = delete;
    ParserKml& operator=(const ParserKml&) = delete;

    // A regular file under maxFileSize that is well-formed XML within maxMarkup and maxAttributes;
    // false otherwise ("Error load xml file"), loadError() then says why. A named pipe or a device
    // is refused at once.
    bool loadFile(const QString& path);
    bool loadText(std::string_view text);
    // Why the last load failed: the file (empty, missing, not readable, too large) or its XML, with
    // the line where it went wrong. Empty after a load that succeeded.
    const std::string& loadError() const { return loadProblem; }
    // Why the text is past the parser's bounds: more than maxMarkup '<' and '=' together, or a tag
    // of more than maxAttributes attributes; empty when it is within them.
    static std::string markupProblem(std::string_view text);

    // Loading and reading report their steps to `progress` and stop when it is cancelled: a load
    // then fails with cancelled() true, a reading throws KmlCancelled.
    void setProgress(ProgressTask* progress) { task = progress; }
    bool cancelled() const { return task != nullptr && task->cancelled(); }

    // Reads the loaded document into reading(). Throws KmlError for anything malformed.
    void readKml();
    const KmlReading& reading() const { return read; }

    // Loads and reads a whole file: the reading, or the system's text and why ("Error load xml file"
    // for a file that does not load, " File Error " for a malformed document). `progress` shows the
    // reading, "Reading the KML file...", and may stop it (Cancelled).
    static ReadOutcome<KmlReading> readFile(const QString& path, char decimalSeparator,
                                            ProgressSink* progress = nullptr);

    // The file's grid orientation: the bearing of the grid's -Y axis measured on the X line from
    // its first node to its last (the Y line's when the X line has one node), whole degrees in
    // [0, 360). Nullopt without a usable line.
    static std::optional<double> orientationOf(const KmlReading& reading);
    // An angle in degrees as an orientation is compared: in [0, 360).
    static double foldDegrees(double angle);
    // Initial great-circle bearing from point 1 to point 2 on a sphere (degrees in), clockwise from
    // north in [0, 360): due south 180, a point to itself 0; longitudes are not wrapped first.
    static double getBearing(double latitude1, double longitude1, double latitude2, double longitude2);

    // The points of a coordinates text: tuples of exactly three fields (longitude, latitude,
    // altitude) give Vec3(latitude, longitude, altitude); other tuples are skipped. Throws KmlError
    // for more than maxPolygonTuples pieces, a field that is no number or a position off the globe.
    static std::vector<Vec3> parseCoordinates(const char* text);

    // --- The text rules of the grid lines (public for their tests) ------------------------
    // The line feed, or the blank when the text holds at least as many blanks as line feeds.
    static char separatorOf(std::string_view list);
    // Cut at every separator, empty pieces kept; an empty text gives none.
    static std::vector<std::string_view> split(std::string_view text, char separator);
    // Up to and including the first separator, trimmed; empty without a separator.
    static std::string_view firstTuple(std::string_view list, char separator);
    // Without its leading and trailing characters of code 32 or less.
    static std::string_view trim(std::string_view text);
    // A decimal number: blanks, a sign, digits with a fraction after ".", an exponent, blanks;
    // finite. Nullopt for anything else.
    static std::optional<double> readNumber(std::string_view text);
    // The same, then with the user's separator in place of "." when that does not read.
    std::optional<double> readUserNumber(std::string_view text) const;
    // A decimal integer in the int32 range, blanks around it allowed.
    static std::optional<std::int32_t> readInteger(std::string_view text);
    // The document's grid name as valid UTF-8, for SurveyGridParameters::setName to store.
    static std::string gridNameField(std::string_view name);
    // Metres a position read from the file may lie off its place: six decimals of a degree are
    // about 0.1 m, and the origin is read with the same precision.
    static constexpr double positionTolerance = 0.25;

private:
    // A child document of the top document the reader reads, by the text of its first "name".
    struct Section {
        enum class Kind { GridX, GridY, Target, KelverElectrodes, CurrentElectrodes, Other };
        Kind kind;
        // Just past its start tag.
        std::size_t content;
    };
    bool scanDocument();
    // The element between these offsets of the text, parsed alone; valid until the next parse.
    const tinyxml2::XMLElement* parseElement(std::size_t begin, std::size_t end);
    // Reports how far the work has got and stops it when the user asked to.
    void checkpoint(std::size_t position);
    void readGridLine(const Section& section, KmlGridLine& line);
    void readTarget(const Section& section);
    void readElectrodes(const Section& section, bool current);
    ElectrodePositionRecord readElectrode(const tinyxml2::XMLElement* placemark, std::int32_t electrode) const;
    double descriptionNumber(std::string_view description, std::string_view start, std::string_view end) const;

    char decimalSeparator;
    std::string loadProblem;
    // The loaded text, its elements found by the scan of loadText(); each element the reading needs
    // is parsed on its own, so no tree of the whole document is ever built.
    std::string text;
    tinyxml2::XMLDocument fragment;
    bool hasTopDocument = false;
    // The first "name" child of the top document, from its '<' to past its end tag.
    std::optional<std::pair<std::size_t, std::size_t>> gridNameElement;
    std::vector<Section> sections;
    ProgressTask* task = nullptr;
    std::size_t nextCheckpoint = 0;
    KmlReading read;
};
