// Several files put in place as one step, the journal of that step, the repair of a step cut short
// and the sweep of what it left.
#include "platform/files/FileSetCommit.h"

#include "platform/files/FileCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filecalls;

namespace {

constexpr const char* journalHead = "kelve-set 1\n";
constexpr const char* journalEnd = "end\n";
// Far above the journal of any set the program commits.
constexpr qint64 journalCap = 1 << 20;
// A commit leaves one journal, and a repair cut short one more; what is past this many was made
// by something else, and is left for later runs rather than held up an open.
constexpr std::size_t journalsPerRun = 16;
constexpr std::size_t copyChunk = 64 * 1024;

// One file of a set, as its journal records it: where it stands, where its new file waits (none
// for a file taken away), and where its old file is kept meanwhile (none when it had none).
struct SetEntry {
    QByteArray place;
    QByteArray fresh;
    QByteArray aside;
};

// The set's names as the system spells them.
std::vector<QByteArray> nativeNames(const FileSet& set)
{
    std::vector<QByteArray> names;
    for (const QString& name : set.names)
        names.push_back(native(name));
    return names;
}

// What one listing of the set's folder found of the set: its journals (sorted, so that every run
// takes them in the same order) and the temporary names of its files.
struct FolderScan {
    std::vector<QByteArray> journals;
    std::vector<QByteArray> temporaries;
    bool lock = false;
};

FolderScan scanFolder(const FileSet& set)
{
    FolderScan scan;
    const std::vector<QByteArray> names = nativeNames(set);
    if (names.empty())
        return scan;
    const QByteArray lockName = native(FolderLock::fileName());
    DIR* dir = ::opendir(native(set.folder.isEmpty() ? QStringLiteral(".") : set.folder).constData());
    if (!dir)
        return scan;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == lockName) {
            scan.lock = true;
            continue;
        }
        // Most names of a crowded folder are no one's of ours: one search tells.
        if (!name.contains(".kelve-"))
            continue;
        if (isTaggedName(name, names.front(), setTag) || isTaggedName(name, names.front(), backTag)) {
            scan.journals.push_back(name);
            continue;
        }
        for (const QByteArray& base : names) {
            if (isTaggedName(name, base, newTag) || isTaggedName(name, base, oldTag)) {
                scan.temporaries.push_back(name);
                break;
            }
        }
    }
    ::closedir(dir);
    std::sort(scan.journals.begin(), scan.journals.end());
    return scan;
}

QByteArray inFolder(const FileSet& set, const QByteArray& name)
{
    return native(set.pathOf(QFile::decodeName(name)));
}

// A copy of the file at `from` under the name `to`, which must be free, synced; false with errno
// set otherwise.
bool copyTo(const QByteArray& from, const QByteArray& to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    const int out = ::fstat(in, &st) == 0
                        ? ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777)
                        : -1;
    int error = out < 0 ? errno : 0;
    std::vector<char> chunk(copyChunk);
    while (out >= 0 && error == 0) {
        const ssize_t n = ::read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        error = writeAll(out, chunk.data(), static_cast<std::size_t>(n));
    }
    if (out >= 0 && error == 0 && !syncData(out))
        error = errno;
    ::close(in);
    if (out >= 0) {
        ::close(out);
        if (error != 0)
            ::unlink(to.constData());
    }
    errno = error;
    return error == 0;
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

