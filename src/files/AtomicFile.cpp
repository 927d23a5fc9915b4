// Whole-file writes that replace a file only once every byte is written.
#include "files/AtomicFile.h"

#include <QDir>
#include <QSaveFile>

namespace {

QString failure(const char* what, const QString& path, const QString& reason)
{
    return QStringLiteral("%1 \"%2\". %3").arg(QString::fromLatin1(what), QDir::toNativeSeparators(path), reason);
}

} // namespace

// Returns an empty string on success, otherwise the message to show. QSaveFile collects the bytes
// apart from the target until commit, so a failed write leaves an existing file as it was.
QString writeFileAtomically(const QString& path, std::string_view bytes)
{
    if (path.isEmpty())
        return failure("Cannot create file", path, QStringLiteral("No file name was given."));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure("Cannot create file", path, file.errorString());
    qint64 done = 0;
    const qint64 total = static_cast<qint64>(bytes.size());
    // One write may take fewer bytes than offered, so the rest is offered again. Empty input skips
    // the loop and commits an empty file.
    while (done < total) {
        const qint64 n = file.write(bytes.data() + done, total - done);
        if (n <= 0) {
            // Read before cancelWriting, which sets an error text of its own.
            const QString reason = file.errorString();
            file.cancelWriting();
            return failure("Cannot write file", path, reason);
        }
        done += n;
    }
    if (!file.commit())
        return failure("Cannot write file", path, file.errorString());
    return QString();
}
