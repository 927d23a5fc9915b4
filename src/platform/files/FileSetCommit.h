#pragma once

#include "platform/files/AtomicFile.h"
#include "platform/files/FolderLock.h"

#include <QString>
#include <QStringList>

#include <span>

// The documents of one folder that are committed together, by their bare names; the first one's
// journal tells a cut commit of the set.
struct FileSet {
    QString folder;
    QStringList names;

    QString pathOf(const QString& name) const;
    QStringList paths() const;
    // The files at `paths`, all in the folder of the first.
    static FileSet of(const QStringList& paths);
};

// Files put in place together as one step, and what a commit cut short leaves: its journal, the
// repair that finishes or undoes it, and the sweep of what no journal names.
//
// Each old file is kept aside as "<name>.kelve-old-XXXXXX" until all the new ones
// ("<name>.kelve-new-XXXXXX") stand, and the commit is first written down in a journal beside the
// first file, "<first>.kelve-set-XXXXXX" ("<first>.kelve-back-XXXXXX" once it is being undone).
// What a folder holds is outside input like any file opened: the repair obeys a journal only when
// every file it names is one of the set's own names in the set's folder, each a regular file
// there and no link; any other journal is not acted on and is set aside as
// "<first>.kelve-unused-XXXXXX", which is never read as a journal.
class FileSetCommit {
public:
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

    // What repairSet() found of a commit of the set cut short, and did with it.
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
        // Journals that name anything but the set's own files, as found; not acted on, each set
        // aside under the name beside it in unusedKeptAs (empty when it stayed where it was).
        QStringList unused;
        QStringList unusedKeptAs;
        // Journals past the most one run looks at (a commit leaves one): left for the next run.
        int notLookedAt = 0;
    };
    // Judges a commit of `set` cut short from the names it left, and finishes it when every new
    // file stood, else puts the old files back; it never takes the first file away. Running it
    // again after a cut of its own goes on the same way. Only while no live commit may be at work.
    static SetRepair repairSet(const FolderLock::Held& lock, const FileSet& set);

    // What stands of a commit of `set` cut short, judged from its journal, touching nothing: for a
    // folder that cannot be mended.
    struct SetStanding {
        // Files of the commit that was cut, in place.
        QStringList last;
        // Files as they were before it.
        QStringList earlier;
        // Places the commit had a file for where none stands.
        QStringList missing;
        // The journals judged, and those not used (see SetRepair).
        QStringList journals;
        QStringList unused;
        int notLookedAt = 0;
    };
    static SetStanding standingOf(const FileSet& set);

    // Whether the set's folder holds a journal of the set, a lock, or a temporary name of one of
    // its files. One listing of the folder, touching nothing, so that an open of a clean folder
    // writes nothing into it.
    static bool hasLeftovers(const FileSet& set);
    // Whether `fileName` (a bare name) is one of the program's temporary names for the file at `path`.
    static bool isTemporaryNameOf(const QString& fileName, const QString& path);
    // Removes what a cut commit of the set left beside its files: new files that never took their
    // place, and old ones kept aside (an old one goes back where its place is empty). Only the
    // set's own tagged names that are regular files of its folder; no link is followed or removed.
    // The names removed or put back.
    static QStringList removeLeftovers(const FolderLock::Held& lock, const FileSet& set);

private:
    class Commit;
};
