#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

// How a download may go: no data for `stallTimeoutMs` ends it; only https addresses are fetched
// unless `httpsOnly` is off (the loopback test server speaks plain http).
struct DownloadPolicy {
    int stallTimeoutMs = 30000;
    bool httpsOnly = true;
};

// One GET into a device, on the thread's event loop: a size cap, a stall time-out, redirects
// only within the same host and scheme, no cache.
class HttpDownload : public QObject {
    Q_OBJECT
public:
    enum class Status {
        Running,
        Done,
        BadAddress,        // not an absolute https (or allowed http) address
        HttpError,         // the server answered 4xx or 5xx
        TooLarge,          // more than the cap
        OutOfMemory,
        TimedOut,
        CrossHostRedirect,
        Cancelled,
        Failed,            // anything else; errorText() says what
    };

    HttpDownload(QNetworkAccessManager& network, DownloadPolicy policy, QObject* parent = nullptr);
    ~HttpDownload() override;

    // Fetches `url` into `sink` (open for writing), at most `limit` bytes. finished() always
    // comes later from the event loop, also when the address is refused at once.
    void start(const QUrl& url, QIODevice* sink, qint64 limit);
    void cancel();

    Status status() const { return state; }
    int httpStatus() const { return statusCode; }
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
    QPointer<QNetworkReply> reply;
    QIODevice* sink = nullptr;
    QUrl address;
    qint64 limit = 0;
    qint64 received = 0;
    qint64 expected = -1; // the announced length, -1 when none
    QTimer stall;
    Status state = Status::Running;
    int statusCode = 0;
    QString error;
    bool done = false;
};
