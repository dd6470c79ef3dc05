/*
 * Adds the terminal reference PosRRN to the common document and gives the type its names. Copies
 * pass through toJson, so PosRRN must be both written and read here.
 */
#include "IssuingCash.h"

namespace Orvel {

IssuingCash::IssuingCash() : IssuingCash(QJsonObject()) {}

IssuingCash::IssuingCash(const QJsonObject& json) : Document(json)
{
    PosRRN = take(Keys::IssuingCash::PosRRN).toString();
}

IssuingCash::IssuingCash(const User& author, const QString& serialId, double totalSum)
    : Document(author, serialId, totalSum)
{
    // Sets Position to the current time; PosRRN stays empty until the caller fills it in.
    reset();
}

IssuingCash::IssuingCash(const IssuingCash& other) : IssuingCash(other.toJson(false)) {}

QJsonObject IssuingCash::toJson(bool brief) const
{
    QJsonObject json = Document::toJson(brief);
    json.insert(Keys::IssuingCash::PosRRN, PosRRN);
    return json;
}

QString IssuingCash::typeName() const
{
    return Keys::IssuingCash::TypeName;
}

QString IssuingCash::collectionName() const
{
    return Keys::IssuingCash::CollectionName;
}

QString IssuingCash::description() const
{
    return QStringLiteral("Выдача");
}

} // namespace Orvel
