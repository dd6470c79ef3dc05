#pragma once

#include <QMetaType>

#include "Document.h"

namespace Orvel {

// Cash paid out through the bank terminal.
class IssuingCash : public Document
{
public:
    IssuingCash(); // from an empty object
    explicit IssuingCash(const QJsonObject& json);
    // A new cash issue, then reset().
    IssuingCash(const User& author, const QString& serialId, double totalSum);
    IssuingCash(const IssuingCash& other); // JSON round trip
    IssuingCash(IssuingCash&&) = default;
    IssuingCash& operator=(const IssuingCash&) = default;
    IssuingCash& operator=(IssuingCash&&) = default;

    QJsonObject toJson(bool brief = false) const override;
    QString typeName() const override;
    QString collectionName() const override;
    // "Выдача"
    QString description() const override;

    QString PosRRN; // reference number of the bank-terminal operation
};

} // namespace Orvel

Q_DECLARE_METATYPE(Orvel::IssuingCash)
