#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

// The answer to one GET: the whole body of an HTTP 200, or why there is none.
struct FetchResult {
    bool ok = false;
    QByteArray body;
    QString error;
};

// Fetches one address at a time per call; `done` runs once, on the caller's thread, unless the
// fetcher is destroyed first. Tests complete requests synchronously.
class MapFetcher {
public:
    virtual ~MapFetcher() = default;
    virtual void fetch(const QUrl& url, std::function<void(FetchResult)> done) = 0;
};
