// The checked atomic writer that every file the program replaces goes through.
#include "platform/AtomicFile.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

constexpr std::size_t bufferBytes = 64 * 1024;

// The device's text when it has one, else the system's for `error`.
QString systemReason(const QFileDevice& device, int error)
{
    const QString text = device.errorString();
    if (!text.isEmpty() && text != QLatin1String("Unknown error"))
        return text;
    return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
}

} // namespace

AtomicFile::AtomicFile(QString p) : path(std::move(p)) {}

AtomicFile::~AtomicFile()
{
    cancel();
}

bool AtomicFile::fail(const char* what, const QString& why)
{
    reason = why;
    message = QStringLiteral("%1 \"%2\". %3").arg(QString::fromLatin1(what), QDir::toNativeSeparators(path), why);
    cancel();
    return false;
}

bool AtomicFile::open(Access access)
{
    cancel();
    message.clear();
    reason.clear();
    given = 0;
    prepared = false;
    if (path.isEmpty())
        return fail("Cannot create file", QStringLiteral("No file name was given."));
    // Unbuffered: QSaveFile forgets the error of a buffered flush, so every write here is a system call
    // whose failure is seen; our own buffer keeps small pieces from costing one call each.
    file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int error = errno;
        return fail("Cannot create file", systemReason(*file, error));
    }
    if (access == Access::OwnerOnly && !file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const int error = errno;
        return fail("Cannot create file", systemReason(*file, error));
    }
    buffer.reserve(bufferBytes);
    return true;
}

bool AtomicFile::writeThrough(const char* data, qint64 size)
{
    qint64 done = 0;
    // A short write is followed by another: the system tells the reason only on the call that fails.
    while (done < size) {
        errno = 0;
        const qint64 n = file->write(data + done, size - done);
        if (n <= 0) {
            const int error = errno;
            return fail("Cannot write file", systemReason(*file, error));
        }
        done += n;
    }
    return true;
}

bool AtomicFile::drain()
{
    if (buffer.empty())
        return true;
    const bool ok = writeThrough(buffer.data(), static_cast<qint64>(buffer.size()));
    buffer.clear();
    return ok;
}

bool AtomicFile::write(const char* data, std::size_t size)
{
    if (!file)
        return false;
    prepared = false;
    given += static_cast<qint64>(size);
    if (buffer.size() + size <= bufferBytes) {
        buffer.insert(buffer.end(), data, data + size);
        return true;
    }
    if (!drain())
        return false;
    if (size >= bufferBytes)
        return writeThrough(data, static_cast<qint64>(size));
    buffer.insert(buffer.end(), data, data + size);
    return true;
}

bool AtomicFile::prepareCommit()
{
    if (!file)
        return false;
    if (prepared)
        return true;
    if (!drain())
        return false;
    if (!file->flush()) {
        const int error = errno;
        return fail("Cannot write file", systemReason(*file, error));
    }
    // The size on the disk, not the count of bytes accepted: a lost write shows here at the latest.
    const qint64 onDisk = file->size();
    if (onDisk != given)
        return fail("Cannot write file",
                    QStringLiteral("Only %1 of its %2 bytes reached the disk.").arg(onDisk).arg(given));
    // Some file systems report a full disk only when the data is synced; folders that cannot be
    // synced at all are no failure.
    if (::fdatasync(file->handle()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        const int error = errno;
        return fail("Cannot write file", QString::fromLocal8Bit(std::strerror(error)));
    }
    prepared = true;
    return true;
}

bool AtomicFile::commit()
{
    if (!prepareCommit())
        return false;
    if (!file->commit()) {
        const int error = errno;
        const QString why = systemReason(*file, error);
        file.reset();
        return fail("Cannot write file", why);
    }
    file.reset();
    buffer.clear();
    prepared = false;
    return true;
}

void AtomicFile::cancel()
{
    buffer.clear();
    prepared = false;
    if (!file)
        return;
    // The QSaveFile removes its temporary file when it is destroyed uncommitted.
    file->cancelWriting();
    file.reset();
}

QString writeFileAtomically(const QString& path, std::string_view bytes, AtomicFile::Access access)
{
    AtomicFile file(path);
    if (!file.open(access) || !file.write(bytes) || !file.commit())
        return file.errorMessage();
    return QString();
}

QString writingCancelledMessage(const QString& path)
{
    return QStringLiteral("The file \"%1\" was not written: the writing was cancelled.")
        .arg(QDir::toNativeSeparators(path));
}

bool writeOrCancel(AtomicFile& file, const std::function<bool()>& write)
{
    bool written = false;
    try {
        written = write();
    } catch (...) {
        file.cancel();
        throw;
    }
    if (!written)
        file.cancel();
    return written;
}

QString writeAtomically(const QString& path, const std::function<bool(AtomicFile&)>& write)
{
    AtomicFile file(path);
    if (!file.open())
        return file.errorMessage();
    if (!writeOrCancel(file, [&] { return write(file); }))
        return file.errorMessage().isEmpty() ? writingCancelledMessage(path) : file.errorMessage();
    if (!file.commit())
        return file.errorMessage();
    return QString();
}
