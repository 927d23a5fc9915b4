// A print job's device: the printer, or a PDF writer whose file is written aside and put in place whole.
#include "platform/widgets/PrintTarget.h"

#include "platform/files/FileSetCommit.h"

#include <QFileInfo>
#include <QIODevice>
#include <QPdfWriter>
#include <QPrinter>

// The PDF writer's bytes into the atomic file. The first write that fails stops every later one;
// the file keeps the reason.
class PrintTarget::FileDevice : public QIODevice {
public:
    explicit FileDevice(AtomicFile& f) : file(f) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    bool isSequential() const override { return true; }
    bool failed() const { return broken; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (broken || size < 0 || !file.write(data, static_cast<std::size_t>(size))) {
            broken = true;
            return -1;
        }
        return size;
    }

private:
    AtomicFile& file;
    bool broken = false;
};

PrintTarget::PrintTarget(QPrinter& p) : printer(p)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        path = printer.outputFileName();
}

PrintTarget::~PrintTarget()
{
    cancel();
}

bool PrintTarget::writesFile() const
{
    return !path.isEmpty();
}

QPagedPaintDevice* PrintTarget::begin()
{
    cancel();
    if (!writesFile()) {
        painted = &printer;
        return painted;
    }
    // Another program printing the same file holds the lock while its file waits under a
    // temporary name: only without one is such a name a leftover.
    lock = std::make_unique<FolderLock>(QFileInfo(path).path());
    if (const FolderLock::Held* held = lock->held())
        FileSetCommit::removeLeftovers(*held, FileSet::of({path}));
    file = std::make_unique<AtomicFile>(path);
    if (!file->open())
        return nullptr;
    bytes = std::make_unique<FileDevice>(*file);
    writer = std::make_unique<QPdfWriter>(bytes.get());
    writer->setPdfVersion(printer.pdfVersion());
    writer->setResolution(printer.resolution());
    writer->setPageLayout(printer.pageLayout());
    writer->setTitle(printer.docName());
    writer->setCreator(printer.creator());
    painted = writer.get();
    return painted;
}

bool PrintTarget::newPage()
{
    return painted && painted->newPage();
}

bool PrintTarget::commit()
{
    if (!writesFile())
        return painted != nullptr;
    if (!file || !bytes)
        return false;
    // A failed write has already cancelled the file and kept its reason.
    const bool done = !bytes->failed() && file->commit();
    writer.reset();
    bytes.reset();
    lock.reset();
    painted = nullptr;
    return done;
}

void PrintTarget::cancel()
{
    writer.reset();
    bytes.reset();
    if (file)
        file->cancel();
    lock.reset();
    painted = nullptr;
}

const QString& PrintTarget::errorMessage() const
{
    static const QString none;
    return file ? file->errorMessage() : none;
}

const QString& PrintTarget::errorReason() const
{
    static const QString none;
    return file ? file->errorReason() : none;
}
