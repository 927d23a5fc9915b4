/*
 * Gathers what a client sends on each connection until the blank line that ends the HTTP headers,
 * counts the request, then hands the socket and the requested target to the test's handler, which
 * can answer through reply(). It all runs on Qt signals, so requests arrive only while an event
 * loop runs, and the counters are meaningful only after that.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <memory>

// A loopback HTTP server whose answer to each GET the test decides.
class TestServer : public QObject {
public:
    using Handler = std::function<void(QTcpSocket*, const QUrl&)>;

    explicit TestServer(Handler h) : handler(std::move(h))
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // One buffer per connection, kept alive by the lambda, because the headers may
                // arrive split over several readyRead signals.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const int end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
                    const QByteArray head = buffer->left(end);
                    buffer->clear();
                    ++gets;
                    if (head.contains("User-Agent: Mozilla/5.0"))
                        ++withUserAgent;
                    handler(socket, QUrl(QString::fromLatin1(line.value(1))));
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        server.listen(QHostAddress::LocalHost);
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }

    static void reply(QTcpSocket* socket, const QByteArray& status, const QByteArray& body,
                      const QByteArray& extra = {}, bool withLength = true)
    {
        QByteArray out = "HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nConnection: close\r\n" + extra;
        // Without a length, the client learns where the body ends only from the connection
        // closing.
        if (withLength)
            out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        out += "\r\n" + body;
        socket->write(out);
        // Closes once the written bytes have gone out; the disconnected signal then deletes the
        // socket.
        socket->disconnectFromHost();
    }

    QTcpServer server;
    Handler handler;
    int gets = 0;
    int withUserAgent = 0;
};
