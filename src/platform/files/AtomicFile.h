#pragma once

#include <QString>
#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// A file written in pieces that replaces the file at its path only when commit() finds every byte
// on the disk: the bytes go to a temporary file beside it, which is flushed, measured and synced
// before it takes the old file's place. Any failure removes the temporary file and leaves an
// existing file exactly as it was; errorMessage() then names the file and the system's reason.
// Destroying an uncommitted file cancels it.
//
// While it is written the temporary file has no name where the file system allows it; just before
// the rename it takes one of the program's own names beside the file, "<name>.kelve-new-XXXXXX",
// which a process cut then leaves behind (FileSetCommit::removeLeftovers takes it away). Several
// files are put in place together by FileSetCommit.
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

private:
    friend class FileSetCommit;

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
    // The bytes in the file, and how many of them the disk was told to start writing: it writes
    // while more are made.
    qint64 written = 0;
    qint64 sentOut = 0;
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
