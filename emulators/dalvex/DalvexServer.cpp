/*
 * Serves a document store over WebSocket on one path and lets a test steer the answers through
 * another. decide() accepts or refuses a handshake, and onAccepted() wires the connection
 * according to its path. A data message takes at most one fault from the shared queue, and
 * onDataMessage() builds the answer from it or from handleRequest(). Answers wait in a queue per
 * connection, which flush() empties in request order, so a delayed answer holds back those behind
 * it. Control commands fill the fault queue, set the number of refusals, drop connections and read
 * the counters.
 */
#include "DalvexServer.h"

#include "DocumentStore.h"
#include "Gzip.h"
#include "Journal.h"
#include "QueryMatcher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace {

const QString kDataPath = QStringLiteral("/ws");
const QString kControlPath = QStringLiteral("/control");

QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QJsonObject errorReply(const QString& message)
{
    return {{QStringLiteral("Status"), QStringLiteral("ERR")}, {QStringLiteral("Message"), message}};
}

QJsonObject okReply(const QJsonValue& data)
{
    return {{QStringLiteral("Status"), QStringLiteral("OK")}, {QStringLiteral("Data"), data}};
}

// A JSON object holds one value per key, so when a header name is repeated the last value stays.
QJsonObject headersObject(const WsHandshake& hs)
{
    QJsonObject headers;
    for (const auto& h : hs.headers)
        headers.insert(QString::fromLatin1(h.first), QString::fromUtf8(h.second));
    return headers;
}

// The request as the journal shows it: the parsed JSON when it is JSON, else
// the raw text.
QJsonValue journalPayload(const QByteArray& payload)
{
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &pe);
    if (pe.error == QJsonParseError::NoError) {
        if (doc.isObject())
            return doc.object();
        if (doc.isArray())
            return doc.array();
    }
    // Reached for broken JSON and for anything other than an object or array, so a bare 5 is
    // journalled as the string "5".
    return QString::fromUtf8(payload);
}

} // namespace

DalvexServer::DalvexServer(DocumentStore* store, Journal* journal, QObject* parent)
    : QObject(parent), m_store(store), m_journal(journal)
{
    // Set before listen() can be called, so no handshake arrives without a decider.
    m_listener.setDecider([this](const WsHandshake& hs) { return decide(hs); });
    connect(&m_listener, &WsListener::accepted, this, &DalvexServer::onAccepted);
    connect(&m_listener, &WsListener::refused, this, &DalvexServer::onRefused);
}

bool DalvexServer::listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (!m_listener.listen(address, port)) {
        *error = m_listener.errorString();
        return false;
    }
    return true;
}

// Returns the HTTP status of the handshake: 101 accepts it, 403 and 404 refuse it. Refusals apply
// to the data path alone, so a test can still reach the control path to change them.
int DalvexServer::decide(const WsHandshake& hs)
{
    if (hs.path == kDataPath) {
        if (m_refusals > 0) {
            // Each refusal uses up one: with m_refusals at 2, the next two data handshakes get 403
            // and the third gets 101.
            --m_refusals;
            return 403;
        }
        return 101;
    }
    if (hs.path == kControlPath)
        return 101;
    return 404;
}

// Uses the same "handshake" event as journalConnection(), but without "Connection" and "Channel";
// "Result" holds the refusing status instead of 101.
void DalvexServer::onRefused(const WsHandshake& hs, int status)
{
    m_journal->write(QStringLiteral("handshake"), {{QStringLiteral("Path"), hs.path},
                                                   {QStringLiteral("Peer"), hs.peer},
                                                   {QStringLiteral("Headers"), headersObject(hs)},
                                                   {QStringLiteral("Result"), status}});
}

void DalvexServer::journalConnection(WsConnection* c, const QString& channel)
{
    m_journal->write(QStringLiteral("handshake"), {{QStringLiteral("Connection"), c->id()},
                                                   {QStringLiteral("Channel"), channel},
                                                   {QStringLiteral("Path"), c->handshake().path},
                                                   {QStringLiteral("Peer"), c->handshake().peer},
                                                   {QStringLiteral("Headers"), headersObject(c->handshake())},
                                                   {QStringLiteral("Result"), 101}});
}

