#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "OrvelKeys.h"

namespace Orvel {

// Money rounding: half up (towards positive infinity) to `decimals` places.
// For 2 decimals a nudge of 1e-13 is added first, so that decimal halves a
// double stores slightly below the half still round up
// (roundMoney(1.005, 2) == 1.01). Scaled values of magnitude 2^52 or more
// are left unfloored. Every caller passes 2.
double roundMoney(double x, int decimals);

// Root of the data model: an object backed by a JSON object. It takes the
// keys its classes know into typed members and keeps every other key (the
// "kept object"), which the full form of toJson() writes back unchanged.
class AbstractJsonObject
{
public:
    explicit AbstractJsonObject(const QJsonObject& json = QJsonObject());

    // Writes the object: the full form (brief false) starts from the kept
    // keys, the brief form from an empty object.
    virtual QJsonObject toJson(bool brief = false) const = 0;
    virtual ~AbstractJsonObject();

    // The keys no class of the object's chain knows. Other subsystems may
    // read and change them (the fiscal driver keeps its own keys there).
    QJsonObject& keptObject() { return m_kept; }
    const QJsonObject& keptObject() const { return m_kept; }

protected:
    AbstractJsonObject(const AbstractJsonObject&) = default;
    AbstractJsonObject(AbstractJsonObject&&) = default;
    AbstractJsonObject& operator=(const AbstractJsonObject&) = default;
    AbstractJsonObject& operator=(AbstractJsonObject&&) = default;

    // Removes a key from the kept object and returns its value (undefined
    // when the key is missing).
    QJsonValue take(const QString& key) { return m_kept.take(key); }

    // A bool that also accepts a text: a string is true exactly when it is
    // "true" in any letter case; a JSON bool is its value; anything else false.
    static bool boolOrText(const QJsonValue& value);
    // A date-time text in ISO 8601 with milliseconds; invalid when the value
    // is missing, not a string or unparsable.
    static QDateTime dateTimeFrom(const QJsonValue& value);
    // ISO 8601 with milliseconds; an invalid date-time gives an empty text.
    static QString dateTimeText(const QDateTime& dateTime);

    QJsonObject m_kept;
};

} // namespace Orvel
