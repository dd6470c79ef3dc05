#include "Storage.h"

#include "AppIdentity.h"
#include "JsonText.h"
#include "WsRequester.h"
#include "orveldebug.h"

#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace K = Orvel::Keys;

const QString Storage::logTag = QStringLiteral("Storage");

namespace {

// Words of the request envelope and of the section, not record keys.
const QString kType = QStringLiteral("Type");
const QString kAction = QStringLiteral("Action");
const QString kSave = QStringLiteral("save");
const QString kFrontInfo = QStringLiteral("FrontInfo");
const QString kServer = QStringLiteral("Server");
const QString kVendorCode = QStringLiteral("VendorCode");
const QString kHostId = QStringLiteral("HostID");
const QString kHostToken = QStringLiteral("HostToken");
const QString kApplicationType = QStringLiteral("ApplicationType");
const QString kLogWholeReplies = QStringLiteral("LogWholeReplies");

// How much of a find's records the debug log shows, unless the section asks
// for all of them: a reload of a long list would otherwise write a line of
// hundreds of kilobytes each time.
constexpr qsizetype kLoggedDataChars = 300;

// How many stored checks a search by number reads at a time.
constexpr int kCheckPage = 20;

// The program as it signs the cash documents it stores.
const QString kProgramName = QString::fromLatin1(AppIdentity::Name);
const QString kProgramVersion = QString::fromLatin1(AppIdentity::Version);

// findList puts the queried record type in place of %1.
const QString kNotArray = QStringLiteral("Структура полученных данных %1 не является массивом");

// A record as logged: no password digest in it.
QJsonValue loggedRecord(const QJsonValue& v)
{
    if (!v.isObject())
        return v;
    QJsonObject o = v.toObject();
    o.remove(K::User::Password);
    return o;
}

// The data of a find as logged: an array, with no password digest in it.
// Unless whole, only about its first kLoggedDataChars characters, followed
// by "... (records: N)": records are written out one by one until that much
// is there, so a long reply is never written out whole only to be cut.
QString loggedData(const QJsonValue& data, bool whole)
{
    if (data.isNull() || data.isUndefined())
        return QString();
    const QJsonArray in = data.toArray();
    if (whole) {
        QJsonArray out;
        for (const QJsonValue& v : in)
            out.append(loggedRecord(v));
        return compactJson(out);
    }
    QString text = QStringLiteral("[");
    qsizetype written = 0;
    for (; written < in.size() && text.size() <= kLoggedDataChars; ++written) {
        if (written > 0)
            text += QLatin1Char(',');
        text += compactJson(QJsonArray{loggedRecord(in.at(written))}).mid(1).chopped(1);
    }
    if (written == in.size() && text.size() < kLoggedDataChars)
        return text + QLatin1Char(']');
    return text.left(kLoggedDataChars) + QStringLiteral("... (records: %1)").arg(in.size());
}

// The loaders and document queries add this themselves; find sends the conditions exactly as
// given, so a direct caller also sees deleted records unless it filters them.
FindCondition notDeleted()
{
    return FindCondition(K::DataObject::Deleted, FindCondition::Eq, false);
}

// The start of every query for stored documents of one cash box.
FindOptions cashBoxDocuments(const QString& serialId)
{
    // dataKind stays empty, so collection() falls back to type and no record type is selected. A
    // caller that wants checks alone must add its own condition on "Type" or test the records it
    // gets.
    FindOptions o;
    o.type = K::Document::CollectionName;
    o.conditions.append(notDeleted());
    o.conditions.append(FindCondition(K::Document::SerialId, FindCondition::Eq, serialId));
    return o;
}

} // namespace

Storage::Storage(QObject* parent) : ModuleStorage(parent) {}

Storage::~Storage() = default;

bool Storage::init(QJsonObject section)
{
    if (!section.value(kServer).isString()) {
        logCritical(logTag, this, QStringLiteral("Wrong server params in settings"));
        error = QStringLiteral("Не заданы параметры подключения к Dalvex!\n Модуль не может быть загружен!");
        return false;
    }
    // The token is a secret: it never reaches the log.
    QJsonObject logged = section;
    logged.remove(kHostToken);
    logDebug(logTag, this, QStringLiteral("STORAGE INIT ") + compactJson(logged));
    settings = section;
    m_logWholeReplies = section.value(kLogWholeReplies).toBool(false);
    return true;
}

