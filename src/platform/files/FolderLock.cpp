// The lock a folder's commits, repairs and sweeps are done under.
#include "platform/files/FolderLock.h"

#include "platform/files/FileCalls.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString cleanFolder(const QString& folder)
{
    return QDir::cleanPath(QDir(folder.isEmpty() ? QStringLiteral(".") : folder).absolutePath());
}

} // namespace

FolderLock::Held::Held(const QString& f) : folder(cleanFolder(f)) {}

bool FolderLock::Held::covers(const QString& other) const
{
    const QString clean = cleanFolder(other);
    return clean == folder || clean.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

FolderLock::FolderLock(const QString& f)
    : folder(f.isEmpty() ? QStringLiteral(".") : f), path(filecalls::native(QDir(folder).filePath(fileName()))),
      token(folder)
{
    // The lock file goes when released; one that another process opened just before it went is
    // no lock any more, so the lock counts only on the file that still has the name. Neither a
    // link nor anything but a regular file is taken for it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (fd < 0) {
            error = errno;
            notAFile = filecalls::exists(path) && !filecalls::isRegularFile(path);
            return;
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            error = errno;
            notAFile = true;
            ::close(fd);
            fd = -1;
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            error = errno;
            ::close(fd);
            fd = -1;
            current = error == EWOULDBLOCK ? State::Busy : State::Unavailable;
            return;
        }
        struct stat named {};
        if (::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            current = State::Held;
            return;
        }
        ::close(fd);
        fd = -1;
    }
}

FolderLock::~FolderLock()
{
    if (fd < 0)
        return;
    // Removed while still held, so that no other process takes a lock on a file about to go.
    ::unlink(path.constData());
    ::close(fd);
}

bool FolderLock::folderCannotBeWritten() const
{
    return current == State::Unavailable && !notAFile && (error == EROFS || error == EACCES || error == EPERM);
}

QString FolderLock::problem() const
{
    if (current != State::Unavailable)
        return QString();
    const QString where = QDir::toNativeSeparators(folder);
    if (notAFile)
        return QStringLiteral("the folder \"%1\" could not be locked: \"%2\" is not a regular file")
            .arg(where, QDir::toNativeSeparators(QFile::decodeName(path)));
    if (folderCannotBeWritten())
        return QStringLiteral("the folder \"%1\" cannot be written (%2)").arg(where, filecalls::systemReason(error));
    return QStringLiteral("the folder \"%1\" could not be locked (%2)").arg(where, filecalls::systemReason(error));
}
