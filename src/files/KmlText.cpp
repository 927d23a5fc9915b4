// Text escaping for the XML documents we write (KML, GPX), and the element scanner of those we read.
#include "files/KmlText.h"

#include "files/TextSink.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// The gaps between the ranges are what is refused: most control characters, the surrogates 0xD800
// to 0xDFFF, 0xFFFE and 0xFFFF. A surrogate pair therefore has to be recognised by the caller
// before its halves are tested here.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

// Works in two passes: the first only looks for something to replace, so that text without such a
// character is converted as it stands and only the rest pays for a second string.
std::string xmlUtf8(const QString& text)
{
    bool clean = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // A proper pair stands for a character from U+10000 up, all of which XML allows, so both
        // halves pass untested; the extra step here and the loop's own move past the two.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(u) || !isXmlChar(u)) {
            clean = false;
            break;
        }
    }
    if (clean)
        return text.toStdString();

    QString cleaned;
    cleaned.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            cleaned += text.at(i);
            cleaned += text.at(i + 1);
            ++i;
        } else if (QChar::isSurrogate(u) || !isXmlChar(u)) {
            cleaned += QChar(QChar::ReplacementCharacter);
        } else {
            cleaned += text.at(i);
        }
    }
    return cleaned.toStdString();
}

// Works byte by byte, which UTF-8 permits because the bytes of a multi-byte character are all 0x80
// or higher and match none of the cases. The apostrophe stays as it is, so an attribute value made
// from the result has to stand in double quotes. Escaping twice shows: the ampersand of an entity
// is escaped again.
std::string xmlEscaped(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string xmlEscaped(const QString& text)
{
    return xmlEscaped(xmlUtf8(text));
}

namespace {

// Out is a std::string or a TextSink. For a]]>b the cut falls after the second bracket: the first
// section holds a]] and the next one >b, and a reader that joins them gets the text back.
template <class Out>
void appendCdata(Out& out, std::string_view utf8)
{
    out += "<![CDATA[";
    std::size_t from = 0;
    for (std::size_t at = utf8.find("]]>"); at != std::string_view::npos; at = utf8.find("]]>", from)) {
        // "]]" ends one section, ">" opens the next.
        out += utf8.substr(from, at + 2 - from);
        out += "]]><![CDATA[";
        // The search resumes at the ">" just left behind, so each round moves forward and a "]]>"
        // that follows at once is split as well.
        from = at + 2;
    }
    out += utf8.substr(from);
    out += "]]>";
}

} // namespace

std::string cdataSection(std::string_view utf8)
{
    std::string out;
    // The two delimiters take 9 and 3 bytes; each split adds another 12, for which the string may
    // have to grow.
    out.reserve(utf8.size() + 12);
    appendCdata(out, utf8);
    return out;
}

void appendCdataSection(TextSink& out, std::string_view utf8)
{
    appendCdata(out, utf8);
}

void appendCdataSection(std::string& out, std::string_view utf8)
{
    appendCdata(out, utf8);
}

// ------------------------------------------------------------------------------ scanner

namespace {

// tinyxml2's white space: isspace() of the C locale.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// tinyxml2 takes every byte from 128 up as a letter of a name.
bool isNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 128 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == ':' || u == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

} // namespace

XmlScanner::XmlScanner(std::string_view whole) : text(whole.substr(0, whole.find('\0')))
{
    at = skipBlanks(0);
    if (text.substr(at).starts_with("\xEF\xBB\xBF"))
        at += 3;
    // Nothing but blanks and a byte-order mark is no document.
    if (at >= text.size())
        failed("the file holds no element", at);
}

// The element whose content is read is not on the stack of open ones. Its end tag therefore meets
// an empty stack, which tag() takes as the end of the reading.
XmlScanner::XmlScanner(std::string_view whole, std::size_t from) : text(whole), at(from), inContent(true)
{
}

XmlEvent XmlScanner::failed(std::string reason, std::size_t position)
{
    why = std::move(reason);
    where = std::min(position, text.size());
    // Together with the position npos this is how next() remembers a failure: further calls give
    // Failed again, not Finished. A failure in the constructor shows in the same way at the first
    // next().
    done = true;
    at = std::string_view::npos;
    return {XmlEvent::Kind::Failed, {}, 0, 0, 0};
}

std::size_t XmlScanner::skipBlanks(std::size_t from) const
{
    while (from < text.size() && isBlank(text[from]))
        ++from;
    return from;
}

std::size_t XmlScanner::nameEnd(std::size_t from) const
{
    if (from >= text.size() || !isNameStart(text[from]))
        return from;
    ++from;
    while (from < text.size() && isNameChar(text[from]))
        ++from;
    return from;
}

XmlEvent XmlScanner::next()
{
    // The position already lies past the empty element, so its kept end has to go out before
    // anything more is read.
    if (pendingEnd) {
        const XmlEvent end = *pendingEnd;
        pendingEnd.reset();
        return end;
    }
    if (done) {
        const auto kind = at == std::string_view::npos ? XmlEvent::Kind::Failed : XmlEvent::Kind::Finished;
        return {kind, {}, 0, 0, 0};
    }
    const auto skipPast = [this](std::size_t from, std::string_view end) {
        const std::size_t found = text.find(end, from);
        if (found == std::string_view::npos)
            return false;
        at = found + end.size();
        return true;
    };
    const auto unclosed = [this] {
        return failed("the text ends before the element <" + std::string(open.back()) + "> is closed", text.size());
    };
    for (;;) {
        const std::size_t p = skipBlanks(at);
        if (p >= text.size()) {
            if (!open.empty())
                return unclosed();
            if (inContent)
                return failed("the text ends before the element is closed", p);
            done = true;
            at = text.size();
            return {XmlEvent::Kind::Finished, {}, 0, 0, 0};
        }
        const std::string_view rest = text.substr(p);
        if (rest.starts_with("<?")) {
            // Declarations only open the document.
            if (!open.empty() || inContent || pastProlog)
                return failed("a declaration stands after the start of the document", p);
            if (!skipPast(p + 2, "?>"))
                return failed("a declaration is not closed", p);
            // Jumps over the setting of pastProlog, so that several declarations may follow one
            // another.
            continue;
        }
        pastProlog = true;
        // Comments and CDATA sections begin with "<!" too, so they have to be told apart before
        // the general case, which would end them at their first ">".
        if (rest.starts_with("<!--")) {
            if (!skipPast(p + 4, "-->"))
                return failed("a comment is not closed", p);
        } else if (rest.starts_with("<![CDATA[")) {
            if (!skipPast(p + 9, "]]>"))
                return failed("a CDATA section is not closed", p);
        } else if (rest.starts_with("<!")) {
            if (!skipPast(p + 2, ">"))
                return failed("a \"<!\" section is not closed", p);
        } else if (rest.front() == '<') {
            return tag(p);
        } else {
            // Text runs to the next tag; a document may not end in text.
            const std::size_t lt = text.find('<', p);
            if (lt == std::string_view::npos && !open.empty())
                return unclosed();
            if (lt == std::string_view::npos)
                return failed("text stands outside every element", p);
            at = lt;
        }
    }
}

// Reads one tag from its '<' and moves the position only once the tag has been read to its end.
// Attribute names are kept just for the test for repeated ones.
XmlEvent XmlScanner::tag(std::size_t from)
{
    std::size_t q = skipBlanks(from + 1);
    const bool closing = q < text.size() && text[q] == '/';
    if (closing)
        ++q;
    const std::size_t nameFrom = q;
    q = nameEnd(q);
    if (q == nameFrom)
        return failed("a tag has no name", from);
    const std::string_view name = text.substr(nameFrom, q - nameFrom);
    // tinyxml2 reads attributes in end tags too, and takes "</a/>" for an empty element.
    attributes.clear();
    bool empty = false;
    for (;;) {
        q = skipBlanks(q);
        if (q >= text.size())
            return failed("the tag <" + std::string(name) + "> is not closed", from);
        const char c = text[q];
        if (isNameStart(c)) {
            const std::size_t attributeFrom = q;
            q = nameEnd(q);
            const std::string_view attribute = text.substr(attributeFrom, q - attributeFrom);
            q = skipBlanks(q);
            if (q >= text.size() || text[q] != '=')
                return failed("the attribute \"" + std::string(attribute) + "\" has no value", attributeFrom);
            q = skipBlanks(q + 1);
            if (q >= text.size() || (text[q] != '"' && text[q] != '\''))
                return failed("the value of the attribute \"" + std::string(attribute) + "\" is not in quotes",
                              attributeFrom);
            // The value ends at the kind of quote that opened it, so the other kind and even '>'
            // may stand inside.
            const std::size_t close = text.find(text[q], q + 1);
            if (close == std::string_view::npos)
                return failed("the value of the attribute \"" + std::string(attribute) + "\" is not closed",
                              attributeFrom);
            q = close + 1;
            for (const std::string_view seen : attributes) {
                if (seen == attribute)
                    return failed("the attribute \"" + std::string(attribute) + "\" is repeated", attributeFrom);
            }
            attributes.push_back(attribute);
        } else if (c == '>') {
            ++q;
            break;
        } else if (c == '/' && q + 1 < text.size() && text[q + 1] == '>') {
            q += 2;
            empty = true;
            break;
        } else {
            return failed("the tag <" + std::string(name) + "> holds an unexpected character", q);
        }
    }
    at = q;
    if (closing && !empty) {
        // At the document's level (or the scanned element's own end tag) the reading ends here.
        if (open.empty()) {
            // The position already lies past the end tag, so position() tells where the element or
            // the document ended.
            done = true;
            return {XmlEvent::Kind::Finished, {}, 0, 0, 0};
        }
        if (open.back() != name)
            return failed("the end tag </" + std::string(name) + "> does not match <" + std::string(open.back()) + ">",
                          from);
        open.pop_back();
        return {XmlEvent::Kind::End, name, from, q, open.size()};
    }
    // The depth is taken before the push here and after the pop for End, so both events of an
    // element carry the same one; the root has 0.
    const XmlEvent start{XmlEvent::Kind::Start, name, from, q, open.size()};
    if (empty) {
        // An empty element is not pushed, so nothing is popped for it and it does not count
        // against maxDepth.
        pendingEnd = XmlEvent{XmlEvent::Kind::End, name, from, q, open.size()};
        return start;
    }
    // With 98 elements open, another non-empty one is refused. Content is exempt, because the scan
    // of the whole document has judged its depth already.
    if (open.size() >= maxDepth && !inContent)
        return failed("elements nest deeper than " + std::to_string(maxDepth), from);
    open.push_back(name);
    return start;
}
