// The graph tab's rules: point sizes, filter texts, in-target caption, refresh gate.
#include "graph/GraphTabRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using graphtab::surveyNumberFilter;

// Position 0 wraps to the last index, 3; the other positions give one less than themselves, so 2
// gives 1.
TEST(GraphTabTest, TrackBarPositions)
{
    EXPECT_EQ(graphtab::pointSizeIndexForPosition(0), 3);
    EXPECT_EQ(graphtab::pointSizeIndexForPosition(1), 0);
    EXPECT_EQ(graphtab::pointSizeIndexForPosition(2), 1);
    EXPECT_EQ(graphtab::pointSizeIndexForPosition(3), 2);
}

TEST(GraphTabTest, FilterTexts)
{
    // "All" and "-1" both give -1; other negative numbers pass through as they are.
    EXPECT_EQ(surveyNumberFilter("All"), -1);
    EXPECT_EQ(surveyNumberFilter("-1"), -1);
    EXPECT_EQ(surveyNumberFilter("12"), 12);
    EXPECT_EQ(surveyNumberFilter("05"), 5);
    EXPECT_EQ(surveyNumberFilter("-7"), -7);
    // The whole text must be a number or exactly "All": blanks, a lone sign, trailing letters or a
    // value beyond 32 bits are refused, never read in part.
    for (const char* bad : {"all", "", "-", "1a", " 3", "3 ", "ALL", "99999999999"})
        EXPECT_THROW(surveyNumberFilter(bad), std::invalid_argument) << '"' << bad << '"';
    try {
        surveyNumberFilter("x");
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
    }
}

TEST(GraphTabTest, InTargetCaption)
{
    EXPECT_EQ(graphtab::inTargetCaption(true, 3, 40), QStringLiteral("   3 / 40 inside target"));
    EXPECT_EQ(graphtab::inTargetCaption(true, 0, 0), QStringLiteral("   0 / 0 inside target"));
    // With the flag off the counts are ignored and the caption is 26 blanks, not an empty string.
    EXPECT_EQ(graphtab::inTargetCaption(false, 3, 40), QString(26, QLatin1Char(' ')));
}

TEST(GraphTabTest, RefreshAskedDuringARefreshRunsOnceAfterIt)
{
    graphtab::RefreshGate gate;
    int runs = 0;
    std::function<void()> refresh = [&] {
        ++runs;
        // Both nested calls return without running, so runs stays 1; together they earn one
        // further run, making 2.
        if (runs == 1) {
            // Events let through while the first refresh runs ask twice more.
            gate.run(refresh);
            gate.run(refresh);
            EXPECT_EQ(runs, 1);
        }
    };
    gate.run(refresh);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(gate.isRunning());

    // A refresh that fails leaves the gate open for the next one.
    EXPECT_THROW(gate.run([] { throw std::runtime_error("failed"); }), std::runtime_error);
    // Were the gate still marked as running after the exception, this call would only be noted and
    // runs would stay 2.
    gate.run([&] { ++runs; });
    EXPECT_EQ(runs, 3);
}

} // namespace
