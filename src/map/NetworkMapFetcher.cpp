// HTTP downloads of map images on the UI thread.
#include "map/NetworkMapFetcher.h"

#include <QBuffer>

// Runs each fetch as an HttpDownload that writes into a memory buffer, then turns its final status
// into one FetchResult for the caller's callback. The download is a child of the fetcher and the
// buffer a child of the download, so deleting a download frees its buffer, and the destructor
// finds open downloads among its own children.
DownloadPolicy NetworkMapFetcher::defaultPolicy()
{
    DownloadPolicy p;
    p.stallTimeoutMs = defaultStallTimeoutMs;
    p.deadlineMs = defaultDeadlineMs;
    p.maxRedirects = 0;
    p.httpsOnly = false;
    return p;
}

NetworkMapFetcher::NetworkMapFetcher(QNetworkAccessManager& n, QObject* parent) : QObject(parent), network(n) {}

NetworkMapFetcher::~NetworkMapFetcher()
{
    // Each download aborts its own reply without finishing.
    qDeleteAll(findChildren<HttpDownload*>(Qt::FindDirectChildrenOnly));
}

void NetworkMapFetcher::fetch(const QUrl& url, std::function<void(FetchResult)> done)
{
    auto* download = new HttpDownload(network, policy, this);
    auto* body = new QBuffer(download);
    body->open(QIODevice::WriteOnly);
    download->setUserAgent(QStringLiteral("Mozilla/5.0"));
    // A local copy, so a later setSizeCap changes neither this download's limit nor its error
    // text.
    const qint64 cap = sizeCap;
    connect(download, &HttpDownload::finished, this, [download, body, cap, done = std::move(done)] {
        // It is still emitting: deleted from the event loop.
        download->deleteLater();
        FetchResult result;
        switch (download->status()) {
        case HttpDownload::Status::Done:
            result.ok = true;
            // deleteLater only queues the deletion, so the buffer still exists here.
            result.body = std::move(body->buffer());
            break;
        case HttpDownload::Status::TooLarge:
            result.error = QStringLiteral("the answer is larger than %1 bytes").arg(cap);
            break;
        case HttpDownload::Status::BadAddress:
            result.error = QStringLiteral("the address is not valid");
            break;
        default:
            result.error = download->errorText().isEmpty() ? QStringLiteral("the download failed")
                                                           : download->errorText();
            break;
        }
        done(std::move(result));
    });
    // Started after the handler is connected, so that an end reported during start is not missed.
    download->start(url, body, cap);
}
