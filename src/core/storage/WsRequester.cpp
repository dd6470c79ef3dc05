#include "WsRequester.h"

#include "EventWait.h"
#include "Gzip.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWebSocketProtocol>

const QString WsRequester::textConnectFailed = QStringLiteral("Не удалось подключиться к серверу");
const QString WsRequester::textSendFailed = QStringLiteral("Ошибка отправки запроса");
const QString WsRequester::textNoStatus = QStringLiteral("Ответ сервера не содержит статуса");
const QString WsRequester::textNoMessage = QStringLiteral("Текст ошибки отсутствует");
const QString WsRequester::textUnknownStatus = QStringLiteral("Неизвестный статус ответа сервера");
const QString WsRequester::textReplyTimeout = QStringLiteral("Сервер не ответил на запрос за %1 мс");
const QString WsRequester::textConnectionClosed = QStringLiteral("Соединение с сервером закрыто до получения ответа");

namespace {

using namespace StorageReply;
const QString kInProgress = QStringLiteral("InProgress");

QJsonObject errorReply(const QString& message)
{
    return QJsonObject{{Status, Err}, {Message, message}};
}

} // namespace

// One request that has been sent and waits for its reply.
struct WsRequester::Pending
{
    QJsonObject reply{{Status, kInProgress}};
    EventWait wait;
};

WsRequester::WsRequester(QObject* parent, const QJsonObject& settings)
    : QObject(parent), m_socket(QString(), QWebSocketProtocol::Version13, nullptr), m_settings(settings)
{
    connect(&m_socket, &QWebSocket::connected, this, &WsRequester::connected);
    connect(&m_socket, &QWebSocket::disconnected, this, &WsRequester::disconnected);
    // Replies and failures are routed to the queue of outstanding requests.
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this, &WsRequester::onBinaryMessage);
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, &WsRequester::onSocketError);
    connect(&m_socket, &QWebSocket::disconnected, this, &WsRequester::onSocketDisconnected);
}

WsRequester::~WsRequester()
{
    // Nobody may hear from the socket while this object goes away (the
    // parent module is being destroyed too).
    m_socket.disconnect(this);
    const QJsonObject closed = errorReply(textConnectionClosed);
    for (Pending* p : qAsConst(m_pending)) {
        p->reply = closed;
        p->wait.finish();
    }
    m_pending.clear();
    m_socket.close(QWebSocketProtocol::CloseCodeNormal, QString());
}

QString WsRequester::buildUrl(const QString& server)
{
    QString url = server.toLower();
    // The closing slash is judged on the setting itself, so that an empty
    // setting gives "ws:///ws" (no host, the connection fails) rather than a
    // host named "ws".
    if (!url.endsWith(QLatin1Char('/')))
        url.append(QLatin1Char('/'));
    if (!url.startsWith(QLatin1String("ws://")) && !url.startsWith(QLatin1String("wss://")))
        url.prepend(QLatin1String("ws://"));
    url.append(QLatin1String("ws"));
    return url;
}

bool WsRequester::reconnect()
{
    setProperty("url", buildUrl(m_settings.value(QStringLiteral("Server")).toString()));
    return connectAndWait();
}

int WsRequester::timeoutSetting(const char* key, int fallback) const
{
    const int ms = m_settings.value(QLatin1String(key)).toInt(0);
    return ms > 0 ? ms : fallback;
}

bool WsRequester::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

QString WsRequester::errorString() const
{
    return m_connectError.isEmpty() ? m_socket.errorString() : m_connectError;
}

QAbstractSocket::SocketState WsRequester::state() const
{
    return m_socket.state();
}

bool WsRequester::connectAndWait()
{
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        return false;

    m_connectError.clear();
    EventWait wait;
    wait.finishOn(&m_socket, &QWebSocket::connected);
    wait.finishOn(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
    // A handshake that the server refuses may end in the unconnected state
    // without a connected signal.
    QObject guard;
    connect(&m_socket, &QWebSocket::stateChanged, &guard, [&wait](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::UnconnectedState)
            wait.finish();
    });
    // Open from inside the wait, once the handlers are in place.
    QTimer::singleShot(0, &guard, [this] { openSocket(); });

    const bool finished = wait.wait(timeoutSetting("ConnectTimeout", defaultConnectTimeoutMs));
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        return true;
    // A failed or too slow attempt is given up at once: a refused handshake
    // otherwise leaves the socket "connecting" until the peer hangs up, and
    // every later attempt would be turned away meanwhile.
    if (!finished)
        m_connectError = QStringLiteral("Время ожидания подключения истекло (%1 мс)")
                             .arg(timeoutSetting("ConnectTimeout", defaultConnectTimeoutMs));
    else
        m_connectError = m_socket.errorString();
    m_socket.abort();
    return false;
}

