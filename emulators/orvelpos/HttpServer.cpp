#include "HttpServer.h"

#include "HttpStatus.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Caps the header block only. processBuffer() tests it both while the end of the header is still
// missing and once it is found, so an endless header cannot grow the buffer without limit.
constexpr int kMaxHeaderBytes = 64 * 1024;
constexpr qint64 kMaxBodyBytes = 32LL * 1024 * 1024;

// Used for the method and for header names. Besides the listed separators it refuses spaces,
// control characters and bytes outside ASCII. Where char is signed, bytes from 128 up are negative
// and fail c <= 32; where it is unsigned they fail c >= 127.
bool isToken(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c <= 32 || c >= 127 || c == ':' || c == '(' || c == ')' || c == ',' || c == '/' || c == '"' || c == '[' ||
            c == ']' || c == '{' || c == '}' || c == ';' || c == '=' || c == '?' || c == '@' || c == '\\')
            return false;
    }
    return true;
}

} // namespace

void HttpResponder::reply(int status, const QByteArray& body, const QByteArray& contentType)
{
    if (m_connection)
        m_connection->sendReply(status, body, contentType);
    // Clearing the pointer makes a second reply() or close() on this object a no-op, and
    // isConnected() returns false from then on.
    m_connection.clear();
}

bool HttpResponder::isConnected() const
{
    return m_connection && m_connection->isOpen();
}

void HttpResponder::close()
{
    if (m_connection)
        m_connection->drop();
    m_connection.clear();
}

HttpServer::HttpServer(HttpHandler handler, QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_handler(std::move(handler))
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

bool HttpServer::listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (!m_server->listen(address, port)) {
        *error = m_server->errorString();
        return false;
    }
    return true;
}

quint16 HttpServer::port() const
{
    return m_server->serverPort();
}

void HttpServer::onNewConnection()
{
    // One newConnection signal may stand for several waiting clients, so the queue is drained.
    // Each connection is a child of the server and deletes itself when its socket disconnects.
    while (QTcpSocket* socket = m_server->nextPendingConnection())
        new HttpConnection(socket, m_handler, this);
}

HttpConnection::HttpConnection(QTcpSocket* socket, HttpHandler handler, QObject* parent)
    : QObject(parent), m_socket(socket), m_handler(std::move(handler))
{
    // The connection owns its socket, and both go away together through deleteLater(). Deletion is
    // deferred because disconnected may be emitted while a method of this object is still running.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    // Bytes that arrived before the connect() above raise no further readyRead of their own. The
    // zero timer picks them up after the constructor has returned.
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpConnection::onReadyRead);
}

void HttpConnection::onReadyRead()
{
    if (m_closing)
        return;
    m_buffer.append(m_socket->readAll());
    processBuffer();
}

