/*
 * Converts one payment between its three fields and JSON, which is also how it is copied.
 */
#include "Payment.h"

namespace Orvel {

Payment::Payment() : Payment(QJsonObject()) {}

Payment::Payment(const QJsonObject& json) : AbstractJsonObject(json)
{
    // A missing type gives 0, which is none of the Type values and has no entry in TypeNames.
    TypeFlag = take(Keys::Payment::TypeFlag).toInt(0);
    Sum = take(Keys::Payment::Sum).toDouble(0);
    Description = take(Keys::Payment::Description).toString();
}

Payment::Payment(int typeFlag, double sum, const QString& description)
    : TypeFlag(typeFlag), Sum(sum), Description(description)
{}

Payment::Payment(const Payment& other) : Payment(other.toJson(false)) {}

QJsonObject Payment::toJson(bool /*brief*/) const
{
    // Both forms: the three keys only, never the kept object.
    QJsonObject json;
    json.insert(Keys::Payment::TypeFlag, TypeFlag);
    json.insert(Keys::Payment::Sum, Sum);
    // Leaving out an empty description loses nothing, since a missing key reads back as empty
    // text.
    if (!Description.isEmpty())
        json.insert(Keys::Payment::Description, Description);
    return json;
}

} // namespace Orvel
