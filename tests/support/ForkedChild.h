#pragma once

#include <csignal>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The status of a forked child once it ends, or -1 when it has not ended within `seconds`: it is
// killed then, so that a hang fails its test instead of stopping the run.
inline int awaitForkedChild(pid_t child, int seconds = 30)
{
    int status = -1;
    for (int waited = 0; waited < seconds * 100 && ::waitpid(child, &status, WNOHANG) == 0; ++waited)
        ::usleep(10'000);
    if (status == -1) {
        ::kill(child, SIGKILL);
        int killed = 0;
        ::waitpid(child, &killed, 0);
    }
    return status;
}
