/*
 * Turns test calls into JSON commands for two emulators, one reached by HTTP POST and the other by
 * WebSocket, and waits for replies in a local event loop, so callers see plain blocking functions.
 * Each control class sends its commands through its own command(), with waitFor() limiting the
 * wait. OrvelPosControl sets up a network manager per command, while DalvexControl keeps one
 * socket and reopens it when it is down. The DalvexFault functions merely build fault objects;
 * queue() is what sends them.
 */
#include "EmulatorClients.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QEventLoop>
#include <QTimer>
#include <QWebSocket>

#include "TestSupport.h"

namespace {

// Runs the event loop until `done` holds, re-checked whenever `signal` comes,
// for at most the scaled five seconds. A loop woken by the signal answers at
// once, where a polling wait would sleep between looks.
template <typename Sender, typename Signal, typename Done>
bool waitFor(Sender* sender, Signal signal, Done done)
{
    // A condition that already holds may bring no further signal, and the loop would then sit out
    // the whole timeout.
    if (done())
        return true;
    QEventLoop loop;
    // With the loop as context object, this connection ends when the function returns, so the
    // lambda cannot outlive the locals it refers to.
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(TestSupport::timeoutMs(5000), &loop, &QEventLoop::quit);
    loop.exec();
    // The loop may have been ended by the timer, so the condition itself is asked again.
    return done();
}

} // namespace

QJsonObject OrvelPosControl::command(const QJsonObject& command) const
{
    QNetworkAccessManager manager;
    // Keeps the loopback request away from any proxy configured for the application or system.
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/_control").arg(m_port)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = manager.post(request, QJsonDocument(command).toJson(QJsonDocument::Compact));
    waitFor(reply, &QNetworkReply::finished, [reply] { return reply->isFinished(); });
    // The wait's result is not checked: after a timeout or a network error, missing or incomplete
    // JSON parses to an empty object.
    const QJsonObject result = QJsonDocument::fromJson(reply->readAll()).object();
    delete reply;
    return result;
}

bool OrvelPosControl::queue(const QJsonArray& faults) const
{
    // The default of -1 makes a missing "Status" count as failure; plain toInt() would give 0,
    // which means success here.
    return command({{"Command", "queue"}, {"Faults", faults}}).value("Status").toInt(-1) == 0;
}

bool OrvelPosControl::clear() const
{
    return command({{"Command", "clear"}}).value("Status").toInt(-1) == 0;
}

QJsonObject OrvelPosControl::state() const
{
    return command({{"Command", "state"}}).value("State").toObject();
}

QStringList OrvelPosControl::printerLines() const
{
    QStringList lines;
    for (const QJsonValue& v : command({{"Command", "printer"}}).value("Lines").toArray())
        lines.append(v.toString());
    return lines;
}

bool OrvelPosControl::setCash(double cash) const
{
    return command({{"Command", "setCash"}, {"Cash", cash}}).value("Status").toInt(-1) == 0;
}

namespace DalvexFault {

QJsonObject errorReply(const QString& message)
{
    return {{"Kind", "err"}, {"Message", message}};
}

QJsonObject errorReplyWithoutMessage()
{
    return {{"Kind", "err"}};
}

QJsonObject statusReply(const QJsonValue& status)
{
    // The value keeps its JSON type, so the number 1 and the string "1" stay different cases.
    return {{"Kind", "status"}, {"Status", status}};
}

QJsonObject replyWithoutStatus()
{
    return {{"Kind", "nostatus"}};
}

QJsonObject uncompressedReply()
{
    return {{"Kind", "notgzip"}};
}

QJsonObject brokenJsonReply()
{
    return {{"Kind", "badjson"}};
}

QJsonObject textFrameReply()
{
    return {{"Kind", "text"}};
}

QJsonObject delayedReply(int ms)
{
    return {{"Kind", "delay"}, {"Ms", ms}};
}

QJsonObject noReply()
{
    return {{"Kind", "noreply"}};
}

QJsonObject droppedConnection()
{
    return {{"Kind", "drop"}};
}

} // namespace DalvexFault

