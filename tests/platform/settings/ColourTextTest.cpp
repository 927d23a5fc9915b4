// Colour texts of the settings.
#include "platform/settings/ColourText.h"

#include <gtest/gtest.h>

// Turns colour values into settings text and back. A value with a name gives that name, and the
// others here give a dollar sign and eight hex digits: 42495 is A5FF in hex, hence $0000A5FF. The
// second test covers reading alone, with spellings that the writer does not produce and texts that
// must be refused.
TEST(ColourText, NamesOrDollarHex)
{
    struct Case {
        ColourValue colour;
        const char* text;
    };
    // Red is the lowest byte, so 0x0000FF is clRed and 0x800000 is clNavy.
    const Case cases[] = {{0xFFFFFF, "clWhite"},
                          {0x800000, "clNavy"},
                          {0x0000FF, "clRed"},
                          {0x000000, "clBlack"},
                          {0xA4A0A0, "clMedGray"},
                          {42495, "$0000A5FF"},
                          {0x123456, "$00123456"},
                          {static_cast<ColourValue>(0xFF00000F), "clBtnFace"},
                          {static_cast<ColourValue>(0xFF00001E), "clMenuBar"},
                          {static_cast<ColourValue>(0xFF000019), "$FF000019"},
                          {colourNone, "clNone"},
                          {colourDefault, "clDefault"}};
    for (const Case& c : cases) {
        EXPECT_EQ(colourToText(c.colour), QString::fromLatin1(c.text)) << c.text;
        ColourValue back = -1;
        ASSERT_TRUE(textToColour(QString::fromLatin1(c.text), back)) << c.text;
        EXPECT_EQ(back, c.colour) << c.text;
    }
}

TEST(ColourText, ReadsNamesInAnyCaseAndNumbers)
{
    struct Case {
        const char* text;
        bool ok;
        ColourValue colour;
    };
    // Values are signed 32-bit numbers: $FFFFFFFF reads as -1, but decimal 2147483648, one past
    // the largest, is refused.
    const Case cases[] = {{"CLNAVY", true, 0x800000}, {" clRed ", true, 0x0000FF}, {"42495", true, 42495},
                          {"$a5ff", true, 42495},     {"0xFF", true, 255},         {"-1", true, -1},
                          {"$FFFFFFFF", true, -1},    {"2147483648", false, 0},    {"$100000000", false, 0},
                          {"", false, 0},             {"$", false, 0},             {"navy", false, 0},
                          {"12.5", false, 0},         {"clNavyX", false, 0}};
    for (const Case& c : cases) {
        // No case yields 77, so it shows whether a refused text left the output untouched.
        ColourValue colour = 77;
        EXPECT_EQ(textToColour(QString::fromLatin1(c.text), colour), c.ok) << c.text;
        EXPECT_EQ(colour, c.ok ? c.colour : 77) << c.text;
    }
}
