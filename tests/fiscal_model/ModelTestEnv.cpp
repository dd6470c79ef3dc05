/*
 * Runs two emulator processes, connects the storage module and the fiscal driver to their ports
 * and builds the fiscal model on top, then lets a test look at the result from both sides. start()
 * has to succeed before the calls that talk to the services, since they use the processes, storage
 * and driver it creates. The journal queries reread a file of JSON lines on each call and filter
 * it, so their results grow as a test goes on. Stored documents are read through the storage
 * module instead, and faults and state go through control requests to the fiscal service.
 */
#include "ModelTestEnv.h"

#include "EmulatorClients.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "EventWait.h"
#include "FindOptions.h"
#include "FiscalOrvelPosKeys.h"
#include "OrvelKeys.h"

ModelTestEnv::ModelTestEnv()
{
    // Has to come first, because both journal paths lie under this home.
    TestSupport::resetHome();
    posJournal = TestSupport::testHome() + QStringLiteral("/orvelpos.jsonl");
    storeJournal = TestSupport::testHome() + QStringLiteral("/dalvex.jsonl");
}

ModelTestEnv::~ModelTestEnv()
{
    // The model holds raw pointers to the driver, the login and the storage, so it goes first. The
    // storage is closed while its service still runs, and the processes stop last. The null check
    // covers a start() that failed before the storage was made.
    model.reset();
    if (storage)
        storage->onClose();
    storage.reset();
    driver.reset();
    login.reset();
    store.reset();
    pos.reset();
}

bool ModelTestEnv::start(int transferTimeoutMs)
{
    transferTimeout = transferTimeoutMs;
    pos = std::make_unique<TestSupport::EmulatorProcess>(QStringLiteral("orvelpos-emulator"),
                                                         QStringList{QStringLiteral("--journal"), posJournal});
    if (!pos->start()) {
        failure = QStringLiteral("orvelpos-emulator did not start: ") + QString::fromUtf8(pos->errorOutput());
        return false;
    }
    store = std::make_unique<TestSupport::EmulatorProcess>(QStringLiteral("dalvex-emulator"),
                                                           QStringList{QStringLiteral("--journal"), storeJournal});
    if (!store->start()) {
        failure = QStringLiteral("dalvex-emulator did not start: ") + QString::fromUtf8(store->errorOutput());
        return false;
    }

    storage = std::make_unique<Storage>();
    // The port can be asked for only once the emulator is running, so the address is built here
    // and not in the constructor.
    const QJsonObject storeSettings{{QStringLiteral("Server"), QStringLiteral("127.0.0.1:%1").arg(store->port())}};
    if (!storage->init(storeSettings)) {
        failure = QStringLiteral("storage init: ") + storage->errorString();
        return false;
    }
    login = std::make_unique<FakeLogin>();
    cashier = Orvel::User(QJsonObject{{Orvel::Keys::Catalog::Name, QStringLiteral("Петрова А.")},
                                      {Orvel::Keys::User::RoleFlag, int(Orvel::User::RoleCashier)}});
    login->setAppUser(cashier);

    // Must precede the connection: the store is opened under the serial id of the register, which
    // only the driver can give.
    if (!recreateFiscal())
        return false;
    if (!storage->connectToServer(driver->getSerialId(), QString(), QStringLiteral("cashbox"))) {
        failure = QStringLiteral("storage connect: ") + storage->errorString();
        return false;
    }
    return true;
}

bool ModelTestEnv::recreateFiscal()
{
    // The old model points at the old driver, so it has to go before the driver is replaced. If
    // init() then fails, the environment is left without a model.
    model.reset();
    driver = std::make_unique<FiscalOrvelPos>();
    const QJsonObject posSettings{{OrvelPos::Setting::Host, QStringLiteral("127.0.0.1")},
                                  {OrvelPos::Setting::Port, int(pos->port())},
                                  {OrvelPos::Setting::TransferTimeout, transferTimeout}};
    if (!driver->init(posSettings)) {
        failure = QStringLiteral("driver init: ") + driver->errorString();
        return false;
    }
    driver->storage = storage.get();
    model = std::make_unique<ModelFiscal>(driver.get(), login.get(), storage.get());
    // Started last, when the driver has its storage and the model has been built around it.
    driver->start();
    return true;
}

QJsonObject ModelTestEnv::posControl(const QJsonObject& command)
{
    return OrvelPosControl(pos->port()).command(command);
}

bool ModelTestEnv::queuePosFault(const QJsonObject& fault)
{
    const QJsonObject reply = posControl(
        {{QStringLiteral("Command"), QStringLiteral("queue")}, {QStringLiteral("Faults"), QJsonArray{fault}}});
    // A reply without a status counts as -1, so a fault is reported as queued only when the
    // service confirmed it with 0.
    return reply.value(QStringLiteral("Status")).toInt(-1) == 0;
}

QJsonObject ModelTestEnv::posState()
{
    return posControl({{QStringLiteral("Command"), QStringLiteral("state")}}).value(QStringLiteral("State")).toObject();
}

QList<QJsonObject> ModelTestEnv::posJournalBodies(const QString& event, const QString& method) const
{
    QList<QJsonObject> result;
    // The path must equal a slash plus the whole method name, so a method with a longer name is
    // not picked up.
    for (const QJsonObject& line : readJsonLines(posJournal)) {
        if (line.value(QStringLiteral("Event")).toString() == event &&
            line.value(QStringLiteral("Path")).toString() == QLatin1Char('/') + method)
            result.append(line.value(QStringLiteral("Body")).toObject());
    }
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

// Returns whole journal lines and not just their bodies, unlike the request and reply queries.
QList<QJsonObject> ModelTestEnv::posRegistrations(const QString& method) const
{
    QList<QJsonObject> result;
    for (const QJsonObject& line : readJsonLines(posJournal)) {
        if (line.value(QStringLiteral("Event")).toString() == QLatin1String("registered") &&
            line.value(QStringLiteral("Path")).toString() == QLatin1Char('/') + method)
            result.append(line);
    }
    return result;
}

QList<QJsonObject> ModelTestEnv::storeRequests(const QString& action) const
{
    QList<QJsonObject> result;
    for (const QJsonObject& line : readJsonLines(storeJournal)) {
        if (line.value(QStringLiteral("Event")).toString() != QLatin1String("request"))
            continue;
        // The action sits inside the nested request, and it is this inner object that is returned.
        const QJsonObject request = line.value(QStringLiteral("Request")).toObject();
        if (request.value(QStringLiteral("Action")).toString() == action)
            result.append(request);
    }
    return result;
}

QList<QJsonObject> ModelTestEnv::storedDocuments(const QString& type)
{
    FindOptions options;
    options.type = type;
    options.dataKind = Orvel::Keys::Document::CollectionName;
    const StorageResult result = storage->find(options);
    QList<QJsonObject> documents;
    for (const QJsonValue& value : result.data.toArray())
        documents.append(value.toObject());
    return documents;
}

QJsonObject ModelTestEnv::storedDocument(const QString& type, const QString& key, const QString& value)
{
    // The first match in the store's order wins. A missing key reads as an empty string, so an
    // empty value would match documents that lack the key.
    for (const QJsonObject& document : storedDocuments(type)) {
        if (document.value(key).toString() == value)
            return document;
    }
    return QJsonObject();
}

// Goes past the model, so a test can plant documents that the fiscal service never registered.
bool ModelTestEnv::saveDocument(const QString& type, const QJsonObject& data)
{
    return storage->save(Orvel::Keys::Document::CollectionName, type, data).isOk();
}
