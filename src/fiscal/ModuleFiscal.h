#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include "FiscalState.h"
#include "Module.h"

namespace Orvel {
class Check;
class MoneyOrder;
class IssuingCash;
class Cancellation;
} // namespace Orvel

// The abstract fiscal interface: everything the fiscal model and the sale ask
// of a fiscal register. The concrete driver implements it; callers hold only a
// ModuleFiscal pointer.
//
// This class has no meta-object of its own. Its last operation, the signal
// stateChanged(), is declared here as an abstract operation and declared again
// as a Qt signal by the concrete driver, whose meta-object generates its body;
// so a connection by name to "stateChanged()" on a ModuleFiscal* works, and
// code that holds only this interface emits the signal by calling it.
//
// Operations return true (or a value) on success; on failure the reason is
// left in the module's error text (errorString()).
class ModuleFiscal : public WithStorage
{
public:
    // How the last request to the register ended, as far as the driver can
    // tell. A document that was refused or never sent is not registered;
    // when the outcome is unknown the register may have registered it, and
    // only the register's numbering can tell (readNextDocNumber()).
    enum class RequestOutcome {
        Done, // answered with success
        Refused, // answered with a failure status
        NotSent, // no connection could be made: the register never saw it
        Unknown, // sent, and no usable answer came (time-out, dropped, garbled)
    };

    using WithStorage::WithStorage;
    ~ModuleFiscal() override = default;

    // Shift state as last read from the service (a copy).
    virtual FiscalState getState() { return state; }
    // Number of the last registered document.
    virtual int getLastDocNumber() { return 0; }
    // Opens the cashier with that name on the register.
    virtual bool setCashierName(const QString& name) = 0;
    // Device identity and information.
    virtual QString getSerialId() = 0;
    virtual QString getRegisterId() = 0;
    virtual QString getModel() = 0;
    virtual QDateTime getCurrentDateTime() = 0;
    // Titles of the driver's extra reports, and running one by index.
    virtual QStringList getExtraReports() = 0;
    virtual void makeReport(int index) = 0;
    virtual QString reservedText() = 0;
    virtual void reservedOperation1() = 0;
    // Shift and reports.
    virtual bool openShift() = 0;
    // On success the reply of the register is copied into `reply`.
    virtual bool closeShift(QJsonObject& reply) = 0;
    // Printed X report.
    virtual bool xReport() = 0;
    // X report for the screen: `text` receives an HTML text.
    virtual bool xReportScreen(QString& text) = 0;
    // Registration information of the register as an HTML text.
    virtual bool getRegistrationTextInfo(QString& text) = 0;
    virtual bool controlTape() = 0;
    // Whether the register works in marking mode.
    virtual bool markMode() = 0;
    // Cash in the drawer; -1 on failure.
    virtual double getCashIn() = 0;
    virtual void reservedOperation2() = 0;
    virtual void reservedOperation3() = 0;
    // Opens the cash drawer.
    virtual void openBox() = 0;
    virtual void reservedOperation4() = 0;
    // Copies and printing.
    virtual bool printCopy(int number) = 0;
    virtual bool printCopyZ(int number) = 0;
    virtual bool printLast() = 0;
    // Documents: on success each is completed in place with the register's
    // number, signature and date-time.
    virtual bool moneyOrder(Orvel::MoneyOrder& document) = 0;
    virtual bool issuingCash(Orvel::IssuingCash& document) = 0;
    virtual bool rollback(Orvel::Cancellation& document, bool noPrint, bool elCheckPrintCloudUrl) = 0;
    virtual bool check(Orvel::Check& check) = 0;
    // Cancels the open check on the register; the check is not changed.
    virtual bool cancellation(Orvel::Check& check) = 0;
    virtual bool reservedFlag1() = 0;
    virtual bool reservedFlag2() = 0;
    // Prints free text (bank terminal and QR payment receipts).
    virtual bool printText(const QString& text) = 0;
    // The name of the "other" payment type.
    virtual void switchPaymOther() {}
    virtual void setPaymOtherTo(const QString& name) { paymOther = name; }
    // Numbers of the last sale and of the last annulled document.
    virtual bool getLastDocNumbers(int& lastSale, int& lastRollback) = 0;
    // External check parameters (a named text attached to a check).
    virtual bool hasExternalCheckParams() = 0;
    virtual void switchExternalCheckParam() = 0;
    virtual QString getExternalCheckParam() = 0;
    // Signal: the shift state or device information changed.
    virtual void stateChanged() = 0;

    // How the last request ended. A driver that cannot tell reports every
    // failure as a refusal, as the register's own answer.
    virtual RequestOutcome lastRequestOutcome() { return RequestOutcome::Refused; }
    // Asks the register now for the number its next document will get; -1
    // in `next` when the register gives none (a driver without numbering
    // answers so). False when the register could not be asked; the error
    // text and lastRequestOutcome() tell why.
    virtual bool readNextDocNumber(int& next)
    {
        next = -1;
        return true;
    }

    // The current name of the "other" payment type; read directly by the
    // fiscal model and by the check model as the description of such payments.
    QString paymOther;

protected:
    FiscalState state;
};

// Lets qobject_cast<ModuleFiscal*> find the interface of a concrete driver
// (the driver lists it with Q_INTERFACES).
Q_DECLARE_INTERFACE(ModuleFiscal, "ModuleFiscal")
