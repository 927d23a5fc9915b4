// The KML reader: loading a KML survey document and reading it whole into a checked KmlReading.
#include "files/ParserKml.h"

#include "files/KmlText.h"
#include "files/SurveyFile.h"
#include "model/Geodesy.h"
#include "model/GridCell.h"
#include "platform/text/TextRead.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <tuple>

namespace {

using tinyxml2::XMLElement;

// A null element and an element without leading text both give an empty view, so callers can chain
// lookups without checking each step. The view points into the parsed fragment and dies with the
// next parseElement() or Clear(): copy the text or finish with it before then.
std::string_view textOf(const XMLElement* element)
{
    if (element == nullptr)
        return {};
    const char* text = element->GetText();
    return text == nullptr ? std::string_view() : std::string_view(text);
}

// The text of the first child of that name. A missing parent, a missing child and an empty child
// all look the same to the caller: an empty view.
std::string_view childText(const XMLElement* element, const char* name)
{
    return element == nullptr ? std::string_view() : textOf(element->FirstChildElement(name));
}

// For error messages: a text past 40 bytes is cut there and marked with "...", so a broken
// coordinate list of megabytes does not end up whole in the message. The cut counts bytes, not
// characters.
std::string quoted(std::string_view text)
{
    constexpr std::size_t shown = 40;
    std::string out = "\"";
    out += text.substr(0, shown);
    if (text.size() > shown)
        out += "...";
    return out + "\"";
}

// The one way out for content that cannot be read. Being [[noreturn]], it lets callers use an
// optional's value right after the check that calls it.
[[noreturn]] void fail(const std::string& what)
{
    throw KmlError(what);
}

void checkPosition(double latitude, double longitude, std::string_view where)
{
    // Written as a negated "inside" test so that a NaN, for which each comparison is false, is
    // refused too. The limits themselves, such as latitude 90 or longitude -180, are accepted.
    if (!(latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0))
        fail("position off the globe in " + std::string(where));
}

// Face index of a target placemark name, -1 for any other.
std::int32_t faceIndex(std::string_view name)
{
    // The position in this array is the face index: "Target Top" is 0 and "Target West" is 4.
    // Reordering the names would renumber the keys of targetFaces. The match is exact, case and
    // blanks included.
    static constexpr std::string_view faces[] = {"Target Top", "Target South", "Target East", "Target North",
                                                 "Target West"};
    for (std::int32_t i = 0; i < 5; ++i) {
        if (name == faces[i])
            return i;
    }
    return -1;
}

// Leading white space, a sign, digits up to the first other character; no digits give 0.
long lenientInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32)
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Digits beyond the ninth are passed over instead of added: 99999999 still takes one more
        // digit and gives at most 999999999, which fits even a 32-bit long. The result is then no
        // longer the written number, but it stays nonzero, and readTarget() only asks for that.
        if (value < 100000000)
            value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// The tuples of a line, trimmed, empty ones left out.
std::pair<std::string_view, std::string_view> firstAndLastTuple(std::string_view list, char separator)
{
    std::string_view first;
    std::string_view last;
    for (std::string_view piece : ParserKml::split(list, separator)) {
        const std::string_view t = ParserKml::trim(piece);
        if (t.empty())
            continue;
        // An empty view stands for "none yet", which works because empty pieces were skipped
        // above. A list with a single tuple gives it as both first and last; a list with none
        // gives two empty views.
        if (first.empty())
            first = t;
        last = t;
    }
    return {first, last};
}

// Pieces split() would cut the text into, counted without cutting it.
std::size_t pieceCount(std::string_view text, char separator)
{
    // Must agree with split(), for the limits are tested on this count before the cutting: "a b "
    // has two blanks and gives 3 pieces, the last one empty, while an empty text gives 0 and not
    // 1.
    return text.empty() ? 0 : static_cast<std::size_t>(std::count(text.begin(), text.end(), separator)) + 1;
}

// Latitude and longitude of a grid-line tuple of exactly three fields, the first two numbers.
std::optional<std::pair<double, double>> lineTuple(std::string_view tuple)
{
    // Counted first: a tuple of a million commas is no reason for a million pieces.
    if (pieceCount(tuple, ',') != 3)
        return std::nullopt;
    const auto parts = ParserKml::split(tuple, ',');
    // KML writes longitude first, so field 1 is the latitude and field 0 the longitude. The third
    // field has to be there but is not read: "7.5,46.2,abc" passes as latitude 46.2, longitude
    // 7.5.
    const auto lat = ParserKml::readNumber(ParserKml::trim(parts[1]));
    const auto lon = ParserKml::readNumber(ParserKml::trim(parts[0]));
    if (!lat || !lon)
        return std::nullopt;
    return std::pair(*lat, *lon);
}

// The strict reading, used for the X line: a tuple that is malformed or off the globe ends the
// whole reading with an error that names `where`.
void readLineTuple(std::string_view tuple, double& latitude, double& longitude, std::string_view where)
{
    const auto position = lineTuple(tuple);
    if (!position)
        fail("malformed coordinates " + quoted(tuple) + " in " + std::string(where));
    std::tie(latitude, longitude) = *position;
    checkPosition(latitude, longitude, where);
}

