/*
 * Serves one file and a JSON description of it over HTTP, with replies that can be made wrong,
 * slow, stalled or cut short on request. UpdateServer holds the content and the current behaviour;
 * each accepted socket gets an UpdateConnection that parses requests from its buffer and answers
 * them one at a time. Small replies go through sendSimple() or sendTrickled(), the file through
 * startFile() and pump(), which socket and timer signals drive. m_busy is set before a request is
 * handled and cleared when its reply ends, and processBuffer() takes the next request only then.
 */
#include "UpdateServer.h"

#include "HttpStatus.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace {

// Checked while the blank line that ends the headers has not come; a larger buffer without one
// drops the connection.
constexpr int kMaxHeaderBytes = 64 * 1024;
constexpr qint64 kMaxBodyBytes = 1024 * 1024;
constexpr qint64 kChunk = 64 * 1024;
// pump() hands over more of the file only while fewer bytes than this wait in the socket. One
// chunk may go on top, so just under 320 KiB can be waiting, and a large file is never copied into
// the socket's buffer whole.
constexpr qint64 kSocketBacklog = 256 * 1024;
constexpr int kRateTickMs = 20;

// Latin-1 maps each byte to one character, so header values that are not UTF-8 reach the journal
// without loss.
QJsonObject headersJson(const QHash<QByteArray, QByteArray>& headers)
{
    QJsonObject out;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        out.insert(QString::fromLatin1(it.key()), QString::fromLatin1(it.value()));
    return out;
}

} // namespace

// ---------------------------------------------------------------------------

QJsonObject ServerBehaviour::toJson() const
{
    // The keys are the ones apply() reads, so a new setting has to be added in both places.
    return {{QStringLiteral("version"), version},
            {QStringLiteral("filename"), filename},
            {QStringLiteral("describedFilename"), describedFilename},
            {QStringLiteral("describedSize"), describedSize},
            {QStringLiteral("md5"), md5},
            {QStringLiteral("versionStatus"), versionStatus},
            {QStringLiteral("fileStatus"), fileStatus},
            {QStringLiteral("versionBody"), versionBody},
            {QStringLiteral("versionStall"), versionStall},
            {QStringLiteral("versionPadTo"), versionPadTo},
            {QStringLiteral("versionTrickleMs"), versionTrickleMs},
            {QStringLiteral("contentLength"), contentLength},
            {QStringLiteral("rate"), rate},
            {QStringLiteral("breakAfter"), breakAfter},
            {QStringLiteral("stallAfter"), stallAfter},
            {QStringLiteral("chunkedEndAfter"), chunkedEndAfter}};
}

