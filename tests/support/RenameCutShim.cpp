// A library preloaded into a test's child process: it stops or kills the process after the n-th
// rename or link, and can play a file system without hard links (FAT, exFAT).
//
//   KELVE_CUT_AFTER=n     SIGKILL right after the n-th call returns
//   KELVE_STOP_AFTER=n    SIGSTOP right after the n-th call returns (the parent resumes it)
//   KELVE_NO_HARD_LINKS=1 link/linkat fail with EPERM, and a nameless file (O_TMPFILE) with
//                         EOPNOTSUPP, as on such a file system
//   KELVE_REFUSE_RENAME_ONTO=name  a rename onto a file of that name fails with EBUSY, as onto a
//                         file another program holds open on a network share
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

long fromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::atol(value) : 0;
}

bool withoutHardLinks()
{
    static const bool without = std::getenv("KELVE_NO_HARD_LINKS") != nullptr;
    return without;
}

std::atomic<long> calls{0};

// Counts a call that has run; the process ends or stops after the one asked for.
int counted(int result)
{
    static const long cutAfter = fromEnvironment("KELVE_CUT_AFTER");
    static const long stopAfter = fromEnvironment("KELVE_STOP_AFTER");
    const int error = errno;
    const long n = ++calls;
    if (n == cutAfter)
        ::kill(::getpid(), SIGKILL);
    if (n == stopAfter)
        ::kill(::getpid(), SIGSTOP);
    errno = error;
    return result;
}

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int refusedLink()
{
    errno = EPERM;
    return -1;
}

bool isNameless(int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE;
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) != 0 || isNameless(flags) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

using OpenFunction = int (*)(const char*, int, ...);

int openUnlessNameless(OpenFunction real, const char* path, int flags, mode_t mode)
{
    if (withoutHardLinks() && isNameless(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(path, flags, mode);
}

// Whether a rename onto `to` is refused.
bool refusedOnto(const char* to)
{
    static const char* refused = std::getenv("KELVE_REFUSE_RENAME_ONTO");
    if (!refused || !to)
        return false;
    const char* slash = std::strrchr(to, '/');
    return std::strcmp(slash ? slash + 1 : to, refused) == 0;
}

int refusedRename()
{
    errno = EBUSY;
    return -1;
}

} // namespace

extern "C" {

int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return counted(refusedOnto(to) ? refusedRename() : real(from, to));
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return counted(refusedOnto(to) ? refusedRename() : real(fromDir, from, toDir, to));
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return counted(refusedOnto(to) ? refusedRename() : real(fromDir, from, toDir, to, flags));
}

int link(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("link");
    return counted(withoutHardLinks() ? refusedLink() : real(from, to));
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return counted(withoutHardLinks() ? refusedLink() : real(fromDir, from, toDir, to, flags));
}

int open(const char* path, int flags, ...)
{
    static const auto real = next<OpenFunction>("open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openUnlessNameless(real, path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    static const auto real = next<OpenFunction>("open64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openUnlessNameless(real, path, flags, mode);
}

} // extern "C"
