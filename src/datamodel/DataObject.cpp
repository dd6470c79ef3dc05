/*
 * Gives records their identity, deletion flag and debug output. Derived classes call this
 * constructor and toJson() first, then handle their own keys.
 */
#include "DataObject.h"

#include <QJsonDocument>
#include <QUuid>

#include "User.h"

namespace Orvel {

DataObject::DataObject(const QJsonObject& json) : AbstractDataObject(json)
{
    Id = take(Keys::DataObject::Id).toString();
    // A copy built from JSON keeps its source's Id; only a record without one gets a new UUID.
    if (Id.isEmpty())
        newId();
    Deleted = boolOrText(take(Keys::DataObject::Deleted));
}

void DataObject::newId()
{
    Id = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonObject DataObject::toJson(bool brief) const
{
    // The full form starts from the kept object, and the members then overwrite their keys. The
    // brief form omits both the kept object and "Deleted", so copies need the full one.
    QJsonObject json = brief ? QJsonObject() : m_kept;
    json.insert(Keys::DataObject::Id, Id);
    if (!brief)
        json.insert(Keys::DataObject::Deleted, Deleted);
    return json;
}

QDebug operator<<(QDebug dbg, const DataObject& object)
{
    QJsonObject json = object.toJson(false);
    // The password digest of a user must not reach the logs.
    if (dynamic_cast<const User*>(&object))
        json.remove(Keys::User::Password);
    dbg.nospace().noquote() << "DataObject(Type:" << object.typeName() << "("
                            << QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)) << "))";
    return dbg;
}

} // namespace Orvel
