// Text escaping for the XML documents we write (KML, GPX).
#include "files/KmlText.h"

#include "files/TextSink.h"

namespace {

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

std::string xmlUtf8(const QString& text)
{
    bool clean = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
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

template <class Out>
void appendCdata(Out& out, std::string_view utf8)
{
    out += "<![CDATA[";
    std::size_t from = 0;
    for (std::size_t at = utf8.find("]]>"); at != std::string_view::npos; at = utf8.find("]]>", from)) {
        // "]]" ends one section, ">" opens the next.
        out += utf8.substr(from, at + 2 - from);
        out += "]]><![CDATA[";
        from = at + 2;
    }
    out += utf8.substr(from);
    out += "]]>";
}

} // namespace

std::string cdataSection(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() + 12);
    appendCdata(out, utf8);
    return out;
}

void appendCdataSection(TextSink& out, std::string_view utf8)
{
    appendCdata(out, utf8);
}
