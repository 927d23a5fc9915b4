#pragma once

// A named pipe for a reader that must never open it, and a guard that keeps a reader that does
// from holding the test for ever.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace faults {

// Makes a named pipe at `path`. While the guard lives, a reader that opened the pipe and waits on
// it is let go after `patience` (a writer opens the pipe and closes it, so the reader sees an empty
// file), and released() then says so. Leave it room for a machine busy on every core: it only
// turns a hang into a failure.
class FifoGuard {
public:
    explicit FifoGuard(const QString& path, std::chrono::seconds patience = std::chrono::seconds(60))
        : pipe(QFile::encodeName(path))
    {
        made = ::mkfifo(pipe.constData(), 0600) == 0;
        if (made)
            watcher = std::thread([this, patience] { watch(patience); });
    }
    ~FifoGuard()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (watcher.joinable())
            watcher.join();
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    bool isMade() const { return made; }
    // A reader had opened the pipe and was let go.
    bool released() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return wasReleased;
    }

private:
    void watch(std::chrono::seconds patience)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (wake.wait_for(lock, patience, [this] { return stopping; }))
            return;
        // Past the patience: every few milliseconds, a writer for a reader that waits.
        while (!stopping) {
            const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                wasReleased = true;
            }
            wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping; });
        }
    }

    QByteArray pipe;
    bool made = false;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool wasReleased = false;
    std::thread watcher;
};

} // namespace faults
