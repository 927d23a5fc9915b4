// One capped, time-limited HTTP download on the event loop.
#include "platform/HttpDownload.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <new>

namespace {

// With httpsOnly set, https alone passes; without it plain http passes too. Other schemes, such as
// file or ftp, are refused either way.
bool allowedScheme(const QUrl& url, const DownloadPolicy& policy)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (!policy.httpsOnly && scheme == QLatin1String("http"));
}

} // namespace

HttpDownload::HttpDownload(QNetworkAccessManager& n, DownloadPolicy p, QObject* parent)
    : QObject(parent), network(n), policy(p)
{
    // One shot per silence: start() arms it and each sign of life from the server restarts it, so
    // it limits the gap between events and not the length of the whole download.
    stall.setSingleShot(true);
    connect(&stall, &QTimer::timeout, this, [this] { fail(Status::TimedOut, QStringLiteral("Operation timed out")); });
}

HttpDownload::~HttpDownload()
{
    if (reply) {
        // Disconnected before abort(), which emits finished() at once and would otherwise call
        // onFinished() on an object being destroyed. Destruction therefore reports nothing to
        // listeners.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

bool HttpDownload::acceptable(const QUrl& url, const DownloadPolicy& policy)
{
    return url.isValid() && !url.isRelative() && !url.host().isEmpty() && allowedScheme(url, policy);
}

// The device must stay open for writing until finished() comes, since onReadyRead() writes each
// chunk to it.
void HttpDownload::start(const QUrl& url, QIODevice* device, qint64 cap)
{
    sink = device;
    limit = cap;
    address = url;
    if (!acceptable(url, policy)) {
        // Leaving Running now makes a cancel() before the timer fires do nothing, so BadAddress
        // stays the result. The queued call lets the caller connect to finished() after start()
        // returns.
        state = Status::BadAddress;
        QTimer::singleShot(0, this, [this] { finish(Status::BadAddress); });
        return;
    }
    QNetworkRequest request(url);
    // Under this policy the reply waits at each redirect until redirectAllowed() is emitted, which
    // onRedirected() does only after its checks.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    reply = network.get(request);
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpDownload::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &HttpDownload::onReadyRead);
    connect(reply, &QNetworkReply::redirected, this, &HttpDownload::onRedirected);
    connect(reply, &QNetworkReply::finished, this, &HttpDownload::onFinished);
    stall.start(policy.stallTimeoutMs);
}

void HttpDownload::cancel()
{
    if (state == Status::Running)
        fail(Status::Cancelled);
}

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
    // -1 tells progress() listeners that the total is unknown. A declared length equal to the
    // limit still passes; one byte more ends the download before its body is read.
    expected = known ? length : -1;
    if (known && length > limit)
        fail(Status::TooLarge);
}

void HttpDownload::onReadyRead()
{
    if (state != Status::Running)
        return;
    stall.start();
    try {
        // One byte past the cap is enough to tell that the body is too large.
        const QByteArray chunk = reply->read(qMin<qint64>(reply->bytesAvailable(), limit - received + 1));
        // With a limit of 100 and 90 bytes received, at most 11 are read; getting all 11 makes 101
        // and fails before the write, so the device never gets more than the limit. A chunk that
        // passes has emptied the reply's buffer.
        if (received + chunk.size() > limit) {
            fail(Status::TooLarge);
            return;
        }
        if (sink->write(chunk) != chunk.size()) {
            fail(Status::Failed, sink->errorString());
            return;
        }
        received += chunk.size();
        if (!chunk.isEmpty())
            emit progress(received, expected);
    } catch (const std::bad_alloc&) {
        fail(Status::OutOfMemory);
    }
}

void HttpDownload::onRedirected(const QUrl& target)
{
    stall.start();
    const QUrl next = address.resolved(target);
    const bool sameHost = next.host().compare(address.host(), Qt::CaseInsensitive) == 0;
    const bool sameScheme = next.scheme().compare(address.scheme(), Qt::CaseInsensitive) == 0;
    // Every hop is compared with the address given to start(), so a chain cannot drift to another
    // host, nor switch between http and https, even upwards.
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
    // Takes in body bytes that came without a readyRead() of their own; this can itself end the
    // download, hence the second look at state.
    onReadyRead();
    if (state != Status::Running)
        return;
    statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (statusCode >= 400) {
        fail(Status::HttpError, QStringLiteral("HTTP status %1").arg(statusCode));
    } else if (reply->error() != QNetworkReply::NoError) {
        fail(Status::Failed, reply->errorString());
    } else if (statusCode < 200 || statusCode > 299) {
        // A reply without an HTTP status gives 0 and lands here, as does a 3xx that was not
        // followed.
        fail(Status::Failed, QStringLiteral("Unexpected HTTP status %1").arg(statusCode));
    } else {
        finish(Status::Done);
    }
}

void HttpDownload::fail(Status status, const QString& text)
{
    // The first failure wins: later ones change neither the status nor the text.
    if (state != Status::Running)
        return;
    state = status;
    error = text;
    finish(status);
}

void HttpDownload::finish(Status status)
{
    if (done)
        return;
    done = true;
    state = status;
    stall.stop();
    if (reply) {
        QNetworkReply* r = reply;
        // Cleared and disconnected before the abort, so the signals it sets off no longer reach
        // this object.
        reply = nullptr;
        r->disconnect(this);
        // Not inside the reply's own signal: the reply is aborted once that returns.
        QTimer::singleShot(0, r, [r] {
            if (r->isRunning())
                r->abort();
            r->deleteLater();
        });
    }
    // Listeners may delete this object; nothing touches it afterwards.
    emit finished();
}
