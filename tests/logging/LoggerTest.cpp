// The logger's queue and records.
#include "logging/NorvaneLogger.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <atomic>
#include <chrono>
#include <iomanip>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes through the logger's severity streams, drains its queue and compares the records' order,
// text, severity and time. A flush, not a newline or the end of a stream, turns pending text into
// a record. The logger is one object shared by the whole process, so the fixture drains the queue
// before each test. The ordering rule and the stamp format are also tested directly through
// queueLogEntry and formatLogStamp, without the logger.
std::vector<LogRecord> drainRecords()
{
    NorvaneLogger* logger = NorvaneLogger::instance();
    std::vector<LogRecord> records;
    while (NorvaneLogger::hasRecords())
        records.push_back(logger->popRecord());
    return records;
}

std::vector<std::string> textsOf(const std::vector<LogRecord>& records)
{
    std::vector<std::string> texts;
    for (const LogRecord& record : records)
        texts.push_back(record.text);
    return texts;
}

// Every test starts from an empty queue.
class LoggerTest : public ::testing::Test {
protected:
    // Draining removes queued records only. Text written but never flushed would stay pending and
    // turn up in a later test's record, so each test flushes what it writes.
    void SetUp() override { drainRecords(); }
};

TEST_F(LoggerTest, RecordsComeOutInFlushOrderWithSeverityAndStamp)
{
    // A millisecond is 10,000 ticks of 100 ns.
    const std::int64_t before = QDateTime::currentMSecsSinceEpoch() * 10'000;
    NorvaneLogger::info() << "started " << 3 << std::endl;
    NorvaneLogger::error() << "failed" << std::endl;
    NorvaneLogger::event() << "clicked" << std::endl;
    // The clock reading is cut to whole milliseconds, while a stamp may be finer: a flush at 5.7
    // ms could be stamped 57,000 ticks, above the 50,000 that a reading of 5 gives. One extra
    // millisecond makes this an upper bound.
    const std::int64_t after = (QDateTime::currentMSecsSinceEpoch() + 1) * 10'000;

    const std::vector<LogRecord> records = drainRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(textsOf(records), (std::vector<std::string>{"started 3\n", "failed\n", "clicked\n"}));
    EXPECT_EQ(records[0].severity, Severity::Info);
    EXPECT_EQ(records[1].severity, Severity::Error);
    EXPECT_EQ(records[2].severity, Severity::Event);
    for (const LogRecord& record : records) {
        // 100 ns ticks since 1970 UTC.
        EXPECT_GE(record.time, before);
        EXPECT_LE(record.time, after);
    }
    // Equal times are allowed, as two flushes may fall on the same clock tick.
    EXPECT_LE(records[0].time, records[1].time);
    EXPECT_LE(records[1].time, records[2].time);
    EXPECT_FALSE(NorvaneLogger::hasRecords());
}

TEST_F(LoggerTest, ABurstOfRecordsKeepsItsFlushOrder)
{
    // Many of these share a clock tick; those must still come out as flushed.
    constexpr int count = 2000;
    // Alternating between two severities shows that the order holds across streams, not just
    // within one.
    for (int i = 0; i < count; ++i)
        (i % 2 ? NorvaneLogger::info() : NorvaneLogger::error()) << i << std::endl;

    const std::vector<LogRecord> records = drainRecords();
    // Fatal on purpose: the loop below indexes `count` records.
    ASSERT_EQ(records.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(records[i].text, std::to_string(i) + "\n") << "position " << i;
        if (i > 0) {
            EXPECT_LE(records[i - 1].time, records[i].time);
        }
    }
}

TEST(LogQueue, EqualStampsKeepInsertionOrderAndEarlierStampsFindTheirPlace)
{
    struct Insert {
        std::int64_t time;
        const char* text;
    };
    // 15 and 5 arrive after later stamps, as after the clock was set back.
    const Insert inserts[] = {{10, "a"}, {20, "b"}, {20, "c"}, {15, "d"}, {20, "e"}, {15, "f"}, {5, "g"}, {20, "h"}};
    LogQueue queue;
    for (const Insert& insert : inserts)
        queueLogEntry(queue, insert.time, LogEntry{Severity::Info, insert.text});

    std::string order;
    for (const auto& [time, entry] : queue)
        order += entry.text;
    // By time: g at 5, a at 10, d and f at 15, then b, c, e and h at 20, each group in the order
    // it was inserted.
    EXPECT_EQ(order, "gadfbceh");
}

TEST_F(LoggerTest, AnEmptyFlushQueuesAnEmptyRecord)
{
    NorvaneLogger::info() << std::flush;
    const std::vector<LogRecord> records = drainRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "");
    EXPECT_EQ(records[0].severity, Severity::Info);
}

TEST_F(LoggerTest, UnflushedTextJoinsTheNextRecordOfItsSeverity)
{
    NorvaneLogger::error() << "partial ";
    // Destroying the stream flushes nothing.
    EXPECT_FALSE(NorvaneLogger::hasRecords());

    // Pending text is kept per severity, so an info record flushed in between neither takes the
    // error text nor sends it out.
    NorvaneLogger::info() << "other" << std::endl;
    NorvaneLogger::error() << "rest" << std::endl;

    const std::vector<LogRecord> records = drainRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].severity, Severity::Info);
    EXPECT_EQ(records[0].text, "other\n");
    EXPECT_EQ(records[1].severity, Severity::Error);
    EXPECT_EQ(records[1].text, "partial rest\n");
}

