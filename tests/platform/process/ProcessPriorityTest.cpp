// Raising the process priority at start-up: the call made, a refusal that changes nothing else.
#include "logging/NorvaneLogger.h"
#include "platform/process/ProcessPriority.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Passes lambdas to raiseProcessPriority in place of the system call, so that the arguments it
// sends and its handling of a refusal can be checked without changing the process, and then lets
// it make the real call once. The outcome it returns goes on to logPriorityOutcome, which is
// judged by the records it leaves. Those sit in a logger shared by the whole process, so this
// helper runs before an attempt to throw older records away and after the logging to collect the
// new ones.
std::vector<LogRecord> drainLog()
{
    std::vector<LogRecord> records;
    while (NorvaneLogger::hasRecords())
        records.push_back(NorvaneLogger::instance()->popRecord());
    return records;
}

// The arguments of one call in the order setpriority takes them, kept so that they can be checked
// once the call is over.
struct Call {
    int which;
    id_t who;
    int value;
};

} // namespace

TEST(ProcessPriority, AsksForNiceMinusTenOnTheOwnProcessAndLogsAtDebug)
{
    drainLog();
    std::vector<Call> calls;
    // The lambda returns 0, which is how setpriority reports success.
    const PriorityOutcome outcome = raiseProcessPriority([&](int which, id_t who, int value) {
        calls.push_back({which, who, value});
        return 0;
    });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].which, PRIO_PROCESS);
    EXPECT_EQ(calls[0].who, id_t(0)) << "0 is the calling process";
    EXPECT_EQ(calls[0].value, -10);
    EXPECT_TRUE(outcome.raised);
    EXPECT_TRUE(outcome.reason.empty());

    logPriorityOutcome(outcome);
    const std::vector<LogRecord> records = drainLog();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].severity, Severity::Debug);
    EXPECT_EQ(records[0].text, "Process priority : nice -10\n");
}

TEST(ProcessPriority, ARefusalIsReportedAndLeavesErrnoAndTheNiceValueAlone)
{
    struct Case {
        int error;
        const char* why;
    };
    // EACCES: an ordinary user lowering the nice value; EPERM: another user's process rules.
    const Case cases[] = {{EACCES, "an ordinary user"}, {EPERM, "not permitted"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        drainLog();
        errno = 0;
        const int niceBefore = getpriority(PRIO_PROCESS, 0);
        // Neither case uses ENOENT, so if the refusal's code leaked out to the caller, the check
        // below would find EACCES or EPERM instead.
        errno = ENOENT;
        const PriorityOutcome outcome = raiseProcessPriority([&](int, id_t, int) {
            errno = c.error;
            return -1;
        });
        EXPECT_EQ(errno, ENOENT) << "the caller's errno is kept";
        EXPECT_FALSE(outcome.raised);
        EXPECT_EQ(outcome.reason, std::strerror(c.error));
        errno = 0;
        EXPECT_EQ(getpriority(PRIO_PROCESS, 0), niceBefore);

        logPriorityOutcome(outcome);
        const std::vector<LogRecord> records = drainLog();
        ASSERT_EQ(records.size(), 1u) << "one line and no error record";
        EXPECT_EQ(records[0].severity, Severity::Debug);
        EXPECT_EQ(records[0].text, std::string("Process priority not raised to nice -10 : ") + std::strerror(c.error) + "\n");
    }
}

TEST(ProcessPriority, TheRealCallEitherRaisesOrChangesNothing)
{
    errno = 0;
    const int niceBefore = getpriority(PRIO_PROCESS, 0);
    const PriorityOutcome outcome = raiseProcessPriority();
    errno = 0;
    const int niceAfter = getpriority(PRIO_PROCESS, 0);
    // Which branch runs depends on the rights of the user running the test, and both are valid
    // results.
    if (outcome.raised) {
        EXPECT_EQ(niceAfter, -10);
        // Allowed to raise, so allowed to go back.
        setpriority(PRIO_PROCESS, 0, niceBefore);
    } else {
        EXPECT_EQ(niceAfter, niceBefore);
        EXPECT_FALSE(outcome.reason.empty());
    }
}
