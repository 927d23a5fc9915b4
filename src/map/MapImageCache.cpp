// The disk cache of map images.
#include "map/MapImageCache.h"

#include "map/MapRequest.h"
#include "platform/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// Turns image names into files under one root folder and looks them up, writes and deletes them
// there. The lookup, the write and the delete each go through pathOf, and an empty path from it
// means a refused name or no root, so the disk is left alone. Only the root is held in memory, so
// whether an image is present is asked of the disk each time.
MapImageCache::MapImageCache() : root(defaultFolder()) {}

MapImageCache::MapImageCache(QString folder) : root(std::move(folder)) {}

QString MapImageCache::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/maps");
}

QString MapImageCache::folder() const
{
    if (root.isEmpty() || !QDir().mkpath(root))
        return {};
    return root;
}

QString MapImageCache::pathOf(const QString& name) const
{
    if (!isSafeCacheFileName(name) || root.isEmpty())
        return {};
    return root + QLatin1Char('/') + name;
}

bool MapImageCache::contains(const QString& name) const
{
    const QString path = pathOf(name);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool MapImageCache::store(const QString& name, const QByteArray& bytes, QString* error) const
{
    const QString path = pathOf(name);
    // pathOf only builds text; the call of folder() is what makes the directory, which has to
    // exist before the write.
    if (path.isEmpty() || folder().isEmpty()) {
        if (error)
            *error = QStringLiteral("the map folder cannot be made");
        return false;
    }
    const QString failure =
        writeFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return false;
    }
    return true;
}

void MapImageCache::discard(const QString& name) const
{
    const QString path = pathOf(name);
    if (!path.isEmpty())
        QFile::remove(path);
}
