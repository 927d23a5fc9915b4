#pragma once

#include <sys/resource.h>

#include <functional>
#include <string>

// What raising the program's priority came to: the nice value asked for, and the system's reason
// when it was refused.
struct PriorityOutcome {
    bool raised = false;
    int niceValue = 0;
    std::string reason;
};

// The program's own nice value: work on a large survey keeps up with the rest of the desktop.
constexpr int raisedNiceValue = -10;

// The call that sets a nice value: setpriority() in the program, a stand-in in tests.
using SetPriorityCall = std::function<int(int which, id_t who, int value)>;

// Sets the calling process's nice value to raisedNiceValue. Must come first in main(), before
// any thread (the logger's, Qt's) exists: threads keep the value they were started with. A
// refusal (EACCES for an ordinary user without CAP_SYS_NICE or a "nice" limit) is not an error:
// the program runs at the priority it was given. errno is left as it was. Logs nothing (the
// logger starts a thread); logPriorityOutcome() does that afterwards.
PriorityOutcome raiseProcessPriority(const SetPriorityCall& call = {});

// One debug record saying how raiseProcessPriority() went.
void logPriorityOutcome(const PriorityOutcome& outcome);
