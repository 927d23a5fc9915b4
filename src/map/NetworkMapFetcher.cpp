// HTTP downloads of map images on the UI thread.
#include "map/NetworkMapFetcher.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

NetworkMapFetcher::NetworkMapFetcher(QObject* parent) : QObject(parent) {}

NetworkMapFetcher::~NetworkMapFetcher()
{
    for (QNetworkReply* reply : manager.findChildren<QNetworkReply*>()) {
        reply->disconnect(this);
        reply->abort();
    }
}

void NetworkMapFetcher::fetch(const QUrl& url, std::function<void(FetchResult)> done)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/5.0"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.get(request);

    struct Transfer {
        QByteArray body;
        bool tooLarge = false;
    };
    auto transfer = std::make_shared<Transfer>();
    const qint64 cap = sizeCap;
    connect(reply, &QNetworkReply::readyRead, this, [reply, transfer, cap] {
        if (transfer->tooLarge)
            return;
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (declared > cap || transfer->body.size() + reply->bytesAvailable() > cap) {
            transfer->tooLarge = true;
            transfer->body.clear();
            reply->abort();
            return;
        }
        transfer->body += reply->readAll();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, transfer, cap, done = std::move(done)] {
        reply->deleteLater();
        FetchResult result;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (transfer->tooLarge) {
            result.error = QStringLiteral("the answer is larger than %1 bytes").arg(cap);
        } else if (reply->error() != QNetworkReply::NoError) {
            result.error = reply->errorString();
        } else if (status != 200) {
            result.error = QStringLiteral("HTTP status %1").arg(status);
        } else {
            transfer->body += reply->readAll();
            const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
            if (transfer->body.size() > cap)
                result.error = QStringLiteral("the answer is larger than %1 bytes").arg(cap);
            else if (declared.isValid() && declared.toLongLong() != transfer->body.size())
                result.error = QStringLiteral("the answer ended after %1 of %2 bytes")
                                   .arg(transfer->body.size())
                                   .arg(declared.toLongLong());
            else {
                result.ok = true;
                result.body = std::move(transfer->body);
            }
        }
        done(std::move(result));
    });
}
