#include "AbstractJsonObject.h"

#include <cmath>

namespace Orvel {

namespace {
// Scaled values at or beyond this magnitude have no fractional part left in
// a double and are not floored.
constexpr double kNoFloorLimit = 4503599627370496.0; // 2^52
} // namespace

double roundMoney(double x, int decimals)
{
    if (decimals == 2)
        x += 1e-13;
    const double factor = std::pow(10.0, decimals);
    double scaled = x * factor + 0.5;
    if (std::fabs(scaled) < kNoFloorLimit)
        scaled = std::floor(scaled);
    return scaled / factor;
}

AbstractJsonObject::AbstractJsonObject(const QJsonObject& json) : m_kept(json) {}

AbstractJsonObject::~AbstractJsonObject() = default;

bool AbstractJsonObject::boolOrText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().toLower() == QLatin1String("true");
    if (value.isBool())
        return value.toBool();
    return false;
}

QDateTime AbstractJsonObject::dateTimeFrom(const QJsonValue& value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

QString AbstractJsonObject::dateTimeText(const QDateTime& dateTime)
{
    return dateTime.isValid() ? dateTime.toString(Qt::ISODateWithMs) : QString();
}

} // namespace Orvel
