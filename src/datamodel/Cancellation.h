#pragma once

#include <QMetaType>

#include "Document.h"

namespace Orvel {

// The cancellation of a registered document.
class Cancellation : public Document
{
public:
    Cancellation(); // from an empty object
    explicit Cancellation(const QJsonObject& json);
    // A new cancellation, then reset().
    Cancellation(const User& author, const QString& serialId, double totalSum);
    Cancellation(const Cancellation& other); // JSON round trip
    Cancellation(Cancellation&&) = default;
    Cancellation& operator=(const Cancellation&) = default;
    Cancellation& operator=(Cancellation&&) = default;

    QJsonObject toJson(bool brief = false) const override;
    QString typeName() const override;
    QString collectionName() const override;
    // "Аннулирование документа №<CanceledDocNumber>"
    QString description() const override;

    QString CanceledDocNumber;
    QString PosRRN; // reference number of the bank-terminal operation
};

} // namespace Orvel

Q_DECLARE_METATYPE(Orvel::Cancellation)
