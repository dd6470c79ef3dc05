#pragma once

#include "DataObject.h"

namespace Orvel {

// A catalogue record: adds "Name"; presented by its name, sorted by name.
class Catalog : public DataObject
{
public:
    explicit Catalog(const QJsonObject& json = QJsonObject());

    QJsonObject toJson(bool brief = false) const override;
    QString presentation() const override;
    QStringList defaultSort() const override;

    QString Name;

protected:
    Catalog(const Catalog&) = default;
    Catalog(Catalog&&) = default;
    Catalog& operator=(const Catalog&) = default;
    Catalog& operator=(Catalog&&) = default;
};

} // namespace Orvel
