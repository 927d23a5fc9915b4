#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

// How a download may go: no data for `stallTimeoutMs` ends it, and so does a transfer still running
// `deadlineMs` after its start (a server trickling bytes never stalls). At most `maxRedirects`
// redirects, none with 0. Only https addresses are fetched unless `httpsOnly` is off (the loopback
// test server speaks plain http).
struct DownloadPolicy {
    int stallTimeoutMs = 30000;
    int deadlineMs = 120000;
    int maxRedirects = 5;
    bool httpsOnly = true;
};

// One GET into a device, on the thread's event loop: a size cap, a stall time-out, a deadline,
// redirects only within the same host and scheme, no cache. The body goes to the device as it
// comes through a fixed buffer, so memory does not grow with the body.
class HttpDownload : public QObject {
    Q_OBJECT
public:
    enum class Status {
        Running,
        Done,
        BadAddress,        // not an absolute https (or allowed http) address
        HttpError,         // the server answered 4xx or 5xx
        TooLarge,          // more than the cap
        TimedOut,          // stalled, or past the deadline
        CrossHostRedirect,
        Cancelled,
        Failed,            // anything else; errorText() says what
    };

    // What the reply holds before it stops reading the socket, and what one read takes.
    static constexpr qint64 readBufferBytes = 256 * 1024;
    static constexpr qint64 chunkBytes = 64 * 1024;

    HttpDownload(QNetworkAccessManager& network, DownloadPolicy policy, QObject* parent = nullptr);
    ~HttpDownload() override;

    // Sent instead of Qt's own; call before start().
    void setUserAgent(const QString& text) { userAgent = text; }

    // Fetches `url` into `sink` (open for writing), at most `limit` bytes. finished() always
    // comes later from the event loop, also when the address is refused at once.
    void start(const QUrl& url, QIODevice* sink, qint64 limit);
    void cancel();

    Status status() const { return state; }
    QString errorText() const { return error; }

    // Whether `url` is an address the policy lets us fetch.
    static bool acceptable(const QUrl& url, const DownloadPolicy& policy);

signals:
    // `total` is -1 when the server announced no length.
    void progress(qint64 received, qint64 total);
    void finished();

private:
    void onMetaData();
    void onReadyRead();
    void onRedirected(const QUrl& target);
    void onFinished();
    void fail(Status status, const QString& text = QString());
    void finish(Status status);

    QNetworkAccessManager& network;
    DownloadPolicy policy;
    QString userAgent;
    QPointer<QNetworkReply> reply;
    QIODevice* sink = nullptr;
    QUrl address;
    qint64 limit = 0;
    qint64 received = 0;
    qint64 expected = -1; // the announced length, -1 when none
    QByteArray chunk;
    QTimer stall;
    QTimer deadline;
    Status state = Status::Running;
    int statusCode = 0;
    QString error;
    bool done = false;
};
