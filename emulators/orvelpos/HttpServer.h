#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;
class HttpConnection;

// One parsed HTTP request.
struct HttpRequest
{
    QByteArray method; // "POST", "GET", ...
    QByteArray path; // the path without the query part
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// The answer side of one request. A request is answered at most once; until
// then the connection reads no further request (replies keep the order of the
// requests). Calls after the connection went away do nothing.
class HttpResponder
{
public:
    HttpResponder() = default;
    explicit HttpResponder(HttpConnection* connection) : m_connection(connection) {}

    void reply(int status, const QByteArray& body, const QByteArray& contentType = "application/json; charset=utf-8");
    // Drops the connection without any reply.
    void close();
    // Whether the client is still there to read a reply.
    bool isConnected() const;

private:
    QPointer<HttpConnection> m_connection;
};

using HttpHandler = std::function<void(const HttpRequest&, HttpResponder)>;

// A small HTTP/1.1 server: keep-alive, Content-Length bodies that may arrive
// in pieces, several requests on one connection answered in order. A request
// that cannot be parsed gets 400 and the connection is closed.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    explicit HttpServer(HttpHandler handler, QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const;

private:
    void onNewConnection();

    QTcpServer* m_server = nullptr;
    HttpHandler m_handler;
};

// One client connection with its own request parser.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(QTcpSocket* socket, HttpHandler handler, QObject* parent);

    void sendReply(int status, const QByteArray& body, const QByteArray& contentType);
    void drop();
    bool isOpen() const;

private:
    void onReadyRead();
    void processBuffer();
    void fail(int status, const QByteArray& reason);
    void writeResponse(int status, const QByteArray& body, const QByteArray& contentType, bool keepAlive);

    QTcpSocket* m_socket;
    HttpHandler m_handler;
    QByteArray m_buffer;
    bool m_busy = false; // a request waits for its reply
    bool m_closing = false; // no more requests are read
    bool m_keepAlive = true; // of the request being answered
    bool m_continueSent = false;
};
