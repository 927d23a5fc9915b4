#pragma once

#include <QString>

#include <cstdint>

// A colour as the settings keep it: 0x00BBGGRR for ordinary colours, 0xFF0000nn for the system
// colour nn, and the two special values below.
using ColourValue = std::int32_t;

inline constexpr ColourValue colourNone = 0x1FFFFFFF;
inline constexpr ColourValue colourDefault = 0x20000000;

// The colour's name when it has one ("clNavy", "clBtnFace", ...), else "$" and eight upper-case
// hexadecimal digits ("$0000A5FF").
QString colourToText(ColourValue colour);

// A colour name (any case), a decimal number, or "$" or "0x" and hexadecimal digits. False, and
// `colour` untouched, for anything else or a number beyond 32 bits.
bool textToColour(const QString& text, ColourValue& colour);
