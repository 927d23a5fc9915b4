// The checked atomic writer that every file the program replaces goes through.
#include "platform/AtomicFile.h"

#include "platform/NumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t bufferBytes = 64 * 1024;

constexpr const char* newTag = ".kelve-new-";
constexpr const char* oldTag = ".kelve-old-";
constexpr int randomLength = 6;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// A name beside `target` with `tag` and random letters; not yet taken when it was made.
QByteArray randomName(const QByteArray& target, const char* tag)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = target + tag;
    for (int i = 0; i < randomLength; ++i)
        name += letters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof letters) - 1)];
    return name;
}

// Runs `make` on fresh names until one is not taken; false with errno set otherwise.
template <class Make>
bool onFreshName(const QByteArray& target, const char* tag, QByteArray& name, Make make)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = randomName(target, tag);
        if (make(name))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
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

// A rename that never takes the place of another file: EEXIST when the name is taken.
bool renameToFreeName(const QByteArray& from, const QByteArray& to)
{
    if (exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

QByteArray folderOf(const QString& target)
{
    return native(QFileInfo(target).absolutePath());
}

// A rename lasts through a power cut only once its folder is synced: a save does it, so that the
// folder it reports written is on the disk. A folder that cannot be synced is no failure.
void syncFolder(const QByteArray& folder)
{
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    ::fsync(dir);
    ::close(dir);
}

// `path` with its links followed, as far as they lead (a link to a file still to be made
// included).
QString resolvedTarget(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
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
    target = resolvedTarget(path);
    const QByteArray name = native(target);

    // An existing file keeps its permissions; one that may not be written is not replaced either.
    struct stat existing {};
    const bool replaces = ::stat(name.constData(), &existing) == 0;
    if (replaces && S_ISDIR(existing.st_mode))
        return fail("Cannot create file", systemReason(EISDIR));
    if (replaces && ::access(name.constData(), W_OK) != 0)
        return fail("Cannot create file", systemReason(errno));
    // Made under the umask, then given the old file's permissions.
    const mode_t created = access == Access::OwnerOnly ? 0600 : 0666;
    const mode_t mode = access == Access::OwnerOnly ? 0600 : replaces ? (existing.st_mode & 0777) : created;

    // A nameless file leaves nothing behind when the program is cut while writing.
    fd = ::open(folderOf(target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, created);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        onFreshName(name, newTag, tempName, [this, created](const QByteArray& candidate) {
            fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, created);
            return fd >= 0;
        });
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

bool AtomicFile::writeThrough(const char* data, std::size_t size)
{
    std::size_t done = 0;
    // A short write is followed by another: the system tells the reason only on the call that fails.
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("Cannot write file", systemReason(n < 0 ? errno : EIO));
        done += static_cast<std::size_t>(n);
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

bool AtomicFile::write(const char* data, std::size_t size)
{
    if (fd < 0)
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
        return writeThrough(data, size);
    buffer.insert(buffer.end(), data, data + size);
    return true;
}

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
    // Some file systems report a full disk only when the data is synced; folders that cannot be
    // synced at all are no failure.
    if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        return fail("Cannot write file", systemReason(errno));
    prepared = true;
    return true;
}

bool AtomicFile::stage()
{
    if (!prepareCommit())
        return false;
    if (!tempName.isEmpty())
        return true;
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

bool AtomicFile::commit()
{
    if (!stage())
        return false;
    if (::rename(tempName.constData(), native(target).constData()) != 0)
        return fail("Cannot write file", systemReason(errno));
    tempName.clear();
    closeFile();
    return true;
}

void AtomicFile::cancel()
{
    if (!tempName.isEmpty())
        ::unlink(tempName.constData());
    tempName.clear();
    closeFile();
}

namespace {

// One old file while a set is committed: where it stands and where it is kept meanwhile.
struct KeptAside {
    QByteArray place;
    QByteArray aside;
    // Kept as a second name of the file, so that its place is never empty; else it is moved aside
    // just before the new file takes its place.
    bool linked = false;
    bool moved = false;
    // The new file stands in its place.
    bool replaced = false;
};

QString quotedList(const QStringList& paths)
{
    QStringList quoted;
    for (const QString& p : paths)
        quoted << QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(p));
    return quoted.join(QStringLiteral(", "));
}

} // namespace

AtomicFile::SetCommit AtomicFile::commitTogether(std::span<AtomicFile* const> files, const QStringList& removed)
{
    SetCommit outcome;
    const auto failWith = [&](const QString& file, const QString& text) {
        for (AtomicFile* f : files)
            f->cancel();
        outcome.failedFile = file;
        outcome.message = text;
        if (!outcome.notRestored.isEmpty())
            outcome.message += QStringLiteral(" These files were already replaced and could not be given back their "
                                              "old content: %1.")
                                   .arg(quotedList(outcome.notRestored));
        return outcome;
    };
    for (AtomicFile* f : files) {
        if (!f->stage())
            return failWith(f->fileName(), f->errorMessage());
    }

    // Each old file stays reachable under a name of its own until every new one stands.
    std::vector<KeptAside> kept(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        kept[i].place = native(files[i]->target);
        if (!isRegularFile(kept[i].place))
            continue;
        QByteArray aside;
        kept[i].linked = onFreshName(kept[i].place, oldTag, aside, [&](const QByteArray& candidate) {
            return ::link(kept[i].place.constData(), candidate.constData()) == 0;
        });
        if (kept[i].linked)
            kept[i].aside = aside;
    }
    std::vector<KeptAside> gone;
    for (const QString& r : removed) {
        const QByteArray place = native(resolvedTarget(r));
        if (isRegularFile(place))
            gone.push_back({place, QByteArray(), false, false, false});
    }

    // Back to the old files, last replaced first. What cannot go back is named.
    const auto putBack = [&](const QString& failedFile, const QString& text) {
        for (auto g = gone.rbegin(); g != gone.rend(); ++g) {
            if (g->moved && ::rename(g->aside.constData(), g->place.constData()) != 0)
                outcome.notRestored << QFile::decodeName(g->place);
        }
        for (std::size_t i = files.size(); i-- > 0;) {
            KeptAside& k = kept[i];
            bool back = true;
            if (k.replaced) {
                // A file that was not there before goes again.
                back = k.linked || k.moved ? ::rename(k.aside.constData(), k.place.constData()) == 0
                                           : ::unlink(k.place.constData()) == 0;
            } else if (k.moved) {
                back = ::rename(k.aside.constData(), k.place.constData()) == 0;
            } else if (k.linked) {
                ::unlink(k.aside.constData());
            }
            if (!back)
                outcome.notRestored << files[i]->fileName();
        }
        return failWith(failedFile, text);
    };

    for (std::size_t i = 0; i < files.size(); ++i) {
        KeptAside& k = kept[i];
        if (!k.linked && isRegularFile(k.place)) {
            // No second name on this file system: the old file steps aside just before.
            k.moved = onFreshName(k.place, oldTag, k.aside, [&](const QByteArray& candidate) {
                return renameToFreeName(k.place, candidate);
            });
            if (!k.moved) {
                files[i]->fail("Cannot write file", systemReason(errno));
                return putBack(files[i]->fileName(), files[i]->errorMessage());
            }
        }
        if (::rename(files[i]->tempName.constData(), k.place.constData()) != 0) {
            files[i]->fail("Cannot write file", systemReason(errno));
            return putBack(files[i]->fileName(), files[i]->errorMessage());
        }
        k.replaced = true;
        files[i]->tempName.clear();
    }
    for (KeptAside& g : gone) {
        g.moved = onFreshName(g.place, oldTag, g.aside, [&](const QByteArray& candidate) {
            return renameToFreeName(g.place, candidate);
        });
        if (!g.moved) {
            const int error = errno;
            const QString file = QFile::decodeName(g.place);
            return putBack(file, QStringLiteral("Cannot remove file \"%1\". %2")
                                     .arg(QDir::toNativeSeparators(file), systemReason(error)));
        }
    }

    // Every new file stands: the old ones can go.
    std::vector<QByteArray> folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!kept[i].aside.isEmpty())
            ::unlink(kept[i].aside.constData());
        files[i]->closeFile();
        const QByteArray folder = folderOf(files[i]->target);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const KeptAside& g : gone)
        ::unlink(g.aside.constData());
    for (const QByteArray& folder : folders)
        syncFolder(folder);
    outcome.ok = true;
    return outcome;
}

bool AtomicFile::isTemporaryNameOf(const QString& fileName, const QString& path)
{
    const QString base = QFileInfo(path).fileName();
    for (const char* tag : {newTag, oldTag}) {
        const QString prefix = base + QLatin1String(tag);
        if (fileName.size() != prefix.size() + randomLength || !fileName.startsWith(prefix))
            continue;
        bool letters = true;
        for (qsizetype i = prefix.size(); i < fileName.size(); ++i) {
            const QChar c = fileName[i];
            letters = letters && c.unicode() < 0x80 && c.isLetterOrNumber();
        }
        if (letters)
            return true;
    }
    return false;
}

QStringList AtomicFile::removeLeftovers(const QString& path)
{
    QStringList done;
    const QString place = resolvedTarget(path);
    const QFileInfo info(place);
    const QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isTemporaryNameOf(name, place))
            continue;
        const QByteArray leftover = native(folder.filePath(name));
        if (!isRegularFile(leftover))
            continue;
        // An old file whose place is empty was moved aside by a cut commit: it goes back.
        const bool old = name.mid(info.fileName().size()).startsWith(QLatin1String(oldTag));
        if (old && !exists(native(place)) && ::rename(leftover.constData(), native(place).constData()) == 0) {
            done << folder.filePath(name);
            continue;
        }
        if (::unlink(leftover.constData()) == 0)
            done << folder.filePath(name);
    }
    return done;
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

DiskRoom diskRoomFor(const QString& folder, const std::vector<std::uint64_t>& fileSizes)
{
    DiskRoom room;
    const QStorageInfo disk(folder.isEmpty() ? QStringLiteral(".") : folder);
    const bool known = disk.isValid() && disk.bytesTotal() > 0 && disk.bytesAvailable() >= 0;
    const std::uint64_t block = known && disk.blockSize() > 0 ? static_cast<std::uint64_t>(disk.blockSize()) : 4096;
    for (const std::uint64_t size : fileSizes)
        room.needed += (size + block - 1) / block * block;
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
