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
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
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

bool sameFile(const QByteArray& a, const QByteArray& b)
{
    struct stat first {};
    struct stat second {};
    return ::lstat(a.constData(), &first) == 0 && ::lstat(b.constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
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

constexpr const char* setTag = ".kelve-set-";
constexpr const char* backTag = ".kelve-back-";
constexpr const char* journalHead = "kelve-set 1\n";
constexpr const char* journalEnd = "end\n";
// Far above the journal of any set the program commits.
constexpr qint64 journalCap = 1 << 20;

// One file of a set, as its journal records it: where it stands, where its new file waits (none
// for a file taken away), and where its old file is kept meanwhile (none when it had none).
struct SetEntry {
    QByteArray place;
    QByteArray fresh;
    QByteArray aside;
};

// A copy of the file at `from` under the name `to`, which must be free, synced; false with errno
// set otherwise.
bool copyTo(const QByteArray& from, const QByteArray& to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    std::vector<char> chunk(bufferBytes);
    bool ok = true;
    int error = 0;
    while (ok) {
        const ssize_t n = ::read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            error = errno;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, chunk.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            error = w < 0 ? errno : EIO;
            done += std::max<ssize_t>(w, 0);
        }
    }
    if (ok && ::fdatasync(out) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        ok = false;
        error = errno;
    }
    ::close(in);
    ::close(out);
    if (!ok) {
        ::unlink(to.constData());
        errno = error;
    }
    return ok;
}

// A name that is free now; taken only later, by a rename that refuses a taken name.
QByteArray freeName(const QByteArray& target, const char* tag)
{
    QByteArray name;
    onFreshName(target, tag, name, [](const QByteArray& candidate) {
        if (!exists(candidate))
            return true;
        errno = EEXIST;
        return false;
    });
    return name;
}

// `name` with its journal tag changed to `tag`, the letters kept.
QByteArray retagged(const QByteArray& journal, const char* tag)
{
    const QByteArray letters = journal.right(randomLength);
    const qsizetype tagAt = journal.size() - randomLength - static_cast<qsizetype>(std::strlen(setTag));
    const qsizetype backAt = journal.size() - randomLength - static_cast<qsizetype>(std::strlen(backTag));
    const qsizetype at = journal.mid(tagAt).startsWith(setTag) ? tagAt : backAt;
    return journal.left(at) + tag + letters;
}

// The journal names files relative to its folder, so that a folder moved (a memory stick mounted
// elsewhere) is still repaired.
QByteArray journalText(const QDir& folder, const std::vector<SetEntry>& entries)
{
    const auto relative = [&](const QByteArray& name) {
        return name.isEmpty() ? name : native(folder.relativeFilePath(QFile::decodeName(name)));
    };
    QByteArray text = journalHead;
    for (const SetEntry& e : entries) {
        for (const QByteArray& field : {e.place, e.fresh, e.aside})
            text += relative(field) + '\0';
        text += '\n';
    }
    return text + journalEnd;
}

// The entries of a journal; none when it is not whole (cut while written: then nothing was renamed
// yet).
std::optional<std::vector<SetEntry>> journalEntries(const QDir& folder, const QByteArray& text)
{
    if (!text.startsWith(journalHead) || !text.endsWith(journalEnd))
        return std::nullopt;
    const auto absolute = [&](const QByteArray& name) {
        return name.isEmpty() ? name : native(folder.filePath(QFile::decodeName(name)));
    };
    std::vector<SetEntry> entries;
    qsizetype at = static_cast<qsizetype>(std::strlen(journalHead));
    const qsizetype last = text.size() - static_cast<qsizetype>(std::strlen(journalEnd));
    while (at < last) {
        QByteArray fields[3];
        for (QByteArray& field : fields) {
            const qsizetype zero = text.indexOf('\0', at);
            if (zero < 0 || zero >= last)
                return std::nullopt;
            field = text.mid(at, zero - at);
            at = zero + 1;
        }
        if (at >= text.size() || text[at] != '\n' || fields[0].isEmpty() ||
            (fields[1].isEmpty() && fields[2].isEmpty()))
            return std::nullopt;
        ++at;
        entries.push_back({absolute(fields[0]), absolute(fields[1]), absolute(fields[2])});
    }
    return entries;
}

bool writeJournal(const QByteArray& name, const QByteArray& text)
{
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (qsizetype done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, static_cast<std::size_t>(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += std::max<ssize_t>(n, 0);
    }
    if (ok && ::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        ok = false;
    const int error = ok ? 0 : (errno != 0 ? errno : EIO);
    ::close(fd);
    if (!ok) {
        ::unlink(name.constData());
        errno = error;
    }
    return ok;
}

// Every new file of the set stands in its place, and every file to take away is gone.
bool everyNewStands(const std::vector<SetEntry>& entries)
{
    return std::none_of(entries.begin(), entries.end(), [](const SetEntry& e) {
        return e.fresh.isEmpty() ? exists(e.place) : exists(e.fresh);
    });
}

// Each old file back in its place, last first; a new file that came where none stood goes again,
// and one still waiting goes. Each step is judged from the names, so that it can run again after
// a cut of its own. The places it could not give back.
QStringList putSetBack(const std::vector<SetEntry>& entries)
{
    QStringList notBack;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        bool back = true;
        if (!e->aside.isEmpty()) {
            // Over the new file, or over the old one itself when its new one never came (a rename
            // between two names of one file does nothing: the second name goes).
            if (sameFile(e->aside, e->place))
                back = ::unlink(e->aside.constData()) == 0;
            else if (exists(e->aside))
                back = ::rename(e->aside.constData(), e->place.constData()) == 0;
        } else if (!exists(e->fresh) && exists(e->place)) {
            back = ::unlink(e->place.constData()) == 0;
        }
        if (!e->fresh.isEmpty())
            ::unlink(e->fresh.constData());
        if (!back)
            notBack << QFile::decodeName(e->place);
    }
    return notBack;
}

void dropAsides(const std::vector<SetEntry>& entries)
{
    for (const SetEntry& e : entries) {
        if (!e.aside.isEmpty())
            ::unlink(e.aside.constData());
    }
}

void syncFolders(const std::vector<SetEntry>& entries)
{
    std::vector<QByteArray> folders;
    for (const SetEntry& e : entries) {
        const QByteArray folder = folderOf(QFile::decodeName(e.place));
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const QByteArray& folder : folders)
        syncFolder(folder);
}

bool isTaggedName(const QString& fileName, const QString& base, const char* tag)
{
    const QString prefix = base + QLatin1String(tag);
    if (fileName.size() != prefix.size() + randomLength || !fileName.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < fileName.size(); ++i) {
        const QChar c = fileName[i];
        if (c.unicode() >= 0x80 || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

} // namespace

AtomicFile::SetCommit AtomicFile::commitTogether(std::span<AtomicFile* const> files, const QStringList& removed)
{
    SetCommit outcome;
    std::vector<SetEntry> entries;
    // Whether an entry's old file is to step aside by a rename (its aside name is not ours yet).
    std::vector<bool> movesAside;
    // Old files kept by a second name or a copy before the journal is written: not yet in it.
    const auto dropKept = [&] {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!movesAside[i] && !entries[i].aside.isEmpty())
                ::unlink(entries[i].aside.constData());
        }
    };
    const auto failWith = [&](const QString& file, const QString& text) {
        for (AtomicFile* f : files)
            f->cancel();
        outcome.failedFile = file;
        outcome.message = text;
        if (!outcome.notRestored.isEmpty())
            outcome.message += QStringLiteral(" These files were already replaced and could not be given back their "
                                              "old content: %1.")
                                   .arg(quotedPathList(outcome.notRestored));
        return outcome;
    };
    for (AtomicFile* f : files) {
        if (!f->stage())
            return failWith(f->fileName(), f->errorMessage());
    }

    // Each old file stays reachable under a name of its own until every new one stands. The first
    // file's place is never empty: without a second name its old file is copied.
    for (std::size_t i = 0; i < files.size(); ++i) {
        SetEntry e{native(files[i]->target), files[i]->tempName, QByteArray()};
        bool moves = false;
        if (isRegularFile(e.place)) {
            const bool linked = onFreshName(e.place, oldTag, e.aside, [&](const QByteArray& candidate) {
                return ::link(e.place.constData(), candidate.constData()) == 0;
            });
            if (!linked && i == 0) {
                if (!onFreshName(e.place, oldTag, e.aside, [&](const QByteArray& candidate) {
                        return copyTo(e.place, candidate);
                    })) {
                    dropKept();
                    files[i]->fail("Cannot write file", systemReason(errno));
                    return failWith(files[i]->fileName(), files[i]->errorMessage());
                }
            } else if (!linked) {
                // No second name on this file system: the old file steps aside just before.
                e.aside = freeName(e.place, oldTag);
                moves = true;
            }
        }
        entries.push_back(std::move(e));
        movesAside.push_back(moves);
    }
    for (const QString& r : removed) {
        const QByteArray place = native(resolvedTarget(r));
        if (isRegularFile(place)) {
            entries.push_back({place, QByteArray(), freeName(place, oldTag)});
            movesAside.push_back(true);
        }
    }
    if (entries.empty()) {
        outcome.ok = true;
        return outcome;
    }

    // Written and synced before the first rename: from it and the names left, a cut commit is
    // finished or undone.
    const QString first = QFile::decodeName(entries.front().place);
    const QDir journalFolder = QFileInfo(first).absoluteDir();
    QByteArray journal;
    if (!onFreshName(entries.front().place, setTag, journal, [&](const QByteArray& candidate) {
            return writeJournal(candidate, journalText(journalFolder, entries));
        })) {
        const int error = errno;
        dropKept();
        const QString file = files.empty() ? first : files.front()->fileName();
        return failWith(file, QStringLiteral("Cannot write file \"%1\". %2")
                                  .arg(QDir::toNativeSeparators(file), systemReason(error)));
    }
    syncFolders(entries);

    // Back to the old files. What cannot go back is named, and its journal stays for the next open.
    const auto putBack = [&](const QString& failedFile, const QString& text) {
        const QByteArray back = retagged(journal, backTag);
        const QByteArray& undoing = ::rename(journal.constData(), back.constData()) == 0 ? back : journal;
        outcome.notRestored = putSetBack(entries);
        if (outcome.notRestored.isEmpty())
            ::unlink(undoing.constData());
        syncFolders(entries);
        for (AtomicFile* f : files)
            f->tempName.clear();
        return failWith(failedFile, text);
    };

    for (std::size_t i = 0; i < entries.size(); ++i) {
        SetEntry& e = entries[i];
        AtomicFile* file = i < files.size() ? files[i] : nullptr;
        if (movesAside[i] && !renameToFreeName(e.place, e.aside)) {
            const int error = errno;
            const QString name = QFile::decodeName(e.place);
            if (file) {
                file->fail("Cannot write file", systemReason(error));
                return putBack(file->fileName(), file->errorMessage());
            }
            return putBack(name, QStringLiteral("Cannot remove file \"%1\". %2")
                                     .arg(QDir::toNativeSeparators(name), systemReason(error)));
        }
        if (file && ::rename(e.fresh.constData(), e.place.constData()) != 0) {
            const int error = errno;
            // The new file waits under its name until the journal's undo takes it.
            file->reason = systemReason(error);
            file->message = QStringLiteral("Cannot write file \"%1\". %2")
                                .arg(QDir::toNativeSeparators(file->path), file->reason);
            return putBack(file->fileName(), file->message);
        }
        if (file)
            file->tempName.clear();
    }

    // Every new file stands: the old ones can go, then the journal, which ends the commit.
    syncFolders(entries);
    dropAsides(entries);
    ::unlink(journal.constData());
    for (AtomicFile* f : files)
        f->closeFile();
    syncFolders(entries);
    outcome.ok = true;
    return outcome;
}

AtomicFile::SetRepair AtomicFile::repairSet(const QString& firstPath)
{
    SetRepair repair;
    const QString place = resolvedTarget(firstPath);
    const QFileInfo info(place);
    const QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const bool undoing = isTaggedName(name, info.fileName(), backTag);
        if (!undoing && !isTaggedName(name, info.fileName(), setTag))
            continue;
        const QByteArray journal = native(folder.filePath(name));
        if (!isRegularFile(journal))
            continue;
        QFile file(folder.filePath(name));
        std::optional<std::vector<SetEntry>> entries;
        if (file.open(QIODevice::ReadOnly) && file.size() <= journalCap)
            entries = journalEntries(folder, file.read(journalCap));
        file.close();
        if (!entries) {
            // Cut while it was written: no file was renamed, and what waits beside them are leftovers.
            ::unlink(journal.constData());
            continue;
        }
        if (!undoing && everyNewStands(*entries)) {
            dropAsides(*entries);
            ::unlink(journal.constData());
            repair.done = std::max(repair.done, SetRepair::Done::Finished);
            syncFolders(*entries);
            continue;
        }
        // The choice is made once: a cut in the middle of the undo goes on undoing.
        const QByteArray back = undoing ? journal : retagged(journal, backTag);
        const QByteArray& kept = undoing || ::rename(journal.constData(), back.constData()) == 0 ? back : journal;
        const QStringList notBack = putSetBack(*entries);
        if (notBack.isEmpty())
            ::unlink(kept.constData());
        syncFolders(*entries);
        repair.notWhole += notBack;
        repair.done = SetRepair::Done::PutBack;
    }
    return repair;
}

bool AtomicFile::hasLeftoversOf(const QString& path)
{
    const QString place = resolvedTarget(path);
    const QFileInfo info(place);
    for (const QString& name : info.absoluteDir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name == FolderLock::fileName() || isTemporaryNameOf(name, place) ||
            isTaggedName(name, info.fileName(), setTag) || isTaggedName(name, info.fileName(), backTag))
            return true;
    }
    return false;
}

AtomicFile::FolderLock::FolderLock(const QString& folder)
    : path(native(QDir(folder.isEmpty() ? QStringLiteral(".") : folder).filePath(fileName())))
{
    // The lock file goes when released; one that another process opened just before it went is
    // no lock any more, so the lock counts only on the file that still has the name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            fd = -1;
            current = busy ? State::Busy : State::Unavailable;
            return;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            current = State::Held;
            return;
        }
        ::close(fd);
        fd = -1;
    }
}

AtomicFile::FolderLock::~FolderLock()
{
    if (fd < 0)
        return;
    // Removed while still held, so that no other process takes a lock on a file about to go.
    ::unlink(path.constData());
    ::close(fd);
}

bool AtomicFile::isTemporaryNameOf(const QString& fileName, const QString& path)
{
    const QString base = QFileInfo(path).fileName();
    return isTaggedName(fileName, base, newTag) || isTaggedName(fileName, base, oldTag);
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