// The same, without refusing anything: false for a tuple readLineTuple() refuses.
bool readsAsLineTuple(std::string_view tuple, double& latitude, double& longitude)
{
    // The outputs are written only after both the form and the range have passed, so a false
    // leaves the caller's values as they were. The range test repeats the limits of
    // checkPosition() and has to change along with it.
    const auto position = lineTuple(tuple);
    if (!position)
        return false;
    const auto [lat, lon] = *position;
    if (!(lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0))
        return false;
    std::tie(latitude, longitude) = *position;
    return true;
}

} // namespace

// Both settings of the fragment matter to the text rules. Entity processing turns an escaped
// "&lt;br" into the "<br" that descriptionNumber() looks for. Preserved white space keeps the line
// feeds that may separate tuples and the three blanks in the "m   Y" mark; collapsed to one blank,
// that mark would not be found.
ParserKml::ParserKml(char decimalSeparator)
    : decimalSeparator(decimalSeparator), fragment(true, tinyxml2::PRESERVE_WHITESPACE)
{
}

// Loading only scans the text and notes where the parts lie; readKml() reads the values
// afterwards. False leaves the reason in loadProblem, also for a reading stopped from the progress
// sink, which comes back as a refusal by scanDocument().
bool ParserKml::loadFile(const QString& path)
{
    loadProblem.clear();
    // Judged on the opened file: a pipe or a device swapped in after a check by name never blocks.
    WholeFileRead file =
        readRegularFile(QFile::encodeName(path).toStdString(), static_cast<std::size_t>(maxFileSize) - 1);
    switch (file.status) {
    case WholeFileRead::Status::Read:
        break;
    case WholeFileRead::Status::Missing:
        loadProblem = "the file does not exist";
        return false;
    case WholeFileRead::Status::NotRegular:
        loadProblem = "it is not a regular file";
        return false;
    case WholeFileRead::Status::TooLarge:
        loadProblem = "the file is larger than the " + std::to_string(maxFileSize >> 20) + " MB a KML file may take";
        return false;
    case WholeFileRead::Status::Failed:
        loadProblem = "the file cannot be read: " + file.error;
        return false;
    }
    read = KmlReading();
    // The parser keeps the text for as long as it reads: gridNameElement and the sections are
    // offsets into it, and readKml() goes back to it for each element.
    text = std::move(file.text);
    return scanDocument();
}

// The text is copied, so the caller's buffer may go once this returns. Unlike loadFile(), it tests
// no size here; the markup limits of scanDocument() still apply.
bool ParserKml::loadText(std::string_view given)
{
    loadProblem.clear();
    read = KmlReading();
    text.assign(given);
    return scanDocument();
}

