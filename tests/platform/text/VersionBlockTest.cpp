// The version block and its captions.
#include "platform/text/VersionBlock.h"

#include "logging/BuildVersion.h"
#include "logging/Environment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

VersionBlock blockWithVersion(std::uint16_t major, std::uint16_t minor, std::uint16_t release, std::uint16_t build)
{
    VersionBlock b;
    b.hasFixedPart = true;
    // Widening comes before the shift: a 16-bit number is promoted to int, and 65535 shifted left
    // by 16 would not fit a 32-bit int.
    b.fileVersionMS = (std::uint32_t(major) << 16) | minor;
    b.fileVersionLS = (std::uint32_t(release) << 16) | build;
    return b;
}

} // namespace

TEST(VersionBlock, CaptionShowsThreeNumbersWithAtLeastTwoDigits)
{
    struct Case {
        std::uint16_t major, minor, release, build;
        const char* caption;
    };
    // The build number is left out, and two digits are a minimum, not a width: 2 becomes 02, while
    // 10, 100 and 65535 keep all their digits.
    const Case cases[] = {
        {1, 2, 3, 4, "V01.02.03"},   {2, 5, 1, 7, "V02.05.01"},   {12, 0, 3, 0, "V12.00.03"},
        {2, 10, 0, 7, "V02.10.00"},  {100, 1, 1, 0, "V100.01.01"}, {100, 0, 0, 0, "V100.00.00"},
        {65535, 65535, 65535, 65535, "V65535.65535.65535"},
    };
    for (const Case& c : cases) {
        const FileVersionNumbers v = readFileVersion(blockWithVersion(c.major, c.minor, c.release, c.build));
        EXPECT_EQ(v.build, c.build);
        EXPECT_EQ(formatVersionCaption(v), QString::fromLatin1(c.caption));
    }
}

TEST(VersionBlock, FileVersionNotProductVersion)
{
    VersionBlock b = blockWithVersion(3, 0, 0, 0);
    b.productVersionMS = 4u << 16;
    EXPECT_EQ(readFileVersion(b).major, 3);
    EXPECT_EQ(readFileVersion(VersionBlock()).major, 0) << "no fixed part reads as 0.0.0.0";
}

TEST(VersionBlock, TranslationsPrintLanguageThenCodePage)
{
    VersionBlock b;
    // The low half is the language and the high half the code page, so 0x04E40407 must come out as
    // 0407 followed by 04E4.
    b.translations = {0x04E40407u, 0x04B00409u};
    EXPECT_EQ(readVersionTranslations(b), (std::vector<std::string>{"040704E4", "040904B0"}));
    // 41 characters: 16 for \StringFileInfo\, 8 for the translation, 1 backslash and 16 for the
    // key.
    EXPECT_EQ(versionStringPath("040704E4", "OriginalFilename").size(), 41u);
    EXPECT_TRUE(readVersionStrings(VersionBlock()).empty());
}

TEST(VersionBlock, StringsWalkTranslationsThenKeysAndKeepLineFeeds)
{
    VersionBlock b;
    b.translations = {0x04E40409u, 0x04E40407u};
    b.setValue("040904E4", "Comments", "one\n\ntwo\n");
    b.setValue("040704E4", "ProductName", "Zweites");
    const std::vector<VersionString> all = readVersionStrings(b);
    // Two translations of twelve keys each, so entry 8 is the first translation's Comments and
    // entry 18 (12 + 6) the second's ProductName.
    ASSERT_EQ(all.size(), 24u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].translation, i < 12 ? "040904E4" : "040704E4");
        EXPECT_EQ(all[i].key, versionStringKeys[i % 12]);
    }
    EXPECT_EQ(all[8].value, QStringLiteral("one\n\ntwo\n"));
    EXPECT_EQ(all[18].value, QStringLiteral("Zweites"));
    EXPECT_TRUE(all[10].value.isEmpty()) << "a missing key reads as empty";
}

TEST(VersionBlock, ProgramBlockCarriesTheBuildVersionAndTenKeys)
{
    const VersionBlock b = readProgramVersionBlock();
    const FileVersionNumbers v = readProgramFileVersion();
    EXPECT_EQ(v.major, KELVE_VERSION_MAJOR);
    EXPECT_EQ(v.minor, KELVE_VERSION_MINOR);
    EXPECT_EQ(v.release, KELVE_VERSION_PATCH);
    EXPECT_EQ(readVersionTranslations(b), std::vector<std::string>{"040904E4"});
    // With one translation the list has twelve entries; ten set leaves the two asserted empty
    // below.
    int set = 0;
    for (const VersionString& s : readVersionStrings(b))
        set += s.value.isEmpty() ? 0 : 1;
    EXPECT_EQ(set, 10);
    EXPECT_TRUE(readVersionString(b, "040904E4", "PrivateBuild").isEmpty());
    EXPECT_TRUE(readVersionString(b, "040904E4", "SpecialBuild").isEmpty());
    EXPECT_TRUE(readVersionString(b, "040904E4", "Comments").contains(QLatin1Char('\n')));
}

TEST(VersionBlock, BlockAndStartUpLogNameTheOneCompiledVersion)
{
    int log[4] = {-1, -1, -1, -1};
    getAppVersion(log[0], log[1], log[2], log[3]);
    const VersionBlock b = readProgramVersionBlock();
    const FileVersionNumbers file = readFileVersion(b);
    const int block[4] = {file.major, file.minor, file.release, file.build};
    const int compiled[4] = {buildVersion.major, buildVersion.minor, buildVersion.release, buildVersion.build};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(block[i], compiled[i]) << i;
        EXPECT_EQ(log[i], compiled[i]) << i;
    }
    // Plain decimals joined by dots, all four numbers and no padding, unlike the caption.
    const std::string number = std::to_string(compiled[0]) + '.' + std::to_string(compiled[1]) + '.' +
                               std::to_string(compiled[2]) + '.' + std::to_string(compiled[3]);
    EXPECT_EQ(readVersionString(b, "040904E4", "FileVersion").toStdString(), number);
    EXPECT_EQ(readVersionString(b, "040904E4", "ProductVersion").toStdString(), number);
}
