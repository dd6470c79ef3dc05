#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include "ModuleStorage.h"
#include "WsRequester.h"

// The data-store module: turns queries and records into requests for the
// data store, sends them over its WsRequester and turns the replies into
// results and data-model records. Logs under the tag "Storage".
//
// Configuration section "Storage": "Server" (required), "VendorCode" (a
// pattern every goods query adds on "VendorCode"), "ReplyTimeout" and
// "ConnectTimeout" (milliseconds), "LogWholeReplies" (default false: the
// debug log shows the number of records a find answered and the first few
// hundred characters of them; true: all of them); "HostID", "HostToken" and
// "ApplicationType" are filled in by connectToServer.
class Storage : public ModuleStorage
{
    Q_OBJECT
    Q_INTERFACES(ModuleStorage Module)
public:
    explicit Storage(QObject* parent = nullptr);
    ~Storage() override;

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

    // The "save" request: a copy of data, with "FrontInfo" for cash documents
    // and "Type" when the type differs from the collection.
    static QJsonObject saveRequest(const QString& dataKind, const QString& type, const QJsonObject& data);
    // A StorageResult from a normalised reply.
    static StorageResult resultFrom(const QJsonObject& reply);

    // The requester (null before connectToServer); for diagnostics and tests.
    WsRequester* requester() const { return m_requester; }

    static const QString logTag;

signals:
    void connected() override;
    void disconnected() override;
    void appClose();

private:
    // Runs a find and reads its "Data" as an array of objects; false (error
    // text set) when the find failed or "Data" is not an array.
    bool findList(const FindOptions& options, QJsonArray* records);
    // A catalogue loader: the records of one type that are not deleted.
    template <typename Record>
    QList<Record> loadCatalogue(const QString& type, const QStringList& orderBy);
    void onKeepAlive();
    QJsonObject sendRequest(const QJsonObject& request);

    QPointer<WsRequester> m_requester;
    QPointer<QTimer> m_keepAlive;
    bool m_logWholeReplies = false;
};