void WsRequester::openSocket()
{
    QNetworkRequest request(QUrl(property("url").toString()));
    const auto setting = [this](const char* key) { return m_settings.value(QLatin1String(key)).toString().toUtf8(); };
    request.setRawHeader("Client-Application", QByteArrayLiteral("OrvelPOS"));
    request.setRawHeader("Client-Application-Id", setting("HostID"));
    request.setRawHeader("Client-Application-Token", setting("HostToken"));
    request.setRawHeader("Client-Application-Type", setting("ApplicationType"));
    m_socket.open(request);
}

QJsonObject WsRequester::sendRequest(const QJsonObject& request)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState && !connectAndWait())
        return errorReply(textConnectFailed);
    // A handler that ran during the connect wait may have closed it again.
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return errorReply(textConnectFailed);

    Pending pending;
    m_pending.append(&pending);

    const QByteArray bytes = QJsonDocument(request).toJson(QJsonDocument::Compact);
    if (m_socket.sendBinaryMessage(bytes) <= 0) {
        m_pending.removeOne(&pending);
        return errorReply(textSendFailed);
    }

    const int timeoutMs = timeoutSetting("ReplyTimeout", defaultReplyTimeoutMs);
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [this, &pending, timeoutMs] {
        if (!m_pending.contains(&pending))
            return;
        complete(&pending, errorReply(textReplyTimeout.arg(timeoutMs)));
        // The store may still answer: drop the connection so the late reply
        // cannot be taken for the answer to a later request.
        failAll(errorReply(textConnectionClosed));
        m_socket.abort();
    });
    timer.start(timeoutMs);

    // Every way out (reply, error, close, time-out) takes the request off the
    // queue before it finishes the wait.
    pending.wait.wait();
    return pending.reply;
}

void WsRequester::complete(Pending* pending, const QJsonObject& reply)
{
    m_pending.removeOne(pending);
    pending->reply = reply;
    pending->wait.finish();
}

void WsRequester::failAll(const QJsonObject& reply)
{
    const QList<Pending*> all = m_pending;
    m_pending.clear();
    for (Pending* p : all) {
        p->reply = reply;
        p->wait.finish();
    }
}

void WsRequester::onBinaryMessage(const QByteArray& message)
{
    // Replies come in the order the requests were sent: the oldest
    // outstanding request takes this one. A message that no request waits
    // for is not a reply to anything and is dropped.
    if (m_pending.isEmpty())
        return;
    complete(m_pending.first(), normalizeReply(message));
}

void WsRequester::onSocketError(QAbstractSocket::SocketError)
{
    if (m_pending.isEmpty())
        return;
    failAll(errorReply(textSendFailed + QStringLiteral(": ") + m_socket.errorString()));
    // The requests are failed; should the link still stand, their replies
    // would arrive later and be matched to the wrong requests.
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.abort();
}

void WsRequester::onSocketDisconnected()
{
    failAll(errorReply(textConnectionClosed));
}

void WsRequester::ping()
{
    m_socket.ping(m_settings.value(QStringLiteral("HostID")).toString().toUtf8());
}

void WsRequester::close()
{
    const auto s = m_socket.state();
    if (s == QAbstractSocket::ConnectedState || s == QAbstractSocket::ConnectingState ||
        s == QAbstractSocket::HostLookupState)
        m_socket.close(QWebSocketProtocol::CloseCodeNormal, QString());
}

QJsonObject WsRequester::normalizeReply(const QByteArray& message)
{
    QByteArray json;
    QJsonObject server;
    if (gzipInflate(message, &json)) {
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        if (doc.isObject())
            server = doc.object();
    }

    const QJsonValue status = server.value(Status);
    if (!status.isString())
        return errorReply(textNoStatus);

    const QString upper = status.toString().toUpper();
    if (upper == Err) {
        const QJsonValue msg = server.value(Message);
        // An error without its text must still read as an error, never as
        // "nothing found".
        QString text = msg.isString() ? msg.toString() : QString();
        if (text.isEmpty())
            text = textNoMessage;
        return errorReply(text);
    }
    if (upper == Ok) {
        QJsonObject reply{{Status, Ok}};
        if (server.contains(Data))
            reply.insert(Data, server.value(Data));
        return reply;
    }
    return errorReply(textUnknownStatus);
}
