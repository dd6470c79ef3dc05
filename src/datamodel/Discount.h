#pragma once

#include <QMetaType>

#include "Catalog.h"

namespace Orvel {

// A named discount (positive rate) or surcharge (negative rate) in percent.
class Discount : public Catalog
{
public:
    Discount(); // from an empty object
    explicit Discount(const QJsonObject& json);
    Discount(const Discount& other); // JSON round trip
    Discount(Discount&&) = default;
    Discount& operator=(const Discount&) = default;
    Discount& operator=(Discount&&) = default;

    QJsonObject toJson(bool brief = false) const override;
    QString typeName() const override;
    QString collectionName() const override;

    double Rate = 0;
};

} // namespace Orvel

Q_DECLARE_METATYPE(Orvel::Discount)
