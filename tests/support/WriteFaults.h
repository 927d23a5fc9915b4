#pragma once

// Faults for the writers: a file-size limit on the process and a tmpfs that is full.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <csignal>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace faults {

inline const QString tooLarge = QStringLiteral("File too large");
inline const QString noSpace = QStringLiteral("No space left on device");

// While it lives no write of the process goes past `bytes` into any file: such a write fails with
// EFBIG, SIGXFSZ being ignored. Keep it around the call under test only: the test's own output
// would fail as well.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previous = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previous)(int) = SIG_DFL;
};

// A small tmpfs on `folder` (made when missing), unmounted again at the end. Mounting needs root:
// check mounted() and skip the case otherwise.
class SmallDisk {
public:
    explicit SmallDisk(const QString& where, const char* size = "size=512k") : folder(where)
    {
        QDir().mkpath(folder);
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, size) == 0)
            isMounted = true;
        else
            refusal = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk()
    {
        if (isMounted)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return isMounted; }
    const QString& whyNot() const { return refusal; }
    static QString fillerName() { return QStringLiteral("filler"); }

    // Takes free bytes with one file until about `bytes` are left (in whole pages); false when it
    // could not.
    bool leaveFree(std::uint64_t bytes) const
    {
        struct statvfs disk {};
        const QByteArray mount = QFile::encodeName(folder);
        if (::statvfs(mount.constData(), &disk) != 0)
            return false;
        const std::uint64_t free = std::uint64_t(disk.f_bavail) * disk.f_frsize;
        if (free < bytes)
            return false;
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + fillerName());
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        const std::string block(4096, 'f');
        bool ok = true;
        for (std::uint64_t left = (free - bytes) / 4096; left > 0 && ok; --left)
            ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
        ::close(fd);
        return ok;
    }

    // Takes every free byte with one file; false when the disk did not fill.
    bool fill() const
    {
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + fillerName());
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        const std::string block(4096, 'f');
        int error = 0;
        for (int i = 0; i < 1 << 20 && error == 0; ++i)
            if (::write(fd, block.data(), block.size()) < 0)
                error = errno;
        ::close(fd);
        return error == ENOSPC;
    }

private:
    QString folder;
    bool isMounted = false;
    QString refusal;
};

// Every file under `folder` by its relative path, with its bytes; `skip` is left out.
inline std::map<QString, QByteArray> folderImage(const QString& folder, const QString& skip = QString())
{
    std::map<QString, QByteArray> image;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = root.relativeFilePath(path);
        if (name == skip)
            continue;
        QFile file(path);
        image[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    return image;
}

// The files that differ between two images, as "name: what", one a line; empty when none does.
inline std::string changes(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after)
{
    std::string out;
    for (const auto& [name, bytes] : before) {
        const auto now = after.find(name);
        if (now == after.end())
            out += name.toStdString() + ": gone\n";
        else if (now->second != bytes)
            out += name.toStdString() + ": " + std::to_string(bytes.size()) + " bytes became " +
                   std::to_string(now->second.size()) + "\n";
    }
    for (const auto& [name, bytes] : after)
        if (before.find(name) == before.end())
            out += name.toStdString() + ": new\n";
    return out;
}

} // namespace faults
