/*
 * Sends one JSON body by HTTP POST over a socket opened for that call and waits in an event loop
 * for the reply. The socket handlers append incoming bytes to one buffer, and the whole buffer is
 * parsed again after each arrival until it holds a complete response, proves malformed or the
 * connection closes. The parser keeps no state between attempts, so a partial reply costs only
 * another pass. Nothing is resent here: the caller learns from the reply's flags whether the
 * connection was made, an answer came or time ran out.
 */
#include "FiscalOrvelPosHttp.h"

#include <QNetworkProxy>
#include <QTcpSocket>

#include "EventWait.h"

namespace {

// Decodes a chunked body starting at `from`. Returns 1 when complete, 0 when
// more bytes are needed, -1 when malformed.
int decodeChunked(const QByteArray& data, qsizetype from, QByteArray* body)
{
    // Collected locally and handed over only on completion, so an incomplete or malformed body
    // leaves the caller's one untouched.
    QByteArray out;
    qsizetype pos = from;
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return 0;
        QByteArray sizeText = data.mid(pos, lineEnd - pos);
        // Chunk extensions after the semicolon are dropped: "1a;x=y" gives "1a", a chunk of 26
        // bytes.
        const qsizetype semicolon = sizeText.indexOf(';');
        if (semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
        // Bounding the size here also keeps the sum of position and size below from overflowing.
        if (!ok || size < 0 || size > FiscalOrvelPosHttp::MaxReplySize)
            return -1;
        pos = lineEnd + 2;
        if (size == 0) {
            // Trailer lines up to an empty line.
            for (;;) {
                const qsizetype end = data.indexOf("\r\n", pos);
                if (end < 0)
                    return 0;
                if (end == pos) {
                    *body = out;
                    return 1;
                }
                pos = end + 2;
            }
        }
        // The chunk's data and its closing CRLF must both have arrived: with size 5 at position
        // 100, the buffer needs at least 107 bytes.
        if (data.size() < pos + size + 2)
            return 0;
        if (data.mid(pos + size, 2) != "\r\n")
            return -1;
        out.append(data.mid(pos, size));
        if (out.size() > FiscalOrvelPosHttp::MaxReplySize)
            return -1;
        pos += size + 2;
    }
}

} // namespace

FiscalOrvelPosHttp::FiscalOrvelPosHttp(QObject* parent) : QObject(parent) {}

// A false result with malformed unset means that more bytes are needed. The status may already be
// stored by then, so only a true result makes the reply usable.
bool FiscalOrvelPosHttp::parseResponse(const QByteArray& data, bool closed, Reply* reply, bool* malformed)
{
    *malformed = false;
    qsizetype start = 0;
    for (;;) {
        const qsizetype headEnd = data.indexOf("\r\n\r\n", start);
        if (headEnd < 0)
            return false;
        const QList<QByteArray> lines = data.mid(start, headEnd - start).split('\n');
        // For "HTTP/1.1 200 OK" the second part is the status, 200. A missing part reads as empty
        // and fails the check below.
        const QList<QByteArray> statusParts = lines.value(0).trimmed().split(' ');
        bool ok = false;
        const int status = statusParts.value(1).toInt(&ok);
        if (!statusParts.value(0).startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
            *malformed = true;
            return false;
        }
        const qsizetype bodyStart = headEnd + 4;
        if (status >= 100 && status < 200) {
            // An interim response ("100 Continue"): the real one follows.
            start = bodyStart;
            continue;
        }

        // Stays -1 when there is no such header, which differs from a declared length of 0, an
        // empty body that is complete at once.
        qlonglong contentLength = -1;
        bool chunked = false;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool lengthOk = false;
                contentLength = value.toLongLong(&lengthOk);
                if (!lengthOk || contentLength < 0 || contentLength > MaxReplySize) {
                    *malformed = true;
                    return false;
                }
            } else if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
                chunked = true;
            }
        }

        reply->httpStatus = status;
        // Chunked framing wins over a declared length, though an invalid length has already been
        // rejected above.
        if (chunked) {
            const int result = decodeChunked(data, bodyStart, &reply->body);
            if (result < 0)
                *malformed = true;
            return result == 1;
        }
        if (contentLength >= 0) {
            // Bytes beyond the declared length are ignored; fewer mean waiting.
            if (data.size() - bodyStart < contentLength)
                return false;
            reply->body = data.mid(bodyStart, contentLength);
            return true;
        }
        if (status == 204 || status == 304) {
            reply->body.clear();
            return true;
        }
        // No length: the body ends when the service closes the connection.
        if (!closed)
            return false;
        reply->body = data.mid(bodyStart);
        return true;
    }
}