// `journal` with its tag changed to `tag`, the letters kept.
QByteArray retagged(const QByteArray& journal, const char* tag)
{
    const QByteArray letters = journal.right(randomLength);
    for (const char* from : {setTag, backTag}) {
        const qsizetype at = journal.size() - randomLength - static_cast<qsizetype>(std::strlen(from));
        if (at >= 0 && journal.mid(at).startsWith(from))
            return journal.left(at) + tag + letters;
    }
    return journal + tag;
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

// A journal as read, judged against the set it is found beside.
struct JournalReading {
    enum class Kind {
        // Every entry is one of the set's files: `entries` tells the commit.
        Whole,
        // Cut while it was written: no file was renamed yet, and what waits beside them are leftovers.
        Cut,
        // Not the journal of a commit of this set: it names something else, or cannot be read.
        Foreign,
    };
    Kind kind = Kind::Foreign;
    std::vector<SetEntry> entries;
};

// The one reader of journals: an entry stands only when its place is one of the set's names, its
// new file "<place>.kelve-new-XXXXXX" and its kept file "<place>.kelve-old-XXXXXX", each a bare
// name of the set's folder, and each of them that exists is by lstat a regular file, no link. The
// first entry's place is the file the journal is named after, and no place comes twice.
JournalReading readJournal(const FileSet& set, const QByteArray& journalName)
{
    JournalReading reading;
    const QByteArray path = inFolder(set, journalName);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        // Gone meanwhile: nothing of it is left to do.
        if (errno == ENOENT)
            reading.kind = JournalReading::Kind::Cut;
        return reading;
    }
    struct stat st {};
    QByteArray text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= journalCap) {
        text.resize(static_cast<qsizetype>(st.st_size));
        qsizetype done = 0;
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, static_cast<std::size_t>(text.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        text.truncate(done);
    } else {
        ::close(fd);
        return reading;
    }
    ::close(fd);

    const QByteArray head = journalHead;
    if (!text.endsWith(journalEnd)) {
        // A journal is made empty and written whole before any file is renamed: a cut leaves a
        // beginning of one.
        if (head.startsWith(text) || text.startsWith(head))
            reading.kind = JournalReading::Kind::Cut;
        return reading;
    }
    if (!text.startsWith(head))
        return reading;

    const std::vector<QByteArray> names = nativeNames(set);
    // A field is a bare name of the folder: `base` itself, or `base` with `tag` when a tag is given.
    const auto ownName = [&](const QByteArray& field, const QByteArray& base, const char* tag) {
        if (field.isEmpty() || field.contains('/') || field == "." || field == "..")
            return false;
        const bool named = tag ? isTaggedName(field, base, tag) : field == base;
        // What stands there is a file of the folder, not a link, a folder or a device.
        return named && (!exists(inFolder(set, field)) || isRegularFile(inFolder(set, field)));
    };
    std::vector<SetEntry> entries;
    qsizetype at = head.size();
    const qsizetype last = text.size() - static_cast<qsizetype>(std::strlen(journalEnd));
    while (at < last) {
        QByteArray fields[3];
        for (QByteArray& field : fields) {
            const qsizetype zero = text.indexOf('\0', at);
            if (zero < 0 || zero >= last)
                return reading;
            field = text.mid(at, zero - at);
            at = zero + 1;
        }
        if (at >= text.size() || text[at] != '\n')
            return reading;
        ++at;
        const QByteArray& place = fields[0];
        const bool known = std::find(names.begin(), names.end(), place) != names.end();
        const bool again = std::any_of(entries.begin(), entries.end(), [&](const SetEntry& e) {
            return e.place == inFolder(set, place);
        });
        if (!known || again || !ownName(place, place, nullptr) || (fields[1].isEmpty() && fields[2].isEmpty()) ||
            (!fields[1].isEmpty() && !ownName(fields[1], place, newTag)) ||
            (!fields[2].isEmpty() && !ownName(fields[2], place, oldTag)) || (entries.empty() && place != names.front()))
            return reading;
        const auto full = [&](const QByteArray& field) { return field.isEmpty() ? field : inFolder(set, field); };
        entries.push_back({full(fields[0]), full(fields[1]), full(fields[2])});
    }
    if (entries.empty())
        return reading;
    reading.kind = JournalReading::Kind::Whole;
    reading.entries = std::move(entries);
    return reading;
}

bool writeJournal(const QByteArray& name, const QByteArray& text)
{
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    int error = writeAll(fd, text.constData(), static_cast<std::size_t>(text.size()));
    if (error == 0 && !syncData(fd))
        error = errno != 0 ? errno : EIO;
    ::close(fd);
    if (error != 0) {
        ::unlink(name.constData());
        errno = error;
    }
    return error == 0;
}