// Changes the settings named in json and leaves the others alone. The checks run on a copy that
// replaces *this only at the end, so a refused key or value changes nothing, even when the keys
// before it were fine. error must point at a string; it is written only when the result is false.
bool ServerBehaviour::apply(const QJsonObject& json, QString* error)
{
    ServerBehaviour next = *this;
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        // Returns false so that a check can set the message and leave apply() in one statement.
        const auto wrong = [&](const char* type) {
            *error = QStringLiteral("\"%1\" takes %2").arg(key, QLatin1String(type));
            return false;
        };
        if (key == QLatin1String("version") || key == QLatin1String("filename") ||
            key == QLatin1String("describedFilename") || key == QLatin1String("md5") ||
            key == QLatin1String("versionBody")) {
            if (!v.isString())
                return wrong("a text");
            // The last branch stands for versionBody without testing for it: a text key added to
            // the condition above needs its own branch here, or its value would land in
            // versionBody. The number keys below end in chunkedEndAfter the same way.
            QString* field = key == QLatin1String("version")             ? &next.version
                             : key == QLatin1String("filename")          ? &next.filename
                             : key == QLatin1String("describedFilename") ? &next.describedFilename
                             : key == QLatin1String("md5")               ? &next.md5
                                                                         : &next.versionBody;
            *field = v.toString();
            if (key == QLatin1String("md5") && next.md5 != QLatin1String("upper") &&
                next.md5 != QLatin1String("lower") && next.md5 != QLatin1String("wrong") &&
                next.md5 != QLatin1String("missing")) {
                *error = QStringLiteral("\"md5\" is upper, lower, wrong or missing");
                return false;
            }
        } else if (key == QLatin1String("versionStall") || key == QLatin1String("contentLength")) {
            if (!v.isBool())
                return wrong("true or false");
            (key == QLatin1String("versionStall") ? next.versionStall : next.contentLength) = v.toBool();
        } else if (key == QLatin1String("versionStatus") || key == QLatin1String("fileStatus")) {
            // toInt() gives its default for a number with a fraction too, so 200.5 becomes -1 and
            // fails the range test.
            const int status = v.toInt(-1);
            if (!v.isDouble() || status < 200 || status > 599)
                return wrong("an HTTP status");
            (key == QLatin1String("versionStatus") ? next.versionStatus : next.fileStatus) = status;
        } else if (key == QLatin1String("describedSize") || key == QLatin1String("rate") ||
                   key == QLatin1String("breakAfter") || key == QLatin1String("stallAfter") ||
                   key == QLatin1String("chunkedEndAfter") || key == QLatin1String("versionPadTo") ||
                   key == QLatin1String("versionTrickleMs")) {
            if (!v.isDouble())
                return wrong("a number");
            // Fractions are cut off, so 1.9 is stored as 1. A negative describedSize means the
            // real size, and a negative breakAfter, stallAfter, chunkedEndAfter or versionPadTo
            // switches that setting off. rate and versionTrickleMs are raised to 0, which means no
            // limit and no trickling.
            const qint64 n = qint64(v.toDouble());
            if (key == QLatin1String("describedSize"))
                next.describedSize = n;
            else if (key == QLatin1String("rate"))
                next.rate = qMax<qint64>(0, n);
            else if (key == QLatin1String("breakAfter"))
                next.breakAfter = n;
            else if (key == QLatin1String("stallAfter"))
                next.stallAfter = n;
            else if (key == QLatin1String("versionPadTo"))
                next.versionPadTo = qMin<qint64>(n, 512LL * 1024 * 1024);
            else if (key == QLatin1String("versionTrickleMs"))
                next.versionTrickleMs = int(qBound(qint64(0), n, qint64(60000)));
            else
                next.chunkedEndAfter = n;
        } else {
            *error = QStringLiteral("unknown key \"%1\"").arg(key);
            return false;
        }
    }
    *this = next;
    return true;
}

// ---------------------------------------------------------------------------

UpdateServer::UpdateServer(QByteArray content, const ServerBehaviour& behaviour, const QString& basePath,
                           Journal* journal, QObject* parent)
    : QObject(parent), m_content(std::move(content)),
      m_md5(QString::fromLatin1(QCryptographicHash::hash(m_content, QCryptographicHash::Md5).toHex().toUpper())),
      m_behaviour(behaviour), m_initial(behaviour), m_basePath(basePath), m_journal(journal)
{
    // One signal may stand for several waiting connections, so the queue is emptied each time. The
    // connection object is a child of the server and deletes itself once its socket disconnects.
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            new UpdateConnection(socket, this);
    });
}

bool UpdateServer::listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (!m_server.listen(address, port)) {
        *error = m_server.errorString();
        return false;
    }
    return true;
}

// Builds what the version path reports, which may differ from what is served. An empty
// describedFilename or a negative describedSize falls back to the real value, so a describedSize
// of 0 is reported as 0.
QJsonObject UpdateServer::description() const
{
    QJsonObject out{{QStringLiteral("version"), m_behaviour.version},
                    {QStringLiteral("filename"),
                     m_behaviour.describedFilename.isEmpty() ? m_behaviour.filename : m_behaviour.describedFilename},
                    {QStringLiteral("filesize"),
                     m_behaviour.describedSize >= 0 ? m_behaviour.describedSize : qint64(m_content.size())}};
    // The wrong sum is the MD5 of other bytes, so it has the right form and fails only when
    // compared. For "missing" no branch runs and the reply has no md5sum key.
    if (m_behaviour.md5 == QLatin1String("upper"))
        out.insert(QStringLiteral("md5sum"), m_md5);
    else if (m_behaviour.md5 == QLatin1String("lower"))
        out.insert(QStringLiteral("md5sum"), m_md5.toLower());
    else if (m_behaviour.md5 == QLatin1String("wrong"))
        out.insert(QStringLiteral("md5sum"),
                   QString::fromLatin1(
                       QCryptographicHash::hash("not the installer", QCryptographicHash::Md5).toHex().toUpper()));
    return out;
}

