#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>

#include "AbstractJsonObject.h"

namespace Orvel {

// One payment of a check. Writes only its three keys (never the kept
// object), whatever the brief flag, so a copy holds just those.
class Payment : public AbstractJsonObject
{
public:
    // Values of "TypeFlag".
    enum Type {
        TypeCash = 1,
        TypeCard = 2,
        TypeOther = 3, // other cashless
    };

    // Names of the payment types, by type code.
    static inline const QMap<int, QString> TypeNames{
        {TypeCash, QStringLiteral("НАЛИЧНЫЕ")},
        {TypeCard, QStringLiteral("БАНК.КАРТА")},
        {TypeOther, QStringLiteral("ИНЫЕ БЕЗНАЛИЧНЫЕ")},
    };

    Payment(); // from an empty object
    explicit Payment(const QJsonObject& json);
    Payment(int typeFlag, double sum, const QString& description = QString());
    Payment(const Payment& other); // JSON round trip
    Payment(Payment&&) = default;
    Payment& operator=(const Payment&) = default;
    Payment& operator=(Payment&&) = default;

    QJsonObject toJson(bool brief = false) const override;

    int TypeFlag = 0;
    double Sum = 0; // never rounded here
    QString Description; // written only when not empty
};

} // namespace Orvel

Q_DECLARE_METATYPE(Orvel::Payment)
