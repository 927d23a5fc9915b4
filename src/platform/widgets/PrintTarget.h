#pragma once

#include "platform/files/AtomicFile.h"
#include "platform/files/FolderLock.h"

#include <QString>

#include <memory>

class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;

// Where one print job on a printer paints. A printer that prints to a PDF file gets a PDF writer
// of its page layout, resolution, title and creator whose bytes stream through the atomic writer:
// Qt's PDF engine reports no failed write, so the file is replaced only when commit() finds every
// byte on the disk, and a job that fails or stops leaves the file that was there. While the file
// is written the job holds its folder's lock, and first takes away what a print cut short left of
// that file. Any other printer is painted on as it is.
class PrintTarget {
public:
    explicit PrintTarget(QPrinter& printer);
    // Cancels a file that was not committed.
    ~PrintTarget();
    PrintTarget(const PrintTarget&) = delete;
    PrintTarget& operator=(const PrintTarget&) = delete;

    // The device to paint the job on, or null when the file cannot be made (errorMessage()).
    QPagedPaintDevice* begin();
    // The device begin() gave, or null.
    QPagedPaintDevice* device() const { return painted; }
    bool newPage();
    // Once the painter has ended: puts the file in place. False, the old file kept, when a byte did
    // not reach the disk. Nothing to do for a printer.
    bool commit();
    // Drops what was written for the file; the old file stays.
    void cancel();

    // The job writes a file rather than printing.
    bool writesFile() const;
    // After a failure: `Cannot write file "<path>". <reason>` and the like.
    const QString& errorMessage() const;
    // The system's reason alone.
    const QString& errorReason() const;

private:
    class FileDevice;

    QPrinter& printer;
    QString path;
    std::unique_ptr<FolderLock> lock;
    std::unique_ptr<AtomicFile> file;
    std::unique_ptr<FileDevice> bytes;
    std::unique_ptr<QPdfWriter> writer;
    QPagedPaintDevice* painted = nullptr;
};