// Answers /_control: GET reports the behaviour, POST changes it first and then reports it the same
// way. A refused POST returns before m_behaviour is touched.
QByteArray UpdateServer::control(const UpdateRequest& request, int* status)
{
    if (request.method == "POST") {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
            *status = 400;
            return QJsonDocument(QJsonObject{{QStringLiteral("error"), QStringLiteral("a JSON object is expected")}})
                .toJson(QJsonDocument::Compact);
        }
        QJsonObject changes = doc.object();
        // take() removes "reset" so that apply() does not refuse it as an unknown key. The reset
        // comes before the other changes: {"reset": true, "rate": 1000} restores the starting
        // behaviour and then sets the rate.
        ServerBehaviour next = changes.take(QStringLiteral("reset")).toBool() ? m_initial : m_behaviour;
        QString error;
        if (!next.apply(changes, &error)) {
            *status = 400;
            return QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson(QJsonDocument::Compact);
        }
        m_behaviour = next;
        m_journal->write(QStringLiteral("control"), {{QStringLiteral("Behaviour"), m_behaviour.toJson()}});
    } else if (request.method != "GET") {
        *status = 405;
        return "{}";
    }
    *status = 200;
    QJsonObject reply = m_behaviour.toJson();
    // size and md5sum describe the real content whatever the description pretends; the md5 key
    // beside them holds the mode, such as upper or wrong. apply() knows neither of the two added
    // keys.
    reply.insert(QStringLiteral("size"), qint64(m_content.size()));
    reply.insert(QStringLiteral("md5sum"), m_md5);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// ---------------------------------------------------------------------------

UpdateConnection::UpdateConnection(QTcpSocket* socket, UpdateServer* server)
    : QObject(server), m_socket(socket), m_server(server)
{
    // Moves ownership to this object, so the socket goes away together with its connection.
    socket->setParent(this);
    m_rateTimer.setInterval(kRateTickMs);
    connect(&m_rateTimer, &QTimer::timeout, this, [this] {
        // Each tick earns the bytes of 20 ms: at a rate of 1000 that is 20. The budget is capped
        // at one second's worth, here 1000, so a client that stops reading for a while does not
        // get a long burst afterwards.
        m_budget =
            qMin<double>(m_budget + double(m_plan.rate) * kRateTickMs / 1000.0, double(qMax<qint64>(m_plan.rate, 1)));
        pump();
    });
    connect(socket, &QTcpSocket::readyRead, this, &UpdateConnection::onReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) {
        // The signal counts head and body bytes alike, so the head's share is taken off first:
        // with a 150-byte head, a signal for 1000 bytes adds 850 to m_written.
        const qint64 header = qMin(bytes, m_headerBytes);
        m_headerBytes -= header;
        m_written += bytes - header;
        pump();
    });
    connect(socket, &QTcpSocket::disconnected, this, &UpdateConnection::onDisconnected);
}

void UpdateConnection::onReadyRead()
{
    m_buffer += m_socket->readAll();
    processBuffer();
}

// Takes complete requests from m_buffer while no reply is under way. It runs on new data and again
// when a reply ends, because the next request may already lie in the buffer and no further
// readyRead would announce it.
void UpdateConnection::processBuffer()
{
    while (!m_busy && !m_closeAfter) {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > kMaxHeaderBytes)
                m_socket->abort();
            return;
        }
        UpdateRequest request;
        // Splitting at the line feed leaves a carriage return on the lines, which trimmed()
        // removes below.
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        if (first.size() != 3) {
            m_socket->abort();
            return;
        }
        request.method = first.at(0);
        request.path = first.at(1);
        const qsizetype query = request.path.indexOf('?');
        if (query >= 0)
            request.path.truncate(query);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const qint64 length = request.headers.value("content-length", "0").toLongLong();
        if (length < 0 || length > kMaxBodyBytes) {
            m_socket->abort();
            return;
        }
        // Nothing has been removed yet, so the same headers are parsed again when more data comes.
        // With the blank line found at 100 and a length of 20, the request is complete at 124
        // bytes.
        if (m_buffer.size() < end + 4 + length)
            return;
        request.body = m_buffer.mid(end + 4, length);
        m_buffer.remove(0, end + 4 + length);
        // A request marked HTTP/1.0 closes the connection whatever its Connection header says.
        // Once set, the flag also ends this loop, so requests after this one are not read.
        if (request.headers.value("connection").toLower() == "close" || first.at(2) == "HTTP/1.0")
            m_closeAfter = true;
        // Must come before handle(), which may finish the whole reply and clear the flag before it
        // returns.
        m_busy = true;
        handle(request);
    }
}

