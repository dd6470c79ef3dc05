/*
 * Reads a document's fields from JSON, writes them back, and moves the document through its
 * registration states. startRegistration marks it as registering; completeRegistration then makes
 * it registered, or cancelRegistration opens it again. Most of these steps also set Position,
 * which presentation shows.
 */
#include "Document.h"

namespace Orvel {

namespace {
// The document's currency when none is stored.
const QString& defaultCurrency()
{
    static const QString currency = QStringLiteral("BYN");
    return currency;
}
} // namespace

Document::Document(const QJsonObject& json) : DataObject(json)
{
    namespace K = Keys::Document;
    const QJsonValue currency = take(K::Currency);
    // A missing, null or non-text value becomes BYN, while a stored empty text stays empty.
    Currency = currency.isString() ? currency.toString() : defaultCurrency();
    StatusFlag = take(K::StatusFlag).toInt(0);
    Position = dateTimeFrom(take(K::Position));
    Number = take(K::Number).toString();
    Signature = take(K::Signature).toString();
    SerialId = take(K::SerialId).toString();
    Author = User(take(K::Author).toObject());
    TotalSum = take(K::TotalSum).toDouble(0);
}

Document::Document(const User& author, const QString& serialId, double totalSum) : Document(QJsonObject())
{
    Author = author; // the whole record; only its brief form is ever written
    TotalSum = totalSum;
    SerialId = serialId;
}

QJsonObject Document::toJson(bool brief) const
{
    namespace K = Keys::Document;
    QJsonObject json = DataObject::toJson(brief);
    json.insert(K::Currency, Currency);
    json.insert(K::StatusFlag, StatusFlag);
    json.insert(K::Position, dateTimeText(Position));
    json.insert(K::Number, Number);
    json.insert(K::Signature, Signature);
    json.insert(K::SerialId, SerialId);
    // The brief form leaves out role, password and cashier code, so a document copied through JSON
    // has them at their defaults, whereas assignment keeps them.
    json.insert(K::Author, Author.toJson(true));
    json.insert(K::TotalSum, TotalSum);
    return json;
}

QString Document::presentation() const
{
    const QString position = Position.toString(Qt::ISODate).replace(QLatin1Char('T'), QLatin1Char(' '));
    return QStringLiteral("%1 № %2 от %3").arg(description(), Number, position);
}

QStringList Document::defaultSort() const
{
    return Keys::SortByPosition;
}

bool Document::startRegistration(const QString& number)
{
    Position = QDateTime::currentDateTime();
    StatusFlag = StatusRegistering;
    Number = number;
    return true;
}

bool Document::completeRegistration(const QString& number, const QString& signature, const QDateTime& position)
{
    Number = number;
    Position = position;
    Signature = signature;
    // The call is virtual, so a subclass's own setRegistered runs here too, with number, position
    // and signature already in place.
    return setRegistered();
}

bool Document::setRegistered()
{
    StatusFlag = StatusRegistered;
    return true;
}

bool Document::markDeleted()
{
    Deleted = true;
    Position = QDateTime::currentDateTime();
    return true;
}

void Document::reset()
{
    Position = QDateTime::currentDateTime();
}

bool Document::cancelRegistration()
{
    // Status 0 or 2 returns before any field is touched. After a successful cancel, Number still
    // holds what startRegistration put there.
    if (StatusFlag != StatusRegistering)
        return false;
    StatusFlag = StatusOpen;
    Position = QDateTime::currentDateTime();
    Deleted = false;
    return true;
}

} // namespace Orvel