void Storage::onClose()
{
    logDebug(logTag, this, QStringLiteral("onClose"));
    // The signal stops the keep-alive timer and must come before the close; a later tick would
    // otherwise find the link down and open it again.
    emit appClose();
    if (isConnected())
        m_requester->close();
}

bool Storage::isConnected()
{
    // The requester is null until connectToServer has run, so the pointer is tested first.
    return m_requester && m_requester->isConnected();
}

bool Storage::connectToServer(QString appId, QString hostToken, QString appType)
{
    logDebug(logTag, this,
             QStringLiteral("connectToServer appID:[%1] appType:[%2] server:[%3]")
                 .arg(appId, appType, settings.value(kServer).toString().toLower()));

    // These three values must be in the settings before the requester is built, since it keeps its
    // own copy. It sends them as headers when it opens the socket, and the host ID is also the
    // payload of each ping.
    settings.insert(kHostId, appId.isEmpty() ? QHostInfo::localHostName() : appId);
    settings.insert(kHostToken, hostToken);
    settings.insert(kApplicationType, appType.isEmpty() ? QStringLiteral("Any") : appType);

    // A second call replaces the link (and its keep-alive) with a new one.
    if (m_keepAlive)
        m_keepAlive->deleteLater();
    if (m_requester) {
        // Detaching comes before closing, so the end of the old link is not passed on as this
        // object's disconnected signal while the new link is being set up.
        m_requester->disconnect(this);
        m_requester->close();
        m_requester->deleteLater();
    }

    m_requester = new WsRequester(this, settings);
    m_requester->setObjectName(QStringLiteral("sys"));
    connect(m_requester, &WsRequester::connected, this, &Storage::connected);
    connect(m_requester, &WsRequester::disconnected, this, &Storage::disconnected);

    // This blocks the caller but keeps the event loop running, for at most the connect timeout.
    // After a failure the requester stays in place without a keep-alive timer, and the next
    // request tries to connect again by itself.
    if (!m_requester->reconnect()) {
        error = QStringLiteral("Не удается установить соединение с кассовым сервером.") + QStringLiteral("\nОшибка: ") +
                m_requester->errorString() + QStringLiteral("\n\nУбедитесь, что все необходимые службы запущены,");
        return false;
    }

    m_keepAlive = new QTimer(this);
    m_keepAlive->setInterval(5000);
    m_keepAlive->setSingleShot(false);
    connect(m_keepAlive, &QTimer::timeout, this, &Storage::onKeepAlive);
    connect(this, &Storage::appClose, m_keepAlive, &QTimer::stop);
    m_keepAlive->start();
    return true;
}

// Each tick pings a live link or tries to restore a lost one. If a request is already connecting,
// reconnect returns false at once because the socket is not unconnected, and the tick ends without
// a ping.
void Storage::onKeepAlive()
{
    if (!m_requester)
        return;
    if (m_requester->isConnected())
        m_requester->ping();
    else if (m_requester->reconnect())
        m_requester->ping();
}

QJsonObject Storage::sendRequest(const QJsonObject& request)
{
    // Without a requester the answer has the same shape as a normalised error reply, so resultFrom
    // needs no special case.
    if (!m_requester)
        return QJsonObject{{StorageReply::Status, StorageReply::Err},
                           {StorageReply::Message, WsRequester::textConnectFailed}};
    return m_requester->sendRequest(request);
}

StorageResult Storage::resultFrom(const QJsonObject& reply)
{
    StorageResult r;
    // Only the exact text "OK" gives 0; a missing status counts as a failure. A reply without
    // "Data" leaves data undefined, which findList later rejects as not being an array.
    r.status = reply.value(StorageReply::Status).toString() == StorageReply::Ok ? 0 : 1;
    r.data = reply.value(StorageReply::Data);
    r.message = reply.value(StorageReply::Message).toString();
    return r;
}

StorageResult Storage::find(FindOptions options)
{
    error.clear();
    logDebug(logTag, this, QStringLiteral("Find begin, DataKind: %1").arg(options.dataKind));

    const QJsonObject reply = sendRequest(options.toRequest());
    const StorageResult result = resultFrom(reply);
    error = result.message;

    const QString statusText = reply.value(StorageReply::Status).toString();
    if (!error.isEmpty()) {
        logCritical(logTag, this, QStringLiteral("Find result ERROR, status: %1 [%2]").arg(statusText, result.message));
    } else {
        logDebug(logTag, this,
                 QStringLiteral("Find result, status: %1 [%2] [%3]")
                     .arg(statusText, result.message, loggedData(result.data, m_logWholeReplies)));
    }
    return result;
}