// Every new file of the set stands in its place, and every file to take away is gone.
bool everyNewStands(const std::vector<SetEntry>& entries)
{
    return std::none_of(entries.begin(), entries.end(), [](const SetEntry& e) {
        return e.fresh.isEmpty() ? exists(e.place) : exists(e.fresh);
    });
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

// Each old file back in its place, last first; a new file that came where none stood goes again
// (but the first one, when `keepFirst`), and one still waiting goes. Each step is judged from the
// names, so that it can run again after a cut of its own. The places it could not give back.
QStringList putSetBack(const std::vector<SetEntry>& entries, bool keepFirst)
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
        } else if (!exists(e->fresh) && exists(e->place) && !(keepFirst && e == std::prev(entries.rend()))) {
            back = ::unlink(e->place.constData()) == 0;
        }
        if (!e->fresh.isEmpty())
            ::unlink(e->fresh.constData());
        if (!back)
            notBack << QFile::decodeName(e->place);
    }
    return notBack;
}

// Undoes the commit of `journal`: the journal first takes its undoing name (unless it has it),
// so that a cut goes on undoing, then every old file goes back; the journal goes once all are.
// The places not given back.
QStringList undoSet(const QByteArray& journal, bool undoing, const std::vector<SetEntry>& entries, bool keepFirst)
{
    const QByteArray back = undoing ? journal : retagged(journal, backTag);
    const QByteArray& kept = undoing || ::rename(journal.constData(), back.constData()) == 0 ? back : journal;
    const QStringList notBack = putSetBack(entries, keepFirst);
    if (notBack.isEmpty())
        ::unlink(kept.constData());
    syncFolders(entries);
    return notBack;
}

void dropAsides(const std::vector<SetEntry>& entries)
{
    for (const SetEntry& e : entries) {
        if (!e.aside.isEmpty())
            unlinkFreeingLater(e.aside);
    }
}

} // namespace

QString FileSet::pathOf(const QString& name) const
{
    return QDir(folder.isEmpty() ? QStringLiteral(".") : folder).filePath(name);
}

QStringList FileSet::paths() const
{
    QStringList all;
    for (const QString& name : names)
        all << pathOf(name);
    return all;
}

FileSet FileSet::of(const QStringList& paths)
{
    FileSet set;
    if (paths.isEmpty())
        return set;
    set.folder = QFileInfo(paths.front()).path();
    for (const QString& p : paths)
        set.names << QFileInfo(p).fileName();
    return set;
}

// One commit, phase by phase.
class FileSetCommit::Commit {
public:
    Commit(std::span<AtomicFile* const> files) : files(files) {}

    SetCommit run(const QStringList& removed)
    {
        if (!stageAll() || !keepOldFiles(removed))
            return outcome;
        if (entries.empty()) {
            outcome.ok = true;
            return outcome;
        }
        if (!writeDown() || !renameAll())
            return outcome;
        finish();
        return outcome;
    }

private:
    SetCommit failWith(const QString& file, const QString& text)
    {
        for (AtomicFile* f : files)
            f->cancel();
        outcome.failedFile = file;
        outcome.message = text;
        if (!outcome.notRestored.isEmpty())
            outcome.message += QStringLiteral(" These files were already replaced and could not be given back their "
                                              "old content: %1.")
                                   .arg(quotedPathList(outcome.notRestored));
        return outcome;
    }

    bool failed(AtomicFile& file)
    {
        failWith(file.fileName(), file.errorMessage());
        return false;
    }

    // Every file checked and given its name for the rename.
    bool stageAll()
    {
        for (AtomicFile* f : files) {
            if (!f->stage())
                return failed(*f);
        }
        return true;
    }