void DalvexServer::onAccepted(WsConnection* c)
{
    // Whatever is not the data path is treated as control, which holds because decide() accepts
    // only these two paths.
    const bool data = c->handshake().path == kDataPath;
    const QString channel = data ? QStringLiteral("data") : QStringLiteral("control");
    journalConnection(c, channel);

    if (data) {
        // The counters and the last headers cover data connections only, so a control client
        // asking for "stats" does not change the figures it reads.
        ++m_handshakes;
        m_lastHeaders = headersObject(c->handshake());
        m_dataConnections.append(c);
        connect(c, &WsConnection::messageReceived, this,
                [this, c](const QByteArray& payload, bool text) { onDataMessage(c, payload, text); });
    } else {
        // The frame type is ignored here: a command works the same in a text or a binary frame.
        connect(c, &WsConnection::messageReceived, this,
                [this, c](const QByteArray& payload, bool) { onControlMessage(c, payload); });
    }
    // Pings are journalled on both channels but counted only on the data channel.
    connect(c, &WsConnection::pingReceived, this, [this, c, data](const QByteArray& payload) {
        if (data) {
            ++m_pings;
            m_lastPing = QString::fromUtf8(payload);
        }
        m_journal->write(QStringLiteral("ping"), {{QStringLiteral("Connection"), c->id()},
                                                  {QStringLiteral("Payload"), QString::fromUtf8(payload)}});
    });
    // Only journals the close; the bookkeeping waits for the disconnected signal, which is handled
    // below.
    connect(c, &WsConnection::closeReceived, this, [this, c](int code, const QString& reason) {
        m_journal->write(QStringLiteral("close"), {{QStringLiteral("Connection"), c->id()},
                                                   {QStringLiteral("By"), QStringLiteral("client")},
                                                   {QStringLiteral("Code"), code},
                                                   {QStringLiteral("Reason"), reason}});
    });
    connect(c, &WsConnection::disconnected, this, [this, c] {
        // Removing the queue frees its waiting answers, so a delay timer still running finds its
        // weak pointer expired. For a control connection both removals find nothing.
        m_dataConnections.removeAll(c);
        m_outgoing.remove(c);
        m_journal->write(QStringLiteral("disconnected"), {{QStringLiteral("Connection"), c->id()}});
    });
}

// Checks a fault before it is queued, so onDataMessage() can rely on a known "Kind" and a usable
// "Ms". Sets *error whenever it returns false.
bool DalvexServer::validFault(const QJsonObject& fault, QString* error)
{
    static const QStringList kinds = {
        QStringLiteral("err"),     QStringLiteral("status"),  QStringLiteral("nostatus"),
        QStringLiteral("notgzip"), QStringLiteral("badjson"), QStringLiteral("text"),
        QStringLiteral("delay"),   QStringLiteral("noreply"), QStringLiteral("drop"),
    };
    const QString kind = fault.value(QLatin1String("Kind")).toString();
    if (!kinds.contains(kind)) {
        *error = QStringLiteral("unknown fault Kind \"%1\"").arg(kind);
        return false;
    }
    // Only the presence of "Status" is checked. Its value may be of any JSON type and is copied
    // into the reply unchanged.
    if (kind == QLatin1String("status") && !fault.contains(QLatin1String("Status"))) {
        *error = QStringLiteral("fault \"status\" needs \"Status\"");
        return false;
    }
    if (kind == QLatin1String("delay")) {
        const QJsonValue ms = fault.value(QLatin1String("Ms"));
        // A missing "Ms" or a string such as "500" is not a number and is refused. The upper
        // limit, one hour, also keeps the later conversion to int in range.
        if (!ms.isDouble() || ms.toDouble() < 0 || ms.toDouble() > 3600000) {
            *error = QStringLiteral("fault \"delay\" needs \"Ms\" (0 to 3600000)");
            return false;
        }
    }
    return true;
}

