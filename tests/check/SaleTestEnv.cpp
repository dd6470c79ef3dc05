#include "SaleTestEnv.h"

#include "EmulatorClients.h"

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

bool DalvexControl::open(quint16 port)
{
    EventWait w;
    w.finishOn(&m_socket, &QWebSocket::connected);
    m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/control").arg(port)));
    return w.wait(5000) && m_socket.state() == QAbstractSocket::ConnectedState;
}

QJsonObject DalvexControl::command(const QJsonObject& cmd)
{
    QJsonObject reply;
    EventWait w;
    QObject ctx;
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &ctx, [&](const QString& t) {
        reply = QJsonDocument::fromJson(t.toUtf8()).object();
        w.finish();
    });
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(cmd).toJson(QJsonDocument::Compact)));
    w.wait(5000);
    return reply;
}

bool DalvexControl::queue(const QJsonArray& faults)
{
    return command({{"Command", "queue"}, {"Faults", faults}}).value("Status") == "OK";
}

SaleTestEnv::SaleTestEnv()
{
    TestSupport::resetHome();
    storeJournal = TestSupport::testHome() + QStringLiteral("/dalvex.jsonl");
    posJournal = TestSupport::testHome() + QStringLiteral("/orvelpos.jsonl");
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
        QStringList{QStringLiteral("--seed"), TestSupport::sourceDir() + QStringLiteral("/samples/shop.json"),
                    QStringLiteral("--journal"), storeJournal});
    if (!store->start()) {
        failure = QStringLiteral("dalvex-emulator did not start: ") + QString::fromUtf8(store->errorOutput());
        return false;
    }
    if (!storeControl.open(store->port())) {
        failure = QStringLiteral("no control channel to the data store");
        return false;
    }
    if (withFiscal) {
        pos = std::make_unique<TestSupport::EmulatorProcess>(QStringLiteral("orvelpos-emulator"),
                                                             QStringList{QStringLiteral("--journal"), posJournal});
        if (!pos->start()) {
            failure = QStringLiteral("orvelpos-emulator did not start: ") + QString::fromUtf8(pos->errorOutput());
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
    if (roleFlag == 0) {
        login->lock();
        return;
    }
    login->setAppUser(user(QStringLiteral("Иванова Анна"), roleFlag));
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
    for (const QJsonObject& line : readJsonLines(storeJournal)) {
        if (line.value(QStringLiteral("Event")).toString() != QLatin1String("request"))
            continue;
        const QJsonObject request = line.value(QStringLiteral("Request")).toObject();
        if (request.value(QStringLiteral("Action")).toString() == action)
            result.append(request);
    }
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
