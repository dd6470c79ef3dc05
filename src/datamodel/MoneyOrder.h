#pragma once

#include <QMetaType>

#include "Document.h"

namespace Orvel {

// A deposit of cash into the drawer or a withdrawal from it.
class MoneyOrder : public Document
{
public:
    MoneyOrder(); // from an empty object
    explicit MoneyOrder(const QJsonObject& json);
    // A new withdrawal (IsDeposit false), then reset().
    MoneyOrder(const User& author, const QString& serialId, double totalSum);
    MoneyOrder(const MoneyOrder& other); // JSON round trip
    MoneyOrder(MoneyOrder&&) = default;
    MoneyOrder& operator=(const MoneyOrder&) = default;
    MoneyOrder& operator=(MoneyOrder&&) = default;

    QJsonObject toJson(bool brief = false) const override;
    QString typeName() const override;
    QString collectionName() const override;
    // "Внесение денег" or "Изъятие денег"
    QString description() const override;

    bool IsDeposit = false;
};

} // namespace Orvel

Q_DECLARE_METATYPE(Orvel::MoneyOrder)