void DalvexServer::onDataMessage(WsConnection* c, const QByteArray& payload, bool text)
{
    // Counted and journalled before any fault applies, so requests that get no reply or a dropped
    // connection show up too.
    ++m_requests;
    m_journal->write(QStringLiteral("request"),
                     {{QStringLiteral("Connection"), c->id()},
                      {QStringLiteral("Frame"), text ? QStringLiteral("text") : QStringLiteral("binary")},
                      {QStringLiteral("Request"), journalPayload(payload)}});

    // The oldest fault goes to the next data message from whichever connection sends it: with
    // "err" and "delay" queued, two clients sending one request each get one fault each. An empty
    // object stands for no fault.
    const QJsonObject fault = m_faults.isEmpty() ? QJsonObject() : m_faults.takeFirst();
    const QString kind = fault.value(QLatin1String("Kind")).toString();
    auto out = std::make_shared<Outgoing>();
    out->ready = true;
    QByteArray replyJson;
    bool gzip = true;

    // These kinds still carry out the request, so a "save" answered as text or late does change
    // the store. The other kinds skip handleRequest() and leave the store alone.
    if (kind.isEmpty() || kind == QLatin1String("text") || kind == QLatin1String("delay")) {
        replyJson = handleRequest(payload);
        if (kind == QLatin1String("text")) {
            out->text = true;
            gzip = false;
        }
    } else if (kind == QLatin1String("err")) {
        QJsonObject reply{{QStringLiteral("Status"), QStringLiteral("ERR")}};
        if (fault.contains(QLatin1String("Message")))
            reply.insert(QStringLiteral("Message"), fault.value(QLatin1String("Message")));
        replyJson = compact(reply);
    } else if (kind == QLatin1String("status")) {
        replyJson = compact(
            {{QStringLiteral("Status"), fault.value(QLatin1String("Status"))}, {QStringLiteral("Data"), QJsonArray()}});
    } else if (kind == QLatin1String("nostatus")) {
        replyJson = compact({{QStringLiteral("Data"), QJsonArray()}});
    } else if (kind == QLatin1String("notgzip")) {
        // Set directly, with replyJson left empty, so that the block below neither compresses nor
        // replaces these bytes.
        out->bytes = QByteArrayLiteral("this is not gzip data");
        out->journal.insert(QStringLiteral("Raw"), QString::fromLatin1(out->bytes));
    } else if (kind == QLatin1String("badjson")) {
        // Valid gzip around cut-off JSON: the client gets through decompression and fails only at
        // parsing.
        out->bytes = gzipDeflate(QByteArrayLiteral("[1,2"));
        out->journal.insert(QStringLiteral("Raw"), QStringLiteral("[1,2"));
    } else if (kind == QLatin1String("noreply")) {
        m_journal->write(QStringLiteral("noreply"),
                         {{QStringLiteral("Connection"), c->id()}, {QStringLiteral("Fault"), kind}});
        // Nothing enters the queue, so later answers on this connection are not held up by the
        // missing one.
        return;
    } else if (kind == QLatin1String("drop")) {
        // Queued like an answer instead of acting at once, so that earlier answers still waiting
        // are sent before the connection drops.
        out->drop = true;
    }

    if (!replyJson.isEmpty()) {
        out->bytes = gzip ? gzipDeflate(replyJson) : replyJson;
        // The reply is parsed again just for the journal, so this work is skipped when no journal
        // is open.
        if (m_journal->isOpen())
            out->journal.insert(QStringLiteral("Reply"), QJsonDocument::fromJson(replyJson).object());
    }
    out->journal.insert(QStringLiteral("Connection"), c->id());
    out->journal.insert(QStringLiteral("Frame"), out->text ? QStringLiteral("text") : QStringLiteral("binary"));
    // The size of the payload as sent, which is the compressed size for gzip answers.
    out->journal.insert(QStringLiteral("Size"), out->bytes.size());
    if (!kind.isEmpty())
        out->journal.insert(QStringLiteral("Fault"), kind);

    if (kind == QLatin1String("delay")) {
        out->ready = false;
        const int ms = int(fault.value(QLatin1String("Ms")).toDouble());
        std::weak_ptr<Outgoing> weak = out;
        // With c as its context the timer ends with the connection object. The weak pointer covers
        // the case where c still exists but its queue was removed, as "dropAll" does; then nothing
        // is sent.
        QTimer::singleShot(ms, c, [this, c, weak] {
            if (auto o = weak.lock()) {
                o->ready = true;
                flush(c);
            }
        });
    }
    m_outgoing[c].push_back(out);
    // Sends at once unless an earlier answer is waiting. If request 1 is delayed by 500 ms and
    // request 2 is ready, this call sends nothing for request 2, and the timer's flush() later
    // sends both in order.
    flush(c);
}

