// 8-bit texts of old files.
#include "platform/text/LegacyText.h"

#include <gtest/gtest.h>

namespace {

TEST(LegacyTextTest, OnlyWellFormedUtf8IsKept)
{
    struct Case {
        const char* bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"", true},
        {"Lake 12", true},
        {"Sit\xC3\xA9", true},
        {"\xE2\x82\xAC\xF0\x9F\x8C\x8D", true},
        {"Site\xE9", false},           // a Windows-1252 é
        {"\xC3", false},               // cut short
        {"\xC3\x28", false},           // no continuation byte
        {"\xC0\xAF", false},           // overlong "/"
        {"\xED\xA0\x80", false},       // a surrogate
        {"\xF4\x90\x80\x80", false},   // beyond U+10FFFF
        {"\x80", false},               // a lone continuation byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(legacytext::isUtf8(c.bytes), c.utf8) << c.bytes;
}

TEST(LegacyTextTest, Windows1252BytesBecomeTheirCharacters)
{
    EXPECT_EQ(legacytext::toUtf8("Site\xE9"), "Site\xC3\xA9");
    EXPECT_EQ(legacytext::toUtf8("Sit\xC3\xA9"), "Sit\xC3\xA9");
    EXPECT_EQ(legacytext::utf8FromWindows1252("\x80\x8A\x99\xA0\xFF"), "\xE2\x82\xAC\xC5\xA0\xE2\x84\xA2\xC2\xA0\xC3\xBF");
    // Bytes the code page leaves undefined keep their C1 code points.
    EXPECT_EQ(legacytext::utf8FromWindows1252("\x81\x9D"), "\xC2\x81\xC2\x9D");
}

} // namespace
