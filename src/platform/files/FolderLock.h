#pragma once

#include <QByteArray>
#include <QString>

// A lock on a folder while files are committed into it, so that a second program neither commits
// into it at the same time nor takes away what the first has not put in place yet. It is held by
// the process while it lives (an open file's lock, dropped by the system when the process ends) on
// ".kelve-lock" in the folder, which goes when the lock is released.
class FolderLock {
public:
    enum class State {
        Held,
        // Another live process holds it.
        Busy,
        // The folder takes no lock: it cannot be written, its ".kelve-lock" is not a regular file,
        // or its file system has no locks. Nothing can be held: what another program may own
        // there is left alone.
        Unavailable,
    };

    // What only the holder of a folder's lock may do takes this: the work that may run only while
    // no live commit is at work in the folder (the repair of a cut commit, the sweep of its
    // leftovers). Only a held lock gives one.
    class Held {
    public:
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        // Whether files in `folder` are under the lock: the locked folder or one inside it.
        bool covers(const QString& folder) const;

    private:
        friend class FolderLock;
        explicit Held(const QString& folder);
        QString folder;
    };

    // Tries once, without waiting.
    explicit FolderLock(const QString& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return current; }
    // The proof of the lock while it is held, else null.
    const Held* held() const { return current == State::Held ? &token : nullptr; }
    // Whether the lock was unavailable because nothing can be made in the folder (a read-only
    // medium, no permission).
    bool folderCannotBeWritten() const;
    // Why the lock is unavailable, for a message: `the folder "<folder>" cannot be written (<reason>)`,
    // `the folder "<folder>" could not be locked: "<lock file>" is not a regular file` or
    // `the folder "<folder>" could not be locked (<reason>)`. Empty otherwise.
    QString problem() const;
    static QString fileName() { return QStringLiteral(".kelve-lock"); }

private:
    QString folder;
    QByteArray path;
    int fd = -1;
    State current = State::Unavailable;
    // What the system said when the lock could not be taken.
    int error = 0;
    bool notAFile = false;
    Held token;
};
