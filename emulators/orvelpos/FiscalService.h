#pragma once

#include "HttpServer.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class Journal;
class Register;
class StateStore;

// The fiscal service over HTTP: POST "/" + method with a JSON object, the
// session key "OrvelKey" in every request and reply, an integer "Status".
// POST "/_control" steers the emulator for tests (queued faults, the state of
// the register, the printer log, the cash in the drawer).
class FiscalService : public QObject
{
    Q_OBJECT
public:
    // `state` may be disabled (no --state): the register then lives in
    // memory only.
    FiscalService(Register* reg, Journal* journal, StateStore* state, QObject* parent = nullptr);

    void handle(const HttpRequest& request, HttpResponder responder);

private:
    void handleControl(const QJsonObject& body, HttpResponder responder);
    void handleMethod(const QString& method, const QJsonObject& body, const QJsonObject& fault,
                      HttpResponder responder);
    QJsonObject normalReply(const QString& method, const QJsonObject& body);
    QJsonObject takeFault(const QString& method);
    void send(HttpResponder& responder, const QString& path, int httpStatus, const QByteArray& body);
    void sendJson(HttpResponder& responder, const QString& path, int httpStatus, const QJsonObject& body);
    void persist();

    Register* m_register;
    Journal* m_journal;
    StateStore* m_state;
    QList<QJsonObject> m_faults;
};
