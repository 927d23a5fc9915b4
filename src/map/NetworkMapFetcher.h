#pragma once

#include "map/MapFetcher.h"
#include "platform/net/HttpDownload.h"

#include <QObject>

class QNetworkAccessManager;

// The map's downloads on the program's QNetworkAccessManager, each an HttpDownload: replies arrive
// on the UI thread, so no worker thread is needed. Each GET sends User-Agent "Mozilla/5.0", follows no
// redirect, ends when it stalls or passes its deadline, and is aborted once its body passes the
// size cap. The scheme is the map settings' own, so plain http is not refused here.
class NetworkMapFetcher : public QObject, public MapFetcher {
    Q_OBJECT
public:
    static constexpr int defaultStallTimeoutMs = 30000;
    static constexpr int defaultDeadlineMs = 120000;
    static constexpr qint64 defaultSizeCap = 32 * 1024 * 1024;
    static DownloadPolicy defaultPolicy();

    // `network` outlives the fetcher.
    explicit NetworkMapFetcher(QNetworkAccessManager& network, QObject* parent = nullptr);
    // Downloads still open are aborted; their callbacks do not run.
    ~NetworkMapFetcher() override;

    void setPolicy(const DownloadPolicy& p) { policy = p; }
    void setSizeCap(qint64 bytes) { sizeCap = bytes; }
    void fetch(const QUrl& url, std::function<void(FetchResult)> done) override;

private:
    QNetworkAccessManager& network;
    DownloadPolicy policy = defaultPolicy();
    qint64 sizeCap = defaultSizeCap;
};