// Picks the reply by path, using the behaviour in force when the request is handled, so a control
// change also reaches connections that are already open. A branch added here has to end in a reply
// that clears m_busy, or the connection answers nothing more.
void UpdateConnection::handle(const UpdateRequest& request)
{
    Journal* journal = m_server->journal();
    journal->write(QStringLiteral("request"), {{QStringLiteral("Method"), QString::fromLatin1(request.method)},
                                               {QStringLiteral("Path"), QString::fromLatin1(request.path)},
                                               {QStringLiteral("Headers"), headersJson(request.headers)}});
    const ServerBehaviour& b = m_server->behaviour();
    const QByteArray base = m_server->basePath().toUtf8();
    const bool getOrHead = request.method == "GET" || request.method == "HEAD";

    if (request.path == "/_control") {
        int status = 200;
        const QByteArray body = m_server->control(request, &status);
        sendSimple(request, status, body, "application/json");
        return;
    }
    // The base path is joined as it is and has to bring its own slash: "/updates/" gives
    // "/updates/version".
    if (getOrHead && request.path == base + "version") {
        if (b.versionStall) {
            journal->write(QStringLiteral("stalled"), {{QStringLiteral("Path"), QString::fromLatin1(request.path)}});
            return; // stays busy: never answered
        }
        if (b.versionStatus != 200) {
            sendSimple(request, b.versionStatus, httpReasonPhrase(b.versionStatus), "text/plain");
            return;
        }
        QByteArray body = b.versionBody.isEmpty()
                              ? QJsonDocument(m_server->description()).toJson(QJsonDocument::Compact)
                              : b.versionBody.toUtf8();
        // Spaces after a JSON text keep it valid, so a description padded from 80 to 100 bytes
        // gains 20 spaces and parses as before.
        if (b.versionPadTo > body.size())
            body.append(QByteArray(b.versionPadTo - body.size(), ' '));
        if (b.versionTrickleMs > 0)
            sendTrickled(request, body, "application/json; charset=utf-8");
        else
            sendSimple(request, 200, body, "application/json; charset=utf-8");
        return;
    }
    // Compares with the path as the client sent it, still encoded: a file named "my app.exe" is
    // found under "my%20app.exe". The real filename counts here, so a different describedFilename
    // can send a client to a 404.
    if (getOrHead && request.path == base + QUrl::toPercentEncoding(b.filename, "/")) {
        if (b.fileStatus != 200) {
            sendSimple(request, b.fileStatus, httpReasonPhrase(b.fileStatus), "text/plain");
            return;
        }
        startFile(request);
        return;
    }
    // An unknown path gives 404 for GET and HEAD; other methods get 405 on any path but /_control.
    sendSimple(request, getOrHead ? 404 : 405, httpReasonPhrase(getOrHead ? 404 : 405), "text/plain");
}

// m_closeAfter has to be settled before this call, since the head tells the client whether the
// connection stays open.
QByteArray UpdateConnection::replyHead(int status, const QByteArray& contentType, qint64 length) const
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReasonPhrase(status) + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += m_closeAfter ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    return head;
}

void UpdateConnection::sendSimple(const UpdateRequest& request, int status, const QByteArray& body,
                                  const QByteArray& contentType)
{
    m_socket->write(replyHead(status, contentType, body.size()));
    // HEAD still announces the length of the body, but body bytes would be taken by the client for
    // the start of the next reply.
    if (request.method != "HEAD")
        m_socket->write(body);
    replyDone(request, status, body);
}

// Sends the head at once and then one body byte per timer tick, the first after one interval: 300
// bytes at 100 ms take 30 seconds. m_busy stays set until the last byte is written, so no other
// reply gets in between.
void UpdateConnection::sendTrickled(const UpdateRequest& request, const QByteArray& body, const QByteArray& contentType)
{
    m_socket->write(replyHead(200, contentType, body.size()));
    if (request.method == "HEAD" || body.isEmpty()) {
        replyDone(request, 200, body);
        return;
    }
    // Every byte is a sign of life: a client that waits only for silence
    // waits here as long as the body lasts.
    auto sent = std::make_shared<qint64>(0);
    m_trickleTimer.setInterval(m_server->behaviour().versionTrickleMs);
    // Removes the slot of an earlier trickled reply on this connection, which would otherwise run
    // on every tick beside the new one.
    m_trickleTimer.disconnect();
    // request and body are captured by value because the ticks come after the caller's objects are
    // gone. The counter is shared because the lambda's own copies are const.
    connect(&m_trickleTimer, &QTimer::timeout, this, [this, request, body, sent] {
        m_socket->write(body.constData() + *sent, 1);
        if (++*sent < body.size())
            return;
        m_trickleTimer.stop();
        replyDone(request, 200, body);
    });
    m_trickleTimer.start();
}

