// Planning, downloading and caching of the map's background images.
#include "map/MapImageSource.h"

#include "logging/NorvaneLogger.h"
#include "map/PngCheck.h"
#include "platform/settings/Settings.h"

#include <QPointer>

// Plans the images of a grid, starts a download for each planned name that is not on disk, and
// picks the one a view shows. A download goes from startDownload to the fetcher and comes back to
// finish, which checks the PNG, stores it and emits downloadFinished. The name is in pending while
// the fetch runs; failed blocks another request for it, and refetched marks that its one repeat
// after an unreadable file is used up. Changed settings empty the last two sets.
MapImageSource::MapImageSource(MapServiceSettings settings, MapImageCache cache, std::unique_ptr<MapFetcher> f,
                               QObject* parent)
    : QObject(parent), service(std::move(settings)), imageCache(std::move(cache)), fetcher(std::move(f))
{
}

MapImageSource::~MapImageSource() = default;

void MapImageSource::readSettingsFrom(std::function<MapServiceSettings()> reader)
{
    settingsReader = std::move(reader);
    reloadSettings();
}

void MapImageSource::reloadSettings()
{
    if (settingsReader)
        useSettings(settingsReader());
}

void MapImageSource::useSettings(const MapServiceSettings& settings)
{
    // Each refresh comes through here, so unchanged settings must leave the failed set alone, or
    // every failed image would be requested again at each refresh.
    if (settings == service)
        return;
    service = settings;
    // What failed may have failed for the old host or key.
    failed.clear();
    // The pending names stay, because finish removes each one when its answer comes.
    refetched.clear();
    lastError.clear();
}

std::optional<MapRequest> MapImageSource::refresh(const KelverGrid& grid, int viewWidth, int viewHeight,
                                                  double pixelsPerMetre)
{
    reloadSettings();
    const MapPlan plan = planMapImages(grid);
    unplanned = plan.empty() ? unplannedReason(grid) : QString();
    for (const auto& [level, request] : plan) {
        const QString name = cacheFileName(request);
        if (!name.isEmpty() && !imageCache.contains(name))
            startDownload(request, name);
    }
    const std::optional<int> level = shownLevel(plan, viewZoomLevel(grid, viewWidth, viewHeight, pixelsPerMetre));
    if (!level)
        return std::nullopt;
    // The level is chosen from the plan alone, so its image may still be downloading or may have
    // failed.
    return plan.at(*level);
}

QString MapImageSource::statusText() const
{
    // No host or key would bring an image of a grid that no image fits.
    if (!unplanned.isEmpty())
        return unplanned;
    if (!service.isComplete())
        return QStringLiteral("No satellite image: set the map service host and key (mapServiceHost, mapServiceKey) "
                              "in File / Settings...; no restart is needed.");
    return lastError;
}

void MapImageSource::discardBroken(const QString& cacheName)
{
    imageCache.discard(cacheName);
    // The first time, the name is only noted: the next refresh misses the file and downloads it
    // again. The second time it goes into failed, which stops startDownload.
    if (refetched.contains(cacheName)) {
        failed.insert(cacheName);
        lastError = QStringLiteral("The map image %1 cannot be read.").arg(cacheName);
    } else {
        refetched.insert(cacheName);
    }
}

void MapImageSource::startDownload(const MapRequest& request, const QString& name)
{
    // An image of no pixels cannot be fetched.
    if (!service.isComplete() || !fetcher || request.side < 1 || pending.contains(name) || failed.contains(name))
        return;
    QString problem;
    const QUrl url = requestUrl(service, request, &problem);
    if (!url.isValid()) {
        failed.insert(name);
        lastError = problem.isEmpty() ? QStringLiteral("The map service address is not valid.") : problem;
        return;
    }
    // Entered before the fetch begins, so that even an answer given at once finds the name for
    // finish to remove.
    pending.insert(name);
    ++started;
    QPointer<MapImageSource> self(this);
    // The key the address holds, kept out of the messages even when the settings change meanwhile.
    fetcher->fetch(url, [self, request, name, key = service.key](FetchResult result) {
        if (self)
            self->finish(request, name, key, std::move(result));
    });
}

void MapImageSource::finish(const MapRequest& request, const QString& name, const QString& key, FetchResult result)
{
    pending.remove(name);
    QString error;
    if (!result.ok) {
        error = withoutKey(result.error, key);
    } else {
        // Checked before storing, since later refreshes only ask whether the file exists. A
        // request of side 960 at scale 2 must bring 1920 x 1920 pixels.
        const std::optional<PngSize> size = checkPng(result.body);
        if (!size)
            error = QStringLiteral("the answer is no whole PNG image");
        else if (size->width != request.imageSide() || size->height != request.imageSide())
            error = QStringLiteral("the image is %1 x %2 pixels, not %3 x %3")
                        .arg(size->width)
                        .arg(size->height)
                        .arg(request.imageSide());
        else if (QString writeError; !imageCache.store(name, result.body, &writeError))
            error = QStringLiteral("the image cannot be written: ") + writeError;
    }
    if (!error.isEmpty()) {
        failed.insert(name);
        lastError = QStringLiteral("Map image %1: %2").arg(request.zoom).arg(error);
        NorvaneLogger::error() << "map image " << name.toStdString() << " : " << error.toStdString() << std::endl;
    }
    // Comes last, so that a slot calling refresh finds the name out of pending and any failure
    // recorded.
    emit downloadFinished();
}
