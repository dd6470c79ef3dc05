/*
 * Runs a dalvex-emulator process and a Storage connected to it over loopback. The constructor
 * fixes the journal path, start() hands that path to the emulator, and requests() reads the same
 * file back, while stored() asks through the live connection. start() has to succeed before stop()
 * or stored() is called, since both use the pointers it fills without a null check.
 */
#include "ShopStore.h"

#include <QtTest>

#include "EmulatorClients.h"
#include "FindOptions.h"

ShopStore::ShopStore()
{
    TestSupport::resetHome();
    journal = TestSupport::testHome() + QStringLiteral("/dalvex.jsonl");
}

ShopStore::~ShopStore()
{
    // Null when start() was not called or the emulator did not start.
    if (storage)
        storage->onClose();
    // Storage goes before the emulator, so the module closes while the process object it talks to
    // still exists.
    storage.reset();
    emulator.reset();
}

bool ShopStore::start()
{
    emulator = std::make_unique<TestSupport::EmulatorProcess>(
        QStringLiteral("dalvex-emulator"),
        QStringList{QStringLiteral("--seed"), TestSupport::sourceDir() + QStringLiteral("/samples/shop.json"),
                    QStringLiteral("--journal"), journal});
    if (!emulator->start()) {
        failure = QStringLiteral("dalvex-emulator did not start: ") + QString::fromUtf8(emulator->errorOutput());
        return false;
    }
    storage = std::make_unique<Storage>();
    // The port is read from the running emulator, which is why the settings are built only after
    // its start() succeeded.
    const QJsonObject settings{{QStringLiteral("Server"), QStringLiteral("127.0.0.1:%1").arg(emulator->port())},
                               {QStringLiteral("ReplyTimeout"), 3000},
                               {QStringLiteral("ConnectTimeout"), 1000}};
    if (!storage->init(settings)) {
        failure = QStringLiteral("storage init: ") + storage->errorString();
        return false;
    }
    if (!storage->connectToServer(QStringLiteral("CB-0001"), QString(), QStringLiteral("cashbox"))) {
        failure = QStringLiteral("storage connect: ") + storage->errorString();
        return false;
    }
    return true;
}

bool ShopStore::stop()
{
    emulator->stop();
    // Waits up to 5 seconds in 10 ms steps; qWait() keeps the event loop running, so a pending
    // disconnect can still be handled.
    QDeadlineTimer deadline(5000);
    while (storage->isConnected() && !deadline.hasExpired())
        QTest::qWait(10);
    return !storage->isConnected();
}

QList<QJsonObject> ShopStore::requests(const QString& collection, const QString& action) const
{
    QList<QJsonObject> result;
    // The journal is read afresh on each call, so results follow file order and cover everything
    // logged so far.
    for (const QJsonObject& line : readJsonLines(journal)) {
        if (line.value(QStringLiteral("Event")).toString() != QLatin1String("request"))
            continue;
        const QJsonObject request = line.value(QStringLiteral("Request")).toObject();
        if (request.value(QStringLiteral("Type")).toString() == collection &&
            request.value(QStringLiteral("Action")).toString() == action)
            result.append(request);
    }
    return result;
}

QJsonObject ShopStore::stored(const QString& collection, const QString& id)
{
    FindOptions options;
    options.type = collection;
    options.conditions.append(FindCondition(QStringLiteral("Id"), FindCondition::Eq, id));
    // Data that is not an array converts to an empty one, so such a reply looks the same as a
    // missing record.
    const QJsonArray records = storage->find(options).data.toArray();
    return records.isEmpty() ? QJsonObject() : records.first().toObject();
}