    // Old files kept by a second name or a copy before the journal is written: not yet in it.
    void dropKept()
    {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!movesAside[i] && !entries[i].aside.isEmpty())
                ::unlink(entries[i].aside.constData());
        }
    }

    // Each old file stays reachable under a name of its own until every new one stands. The first
    // file's place is never empty: without a second name its old file is copied.
    bool keepOldFiles(const QStringList& removed)
    {
        for (std::size_t i = 0; i < files.size(); ++i) {
            SetEntry e{native(files[i]->target), files[i]->tempName, QByteArray()};
            bool moves = false;
            if (isRegularFile(e.place)) {
                const bool linked = onFreshName(e.place, oldTag, e.aside, [&](const QByteArray& candidate) {
                    return ::link(e.place.constData(), candidate.constData()) == 0;
                });
                if (!linked && i == 0) {
                    if (!onFreshName(e.place, oldTag, e.aside,
                                     [&](const QByteArray& candidate) { return copyTo(e.place, candidate); })) {
                        dropKept();
                        files[i]->fail("Cannot write file", systemReason(errno));
                        return failed(*files[i]);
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
        return true;
    }

    // Written and synced before the first rename: from it and the names left, a cut commit is
    // finished or undone.
    bool writeDown()
    {
        const QString first = QFile::decodeName(entries.front().place);
        const QDir journalFolder = QFileInfo(first).absoluteDir();
        if (onFreshName(entries.front().place, setTag, journal, [&](const QByteArray& candidate) {
                return writeJournal(candidate, journalText(journalFolder, entries));
            })) {
            syncFolders(entries);
            return true;
        }
        const int error = errno;
        dropKept();
        const QString file = files.empty() ? first : files.front()->fileName();
        failWith(file, QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(file), systemReason(error)));
        return false;
    }

    // Back to the old files. What cannot go back is named, and its journal stays for the next open.
    bool putBack(const QString& failedFile, const QString& text)
    {
        outcome.notRestored = undoSet(journal, false, entries, false);
        for (AtomicFile* f : files)
            f->tempName.clear();
        failWith(failedFile, text);
        return false;
    }

    bool renameAll()
    {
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
        return true;
    }

    // Every new file stands: the old ones can go, then the journal, which ends the commit.
    void finish()
    {
        syncFolders(entries);
        dropAsides(entries);
        ::unlink(journal.constData());
        for (AtomicFile* f : files)
            f->closeFile();
        syncFolders(entries);
        outcome.ok = true;
    }

    std::span<AtomicFile* const> files;
    SetCommit outcome;
    std::vector<SetEntry> entries;
    // Whether an entry's old file is to step aside by a rename (its aside name is not ours yet).
    std::vector<bool> movesAside;
    QByteArray journal;
};

FileSetCommit::SetCommit FileSetCommit::commitTogether(std::span<AtomicFile* const> files, const QStringList& removed)
{
    return Commit(files).run(removed);
}

namespace {

// The journals of the set a run looks at, read; those past the bound counted.
struct Journals {
    struct Found {
        QByteArray name;
        JournalReading reading;
    };
    std::vector<Found> found;
    int notLookedAt = 0;
};

Journals journalsOf(const FileSet& set, const FolderScan& scan)
{
    Journals journals;
    for (const QByteArray& name : scan.journals) {
        if (journals.found.size() == journalsPerRun) {
            ++journals.notLookedAt;
            continue;
        }
        journals.found.push_back({name, readJournal(set, name)});
    }
    return journals;
}

bool isUndoing(const QByteArray& journalName)
{
    return journalName.contains(backTag);
}

} // namespace

FileSetCommit::SetRepair FileSetCommit::repairSet(const FolderLock::Held& lock, const FileSet& set)
{
    SetRepair repair;
    if (set.names.isEmpty() || !lock.covers(set.folder))
        return repair;
    const Journals journals = journalsOf(set, scanFolder(set));
    repair.notLookedAt = journals.notLookedAt;
    for (const Journals::Found& found : journals.found) {
        const QByteArray journal = inFolder(set, found.name);
        const std::vector<SetEntry>& entries = found.reading.entries;
        switch (found.reading.kind) {
        case JournalReading::Kind::Cut:
            ::unlink(journal.constData());
            break;
        case JournalReading::Kind::Foreign: {
            // Kept for whoever looks, where no journal is looked for.
            const QByteArray aside = retagged(journal, unusedTag);
            repair.unused << QFile::decodeName(journal);
            repair.unusedKeptAs << (renameToFreeName(journal, aside) ? QFile::decodeName(aside) : QString());
            break;
        }
        case JournalReading::Kind::Whole:
            if (!isUndoing(found.name) && everyNewStands(entries)) {
                dropAsides(entries);
                ::unlink(journal.constData());
                repair.done = std::max(repair.done, SetRepair::Done::Finished);
                syncFolders(entries);
                break;
            }
            // The choice is made once: a cut in the middle of the undo goes on undoing. The file
            // being opened is never taken away.
            repair.notWhole += undoSet(journal, isUndoing(found.name), entries, true);
            repair.done = SetRepair::Done::PutBack;
            break;
        }
    }
    return repair;
}

FileSetCommit::SetStanding FileSetCommit::standingOf(const FileSet& set)
{
    SetStanding standing;
    const Journals journals = journalsOf(set, scanFolder(set));
    standing.notLookedAt = journals.notLookedAt;
    const auto note = [](QStringList& list, const QByteArray& place) {
        const QString name = QFile::decodeName(place);
        if (!list.contains(name))
            list << name;
    };
    for (const Journals::Found& found : journals.found) {
        const QString journal = QFile::decodeName(inFolder(set, found.name));
        if (found.reading.kind == JournalReading::Kind::Foreign)
            standing.unused << journal;
        if (found.reading.kind != JournalReading::Kind::Whole)
            continue;
        standing.journals << journal;
        const bool undoing = isUndoing(found.name);
        for (const SetEntry& e : found.reading.entries) {
            const bool stands = exists(e.place);
            // A file to take away that is still there is the earlier save's.
            if (e.fresh.isEmpty()) {
                if (stands)
                    note(standing.earlier, e.place);
                continue;
            }
            // The place holds its old file while its new one waits, and again once an undo has
            // put it back (its kept file gone).
            const bool old = exists(e.fresh) || (undoing && !e.aside.isEmpty() && !exists(e.aside));
            if (stands)
                note(old ? standing.earlier : standing.last, e.place);
            else if (old && !e.aside.isEmpty())
                // Stepped aside, its new file not come.
                note(standing.missing, e.place);
        }
    }
    return standing;
}

bool FileSetCommit::hasLeftovers(const FileSet& set)
{
    const FolderScan scan = scanFolder(set);
    return scan.lock || !scan.journals.empty() || !scan.temporaries.empty();
}

bool FileSetCommit::isTemporaryNameOf(const QString& fileName, const QString& path)
{
    const QString base = QFileInfo(path).fileName();
    return isTaggedName(fileName, base, newTag) || isTaggedName(fileName, base, oldTag);
}

QStringList FileSetCommit::removeLeftovers(const FolderLock::Held& lock, const FileSet& set)
{
    QStringList done;
    if (!lock.covers(set.folder))
        return done;
    const std::vector<QByteArray> names = nativeNames(set);
    for (const QByteArray& name : scanFolder(set).temporaries) {
        const QByteArray leftover = inFolder(set, name);
        if (!isRegularFile(leftover))
            continue;
        // An old file whose place is empty was moved aside by a cut commit: it goes back.
        const QByteArray base = name.left(name.size() - randomLength - static_cast<qsizetype>(std::strlen(oldTag)));
        const QByteArray place = inFolder(set, base);
        const bool old = isTaggedName(name, base, oldTag) && std::find(names.begin(), names.end(), base) != names.end();
        if (old && !exists(place) && ::rename(leftover.constData(), place.constData()) == 0) {
            done << QFile::decodeName(leftover);
            continue;
        }
        if (::unlink(leftover.constData()) == 0)
            done << QFile::decodeName(leftover);
    }
    return done;
}
