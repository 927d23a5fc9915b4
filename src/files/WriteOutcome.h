#pragma once

#include "platform/files/AtomicFile.h"

#include <QString>
#include <QStringList>

#include <utility>

// How a write of files ended.
enum class WriteStatus { Written, Cancelled, NoRoom, Failed };

// What every write gives, whatever it writes: whether its files stand, and what the user is to
// hear of it. The write itself shows nothing; app/ shows every outcome the same way
// (showWriteOutcome). A write that did not end written leaves the files it would have replaced as
// they were, but for those in notRestored.
struct WriteOutcome {
    using Status = WriteStatus;
    // Cancelled: stopped by the user. NoRoom: refused before a byte was written, as the disk has
    // no room for the files. Failed: the files could not be written or put in place.
    Status status = Status::Failed;
    // Shown first when not empty: why the files were not written, naming the file and the reason.
    QString message;
    // Shown after the message, one by one: what the files cannot say, what went with them, what
    // could not be written beside them. A failure may carry notes of what was done before it.
    QStringList notes;
    // The files put in place, in the order they were written (those before a failure included).
    QStringList files;
    // The file a failure concerns, when one does.
    QString failedFile;
    // Files not written at the caller's answer, and those of them whose older file of the same name
    // went with the write, so that no file beside the others disagrees with them.
    QStringList leftOut;
    QStringList removed;
    // Files replaced already when the failure came, which could not be given back their old content.
    QStringList notRestored;
    // The room the files needed and the disk had, when the write judged it.
    DiskRoom room;

    bool written() const { return status == Status::Written; }

    static WriteOutcome of(QStringList files, QStringList notes = {})
    {
        WriteOutcome outcome;
        outcome.status = Status::Written;
        outcome.files = std::move(files);
        outcome.notes = std::move(notes);
        return outcome;
    }
    static WriteOutcome cancelled(QString message = {})
    {
        WriteOutcome outcome;
        outcome.status = Status::Cancelled;
        outcome.message = std::move(message);
        return outcome;
    }
    static WriteOutcome noRoom(QString message, DiskRoom room)
    {
        WriteOutcome outcome;
        outcome.status = Status::NoRoom;
        outcome.message = std::move(message);
        outcome.room = std::move(room);
        return outcome;
    }
    static WriteOutcome failed(QString message, QString file = {})
    {
        WriteOutcome outcome;
        outcome.message = std::move(message);
        outcome.failedFile = std::move(file);
        return outcome;
    }
    // The write of the one file `path`, told by the text of its failure (empty when written), as
    // the atomic writes below give it; `cancelled` when the user stopped it, the text kept.
    static WriteOutcome ofFile(const QString& path, QString error, bool cancelled)
    {
        if (error.isEmpty())
            return of({path});
        if (cancelled)
            return WriteOutcome::cancelled(std::move(error));
        return failed(std::move(error), path);
    }
};
