#include "FiscalService.h"

#include "Journal.h"
#include "Register.h"
#include "StateStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <cstdio>

namespace {

const QString kControlPath = QStringLiteral("/_control");

// Faults a test can queue for the next request (of one method, or of any).
// Those that keep the register from seeing the request at all:
//   delay      the request waits "Ms" before the register takes it; when the
//              client has gone meanwhile, the register never gets it
//   hang       never answered, never processed
//   close      the connection is dropped before the register sees it
// Those where the register has done its work and the reply goes astray:
//   dropReply  processed (a document is registered), then the connection is
//              dropped without a reply
//   lateReply  processed at once, the reply sent only after "Ms", whether or
//              not the client still waits for it
// And bad or odd replies: notjson, array, nostatus, http500 ("Body"), status
// ("Status", "Error"), okWithError ("Error"), rawStatus ("Value"), emptyKey,
// rotateKey, patch ("Set": keys written over the normal reply).
const QSet<QString> kFaultKinds = {"delay",       "hang",      "close",    "dropReply", "lateReply",
                                   "notjson",     "array",     "nostatus", "http500",   "status",
                                   "okWithError", "rawStatus", "emptyKey", "rotateKey", "patch"};

// The methods whose success the register records as a document or an entry
// of its counters; the journal notes each of them as "registered".
const QSet<QString> kRegistering = {"check", "rollback", "moneyOrder", "issuingCash", "cancellation"};

// Methods whose success changes the register's persistent state.
const QSet<QString> kChanging = {"openshift",    "closeshift", "check",       "rollback",
                                 "cancellation", "moneyOrder", "issuingCash", "openbox"};

// A request body must be sent as JSON.
bool isJsonContentType(const QByteArray& value)
{
    const QByteArray type = value.split(';').value(0).trimmed().toLower();
    return type == "application/json";
}

// The request body as the journal keeps it: the PIN is never written out.
QJsonObject journalBody(QJsonObject body)
{
    if (body.contains("Pin"))
        body.insert("Pin", QStringLiteral("***"));
    return body;
}

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Checks one fault object of a "queue" command; empty text when it is usable.
QString faultProblem(const QJsonValue& value)
{
    if (!value.isObject())
        return QStringLiteral("a fault must be an object");
    const QJsonObject f = value.toObject();
    const QString kind = f.value("Kind").toString();
    if (!kFaultKinds.contains(kind))
        return QStringLiteral("unknown fault kind \"%1\"").arg(kind);
    if (f.contains("Method") && !f.value("Method").isString())
        return QStringLiteral("\"Method\" must be a text");
    // At most a day, so that the pause fits a timer.
    if ((kind == "delay" || kind == "lateReply") &&
        (!f.value("Ms").isDouble() || f.value("Ms").toDouble() < 0 || f.value("Ms").toDouble() > 86400000))
        return QStringLiteral("\"%1\" needs \"Ms\" (0 to 86400000 milliseconds)").arg(kind);
    if (kind == "patch" && !f.value("Set").isObject())
        return QStringLiteral("\"patch\" needs an object \"Set\"");
    if (kind == "status" &&
        (!f.value("Status").isDouble() || f.value("Status").toDouble() != double(f.value("Status").toInt())))
        return QStringLiteral("\"status\" needs an integer \"Status\"");
    if (kind == "rawStatus" && !f.contains("Value"))
        return QStringLiteral("\"rawStatus\" needs \"Value\"");
    return {};
}

} // namespace

FiscalService::FiscalService(Register* reg, Journal* journal, StateStore* state, QObject* parent)
    : QObject(parent), m_register(reg), m_journal(journal), m_state(state)
{}

void FiscalService::persist()
{
    QString error;
    if (!m_state->append(*m_register, &error)) {
        std::fprintf(stderr, "orvelpos-emulator: cannot save the state %s: %s\n", qPrintable(m_state->path()),
                     qPrintable(error));
        m_journal->write("error", {{"Message", "cannot save the state: " + error}});
    }
}

void FiscalService::send(HttpResponder& responder, const QString& path, int httpStatus, const QByteArray& body)
{
    QJsonObject entry{{"Path", path}, {"HttpStatus", httpStatus}};
    // A client that gave up before the reply never reads it.
    const bool delivered = responder.isConnected();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error == QJsonParseError::NoError && doc.isObject())
        entry.insert("Body", doc.object());
    else if (parseError.error == QJsonParseError::NoError && doc.isArray())
        entry.insert("Body", doc.array());
    else
        entry.insert("Raw", QString::fromUtf8(body));
    m_journal->write(delivered ? "reply" : "lost", entry);
    responder.reply(httpStatus, body);
}

