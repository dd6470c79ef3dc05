/*
 * Answers storage requests from an in-memory document store. The loaders and check queries log the
 * call and run the base Storage code, whose queries come back through find(). find() and save()
 * build a request and give it to answer(), which records it, brings a dropped link up again, then
 * takes a queued reply or asks the store. m_connected and m_refuse model the link, and signals are
 * sent only when its state really changes.
 */
#include "FakeStorage.h"

#include <QJsonDocument>

#include "DocumentStore.h"
#include "Gzip.h"
#include "QueryMatcher.h"
#include "TestSupport.h"
#include "WsRequester.h"

namespace {

QJsonObject errorReply(const QString& message)
{
    return {{StorageReply::Status, StorageReply::Err}, {StorageReply::Message, message}};
}

QVariantList optionsArgs(const FindOptions& options)
{
    return {QVariant::fromValue(options)};
}

} // namespace

FakeStorage::FakeStorage(QObject* parent) : Storage(parent), m_store(std::make_unique<DocumentStore>())
{
    QString error;
    // A constructor cannot report failure, and the requests depend on the store, so the process is
    // aborted here.
    if (!m_store->open(QString(), &error))
        qFatal("FakeStorage: the in-memory store cannot be opened: %s", qPrintable(error));
}

// Defined here because the header only forward-declares DocumentStore, and unique_ptr needs the
// complete type to delete it.
FakeStorage::~FakeStorage() = default;

bool FakeStorage::init(QJsonObject section)
{
    record(QStringLiteral("init"), {section});
    settings = section;
    return true;
}

void FakeStorage::onClose()
{
    record(QStringLiteral("onClose"));
    emit appClose();
    // appClose() goes out first, and disconnected() follows only if the link was up, so closing
    // twice does not report a second disconnect.
    if (m_connected) {
        m_connected = false;
        emit disconnected();
    }
}

bool FakeStorage::isConnected()
{
    return m_connected;
}

bool FakeStorage::connectToServer(QString appId, QString hostToken, QString appType)
{
    record(QStringLiteral("connectToServer"), {appId, hostToken, appType});
    if (m_refuse) {
        error = QStringLiteral("Не удается установить соединение с кассовым сервером.") + QStringLiteral("\nОшибка: ") +
                WsRequester::textConnectFailed + QStringLiteral("\n\nУбедитесь, что все необходимые службы запущены,");
        return false;
    }
    return ensureConnected();
}

// Emits connected() only on the change from down to up. The fake starts connected, so a first
// connectToServer() succeeds without that signal.
bool FakeStorage::ensureConnected()
{
    if (m_refuse)
        return false;
    if (!m_connected) {
        m_connected = true;
        emit connected();
    }
    return true;
}

QList<Orvel::User> FakeStorage::loadUsers()
{
    // Logged before the base call, so the loader's name stands ahead of the "find" it causes.
    record(QStringLiteral("loadUsers"));
    return Storage::loadUsers();
}

QList<Orvel::Goods> FakeStorage::loadGoods(bool hotList, FindOptions options)
{
    record(QStringLiteral("loadGoods"), {hotList, QVariant::fromValue(options)});
    return Storage::loadGoods(hotList, options);
}

QList<Orvel::SalesGroup> FakeStorage::loadSalesGroups()
{
    record(QStringLiteral("loadSalesGroups"));
    return Storage::loadSalesGroups();
}

QList<Orvel::Discount> FakeStorage::loadDiscounts()
{
    record(QStringLiteral("loadDiscounts"));
    return Storage::loadDiscounts();
}

QList<Orvel::PredCheck> FakeStorage::loadPredChecks()
{
    record(QStringLiteral("loadPredChecks"));
    return Storage::loadPredChecks();
}

Orvel::Check* FakeStorage::restoreOldLastCheck(QString serialId)
{
    record(QStringLiteral("restoreOldLastCheck"), {serialId});
    return Storage::restoreOldLastCheck(serialId);
}

Orvel::Check* FakeStorage::getCheckByNumber(QString serialId, QString position, QString number)
{
    record(QStringLiteral("getCheckByNumber"), {serialId, position, number});
    return Storage::getCheckByNumber(serialId, position, number);
}