// One pass over the text that builds no tree: it notes the extent of the grid's name and, per
// section of interest, its kind and where its content starts. Only the short "name" elements go
// through tinyxml2 here, so memory does not grow to a node for each tag of a large file. What is
// noted are offsets, so the text must not change before readKml().
bool ParserKml::scanDocument()
{
    hasTopDocument = false;
    gridNameElement.reset();
    sections.clear();
    nextCheckpoint = 0;
    // Returns false so that a caller can write "return refuse(...)". It takes the reason by value,
    // and swapping with a new string gives the memory back, which clear() need not do.
    const auto refuse = [this](std::string why) {
        loadProblem = std::move(why);
        // Nothing of a refused text is kept.
        std::string().swap(text);
        sections.clear();
        hasTopDocument = false;
        gridNameElement.reset();
        return false;
    };
    // Where the XML went wrong, by its line as an editor shows it.
    const auto xmlError = [this](const std::string& what, std::size_t at) {
        const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
        return "XML error at line " + std::to_string(line) + ": " + what;
    };
    if (text.empty())
        return refuse("the file is empty");
    // Comes before any XML work: it is a plain walk over the characters, and it turns away
    // documents whose number of tags or attributes would make the parsing slow or large.
    if (std::string problem = markupProblem(text); !problem.empty())
        return refuse(std::move(problem));
    // tinyxml2 read up to the first NUL; so do the scans, without each looking for it.
    text.resize(std::min(text.size(), text.find('\0')));

    // Where the reading looks: the root (the document's first element), its first "Document" (the
    // top document), that one's first "name", and every child of the top document from its first
    // "Document" on, named by the text of its own first "name".
    std::size_t roots = 0;
    bool inRoot = false;
    bool inTop = false;
    bool sectionsBegun = false;
    bool inSection = false;
    std::size_t sectionContent = 0;
    bool sectionNamed = false;
    Section::Kind sectionKind = Section::Kind::Other;
    std::size_t nameBegin = 0;
    bool inGridName = false;
    XmlScanner scanner(text);
    try {
        for (;;) {
            const XmlEvent e = scanner.next();
            if (e.kind == XmlEvent::Kind::Failed)
                return refuse(xmlError(scanner.failure(), scanner.failedAt()));
            if (e.kind == XmlEvent::Kind::Finished)
                break;
            // Throws KmlCancelled when the user has stopped the reading; the catch below turns
            // that into a refusal, so nothing half scanned remains.
            checkpoint(e.end);
            const bool start = e.kind == XmlEvent::Kind::Start;
            // The depth tells what an element is: 0 the root, 1 its children, 2 the children of
            // the top document, 3 the children of a section. Deeper events fall through all
            // branches. Only the first element at depth 0 counts as the root.
            if (e.depth == 0) {
                if (start)
                    inRoot = ++roots == 1;
                else
                    inRoot = false;
            } else if (e.depth == 1 && inRoot) {
                if (start && !hasTopDocument && e.name == "Document")
                    hasTopDocument = inTop = true;
                else if (!start)
                    inTop = false;
            } else if (e.depth == 2 && inTop) {
                if (start) {
                    if (!gridNameElement && !inGridName && e.name == "name") {
                        inGridName = true;
                        nameBegin = e.begin;
                    }
                    // Once the first "Document" has come, each later child of the top document
                    // opens a section whatever its tag. A "Placemark" before it is ignored; a
                    // "Folder" after it can still be a section if its name is a known one.
                    if (sectionsBegun || e.name == "Document") {
                        sectionsBegun = inSection = true;
                        sectionContent = e.end;
                        sectionNamed = false;
                        sectionKind = Section::Kind::Other;
                    }
                } else {
                    if (inGridName) {
                        gridNameElement.emplace(nameBegin, e.end);
                        inGridName = false;
                    }
                    // Recorded at the closing tag because the kind is not known earlier: the
                    // "name" may stand anywhere among the children. Sections of other names are
                    // dropped here, so the list holds only those that readKml() handles, in
                    // document order.
                    if (inSection && sectionKind != Section::Kind::Other)
                        sections.push_back({sectionKind, sectionContent});
                    inSection = false;
                }
            } else if (e.depth == 3 && inSection && !sectionNamed && e.name == "name") {
                if (start) {
                    nameBegin = e.begin;
                } else {
                    // Set by the first "name" whatever it says: a section named "Notes" and then
                    // "Target" stays Other. The comparisons below are exact, so "target" or a
                    // trailing blank does not match.
                    sectionNamed = true;
                    const std::string_view name = textOf(parseElement(nameBegin, e.end));
                    if (name == "Surface Grid X")
                        sectionKind = Section::Kind::GridX;
                    else if (name == "Surface Grid Y")
                        sectionKind = Section::Kind::GridY;
                    else if (name == "Target")
                        sectionKind = Section::Kind::Target;
                    else if (name == "Kelver electrodes")
                        sectionKind = Section::Kind::KelverElectrodes;
                    else if (name == "Current electrodes")
                        sectionKind = Section::Kind::CurrentElectrodes;
                }
            }
        }
    } catch (const KmlCancelled&) {
        return refuse("the reading was cancelled");
    } catch (const KmlError&) {
        // A name element tinyxml2 would not parse: the document would not have parsed either.
        return refuse(xmlError(fragment.ErrorStr(), nameBegin));
    }
    fragment.Clear();
    return true;
}

// Parses one element cut out of the text as a document of its own. The single fragment is reused,
// so each call invalidates the elements and text views of the call before. Callers must take what
// they need as numbers or copies before they parse the next element.
const XMLElement* ParserKml::parseElement(std::size_t begin, std::size_t end)
{
    fragment.Clear();
    if (fragment.Parse(text.data() + begin, end - begin) != tinyxml2::XML_SUCCESS)
        fail("an element of the document does not parse on its own");
    return fragment.FirstChildElement();
}

void ParserKml::checkpoint(std::size_t position)
{
    // Often enough for a Cancel to answer at once, seldom enough to cost nothing.
    constexpr std::size_t every = std::size_t(1) << 20;
    // Without a task this costs one comparison. Otherwise it acts at most once per 2^20 characters
    // of progress, so it may be called for each event or child. nextCheckpoint has to go back to 0
    // when a pass starts again at the beginning, as scanDocument() and readKml() do.
    if (task == nullptr || position < nextCheckpoint)
        return;
    nextCheckpoint = position + every;
    task->step(position, text.size());
    if (task->cancelled())
        throw KmlCancelled();
}

