// The checked atomic writer that every file the program replaces goes through.
#include "platform/files/AtomicFile.h"

#include "platform/files/FileCalls.h"
#include "platform/text/NumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filecalls;

namespace {

// Replaces a file so that its path shows either the old content or the complete new one. open()
// makes a temporary file in the target's folder, write() gathers bytes in a buffer and passes them
// on, and commit() drains, checks the size, syncs, names the temporary file and renames it over
// the target. Errors met on the way go through fail(), which records the message and drops the
// temporary file, so later calls just return false. The free functions below wrap this sequence
// for callers and estimate the disk space needed.
constexpr std::size_t bufferBytes = 64 * 1024;
// Written bytes are sent on to the disk in runs of this size, so that the sync before the commit
// finds little left to write.
constexpr qint64 writeOutBytes = 1 << 20;

} // namespace

AtomicFile::AtomicFile(QString p) : path(std::move(p)) {}

AtomicFile::~AtomicFile()
{
    cancel();
}

// Callers build the reason from errno before this runs, because the clean-up in cancel() may
// change errno. The texts survive cancel(), and the false result can be returned directly.
bool AtomicFile::fail(const char* what, const QString& why)
{
    reason = why;
    message = QStringLiteral("%1 \"%2\". %3").arg(QString::fromLatin1(what), QDir::toNativeSeparators(path), why);
    cancel();
    return false;
}

bool AtomicFile::open(Access access)
{
    // An object may be opened again; an unfinished earlier write is dropped first.
    cancel();
    message.clear();
    reason.clear();
    given = 0;
    written = 0;
    sentOut = 0;
    prepared = false;
    if (path.isEmpty())
        return fail("Cannot create file", QStringLiteral("No file name was given."));
    target = resolvedTarget(path);
    const QByteArray name = native(target);

    // An existing file keeps its permissions; one that may not be written is not replaced either.
    struct stat existing {};
    const bool replaces = ::stat(name.constData(), &existing) == 0;
    if (replaces && S_ISDIR(existing.st_mode))
        return fail("Cannot create file", systemReason(EISDIR));
    // A rename needs write permission on the folder only, so without this test a read-only file
    // would be replaced.
    if (replaces && ::access(name.constData(), W_OK) != 0)
        return fail("Cannot create file", systemReason(errno));
    // Made under the umask, then given the old file's permissions.
    const mode_t created = access == Access::OwnerOnly ? 0600 : 0666;
    // Replacing a file of mode 0640 yields 0640 again, whatever the umask; OwnerOnly yields 0600
    // even over a more open file. A new file with default access keeps what the umask left.
    const mode_t mode = access == Access::OwnerOnly ? 0600 : replaces ? (existing.st_mode & 0777) : created;

    // A nameless file leaves nothing behind when the program is cut while writing.
    fd = ::open(folderOf(target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, created);
    // These errors mean that nameless files are not supported here, so a named one is made
    // instead. Others, such as a full disk or a forbidden folder, are reported as they are.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        onFreshName(name, newTag, tempName, [this, created](const QByteArray& candidate) {
            fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, created);
            return fd >= 0;
        });
        // cancel() unlinks whatever tempName holds, so it must not keep the name of a file that
        // was not made here.
        if (fd < 0)
            tempName.clear();
    }
    if (fd < 0)
        return fail("Cannot create file", systemReason(errno));
    if ((replaces || access == Access::OwnerOnly) && ::fchmod(fd, mode) != 0)
        return fail("Cannot create file", systemReason(errno));
    buffer.reserve(bufferBytes);
    return true;
}

// Sends bytes straight to the descriptor; callers must have drained the buffer first, or the order
// would be lost.
bool AtomicFile::writeThrough(const char* data, std::size_t size)
{
    const int error = writeAll(fd, data, size);
    if (error != 0)
        return fail("Cannot write file", systemReason(error));
    written += static_cast<qint64>(size);
    // Only a hint: what it could not start, the sync of the commit writes and checks.
    if (written - sentOut >= writeOutBytes) {
        ::sync_file_range(fd, sentOut, written - sentOut, SYNC_FILE_RANGE_WRITE);
        sentOut = written;
    }
    return true;
}

bool AtomicFile::drain()
{
    if (buffer.empty())
        return true;
    const bool ok = writeThrough(buffer.data(), buffer.size());
    buffer.clear();
    return ok;
}

// Small pieces are gathered. With 60000 bytes held, another 10000 would pass 65536, so the buffer
// is drained and the new piece starts it afresh; a piece of 65536 or more then skips the buffer.
bool AtomicFile::write(const char* data, std::size_t size)
{
    if (fd < 0)
        return false;
    // New bytes make an earlier size check and sync worthless.
    prepared = false;
    given += static_cast<qint64>(size);
    if (buffer.size() + size <= bufferBytes) {
        buffer.insert(buffer.end(), data, data + size);
        return true;
    }
    if (!drain())
        return false;
    if (size >= bufferBytes)
        return writeThrough(data, size);
    buffer.insert(buffer.end(), data, data + size);
    return true;
}

