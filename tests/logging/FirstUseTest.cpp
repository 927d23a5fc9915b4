// The logger taking over the standard streams on first use.
#include "logging/NorvaneLogger.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// One test only: what it checks happens once per process.
TEST(LoggerFirstUse, TakesOverTheStandardStreams)
{
    // Before the logger exists the standard streams reach the process's output.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::cout << "plain out" << std::endl;
    std::cerr << "plain err";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain err");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "plain out\n");

    // The first call creates the logger, and nothing is queued yet.
    EXPECT_FALSE(NorvaneLogger::hasRecords());

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::cout << "to cout" << std::endl;
    std::clog << "to clog" << std::endl;
    // std::cerr flushes after every insertion: two records.
    std::cerr << "to cerr " << 42;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    NorvaneLogger* logger = NorvaneLogger::instance();
    std::vector<LogRecord> records;
    while (NorvaneLogger::hasRecords())
        records.push_back(logger->popRecord());
    // std::cerr stays tied to std::cout: each insertion into it first flushes std::cout, which
    // queues an empty info record.
    const std::vector<std::pair<Severity, std::string>> expected = {
        {Severity::Info, "to cout\n"}, {Severity::Info, "to clog\n"}, {Severity::Info, ""},
        {Severity::Error, "to cerr "},  {Severity::Info, ""},          {Severity::Error, "42"},
    };
    std::vector<std::pair<Severity, std::string>> actual;
    for (const LogRecord& record : records)
        actual.emplace_back(record.severity, record.text);
    EXPECT_EQ(actual, expected);
    EXPECT_TRUE(std::cout.good());
    EXPECT_TRUE(std::cerr.good());
    EXPECT_TRUE(std::clog.good());
}

} // namespace
