// The process's own settings at start: the file-size signal ignored, the priority raised.
#include "app/ProgramStart.h"

#include "platform/process/ProcessPriority.h"

#include <csignal>

void startProcess()
{
    // Every writer checks its writes and names the reason; the signal would end the program with
    // the user's unsaved work instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before the logger and Qt start their threads, which keep the priority they start with.
    const PriorityOutcome priority = raiseProcessPriority();
    logPriorityOutcome(priority);
}
