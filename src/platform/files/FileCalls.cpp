// The system calls the atomic writer and the set commit share.
#include "platform/files/FileCalls.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filecalls {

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
    for (int i = 0; i < randomLength; ++i)
        name += letters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof letters) - 1)];
    return name;
}

bool isRegularFile(const QByteArray& name)
{
    struct stat st {};
    return ::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists(const QByteArray& name)
{
    struct stat st {};
    return ::lstat(name.constData(), &st) == 0;
}

bool sameFile(const QByteArray& a, const QByteArray& b)
{
    struct stat first {};
    struct stat second {};
    return ::lstat(a.constData(), &first) == 0 && ::lstat(b.constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool renameToFreeName(const QByteArray& from, const QByteArray& to)
{
    if (exists(to)) {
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
    return fileName.size() == prefix.size() + randomLength && fileName.startsWith(prefix) &&
           lettersAfter(fileName, prefix.size());
}

bool isTaggedName(const QByteArray& fileName, const QByteArray& base, const char* tag)
{
    const qsizetype tagLength = static_cast<qsizetype>(std::strlen(tag));
    return fileName.size() == base.size() + tagLength + randomLength && fileName.startsWith(base) &&
           fileName.mid(base.size(), tagLength) == tag && lettersAfter(fileName, base.size() + tagLength);
}

QString resolvedTarget(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

QByteArray folderOf(const QString& target)
{
    return native(QFileInfo(target).absolutePath());
}

} // namespace filecalls
