/*
 * Brings up a working fiscal model for tests out of two emulators, a real driver and a fake login.
 * start() builds the parts in the order they depend on each other, and the first step that fails
 * leaves its reason in failure. recreateFiscal() replaces just the driver and the model, while
 * both emulators keep running. The other methods read back what happened, from the service's
 * journal or from the store.
 */
#include "ModelTestEnv.h"

#include "FiscalOrvelPosKeys.h"
#include "OrvelKeys.h"

ModelTestEnv::ModelTestEnv() = default;

ModelTestEnv::~ModelTestEnv()
{
    // The model was given plain pointers to the driver and the login, so it has to go before both.
    model.reset();
    driver.reset();
    login.reset();
    pos.reset();
    // The fixture closes the data-store link and stops its emulator.
}

bool ModelTestEnv::start(int transferTimeoutMs)
{
    transferTimeout = transferTimeoutMs;
    if (!store.startEmulator()) {
        failure = store.failure();
        return false;
    }
    pos = std::make_unique<TestSupport::EmulatorProcess>(QStringLiteral("orvelpos-emulator"));
    pos->withJournal();
    if (!pos->start()) {
        failure = pos->startError();
        return false;
    }

    login = std::make_unique<FakeLogin>();
    cashier = Orvel::User(QJsonObject{{Orvel::Keys::Catalog::Name, QStringLiteral("Петрова А.")},
                                      {Orvel::Keys::User::RoleFlag, int(Orvel::User::RoleCashier)}});
    login->logIn(cashier);

    // The store is opened under the register's serial number, which the
    // driver learns from the service.
    if (!createDriver())
        return false;
    if (!store.connect(driver->getSerialId())) {
        failure = store.failure();
        return false;
    }
    createModel();
    return true;
}

bool ModelTestEnv::recreateFiscal()
{
    // createDriver() destroys the old driver when it assigns the new one, so the model pointing at
    // it must be gone by then.
    model.reset();
    if (!createDriver())
        return false;
    createModel();
    return true;
}

bool ModelTestEnv::createDriver()
{
    driver = std::make_unique<FiscalOrvelPos>();
    const QJsonObject posSettings{{OrvelPos::Setting::Host, QStringLiteral("127.0.0.1")},
                                  {OrvelPos::Setting::Port, int(pos->port())},
                                  {OrvelPos::Setting::TransferTimeout, transferTimeout}};
    if (!driver->init(posSettings)) {
        failure = QStringLiteral("driver init: ") + driver->errorString();
        return false;
    }
    return true;
}

void ModelTestEnv::createModel()
{
    driver->storage = storage();
    model = std::make_unique<ModelFiscal>(driver.get(), login.get(), storage());
    // Started last, once the driver has its storage and the model exists.
    driver->start();
}

QList<QJsonObject> ModelTestEnv::posJournalBodies(const QString& event, const QString& method) const
{
    QList<QJsonObject> result;
    for (const QJsonObject& line : pos->journal(event, {{QStringLiteral("Path"), QLatin1Char('/') + method}}))
        result.append(line.value(QStringLiteral("Body")).toObject());
    return result;
}

QList<QJsonObject> ModelTestEnv::posRequests(const QString& method) const
{
    return posJournalBodies(QStringLiteral("request"), method);
}

QList<QJsonObject> ModelTestEnv::posReplies(const QString& method) const
{
    return posJournalBodies(QStringLiteral("reply"), method);
}

QList<QJsonObject> ModelTestEnv::posRegistrations(const QString& method) const
{
    // These are whole journal lines, not just their "Body" as in posRequests() and posReplies().
    return pos->journal(QStringLiteral("registered"), {{QStringLiteral("Path"), QLatin1Char('/') + method}});
}

QList<QJsonObject> ModelTestEnv::storedDocuments(const QString& type)
{
    return store.storedAll(type, Orvel::Keys::Document::CollectionName);
}

QJsonObject ModelTestEnv::storedDocument(const QString& type, const QString& key, const QString& value)
{
    for (const QJsonObject& document : storedDocuments(type)) {
        // The first match wins. A value that is not a string reads as "", so a numeric key cannot
        // be found by its digits.
        if (document.value(key).toString() == value)
            return document;
    }
    return QJsonObject();
}

bool ModelTestEnv::saveDocument(const QString& type, const QJsonObject& data)
{
    return storage()->save(Orvel::Keys::Document::CollectionName, type, data).isOk();
}