// Gives the reason to refuse the text, or an empty string. It first bounds the total of '<' and
// '=' and then the '=' of each tag. It judges no syntax: text that is not well formed is left to
// the scanner.
std::string ParserKml::markupProblem(std::string_view text)
{
    // tinyxml2 makes a node per tag and per text between tags, and one per attribute: each '<' and
    // each '=' stands for at most one.
    const auto markup = std::count(text.begin(), text.end(), '<') + std::count(text.begin(), text.end(), '=');
    if (static_cast<std::uint64_t>(markup) > maxMarkup)
        return "the document holds more than " + std::to_string(maxMarkup) + " tags and attributes";
    // Attributes per tag, walked the way tinyxml2 reads tags. It checks every new attribute against
    // all before it in its element, which takes the square of their number.
    std::size_t at = 0;
    // Moves `at` behind the closing mark, or to the end of the text if there is none, which ends
    // the walk. Without these skips, a '<' or '=' inside a comment or a CDATA block would be taken
    // for part of a tag.
    const auto skipPast = [&](std::size_t from, std::string_view end) {
        const std::size_t found = text.find(end, from);
        at = found == std::string_view::npos ? text.size() : found + end.size();
    };
    while ((at = text.find('<', at)) != std::string_view::npos) {
        // The order of the tests matters: "<!--" and "<![CDATA[" also begin with "<!", and the
        // general case would end them at the first '>', which may lie inside their content.
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<?")) {
            skipPast(at + 2, "?>");
        } else if (rest.starts_with("<!--")) {
            skipPast(at + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast(at + 9, "]]>");
        } else if (rest.starts_with("<!")) {
            skipPast(at + 2, ">");
        } else {
            std::size_t attributes = 0;
            ++at;
            while (at < text.size() && text[at] != '>') {
                const char c = text[at];
                // A '>' or '=' within quotes belongs to the value: in <a b="x=1>2"> the tag has
                // one attribute and ends at the last '>'. The value closes only at the same kind
                // of quote that opened it.
                if (c == '"' || c == '\'') {
                    // A value: skipped whole, whatever it holds.
                    const std::size_t close = text.find(c, at + 1);
                    if (close == std::string_view::npos)
                        return {}; // unterminated: the parser refuses it
                    at = close + 1;
                    continue;
                }
                if (c == '=' && ++attributes > maxAttributes)
                    return "a tag holds more than " + std::to_string(maxAttributes) + " attributes";
                ++at;
            }
        }
    }
    return {};
}

