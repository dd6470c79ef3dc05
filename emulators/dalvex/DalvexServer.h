#pragma once

#include "WebSocketServer.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <deque>
#include <memory>

class DocumentStore;
class Journal;

// The data store's service: clients connect at /ws and send one JSON request
// per message ("save" or "find"); each request gets exactly one binary reply
// holding a gzip-compressed JSON object, in arrival order per connection.
// Tests steer it through /control: queued faults that replace the handling
// of the next requests, refused handshakes, dropped links and counters.
class DalvexServer : public QObject
{
    Q_OBJECT
public:
    DalvexServer(DocumentStore* store, Journal* journal, QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return m_listener.port(); }

    // The normal handling of one request: the compact JSON text of the reply.
    QByteArray handleRequest(const QByteArray& payload);

private:
    struct Outgoing
    {
        bool ready = false;
        bool drop = false; // close the link instead of replying
        bool text = false; // a TEXT frame instead of a binary one
        QByteArray bytes; // the frame's payload
        QJsonObject journal; // what the journal says about it
    };

    int decide(const WsHandshake& handshake);
    void onAccepted(WsConnection* connection);
    void onRefused(const WsHandshake& handshake, int status);
    void onDataMessage(WsConnection* connection, const QByteArray& payload, bool text);
    void onControlMessage(WsConnection* connection, const QByteArray& payload);
    QJsonObject runControl(const QJsonObject& command);
    void flush(WsConnection* connection);
    void journalConnection(WsConnection* connection, const QString& channel);

    static bool validFault(const QJsonObject& fault, QString* error);

    DocumentStore* m_store;
    Journal* m_journal;
    WsListener m_listener;

    QList<WsConnection*> m_dataConnections;
    QHash<WsConnection*, std::deque<std::shared_ptr<Outgoing>>> m_outgoing;

    QList<QJsonObject> m_faults;
    int m_refusals = 0;

    qint64 m_handshakes = 0;
    qint64 m_requests = 0;
    qint64 m_pings = 0;
    QString m_lastPing;
    QJsonObject m_lastHeaders;
};
