#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

#include "TestSupport.h"
#include "User.h"
#include "WsRequester.h" // complete type for Storage::requester()
#include "Storage.h"
#include "auth/Auth.h"

// A data-store emulator seeded with a test's own records, a real data-store
// module connected to it and a real authentication module, for the tests of
// the modules and models that read and write the catalogues.
//
// Everything the emulator received is in its journal; records are read back
// through a find of their collection, so a test compares what is stored.
class StoreFixture
{
public:
    // seed: collection name -> array of records.
    explicit StoreFixture(const QJsonObject& seed);
    ~StoreFixture();

    // Starts the emulator and connects; false with a reason in `failure`.
    bool start();
    QString failure;

    // The stored record of a collection with that "Id" (empty when none).
    QJsonObject stored(const QString& collection, const QString& id);
    // Every stored record of a collection, deleted ones included.
    QList<QJsonObject> storedAll(const QString& collection);
    // The data requests the emulator received with that "Action".
    QList<QJsonObject> requests(const QString& action) const;
    // Queues one fault for the next data request ("Kind" "err" etc.).
    bool queueFault(const QJsonObject& fault);

    // Makes the seeded user with exactly these role bits the logged-in user;
    // 0 locks the module (nobody logged in). False when no such user.
    bool logIn(int roleFlag);

    std::unique_ptr<TestSupport::EmulatorProcess> store;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<Auth> auth;
    QJsonObject seed;
    QString journal;
};

// A record as the tests write it into a seed.
QJsonObject userRecord(const QString& id, const QString& name, int roleFlag, const QString& digest,
                       bool deleted = false);