namespace {

// The child elements of an element the scan accepted, one at a time: name and extent.
class Children {
public:
    struct Child {
        std::string_view name;
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    // `content` is the offset just behind the parent's start tag, so the scanner meets the
    // children at depth 0. The text is not copied and must outlive this object and the names it
    // gives.
    Children(std::string_view text, std::size_t content) : scanner(text, content) {}
    std::optional<Child> next()
    {
        Child child;
        for (;;) {
            const XmlEvent e = scanner.next();
            // Both ends of the scan stop the listing in the same way. A child whose end was not
            // reached is not given.
            if (e.kind == XmlEvent::Kind::Finished || e.kind == XmlEvent::Kind::Failed)
                return std::nullopt;
            // Whatever lies inside a child is passed over, so the end seen at depth 0 belongs to
            // the start noted last, and begin to end covers the child with both its tags.
            if (e.depth != 0)
                continue;
            if (e.kind == XmlEvent::Kind::Start) {
                child.name = e.name;
                child.begin = e.begin;
            } else {
                child.end = e.end;
                return child;
            }
        }
    }
    // The next child of this name.
    std::optional<Child> next(std::string_view name)
    {
        // Children of other names are used up on the way. Calling next() afterwards goes on behind
        // the child found, which readElectrodes() uses to take each element after the first
        // placemark.
        auto child = next();
        while (child && child->name != name)
            child = next();
        return child;
    }

private:
    XmlScanner scanner;
};

} // namespace

// The second step, after a successful load. It starts from an empty reading, so it can be repeated
// on the same text. A document without a top "Document" is no error: hasSurveyDocument just stays
// false. Content that cannot be read throws KmlError and a stop throws KmlCancelled; `read` is
// then only partly filled and not to be used.
void ParserKml::readKml()
{
    read = KmlReading();
    nextCheckpoint = 0;
    if (!hasTopDocument)
        return;
    read.hasSurveyDocument = true;
    // Copied into a string, for the view into the fragment ends with the next element parsed.
    if (gridNameElement)
        read.gridName = std::string(textOf(parseElement(gridNameElement->first, gridNameElement->second)));

    // Two passes, so that both grid lines are read before any target or electrode, whatever the
    // order in the document. If several parts are faulty, a fault in a grid line is thus the one
    // reported.
    for (const Section& section : sections) {
        if (section.kind == Section::Kind::GridX)
            readGridLine(section, read.gridX);
        else if (section.kind == Section::Kind::GridY)
            readGridLine(section, read.gridY);
    }
    for (const Section& section : sections) {
        if (section.kind == Section::Kind::Target)
            readTarget(section);
        else if (section.kind == Section::Kind::KelverElectrodes)
            readElectrodes(section, false);
        else if (section.kind == Section::Kind::CurrentElectrodes)
            readElectrodes(section, true);
    }
    fragment.Clear();
    // Checked when all sections are in, over the record maps themselves: their key is the pair of
    // id and electrode, so key.first is the id.
    for (const auto& records : {&read.kelverElectrodes, &read.currentElectrodes}) {
        for (const auto& [key, record] : *records) {
            if (key.first < 1)
                fail("electrode id " + std::to_string(key.first) + " is not above 0");
        }
    }
}

// Takes the number of nodes and the end positions from the section's first placemark and the
// spacing from the names of the first two. The result is built aside and assigned last, so a
// section without a first line leaves `line` as it was.
void ParserKml::readGridLine(const Section& section, KmlGridLine& line)
{
    const char* where = &line == &read.gridX ? "Surface Grid X" : "Surface Grid Y";
    Children children(text, section.content);
    const auto first = children.next("Placemark");
    if (!first)
        return;
    const XMLElement* firstLine = parseElement(first->begin, first->end);
    const XMLElement* coordinates = firstLine->FirstChildElement("LineString");
    coordinates = coordinates ? coordinates->FirstChildElement("coordinates") : nullptr;
    // A document without a first line is no grid line at all.
    if (coordinates == nullptr)
        return;
    KmlGridLine result;
    result.present = true;

    const std::string_view list = textOf(coordinates);
    const char separator = separatorOf(list);
    const auto refuseCount = [where](long long count) {
        fail(std::string("the first line of \"") + where + "\" holds " + std::to_string(count) +
             " nodes, not 1 to 9999");
    };
    // Counted before the text is cut: a line is at most maxNodes tuples, a file can hold millions.
    const long long pieces = static_cast<long long>(pieceCount(list, separator));
    if (pieces - 1 > maxNodes)
        refuseCount(pieces - 1);
    const auto tuples = split(list, separator);
    // One less than the pieces because the list is expected to end with a separator: "a b c " cuts
    // into "a", "b", "c" and "", which makes 3 nodes. An empty list gives -1 and is refused below.
    result.count = static_cast<std::int32_t>(tuples.size()) - 1;
    // A line of one node is written as that node twice.
    if (result.count == 2 && trim(tuples[0]) == trim(tuples[1]) && trim(tuples[2]).empty())
        result.count = 1;
    if (result.count < 1 || result.count > maxNodes)
        refuseCount(result.count);
    const auto [front, back] = firstAndLastTuple(list, separator);
    // The X line must have readable ends, or the file is refused. The Y line may lack them: it
    // keeps its count and spacing but stays unpositioned, and orientationOf() then takes no
    // bearing from it. Its ends are read into local arrays first, so a good first tuple with a bad
    // last one leaves no half position.
    if (&line == &read.gridX) {
        readLineTuple(firstTuple(list, separator), result.firstLatitude, result.firstLongitude, where);
        readLineTuple(back, result.lastLatitude, result.lastLongitude, where);
        result.positioned = true;
    } else {
        double first[2] = {0, 0};
        double last[2] = {0, 0};
        if (readsAsLineTuple(front, first[0], first[1]) && readsAsLineTuple(back, last[0], last[1])) {
            result.firstLatitude = first[0];
            result.firstLongitude = first[1];
            result.lastLatitude = last[0];
            result.lastLongitude = last[1];
            result.positioned = true;
        }
    }

    const std::string_view firstName = childText(firstLine, "name");
    // The number starts at the third character of the name. It is taken now because parsing the
    // second placemark below replaces the fragment that firstName, firstLine and the tuples point
    // into.
    const auto firstValue = readUserNumber(firstName.size() > 2 ? firstName.substr(2) : std::string_view());
    if (!firstValue)
        fail("malformed grid line name " + quoted(firstName) + " in " + where);
    if (const auto second = children.next("Placemark")) {
        const std::string_view secondName = childText(parseElement(second->begin, second->end), "name");
        const auto secondValue = readUserNumber(secondName.size() > 2 ? secondName.substr(2) : std::string_view());
        if (!secondValue)
            fail("malformed grid line name " + quoted(secondName) + " in " + where);
        // Second value minus first: lines numbered 10 and 12.5 are 2.5 apart. Tested after the
        // cast to float, since a difference that is finite as a double can overflow to infinity
        // there. Equal or falling values are refused. With a single placemark the spacing keeps
        // its default.
        const float spacing = static_cast<float>(*secondValue - *firstValue);
        if (!(std::isfinite(spacing) && spacing > 0.0f))
            fail(std::string("the grid spacing of \"") + where + "\" is not above 0");
        result.spacing = spacing;
    }
    line = result;
}

// Gathers the target's polygons: each point goes to fitPoints, while only polygons with one of the
// five face names are kept as faces.
void ParserKml::readTarget(const Section& section)
{
    read.targetFaces.clear();
    std::size_t polygons = 0;
    bool visibilitySeen = false;
    // Every element from the first placemark on is looked at.
    bool placemarksBegun = false;
    Children children(text, section.content);
    while (const auto child = children.next()) {
        checkpoint(child->end);
        // Only the first "visibility" counts. The lenient reading makes " 1" true, and a text
        // without leading digits, such as "true", gives 0 and so hides the target.
        if (!visibilitySeen && child->name == "visibility") {
            visibilitySeen = true;
            read.showTarget = lenientInteger(textOf(parseElement(child->begin, child->end))) != 0;
        }
        placemarksBegun = placemarksBegun || child->name == "Placemark";
        if (!placemarksBegun)
            continue;
        // `p` and the coordinates below it live in the fragment, so all use of them falls before
        // the next turn of the loop. Elements without the full path down to the coordinates are
        // skipped without an error and do not count towards the limit.
        const XMLElement* p = parseElement(child->begin, child->end);
        const XMLElement* c = p->FirstChildElement("Polygon");
        c = c ? c->FirstChildElement("outerBoundaryIs") : nullptr;
        c = c ? c->FirstChildElement("LinearRing") : nullptr;
        c = c ? c->FirstChildElement("coordinates") : nullptr;
        if (c == nullptr)
            continue;
        // Every point is fitted with a geodesic: the box's five faces, not millions of polygons.
        if (++polygons > maxTargetPolygons)
            fail("the target holds more than " + std::to_string(maxTargetPolygons) + " polygons");
        std::vector<Vec3> points = parseCoordinates(c->GetText());
        // The points are copied to fitPoints before the move below empties the vector. Here x is
        // the latitude and y the longitude, as parseCoordinates() fills them. For a face name that
        // comes twice, emplace() keeps the first polygon, though the points of both are fitted.
        for (const Vec3& point : points)
            read.fitPoints.emplace_back(point.x, point.y);
        const std::int32_t face = faceIndex(childText(p, "name"));
        if (face >= 0)
            read.targetFaces.emplace(face, std::move(points));
    }
}

// Cuts the number out between two marks and rounds it up to a whole one. In "X: 12.3m   Y: 4m<br",
// the X mark is at 0, the number starts at 3 and ends at "m   Y": "12.3" becomes 13, and Y gives
// 4. A value of -2.5 becomes -2.
double ParserKml::descriptionNumber(std::string_view description, std::string_view start,
                                    std::string_view end) const
{
    const std::size_t at = description.find(start);
    // The 3 covers the two characters of the mark and one after it, so `start` has to be two
    // characters long. When the mark is missing, the number is looked for from offset 2.
    const std::size_t from = at == std::string_view::npos ? 2 : at + 3;
    const std::size_t to = description.find(end);
    std::string_view text;
    // A missing end mark, or one at or before the start, leaves the text empty, which
    // readUserNumber() refuses, so the error below reports it.
    if (to != std::string_view::npos && to > from)
        text = description.substr(from, to - from);
    const auto value = readUserNumber(text);
    if (!value)
        fail("malformed offset " + quoted(text) + " in an electrode description");
    const double up = std::ceil(*value);
    // The range of a 32-bit integer, tested after rounding up: 2147483647.5 rounds to 2147483648
    // and is refused.
    if (!(up >= -2147483648.0 && up <= 2147483647.0))
        fail("offset " + quoted(text) + " out of range in an electrode description");
    return up;
}

// Builds a record from one placemark: the id from the name, the offsets from the description and
// the position from the point. `electrode` is the number to store, or 0 to take it from the
// description. Each missing or malformed part throws, so there is no partial record.
ElectrodePositionRecord ParserKml::readElectrode(const XMLElement* placemark, std::int32_t electrode) const
{
    const std::string_view name = childText(placemark, "name");
    const auto id = readInteger(name.size() > 2 ? name.substr(2) : std::string_view());
    if (!id)
        fail("malformed electrode name " + quoted(name));
    const std::string_view description = childText(placemark, "description");
    if (electrode == 0) {
        // The single digit right after the first 'P', or the first character when there is no 'P':
        // "P2" gives 2, and "P12" gives 1.
        const std::size_t p = description.find('P');
        const std::size_t at = p == std::string_view::npos ? 0 : p + 1;
        if (at >= description.size() || description[at] < '0' || description[at] > '9')
            fail("no electrode number in the description of " + quoted(name));
        electrode = description[at] - '0';
    }
    const double x = descriptionNumber(description, "X:", "m   Y");
    const double y = descriptionNumber(description, "Y:", "m<br");
    const std::string_view coordinates = childText(placemark->FirstChildElement("Point"), "coordinates");
    // The first two fields, as split() would cut them, without cutting the rest.
    const std::size_t firstComma = coordinates.find(',');
    if (firstComma == std::string_view::npos)
        fail("malformed coordinates " + quoted(coordinates) + " of " + quoted(name));
    // The altitude may be missing here: "7.5,46.2" is accepted, whereas the tuples of grid lines
    // and of the target need three fields.
    const std::size_t secondComma = coordinates.find(',', firstComma + 1);
    const std::string_view latitudeField = coordinates.substr(
        firstComma + 1, secondComma == std::string_view::npos ? std::string_view::npos : secondComma - firstComma - 1);
    const auto latitude = readNumber(trim(latitudeField));
    const auto longitude = readNumber(trim(coordinates.substr(0, firstComma)));
    if (!latitude || !longitude)
        fail("malformed coordinates " + quoted(coordinates) + " of " + quoted(name));
    checkPosition(*latitude, *longitude, "the electrode " + quoted(name));
    return ElectrodePositionRecord(*id, electrode, x, y, *latitude, *longitude);
}

void ParserKml::readElectrodes(const Section& section, bool current)
{
    ElectrodeRecords& records = current ? read.currentElectrodes : read.kelverElectrodes;
    Children children(text, section.content);
    // Every element from the first placemark on is an electrode.
    for (auto child = children.next("Placemark"); child; child = children.next()) {
        checkpoint(child->end);
        const XMLElement* p = parseElement(child->begin, child->end);
        if (!current) {
            const ElectrodePositionRecord record = readElectrode(p, 0);
            // A later placemark with the same id and electrode replaces the earlier record, but
            // the positions of both stay in fitPoints.
            records[{record.id, record.electrode}] = record;
            read.fitPoints.emplace_back(record.latitude, record.longitude);
            continue;
        }
        const std::int32_t electrode = childText(p, "name").starts_with("CB") ? 2 : 1;
        const ElectrodePositionRecord record = readElectrode(p, electrode);
        records[{record.id, record.electrode}] = record;
        read.fitPoints.emplace_back(record.latitude, record.longitude);
        // A pole injection has no second electrode on the ground, so it is entered as electrode 2
        // at the remote offsets. Its 0, 0 is no real position and is kept out of fitPoints, where
        // it would drag the fit to the Gulf of Guinea.
        if (childText(p, "description").find("<hr />pole Injection") != std::string_view::npos)
            records[{record.id, 2}] =
                ElectrodePositionRecord(record.id, 2, remoteElectrodeMetres, remoteElectrodeMetres, 0.0, 0.0);
    }
}

// ------------------------------------------------------------------------------ text rules

char ParserKml::separatorOf(std::string_view list)
{
    std::size_t blanks = 0;
    std::size_t lineFeeds = 0;
    for (const char c : list) {
        blanks += c == ' ';
        lineFeeds += c == '\n';
    }
    // The more frequent one wins, and a tie goes to the blank, as does a list with neither. One
    // tuple per line without blanks thus gives the line feed; the choice holds for the whole list.
    return blanks >= lineFeeds ? ' ' : '\n';
}

std::vector<std::string_view> ParserKml::split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    // An empty text gives no piece at all, but empty pieces within a text are kept: "a,,b," gives
    // "a", "", "b" and "". The pieces are views and need the text to stay alive.
    if (text.empty())
        return pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(from));
            return pieces;
        }
        pieces.push_back(text.substr(from, at - from));
        from = at + 1;
    }
}

