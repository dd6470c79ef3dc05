#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QWebSocket>

class EventWait;

// Keys and status words of the normalised reply (and of the server's reply).
namespace StorageReply {
inline const QString Status = QStringLiteral("Status");
inline const QString Data = QStringLiteral("Data");
inline const QString Message = QStringLiteral("Message");
inline const QString Ok = QStringLiteral("OK");
inline const QString Err = QStringLiteral("ERR");
} // namespace StorageReply

// The one link to the data store: a WebSocket carrying compact JSON requests
// (binary messages) and gzip-compressed JSON replies (binary messages).
//
// Every exchange is synchronous for its caller but keeps the event loop
// running, so timers, QML and devices go on while it waits. Requests carry no
// identifier and the store answers them in arrival order; the requester keeps
// its outstanding requests in a first-in, first-out queue, so a request issued
// from a handler that runs inside another request's wait gets its own reply and
// not the other's.
//
// No wait lasts forever: a reply wait ends after the reply timeout, a connect
// wait after the connect timeout (settings "ReplyTimeout" and "ConnectTimeout"
// in milliseconds), and a timed-out socket is aborted so a late reply can
// never reach a later request.
class WsRequester : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultReplyTimeoutMs = 30000;
    static constexpr int defaultConnectTimeoutMs = 10000;

    WsRequester(QObject* parent, const QJsonObject& settings);
    ~WsRequester() override;

    // Builds the URL from "Server", stores it as the property "url" and
    // connects; true when the socket is connected.
    bool reconnect();
    // Opens the socket and waits for the outcome; false at once when the
    // socket is not unconnected (connected, connecting or closing).
    bool connectAndWait();
    // One exchange; returns the normalised reply ("Status" "OK" with "Data",
    // or "Status" "ERR" with "Message").
    QJsonObject sendRequest(const QJsonObject& request);
    // A WebSocket ping carrying the "HostID" setting.
    void ping();
    // Closes a connected or connecting socket normally (code 1000).
    void close();

    bool isConnected() const;
    // Why the last connection attempt failed, else the socket's error text.
    QString errorString() const;
    QAbstractSocket::SocketState state() const;

    // The WebSocket URL for a "Server" setting: lower-cased, ended with "/",
    // "ws://" put in front unless it already names "ws://" or "wss://", and
    // "ws" appended.
    static QString buildUrl(const QString& server);
    // Turns the bytes of a reply message (gzip of a JSON object) into the
    // normalised reply.
    static QJsonObject normalizeReply(const QByteArray& message);

    // Reply texts of this link.
    static const QString textConnectFailed;
    static const QString textSendFailed;
    static const QString textNoStatus;
    static const QString textNoMessage;
    static const QString textUnknownStatus;
    static const QString textReplyTimeout;
    static const QString textConnectionClosed;

signals:
    void connected();
    void disconnected();

private:
    struct Pending;

    void openSocket();
    void onBinaryMessage(const QByteArray& message);
    void onSocketError(QAbstractSocket::SocketError error);
    void onSocketDisconnected();
    void complete(Pending* pending, const QJsonObject& reply);
    void failAll(const QJsonObject& reply);
    int timeoutSetting(const char* key, int fallback) const;

    QWebSocket m_socket;
    QJsonObject m_settings;
    QList<Pending*> m_pending; // sent and not yet answered, oldest first
    QString m_connectError; // why the last connection attempt failed
};
