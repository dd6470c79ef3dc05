#pragma once

#include <QDebug>
#include <QString>
#include <QStringList>

#include "AbstractJsonObject.h"

namespace Orvel {

// A stored record: declares the four descriptive operations; no members.
class AbstractDataObject : public AbstractJsonObject
{
public:
    using AbstractJsonObject::AbstractJsonObject;

    // The text shown to users for this record.
    virtual QString presentation() const = 0;
    // The record's type name ("Goods", "Check", ...).
    virtual QString typeName() const = 0;
    // The data-store collection holding records of this type.
    virtual QString collectionName() const = 0;
    // The sort keys for lists of this type.
    virtual QStringList defaultSort() const = 0;

protected:
    AbstractDataObject(const AbstractDataObject&) = default;
    AbstractDataObject(AbstractDataObject&&) = default;
    AbstractDataObject& operator=(const AbstractDataObject&) = default;
    AbstractDataObject& operator=(AbstractDataObject&&) = default;
};

// A stored record with "Id" (a UUID text without braces, created when
// missing) and "Deleted".
//
// Copying rules shared by every record class: copy construction is a JSON
// round trip (the copy is built from the source's full toJson()), so a copy
// is normalised like a freshly read record; copy assignment copies every
// member one by one, the kept object included.
class DataObject : public AbstractDataObject
{
public:
    explicit DataObject(const QJsonObject& json = QJsonObject());

    QJsonObject toJson(bool brief = false) const override;

    // Gives the record a new random UUID (text form without braces).
    void newId();

    QString Id;
    bool Deleted = false;

protected:
    DataObject(const DataObject&) = default;
    DataObject(DataObject&&) = default;
    DataObject& operator=(const DataObject&) = default;
    DataObject& operator=(DataObject&&) = default;
};

// Records are equal when their "Id" texts are equal (exact comparison);
// nothing else takes part.
inline bool operator==(const DataObject& a, const DataObject& b)
{
    return a.Id == b.Id;
}
inline bool operator!=(const DataObject& a, const DataObject& b)
{
    return !(a == b);
}

// Debug output: DataObject(Type:<typeName>(<full JSON, compact>)). The stream
// is left in nospace/noquote mode. A user's password digest is never written.
QDebug operator<<(QDebug dbg, const DataObject& object);

} // namespace Orvel
