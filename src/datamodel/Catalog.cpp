/*
 * Adds a name to the JSON that DataObject reads and writes, and uses it as the record's display
 * text and sort key.
 */
#include "Catalog.h"

namespace Orvel {

Catalog::Catalog(const QJsonObject& json) : DataObject(json)
{
    Name = take(Keys::Catalog::Name).toString();
}

QJsonObject Catalog::toJson(bool brief) const
{
    QJsonObject json = DataObject::toJson(brief);
    json.insert(Keys::Catalog::Name, Name);
    return json;
}

QString Catalog::presentation() const
{
    return Name;
}

QStringList Catalog::defaultSort() const
{
    return Keys::SortByName;
}

} // namespace Orvel
