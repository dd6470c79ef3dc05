#include "FormServices.h"

#include "Auth.h"
#include "EmulatorClients.h"
#include "FindOptions.h"
#include "FiscalOrvelPos.h"
#include "FiscalOrvelPosKeys.h"
#include "FormTest.h"
#include "ModelFiscal.h"
#include "StateobjectInformation.h"
#include "Storage.h"
#include "WsRequester.h" // complete type for Storage's link

#include <QCoreApplication>
#include <QJsonArray>

namespace FormTest {

Services::Services() : Services(Options()) {}

Services::Services(const Options& opts) : options(opts) {}

Services::~Services()
{
    // Users of a module go before the module.
    information.reset();
    fiscal.reset();
    auth.reset();
    driver.reset();
    if (storage)
        storage->onClose();
    storage.reset();
    m_storeControl.reset();
    pos.reset();
    store.reset();
}

bool Services::start(QString& failure)
{
    const QString seed =
        options.seedFile.isEmpty() ? TestSupport::sourceDir() + QStringLiteral("/samples/shop.json") : options.seedFile;
    store = std::make_unique<TestSupport::EmulatorProcess>(QStringLiteral("dalvex-emulator"),
                                                           QStringList{QStringLiteral("--seed"), seed});
    store->withJournal(QStringLiteral("dalvex.jsonl"));
    if (!store->start()) {
        failure = QStringLiteral("dalvex-emulator did not start: ") + store->startError();
        return false;
    }
    storeJournal = store->journalPath();

    if (options.fiscal) {
        pos = std::make_unique<TestSupport::EmulatorProcess>(QStringLiteral("orvelpos-emulator"));
        pos->withJournal(QStringLiteral("orvelpos.jsonl"));
        if (!pos->start()) {
            failure = QStringLiteral("orvelpos-emulator did not start: ") + pos->startError();
            return false;
        }
        posJournal = pos->journalPath();
        driver = std::make_unique<FiscalOrvelPos>();
        const QJsonObject posSettings{{OrvelPos::Setting::Host, QStringLiteral("127.0.0.1")},
                                      {OrvelPos::Setting::Port, int(pos->port())},
                                      {OrvelPos::Setting::TransferTimeout, 3000}};
        if (!driver->init(posSettings)) {
            failure = QStringLiteral("fiscal driver init: ") + driver->errorString();
            return false;
        }
    }

    storage = std::make_unique<Storage>();
    const QJsonObject storeSettings{{QStringLiteral("Server"), QStringLiteral("127.0.0.1:%1").arg(store->port())}};
    if (!storage->init(storeSettings)) {
        failure = QStringLiteral("storage init: ") + storage->errorString();
        return false;
    }
    const QString serialId = driver ? driver->getSerialId() : QStringLiteral("FORMTEST");
    if (!storage->connectToServer(serialId, QString(), QStringLiteral("cashbox"))) {
        failure = QStringLiteral("storage connect: ") + storage->errorString();
        return false;
    }

    auth = std::make_unique<Auth>(QCoreApplication::instance());
    auth->init(options.application);

    if (driver) {
        driver->storage = storage.get();
        fiscal = std::make_unique<ModelFiscal>(driver.get(), auth.get(), storage.get());
        // As the module set wires them: every change of user reaches the
        // fiscal model.
        QObject::connect(auth.get(), SIGNAL(sgnSetUser(QString, QString)), fiscal.get(),
                         SLOT(slotSetUser(QString, QString)));
        driver->start();
    }

    information = std::make_unique<StateobjectInformation>(options.application, storage.get());
    return true;
}

void Services::publishTo(Setup& setup)
{
    setup.publish(QStringLiteral("soInformation"), information.get());
    setup.publish(QStringLiteral("plgAuth"), auth.get());
    if (fiscal)
        setup.publish(QStringLiteral("fm"), fiscal.get());
}

QList<QJsonObject> Services::storeRequests(const QString& action) const
{
    QList<QJsonObject> result;
    if (!store)
        return result;
    const QJsonObject fields{{QStringLiteral("Request"), QJsonObject{{QStringLiteral("Action"), action}}}};
    for (const QJsonObject& entry : store->journal(QStringLiteral("request"), fields))
        result.append(entry.value(QStringLiteral("Request")).toObject());
    return result;
}

DalvexControl& Services::storeControl()
{
    if (!m_storeControl)
        m_storeControl = std::make_unique<DalvexControl>(store ? store->port() : 0);
    return *m_storeControl;
}

QList<QJsonObject> Services::stored(const QString& collection, const QString& type)
{
    FindOptions query;
    query.type = type;
    query.dataKind = collection;
    const StorageResult result = storage->find(query);
    QList<QJsonObject> records;
    for (const QJsonValue& value : result.data.toArray())
        records.append(value.toObject());
    return records;
}

} // namespace FormTest
