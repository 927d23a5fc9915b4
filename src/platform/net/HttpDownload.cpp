// One capped, time-limited HTTP download on the event loop, streamed to its device.
#include "platform/net/HttpDownload.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Plain http passes only when the policy does not insist on https; any other scheme, such as ftp
// or file, is refused.
bool allowedScheme(const QUrl& url, const DownloadPolicy& policy)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (!policy.httpsOnly && scheme == QLatin1String("http"));
}

} // namespace

// Both timers report through fail(), so a timeout that comes after the download has ended changes
// nothing.
HttpDownload::HttpDownload(QNetworkAccessManager& n, DownloadPolicy p, QObject* parent)
    : QObject(parent), network(n), policy(p)
{
    stall.setSingleShot(true);
    connect(&stall, &QTimer::timeout, this, [this] { fail(Status::TimedOut, QStringLiteral("Operation timed out")); });
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [this] {
        // The limit is divided as a real number, so 1500 ms reads as "1.5 s".
        fail(Status::TimedOut,
             QStringLiteral("The download took longer than %1 s").arg(QString::number(policy.deadlineMs / 1000.0)));
    });
}

// A reply is still held here only when the object goes before the download ended. It is
// disconnected first because abort() emits finished(), which would call back into an object being
// destroyed.
HttpDownload::~HttpDownload()
{
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

// Applied to the first address and again to every redirect target, so a redirect cannot lead to a
// scheme the policy refuses.
bool HttpDownload::acceptable(const QUrl& url, const DownloadPolicy& policy)
{
    return url.isValid() && !url.isRelative() && !url.host().isEmpty() && allowedScheme(url, policy);
}

// The device is written to until finished() is emitted and must stay open that long. Nothing here
// resets `done`, so one object serves one download.
void HttpDownload::start(const QUrl& url, QIODevice* device, qint64 cap)
{
    sink = device;
    limit = cap;
    address = url;
    if (!acceptable(url, policy)) {
        // The state leaves Running at once, so a cancel() before the queued call does nothing.
        // finished() waits for the event loop, so it never comes from inside start().
        state = Status::BadAddress;
        QTimer::singleShot(0, this, [this] { finish(Status::BadAddress); });
        return;
    }
    chunk.resize(chunkBytes);
    QNetworkRequest request(url);
    if (policy.maxRedirects > 0) {
        // Under this policy the reply waits at each redirect until onRedirected() allows it.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(policy.maxRedirects);
    } else {
        // A redirect then ends as an unexpected status.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    }
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (!userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    reply = network.get(request);
    // Without a bound the reply keeps whatever the socket delivers faster than we write it.
    reply->setReadBufferSize(readBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpDownload::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &HttpDownload::onReadyRead);
    connect(reply, &QNetworkReply::redirected, this, &HttpDownload::onRedirected);
    connect(reply, &QNetworkReply::finished, this, &HttpDownload::onFinished);
    // This sets the interval; the later stall.start() calls reuse it and begin the wait anew. The
    // deadline is never restarted.
    stall.start(policy.stallTimeoutMs);
    if (policy.deadlineMs > 0)
        deadline.start(policy.deadlineMs);
}

void HttpDownload::cancel()
{
    if (state == Status::Running)
        fail(Status::Cancelled);
}

// Judges status and announced length as soon as the headers come, before the body is read.
void HttpDownload::onMetaData()
{
    stall.start();
    statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (statusCode >= 400) {
        fail(Status::HttpError, QStringLiteral("HTTP status %1").arg(statusCode));
        return;
    }
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // -1 stands for an unannounced length, and onFinished() then skips its length check.
    expected = known ? length : -1;
    if (known && length > limit)
        fail(Status::TooLarge);
}

void HttpDownload::onReadyRead()
{
    if (state != Status::Running || !reply)
        return;
    stall.start();
    const qint64 before = received;
    // With a cap of 10 and 8 bytes received, up to 3 are asked for; if all 3 come, 11 exceeds 10
    // and none of them is written. The device thus never gets more than the cap.
    while (reply->bytesAvailable() > 0) {
        // One byte past the cap is enough to tell that the body is too large.
        const qint64 want = qMin<qint64>(chunk.size(), limit - received + 1);
        const qint64 got = reply->read(chunk.data(), want);
        if (got <= 0)
            break;
        if (received + got > limit) {
            fail(Status::TooLarge);
            return;
        }
        if (sink->write(chunk.constData(), got) != got) {
            fail(Status::Failed, sink->errorString());
            return;
        }
        received += got;
    }
    // Sent once per call, not per chunk. A listener may cancel here, which is why onFinished()
    // looks at the state again.
    if (received != before)
        emit progress(received, expected);
}

void HttpDownload::onRedirected(const QUrl& target)
{
    stall.start();
    // `address` stays the one given to start(), so every hop is compared with the first address,
    // not the previous hop.
    const QUrl next = address.resolved(target);
    const bool sameHost = next.host().compare(address.host(), Qt::CaseInsensitive) == 0;
    const bool sameScheme = next.scheme().compare(address.scheme(), Qt::CaseInsensitive) == 0;
    if (!sameHost || !sameScheme || !acceptable(next, policy)) {
        fail(Status::CrossHostRedirect, QStringLiteral("The address redirects to another host"));
        return;
    }
    emit reply->redirectAllowed();
}

void HttpDownload::onFinished()
{
    if (state != Status::Running || !reply)
        return;
    // Takes what is still buffered, since the length check below needs the full count.
    onReadyRead();
    if (state != Status::Running)
        return;
    statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Looked at before the reply's error, because Qt reports such statuses as errors too and the
    // plain status makes the clearer message.
    if (statusCode >= 400) {
        fail(Status::HttpError, QStringLiteral("HTTP status %1").arg(statusCode));
    } else if (reply->error() != QNetworkReply::NoError) {
        fail(Status::Failed, reply->errorString());
    } else if (statusCode < 200 || statusCode > 299) {
        fail(Status::Failed, QStringLiteral("Unexpected HTTP status %1").arg(statusCode));
    } else if (expected >= 0 && received != expected) {
        fail(Status::Failed, QStringLiteral("The answer ended after %1 of %2 bytes").arg(received).arg(expected));
    } else {
        finish(Status::Done);
    }
}

// The first failure wins: later ones find the state changed and keep its status and text.
void HttpDownload::fail(Status status, const QString& text)
{
    if (state != Status::Running)
        return;
    state = status;
    error = text;
    finish(status);
}

// `done` is separate from the state because the state may already be final on entry, as after a
// refused address.
void HttpDownload::finish(Status status)
{
    if (done)
        return;
    done = true;
    state = status;
    stall.stop();
    deadline.stop();
    if (reply) {
        QNetworkReply* r = reply;
        reply = nullptr;
        r->disconnect(this);
        // Not inside the reply's own signal: the reply is aborted once that returns.
        QTimer::singleShot(0, r, [r] {
            // A reply that already failed is ending by itself; aborting it again only warns.
            if (r->isRunning() && r->error() == QNetworkReply::NoError)
                r->abort();
            r->deleteLater();
        });
    }
    // Listeners may delete this object; nothing touches it afterwards.
    emit finished();
}
