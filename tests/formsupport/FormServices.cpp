#include "FormServices.h"

#include "Auth.h"
#include "EmulatorClients.h"
#include "FiscalOrvelPos.h"
#include "FiscalOrvelPosKeys.h"
#include "FormTest.h"
#include "ModelFiscal.h"
#include "StateobjectInformation.h"
#include "Storage.h"

namespace FormTest {

Services::Services() : Services(Options()) {}

Services::Services(const Options& opts) : options(opts) {}

Services::~Services()
{
    // Users of a module go before the module.
    information.reset();
    fiscal.reset();
    driver.reset();
    pos.reset();
    store.reset();
}

bool Services::start(QString& failure)
{
    store = std::make_unique<TestSupport::DataStoreFixture>();
    if (options.seedFile.isEmpty())
        store->withSampleShop();
    else
        store->withSeedFile(options.seedFile);
    if (!store->startEmulator()) {
        failure = store->failure();
        return false;
    }

    // The data store knows the cash box by the fiscal register's serial
    // number, so the fiscal part comes first, as in the program.
    QString serialId = QStringLiteral("FORMTEST");
    if (options.fiscal) {
        pos = std::make_unique<TestSupport::EmulatorProcess>(QStringLiteral("orvelpos-emulator"), options.fiscalArgs);
        pos->withJournal(QStringLiteral("orvelpos.jsonl"));
        if (!pos->start()) {
            failure = QStringLiteral("orvelpos-emulator did not start: ") + pos->startError();
            return false;
        }
        driver = std::make_unique<FiscalOrvelPos>();
        QJsonObject posSettings = options.fiscalSettings;
        posSettings.insert(OrvelPos::Setting::Host, QStringLiteral("127.0.0.1"));
        posSettings.insert(OrvelPos::Setting::Port, int(pos->port()));
        posSettings.insert(OrvelPos::Setting::TransferTimeout, 3000);
        if (!driver->init(posSettings)) {
            failure = QStringLiteral("fiscal driver init: ") + driver->errorString();
            return false;
        }
        serialId = driver->getSerialId();
    }

    if (!store->connect(serialId)) {
        failure = store->failure();
        return false;
    }

    store->auth().init(options.application);

    if (driver) {
        driver->storage = store->storage();
        fiscal = std::make_unique<ModelFiscal>(driver.get(), &store->auth(), store->storage());
        // As the module set wires them: every change of user reaches the
        // fiscal model.
        QObject::connect(&store->auth(), SIGNAL(sgnSetUser(QString, QString)), fiscal.get(),
                         SLOT(slotSetUser(QString, QString)));
        driver->start();
    }

    information = std::make_unique<StateobjectInformation>(options.application, store->storage());
    return true;
}

void Services::publishTo(Setup& setup)
{
    setup.publish(QStringLiteral("soInformation"), information.get());
    setup.publish(QStringLiteral("plgAuth"), auth());
    if (fiscal)
        setup.publish(QStringLiteral("fm"), fiscal.get());
}

Storage* Services::storage() const
{
    return store ? store->storage() : nullptr;
}

Auth* Services::auth() const
{
    return store ? &store->auth() : nullptr;
}

bool Services::login(const QString& name)
{
    if (!store)
        return false;
    for (const Orvel::User& user : storage()->loadUsers()) {
        if (user.Name == name) {
            auth()->setAppUser(user);
            return true;
        }
    }
    return false;
}

QJsonObject Services::storedRecord(const QString& collection, const QString& type, const QString& id)
{
    for (const QJsonObject& record : stored(collection, type)) {
        if (record.value(QStringLiteral("Id")).toString() == id)
            return record;
    }
    return QJsonObject();
}

QList<QJsonObject> Services::storeRequests(const QString& action) const
{
    return store ? store->requests(action) : QList<QJsonObject>();
}

QList<QJsonObject> Services::stored(const QString& collection, const QString& type)
{
    if (!store)
        return QList<QJsonObject>();
    return store->storedAll(type.isEmpty() ? collection : type, collection);
}

DalvexControl& Services::storeControl()
{
    return store->control();
}

} // namespace FormTest