// The slow part of a commit, which may be run ahead of it; a repeat without a write in between
// returns at once.
bool AtomicFile::prepareCommit()
{
    if (fd < 0)
        return false;
    if (prepared)
        return true;
    if (!drain())
        return false;
    // The size on the disk, not the count of bytes accepted: a lost write shows here at the latest.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail("Cannot write file", systemReason(errno));
    if (static_cast<qint64>(st.st_size) != given)
        return fail("Cannot write file", QStringLiteral("Only %1 of its %2 bytes reached the disk.")
                                             .arg(static_cast<qint64>(st.st_size))
                                             .arg(given));
    // The data must be on the disk before the rename, or a power cut could leave the new name on
    // incomplete content.
    if (!syncData(fd))
        return fail("Cannot write file", systemReason(errno));
    prepared = true;
    return true;
}

// Gives a nameless file a temporary name. This step is needed because linkat() cannot replace an
// existing file, while rename() can, but needs a name to start from.
bool AtomicFile::stage()
{
    if (!prepareCommit())
        return false;
    if (!tempName.isEmpty())
        return true;
    // Linking through this path, with symlinks followed, names an open nameless file without
    // special privileges.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const bool linked = onFreshName(native(target), newTag, tempName, [&](const QByteArray& candidate) {
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, candidate.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        // Without /proc the file itself can be named, where the process may.
        return errno != EEXIST && ::linkat(fd, "", AT_FDCWD, candidate.constData(), AT_EMPTY_PATH) == 0;
    });
    if (!linked) {
        tempName.clear();
        return fail("Cannot write file", systemReason(errno));
    }
    return true;
}

void AtomicFile::closeFile()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    buffer.clear();
    prepared = false;
}

// The rename is the moment of replacement: before it, each failure leaves the old file untouched.
bool AtomicFile::commit()
{
    if (!stage())
        return false;
    const QByteArray place = native(target);
    const int old = holdUntilGone(place);
    const bool renamed = ::rename(tempName.constData(), place.constData()) == 0;
    // Saved at once, since closeLater() may change errno.
    const int error = errno;
    closeLater(old);
    if (!renamed)
        return fail("Cannot write file", systemReason(error));
    // The temporary name no longer exists; clearing it keeps the destructor from unlinking it.
    tempName.clear();
    closeFile();
    return true;
}

// Harmless when repeated or after a commit. A nameless file vanishes with the closing of its
// descriptor; a named one has to be unlinked.
void AtomicFile::cancel()
{
    if (!tempName.isEmpty())
        ::unlink(tempName.constData());
    tempName.clear();
    closeFile();
}

// An empty result means success, here and in writeAtomically().
QString writeFileAtomically(const QString& path, std::string_view bytes, AtomicFile::Access access)
{
    AtomicFile file(path);
    if (!file.open(access) || !file.write(bytes) || !file.commit())
        return file.errorMessage();
    return QString();
}

QString quotedPathList(const QStringList& paths)
{
    QStringList quoted;
    for (const QString& p : paths)
        quoted << QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(p));
    return quoted.join(QStringLiteral(", "));
}

QString writingCancelledMessage(const QString& path)
{
    return QStringLiteral("The file \"%1\" was not written: the writing was cancelled.")
        .arg(QDir::toNativeSeparators(path));
}

// Drops the temporary file when the callback returns false or throws; the exception goes on to the
// caller. Committing is left to the caller.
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
    // A failed write has set a message. An empty one means that the callback itself gave up, which
    // is told as a cancellation.
    if (!writeOrCancel(file, [&] { return write(file); }))
        return file.errorMessage().isEmpty() ? writingCancelledMessage(path) : file.errorMessage();
    if (!file.commit())
        return file.errorMessage();
    return QString();
}

DiskRoom diskRoomFor(const QString& folder, const std::vector<std::uint64_t>& fileSizes)
{
    DiskRoom room;
    // The blocks of files replaced a moment ago may still be being freed.
    awaitLateCloses();
    const QStorageInfo disk(folder.isEmpty() ? QStringLiteral(".") : folder);
    const bool known = disk.isValid() && disk.bytesTotal() > 0 && disk.bytesAvailable() >= 0;
    const std::uint64_t block = known && disk.blockSize() > 0 ? static_cast<std::uint64_t>(disk.blockSize()) : 4096;
    // Files take whole blocks: with 4096-byte blocks, 5000 bytes count as 8192, and an empty file
    // as 0.
    for (const std::uint64_t size : fileSizes)
        room.needed += (size + block - 1) / block * block;
    // Left unset when the disk cannot be queried, so callers can tell unknown from full.
    if (known)
        room.available = static_cast<std::uint64_t>(disk.bytesAvailable());
    return room;
}

QString DiskRoom::shortfallText(const QString& folder) const
{
    return QStringLiteral("about %1 and the disk of \"%2\" has %3 free")
        .arg(byteSizeText(needed), QDir::toNativeSeparators(folder), byteSizeText(available.value_or(0)));
}

QString byteSizeText(std::uint64_t bytes)
{
    const double b = static_cast<double>(bytes);
    if (b < 1e6)
        return numbertext::pattern(b / 1e3, 1) + QStringLiteral(" KB");
    if (b < 1e9)
        return numbertext::pattern(b / 1e6, 1) + QStringLiteral(" MB");
    return numbertext::pattern(b / 1e9, 1) + QStringLiteral(" GB");
}