void FiscalService::sendJson(HttpResponder& responder, const QString& path, int httpStatus, const QJsonObject& body)
{
    send(responder, path, httpStatus, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void FiscalService::handle(const HttpRequest& request, HttpResponder responder)
{
    const QString path = QString::fromUtf8(request.path);
    QJsonObject entry{{"Path", path}, {"Method", QString::fromLatin1(request.method)}};

    QJsonObject body;
    bool bodyOk = true;
    if (!request.body.trimmed().isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
        bodyOk = parseError.error == QJsonParseError::NoError && doc.isObject();
        if (bodyOk)
            body = doc.object();
    }
    if (bodyOk)
        entry.insert("Body", journalBody(body));
    else
        entry.insert("Raw", QString::fromUtf8(request.body.left(4096)));
    m_journal->write("request", entry);

    if (request.method != "POST") {
        sendJson(responder, path, 405,
                 {{"Status", RegisterStatus::BadRequest}, {"Error", QStringLiteral("Поддерживается только POST")}});
        return;
    }
    if (!isJsonContentType(request.headers.value("content-type"))) {
        sendJson(responder, path, 415,
                 {{"Status", RegisterStatus::BadRequest},
                  {"Error", QStringLiteral("Тело запроса должно иметь тип application/json")},
                  {"OrvelKey", QString()}});
        return;
    }
    if (!bodyOk || request.body.trimmed().isEmpty()) {
        sendJson(responder, path, 400,
                 {{"Status", RegisterStatus::BadRequest},
                  {"Error", QStringLiteral("Тело запроса не является объектом JSON")},
                  {"OrvelKey", QString()}});
        return;
    }
    if (path == kControlPath) {
        handleControl(body, responder);
        return;
    }
    const QString method = path.mid(1);
    const QJsonObject fault = takeFault(method);
    if (!fault.isEmpty())
        m_journal->write("fault", {{"Path", path}, {"Fault", fault}});
    const QString kind = fault.value("Kind").toString();

    if (kind == "delay") {
        const int ms = int(fault.value("Ms").toDouble());
        QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, method, body, fault, responder]() mutable {
            if (responder.isConnected())
                handleMethod(method, body, fault, responder);
        });
        return;
    }
    handleMethod(method, body, fault, responder);
}

void FiscalService::handleMethod(const QString& method, const QJsonObject& body, const QJsonObject& fault,
                                 HttpResponder responder)
{
    const QString path = "/" + method;
    const QString kind = fault.value("Kind").toString();
    if (kind == "hang") {
        m_journal->write("hang", {{"Path", path}});
        return; // the connection stays open and unanswered
    }
    if (kind == "close") {
        m_journal->write("close", {{"Path", path}});
        responder.close();
        return;
    }
    if (kind == "notjson") {
        send(responder, path, 200, "<html>OrvelPOS: internal error</html>");
        return;
    }
    if (kind == "array") {
        send(responder, path, 200, "[]");
        return;
    }
    if (kind == "nostatus") {
        sendJson(responder, path, 200, {{"OrvelKey", m_register->sessionKey()}});
        return;
    }
    if (kind == "http500") {
        const QJsonValue b = fault.value("Body");
        QByteArray bytes;
        if (b.isString())
            bytes = b.toString().toUtf8();
        else if (b.isObject())
            bytes = QJsonDocument(b.toObject()).toJson(QJsonDocument::Compact);
        else if (b.isArray())
            bytes = QJsonDocument(b.toArray()).toJson(QJsonDocument::Compact);
        send(responder, path, 500, bytes);
        return;
    }
    if (kind == "status") {
        sendJson(responder, path, 200,
                 {{"Status", fault.value("Status").toInt()},
                  {"Error", fault.value("Error").toString()},
                  {"OrvelKey", m_register->sessionKey()}});
        return;
    }
    if (kind == "rotateKey")
        m_register->newSession(newKey());

    QJsonObject reply = normalReply(method, body);
    if (kind == "okWithError" && reply.value("Status").toInt(-1) == 0)
        reply.insert("Error", fault.value("Error").toString());
    else if (kind == "rawStatus")
        reply.insert("Status", fault.value("Value"));
    else if (kind == "emptyKey")
        reply.insert("OrvelKey", QString());
    else if (kind == "patch") {
        const QJsonObject set = fault.value("Set").toObject();
        for (auto it = set.constBegin(); it != set.constEnd(); ++it)
            reply.insert(it.key(), it.value());
    }
    const int httpStatus = Register::knowsMethod(method) || method == "init" ? 200 : 404;
    if (kind == "dropReply") {
        // The register has done its work; the client never hears of it.
        m_journal->write("drop", {{"Path", path}, {"Body", reply}});
        responder.close();
        return;
    }
    if (kind == "lateReply") {
        const int ms = int(fault.value("Ms").toDouble());
        const QByteArray bytes = QJsonDocument(reply).toJson(QJsonDocument::Compact);
        QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, path, httpStatus, bytes, responder]() mutable {
            send(responder, path, httpStatus, bytes);
        });
        return;
    }
    sendJson(responder, path, httpStatus, reply);
}

