#pragma once

#include <string>
#include <string_view>

// 8-bit texts of files written by older versions: those were written in the Windows-1252 code page,
// newer ones in UTF-8.
namespace legacytext {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points beyond
// U+10FFFF).
bool isUtf8(std::string_view bytes);

// Windows-1252 bytes as UTF-8. The five bytes the code page leaves undefined keep their C1 code
// points, as the system's own conversion gives them.
std::string utf8FromWindows1252(std::string_view bytes);

// A stored 8-bit text as UTF-8: unchanged when it already is, else read as Windows-1252.
std::string toUtf8(std::string_view bytes);

} // namespace legacytext
