#pragma once

#include "map/MapFetcher.h"

#include <QNetworkAccessManager>
#include <QObject>

class QNetworkReply;

// The map's downloads on one QNetworkAccessManager: replies arrive on the UI thread, so no worker
// thread is needed. Each GET sends User-Agent "Mozilla/5.0", follows no redirect, ends after the
// transfer time-out and is aborted once its body passes the size cap.
class NetworkMapFetcher : public QObject, public MapFetcher {
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 30000;
    static constexpr qint64 defaultSizeCap = 32 * 1024 * 1024;

    explicit NetworkMapFetcher(QObject* parent = nullptr);
    // Replies still open are aborted; their callbacks do not run.
    ~NetworkMapFetcher() override;

    void setTimeout(int milliseconds) { timeoutMs = milliseconds; }
    void setSizeCap(qint64 bytes) { sizeCap = bytes; }
    void fetch(const QUrl& url, std::function<void(FetchResult)> done) override;

private:
    QNetworkAccessManager manager;
    int timeoutMs = defaultTimeoutMs;
    qint64 sizeCap = defaultSizeCap;
};
