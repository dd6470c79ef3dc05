#include "SaleTestEnv.h"

#include <QJsonDocument>

#include "EventWait.h"
#include "FindOptions.h"
#include "FiscalOrvelPosKeys.h"
#include "OrvelKeys.h"

namespace {

QJsonObject sampleShop()
{
    static const QJsonObject shop =
        QJsonDocument::fromJson(TestSupport::readFile(TestSupport::sourceDir() + QStringLiteral("/samples/shop.json")))
            .object();
    return shop;
}

} // namespace

SaleTestEnv::SaleTestEnv()
{
    TestSupport::resetHome();
}

SaleTestEnv::~SaleTestEnv()
{
    fiscal.reset();
    if (storage)
        storage->onClose();
    storage.reset();
    driver.reset();
    login.reset();
    pos.reset();
    store.reset();
}

bool SaleTestEnv::start(bool fiscalToo)
{
    withFiscal = fiscalToo;
    store = std::make_unique<TestSupport::EmulatorProcess>(
        QStringLiteral("dalvex-emulator"),
        QStringList{QStringLiteral("--seed"), TestSupport::sourceDir() + QStringLiteral("/samples/shop.json")});
    store->withJournal();
    if (!store->start()) {
        failure = store->startError();
        return false;
    }
    if (!storeControl.open(store->port())) {
        failure = QStringLiteral("no control channel to the data store");
        return false;
    }
    if (withFiscal) {
        pos = std::make_unique<TestSupport::EmulatorProcess>(QStringLiteral("orvelpos-emulator"));
        pos->withJournal();
        if (!pos->start()) {
            failure = pos->startError();
            return false;
        }
    }
    return startProgramObjects();
}

bool SaleTestEnv::startProgramObjects()
{
    QString serial;
    if (withFiscal) {
        driver = std::make_unique<FiscalOrvelPos>();
        const QJsonObject posSettings{{OrvelPos::Setting::Host, QStringLiteral("127.0.0.1")},
                                      {OrvelPos::Setting::Port, int(pos->port())},
                                      {OrvelPos::Setting::TransferTimeout, 3000}};
        if (!driver->init(posSettings)) {
            failure = QStringLiteral("driver init: ") + driver->errorString();
            return false;
        }
        serial = driver->getSerialId();
    }

    storage = std::make_unique<Storage>();
    const QJsonObject storeSettings{{QStringLiteral("Server"), QStringLiteral("127.0.0.1:%1").arg(store->port())},
                                    {QStringLiteral("ReplyTimeout"), 5000}};
    if (!storage->init(storeSettings)) {
        failure = QStringLiteral("storage init: ") + storage->errorString();
        return false;
    }
    if (!storage->connectToServer(serial, QString(), QStringLiteral("cashbox"))) {
        failure = QStringLiteral("storage connect: ") + storage->errorString();
        return false;
    }

    login = std::make_unique<FakeLogin>();
    logIn(Orvel::User::RoleCashier);

    if (withFiscal) {
        driver->storage = storage.get();
        fiscal = std::make_unique<ModelFiscal>(driver.get(), login.get(), storage.get());
        driver->start();
        if (driver->getSerialId().isEmpty()) {
            failure = QStringLiteral("the fiscal driver reports no serial number");
            return false;
        }
    }
    return true;
}

bool SaleTestEnv::restartProgramObjects()
{
    fiscal.reset();
    if (storage)
        storage->onClose();
    storage.reset();
    driver.reset();
    login.reset();
    return startProgramObjects();
}

Orvel::User SaleTestEnv::user(const QString& name, int roleFlag)
{
    return Orvel::User(QJsonObject{{Orvel::Keys::Catalog::Name, name}, {Orvel::Keys::User::RoleFlag, roleFlag}});
}

void SaleTestEnv::logIn(int roleFlag)
{
    if (roleFlag == 0)
        login->lock();
    else
        login->logIn(user(QStringLiteral("Иванова Анна"), roleFlag));
}

QJsonObject SaleTestEnv::shopRecord(const QString& collection, const QString& key, const QString& value)
{
    for (const QJsonValue& v : sampleShop().value(collection).toArray()) {
        if (v.toObject().value(key).toString() == value)
            return v.toObject();
    }
    return QJsonObject();
}

Orvel::Goods SaleTestEnv::shopGoods(const QString& barcode)
{
    return Orvel::Goods(shopRecord(QStringLiteral("Goods"), QStringLiteral("Barcode"), barcode));
}

Orvel::Goods SaleTestEnv::shopGoodsByVendorCode(const QString& vendorCode)
{
    return Orvel::Goods(shopRecord(QStringLiteral("Goods"), QStringLiteral("VendorCode"), vendorCode));
}

QString SaleTestEnv::shopSalesGroupId(const QString& name)
{
    return shopRecord(QStringLiteral("SalesGroup"), QStringLiteral("Name"), name).value("Id").toString();
}

QList<QJsonObject> SaleTestEnv::storeRequests(const QString& action) const
{
    QList<QJsonObject> result;
    const QJsonObject fields{{QStringLiteral("Request"), QJsonObject{{QStringLiteral("Action"), action}}}};
    for (const QJsonObject& entry : store->journal(QStringLiteral("request"), fields))
        result.append(entry.value(QStringLiteral("Request")).toObject());
    return result;
}

QJsonObject SaleTestEnv::storedRecord(const QString& collection, const QString& id)
{
    FindOptions o;
    o.type = collection;
    o.conditions.append(FindCondition(Orvel::Keys::DataObject::Id, FindCondition::Eq, id));
    const QJsonArray records = storage->find(o).data.toArray();
    return records.isEmpty() ? QJsonObject() : records.first().toObject();
}

bool SaleTestEnv::queuePosFault(const QJsonObject& fault)
{
    return OrvelPosControl(pos->port()).queue(fault);
}
