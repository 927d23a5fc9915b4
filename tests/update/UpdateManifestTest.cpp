// The update manifest reader: good and refused manifests.
#include "update/UpdateManifest.h"

#include <gtest/gtest.h>

namespace {

// The version text is spliced in as raw JSON, so a case can pass an object, an array or malformed
// text. What is given as extra lands after the entry's closing brace, beside the entry in the
// outer object.
QByteArray manifest(const char* version, const char* extra = "")
{
    return QByteArray(R"({"kelvedesigner":{"url":"https://example.invalid/setup","version":)") + version + "}" +
           extra + "}";
}

} // namespace

TEST(UpdateManifest, ReadsTheEntryOfThisProgram)
{
    // Blanks, tabs and line ends around the document are JSON whitespace and must not get it
    // refused.
    const auto m = readUpdateManifest(" \r\n" + manifest(R"({"maj":2,"min":-4,"release":0})") + "\t\n");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->url, QStringLiteral("https://example.invalid/setup"));
    EXPECT_EQ(m->major, 2);
    EXPECT_EQ(m->minor, -4);
    EXPECT_EQ(m->release, 0);
    EXPECT_EQ(m->version, QStringLiteral("2.-4.0"));
}

TEST(UpdateManifest, UnreadableManifests)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    // Most cases spoil a single thing in a good manifest. 3.0 and 3e0 are refused although they
    // equal 3, and 2147483648 and -2147483649 lie one past the int32 limits. The cut at 40 bytes
    // ends right after the opening quote of the "maj" key, and the 100000 nested arrays must give
    // a refusal, not exhaust the stack.
    const QByteArray cases[] = {
        "",
        "not json",
        "[1,2]",
        bom + manifest(R"({"maj":2,"min":4,"release":0})"),
        manifest(R"({"maj":"2","min":4,"release":0})"),
        manifest(R"({"maj":3.0,"min":0,"release":0})"),
        manifest(R"({"maj":3e0,"min":0,"release":0})"),
        manifest(R"({"maj":2147483648,"min":0,"release":0})"),
        manifest(R"({"maj":-2147483649,"min":0,"release":0})"),
        manifest(R"({"Maj":2,"min":4,"release":0})"),
        manifest(R"({"maj":2,"min":4})"),
        manifest(R"([2,4,0])"),
        R"({"kelvedesigner":{"url":"https://example.invalid/setup"}})",
        R"({"kelvedesigner":{"version":{"maj":2,"min":4,"release":0}}})",
        R"({"kelvedesigner":{"url":7,"version":{"maj":2,"min":4,"release":0}}})",
        R"({"kelvedesigner":"2.4.0"})",
        R"({"other":{"url":"x","version":{"maj":2,"min":4,"release":0}}})",
        manifest(R"({"maj":02,"min":4,"release":0})"),
        manifest(R"({"maj":2,"min":4,"release":0})") + "x",
        manifest(R"({"maj":2,"min":4,"release":0,})"),
        "{\"kelvedesigner\":{\"url\":\"bad \x01 control\",\"version\":{\"maj\":2,\"min\":4,\"release\":0}}}",
        R"({"kelvedesigner":{"url":"\ud800","version":{"maj":2,"min":4,"release":0}}})",
        QByteArray(R"({"kelvedesigner":{"url":"x","version":{"maj":2,"min":4,"release":0}})").left(40),
        QByteArray(100000, '[') + QByteArray(100000, ']'),
    };
    // The message is cut to 120 bytes because the nested arrays alone take 200000.
    for (const QByteArray& text : cases)
        EXPECT_FALSE(readUpdateManifest(text)) << text.left(120).toStdString();
}

TEST(UpdateManifest, FirstOfTwoEqualKeysCountsAndOtherKeysAreIgnored)
{
    // The second "maj" and the second "kelvedesigner" have the wrong type, so letting the later
    // key win would make the read fail. The fraction in "build" does no harm either.
    const auto m = readUpdateManifest(
        R"({"x":[1,{"y":null}],"kelvedesigner":{"url":"https://a.invalid/\u00e9\ud83d\ude00","note":true,)"
        R"("version":{"maj":2,"maj":"two","min":1,"release":9,"build":1.5}},"kelvedesigner":7})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->major, 2);
    EXPECT_EQ(m->release, 9);
    EXPECT_EQ(m->url, QStringLiteral("https://a.invalid/") + QChar(0xE9) + QString::fromUcs4(U"\U0001F600", 1));
}

TEST(UpdateManifest, Int32RangeLimitsAreReadable)
{
    const auto m = readUpdateManifest(manifest(R"({"maj":2147483647,"min":-2147483648,"release":-0})"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->major, 2147483647);
    // Written as a subtraction because the literal 2147483648 does not fit an int.
    EXPECT_EQ(m->minor, -2147483647 - 1);
    EXPECT_EQ(m->release, 0);
    // The text as written is what the signature covers: "-0" stays "-0".
    EXPECT_EQ(m->version, QStringLiteral("2147483647.-2147483648.-0"));
}
