/*
 * Turns accepted TCP sockets into WebSocket connections and moves frames both ways. The listener
 * collects request bytes per socket until the blank line, checks the upgrade, asks the decider and
 * either answers with an HTTP error or hands the socket to a new connection, along with bytes that
 * came after the headers. The connection appends what arrives to one buffer, cuts whole frames
 * from it and signals complete messages, pings and closes. Three flags steer its shutdown: one
 * stops reading, one stops sending after a close frame, and one records that the socket is gone.
 * Everything runs on signals and timers, so handlers are called from inside the parsing loop.
 */
#include "WebSocketServer.h"

#include "HttpStatus.h"

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QUrl>
#include <QtEndian>

namespace {

// Bit 0x8 separates control frames from data frames, and processBuffer tests that bit directly. A
// value outside this list ends the connection with 1002.
enum Opcode : quint8 {
    OpContinuation = 0x0,
    OpText = 0x1,
    OpBinary = 0x2,
    OpClose = 0x8,
    OpPing = 0x9,
    OpPong = 0xA,
};

constexpr char kAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr int kHandshakeTimeoutMs = 10000;
constexpr int kCloseWaitMs = 2000;

// Looks for one entry in a comma-separated header, ignoring case and blanks: "keep-alive, Upgrade"
// contains "upgrade", while "upgrades" does not match.
bool hasToken(const QByteArray& headerValue, const QByteArray& token)
{
    for (const QByteArray& part : headerValue.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QByteArray WsHandshake::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

// ---------------------------------------------------------------- connection

WsConnection::WsConnection(QTcpSocket* socket, const WsHandshake& handshake, int id, QObject* parent)
    : QObject(parent), m_socket(socket), m_handshake(handshake), m_id(id)
{
    // The connection takes the socket over from the listener, so the two are destroyed together.
    m_socket->setParent(this);
    m_closeTimer.setSingleShot(true);
    // Abort rather than a polite disconnect: this fires when the peer has not finished the close
    // in time, and waiting for it again could last forever. The abort leads to finish through the
    // disconnected signal.
    connect(&m_closeTimer, &QTimer::timeout, this, [this] { m_socket->abort(); });
    connect(m_socket, &QTcpSocket::readyRead, this, &WsConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &WsConnection::finish);
}

void WsConnection::feed(const QByteArray& bytes)
{
    m_buffer.append(bytes);
    processBuffer();
}

void WsConnection::onReadyRead()
{
    m_buffer.append(m_socket->readAll());
    processBuffer();
}

// Parses as many whole frames as the buffer holds and returns when one is incomplete, leaving its
// bytes for the next call. Nothing is removed before the frame is complete, so the header is
// simply read again from the start next time.
void WsConnection::processBuffer()
{
    while (!m_failed) {
        if (m_buffer.size() < 2)
            return;
        const auto* p = reinterpret_cast<const uchar*>(m_buffer.constData());
        const bool fin = p[0] & 0x80;
        const quint8 rsv = p[0] & 0x70;
        const quint8 opcode = p[0] & 0x0F;
        const bool masked = p[1] & 0x80;
        quint64 length = p[1] & 0x7F;
        qsizetype offset = 2;
        // Lengths up to 125 sit in the second byte itself. 126 announces a 16-bit length and 127 a
        // 64-bit one, both big-endian: a 300-byte payload arrives as 126, 0x01, 0x2C, and its mask
        // starts at offset 4.
        if (length == 126) {
            if (m_buffer.size() < 4)
                return;
            length = qFromBigEndian<quint16>(p + 2);
            offset = 4;
        } else if (length == 127) {
            if (m_buffer.size() < 10)
                return;
            length = qFromBigEndian<quint64>(p + 2);
            offset = 10;
            if (length >> 63)
                return fail(1002, "bad frame length");
        }
        if (rsv)
            return fail(1002, "reserved bits set");
        if (!masked)
            return fail(1002, "client frames must be masked");
        // Checked on the announced length, before waiting for the payload, so an oversized frame
        // is refused without being buffered. It also keeps the length small enough for the signed
        // sums below.
        if (length > quint64(kMaxMessageSize))
            return fail(1009, "frame too large");
        const bool control = opcode & 0x8;
        // Control frames must be whole and short because they may arrive between the fragments of
        // a message.
        if (control && (!fin || length > 125))
            return fail(1002, "bad control frame");
        // The 4 is the masking key between header and payload: a 5-byte text needs 2 + 4 + 5 = 11
        // bytes before it is handled.
        if (qsizetype(m_buffer.size()) < offset + 4 + qsizetype(length))
            return;

        const uchar* mask = p + offset;
        QByteArray payload(qsizetype(length), Qt::Uninitialized);
        const uchar* src = p + offset + 4;
        char* dst = payload.data();
        // The key repeats every four bytes, so byte 5 is unmasked with key byte 5 & 3 = 1.
        for (quint64 i = 0; i < length; ++i)
            dst[i] = char(src[i] ^ mask[i & 3]);
        // The payload is already a separate copy here. The removal invalidates p, mask and src, so
        // they must not be used below. Removing before the signals also means a handler finds the
        // buffer at the next frame.
        m_buffer.remove(0, offset + 4 + qsizetype(length));

        switch (opcode) {
        case OpClose: {
            // 1005 is only reported to the handlers. It is not a code for the wire, so the echo to
            // an empty close frame is empty too.
            int code = 1005; // no status code given
            QString reason;
            if (payload.size() == 1)
                return fail(1002, "bad close frame");
            if (payload.size() >= 2) {
                code = qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(payload.constData()));
                reason = QString::fromUtf8(payload.mid(2));
            }
            emit closeReceived(code, reason);
            // When this side began the close, the frame just read is the peer's answer and needs
            // no echo.
            if (!m_closeSent) {
                QByteArray echo;
                if (payload.size() >= 2)
                    echo = payload.left(2);
                sendFrame(OpClose, echo);
                m_closeSent = true;
            }
            m_failed = true; // nothing more is read after a close
            m_socket->disconnectFromHost();
            return;
        }
        case OpPing:
            // The pong repeats the ping's payload and is queued before the signal, so a handler
            // that drops the link does not suppress it.
            sendFrame(OpPong, payload);
            emit pingReceived(payload);
            break;
        case OpPong:
            break;
        case OpText:
        case OpBinary:
            // Only data frames touch the message under way. Pings and pongs between fragments pass
            // through without disturbing it.
            if (m_messageOpcode != -1)
                return fail(1002, "a new message inside a fragmented one");
            if (fin) {
                emit messageReceived(payload, opcode == OpText);
            } else {
                m_messageOpcode = opcode;
                m_message = payload;
            }
            break;
        case OpContinuation:
            if (m_messageOpcode == -1)
                return fail(1002, "continuation without a message");
            // Each fragment has passed the limit alone, so the sum is checked as well: 40 MiB
            // followed by 30 MiB is refused.
            if (m_message.size() + payload.size() > kMaxMessageSize)
                return fail(1009, "message too large");
            m_message.append(payload);
            if (fin) {
                // The message is taken out and the state reset before the signal, so handlers run
                // with no fragmented message pending.
                const QByteArray message = m_message;
                const bool text = m_messageOpcode == OpText;
                m_message.clear();
                m_messageOpcode = -1;
                emit messageReceived(message, text);
            }
            break;
        default:
            return fail(1002, "unknown opcode");
        }
        // A handler or a write may have ended the connection. The object still exists at this
        // point because finish only schedules its deletion.
        if (!m_open)
            return;
    }
}

// Writes one unfragmented, unmasked frame, as a server must. It does nothing once a close frame
// has gone out, so late replies are silently discarded.
void WsConnection::sendFrame(quint8 opcode, const QByteArray& payload)
{
    if (!m_open || m_closeSent)
        return;
    QByteArray frame;
    frame.reserve(payload.size() + 10);
    // 0x80 marks the frame as final: a pong starts with 0x80 | 0xA = 0x8A.
    frame.append(char(0x80 | opcode));
    const quint64 n = quint64(payload.size());
    if (n < 126) {
        frame.append(char(n));
    } else if (n <= 0xFFFF) {
        frame.append(char(126));
        uchar len[2];
        qToBigEndian<quint16>(quint16(n), len);
        frame.append(reinterpret_cast<const char*>(len), 2);
    } else {
        frame.append(char(127));
        uchar len[8];
        qToBigEndian<quint64>(n, len);
        frame.append(reinterpret_cast<const char*>(len), 8);
    }
    frame.append(payload);
    m_socket->write(frame);
}

void WsConnection::sendText(const QByteArray& utf8)
{
    sendFrame(OpText, utf8);
}

void WsConnection::sendBinary(const QByteArray& data)
{
    sendFrame(OpBinary, data);
}

void WsConnection::close(quint16 code, const QByteArray& reason)
{
    if (!m_open || m_closeSent)
        return;
    QByteArray payload(2, Qt::Uninitialized);
    qToBigEndian<quint16>(code, reinterpret_cast<uchar*>(payload.data()));
    // Two code bytes and 123 of reason make 125, the most a control frame may carry.
    payload.append(reason.left(123));
    sendFrame(OpClose, payload);
    // Set after sending, since sendFrame refuses to write once it is true. Reading continues, so
    // that the peer's close frame can still be received.
    m_closeSent = true;
    m_closeTimer.start(kCloseWaitMs); // the peer answers with its close frame
}

void WsConnection::drop()
{
    if (!m_open)
        return;
    m_failed = true;
    m_socket->disconnectFromHost();
}

void WsConnection::fail(quint16 code, const QByteArray& reason)
{
    // Stops the parsing loop for good, because after a protocol error the next frame boundary
    // cannot be relied on. The disconnect lets the close frame go out first.
    m_failed = true;
    close(code, reason);
    m_socket->disconnectFromHost();
}

void WsConnection::finish()
{
    // Makes the signal and the deletion happen once. Deletion is deferred because this can run
    // inside processBuffer, which still reads members afterwards.
    if (!m_open)
        return;
    m_open = false;
    m_closeTimer.stop();
    emit disconnected();
    deleteLater();
}

// ------------------------------------------------------------------ listener

WsListener::WsListener(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &WsListener::onNewConnection);
}

bool WsListener::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

void WsListener::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_pending.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onHandshakeData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Acts only while the handshake is pending. After that, the connection or reject owns
            // the socket's end.
            if (m_pending.remove(socket))
                socket->deleteLater();
        });
        // The socket is the timer's context, so a destroyed socket cancels it. For an upgraded one
        // the pending check makes it harmless.
        QTimer::singleShot(kHandshakeTimeoutMs, socket, [this, socket] {
            if (m_pending.contains(socket))
                socket->abort();
        });
    }
}