// Returns once the exchange has ended in an answer, an error or the time-out. An HTTP error status
// still counts as answered, so the caller must check it separately.
FiscalOrvelPosHttp::Reply FiscalOrvelPosHttp::post(const QUrl& url, const QByteArray& body, int timeoutMs)
{
    Reply reply;
    const QString host = url.host();
    const int port = url.port(80);
    if (host.isEmpty()) {
        reply.problem = QStringLiteral("no service address");
        return reply;
    }

    QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    if (path.isEmpty())
        path = "/";
    QByteArray hostHeader = url.host(QUrl::FullyEncoded).toUtf8();
    // A colon in the host means an IPv6 literal, which needs brackets to set it apart from the
    // port: "::1" with port 80 becomes "[::1]:80".
    if (hostHeader.contains(':'))
        hostHeader = '[' + hostHeader + ']';
    hostHeader += ':' + QByteArray::number(port);

    QByteArray request = "POST " + path + " HTTP/1.1\r\n";
    request += "Host: " + hostHeader + "\r\n";
    request += "Content-Type: application/json\r\n";
    request += "Accept: application/json\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Asks the service to close after replying, which also marks the end of a body sent without a
    // length.
    request += "Connection: close\r\n\r\n";
    request += body;

    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    EventWait wait;
    QByteArray received;
    bool closed = false;

    // Completeness is tested before closure, because a full reply followed by a disconnect is a
    // success. Once closed is set, one of the branches ends the wait.
    auto tryComplete = [&] {
        bool malformed = false;
        if (parseResponse(received, closed, &reply, &malformed)) {
            reply.answered = true;
            wait.finish();
        } else if (malformed) {
            reply.problem = QStringLiteral("malformed HTTP response");
            wait.finish();
        } else if (closed) {
            reply.problem = QStringLiteral("connection closed without a complete response");
            wait.finish();
        }
    };

    QObject guard; // context of the connections below; dies before the socket
    QObject::connect(&socket, &QTcpSocket::connected, &guard, [&] {
        // Set before the write, so from here on the service may have received the request even if
        // no answer comes.
        reply.sent = true;
        socket.write(request);
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &guard, [&] {
        received += socket.readAll();
        // The extra 64 KiB leaves room for headers and chunk framing around a body of the largest
        // allowed size.
        if (received.size() > MaxReplySize + 65536) {
            reply.problem = QStringLiteral("reply too large");
            wait.finish();
            return;
        }
        tryComplete();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &guard, [&] {
        if (wait.isFinished())
            return;
        // Takes the last buffered bytes before the final parse, which would otherwise judge a
        // truncated reply.
        received += socket.readAll();
        closed = true;
        tryComplete();
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &guard, [&](QAbstractSocket::SocketError error) {
        if (wait.isFinished())
            return;
        // The peer closing is reported as an error but can be the normal end of a reply, so it is
        // parsed like a disconnect.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            received += socket.readAll();
            closed = true;
            tryComplete();
            return;
        }
        reply.problem = socket.errorString();
        wait.finish();
    });

    socket.connectToHost(host, quint16(port));
    // The limit covers the whole exchange, connecting included, and is not restarted by arriving
    // data.
    if (!wait.wait(timeoutMs)) {
        reply.timedOut = true;
        reply.problem = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
    }
    if (!reply.answered)
        reply.body.clear();
    // Disconnect the handlers before the socket goes; abort() may emit.
    QObject::disconnect(&socket, nullptr, &guard, nullptr);
    socket.abort();
    return reply;
}
