#pragma once

#include <memory>

#include <QJsonObject>
#include <QList>
#include <QString>

#include "DataStoreFixture.h"
#include "EmulatorClients.h"
#include "FakeLogin.h"
#include "FiscalOrvelPos.h"
#include "ModelFiscal.h"
#include "TestSupport.h"
#include "User.h"

// What the fiscal model tests run on: the data store of the shared fixture
// (TestSupport::DataStoreFixture, empty, connected under the register's
// serial number), the fiscal-service emulator with its journal, a real
// driver, a fake login holding the cashier, and the fiscal model under test
// wired to them.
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

    // Built first: it wipes the test's home.
    TestSupport::DataStoreFixture store;
    std::unique_ptr<TestSupport::EmulatorProcess> pos;
    std::unique_ptr<FiscalOrvelPos> driver;
    std::unique_ptr<FakeLogin> login;
    std::unique_ptr<ModelFiscal> model;
    Orvel::User cashier;

    Storage* storage() const { return store.storage(); }
    // The fiscal service's journal file.
    QString posJournal() const { return pos->journalPath(); }

    OrvelPosControl control() const { return OrvelPosControl(pos->port()); }
    // POST /_control of the fiscal service.
    QJsonObject posControl(const QJsonObject& command) const { return control().command(command); }
    bool queuePosFault(const QJsonObject& fault) const { return control().queue(fault); }

    // The request bodies the fiscal service received for a method, and the
    // replies it sent, in order.
    QList<QJsonObject> posRequests(const QString& method) const;
    QList<QJsonObject> posReplies(const QString& method) const;
    // What the fiscal service journalled as registered by a method, in order.
    QList<QJsonObject> posRegistrations(const QString& method) const;
    // The requests the data store received with that "Action".
    QList<QJsonObject> storeRequests(const QString& action) const { return store.requests(action); }

    // Every stored cash document of a type, read back through the store.
    QList<QJsonObject> storedDocuments(const QString& type);
    // The one stored document of a type with that key value (empty when
    // there is none).
    QJsonObject storedDocument(const QString& type, const QString& key, const QString& value);
    // Saves a record directly into the cash documents.
    bool saveDocument(const QString& type, const QJsonObject& data);

private:
    // A new driver, initialised against the running fiscal service.
    bool createDriver();
    // The fiscal model over the driver, the login and the store; starts the
    // driver.
    void createModel();

    int transferTimeout = 3000;
    // Bodies of the journal lines of one event ("request" or "reply") on
    // the path of a method.
    QList<QJsonObject> posJournalBodies(const QString& event, const QString& method) const;
};