Orvel::Check* FakeStorage::getCheckByUID(QString serialId, QString uid)
{
    record(QStringLiteral("getCheckByUID"), {serialId, uid});
    return Storage::getCheckByUID(serialId, uid);
}

StorageResult FakeStorage::find(FindOptions options)
{
    record(QStringLiteral("find"), optionsArgs(options));
    error.clear();
    const StorageResult result = resultFrom(answer(options.toRequest()));
    // As the real module: the reply's message is the error text.
    error = result.message;
    return result;
}

StorageResult FakeStorage::save(QString dataKind, QString type, QJsonObject data)
{
    record(QStringLiteral("save"), {dataKind, type, data});
    // Unlike find(), this does not itself copy the reply's message into error; the caller reads it
    // from the result.
    return resultFrom(answer(saveRequest(dataKind, type, data)));
}

QJsonObject FakeStorage::answer(const QJsonObject& request)
{
    // Recorded before the link is checked, so requests also holds those that failed for lack of a
    // connection. Such a failure returns at once and leaves the queued replies for later requests.
    requests.append(request);
    if (!ensureConnected())
        return errorReply(WsRequester::textConnectFailed);

    QJsonObject reply;
    // A queued reply is used before the request is looked at: whichever find or save comes next
    // gets it, and the store is neither read nor changed.
    if (!m_replies.isEmpty()) {
        reply = m_replies.takeFirst();
    } else {
        // What the data store does with the request (see its emulator).
        const QString collection = request.value(QStringLiteral("Type")).toString();
        // Only "save" is told apart; a request with another action is parsed as a query.
        const QString action = request.value(QStringLiteral("Action")).toString();
        QString why;
        if (!DocumentStore::isValidCollectionName(collection)) {
            reply = errorReply(QStringLiteral("Неверное имя коллекции \"%1\"").arg(collection));
        } else if (action == QLatin1String("save")) {
            const QJsonValue data = request.value(StorageReply::Data);
            if (!data.isObject())
                reply = errorReply(QStringLiteral("В запросе save нет записи \"Data\""));
            else if (!m_store->save(collection, data.toObject(), &why))
                reply = errorReply(why);
            else
                reply = {{StorageReply::Status, StorageReply::Ok}, {StorageReply::Data, data}};
        } else {
            Query query;
            if (!QueryMatcher::parse(request, &query, &why)) {
                reply = errorReply(why);
            } else {
                const QJsonArray found = QJsonDocument::fromJson(m_store->find(collection, query)).array();
                reply = {{StorageReply::Status, StorageReply::Ok}, {StorageReply::Data, found}};
            }
        }
    }
    // The reply as the link hands it on.
    return WsRequester::normalizeReply(gzipDeflate(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
}

bool FakeStorage::seed(const QJsonObject& collections)
{
    // Cleared first, so after a successful seed seedError() does not show the reason of an earlier
    // failure.
    m_seedError.clear();
    return m_store->seed(collections, &m_seedError);
}

QList<QJsonObject> FakeStorage::records(const QString& collection) const
{
    QList<QJsonObject> out;
    for (const QByteArray& text : m_store->all(collection))
        out.append(QJsonDocument::fromJson(text).object());
    return out;
}

void FakeStorage::queueReply(const QJsonObject& reply)
{
    m_replies.append(reply);
}

void FakeStorage::refuseConnection()
{
    // Set before disconnected() is emitted, so a slot that tries to reconnect at once is already
    // refused.
    m_refuse = true;
    if (m_connected) {
        m_connected = false;
        emit disconnected();
    }
}

void FakeStorage::allowConnection()
{
    // Only lifts the refusal. The link stays down until the next connectToServer() or request
    // raises it and emits connected().
    m_refuse = false;
}

void FakeStorage::dropConnection()
{
    // m_refuse is left alone, which is what lets the next request reconnect by itself.
    if (m_connected) {
        m_connected = false;
        emit disconnected();
    }
}

QList<QJsonObject> FakeStorage::finds() const
{
    return TestSupport::filterEntries(requests, QString(), {{QStringLiteral("Action"), QStringLiteral("find")}});
}

QList<QJsonObject> FakeStorage::saves() const
{
    return TestSupport::filterEntries(requests, QString(), {{QStringLiteral("Action"), QStringLiteral("save")}});
}