QJsonObject Storage::saveRequest(const QString& dataKind, const QString& type, const QJsonObject& data)
{
    // The record is extended in a copy. Saving type "Check" into "CashDocuments" gives an outer
    // "Type" of "CashDocuments" and puts "Type": "Check" inside "Data"; when both names are equal,
    // the record gets no added "Type".
    QJsonObject copy = data;
    if (dataKind == K::Document::CollectionName)
        copy.insert(kFrontInfo,
                    QJsonObject{{K::Catalog::Name, kProgramName}, {QStringLiteral("Version"), kProgramVersion}});
    if (type != dataKind)
        copy.insert(kType, type);
    return QJsonObject{{kType, dataKind}, {kAction, kSave}, {StorageReply::Data, copy}};
}

StorageResult Storage::save(QString dataKind, QString type, QJsonObject data)
{
    return resultFrom(sendRequest(saveRequest(dataKind, type, data)));
}

bool Storage::findList(const FindOptions& options, QJsonArray* records)
{
    const StorageResult result = find(options);
    if (result.status != 0) {
        error = result.message;
        return false;
    }
    // An empty array is a success with no records and leaves the error empty. On either failure
    // *records is not touched.
    if (!result.data.isArray()) {
        error = kNotArray.arg(options.type);
        return false;
    }
    *records = result.data.toArray();
    return true;
}

namespace {

template <typename Record>
QList<Record> recordsOf(const QJsonArray& array)
{
    // One record is made per element, in the store's order; an element that is not an object is
    // built from an empty object.
    QList<Record> list;
    list.reserve(array.size());
    for (const QJsonValue& v : array)
        list.append(Record(v.toObject()));
    return list;
}

// A check's document number as a number (-1 when it is none), so that "10"
// comes after "9".
qlonglong documentNumber(const Orvel::Check& check)
{
    bool ok = false;
    const qlonglong number = check.Number.trimmed().toLongLong(&ok);
    return ok ? number : -1;
}

FindOptions catalogueQuery(const QString& type, const QStringList& orderBy)
{
    // No limit is set, so the whole catalogue comes back in one reply.
    FindOptions o;
    o.type = type;
    o.conditions.append(notDeleted());
    o.orderBy = orderBy;
    return o;
}

} // namespace

// The template body can stay in this source file because its instantiations are the loaders below.
template <typename Record>
QList<Record> Storage::loadCatalogue(const QString& type, const QStringList& orderBy)
{
    error.clear();
    QJsonArray records;
    if (!findList(catalogueQuery(type, orderBy), &records))
        return {};
    return recordsOf<Record>(records);
}

QList<Orvel::User> Storage::loadUsers()
{
    error.clear();
    QJsonArray records;
    if (!findList(catalogueQuery(K::User::TypeName, K::SortByName), &records))
        return {};
    // Only users who may work the cash box: administrator, cashier or senior
    // cashier; a consultant alone cannot log in here.
    constexpr int workRoles = Orvel::User::RoleAdmin | Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier;
    // The operator codes offer no bit test, so roles are filtered here after loading. One matching
    // bit is enough: a consultant who is also a cashier stays in the list.
    QList<Orvel::User> users;
    for (const QJsonValue& v : qAsConst(records)) {
        Orvel::User u(v.toObject());
        if (u.RoleFlag & workRoles)
            users.append(u);
    }
    return users;
}

QList<Orvel::Goods> Storage::loadGoods(bool hotList, FindOptions options)
{
    error.clear();
    // The caller's type is overwritten, but its conditions, sort keys and dataKind are kept, and
    // the lines below only add to them.
    options.type = K::Goods::TypeName;
    options.conditions.append(notDeleted());
    // A rating of 3 passes in both modes, 0 passes only in the full list, and -1 passes in
    // neither.
    options.conditions.append(FindCondition(K::Goods::RatingFlag, hotList ? FindCondition::Gt : FindCondition::Gte, 0));
    const QString vendorCode = settings.value(kVendorCode).toString();
    // The setting is used as a pattern and is not escaped, so characters with a meaning in a
    // regular expression keep it.
    if (!vendorCode.isEmpty())
        options.conditions.append(FindCondition(K::Goods::VendorCode, FindCondition::Regex, vendorCode));
    if (hotList)
        options.orderBy.append(QStringLiteral("-") + K::Goods::RatingFlag);
    options.orderBy.append(K::SortByName);

    QJsonArray records;
    if (!findList(options, &records))
        return {};
    return recordsOf<Orvel::Goods>(records);
}

