/*
 * Extends a catalogue record with an ordered list of typed values. Reading goes through addLine(),
 * which appends without checking for duplicates, so the order and repeats survive a copy.
 */
#include "Coupon.h"

#include <QJsonArray>

namespace Orvel {

namespace {
// Keys of one coupon line; used by the coupon only.
const QLatin1String kType("Type");
const QLatin1String kValue("Value");
} // namespace

Coupon::Coupon() : Coupon(QJsonObject()) {}

Coupon::Coupon(const QJsonObject& json) : Catalog(json)
{
    const QJsonArray lines = take(Keys::Coupon::Lines).toArray();
    for (const QJsonValue& element : lines) {
        const QJsonObject line = element.toObject();
        // An element that is not an object, or lacks these keys, still becomes a line, with type 0
        // and an empty value.
        addLine(line.value(kType).toInt(0), line.value(kValue).toString());
    }
}

Coupon::Coupon(const Coupon& other) : Coupon(other.toJson(false)) {}

QJsonObject Coupon::toJson(bool brief) const
{
    QJsonObject json = Catalog::toJson(brief);
    // Leaving the key out loses nothing: the constructor reads a missing list as an empty one.
    if (!Lines.isEmpty()) {
        QJsonArray lines;
        for (const CouponLine& line : Lines)
            lines.append(QJsonObject{{kType, line.Type}, {kValue, line.Value}});
        json.insert(Keys::Coupon::Lines, lines);
    }
    return json;
}

QString Coupon::typeName() const
{
    return Keys::Coupon::TypeName;
}

QString Coupon::collectionName() const
{
    return Keys::Coupon::CollectionName;
}

void Coupon::addLine(int type, const QString& value)
{
    Lines.append(CouponLine{type, value});
}

void Coupon::addLine(const QString& value)
{
    addLine(0, value);
}

} // namespace Orvel
