// The system calls the atomic writer and the set commit share.
#include "platform/files/FileCalls.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filecalls {

// An error of 0 is reported as EIO, so that a failure without a code never reads as a success.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QByteArray randomName(const QByteArray& target, const char* tag)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = target + tag;
    // `sizeof letters` is 63 with the closing zero byte; less 1, bounded(62) gives 0 to 61, and
    // that byte is never picked.
    for (int i = 0; i < randomLength; ++i)
        name += letters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof letters) - 1)];
    return name;
}

bool isRegularFile(const QByteArray& name)
{
    struct stat st {};
    return ::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A link whose target is gone still counts as existing, while a failed lstat, whatever its reason,
// counts as absent.
bool exists(const QByteArray& name)
{
    struct stat st {};
    return ::lstat(name.constData(), &st) == 0;
}

bool sameFile(const QByteArray& a, const QByteArray& b)
{
    struct stat first {};
    struct stat second {};
    // Inode numbers repeat between file systems, so the device must match too. Two hard links to
    // one file compare equal.
    return ::lstat(a.constData(), &first) == 0 && ::lstat(b.constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool renameToFreeName(const QByteArray& from, const QByteArray& to)
{
    if (exists(to)) {
        // Set by hand, since the lstat that found the name succeeded and callers read errno for
        // the reason.
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

int writeAll(int fd, const char* data, std::size_t size)
{
    // The system tells the reason only on the call that fails.
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing ends as EIO, or the loop would never advance. After 10 of 64
        // bytes, the next call offers the 54 from data + 10.
        if (n <= 0)
            return n < 0 && errno != 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

bool syncData(int fd)
{
    // Some file systems report a full disk only when the data is synced.
    return ::fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
}

void syncFolder(const QByteArray& folder)
{
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    ::fsync(dir);
    ::close(dir);
}

namespace {

// One worker, started at the first file it is given and never stopped: what it still holds when
// the program ends, the system closes.
class LateCloser {
public:
    void add(int fd)
    {
        // A forked child has no worker (and maybe a lock held by none): it closes the file itself.
        if (owner.load() != 0 && owner.load() != ::getpid()) {
            ::close(fd);
            return;
        }
        std::unique_lock lock(mutex);
        // Looked at again under the lock, so that two first callers start one worker. The new
        // thread waits for this mutex until the descriptor is queued.
        if (owner.load() == 0) {
            try {
                std::thread([this] { run(); }).detach();
                owner = ::getpid();
            } catch (const std::system_error&) {
                // `owner` is still 0 here, so the next file tries again to start a worker. The
                // lock goes first because the close may be slow.
                lock.unlock();
                ::close(fd);
                return;
            }
        }
        waiting.push_back(fd);
        wake.notify_one();
    }

    void await()
    {
        // Returns at once when no worker was started, and in a forked child, whose copied mutex
        // may be locked with no thread to release it.
        if (owner.load() != ::getpid())
            return;
        std::unique_lock lock(mutex);
        // An empty queue is not enough: the last descriptor leaves it before its close has ended,
        // and `closing` covers that gap.
        idle.wait(lock, [this] { return waiting.empty() && !closing; });
    }

private:
    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !waiting.empty(); });
            const int fd = waiting.front();
            waiting.pop_front();
            closing = true;
            // Closed without the lock, so that add() can queue more files while blocks are freed.
            lock.unlock();
            ::close(fd);
            lock.lock();
            closing = false;
            if (waiting.empty())
                idle.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<int> waiting;
    bool closing = false;
    // Process id that started the worker, 0 before that; atomic because add() and await() read it
    // before taking the lock.
    std::atomic<pid_t> owner{0};
};

LateCloser& lateCloser()
{
    // Never destroyed: the worker may still wait on it while the program ends.
    static LateCloser* const closer = new LateCloser;
    return *closer;
}

template <class Text>
bool lettersAfter(const Text& fileName, qsizetype from)
{
    for (qsizetype i = from; i < fileName.size(); ++i) {
        const auto c = fileName[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letter)
            return false;
    }
    return true;
}

} // namespace

bool isTaggedName(const QString& fileName, const QString& base, const char* tag)
{
    const QString prefix = base + QLatin1String(tag);
    // The exact length comes first: for "a.txt" and ".kelve-new-" it is 5 + 11 + 6 = 22, so longer
    // names fail.
    return fileName.size() == prefix.size() + randomLength && fileName.startsWith(prefix) &&
           lettersAfter(fileName, prefix.size());
}

bool isTaggedName(const QByteArray& fileName, const QByteArray& base, const char* tag)
{
    const qsizetype tagLength = static_cast<qsizetype>(std::strlen(tag));
    return fileName.size() == base.size() + tagLength + randomLength && fileName.startsWith(base) &&
           fileName.mid(base.size(), tagLength) == tag && lettersAfter(fileName, base.size() + tagLength);
}

int holdUntilGone(const QByteArray& name)
{
    // Neither a link nor a device is opened: only a plain file can hold blocks to free.
    if (!isRegularFile(name))
        return -1;
    // The name may have changed hands since the lstat: O_NOFOLLOW refuses a link, O_NONBLOCK keeps
    // a pipe from blocking, and fstat then judges what was really opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void closeLater(int fd)
{
    if (fd >= 0)
        lateCloser().add(fd);
}

int unlinkFreeingLater(const QByteArray& name)
{
    // Opened before the unlink, since afterwards no name leads to the file. With -1 the name is
    // still removed, only without the delay.
    const int held = holdUntilGone(name);
    // The error is saved before closeLater(), whose calls may change errno.
    const int error = ::unlink(name.constData()) == 0 ? 0 : errno;
    closeLater(held);
    return error;
}

void awaitLateCloses()
{
    lateCloser().await();
}

QString resolvedTarget(const QString& path)
{
    QFileInfo info(path);
    // The bound ends a ring of links such as a to b to a; the path is then returned as given.
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

QByteArray folderOf(const QString& target)
{
    return native(QFileInfo(target).absolutePath());
}

} // namespace filecalls
