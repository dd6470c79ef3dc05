/*
 * Stores a department number on top of the catalogue fields and carries it through JSON, the route
 * copies take as well.
 */
#include "SalesGroup.h"

namespace Orvel {

SalesGroup::SalesGroup() : SalesGroup(QJsonObject()) {}

SalesGroup::SalesGroup(const QJsonObject& json) : Catalog(json)
{
    // A missing value, text such as "3" or a fraction such as 2.5 gives 0.
    Departament = take(Keys::SalesGroup::Departament).toInt(0);
}

SalesGroup::SalesGroup(const SalesGroup& other) : SalesGroup(other.toJson(false)) {}

QJsonObject SalesGroup::toJson(bool brief) const
{
    QJsonObject json = Catalog::toJson(brief);
    json.insert(Keys::SalesGroup::Departament, Departament);
    return json;
}

QString SalesGroup::typeName() const
{
    return Keys::SalesGroup::TypeName;
}

QString SalesGroup::collectionName() const
{
    return Keys::SalesGroup::CollectionName;
}

} // namespace Orvel
