#pragma once

#include <QDateTime>

#include "DataObject.h"
#include "User.h"

namespace Orvel {

// A cash document: the document header and the registration state machine
// (open -> registering -> registered, or back to open when a registration
// is cancelled). Kept in the collection "CashDocuments".
class Document : public DataObject
{
public:
    // Values of "StatusFlag".
    enum Status {
        StatusOpen = 0,
        StatusRegistering = 1,
        StatusRegistered = 2,
    };

    explicit Document(const QJsonObject& json = QJsonObject());
    // A new document: built from an empty object, then the whole author
    // record, the total sum and the serial id are set. Concrete classes call
    // reset() afterwards.
    Document(const User& author, const QString& serialId, double totalSum);

    QJsonObject toJson(bool brief = false) const override;
    // "<description> № <Number> от <Position as ISO date-time, T as space>"
    QString presentation() const override;
    QStringList defaultSort() const override;

    // Position = now, StatusFlag = 1, Number = number. Always true.
    virtual bool startRegistration(const QString& number);
    // Number, Position and Signature from the fiscal service, then
    // setRegistered().
    virtual bool completeRegistration(const QString& number, const QString& signature, const QDateTime& position);
    // StatusFlag = 2. Always true.
    virtual bool setRegistered();
    // Deleted = true, Position = now. Always true.
    virtual bool markDeleted();
    // The kind of document, as shown to users.
    virtual QString description() const = 0;
    // Position = now.
    virtual void reset();
    // From registering back to open (Position = now, Deleted = false);
    // false and no change in any other status.
    virtual bool cancelRegistration();

    QString Currency;
    int StatusFlag = StatusOpen;
    QDateTime Position; // last change of state
    QString Number;
    QString Signature;
    QString SerialId;
    User Author; // written in its brief form ("Id" and "Name")
    double TotalSum = 0;

protected:
    Document(const Document&) = default;
    Document(Document&&) = default;
    Document& operator=(const Document&) = default;
    Document& operator=(Document&&) = default;
};

} // namespace Orvel
