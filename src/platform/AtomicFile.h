#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// A file written in pieces that replaces the file at its path only when commit() finds every byte
// on the disk: the bytes go to a temporary file beside it, which is flushed, measured and synced
// before it takes the old file's place. Any failure removes the temporary file and leaves an
// existing file exactly as it was; errorMessage() then names the file and the system's reason.
// Destroying an uncommitted file cancels it.
//
// While it is written the temporary file has no name where the file system allows it; just before
// the rename it takes one of the program's own names beside the file, "<name>.kelve-new-XXXXXX".
// Files committed together keep each old file aside as "<name>.kelve-old-XXXXXX" until all are in
// place, and their commit is written down first in a journal beside the first file,
// "<first>.kelve-set-XXXXXX" ("<first>.kelve-back-XXXXXX" once it is being undone). A process cut
// during a commit can leave such names behind: repairSet() finishes or undoes the commit from them,
// removeLeftovers() takes away what no journal names.
class AtomicFile {
public:
    enum class Access {
        Inherited, // an existing file's permissions, else the umask's
        OwnerOnly, // readable and writable by the owner only (the file holds an access key)
    };

    explicit AtomicFile(QString path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open(Access access = Access::Inherited);
    // Bytes are kept in a small buffer; large pieces go straight to the file.
    bool write(const char* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // Every check of commit() but the rename: the bytes are flushed, measured and synced. After it
    // commit() only puts the file in place, so several files can be checked before any replaces
    // its old one. A write after it is checked again by commit().
    bool prepareCommit();
    bool commit();
    // Drops what was written; the old file stays. Nothing when not open.
    void cancel();

    bool isOpen() const { return fd >= 0; }
    // The path of the file it replaces.
    const QString& fileName() const { return path; }
    // The bytes given to write() since open().
    qint64 bytesGiven() const { return given; }
    // After a failure: `Cannot create file "<path>". <reason>` or `Cannot write file "<path>". <reason>`.
    const QString& errorMessage() const { return message; }
    // The reason alone, for callers that put the file name into a message of their own.
    const QString& errorReason() const { return reason; }

    // What a commit of several files did. On failure no file has changed, except those listed in
    // notRestored: replaced already, they could not be given their old content back.
    struct SetCommit {
        bool ok = false;
        // The file that failed, as given, and the message naming it and the reason (and the files
        // left replaced, if any).
        QString failedFile;
        QString message;
        QStringList notRestored;
    };
    // Puts every file (opened and written) in place, and takes away the old files at `removed`, as
    // one step: each old file is kept aside until all the new ones stand, and put back when one
    // fails. The files are committed or cancelled when it returns. Whatever instant the process is
    // cut at, the first file's place is never empty where it held a file: its old file is kept by
    // a second name, or a copy where the file system has no hard links; the others may step aside
    // just before their new file comes. The journal then tells repairSet() which set to keep.
    static SetCommit commitTogether(std::span<AtomicFile* const> files, const QStringList& removed = {});

    // What repairSet() found of a commit cut short beside a file, and did with it.
    struct SetRepair {
        enum class Done {
            Nothing,
            // Every new file stood: what was kept aside went.
            Finished,
            // The old files went back to their places, and the new ones that had come went.
            PutBack,
        };
        Done done = Done::Nothing;
        // Files that could not be given the content of either set, each with the system's reason;
        // the journal stays for another try.
        QStringList notWhole;
    };
    // Judges a commit cut short whose first file is `firstPath` from the names it left, and finishes
    // it when every new file stood, else puts the old files back. Running it again after a cut of
    // its own goes on the same way. Call it only while no live commit may be at work (FolderLock).
    static SetRepair repairSet(const QString& firstPath);
    // Whether the folder of `path` holds a journal, a lock or a temporary name of `path` (the
    // check touches nothing, so that an open of a clean folder writes nothing into it).
    static bool hasLeftoversOf(const QString& path);

    // A lock on a folder while files are committed into it, so that a second program neither
    // commits into it at the same time nor takes away what the first has not put in place yet. It
    // is held by the process while it lives (an open file's lock, dropped by the system when the
    // process ends) on ".kelve-lock" in the folder, which goes when the lock is released.
    class FolderLock {
    public:
        enum class State {
            Held,
            // Another live process holds it.
            Busy,
            // The folder takes no lock (it cannot be written, or its file system has no locks):
            // nothing can be held, and the writes find their own faults.
            Unavailable,
        };
        // Tries once, without waiting.
        explicit FolderLock(const QString& folder);
        ~FolderLock();
        FolderLock(const FolderLock&) = delete;
        FolderLock& operator=(const FolderLock&) = delete;
        State state() const { return current; }
        static QString fileName() { return QStringLiteral(".kelve-lock"); }

    private:
        QByteArray path;
        int fd = -1;
        State current = State::Unavailable;
    };

    // Whether `fileName` (a bare name) is one of the program's temporary names for the file at `path`.
    static bool isTemporaryNameOf(const QString& fileName, const QString& path);
    // Removes what a cut commit of the file at `path` left beside it: new files that never took
    // their place, and old ones kept aside (an old one goes back where its place is empty). No other
    // name is touched. The names removed or put back.
    static QStringList removeLeftovers(const QString& path);

private:
    bool drain();
    bool writeThrough(const char* data, std::size_t size);
    bool fail(const char* what, const QString& why);
    // Gives the checked bytes a temporary name beside the target, for the rename.
    bool stage();
    void closeFile();

    QString path;
    // `path` with its symbolic links followed: the file replaced.
    QString target;
    int fd = -1;
    // The temporary file's name while it has one: from open() when the system gave no nameless
    // file, else from stage().
    QByteArray tempName;
    std::vector<char> buffer;
    qint64 given = 0;
    bool prepared = false;
    QString message;
    QString reason;
};

// Writes `bytes` as the whole new content of the file at `path` through an AtomicFile. Returns an
// empty text on success, else the message naming the file and the reason, fit to be shown.
QString writeFileAtomically(const QString& path, std::string_view bytes,
                            AtomicFile::Access access = AtomicFile::Access::Inherited);

// `"<path>", "<path>"`: files named in a message.
QString quotedPathList(const QStringList& paths);

// What a writer stopped by the user says of its file: `The file "<path>" was not written: the
// writing was cancelled.` The old file, if any, is kept.
QString writingCancelledMessage(const QString& path);

// Runs `write` on an opened file; when it fails, stops early or throws, what it wrote goes with the
// temporary file (an exception passes on).
bool writeOrCancel(AtomicFile& file, const std::function<bool()>& write);

// Opens `path`, runs `write` on it and commits: an empty text when all is in place, else the
// message naming the file and the reason, or writingCancelledMessage() when `write` stopped without
// a failure of the file.
QString writeAtomically(const QString& path, const std::function<bool(AtomicFile&)>& write);

// Room on the disk of a folder for files about to be written, each taking whole blocks.
struct DiskRoom {
    std::uint64_t needed = 0;
    // Free bytes; none when the file system tells no size (/proc and the like), which then takes or
    // refuses the files itself.
    std::optional<std::uint64_t> available;

    bool fits() const { return !available || *available >= needed; }
    // `about 46.0 MB and the disk of "<folder>" has 2.3 MB free`, for the message of a refusal.
    QString shortfallText(const QString& folder) const;
};
DiskRoom diskRoomFor(const QString& folder, const std::vector<std::uint64_t>& fileSizes);

// "2.3 KB", "46.0 MB", "1.2 GB", in the user's decimal separator.
QString byteSizeText(std::uint64_t bytes);
