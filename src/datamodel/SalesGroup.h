#pragma once

#include <QMetaType>

#include "Catalog.h"

namespace Orvel {

// A group of goods shown as a quick-sale list, with its department.
class SalesGroup : public Catalog
{
public:
    SalesGroup(); // from an empty object
    explicit SalesGroup(const QJsonObject& json);
    SalesGroup(const SalesGroup& other); // JSON round trip
    SalesGroup(SalesGroup&&) = default;
    SalesGroup& operator=(const SalesGroup&) = default;
    SalesGroup& operator=(SalesGroup&&) = default;

    QJsonObject toJson(bool brief = false) const override;
    QString typeName() const override;
    QString collectionName() const override;

    int Departament = 0;
};

} // namespace Orvel

Q_DECLARE_METATYPE(Orvel::SalesGroup)
