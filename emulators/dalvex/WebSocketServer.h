#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QTimer>

#include <functional>

class QTcpSocket;

// The server side of WebSocket connections (RFC 6455, version 13, no
// extensions), on a plain TCP listener. It is written out here rather than
// taken from QWebSocketServer because the data store must see what that class
// hides: the request path and headers before deciding to accept (so a
// handshake can be refused with an HTTP status), and every ping with its
// payload (Qt answers pings silently).

struct WsHandshake
{
    QByteArray method;
    QByteArray target; // request target as sent ("/ws?x=1")
    QString path; // its path part ("/ws")
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QString peer; // "address:port"

    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
};

class WsConnection : public QObject
{
    Q_OBJECT
public:
    WsConnection(QTcpSocket* socket, const WsHandshake& handshake, int id, QObject* parent);

    int id() const { return m_id; }
    const WsHandshake& handshake() const { return m_handshake; }
    bool isOpen() const { return m_open; }

    void sendText(const QByteArray& utf8);
    void sendBinary(const QByteArray& data);
    // A close frame with the code, then the TCP connection is closed.
    void close(quint16 code, const QByteArray& reason = QByteArray());
    // Closes the TCP connection without a close frame (a dropped link);
    // what was already sent still goes out first.
    void drop();

    // Bytes that arrived with the handshake, already past its end.
    void feed(const QByteArray& bytes);

    static constexpr qint64 kMaxMessageSize = qint64(64) * 1024 * 1024;

signals:
    void messageReceived(const QByteArray& payload, bool text);
    void pingReceived(const QByteArray& payload);
    void closeReceived(int code, const QString& reason);
    void disconnected();

private:
    void onReadyRead();
    void processBuffer();
    void sendFrame(quint8 opcode, const QByteArray& payload);
    void fail(quint16 code, const QByteArray& reason);
    void finish();

    QTcpSocket* m_socket;
    WsHandshake m_handshake;
    int m_id;
    QByteArray m_buffer;
    QByteArray m_message;
    int m_messageOpcode = -1; // opcode of the fragmented message under way
    bool m_open = true;
    bool m_closeSent = false;
    bool m_failed = false;
    QTimer m_closeTimer;
};

class WsListener : public QObject
{
    Q_OBJECT
public:
    // Decides on a well-formed upgrade request: 101 accepts it, any other
    // value is the HTTP status of the refusal.
    using Decider = std::function<int(const WsHandshake&)>;

    explicit WsListener(QObject* parent = nullptr);

    void setDecider(Decider decider) { m_decider = std::move(decider); }
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

    static constexpr int kMaxHeaderSize = 16 * 1024;

signals:
    void accepted(WsConnection* connection);
    // A handshake that was answered with an HTTP error status.
    void refused(const WsHandshake& handshake, int status);

private:
    void onNewConnection();
    void onHandshakeData(QTcpSocket* socket);
    void reject(QTcpSocket* socket, int status, const WsHandshake& handshake);

    QTcpServer m_server;
    Decider m_decider;
    QHash<QTcpSocket*, QByteArray> m_pending;
    int m_nextId = 1;
};