DalvexControl::DalvexControl(quint16 port) : m_port(port) {}

DalvexControl::~DalvexControl() = default;

bool DalvexControl::open(quint16 port)
{
    // A non-zero port is remembered, so a later reopening from command() goes there too.
    if (port != 0)
        m_port = port;
    // Replacing the pointer destroys the former socket, so each open() starts from a fresh
    // connection.
    m_socket = std::make_unique<QWebSocket>();
    QWebSocket* socket = m_socket.get();
    socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/control").arg(m_port)));
    // Settled once connected, or back to unconnected after a failure.
    waitFor(socket, &QWebSocket::stateChanged, [socket] {
        return socket->state() == QAbstractSocket::ConnectedState ||
               socket->state() == QAbstractSocket::UnconnectedState;
    });
    return isOpen();
}

bool DalvexControl::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

QJsonObject DalvexControl::command(const QJsonObject& command)
{
    if (!isOpen() && !open())
        return {};
    QJsonObject reply;
    bool answered = false;
    // Declared after reply and answered, so it is destroyed before them and takes the handler
    // along. Without it, handlers would pile up on the long-lived socket and write to locals of
    // finished calls.
    QObject context;
    // Connected before waitFor() adds its own handler. Qt calls slots in connection order, so
    // answered is already true when the wait re-checks it; the other way round, the wait would run
    // to its timeout.
    QObject::connect(m_socket.get(), &QWebSocket::textMessageReceived, &context, [&](const QString& text) {
        reply = QJsonDocument::fromJson(text.toUtf8()).object();
        answered = true;
    });
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
    waitFor(m_socket.get(), &QWebSocket::textMessageReceived, [&] { return answered; });
    return reply;
}

bool DalvexControl::queue(const QJsonArray& faults)
{
    // A missing reply has no "Status", which reads as an empty string and gives false.
    return command({{"Command", "queue"}, {"Faults", faults}}).value("Status").toString() == QLatin1String("OK");
}

bool DalvexControl::clear()
{
    return command({{"Command", "clear"}}).value("Status").toString() == QLatin1String("OK");
}

QJsonObject DalvexControl::stats()
{
    return command({{"Command", "stats"}});
}

bool DalvexControl::failRequestAfter(int passing, const QString& message)
{
    QJsonArray faults;
    // Each zero delay uses up one request without changing its answer. With passing = 2 the queue
    // is delay 0, delay 0, err, so the third request fails; with 0 the very next one does.
    for (int i = 0; i < passing; ++i)
        faults.append(DalvexFault::delayedReply(0)); // answered as usual
    faults.append(DalvexFault::errorReply(message));
    return queue(faults);
}

bool DalvexControl::refuseHandshakes(int count)
{
    return command({{"Command", "refuseHandshakes"}, {"Count", count}}).value("Status").toString() ==
           QLatin1String("OK");
}

bool DalvexControl::dropAllConnections()
{
    return command({{"Command", "dropAll"}}).value("Status").toString() == QLatin1String("OK");
}

bool OrvelPosControl::registerThenDrop(const QString& method) const
{
    // True means that the emulator accepted the fault, not that a matching request has already met
    // it.
    return queue(QJsonObject{{"Kind", "dropReply"}, {"Method", method}});
}

bool OrvelPosControl::registerThenAnswerLate(const QString& method, int ms) const
{
    return queue(QJsonObject{{"Kind", "lateReply"}, {"Method", method}, {"Ms", ms}});
}

bool OrvelPosControl::refuse(const QString& method, int status, const QString& error) const
{
    return queue(QJsonObject{{"Kind", "status"}, {"Method", method}, {"Status", status}, {"Error", error}});
}

bool OrvelPosControl::patchReply(const QString& method, const QJsonObject& set) const
{
    return queue(QJsonObject{{"Kind", "patch"}, {"Method", method}, {"Set", set}});
}

QList<QJsonObject> readJsonLines(const QString& path)
{
    // Reads the file once, so lines appended later need another call.
    return TestSupport::parseJsonLines(TestSupport::readFile(path));
}
