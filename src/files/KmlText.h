#pragma once

#include <QString>

#include <string>
#include <string_view>

class TextSink;

// Texts for the XML documents we write (KML, GPX): UTF-8, and never a character that would make
// the document ill-formed.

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