// Ends a simple or trickled reply; the file transfer has its own ending in finishTransfer(). The
// journal gets at most the first 2000 bytes of the body, which keeps a padded version reply from
// filling it.
void UpdateConnection::replyDone(const UpdateRequest& request, int status, const QByteArray& body)
{
    m_server->journal()->write(QStringLiteral("reply"),
                               {{QStringLiteral("Method"), QString::fromLatin1(request.method)},
                                {QStringLiteral("Path"), QString::fromLatin1(request.path)},
                                {QStringLiteral("Status"), status},
                                {QStringLiteral("Body"), QString::fromUtf8(body.left(2000))}});
    // Cleared before processBuffer(), whose loop does not run while it is set.
    m_busy = false;
    if (m_closeAfter) {
        // Unlike abort(), this lets the socket send what is still waiting before it closes.
        m_socket->disconnectFromHost();
        return;
    }
    processBuffer();
}

void UpdateConnection::startFile(const UpdateRequest& request)
{
    // The transfer works from the behaviour as it is now, so a control request on another
    // connection changes later downloads but not this one.
    m_plan = m_server->behaviour();
    m_method = request.method;
    m_path = request.path;
    m_requestType = request.headers.value("content-type");
    m_withLength = m_plan.contentLength;
    if (!m_withLength)
        m_closeAfter = true; // the end of the body is the end of the connection
    const qint64 size = m_server->content().size();

    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    if (m_withLength)
        head += "Content-Length: " + QByteArray::number(size) + "\r\n";
    // This way of ending skips pump(), so rate, breakAfter and stallAfter have no effect on it.
    // HEAD has no body to cut short and takes the normal way.
    if (m_plan.chunkedEndAfter >= 0 && request.method == "GET") {
        sendChunkedShort(request, head);
        return;
    }
    head += m_closeAfter ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    m_transferring = true;
    m_queued = 0;
    m_written = 0;
    m_stalled = false;
    m_budget = 0;
    // Set before the head is written, so that the bytesWritten slot can tell head from body.
    m_headerBytes = head.size();
    m_socket->write(head);
    // pump() does nothing for HEAD, so the transfer has to be ended here.
    if (request.method == "HEAD") {
        finishTransfer(QStringLiteral("complete"));
        return;
    }
    // The budget starts at 0, so with a rate the first body bytes go out on a timer tick and not
    // in the pump() call below.
    if (m_plan.rate > 0)
        m_rateTimer.start();
    pump();
}

// Sends the first chunkedEndAfter bytes as one chunk followed by the regular end marker. The
// framing is complete, so a client notices the missing rest only by size or checksum. A value
// above the file size sends the whole file.
void UpdateConnection::sendChunkedShort(const UpdateRequest& request, QByteArray head)
{
    const QByteArray& content = m_server->content();
    const qint64 bytes = qMin<qint64>(m_plan.chunkedEndAfter, content.size());
    head += "Transfer-Encoding: chunked\r\n";
    head += m_closeAfter ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    m_socket->write(head);
    if (bytes > 0) {
        // Chunk sizes are written in hexadecimal: 1000 bytes are announced as 3e8. A size of 0
        // would be the end marker, hence the test for an empty chunk.
        m_socket->write(QByteArray::number(bytes, 16) + "\r\n");
        m_socket->write(content.constData(), bytes);
        m_socket->write("\r\n");
    }
    m_socket->write("0\r\n\r\n");
    m_server->journal()->write(QStringLiteral("reply"),
                               {{QStringLiteral("Method"), QString::fromLatin1(request.method)},
                                {QStringLiteral("Path"), QString::fromLatin1(request.path)},
                                {QStringLiteral("RequestContentType"), QString::fromLatin1(m_requestType)},
                                {QStringLiteral("Status"), 200},
                                {QStringLiteral("ContentLength"),
                                 m_withLength ? QJsonValue(qint64(content.size())) : QJsonValue(QJsonValue::Null)},
                                {QStringLiteral("Bytes"), bytes},
                                {QStringLiteral("Complete"), false},
                                {QStringLiteral("End"), QStringLiteral("short")}});
    m_busy = false;
    if (m_closeAfter) {
        m_socket->disconnectFromHost();
        return;
    }
    processBuffer();
}