void DalvexServer::flush(WsConnection* c)
{
    // Another path may already have removed the queue; then there is nothing to send.
    auto it = m_outgoing.find(c);
    if (it == m_outgoing.end())
        return;
    auto& queue = it.value();
    while (!queue.empty() && queue.front()->ready) {
        // This copy of the pointer keeps the answer alive once pop_front() has removed it from the
        // queue.
        const std::shared_ptr<Outgoing> out = queue.front();
        queue.pop_front();
        if (out->drop) {
            m_journal->write(QStringLiteral("drop"), {{QStringLiteral("Connection"), c->id()},
                                                      {QStringLiteral("Fault"), QStringLiteral("drop")}});
            // Erased before drop(), because the disconnected handler removes the same key and
            // could otherwise invalidate the iterator. Answers queued behind the drop are
            // discarded, and the queue reference must not be used after this.
            m_outgoing.erase(it);
            c->drop();
            return;
        }
        if (out->text)
            c->sendText(out->bytes);
        else
            c->sendBinary(out->bytes);
        // Journalled when sent and not when built, so "reply" entries follow the real order even
        // with delays.
        m_journal->write(QStringLiteral("reply"), out->journal);
    }
}

// Gives the answer as uncompressed JSON and reports errors in the same form. The result is never
// empty, which matters because onDataMessage() takes an empty replyJson to mean that there is
// nothing to encode. The checks go from the outside in, and the first that fails decides the
// message.
QByteArray DalvexServer::handleRequest(const QByteArray& payload)
{
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        return compact(errorReply(QStringLiteral("Запрос не является объектом JSON")));
    const QJsonObject request = doc.object();

    const QJsonValue actionValue = request.value(QLatin1String("Action"));
    if (!actionValue.isString())
        return compact(errorReply(QStringLiteral("В запросе нет действия \"Action\"")));
    const QString action = actionValue.toString();
    if (action != QLatin1String("save") && action != QLatin1String("find"))
        return compact(errorReply(QStringLiteral("Неизвестное действие \"%1\"").arg(action)));

    const QJsonValue typeValue = request.value(QLatin1String("Type"));
    const QString collection = typeValue.toString();
    // A "Type" that is not a string reads as empty, so a number there is reported as an empty
    // collection name.
    if (!typeValue.isString() || !DocumentStore::isValidCollectionName(collection))
        return compact(errorReply(QStringLiteral("Неверное имя коллекции \"%1\"").arg(collection)));

    QString error;
    if (action == QLatin1String("save")) {
        const QJsonValue data = request.value(QLatin1String("Data"));
        if (!data.isObject())
            return compact(errorReply(QStringLiteral("В запросе save нет записи \"Data\"")));
        if (!m_store->save(collection, data.toObject(), &error))
            return compact(errorReply(error));
        // Echoes the record as it came in the request; it is not read back from the store.
        return compact(okReply(data));
    }

    // The answer to a find is joined as text around the result of find(), which therefore has to
    // be complete JSON by itself.
    Query query;
    if (!QueryMatcher::parse(request, &query, &error))
        return compact(errorReply(error));
    // Keys in the order a JSON writer gives them ("Data" before "Status").
    return QByteArrayLiteral("{\"Data\":") + m_store->find(collection, query) +
           QByteArrayLiteral(",\"Status\":\"OK\"}");
}