QJsonObject FiscalService::normalReply(const QString& method, const QJsonObject& body)
{
    if (method == "init") {
        m_register->newSession(newKey());
        return {{"Status", 0}, {"OrvelKey", m_register->sessionKey()}};
    }
    if (!Register::knowsMethod(method)) {
        return {{"Status", RegisterStatus::UnknownMethod},
                {"Error", QStringLiteral("Неизвестный метод %1").arg(method)},
                {"OrvelKey", m_register->sessionKey()}};
    }
    const QJsonValue key = body.value("OrvelKey");
    if (m_register->sessionKey().isEmpty() || !key.isString() || key.toString() != m_register->sessionKey()) {
        // A key that is not the current one: the service belongs to another
        // session now. The current key is not handed out.
        return {{"Status", RegisterStatus::StaleKey},
                {"Error", QStringLiteral("Неверный ключ: касса инициализирована другим процессом")},
                {"OrvelKey", QString()}};
    }
    const RegisterReply r = m_register->call(method, body);
    QJsonObject reply = r.data;
    reply.insert("Status", r.status);
    if (!r.error.isEmpty())
        reply.insert("Error", r.error);
    reply.insert("OrvelKey", m_register->sessionKey());
    if (r.status == 0 && kRegistering.contains(method)) {
        QJsonObject entry{{"Path", "/" + method}, {"Id", body.value("Id")}};
        for (const char* name : {"Number", "UID", "Position", "CanceledDocNumber"}) {
            if (r.data.contains(QLatin1String(name)))
                entry.insert(QLatin1String(name), r.data.value(QLatin1String(name)));
        }
        if (method == "check")
            entry.insert("Refund", body.value("Refund").toBool(false));
        m_journal->write("registered", entry);
    }
    // Only what changes the register is written out, before the reply
    // leaves; queries and printing leave the state file alone.
    if (r.status == 0 && kChanging.contains(method))
        persist();
    return reply;
}

QJsonObject FiscalService::takeFault(const QString& method)
{
    for (int i = 0; i < m_faults.size(); ++i) {
        const QString wanted = m_faults.at(i).value("Method").toString();
        if (wanted.isEmpty() || wanted == method)
            return m_faults.takeAt(i);
    }
    return {};
}

void FiscalService::handleControl(const QJsonObject& body, HttpResponder responder)
{
    const QString command = body.value("Command").toString();
    QJsonObject reply{{"Status", 0}};
    if (command == "queue") {
        const QJsonValue faults = body.value("Faults");
        if (!faults.isArray()) {
            sendJson(responder, kControlPath, 400, {{"Status", 2}, {"Error", "\"Faults\" must be an array"}});
            return;
        }
        for (const QJsonValue& f : faults.toArray()) {
            const QString problem = faultProblem(f);
            if (!problem.isEmpty()) {
                sendJson(responder, kControlPath, 400, {{"Status", 2}, {"Error", problem}});
                return;
            }
        }
        for (const QJsonValue& f : faults.toArray())
            m_faults.append(f.toObject());
        reply.insert("Queued", int(m_faults.size()));
    } else if (command == "clear") {
        m_faults.clear();
    } else if (command == "state") {
        QJsonObject state = m_register->toState();
        state.insert("QueuedFaults", int(m_faults.size()));
        reply.insert("State", state);
    } else if (command == "printer") {
        reply.insert("Lines", QJsonArray::fromStringList(m_register->printerLog()));
    } else if (command == "setCash") {
        const QJsonValue cash = body.value("Cash");
        if (!cash.isDouble() || cash.toDouble() < 0) {
            sendJson(responder, kControlPath, 400,
                     {{"Status", 2}, {"Error", "\"Cash\" must be a number of at least 0"}});
            return;
        }
        m_register->setCash(cash.toDouble());
        persist();
    } else {
        sendJson(responder, kControlPath, 400,
                 {{"Status", 2}, {"Error", QStringLiteral("unknown command \"%1\"").arg(command)}});
        return;
    }
    sendJson(responder, kControlPath, 200, reply);
}
