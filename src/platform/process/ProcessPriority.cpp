// Raising the program's own process priority at start-up, and the log line that says how it went.
#include "platform/process/ProcessPriority.h"

#include "logging/NorvaneLogger.h"

#include <cerrno>
#include <cstring>

PriorityOutcome raiseProcessPriority(const SetPriorityCall& call)
{
    const int savedErrno = errno;
    PriorityOutcome outcome;
    outcome.niceValue = raisedNiceValue;
    // Cleared first, so a refusal that sets no errno is reported as EPERM below and not with a
    // stale error from earlier work.
    errno = 0;
    // A `who` of 0 means the calling process; an empty `call` goes to the system's own
    // setpriority().
    const int result = call ? call(PRIO_PROCESS, 0, raisedNiceValue) : ::setpriority(PRIO_PROCESS, 0, raisedNiceValue);
    if (result == 0) {
        outcome.raised = true;
    } else {
        const int error = errno != 0 ? errno : EPERM;
        outcome.reason = std::strerror(error);
    }
    // Put back last, because strerror() may change errno as well.
    errno = savedErrno;
    return outcome;
}

void logPriorityOutcome(const PriorityOutcome& outcome)
{
    if (outcome.raised)
        NorvaneLogger::debug() << "Process priority : nice " << outcome.niceValue << std::endl;
    else
        NorvaneLogger::debug() << "Process priority not raised to nice " << outcome.niceValue << " : "
                               << outcome.reason << std::endl;
}
