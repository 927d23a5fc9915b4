// The disk cache of map images.
#include "map/MapImageCache.h"

#include "map/MapRequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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
    if (path.isEmpty() || folder().isEmpty()) {
        if (error)
            *error = QStringLiteral("the map folder cannot be made");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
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
