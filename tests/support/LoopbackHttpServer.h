#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// One answer of the test server.
struct HttpAnswer {
    HttpAnswer() = default;
    HttpAnswer(int code, QByteArray text) : status(code), body(std::move(text)) {}

    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool sendLength = true; // without it the body ends when the connection closes
    bool stall = false;     // headers and half the body, then silence with the connection open
    bool endless = false;   // headers without a length, then 'x' for as long as the client reads
    int trickleMs = 0;      // headers, then one byte of the body every so many milliseconds
};

// A plain HTTP server on 127.0.0.1 that answers each path from a table (404 for the rest) and
// records the paths asked for. One request per connection.
class LoopbackHttpServer : public QObject {
public:
    LoopbackHttpServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onRequest(s); });
            }
        });
    }

    bool listening() const { return server.isListening(); }
    quint16 port() const { return server.serverPort(); }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path); }
    // The same server under another host name.
    QString otherHostUrl(const QString& path) const
    {
        return QStringLiteral("http://localhost:%1%2").arg(port()).arg(path);
    }

    void answer(const QByteArray& path, HttpAnswer a) { answers[path] = std::move(a); }
    void redirect(const QByteArray& path, const QString& target)
    {
        HttpAnswer a;
        a.status = 302;
        a.headers.append({QByteArrayLiteral("Location"), target.toUtf8()});
        answers[path] = a;
    }

    std::vector<QByteArray> requested;
    // What the endless answers wrote so far.
    qint64 endlessBytesSent = 0;

private:
    void onRequest(QTcpSocket* s)
    {
        QByteArray& pending = buffers[s];
        pending += s->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> line = pending.left(pending.indexOf("\r\n")).split(' ');
        const QByteArray path = line.size() > 1 ? line[1] : QByteArray();
        buffers.erase(s);
        QObject::disconnect(s, &QTcpSocket::readyRead, this, nullptr);
        requested.push_back(path);

        HttpAnswer a;
        const auto it = answers.find(path);
        if (it != answers.end())
            a = it->second;
        else
            a.status = 404, a.body = "not here";
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " Test\r\nConnection: close\r\n";
        if ((a.sendLength || a.stall || a.trickleMs > 0) && !a.endless)
            head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        for (const auto& h : a.headers)
            head += h.first + ": " + h.second + "\r\n";
        head += "\r\n";
        if (a.stall) {
            s->write(head + a.body.left(a.body.size() / 2));
            return;
        }
        if (a.endless) {
            s->write(head);
            // Kept ahead of the client by a little, so the server's own memory stays small.
            auto* pump = new QTimer(s);
            QObject::connect(pump, &QTimer::timeout, s, [this, s] {
                if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < (1 << 20)) {
                    static const QByteArray block(256 * 1024, 'x');
                    s->write(block);
                    endlessBytesSent += block.size();
                }
            });
            pump->start(1);
            return;
        }
        if (a.trickleMs > 0) {
            s->write(head);
            auto* drip = new QTimer(s);
            auto next = std::make_shared<qsizetype>(0);
            QObject::connect(drip, &QTimer::timeout, s, [s, body = a.body, next, drip] {
                if (*next < body.size())
                    s->write(body.mid((*next)++, 1));
                if (*next == body.size()) {
                    drip->stop();
                    s->disconnectFromHost();
                }
            });
            drip->start(a.trickleMs);
            return;
        }
        s->write(head + a.body);
        s->disconnectFromHost();
    }

    QTcpServer server;
    std::map<QByteArray, HttpAnswer> answers;
    std::map<QTcpSocket*, QByteArray> buffers;
};

// A server on its own thread that answers every GET with 200, no length and an endless body, sent
// as fast as the client takes it: the test's event loop does not pace it, as it would not pace a
// hostile host.
class EndlessBodyServer {
public:
    EndlessBodyServer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        boundPort = ntohs(address.sin_port);
        worker = std::thread([this] { run(); });
    }
    ~EndlessBodyServer()
    {
        stopping = true;
        if (worker.joinable())
            worker.join();
        if (listener >= 0)
            ::close(listener);
    }
    EndlessBodyServer(const EndlessBodyServer&) = delete;
    EndlessBodyServer& operator=(const EndlessBodyServer&) = delete;

    bool listening() const { return boundPort != 0; }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(boundPort).arg(path); }
    qint64 bytesSent() const { return sent; }

private:
    // Waits for `events` on `fd` a tenth of a second at a time, until they come or the server stops.
    bool wait(int fd, short events) const
    {
        while (!stopping) {
            pollfd p{fd, events, 0};
            const int n = ::poll(&p, 1, 100);
            if (n > 0)
                return (p.revents & events) != 0;
            if (n < 0)
                return false;
        }
        return false;
    }

    void run()
    {
        const QByteArray block(1 << 20, 'x');
        while (wait(listener, POLLIN)) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            QByteArray request;
            char buffer[4096];
            while (!request.contains("\r\n\r\n") && wait(client, POLLIN)) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, n);
            }
            const QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
            bool open = ::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size();
            while (open && wait(client, POLLOUT)) {
                const ssize_t n = ::send(client, block.constData(), size_t(block.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    sent += n;
                open = n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
            }
            ::close(client);
        }
    }

    int listener = -1;
    quint16 boundPort = 0;
    std::atomic<bool> stopping{false};
    std::atomic<qint64> sent{0};
    std::thread worker;
};

// Runs the event loop until `done` holds or `limitMs` passed; true when it holds.
template <class Done>
bool waitUntil(Done done, int limitMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
