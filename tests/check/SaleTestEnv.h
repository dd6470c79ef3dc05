#pragma once

#include <memory>

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "Auth.h"
#include "DataStoreFixture.h"
#include "EmulatorClients.h"
#include "FiscalOrvelPos.h"
#include "Goods.h"
#include "ModelCheck.h"
#include "ModelFiscal.h"
#include "TestSupport.h"
#include "User.h"

// What the sale models are built on: the sample shop in the data-store
// emulator with a real data-store module and a real authentication module
// (TestSupport::DataStoreFixture), and, when asked, the fiscal-service
// emulator with a real fiscal driver and fiscal model. Both services keep a
// journal.
class SaleTestEnv
{
public:
    SaleTestEnv();
    ~SaleTestEnv();

    // Starts the data store with the sample shop; withFiscal also starts the
    // fiscal service with its driver and the fiscal model. A cashier of the
    // sample shop is logged in. False with a reason in `failure`.
    bool start(bool withFiscal);
    QString failure;
    // How long the fiscal driver waits for a reply (set before start()).
    int posTransferTimeoutMs = 3000;
    // More settings of the fiscal driver (set before start()).
    QJsonObject posSettings;

    // start(true), then the register ready for a sale: its shift open with
    // `cash` in the drawer, a cashier logged in, and the fiscal journal read
    // from here on. False with a reason in `failure`.
    bool startForSale(double cash);

    // Drops the program's objects (fiscal model, driver, data-store module)
    // and builds them again against the same running services, as a restart
    // of the program does.
    bool restartProgramObjects();

    TestSupport::DataStoreFixture store;
    std::unique_ptr<TestSupport::EmulatorProcess> pos;
    std::unique_ptr<FiscalOrvelPos> driver;
    std::unique_ptr<ModelFiscal> fiscal;

    Storage* storage() const { return store.storage(); }
    Auth* login() { return &store.auth(); }
    DalvexControl& storeControl() { return store.control(); }

    static Orvel::User user(const QString& name, int roleFlag);
    // Logs in the sample shop's user with exactly these role bits
    // (Orvel::User::RoleCashier, ...); 0 logs everybody out.
    bool logIn(int roleFlag) { return store.logIn(roleFlag); }

    // Goods of the sample shop as stored, by barcode or by vendor code.
    static Orvel::Goods shopGoods(const QString& barcode);
    static Orvel::Goods shopGoodsByVendorCode(const QString& vendorCode);
    static QJsonObject shopRecord(const QString& collection, const QString& key, const QString& value);
    // A user of the sample shop as the users' list hands him to the QML.
    static Orvel::User shopUser(const QString& name);
    // A pre-check holding these goods of the sample shop, one of each.
    static Orvel::PredCheck preCheckOf(const QStringList& barcodes);
    // The sales group of that name in the sample shop.
    static QString shopSalesGroupId(const QString& name);

    // The requests the data store received with that "Action", in order.
    QList<QJsonObject> storeRequests(const QString& action) const { return store.requests(action); }
    // The stored check, or pre-check, with this "Id" (empty when none).
    QJsonObject storedCheck(const QString& id) { return store.stored("Check", id, "CashDocuments"); }
    QJsonObject storedPredCheck(const QString& id) { return store.stored("PredCheck", id); }
    // The fiscal service's control channel.
    OrvelPosControl posControl() const { return OrvelPosControl(pos->port()); }
    // Queues a fault in the fiscal service.
    bool queuePosFault(const QJsonObject& fault);
    // What the fiscal service journalled as registered for the check with
    // that "Id" (since the last forgetJournal()).
    QList<QJsonObject> registered(const QString& id) const;

    // A check model on the program's objects, with no settings, as the
    // module set builds it.
    std::unique_ptr<ModelCheck> newCheckModel(ModuleDisplay* display = nullptr);

    // "type:sum:description" of each payment of a check, in order.
    static QStringList paymentsOf(const QJsonArray& payments);

private:
    bool startProgramObjects();
    bool withFiscal = false;
};
