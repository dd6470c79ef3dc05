/*
 * Starts an emulated data store and, if asked for, an emulated fiscal register, then builds the
 * real modules on top of them and publishes these to the form under test. start() runs in a fixed
 * order: store emulator, register emulator and driver, store connection with the driver's serial
 * number, authentication, fiscal model, then publishing. The lookups read back what the store
 * emulator holds, so a test can compare it with the state in memory. ServicesSetup keeps one such
 * set per suite, and the free functions at the end fill a check model with goods.
 */
#include "FormServices.h"

#include "Auth.h"
#include "Check.h"
#include "EmulatorClients.h"
#include "FiscalOrvelPos.h"
#include "FiscalOrvelPosKeys.h"
#include "FormTest.h"
#include "Goods.h"
#include "ModelCheck.h"
#include "ModelFiscal.h"
#include "OrvelDataModel.h"
#include "OrvelKeys.h"
#include "StateobjectInformation.h"
#include "Storage.h"

#include <QJsonDocument>

namespace FormTest {

Services::Options Services::Options::shiftOpen()
{
    Options options;
    options.openShift = true;
    return options;
}

Services::Services() : Services(Options()) {}

Services::Services(const Options& opts) : options(opts) {}

Services::~Services()
{
    // Users of a module go before the module.
    information.reset();
    // The fiscal model holds plain pointers to the driver and to the store's authentication and
    // storage, and the driver holds one to the storage, so the store goes last.
    fiscal.reset();
    driver.reset();
    pos.reset();
    store.reset();
}

// On the first step that fails it returns false with the reason in failure. Whatever was already
// started stays in the members until the destructor, and nothing has been published yet.
bool Services::start(Setup& setup, QString& failure)
{
    Orvel::registerMetaTypes();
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
        QStringList posArgs = options.fiscalArgs;
        if (!options.fiscalState.isEmpty()) {
            const QString statePath = TestSupport::testHome() + QStringLiteral("/orvelpos-state.json");
            if (!TestSupport::writeFile(statePath, QJsonDocument(options.fiscalState).toJson())) {
                failure = QStringLiteral("cannot write the register state ") + statePath;
                return false;
            }
            posArgs << QStringLiteral("--state") << statePath;
        }
        pos = std::make_unique<TestSupport::EmulatorProcess>(QStringLiteral("orvelpos-emulator"), posArgs);
        pos->withJournal(QStringLiteral("orvelpos.jsonl"));
        if (!pos->start()) {
            failure = QStringLiteral("orvelpos-emulator did not start: ") + pos->startError();
            return false;
        }
        driver = std::make_unique<FiscalOrvelPos>();
        // A copy of the caller's settings. The three inserts replace equal keys in it, so a test
        // cannot redirect the driver away from the emulator started here; its port is read only
        // once it runs.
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

    // Without the fiscal option there is no driver: the store is connected as FORMTEST, openShift
    // has no effect and "fm" stays unpublished.
    if (driver) {
        driver->storage = store->storage();
        fiscal = std::make_unique<ModelFiscal>(driver.get(), &store->auth(), store->storage());
        // As the module set wires them: every change of user reaches the
        // fiscal model.
        QObject::connect(&store->auth(), SIGNAL(sgnSetUser(QString, QString)), fiscal.get(),
                         SLOT(slotSetUser(QString, QString)));
        driver->start();
        if (options.openShift && !fiscal->openShift()) {
            failure = QStringLiteral("the shift did not open: ") + fiscal->getLastError();
            return false;
        }
    }

    information = std::make_unique<StateobjectInformation>(options.application, store->storage());
    publishTo(setup);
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

// Takes the first user whose name matches exactly and asks for no password. An unknown name
// returns false and leaves the current user as it was.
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

// An empty type means the type is named like the collection: ("x", "", "7") asks the store for
// type "x", id "7" in collection "x".
QJsonObject Services::storedRecord(const QString& collection, const QString& type, const QString& id)
{
    if (!store)
        return QJsonObject();
    return store->stored(type.isEmpty() ? collection : type, id, collection);
}

QVariantMap Services::checkJson(const ModelCheck& model)
{
    return model.check() ? model.check()->toJson(false).toVariantMap() : QVariantMap();
}

QVariantMap Services::storedCheck(const ModelCheck& model)
{
    if (!model.check())
        return QVariantMap();
    return storedRecord(Orvel::Keys::Check::CollectionName, Orvel::Keys::Check::TypeName, model.check()->Id)
        .toVariantMap();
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

// Needs the store that start() creates; unlike the lookups above, it has no empty answer to fall
// back on.
DalvexControl& Services::storeControl()
{
    return store->control();
}

bool ServicesSetup::login(const QString& name)
{
    return m_services && m_services->login(name);
}

void ServicesSetup::lock()
{
    if (m_services)
        m_services->auth()->lock();
}

bool ServicesSetup::failNextStoreRequest(const QString& message)
{
    return m_services && m_services->storeControl().failNextRequest(message);
}

// An override must first destroy its own objects that use these services, then call this one.
void ServicesSetup::tearDown()
{
    m_services.reset();
}

// Replacing m_services destroys an earlier set before the new one starts.
bool ServicesSetup::startServices(const Services::Options& options, QString& failure)
{
    m_services = std::make_unique<Services>(options);
    return m_services->start(*this, failure);
}

void addGoods(ModelCheck& model, const QString& name, const QString& barcode, double price, double quantity)
{
    Orvel::Goods goods;
    goods.Name = name;
    goods.Barcode = barcode;
    goods.Price = price;
    model.sltAddGoods(goods, quantity);
}

bool newMilkCheck(ModelCheck& model, double price, double quantity)
{
    // An open check that has lines is paid in full first, otherwise the milk would join them. An
    // open check without lines is simply used. After newMilkCheck(model, 1.5, 2) the check holds
    // one line of 2 at 1.5.
    if (model.getCheckIsOpen() && model.getLinesCount() > 0 &&
        !model.doPayment(model.getTotalValue(), 0, 0, 0, true, false))
        return false;
    addGoods(model, QStringLiteral("Молоко 3,2%"), QStringLiteral("4810000000460"), price, quantity);
    return model.getCheckIsOpen() && model.getLinesCount() == 1;
}

} // namespace FormTest