TEST_F(LoggerTest, SeveralLinesFlushedOnceMakeOneRecord)
{
    NorvaneLogger::event() << "one\n" << "two\n" << std::flush;
    const std::vector<LogRecord> records = drainRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "one\ntwo\n");
}

TEST_F(LoggerTest, FormatSettingsDoNotCarryOverToTheNextStream)
{
    {
        // Scoped so that this stream is gone before the next one of the same severity is asked
        // for.
        MTostream first = NorvaneLogger::info();
        first << std::setprecision(2) << std::scientific << std::hex << std::showpos << std::setfill('*') << std::left;
        // A width normally ends with the next insertion. Nothing follows here, so it is still
        // pending when the stream is destroyed.
        first.width(12);
    }
    // Carried-over settings would show at once: the first number would be +3.33e-01*** and 255
    // would be ff.
    NorvaneLogger::info() << 1.0 / 3.0 << ' ' << 255 << ' ' << "x" << std::endl;

    const std::vector<LogRecord> records = drainRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "0.333333 255 x\n");
}

TEST(LoggerSeverityName, NamesTheEightSeveritiesAndNothingElse)
{
    const std::pair<int, const char*> cases[] = {
        {0, "success"}, {1, "info"}, {2, "warning"}, {3, "debug"}, {4, "error"},
        {5, "event"},   {6, "timer"}, {7, "file"},   {8, ""},      {-1, ""},
    };
    for (const auto& [value, name] : cases)
        EXPECT_EQ(NorvaneLogger::severityName(static_cast<Severity>(value)), name) << "severity " << value;
}

TEST_F(LoggerTest, AStreamHeldOnOneThreadMakesOtherThreadsWait)
{
    std::atomic<bool> otherStarted = false;
    // Declared outside the block so that it can be joined after `held` is destroyed.
    std::thread other;
    {
        MTostream held = NorvaneLogger::info();
        // The same thread may hold a second stream of the severity.
        NorvaneLogger::info() << "nested" << std::endl;

        other = std::thread([&otherStarted] {
            otherStarted = true;
            NorvaneLogger::info() << "other thread" << std::endl;
        });
        // Without this wait the sleep could pass before the thread has even started, and the test
        // would prove nothing.
        while (!otherStarted)
            std::this_thread::yield();
        // Give the other thread the chance to write, which it must not take.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        held << "held" << std::endl;
    }
    // The other thread gets its stream only once `held` is gone, so joining inside the block would
    // never return.
    other.join();

    EXPECT_EQ(textsOf(drainRecords()), (std::vector<std::string>{"nested\n", "held\n", "other thread\n"}));
}

TEST(LogStamp, FormatsLocalTimeWithMilliseconds)
{
    struct Case {
        std::int64_t ticks;
        const char* text;
    };
    // A second is 10,000,000 ticks, so adding 450,000 ticks means 45 ms. 459,999 ticks are 45.9999
    // ms and still print as .045.
    const Case cases[] = {
        {0, "1970-01-01 00:00:00.000"},
        {1772719629LL * 10'000'000 + 450'000, "2026-03-05 14:07:09.045"},
        // Ticks below a millisecond are cut, not rounded.
        {1772719629LL * 10'000'000 + 459'999, "2026-03-05 14:07:09.045"},
        {1709251199LL * 10'000'000 + 9'990'000, "2024-02-29 23:59:59.999"},
        {946684800LL * 10'000'000 + 10'000, "2000-01-01 00:00:00.001"},
    };

    // Stamps are local time; pin the zone here so the test also holds outside ctest.
    class ScopedZone {
    public:
        explicit ScopedZone(const char* zone)
        {
            if (const char* old = std::getenv("TZ")) {
                hadOld = true;
                // Copied, because the pointer from getenv may no longer be valid after setenv.
                saved = old;
            }
            setenv("TZ", zone, 1);
            // Makes the C library read TZ again; changing the variable alone need not affect later
            // conversions.
            tzset();
        }
        ~ScopedZone()
        {
            // A zone that was not set is removed again rather than set to an empty text, which is
            // a different state.
            if (hadOld)
                setenv("TZ", saved.c_str(), 1);
            else
                unsetenv("TZ");
            tzset();
        }

    private:
        bool hadOld = false;
        std::string saved;
    };

    {
        ScopedZone utc("UTC0");
        for (const Case& c : cases)
            EXPECT_EQ(formatLogStamp(c.ticks), c.text) << "ticks " << c.ticks;
    }
    {
        // POSIX zone strings count hours west of Greenwich, so -2 means two hours ahead of UTC.
        ScopedZone twoHoursEast("XXX-2");
        EXPECT_EQ(formatLogStamp(0), "1970-01-01 02:00:00.000");
        // Two hours on from 23:59:59.999 on 29 February crosses into 1 March, so the date has to
        // be local as well as the time.
        EXPECT_EQ(formatLogStamp(1709251199LL * 10'000'000 + 9'990'000), "2024-03-01 01:59:59.999");
    }
}

} // namespace
