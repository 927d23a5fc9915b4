#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TextSink;

// Texts for the XML documents we write (KML, GPX): UTF-8, and never a character that would make
// the document ill-formed; and the scanner that finds the elements of one we read.

// UTF-8 of `text` with every character that XML 1.0 cannot hold (control characters other than
// tab, line feed and carriage return, lone surrogates, U+FFFE, U+FFFF) replaced by U+FFFD.
std::string xmlUtf8(const QString& text);

// `utf8` with & < > " written as entities, for element content and attribute values.
std::string xmlEscaped(std::string_view utf8);

// xmlEscaped(xmlUtf8(text)).
std::string xmlEscaped(const QString& text);

// "<![CDATA[" text "]]>"; a "]]>" inside the text is split over two sections so that it survives.
std::string cdataSection(std::string_view utf8);
// cdataSection(utf8) appended to `out`, without a copy of the text.
void appendCdataSection(TextSink& out, std::string_view utf8);
void appendCdataSection(std::string& out, std::string_view utf8);

// --- Reading ----------------------------------------------------------------------------------

// One step of an XmlScanner. Offsets are into the scanned text.
struct XmlEvent {
    enum class Kind { Start, End, Finished, Failed };
    Kind kind = Kind::Finished;
    // The element's name (Start, End).
    std::string_view name;
    // Start: the start tag, from its '<' to past its '>'. End: the end tag, or the whole tag of an
    // empty element.
    std::size_t begin = 0;
    std::size_t end = 0;
    // Elements open around this one.
    std::size_t depth = 0;
};

// The elements of an XML text, found without building a tree, judged by the rules tinyxml2 applies
// when it parses (so that a text it refuses is refused here too): comments, CDATA sections,
// declarations and "<!" sections are passed over whole, attribute values whatever they hold; a
// declaration only stands at the start of the document; tags must pair, attributes of a tag differ
// and a document nests at most `maxDepth` elements; an end tag at the document's level ends the
// reading there, and the text ends at its first NUL. Text and attribute values are not looked at.
class XmlScanner {
public:
    // Open elements tinyxml2 allows.
    static constexpr std::size_t maxDepth = 98;

    // The whole document.
    explicit XmlScanner(std::string_view text);
    // The content of an element that a whole-document scan has accepted, from the end of its start
    // tag at `from` to its end tag; depths count from that element's children. `text` ends where
    // that scan's did: at its first NUL, if any.
    XmlScanner(std::string_view text, std::size_t from);

    XmlEvent next();
    // How far the scan has got.
    std::size_t position() const { return at; }
    // After a Failed event: what was wrong, and the offset where it was found.
    const std::string& failure() const { return why; }
    std::size_t failedAt() const { return where; }

private:
    XmlEvent failed(std::string reason, std::size_t position);
    std::size_t skipBlanks(std::size_t from) const;
    std::size_t nameEnd(std::size_t from) const;
    XmlEvent tag(std::size_t from);

    std::string_view text;
    std::size_t at = 0;
    bool inContent = false;
    bool done = false;
    // Something other than a declaration stands at the document's level.
    bool pastProlog = false;
    std::vector<std::string_view> open;
    std::vector<std::string_view> attributes;
    // The end of an empty element, given after its start.
    std::optional<XmlEvent> pendingEnd;
    std::string why;
    std::size_t where = 0;
};
