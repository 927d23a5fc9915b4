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

#include <map>
#include <vector>

// One answer of the test server.
struct HttpAnswer {
    HttpAnswer() = default;
    HttpAnswer(int code, QByteArray text) : status(code), body(std::move(text)) {}

    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool sendLength = true; // without it the body ends when the connection closes
    bool stall = false;     // headers and half the body, then silence with the connection open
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
        if (a.sendLength || a.stall)
            head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        for (const auto& h : a.headers)
            head += h.first + ": " + h.second + "\r\n";
        head += "\r\n";
        if (a.stall) {
            s->write(head + a.body.left(a.body.size() / 2));
            return;
        }
        s->write(head + a.body);
        s->disconnectFromHost();
    }

    QTcpServer server;
    std::map<QByteArray, HttpAnswer> answers;
    std::map<QTcpSocket*, QByteArray> buffers;
};

// Runs the event loop until `done` holds or `limitMs` passed; true when it holds.
template <class Done>
bool waitUntil(Done done, int limitMs = 10000)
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
