#pragma once

// Another program holding a folder's lock: a child process takes it and keeps it until told to
// end, which it does without letting go (its lock file stays, as a killed program's does).

#include "platform/files/FolderLock.h"

#include <QString>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class FolderLockHolder {
public:
    explicit FolderLockHolder(const QString& folder)
    {
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        child = ::fork();
        if (child == 0) {
            const FolderLock held(folder);
            const char state = held.held() ? 'h' : 'x';
            ::write(ready[1], &state, 1);
            char go = 0;
            ::read(release[0], &go, 1);
            ::_exit(0);
        }
        char state = 0;
        holds = child > 0 && ::read(ready[0], &state, 1) == 1 && state == 'h';
    }
    ~FolderLockHolder()
    {
        end();
        for (int fd : {ready[0], ready[1], release[0], release[1]})
            if (fd >= 0)
                ::close(fd);
    }
    FolderLockHolder(const FolderLockHolder&) = delete;
    FolderLockHolder& operator=(const FolderLockHolder&) = delete;

    // The child took the lock and holds it.
    bool held() const { return holds; }
    // The child ends; once this returns it is gone.
    void end()
    {
        if (child <= 0)
            return;
        ::write(release[1], "g", 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        child = -1;
        holds = false;
    }

private:
    int ready[2]{-1, -1};
    int release[2]{-1, -1};
    pid_t child = -1;
    bool holds = false;
};
