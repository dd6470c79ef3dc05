/*
 * Runs a data-store emulator as a separate process and connects a Storage to it, with an Auth
 * beside it, so that tests work on known records. The seed goes into a JSON file in the test home,
 * whose path is passed to the emulator with that of a journal. Stored records come back through
 * Storage, while received requests are read from the journal file and faults go over a separate
 * control socket. start() has to succeed before records are read, faults queued or users logged
 * in, because it creates the objects they use.
 */
#include "StoreFixture.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QUrl>
#include <QWebSocket>

#include "EmulatorClients.h"
#include "EventWait.h"
#include "FindOptions.h"
#include "OrvelKeys.h"

namespace K = Orvel::Keys;

// The fields pass through Orvel::User and back, so a seed has the shape that toJson(false) writes.
// The digest is taken as given; the caller does the hashing.
QJsonObject userRecord(const QString& id, const QString& name, int roleFlag, const QString& digest, bool deleted)
{
    return Orvel::User(QJsonObject{{K::DataObject::Id, id},
                                   {K::DataObject::Deleted, deleted},
                                   {K::Catalog::Name, name},
                                   {K::User::RoleFlag, roleFlag},
                                   {K::User::Password, digest}})
        .toJson(false);
}

StoreFixture::StoreFixture(const QJsonObject& seed) : seed(seed)
{
    TestSupport::resetHome();
    journal = TestSupport::testHome() + QStringLiteral("/dalvex.jsonl");
}

StoreFixture::~StoreFixture()
{
    // Closes the storage while the emulator still runs, and stops the emulator last. The check on
    // storage covers a start() that failed before creating it.
    auth.reset();
    if (storage)
        storage->onClose();
    storage.reset();
    store.reset();
}

bool StoreFixture::start()
{
    const QString seedPath = TestSupport::testHome() + QStringLiteral("/seed.json");
    if (!TestSupport::writeFile(seedPath, QJsonDocument(seed).toJson())) {
        failure = QStringLiteral("cannot write the seed");
        return false;
    }
    store = std::make_unique<TestSupport::EmulatorProcess>(
        QStringLiteral("dalvex-emulator"),
        QStringList{QStringLiteral("--seed"), seedPath, QStringLiteral("--journal"), journal});
    if (!store->start()) {
        failure = QStringLiteral("dalvex-emulator did not start: ") + QString::fromUtf8(store->errorOutput());
        return false;
    }
    storage = std::make_unique<Storage>();
    const QJsonObject settings{{QStringLiteral("Server"), QStringLiteral("127.0.0.1:%1").arg(store->port())},
                               {QStringLiteral("ReplyTimeout"), 5000}};
    // The connection is tried only after init() succeeds; a failure of either is reported through
    // the same errorString().
    if (!storage->init(settings) ||
        !storage->connectToServer(QStringLiteral("TEST-BOX"), QString(), QStringLiteral("cashbox"))) {
        failure = QStringLiteral("storage: ") + storage->errorString();
        return false;
    }
    auth = std::make_unique<Auth>(qApp);
    return true;
}

QList<QJsonObject> StoreFixture::storedAll(const QString& collection)
{
    FindOptions options;
    options.type = collection;
    const StorageResult result = storage->find(options);
    QList<QJsonObject> out;
    for (const QJsonValue& v : result.data.toArray())
        out.append(v.toObject());
    return out;
}

QJsonObject StoreFixture::stored(const QString& collection, const QString& id)
{
    for (const QJsonObject& record : storedAll(collection)) {
        if (record.value(K::DataObject::Id).toString() == id)
            return record;
    }
    return QJsonObject();
}

QList<QJsonObject> StoreFixture::requests(const QString& action) const
{
    QList<QJsonObject> out;
    for (const QJsonObject& line : readJsonLines(journal)) {
        // The journal may hold other events too; the action sits in the nested "Request" object.
        if (line.value(QStringLiteral("Event")).toString() != QLatin1String("request"))
            continue;
        const QJsonObject request = line.value(QStringLiteral("Request")).toObject();
        if (request.value(QStringLiteral("Action")).toString() == action)
            out.append(request);
    }
    return out;
}

bool StoreFixture::queueFault(const QJsonObject& fault)
{
    QWebSocket socket;
    EventWait opened;
    // Armed before open(), so the signal cannot be missed.
    opened.finishOn(&socket, &QWebSocket::connected);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/control").arg(store->port())));
    if (!opened.wait(5000))
        return false;
    QJsonObject reply;
    EventWait answered;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [&](const QString& text) {
        reply = QJsonDocument::fromJson(text.toUtf8()).object();
        answered.finish();
    });
    const QJsonObject command{{QStringLiteral("Command"), QStringLiteral("queue")},
                              {QStringLiteral("Faults"), QJsonArray{fault}}};
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
    answered.wait(5000);
    socket.close();
    // Without an answer in 5 seconds reply stays empty, its "Status" reads as an empty string and
    // the result is false.
    return reply.value(QStringLiteral("Status")).toString() == QLatin1String("OK");
}

bool StoreFixture::logIn(int roleFlag)
{
    // Handled before the search, so 0 locks the module even when the seed has a user without
    // roles.
    if (roleFlag == 0) {
        auth->lock();
        return true;
    }
    for (const QJsonValue& v : seed.value(K::User::CollectionName).toArray()) {
        const Orvel::User user(v.toObject());
        // The whole flag must match: 2 does not pick a user with 6. The first match in seed order
        // wins.
        if (user.RoleFlag == roleFlag && !user.Deleted) {
            auth->setAppUser(user);
            return true;
        }
    }
    return false;
}
