// A task's progress reaches the sink in parts, a hundredth at a time, and always ends.
#include "platform/process/ProgressSink.h"
#include "support/RecordingProgress.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Runs ProgressTask against a sink that records what it is told. Each part claims a share of the
// whole and step(i, n) moves within it: after the quarter, step 1 of 3 in the remaining 0.75 gives
// 0.25 + 0.75 / 3 = 0.5. The sink hears of the end from the task's destructor, not from finish, so
// the count of ends is 0 inside the block and 1 after it.
TEST(ProgressTaskTest, PartsShareTheWholeAndStepsReachTheSinkAHundredthAtATime)
{
    RecordingProgress sink;
    {
        ProgressTask task(&sink, QStringLiteral("Work"));
        task.part(0.25);
        for (std::size_t i = 1; i <= 1000; ++i)
            task.step(i, 1000);
        task.part(0.75);
        task.step(1, 3);
        task.finish();
        EXPECT_EQ(sink.ended, 0);
    }
    EXPECT_EQ(sink.tasks, QStringList{QStringLiteral("Work")});
    EXPECT_EQ(sink.ended, 1);
    EXPECT_TRUE(sink.risesToDone());
    ASSERT_GE(sink.fractions.size(), 4u);
    EXPECT_EQ(sink.fractions.front(), 0.0);
    // 1000 steps over a quarter of the whole: a call per hundredth, not per step.
    EXPECT_LE(sink.fractions.size(), 30u);
    EXPECT_DOUBLE_EQ(sink.fractions[sink.fractions.size() - 2], 0.25 + 0.75 / 3);
}

TEST(ProgressTaskTest, AnExceptionEndsTheTaskWithoutFinishingIt)
{
    RecordingProgress sink;
    try {
        ProgressTask task(&sink, QStringLiteral("Work"));
        task.part(1.0);
        task.step(1, 2);
        throw std::runtime_error("given up");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(sink.begun, 1);
    EXPECT_EQ(sink.ended, 1);
    // Step 1 of 2 in a part of 1.0 is 0.5; unwinding must not push it on to 1.
    EXPECT_EQ(sink.fractions.back(), 0.5);
}

TEST(ProgressTaskTest, WithoutASinkTheWorkRunsAndIsNeverCancelled)
{
    ProgressTask task(nullptr, QStringLiteral("Work"));
    // A total of 0 is among the steps, and it must pass without throwing.
    EXPECT_NO_THROW({
        task.part(1.0);
        task.step(1, 0);
        task.step(1, 1);
        task.finish();
    });
    EXPECT_FALSE(task.cancelled());
}

} // namespace
