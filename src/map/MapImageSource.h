#pragma once

#include "map/MapFetcher.h"
#include "map/MapImageCache.h"
#include "map/MapImagePlanner.h"
#include "map/MapRequest.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class KelverGrid;

// Where the map's background images come from: plans the images of the grid, fetches every
// planned image missing from the cache, writes what arrives into the cache and says which image
// a view shows. A request that failed in any way is not asked again in this run.
class MapImageSource : public QObject {
    Q_OBJECT
public:
    MapImageSource(MapServiceSettings settings, MapImageCache cache, std::unique_ptr<MapFetcher> fetcher,
                   QObject* parent = nullptr);
    ~MapImageSource() override;

    // Where the settings come from: read now and at each refresh, so that a changed host or key
    // takes effect on the next one (and the requests that failed with the old ones are asked again).
    void readSettingsFrom(std::function<MapServiceSettings()> reader);
    // Reads them at once (the settings dialog changed them).
    void reloadSettings();

    // Plans for the grid, starts the missing downloads and gives the image the view shows.
    std::optional<MapRequest> refresh(const KelverGrid& grid, int viewWidth, int viewHeight, double pixelsPerMetre);

    const MapImageCache& cache() const { return imageCache; }
    const MapServiceSettings& settings() const { return service; }
    // What the status line says: why the grid has no image, the missing settings, or the last
    // failure; empty when all is well.
    QString statusText() const;
    // A cache file that does not decode: deleted, and fetched again once in this run.
    void discardBroken(const QString& cacheName);

    bool isPending(const QString& cacheName) const { return pending.contains(cacheName); }
    bool hasFailed(const QString& cacheName) const { return failed.contains(cacheName); }
    int downloadsStarted() const { return started; }

signals:
    // A download ended, well or not: the view refreshes its background.
    void downloadFinished();

private:
    void startDownload(const MapRequest& request, const QString& name);
    void finish(const MapRequest& request, const QString& name, const QString& key, FetchResult result);
    void useSettings(const MapServiceSettings& settings);

    std::function<MapServiceSettings()> settingsReader;
    MapServiceSettings service;
    MapImageCache imageCache;
    std::unique_ptr<MapFetcher> fetcher;
    QSet<QString> pending;
    QSet<QString> failed;
    QSet<QString> refetched;
    QString lastError;
    // Why the grid of the last refresh has no image at all.
    QString unplanned;
    int started = 0;
};
