#pragma once

#include <ctime>

// The processor time the calling thread has used, in seconds. A bound on it is a bound on the work
// done: the other processes' load lengthens the wall clock's count, not this one.
inline double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