QList<Orvel::SalesGroup> Storage::loadSalesGroups()
{
    return loadCatalogue<Orvel::SalesGroup>(K::SalesGroup::TypeName, K::SortByName);
}

QList<Orvel::Discount> Storage::loadDiscounts()
{
    return loadCatalogue<Orvel::Discount>(K::Discount::TypeName, K::SortByName);
}

QList<Orvel::PredCheck> Storage::loadPredChecks()
{
    return loadCatalogue<Orvel::PredCheck>(K::PredCheck::TypeName, K::SortByPosition);
}

// Fetches the check with the highest position among those whose status flag is 0 or below, the
// range that getCheckByNumber leaves out. cancelRegistration changes only the new object; nothing
// is saved back here. The result is null both on failure and when nothing is found, and the error
// text tells which.
Orvel::Check* Storage::restoreOldLastCheck(QString serialId)
{
    error.clear();
    FindOptions o = cashBoxDocuments(serialId);
    o.conditions.append(FindCondition(K::Document::StatusFlag, FindCondition::Lte, 0));
    o.conditions.append(FindCondition(kType, FindCondition::Eq, K::Check::TypeName));
    o.orderBy.append(QStringLiteral("-") + K::Document::Position);
    o.limit = 1;

    QJsonArray records;
    if (!findList(o, &records) || records.isEmpty())
        return nullptr;
    auto* check = new Orvel::Check(records.first().toObject());
    check->cancelRegistration();
    logDebug(logTag, this, QStringLiteral("restoreOldLastCheck - found old check %1").arg(check->Position.toString()));
    return check;
}

Orvel::Check* Storage::getCheckByNumber(QString serialId, QString position, QString number)
{
    error.clear();
    FindOptions o = cashBoxDocuments(serialId);
    o.conditions.append(FindCondition(kType, FindCondition::Eq, K::Check::TypeName));
    o.conditions.append(FindCondition(K::Document::StatusFlag, FindCondition::Gte, 1));
    if (!number.isEmpty())
        o.conditions.append(FindCondition(K::Document::Number, FindCondition::Eq, number));
    if (!position.isEmpty())
        o.conditions.append(FindCondition(K::Document::Position, FindCondition::Gte, position));
    o.orderBy.append(QStringLiteral("-") + K::Document::Position);
    // Newest first, a page at a time: the sale looked for is nearly always
    // among the first records, and without a number the query matches
    // every check of the shift (the annulment asks so), a reply that would
    // grow with each sale of the day.
    o.limit = kCheckPage;

    // The register gives registration times in whole seconds, so several
    // checks can share the newest position: of those, the one with the
    // highest document number was registered last.
    std::unique_ptr<Orvel::Check> newest;
    for (bool more = true; more; o.skip += kCheckPage) {
        QJsonArray records;
        if (!findList(o, &records))
            return nullptr;
        more = records.size() == kCheckPage;
        for (const QJsonValue& v : qAsConst(records)) {
            const QJsonObject rec = v.toObject();
            if (rec.value(kType).toString() != K::Check::TypeName || rec.value(K::Check::Refund).toBool(false))
                continue;
            auto check = std::make_unique<Orvel::Check>(rec);
            if (newest && check->Position != newest->Position) {
                more = false;
                break;
            }
            if (!newest || documentNumber(*check) > documentNumber(*newest))
                newest = std::move(check);
        }
    }
    if (newest) {
        logDebug(logTag, this,
                 QStringLiteral("getCheckByNumber %1 found check %2").arg(number, newest->Position.toString()));
    }
    return newest.release();
}

Orvel::Check* Storage::getCheckByUID(QString serialId, QString uid)
{
    error.clear();
    FindOptions o = cashBoxDocuments(serialId);
    // The uid is compared with the signature field. There is no condition on status or type, so a
    // check is found whatever its status flag.
    o.conditions.append(FindCondition(K::Document::Signature, FindCondition::Eq, uid));

    QJsonArray records;
    if (!findList(o, &records) || records.isEmpty())
        return nullptr;
    const QJsonObject rec = records.first().toObject();
    // Only the first record is looked at. If it is another kind of document, the result is null
    // with an empty error, the same as finding nothing.
    if (rec.value(kType).toString() != K::Check::TypeName)
        return nullptr;
    auto* check = new Orvel::Check(rec);
    logDebug(logTag, this, QStringLiteral("getCheckByUID %1 found check %2").arg(uid, check->Position.toString()));
    return check;
}
