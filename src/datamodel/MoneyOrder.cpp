/*
 * Extends the common document with one flag that tells a deposit from a withdrawal and picks the
 * wording of the description. The flag survives copying because toJson writes it and the JSON
 * constructor reads it.
 */
#include "MoneyOrder.h"

namespace Orvel {

MoneyOrder::MoneyOrder() : MoneyOrder(QJsonObject()) {}

MoneyOrder::MoneyOrder(const QJsonObject& json) : Document(json)
{
    // Only a JSON true makes a deposit; a missing key, 1 or "true" as text reads as a withdrawal.
    IsDeposit = take(Keys::MoneyOrder::IsDeposit).toBool(false);
}

MoneyOrder::MoneyOrder(const User& author, const QString& serialId, double totalSum)
    : Document(author, serialId, totalSum)
{
    reset();
}

MoneyOrder::MoneyOrder(const MoneyOrder& other) : MoneyOrder(other.toJson(false)) {}

QJsonObject MoneyOrder::toJson(bool brief) const
{
    QJsonObject json = Document::toJson(brief);
    json.insert(Keys::MoneyOrder::IsDeposit, IsDeposit);
    return json;
}

QString MoneyOrder::typeName() const
{
    return Keys::MoneyOrder::TypeName;
}

QString MoneyOrder::collectionName() const
{
    return Keys::MoneyOrder::CollectionName;
}

QString MoneyOrder::description() const
{
    return QStringLiteral("%1 денег").arg(IsDeposit ? QStringLiteral("Внесение") : QStringLiteral("Изъятие"));
}

} // namespace Orvel
