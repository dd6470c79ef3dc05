#pragma once

#include "LogCapture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>

class QWebSocket;

// The control channel of the orvelpos-emulator (POST /_control).
class OrvelPosControl
{
public:
    explicit OrvelPosControl(quint16 port) : m_port(port) {}

    // Sends a command and returns the reply object (empty on failure).
    QJsonObject command(const QJsonObject& command) const;
    bool queue(const QJsonArray& faults) const;
    bool queue(const QJsonObject& fault) const { return queue(QJsonArray{fault}); }
    bool clear() const;
    QJsonObject state() const;
    QStringList printerLines() const;
    bool setCash(double cash) const;

    // Fault starters for the next request of `method`, named after what the
    // register does to its client.
    // Registers the document (or does whatever the request asks), then
    // drops the connection without a reply.
    bool registerThenDrop(const QString& method) const;
    // Does the work at once and answers only after `ms`, whether or not the
    // client still waits.
    bool registerThenAnswerLate(const QString& method, int ms) const;
    // Refuses with that status and error text; nothing is registered.
    bool refuse(const QString& method, int status, const QString& error) const;
    // Answers normally, with these keys written over the reply.
    bool patchReply(const QString& method, const QJsonObject& set) const;

private:
    quint16 m_port;
};

// Faults of the dalvex-emulator, one per reply it spoils, named after what the
// client then gets; each is queued for the next request on a connection.
// Plain JSON objects, so tables of cases can hold them as data.
namespace DalvexFault {
// {"Status": "ERR", "Message": message}.
QJsonObject errorReply(const QString& message);
// {"Status": "ERR"} with no "Message" at all.
QJsonObject errorReplyWithoutMessage();
// {"Status": status, "Data": []} (any JSON value, "WAIT", "ok", 1, ...).
QJsonObject statusReply(const QJsonValue& status);
// {"Data": []} with no "Status".
QJsonObject replyWithoutStatus();
// The reply's JSON text sent as it is, not gzip-compressed.
QJsonObject uncompressedReply();
// Compressed text that is not a JSON object.
QJsonObject brokenJsonReply();
// The right reply in a TEXT frame instead of a binary one.
QJsonObject textFrameReply();
// The reply held back for ms milliseconds (later replies wait behind it).
QJsonObject delayedReply(int ms);
// The request is never answered.
QJsonObject noReply();
// The connection is closed instead of answering.
QJsonObject droppedConnection();
} // namespace DalvexFault

// The control channel of the dalvex-emulator (TEXT frames at /control). The
// connection is opened by the first command (or by open()).
class DalvexControl
{
public:
    explicit DalvexControl(quint16 port = 0);
    ~DalvexControl();
    DalvexControl(const DalvexControl&) = delete;
    DalvexControl& operator=(const DalvexControl&) = delete;

    // Connects to the emulator on port (0: the constructor's port).
    bool open(quint16 port = 0);
    bool isOpen() const;

    // Sends a command and returns the reply object (empty when none came).
    QJsonObject command(const QJsonObject& command);
    // True when the emulator took the faults (DalvexFault).
    bool queue(const QJsonArray& faults);
    bool queue(const QJsonObject& fault) { return queue(QJsonArray{fault}); }
    // Drops every queued fault and pending handshake refusal.
    bool clear();
    // Counters, open connections and the last handshake's headers.
    QJsonObject stats();

    // One call per fault, named after what the client sees next.
    bool failNextRequest(const QString& message) { return queue(DalvexFault::errorReply(message)); }
    // The next `passing` requests are answered as usual, the one after them
    // gets {"Status": "ERR", "Message": message} (a save that follows a
    // find, say).
    bool failRequestAfter(int passing, const QString& message);
    bool delayNextReply(int ms) { return queue(DalvexFault::delayedReply(ms)); }
    bool leaveNextRequestUnanswered() { return queue(DalvexFault::noReply()); }
    bool dropConnectionOnNextRequest() { return queue(DalvexFault::droppedConnection()); }
    // The next `count` WebSocket handshakes are refused with HTTP 403.
    bool refuseHandshakes(int count);
    // Closes every data connection (the control one stays open).
    bool dropAllConnections();
    // The store goes away: every data connection closed and every new one
    // refused, until clear().
    bool goAway() { return refuseHandshakes(1000000) && dropAllConnections(); }

private:
    quint16 m_port;
    std::unique_ptr<QWebSocket> m_socket;
};

// Reads a journal of JSON lines into objects.
QList<QJsonObject> readJsonLines(const QString& path);
