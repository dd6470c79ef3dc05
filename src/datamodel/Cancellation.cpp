/*
 * Adds two text fields to a Document: they are moved out of the kept JSON object on reading and
 * written back by toJson, which copying also goes through.
 */
#include "Cancellation.h"

namespace Orvel {

Cancellation::Cancellation() : Cancellation(QJsonObject()) {}

Cancellation::Cancellation(const QJsonObject& json) : Document(json)
{
    // Taking the key, not just reading it, leaves the member as the one holder of the value; a
    // missing key gives an empty text.
    CanceledDocNumber = take(Keys::Cancellation::CanceledDocNumber).toString();
    PosRRN = take(Keys::Cancellation::PosRRN).toString();
}

Cancellation::Cancellation(const User& author, const QString& serialId, double totalSum)
    : Document(author, serialId, totalSum)
{
    reset();
}

Cancellation::Cancellation(const Cancellation& other) : Cancellation(other.toJson(false)) {}

QJsonObject Cancellation::toJson(bool brief) const
{
    // The base object comes first, and both fields are then added in the brief form too.
    QJsonObject json = Document::toJson(brief);
    json.insert(Keys::Cancellation::CanceledDocNumber, CanceledDocNumber);
    json.insert(Keys::Cancellation::PosRRN, PosRRN);
    return json;
}

QString Cancellation::typeName() const
{
    return Keys::Cancellation::TypeName;
}

QString Cancellation::collectionName() const
{
    return Keys::Cancellation::CollectionName;
}

QString Cancellation::description() const
{
    return QStringLiteral("Аннулирование документа №%1").arg(CanceledDocNumber);
}

} // namespace Orvel