// Expects a socket already removed from the pending table and disconnected from the listener, so
// it arranges the deletion itself.
void WsListener::reject(QTcpSocket* socket, int status, const WsHandshake& handshake)
{
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReasonPhrase(status) + "\r\n";
    if (status == 426)
        response += "Sec-WebSocket-Version: 13\r\n";
    response += "Content-Length: 0\r\nConnection: close\r\n\r\n";
    socket->write(response);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    // A peer that has already gone produces no further disconnected signal, so the socket is
    // deleted here.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
    emit refused(handshake, status);
}

void WsListener::onHandshakeData(QTcpSocket* socket)
{
    auto it = m_pending.find(socket);
    if (it == m_pending.end())
        return;
    it.value().append(socket->readAll());
    QByteArray& buffer = it.value();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer.size() > kMaxHeaderSize) {
            m_pending.erase(it);
            socket->disconnect(this);
            reject(socket, 431, WsHandshake());
        }
        return;
    }
    // Both parts are copied before the erase, which destroys the buffer they come from.
    const QByteArray head = buffer.left(end);
    const QByteArray rest = buffer.mid(end + 4);
    m_pending.erase(it);
    socket->disconnect(this);

    WsHandshake hs;
    hs.peer = socket->peerAddress().toString() + QLatin1Char(':') + QString::number(socket->peerPort());
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/"))
        return reject(socket, 400, hs);
    hs.method = requestLine.at(0);
    hs.target = requestLine.at(1);
    hs.path = QUrl(QString::fromLatin1(hs.target)).path();
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return reject(socket, 400, hs);
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        bool merged = false;
        for (auto& h : hs.headers) {
            // Repeated headers become one comma-separated value, so "Connection: keep-alive" and
            // "Connection: Upgrade" on two lines still satisfy hasToken.
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
                h.second += ", " + value;
                merged = true;
                break;
            }
        }
        if (!merged)
            hs.headers.append({name, value});
    }

    if (hs.method != "GET")
        return reject(socket, 405, hs);
    const QByteArray key = hs.header("Sec-WebSocket-Key");
    // The key must decode to 16 bytes, the size of the client's nonce.
    if (!hasToken(hs.header("Upgrade"), "websocket") || !hasToken(hs.header("Connection"), "upgrade") ||
        QByteArray::fromBase64(key).size() != 16)
        return reject(socket, 400, hs);
    if (hs.header("Sec-WebSocket-Version").trimmed() != "13")
        return reject(socket, 426, hs);

    // The decider sees only requests that passed the checks above. Without one, they are all
    // accepted.
    const int status = m_decider ? m_decider(hs) : 101;
    if (status != 101)
        return reject(socket, status, hs);

    // Hashes the key's base64 text as sent, not its decoded bytes. The client computes the same
    // value to verify that the server understood the upgrade.
    const QByteArray accept = QCryptographicHash::hash(key + kAcceptGuid, QCryptographicHash::Sha1).toBase64();
    socket->write("HTTP/1.1 101 Switching Protocols\r\n"
                  "Upgrade: websocket\r\n"
                  "Connection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: " +
                  accept + "\r\n\r\n");
    auto* connection = new WsConnection(socket, hs, m_nextId++, this);
    emit accepted(connection);
    // Fed after the signal, so that receivers have connected their handlers. These bytes were
    // already read from the socket, so no later readyRead would deliver them.
    if (!rest.isEmpty())
        connection->feed(rest);
}