// Moves the transfer on as far as the plan, the rate and the socket allow, and ends it once the
// planned bytes are out. It is called from startFile(), on every rate tick and after every socket
// write, so it has to be harmless when there is nothing to do.
void UpdateConnection::pump()
{
    // bytesWritten also comes for simple and trickled replies, which must not start sending file
    // content.
    if (!m_transferring || m_stalled || m_method == "HEAD")
        return;
    const QByteArray& content = m_server->content();
    const qint64 size = content.size();
    qint64 limit = size;
    if (m_plan.breakAfter >= 0)
        limit = qMin(limit, m_plan.breakAfter);
    // With both limits set the smaller one acts: breakAfter 400 and stallAfter 300 stall at 300.
    if (m_plan.stallAfter >= 0)
        limit = qMin(limit, m_plan.stallAfter);

    while (m_queued < limit && m_socket->bytesToWrite() < kSocketBacklog) {
        qint64 chunk = qMin(kChunk, limit - m_queued);
        if (m_plan.rate > 0) {
            // Only whole bytes are spent and the fraction stays in the budget. A rate of 10 earns
            // 0.2 bytes a tick, so about every fifth tick sends one byte.
            chunk = qMin<qint64>(chunk, qint64(m_budget));
            if (chunk <= 0)
                break;
            m_budget -= double(chunk);
        }
        m_socket->write(content.constData() + m_queued, chunk);
        m_queued += chunk;
    }
    // Queued is not yet sent: ending here too early would let the abort() below throw away bytes
    // that the plan promises. The next tick or bytesWritten signal comes back to this point.
    if (m_queued < limit || m_written < m_queued)
        return;

    // Everything planned has left the socket.
    if (m_plan.breakAfter >= 0 && m_queued == m_plan.breakAfter && m_queued < size) {
        // Reached only when the limit lies inside the file; a breakAfter of 1000 for a 1000-byte
        // file ends as complete. The transfer is finished before abort(), so that onDisconnected()
        // finds none running and writes no second reply entry.
        finishTransfer(QStringLiteral("broken"));
        m_socket->abort();
        return;
    }
    if (m_plan.stallAfter >= 0 && m_queued == m_plan.stallAfter && m_queued < size) {
        // The connection stays open and busy, so nothing more is sent or answered on it.
        // m_transferring also stays set, and the reply entry is written when the client leaves.
        m_stalled = true;
        m_rateTimer.stop();
        m_server->journal()->write(QStringLiteral("stalled"), {{QStringLiteral("Path"), QString::fromLatin1(m_path)},
                                                               {QStringLiteral("Bytes"), m_written}});
        return;
    }
    finishTransfer(QStringLiteral("complete"));
    if (m_closeAfter) {
        m_socket->disconnectFromHost();
        return;
    }
    processBuffer();
}

// Journals the outcome and frees the connection for the next request. Closing the socket or
// reading on is left to the caller, because that depends on how the transfer ended. Bytes counts
// what the socket has passed on, not what the client has read.
void UpdateConnection::finishTransfer(const QString& end)
{
    if (!m_transferring)
        return;
    m_transferring = false;
    m_rateTimer.stop();
    const qint64 size = m_server->content().size();
    m_server->journal()->write(
        QStringLiteral("reply"),
        {{QStringLiteral("Method"), QString::fromLatin1(m_method)},
         {QStringLiteral("Path"), QString::fromLatin1(m_path)},
         {QStringLiteral("RequestContentType"), QString::fromLatin1(m_requestType)},
         {QStringLiteral("Status"), 200},
         {QStringLiteral("ContentLength"), m_withLength ? QJsonValue(size) : QJsonValue(QJsonValue::Null)},
         {QStringLiteral("Bytes"), m_method == "HEAD" ? 0 : m_written},
         {QStringLiteral("Complete"), end == QLatin1String("complete")},
         {QStringLiteral("End"), end}});
    m_busy = false;
}

void UpdateConnection::onDisconnected()
{
    // A tick after this point would write to a closed socket. A trickled reply cut off here leaves
    // no reply entry, since replyDone() is not reached.
    m_trickleTimer.stop();
    // Covers a client that leaves during a download as well as one that gives up on a stalled one.
    if (m_transferring)
        finishTransfer(QStringLiteral("client-closed"));
    // Deletion is deferred because this slot runs inside a signal of the socket, which is a child
    // of this object.
    deleteLater();
}
