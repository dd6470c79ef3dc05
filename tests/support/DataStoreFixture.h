#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

#include "EmulatorClients.h"
#include "Storage.h"
#include "TestSupport.h"
#include "WsRequester.h" // complete type for Storage::requester()

class Auth;

namespace TestSupport {

// The data-store fixture (library orvel_teststore): the data-store emulator
// started with a test's own records, a real data-store module (`Storage`)
// connected to it, its control channel for faults, and what it stored and
// received read back. Any model test that needs the wire builds on it.
//
// Constructing it wipes the test's home (nothing depends on an earlier
// case's leftovers): build it before anything else that writes there.
//
//   TestSupport::DataStoreFixture store;
//   store.withSeed({{"Goods", QJsonArray{...}}});     // or withSampleShop()
//   QVERIFY2(store.start(), qPrintable(store.failure()));
//   ModelX model(store.storage());
//   QVERIFY(store.control().failNextRequest("База занята"));
//   ...
//   QCOMPARE(store.requests("save", "Goods").size(), 1);
//   QVERIFY(store.stored("Goods", id).value("Deleted").toBool());
class DataStoreFixture
{
public:
    DataStoreFixture();
    ~DataStoreFixture();
    DataStoreFixture(const DataStoreFixture&) = delete;
    DataStoreFixture& operator=(const DataStoreFixture&) = delete;

    // Options, set before start(). The seed: collection name -> array of
    // records, written to a file in the test's home; or a seed file as it
    // is; or the sample shop (samples/shop.json). Without one the store
    // starts empty.
    DataStoreFixture& withSeed(const QJsonObject& seed);
    DataStoreFixture& withSeedFile(const QString& path);
    DataStoreFixture& withSampleShop();
    // Keys of the data-store module's settings section, over the fixture's
    // own ("Server", and "ReplyTimeout" 5000 and "ConnectTimeout" 1000
    // scaled by timeoutMs).
    DataStoreFixture& withSettings(const QJsonObject& settings);

    // startEmulator() and connect(appId). False with a reason in failure().
    bool start(const QString& appId = QStringLiteral("TEST-BOX"));
    // The two steps apart, for a test that learns its application id only
    // once the emulator runs (the fiscal register's serial number).
    bool startEmulator();
    bool connect(const QString& appId, const QString& appType = QStringLiteral("cashbox"));
    // Stops the emulator and waits until the module has seen the link go.
    bool stopEmulator();
    QString failure() const { return m_failure; }

    EmulatorProcess& emulator() { return *m_emulator; }
    // The connected module (null before connect()).
    Storage* storage() const { return m_storage.get(); }
    // The emulator's control channel (faults, stats), opened on first use.
    DalvexControl& control() { return *m_control; }
    // A real authentication module (made on first use); logIn() makes a
    // seeded user current.
    Auth& auth();
    // Makes the seeded user (not deleted) with exactly these role bits the
    // logged-in one; 0 locks the module (nobody logged in). False when the
    // seed has no such user.
    bool logIn(int roleFlag);

    // The seed as the emulator got it (read from the seed file when given
    // by name).
    QJsonObject seed() const;

    // Every stored record of a type, deleted ones included, read back
    // through the module; dataKind: the collection when it is not the type
    // ("CashDocuments").
    QList<QJsonObject> storedAll(const QString& type, const QString& dataKind = QString());
    // The stored record of a type with that "Id" (empty when none).
    QJsonObject stored(const QString& type, const QString& id, const QString& dataKind = QString());
    // The data requests the emulator received with that "Action" (and that
    // "Type", when given), in order, since the start or the last
    // emulator().forgetJournal().
    QList<QJsonObject> requests(const QString& action, const QString& type = QString()) const;

private:
    std::unique_ptr<EmulatorProcess> m_emulator;
    std::unique_ptr<DalvexControl> m_control;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<Auth> m_auth;
    QJsonObject m_seed;
    QString m_seedFile;
    QJsonObject m_settings;
    QString m_failure;
};

// A user record as a seed holds it (the password as its digest).
QJsonObject userRecord(const QString& id, const QString& name, int roleFlag, const QString& digest,
                       bool deleted = false);

} // namespace TestSupport
