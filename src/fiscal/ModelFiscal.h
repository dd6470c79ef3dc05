#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QVariantMap>

class ModuleFiscal;
class ModuleLogin;
class ModuleStorage;

namespace Orvel {
class Check;
class Document;
class User;
} // namespace Orvel

// The fiscal model: the one door through which the QML ("fm"), the check
// model, the bank terminal and the QR payment module reach the fiscal
// register.
//
// Each operation clears or refreshes lastError around one call of the fiscal
// module, turns the result into what the caller needs, and stores every
// document that the register registered in the data store's collection of
// cash documents. A document the register refused is never stored.
//
// It also builds the shift, money-order, cash-issue and annulment documents,
// replaces the barcode of jewelry goods before a check is registered, keeps
// the annulment marks on stored checks and answers the QR payment module's
// question for the next check number.
class ModelFiscal : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString lastError READ getLastError WRITE setLastError)

public:
    // The fixed GTIN under which jewelry goods are registered.
    static const QString JewelryGtin;

    ModelFiscal(ModuleFiscal* fiscal, ModuleLogin* auth, ModuleStorage* storage);
    ~ModelFiscal() override;

    // The fiscal driver behind this model (not owned), for the models that
    // ask it for the register's identity and the other-payment name.
    ModuleFiscal* fiscalModule() const { return fiscal; }

    QString getLastError() const { return lastError; }
    // Stores the value only when it differs.
    void setLastError(const QString& text);

    // Cancels the open check on the register (called by the check model). A
    // refusal, or a register that never answered, is shown to the cashier.
    bool cancellation(Orvel::Check& check);

    // Replaces the barcode of every line whose marking code is a jewelry
    // identifier by JewelryGtin; the old barcode goes into the goods name.
    // A second run changes nothing.
    static void replaceJewelryGtin(Orvel::Check& check);

signals:
    void sgnShowFiscalError(QString text);
    void sgnStateChanged();
    void sgnShiftWasClosed();

public slots:
    // A user logged in (name and roles) or out (empty texts).
    void slotSetUser(QString name, QString textRoles);
    // Takes the register's error text into lastError and tells the QML.
    void slotStateChanged();
    // Prints the bank terminal's and the QR payment module's receipts.
    bool printText(QString text);
    // The number the next fiscal document will get from the register.
    int sltGetNextCheckNumber();

public:
    Q_INVOKABLE QString getRegistrationTextInfo();
    // "открыта" or "закрыта", then a blank and the opening date when known.
    Q_INVOKABLE QString getShiftStateText();
    Q_INVOKABLE bool openShift();
    // On success the shift document is stored and sgnShiftWasClosed emitted.
    Q_INVOKABLE bool closeShift();
    Q_INVOKABLE bool xReport();
    // The report text, empty on failure.
    Q_INVOKABLE QString xReportScreen();
    Q_INVOKABLE bool controlTape();
    // Cash in the drawer; -1 on failure.
    Q_INVOKABLE double getCashIn();
    // A deposit (isDeposit) or withdrawal of cash.
    Q_INVOKABLE bool moneyOrder(double sum, bool isDeposit);
    // Cash paid out through the bank terminal; rrn is stored, not sent.
    Q_INVOKABLE bool issuingCash(double sum, QString rrn);
    // Registers the caller's check (completed in place) and stores it.
    Q_INVOKABLE bool check(Orvel::Check* check, bool noPrint, bool elCheckPrintCloudUrl);
    // Annuls the register's last payment document and stores the annulment.
    Q_INVOKABLE bool rollback(bool noprint, bool elCheck, QString rrn);
    Q_INVOKABLE bool printCopy(int number);
    Q_INVOKABLE bool printCopyZ(int number);
    Q_INVOKABLE bool printLast();
    Q_INVOKABLE void openBox();
    Q_INVOKABLE bool markMode();
    Q_INVOKABLE QString getPaymOther();
    Q_INVOKABLE void switchPaymOther();
    Q_INVOKABLE void setPaymOtherTo(QString pName);
    // The newest sale check of the current shift that is not yet annulled:
    // "Number", "PosRRN", "PosSum", "TotalSum", "Position", "UID",
    // "OriginalCode"; an empty map when there is none.
    Q_INVOKABLE QVariantMap getLastCheckDataAvailForRollback();
    // The QR payment data of a check of the last 100 days: "Number",
    // "RtpInvoiceId", "RtpUid", "RtpSum", "RtpCncp", "Position"; empty when
    // there is no such check or it was annulled.
    Q_INVOKABLE QVariantMap getRtpDataOfCheck(QString checkNumber);
    // Marks the stored check with this signature as annulled, when it is the
    // document the last rollback annulled; otherwise reports the mismatch.
    Q_INVOKABLE void setCheckRollbackStateByUID(QString uid);
    // Records that the card part of the stored check was reversed.
    Q_INVOKABLE void setCheckRollbackPosSumByUID(QString uid);
    Q_INVOKABLE bool getExternalCheckParamsConfigured();
    Q_INVOKABLE void switchExternalCheckParam();
    Q_INVOKABLE QString getExternalCheckParam();

    // The shift opening date of the register state in the stored date-time
    // format (ISO with "T"), or empty when the shift is closed or its opening
    // time is unknown.
    static QString shiftStartPosition(bool shiftOpened, const QString& shiftOpenDate);

private:
    bool callAndRefresh(bool clearError, const std::function<bool(ModuleFiscal&)>& op);
    // Shows a failure of the register: its error text, or `fallback` when it
    // left none.
    void reportFailure(const QString& fallback);
    // Shows a text of this model to the cashier.
    void showError(const QString& text);
    // Remembers the number of a document the register has just registered.
    void noteRegisteredNumber(const QString& number);
    // The current user: the author of every document built here.
    Orvel::User currentAuthor();
    // Saves a document in its collection under its type name, full JSON.
    void store(const Orvel::Document& document);
    // Stores a document the register has just registered.
    void storeRegistered(const Orvel::Document& document);

    ModuleFiscal* fiscal = nullptr;
    ModuleLogin* auth = nullptr;
    ModuleStorage* storage = nullptr;
    QString lastError;

    // Highest document number seen in a registration reply (0: none yet).
    int lastRegisteredNumber = 0;
    // How many times the register announced a state change; tells whether a
    // device-information request has just succeeded.
    quint64 stateChangeCount = 0;
    // Number of the document that the last successful rollback annulled;
    // used up by the one check it allows to mark.
    QString lastCanceledDocNumber;
    bool rollbackPending = false;
};
