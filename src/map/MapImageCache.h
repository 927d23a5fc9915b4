#pragma once

#include <QByteArray>
#include <QString>

// The folder of downloaded map images, one PNG file per image query. Names are checked before
// any path is built from them.
class MapImageCache {
public:
    // The user's cache folder + "/maps".
    MapImageCache();
    explicit MapImageCache(QString folder);

    static QString defaultFolder();
    // The folder, made with its parents when missing; empty when it cannot be made.
    QString folder() const;
    // Full path of a cache file; empty for a name that is not a cache file name.
    QString pathOf(const QString& name) const;
    bool contains(const QString& name) const;
    // Writes the whole file or nothing; false with a reason otherwise.
    bool store(const QString& name, const QByteArray& bytes, QString* error = nullptr) const;
    void discard(const QString& name) const;

private:
    QString root;
};
