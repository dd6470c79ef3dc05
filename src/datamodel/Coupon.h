#pragma once

#include <QList>
#include <QMetaType>

#include "Catalog.h"

namespace Orvel {

// One typed value of a coupon; as JSON {"Type": number, "Value": string}.
struct CouponLine
{
    int Type = 0;
    QString Value;
};

// A coupon catalogue record with its list of typed values.
class Coupon : public Catalog
{
public:
    Coupon(); // from an empty object
    explicit Coupon(const QJsonObject& json);
    Coupon(const Coupon& other); // JSON round trip
    Coupon(Coupon&&) = default;
    Coupon& operator=(const Coupon&) = default;
    Coupon& operator=(Coupon&&) = default;

    QJsonObject toJson(bool brief = false) const override;
    QString typeName() const override;
    QString collectionName() const override;

    void addLine(int type, const QString& value);
    void addLine(const QString& value); // type 0

    QList<CouponLine> Lines; // "Lines" is written only when not empty
};

} // namespace Orvel

Q_DECLARE_METATYPE(Orvel::Coupon)