void HttpConnection::processBuffer()
{
    // Runs until a reply is pending, the connection is closing or the buffer holds no complete
    // request. An incomplete request stays in m_buffer untouched and is parsed again from its
    // first byte when more data comes.
    while (!m_busy && !m_closing) {
        // Blank lines between requests are tolerated.
        while (m_buffer.startsWith("\r\n"))
            m_buffer.remove(0, 2);
        while (m_buffer.startsWith('\n'))
            m_buffer.remove(0, 1);
        if (m_buffer.isEmpty())
            return;

        int headerEnd = m_buffer.indexOf("\r\n\r\n");
        int separator = 4;
        const int bareEnd = m_buffer.indexOf("\n\n");
        // Lines may end in CRLF or in a bare LF, and whichever blank line comes first ends the
        // header. The separator length, 4 or 2, is needed below to find where the body starts.
        if (bareEnd >= 0 && (headerEnd < 0 || bareEnd < headerEnd)) {
            headerEnd = bareEnd;
            separator = 2;
        }
        if (headerEnd < 0) {
            if (m_buffer.size() > kMaxHeaderBytes)
                fail(431, "header too large");
            return;
        }
        if (headerEnd > kMaxHeaderBytes) {
            fail(431, "header too large");
            return;
        }

        QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
        for (QByteArray& line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
        }
        const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
        if (requestLine.size() != 3 || !isToken(requestLine[0]) || !requestLine[1].startsWith('/') ||
            !requestLine[2].startsWith("HTTP/1.")) {
            fail(400, "malformed request line");
            return;
        }
        HttpRequest request;
        request.method = requestLine[0];
        request.path = requestLine[1];
        const int query = request.path.indexOf('?');
        if (query >= 0)
            request.path.truncate(query);
        const bool http10 = requestLine[2] == "HTTP/1.0";
        if (!http10 && requestLine[2] != "HTTP/1.1") {
            fail(505, "unsupported HTTP version");
            return;
        }
        for (const QByteArray& line : lines) {
            const int colon = line.indexOf(':');
            // A folded header line starts with a space or tab, so it either has no colon or fails
            // isToken(); both end in 400. A space before the colon fails in the same way.
            if (colon <= 0 || !isToken(line.left(colon))) {
                fail(400, "malformed header line");
                return;
            }
            const QByteArray name = line.left(colon).toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // A repeated header normally replaces the earlier value. Two different Content-Length
            // values are refused instead, because the end of the body would be ambiguous.
            if (request.headers.contains(name) && name == "content-length" && request.headers.value(name) != value) {
                fail(400, "conflicting Content-Length");
                return;
            }
            request.headers.insert(name, value);
        }

        if (request.headers.contains("transfer-encoding") &&
            request.headers.value("transfer-encoding").toLower() != "identity") {
            fail(501, "only Content-Length bodies are accepted");
            return;
        }
        qint64 length = 0;
        if (request.headers.contains("content-length")) {
            const QByteArray text = request.headers.value("content-length");
            bool ok = !text.isEmpty();
            for (char c : text)
                ok = ok && c >= '0' && c <= '9';
            // Twelve digits at most cannot overflow qint64. "0042" gives 42, while "+5", an empty
            // value or 13 digits give 400; a readable number above kMaxBodyBytes gives 413.
            length = ok && text.size() <= 12 ? text.toLongLong(&ok) : -1;
            if (!ok || length < 0) {
                fail(400, "invalid Content-Length");
                return;
            }
            if (length > kMaxBodyBytes) {
                fail(413, "body too large");
                return;
            }
        }
        const qint64 total = headerEnd + separator + length;
        if (m_buffer.size() < total) {
            // The header is parsed anew for each piece of a slow body, so m_continueSent keeps the
            // interim response from being repeated.
            if (!m_continueSent && request.headers.value("expect").toLower() == "100-continue") {
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                m_continueSent = true;
            }
            return; // the rest of the body is still on its way
        }
        request.body = m_buffer.mid(headerEnd + separator, int(length));
        m_buffer.remove(0, int(total));
        m_continueSent = false;

        const QByteArray connection = request.headers.value("connection").toLower();
        // HTTP/1.0 closes unless keep-alive is asked for; HTTP/1.1 stays open unless close is
        // asked for.
        m_keepAlive = http10 ? connection.contains("keep-alive") : !connection.contains("close");
        // m_busy must be set before the handler runs, because sendReply() ignores calls while it
        // is false. If the handler answers at once, m_busy is false again on return and the loop
        // goes on with the next buffered request.
        m_busy = true;
        m_handler(request, HttpResponder(this));
    }
}

void HttpConnection::fail(int status, const QByteArray& reason)
{
    // Whatever follows a request that cannot be parsed has no known boundary, so the rest of the
    // buffer is thrown away and the connection closes after this response.
    m_buffer.clear();
    writeResponse(status, reason + "\n", "text/plain; charset=utf-8", false);
}

void HttpConnection::writeResponse(int status, const QByteArray& body, const QByteArray& contentType, bool keepAlive)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReasonPhrase(status) +
                      "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: " + (keepAlive ? "keep-alive" : "close") + "\r\n\r\n";
    m_socket->write(head + body);
    if (!keepAlive) {
        m_closing = true;
        m_socket->disconnectFromHost();
    }
}

void HttpConnection::sendReply(int status, const QByteArray& body, const QByteArray& contentType)
{
    if (!m_busy || m_closing)
        return;
    m_busy = false;
    writeResponse(status, body, contentType, m_keepAlive);
    // Requests already buffered raise no new readyRead, so parsing is resumed here. The zero timer
    // avoids re-entering processBuffer() from a handler that answers at once; the extra call then
    // finds nothing left to do or just goes on.
    if (!m_closing)
        QTimer::singleShot(0, this, &HttpConnection::processBuffer);
}

bool HttpConnection::isOpen() const
{
    return !m_closing && m_socket->state() == QAbstractSocket::ConnectedState;
}

void HttpConnection::drop()
{
    m_closing = true;
    m_busy = false;
    m_buffer.clear();
    m_socket->disconnectFromHost();
}
