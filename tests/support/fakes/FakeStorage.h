#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

#include "FakeCalls.h"
#include "Storage.h"

class DocumentStore;

// The data-store module without the wire: the real Storage, whose typed
// loaders and check queries run unchanged, with find and save answered by an
// in-memory store instead of the WebSocket link.
//
// The store is the data-store emulator's own engine (its query matcher and
// record store, built into this library), so conditions, typed equality,
// patterns, sort order, skip and limit behave exactly as the emulator's, and
// a save inserts or replaces by "Id" as there. Every reply, the store's or a
// canned one, goes through the link's reply normaliser, so a model sees what
// it would see over the wire (a reply without "Status" is an error, ...).
//
//   FakeStorage storage;
//   QVERIFY(storage.seed(TestReply("shop.json")));   // {"Goods": [...], ...}
//   storage.failNext("нет доступа");                  // the next request fails
//   ModelSomething model(&storage);                   // ... then compare
//   QCOMPARE(storage.finds().size(), 1);
//
// The module starts connected; connectToServer succeeds unless
// refuseConnection() was called. Calls are recorded (FakeCallLog) under the
// interface names; requests() holds every find and save as the data store
// would receive it.
class FakeStorage : public Storage, public FakeCallLog
{
    Q_OBJECT

public:
    explicit FakeStorage(QObject* parent = nullptr);
    ~FakeStorage() override;

    // Keeps the section ("VendorCode" narrows loadGoods as in the real
    // module); needs no "Server".
    bool init(QJsonObject section) override;
    void onClose() override;

    bool isConnected() override;
    bool connectToServer(QString appId, QString hostToken, QString appType) override;
    QList<Orvel::User> loadUsers() override;
    QList<Orvel::Goods> loadGoods(bool hotList, FindOptions options) override;
    QList<Orvel::SalesGroup> loadSalesGroups() override;
    QList<Orvel::Discount> loadDiscounts() override;
    QList<Orvel::PredCheck> loadPredChecks() override;
    StorageResult find(FindOptions options) override;
    StorageResult save(QString dataKind, QString type, QJsonObject data) override;
    Orvel::Check* restoreOldLastCheck(QString serialId) override;
    Orvel::Check* getCheckByNumber(QString serialId, QString position, QString number) override;
    Orvel::Check* getCheckByUID(QString serialId, QString uid) override;

    // Stores records as the emulator's --seed does: an object mapping
    // collection names to arrays of records with a text "Id"; all or
    // nothing. False (reason in seedError()) for a malformed seed.
    bool seed(const QJsonObject& collections);
    QString seedError() const { return m_seedError; }
    // The records of a collection in stored order.
    QList<QJsonObject> records(const QString& collection) const;

    // The next request (find or save) gets this reply instead of the
    // store's, as the data store would send it ({"Status": ..., "Data": ...,
    // "Message": ...}); queued replies are used in order.
    void queueReply(const QJsonObject& reply);
    // The next request fails with {"Status": "ERR", "Message": message}.
    void failNext(const QString& message) { queueReply({{"Status", "ERR"}, {"Message", message}}); }
    // connectToServer fails (with the link's error text) and the module
    // reads as not connected, until allowConnection().
    void refuseConnection();
    void allowConnection();
    // Emits disconnected() as a dropped link would; the next request
    // connects again (connected()).
    void dropConnection();

    // Every find and save as it would travel to the data store
    // (FindOptions::toRequest, Storage::saveRequest).
    QList<QJsonObject> requests;
    QList<QJsonObject> finds() const;
    QList<QJsonObject> saves() const;

private:
    QJsonObject answer(const QJsonObject& request);
    bool ensureConnected();

    std::unique_ptr<DocumentStore> m_store;
    QList<QJsonObject> m_replies;
    QString m_seedError;
    bool m_refuse = false;
    bool m_connected = true;
};