void DalvexServer::onControlMessage(WsConnection* c, const QByteArray& payload)
{
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &pe);
    QJsonObject reply;
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        reply = errorReply(QStringLiteral("a control command must be a JSON object"));
    else
        reply = runControl(doc.object());
    // Written before the reply goes out, so a test that has received the reply can already read
    // the entry.
    m_journal->write(QStringLiteral("control"), {{QStringLiteral("Connection"), c->id()},
                                                 {QStringLiteral("Command"), journalPayload(payload)},
                                                 {QStringLiteral("Reply"), reply}});
    c->sendText(compact(reply));
}

QJsonObject DalvexServer::runControl(const QJsonObject& command)
{
    // A missing or non-string "Command" reads as empty and ends in the unknown-command error.
    // Names are compared with case, so "Stats" is unknown too.
    const QString name = command.value(QLatin1String("Command")).toString();
    QJsonObject ok{{QStringLiteral("Status"), QStringLiteral("OK")}};

    if (name == QLatin1String("queue")) {
        const QJsonValue faults = command.value(QLatin1String("Faults"));
        if (!faults.isArray())
            return errorReply(QStringLiteral("\"Faults\" must be an array"));
        // Collected separately and added only when the whole array is valid: one bad fault among
        // three queues none of them.
        QList<QJsonObject> parsed;
        for (const QJsonValue& f : faults.toArray()) {
            QString error;
            // validFault() fills error on every refusal, so an empty error here means that the
            // entry was not an object.
            if (!f.isObject() || !validFault(f.toObject(), &error))
                return errorReply(error.isEmpty() ? QStringLiteral("a fault must be an object") : error);
            parsed.append(f.toObject());
        }
        m_faults += parsed;
        // The total now waiting, not just the new ones: 2 already queued and 3 added gives 5.
        ok.insert(QStringLiteral("Queued"), m_faults.size());
        return ok;
    }
    if (name == QLatin1String("refuseHandshakes")) {
        const QJsonValue count = command.value(QLatin1String("Count"));
        if (!count.isDouble() || count.toDouble() < 0 || count.toDouble() > 1000000)
            return errorReply(QStringLiteral("\"Count\" must be a number from 0"));
        // Replaces the remaining count instead of adding to it, so 0 cancels refusals. A fraction
        // is cut off: 2.7 becomes 2.
        m_refusals = int(count.toDouble());
        return ok;
    }
    if (name == QLatin1String("dropAll")) {
        // Loops over a copy, because the disconnected handler removes entries from
        // m_dataConnections and could do so during drop().
        const QList<WsConnection*> connections = m_dataConnections;
        for (WsConnection* c : connections) {
            // Waiting answers are discarded first, so no timer can send one on a connection that
            // is being dropped.
            m_outgoing.remove(c);
            m_journal->write(QStringLiteral("drop"), {{QStringLiteral("Connection"), c->id()},
                                                      {QStringLiteral("By"), QStringLiteral("control")}});
            c->drop();
        }
        ok.insert(QStringLiteral("Dropped"), int(connections.size()));
        return ok;
    }
    if (name == QLatin1String("clear")) {
        // Affects future requests and handshakes only. Answers already queued or delayed are still
        // sent, and the counters keep their values.
        m_faults.clear();
        m_refusals = 0;
        return ok;
    }
    if (name == QLatin1String("stats")) {
        // A connection stays in the list until its disconnected signal arrives, so isOpen() is
        // asked instead of taking the list's size.
        int open = 0;
        for (WsConnection* c : std::as_const(m_dataConnections))
            open += c->isOpen() ? 1 : 0;
        ok.insert(QStringLiteral("Connections"), open);
        ok.insert(QStringLiteral("Handshakes"), double(m_handshakes));
        ok.insert(QStringLiteral("Requests"), double(m_requests));
        ok.insert(QStringLiteral("Pings"), double(m_pings));
        ok.insert(QStringLiteral("LastPing"), m_lastPing);
        ok.insert(QStringLiteral("Headers"), m_lastHeaders);
        ok.insert(QStringLiteral("QueuedFaults"), int(m_faults.size()));
        ok.insert(QStringLiteral("PendingRefusals"), m_refusals);
        return ok;
    }
    return errorReply(QStringLiteral("unknown command \"%1\"").arg(name));
}
