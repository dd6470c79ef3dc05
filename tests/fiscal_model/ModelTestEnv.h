#pragma once

#include "EmulatorClients.h"

#include <memory>

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "FiscalOrvelPos.h"
#include "ModelFiscal.h"
#include "ModuleLogin.h"
#include "WsRequester.h" // complete type for Storage::requester()
#include "Storage.h"
#include "TestSupport.h"
#include "User.h"

// A stand-in for the authentication module: holds the user that the test
// logs in and announces it like the real module.
class FakeLogin : public ModuleLogin
{
    Q_OBJECT
    Q_INTERFACES(ModuleLogin Module)

public:
    QString getPluginName() override { return QStringLiteral("plgAuth"); }
    bool validateNewPassword(QString, QString&) override { return true; }
    QString passwordHash(QString password) override { return password; }

signals:
    void sgnSetUser(QString name, QString textRoles) override;
};

// Both services on free ports, a real driver and a real data-store module,
// and the fiscal model under test wired to them.
class ModelTestEnv
{
public:
    ModelTestEnv();
    ~ModelTestEnv();

    // Starts everything (the driver with that transfer time-out); false with
    // a reason in `failure`.
    bool start(int transferTimeoutMs = 3000);
    // A new driver and a new fiscal model in place of the old ones (the data
    // store link stays), as after a restart of the program.
    bool recreateFiscal();
    QString failure;

    std::unique_ptr<TestSupport::EmulatorProcess> pos;
    std::unique_ptr<TestSupport::EmulatorProcess> store;
    std::unique_ptr<FiscalOrvelPos> driver;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<FakeLogin> login;
    std::unique_ptr<ModelFiscal> model;
    Orvel::User cashier;
    QString posJournal;
    QString storeJournal;

    // POST /_control of the fiscal service.
    QJsonObject posControl(const QJsonObject& command);
    OrvelPosControl control() const { return OrvelPosControl(pos->port()); }
    bool queuePosFault(const QJsonObject& fault);
    QJsonObject posState();

    // The request bodies the fiscal service received for a method, and the
    // replies it sent, in order.
    QList<QJsonObject> posRequests(const QString& method) const;
    QList<QJsonObject> posReplies(const QString& method) const;
    // What the fiscal service journalled as registered by a method, in order.
    QList<QJsonObject> posRegistrations(const QString& method) const;
    // The requests the data store received with that "Action".
    QList<QJsonObject> storeRequests(const QString& action) const;

    // Every stored cash document of a type, read back through the store.
    QList<QJsonObject> storedDocuments(const QString& type);
    // The one stored document of a type with that key value (empty when
    // there is none).
    QJsonObject storedDocument(const QString& type, const QString& key, const QString& value);
    // Saves a record directly into the cash documents.
    bool saveDocument(const QString& type, const QJsonObject& data);

private:
    int transferTimeout = 3000;
    // Bodies of the journal lines of one event ("request" or "reply") on
    // the path of a method.
    QList<QJsonObject> posJournalBodies(const QString& event, const QString& method) const;
};