std::string_view ParserKml::firstTuple(std::string_view list, char separator)
{
    // Unlike firstAndLastTuple(), this takes what stands before the first separator even when it
    // is empty, and a list without a separator gives nothing. The separator is cut along and
    // removed by trim().
    const std::size_t at = list.find(separator);
    if (at == std::string_view::npos)
        return {};
    return trim(list.substr(0, at + 1));
}

std::string_view ParserKml::trim(std::string_view text)
{
    // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there,
    // pass as at most 32 and be trimmed away.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.remove_suffix(1);
    return text;
}

// Checks the whole form by hand before converting, because from_chars would also take "inf" and
// "nan" and would stop quietly at trailing characters. "5.", ".5" and "-1e+3" read; "", ".", "1e"
// and "1 2" do not. The decimal point is '.' whatever the locale.
std::optional<double> ParserKml::readNumber(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t body = i;
    std::size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    // from_chars takes no "+" and no exponent sign "+" is fine; the sign is applied here.
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + body, text.data() + n, value);
    // The form is known to be good here, so this mainly catches values outside the range of a
    // double, such as 1e999.
    if (error != std::errc() || end != text.data() + n || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> ParserKml::readUserNumber(std::string_view text) const
{
    // The plain form comes first, so "1.5" reads under any setting. Only then is the user's
    // separator tried: with ',' the text "12,5" gives 12.5, while "1,234.5" and "1,2,3" are
    // refused, for a separator of thousands cannot be told from a decimal one.
    if (auto value = readNumber(text))
        return value;
    if (decimalSeparator == '.' || text.find('.') != std::string_view::npos)
        return std::nullopt;
    std::string swapped(text);
    const std::size_t at = swapped.find(decimalSeparator);
    if (at == std::string::npos || swapped.find(decimalSeparator, at + 1) != std::string::npos)
        return std::nullopt;
    swapped[at] = '.';
    return readNumber(swapped);
}

std::optional<std::int32_t> ParserKml::readInteger(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // from_chars accepts a '-' but no '+', so one '+' is removed first; a second one is refused.
    // Trailing characters and values beyond 32 bits give no value instead of a cut one.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string ParserKml::gridNameField(std::string_view name)
{
    // Broken UTF-8 (a character reference beyond Unicode, stray bytes) becomes U+FFFD.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toStdString();
}

// The points of one polygon as latitude, longitude and altitude, though the text has the longitude
// first. A null text gives no points.
std::vector<Vec3> ParserKml::parseCoordinates(const char* text)
{
    std::vector<Vec3> points;
    const std::string_view list = text == nullptr ? std::string_view() : std::string_view(text);
    const char separator = separatorOf(list);
    // Counted before the text is cut, and each tuple before it is.
    if (pieceCount(list, separator) > maxPolygonTuples)
        fail("more than " + std::to_string(maxPolygonTuples) + " coordinate tuples in a polygon of the target");
    for (std::string_view tuple : split(list, separator)) {
        // Pieces without exactly three fields, such as the empty one after a trailing separator,
        // are skipped. Three fields that are not all numbers are an error instead.
        if (pieceCount(tuple, ',') != 3)
            continue;
        const auto fields = split(tuple, ',');
        const auto latitude = readNumber(trim(fields[1]));
        const auto longitude = readNumber(trim(fields[0]));
        const auto altitude = readNumber(trim(fields[2]));
        if (!latitude || !longitude || !altitude)
            fail("malformed coordinates " + quoted(trim(tuple)) + " in the target");
        checkPosition(*latitude, *longitude, "the target");
        points.emplace_back(*latitude, *longitude, *altitude);
    }
    return points;
}

double ParserKml::foldDegrees(double angle)
{
    // fmod keeps the sign of its argument, hence the added turn: -90 becomes 270, and 725 becomes
    // 5. The result lies in [0, 360).
    const double folded = std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0);
    return folded == 360.0 ? 0.0 : folded;
}

// The starting direction of the great circle from the first point to the second on a sphere, in
// degrees clockwise from north: from (0, 0) to latitude 0, longitude 1 it is 90.
double ParserKml::getBearing(double latitude1, double longitude1, double latitude2, double longitude2)
{
    constexpr double toRadians = std::numbers::pi / 180.0;
    const double phi1 = latitude1 * toRadians;
    const double phi2 = latitude2 * toRadians;
    const double dLambda = longitude2 * toRadians - longitude1 * toRadians;
    const double y = std::sin(dLambda) * std::cos(phi2);
    const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
    // With both terms zero there is no direction, and atan2 could give 180 for signed zeros, so 0
    // is set outright.
    const double theta = (y == 0.0 && x == 0.0) ? 0.0 : std::atan2(y, x);
    return std::fmod(theta * (180.0 / std::numbers::pi) + 360.0, 360.0);
}

std::optional<double> ParserKml::orientationOf(const KmlReading& reading)
{
    const auto bearing = [](const KmlGridLine& line, double turn) -> std::optional<double> {
        // A direction needs two distinct nodes with known positions; a line of one node has none.
        if (!line.present || !line.positioned || line.count < 2)
            return std::nullopt;
        double distance = 0;
        double azimuth = 0;
        double arrival = 0;
        wgs84Geodesic().Inverse(line.firstLatitude, line.firstLongitude, line.lastLatitude, line.lastLongitude,
                                distance, azimuth, arrival);
        if (!(distance > 0))
            return std::nullopt;
        // The inner fold brings the turned azimuth into [0, 360): an X line at azimuth 90 gives
        // -90 and so 270. The outer one is for the rounding, which can reach 360 and has to give
        // 0.
        return foldDegrees(roundToNearest(foldDegrees(azimuth - turn)));
    };
    // The X line runs along +Y (azimuth + 180), the Y line along +X (azimuth + 90).
    if (auto fromX = bearing(reading.gridX, 180.0))
        return fromX;
    // An X line of two or more nodes settles the matter even when its ends coincide: the answer is
    // then 0, and the Y line is not asked. The Y line counts only when the X line is missing or
    // has a single node.
    if (reading.gridX.present && reading.gridX.count >= 2)
        return 0.0;
    return bearing(reading.gridY, 90.0);
}

ReadOutcome<KmlReading> ParserKml::readFile(const QString& path, char decimalSeparator, ProgressSink* progress)
{
    using Outcome = ReadOutcome<KmlReading>;
    // Declared before the parser, which keeps a pointer to it, so that it is destroyed after the
    // parser. The three parts given below add up to 1.
    ProgressTask task(progress, QStringLiteral("Reading the KML file..."));
    ParserKml parser(decimalSeparator);
    parser.setProgress(&task);
    // Loading is most of the work: the scan of the text.
    task.part(0.8);
    if (!parser.loadFile(path)) {
        // loadFile() returns false for a stop as well as for a fault, so the stop has to be asked
        // for first; otherwise a cancelled reading would show an error.
        if (parser.cancelled())
            return Outcome::cancelled();
        return Outcome::refused(
            QStringLiteral("Error load xml file"),
            QStringLiteral("\"%1\" could not be loaded: %2.").arg(path, QString::fromStdString(parser.loadError())));
    }
    task.part(0.15);
    try {
        parser.readKml();
    } catch (const KmlError& e) {
        return Outcome::refused(QString::fromLatin1(surveyFileErrorText), QString::fromUtf8(e.what()));
    } catch (const KmlCancelled&) {
        return Outcome::cancelled();
    }
    task.part(0.05);
    // Catches a stop that came after the last checkpoint, which can lie up to 2^20 characters
    // before the end.
    if (task.cancelled())
        return Outcome::cancelled();
    task.finish();
    return Outcome::of(std::move(parser.read));
}
