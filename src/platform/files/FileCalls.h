#pragma once

// The system calls under the atomic writer and the set commit, with the rules they share: the
// program's own tagged names, the write that goes on after a short one, the sync that a file
// system cannot do.

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstddef>

namespace filecalls {

// "<name><tag>XXXXXX", six letters or digits: the only names the program makes beside a file.
inline constexpr const char* newTag = ".kelve-new-";
inline constexpr const char* oldTag = ".kelve-old-";
inline constexpr const char* setTag = ".kelve-set-";
inline constexpr const char* backTag = ".kelve-back-";
// A journal that was not used, kept where no journal is looked for.
inline constexpr const char* unusedTag = ".kelve-unused-";
inline constexpr int randomLength = 6;

QString systemReason(int error);
QByteArray native(const QString& path);

// A name beside `target` with `tag` and random letters; not yet taken when it was made.
QByteArray randomName(const QByteArray& target, const char* tag);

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

// By lstat: a link is neither followed nor taken for a file.
bool isRegularFile(const QByteArray& name);
bool exists(const QByteArray& name);
bool sameFile(const QByteArray& a, const QByteArray& b);

// A rename that never takes the place of another file: EEXIST when the name is taken.
bool renameToFreeName(const QByteArray& from, const QByteArray& to);

// Writes every byte, a short write followed by another. 0, or the system's error.
int writeAll(int fd, const char* data, std::size_t size);
// Syncs the file's data: true once it is on the disk, or when the file system cannot sync at all.
bool syncData(int fd);
// A rename lasts through a power cut only once its folder is synced. A folder that cannot be
// synced is no failure.
void syncFolder(const QByteArray& folder);

// Whether `fileName` is `base` + `tag` + six letters or digits.
bool isTaggedName(const QString& fileName, const QString& base, const char* tag);
bool isTaggedName(const QByteArray& fileName, const QByteArray& base, const char* tag);

// A file loses its last name in one call, and that call frees its blocks: on a file system that
// discards them, up to a second a gigabyte. Held open, the file is freed when it is closed, which
// a worker of its own does, so that a save does not wait for it.
// Opens `name` to hold it through the loss of its name: -1 for a link or what is not a regular file.
int holdUntilGone(const QByteArray& name);
// Hands `fd` (from holdUntilGone; -1 is nothing) to the worker that closes it.
void closeLater(int fd);
// Takes `name` away, its blocks freed later; 0 or the system's error, as unlink(2).
int unlinkFreeingLater(const QByteArray& name);
// Returns once every file handed to the worker is closed: what the disk has free is read after.
void awaitLateCloses();

// `path` with its links followed, as far as they lead (a link to a file still to be made
// included).
QString resolvedTarget(const QString& path);
QByteArray folderOf(const QString& target);

} // namespace filecalls
