/*
 * Adds a numeric rate to a catalogue record. A missing or non-numeric rate reads as 0, and the
 * value is neither rounded nor range-checked here, so users of Rate get it as stored.
 */
#include "Discount.h"

namespace Orvel {

Discount::Discount() : Discount(QJsonObject()) {}

Discount::Discount(const QJsonObject& json) : Catalog(json)
{
    Rate = take(Keys::Discount::Rate).toDouble(0);
}

Discount::Discount(const Discount& other) : Discount(other.toJson(false)) {}

QJsonObject Discount::toJson(bool brief) const
{
    QJsonObject json = Catalog::toJson(brief);
    json.insert(Keys::Discount::Rate, Rate);
    return json;
}

QString Discount::typeName() const
{
    return Keys::Discount::TypeName;
}

QString Discount::collectionName() const
{
    return Keys::Discount::CollectionName;
}

} // namespace Orvel
