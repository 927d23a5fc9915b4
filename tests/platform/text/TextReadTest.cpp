// The byte-text helpers of the readers: lower case and reading up to a delimiter.
#include "platform/text/TextRead.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(TextRead, ToLowerChangesOnlyAToZ)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Grid", "grid"},
        {"ELECTRODE", "electrode"},
        {"P1,Ca,cB", "p1,ca,cb"},
        {"0123 ,;-+.@[`{~", "0123 ,;-+.@[`{~"}, // next to the letters in ASCII
        {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"}, // UTF-8 "Été": bytes above 127 stay
        {"\xC0\xDE", "\xC0\xDE"},                    // Latin-1 capitals too
        {std::string("A\0B", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const auto& [text, lowered] : cases)
        EXPECT_EQ(toLower(text), lowered) << text;
}

TEST(TextRead, ReadUntilDelimiter)
{
    struct Case {
        const char* what;
        std::string input;
        std::string delimiter;
        std::vector<std::string> reads; // successive results
        std::string rest;               // what the stream holds after them
        bool ended;
    };
    const Case cases[] = {
        {"comma fields, then the end", "12,34", ",", {"12", "34", ""}, "", true},
        {"empty fields", ",,x", ",", {"", "", "x"}, "", true},
        {"a trailing comma", "5,", ",", {"5", ""}, "", true},
        {"two-character delimiter", "xbyabz", "ab", {"xby"}, "z", false},
        {"its last character alone is no delimiter", "b1b2abc", "ab", {"b1b2"}, "c", false},
        {"a long delimiter that never comes ends at the end", "xbybzb", "ab", {"xbybzb"}, "", true},
        {"nothing to read", "", ",", {""}, "", true},
        {"an empty delimiter reads nothing", "abc", "", {"", ""}, "abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.input);
        for (const std::string& expected : c.reads)
            EXPECT_EQ(readUntilDelimiter(in, c.delimiter), expected);
        EXPECT_EQ(in.eof(), c.ended);
        in.clear();
        std::string rest;
        std::getline(in, rest, '\0');
        EXPECT_EQ(rest, c.rest);
    }

    // A failed stream gives nothing.
    std::istringstream failed("12,34");
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(readUntilDelimiter(failed, ","), "");
}

} // namespace
