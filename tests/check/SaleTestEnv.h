#pragma once

#include <memory>

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "EmulatorClients.h"
#include "FakeLogin.h"
#include "FiscalOrvelPos.h"
#include "Goods.h"
#include "ModelFiscal.h"
#include "ModuleLogin.h"
#include "Storage.h"
#include "TestSupport.h"
#include "User.h"
#include "WsRequester.h" // complete type for Storage::requester()

// The sample shop in the data-store emulator (and, when asked, the fiscal
// service), a real data-store module, a real fiscal driver and fiscal model,
// and a logged-in cashier: what the sale models are built on. Both services
// keep a journal (TestSupport::EmulatorProcess::journal).
class SaleTestEnv
{
public:
    SaleTestEnv();
    ~SaleTestEnv();

    // Starts the data store with the sample shop; withFiscal also starts the
    // fiscal service with its driver and the fiscal model. False with a
    // reason in `failure`.
    bool start(bool withFiscal);
    QString failure;

    // Drops the program's objects (model, driver, data-store module, login)
    // and builds them again against the same running services.
    bool restartProgramObjects();

    std::unique_ptr<TestSupport::EmulatorProcess> store;
    std::unique_ptr<TestSupport::EmulatorProcess> pos;
    std::unique_ptr<FiscalOrvelPos> driver;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<FakeLogin> login;
    std::unique_ptr<ModelFiscal> fiscal;
    DalvexControl storeControl;

    static Orvel::User user(const QString& name, int roleFlag);
    // Logs in a user with these roles (Orvel::User::RoleCashier, ...); 0
    // logs everybody out.
    void logIn(int roleFlag);

    // Goods of the sample shop as stored, by barcode or by vendor code.
    static Orvel::Goods shopGoods(const QString& barcode);
    static Orvel::Goods shopGoodsByVendorCode(const QString& vendorCode);
    static QJsonObject shopRecord(const QString& collection, const QString& key, const QString& value);
    // The sales group of that name in the sample shop.
    static QString shopSalesGroupId(const QString& name);

    // The requests the data store received with that "Action", in order.
    QList<QJsonObject> storeRequests(const QString& action) const;
    // The stored record of a collection with this "Id" (empty when none).
    QJsonObject storedRecord(const QString& collection, const QString& id);
    // Queues a fault in the fiscal service.
    bool queuePosFault(const QJsonObject& fault);

private:
    bool startProgramObjects();
    bool withFiscal = false;
};
