#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include "StorageResult.h"

class EventWait;
class ModuleFiscal;
class ModuleLogin;
class ModuleStorage;

namespace Orvel {
class Cancellation;
class Check;
class Document;
class PredCheck;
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
//
// A document is never registered twice nor lost when the register's reply
// does not come. Before a document is sent the model notes the register's
// next document number ("DocNumber" of "info"); a check is also saved to
// the data store as "registering" with that number, so that a restart can
// tell what became of it (resolvePendingCheck()). When the driver cannot
// tell whether the register took a document (sent, and no usable answer),
// the model asks the register's numbering again, retrying while the
// register is unreachable: one number on means the document was registered
// under the noted number (it is completed without the register's signature
// and stored, never sent again); no change means it was not, and the normal
// failure path runs. Any other answer cannot tell: a check then stays
// "registering" until a person who has looked at the register's control
// tape says what became of it (settleUndecidedCheck()). Only one document
// is with the register at a time.
//
// The register and the data store tell one story. A check is sent only
// once its "registering" copy is stored: when the store refuses that save,
// nothing is sent. A document the register has registered is stored as
// registered in the end: a save the store refuses is kept and repeated (on
// the store's reconnection and on a timer) until it succeeds, and while one
// is kept no other document is sent (storeUntilSaved()).
class ModelFiscal : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString lastError READ getLastError WRITE setLastError)

public:
    // What resolvePendingCheck() found out about a check stored as
    // "registering".
    enum PendingOutcome {
        // The register registered it: the check is completed as registered
        // (number noted before sending, no signature from the register) and
        // finished as one whose reply came (finishFoundRegistered()).
        PendingRegistered,
        // The register did not: the check is open again, without payments,
        // stored so, and can be paid again.
        PendingNotRegistered,
        // The register could not be asked, or its numbering cannot tell:
        // nothing changed; lastError says why. Ask again later.
        PendingUnknown,
    };
    Q_ENUM(PendingOutcome)

    // The fixed GTIN under which jewelry goods are registered.
    static const QString JewelryGtin;
    // Kept key of a check stored as "registering": the register's number for
    // its next document, noted before the check was sent (-1: the register
    // gave none).
    static const QString NotedDocNumberKey;
    // Kept key (true) of a document registered whose reply was lost: it has
    // the noted number, the time it was sent as its position, and
    // lostReplySignature() in place of the register's signature.
    static const QString ReplyLostKey;
    // Kept key of a check whose registration the numbering could not decide
    // and a senior cashier or an administrator declared registered: who
    // ("UserId", "UserName") and when ("At", ISO date-time with
    // milliseconds). The check also keeps the marks of a lost reply.
    static const QString SettledByHandKey;
    // Kept key of a sale check stored as "registering": the change the
    // cashier gives back in cash (its magnitude). It is never sent to the
    // register; once the check is registered, by whichever way that is
    // found out, it becomes the cash payment ChangeDescription.
    static const QString ChangeKey;
    // The description of the cash payment that records the change.
    static const QString ChangeDescription;
    // The signature kept by a document whose registration reply was lost;
    // unique per register, and never empty, so such a check is never sent
    // again.
    static QString lostReplySignature(int number);

    // Pause between two questions to a register that does not answer after
    // a document's outcome stayed unknown.
    static constexpr int DefaultOutcomeRetryMs = 5000;
    // Pause between two tries of the saves the data store refused
    // (storeUntilSaved()); a reconnection of the store tries at once.
    static constexpr int DefaultUnsavedRetryMs = 5000;
    // Kept key of a stored check paid by QR: the sum of the QR refunds made
    // of that payment so far; what is left of it can still be refunded.
    static const QString RtpRefundedKey;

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

    // For a check found in the data store with the "registering" status (a
    // check that was sent and whose reply was never handled, for instance
    // because the program stopped): compares the number noted before it was
    // sent with the register's numbering now, completes the check as
    // registered or puts it back to open, and stores it. A check without a
    // noted number was never sent. Asks once; see PendingOutcome.
    PendingOutcome resolvePendingCheck(Orvel::Check& check);

    void setOutcomeRetryInterval(int ms) { outcomeRetryMs = ms; }
    void setUnsavedRetryInterval(int ms);

    // Stores a record that follows from a document the register has
    // registered: the document itself, the used pre-checks it deletes, a
    // mark on a stored check. A save the store refuses is kept (a later
    // record with the same type and "Id" takes its place) and repeated, on
    // the store's reconnection and every unsaved-retry interval, in the
    // order the records came, until it succeeds; meanwhile no document is
    // sent to the register (beginDocument() refuses). `label` names the
    // record for the cashier. The result of the save; a record queued
    // behind others that are still kept is not tried now and gives the
    // reason those are kept. With tellCashier a refusal is shown at once.
    StorageResult storeUntilSaved(const QString& collection, const QString& type, const QJsonObject& json,
                                  const QString& label, bool tellCashier);
    StorageResult storeUntilSaved(const Orvel::Document& document, bool tellCashier);
    // Whether a record is kept because the store refused it.
    bool hasUnsavedRecords() const { return !unsaved.isEmpty(); }
    // Tries the kept saves now; true, with the cashier told why, when some
    // are still not stored, so that nothing may go to the register.
    bool refuseWhileUnsaved();
    // The used pre-checks (not templates) of a registered check, marked
    // deleted, as they are to be stored.
    static QList<Orvel::PredCheck> usedPreChecksDeleted(const QList<Orvel::PredCheck>& preChecks);
    // Whether the check with this "Id" was sent, the register could not yet
    // be asked whether it registered it, and this model will find that out
    // (before its next document, or when resolvePendingCheck() is called
    // with the check as stored). False for a check whose outcome only a
    // person can tell (the numbering cannot decide).
    bool isOutcomePending(const QString& checkId) const
    {
        return unresolved.contains(checkId) || settled.contains(checkId);
    }
    // Whether a document operation is waiting for the register.
    bool isDocumentInProgress() const { return documentInProgress; }

    // Why the register's numbering could not tell whether the check with
    // this "Id" was registered (the text the cashier was shown); empty when
    // its outcome is not undecided. Known for a check sent by this model, or
    // asked about with resolvePendingCheck(), since its start. Such a check
    // stays "registering" in the store, is never sent again by check(), and
    // leaves that state only by settleUndecidedCheck() (or by a later
    // resolvePendingCheck() whose numbering does tell).
    QString undecidedReason(const QString& checkId) const { return undecided.value(checkId); }
    // A person's answer for a check whose outcome is undecided (the caller
    // has checked that person's right and password): registered completes
    // the check in place as one whose reply was lost (the number noted
    // before it was sent, lostReplySignature(), its sending time as
    // position) with SettledByHandKey naming decidedBy, and finishes it as
    // one whose reply came (finishRegisteredCheck()); not
    // registered puts it back to open (without payments) and stores it so.
    // Nothing is sent to the register. False, with lastError set and
    // nothing changed, for a check whose outcome is not undecided, while
    // another document waits for the register, and for "registered" when no
    // number was noted (the register gave none): a number is never made up.
    bool settleUndecidedCheck(Orvel::Check& check, bool registered, const Orvel::User& decidedBy);

    // Marks these pre-checks, used by a registered check, deleted in the
    // store (templates stay), through storeUntilSaved(). The store's
    // messages for those it refused.
    QStringList deleteUsedPreChecks(const QList<Orvel::PredCheck>& preChecks, bool tellCashier);

    // Replaces the barcode of every line whose marking code is a jewelry
    // identifier by JewelryGtin; the old barcode goes into the goods name.
    // A second run changes nothing.
    static void replaceJewelryGtin(Orvel::Check& check);

signals:
    void sgnShowFiscalError(QString text);
    void sgnStateChanged();
    void sgnShiftWasClosed();
    // A document's outcome is unknown and the register cannot be reached to
    // find it out: the text for the cashier, sent at every try (the first
    // also goes out as sgnShowFiscalError). retryFiscalOutcome() asks again
    // at once.
    void sgnFiscalOutcomeUnknown(QString text);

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
    // The same for a sale paid in cash with change (the magnitude of
    // `change` counts): once registered, the check also holds the change as
    // a cash payment ChangeDescription. The register is sent the check
    // without it.
    bool check(Orvel::Check* check, bool noPrint, bool elCheckPrintCloudUrl, double change);
    // Annuls the register's last payment document and stores the
    // annulment. Refused, with nothing sent, unless that document is the
    // check offered by the last getLastCheckDataAvailForRollback() (or,
    // without an offer, the newest sale check it would offer now).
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
    // "OriginalCode"; an empty map when there is none. The register annuls
    // only its last payment document: when that is another document (a
    // refund made since, say), the map is empty and lastError, shown to the
    // cashier, names it. Starts with lastError empty.
    Q_INVOKABLE QVariantMap getLastCheckDataAvailForRollback();
    // The QR payment data of a check of the last 100 days: "Number",
    // "RtpInvoiceId", "RtpUid", "RtpSum" (what is left to refund of the QR
    // payment), "RtpCncp", "Position"; empty when there is no such check,
    // it was annulled, or its QR payment has been refunded whole (then
    // lastError, shown to the cashier, says so). Starts with lastError
    // empty.
    Q_INVOKABLE QVariantMap getRtpDataOfCheck(QString checkNumber);
    // Records on the stored check with that number and QR payment a QR
    // refund of `sum` made of it (RtpRefundedKey), so that the next
    // getRtpDataOfCheck() offers only what is left.
    Q_INVOKABLE bool recordRtpRefund(QString checkNumber, QString rtpUid, double sum);
    // Marks the stored check with this signature as annulled, when it is the
    // document the last rollback annulled; otherwise reports the mismatch.
    // True once it is marked.
    Q_INVOKABLE bool setCheckRollbackStateByUID(QString uid);
    // Records that the card part of the stored check was reversed.
    Q_INVOKABLE void setCheckRollbackPosSumByUID(QString uid);
    Q_INVOKABLE bool getExternalCheckParamsConfigured();
    Q_INVOKABLE void switchExternalCheckParam();
    Q_INVOKABLE QString getExternalCheckParam();
    // Ends the pause before the next question to the register while a
    // document's outcome is being found out.
    Q_INVOKABLE void retryFiscalOutcome();

private slots:
    // Tries the kept saves again (timer, store reconnected).
    void retryUnsavedRecords();

public:
    // The shift opening date of the register state in the stored date-time
    // format (ISO with "T"), or empty when the shift is closed or its opening
    // time is unknown.
    static QString shiftStartPosition(bool shiftOpened, const QString& shiftOpenDate);

private:
    // What the register's numbering says about a document sent under the
    // noted number.
    enum class Verdict {
        Registered, // one number on: registered under the noted number
        NotRegistered, // no change
        Undecided, // some other change, or no numbering: it cannot tell
        CannotAsk, // the register did not answer the question
    };
    // What became of a document sent to the register.
    enum class Sent {
        Registered, // completed from the reply
        RegisteredWithoutReply, // completed from the noted number
        Failed, // refused, not sent, or found not registered
        Undecided, // may be registered; the cashier has been told
        CannotAsk, // the register stopped answering before it could tell
    };
    static bool isRegistered(Sent sent) { return sent == Sent::Registered || sent == Sent::RegisteredWithoutReply; }

    // Marks the start and end of a document operation. beginDocument()
    // refuses (with the message shown) while another one waits for the
    // register, and, when `settle` is set, first settles the checks whose
    // outcome could not be found out earlier.
    bool beginDocument(bool settle = true);
    class DocumentScope;
    // Sends one document through `send` and settles an unknown outcome.
    // Refreshes the state after an answer; shows the reason of a failure.
    Sent sendDocument(Orvel::Document& document, int noted, const QDateTime& sentAt,
                      const std::function<bool(ModuleFiscal&)>& send);
    // One question to the register about its numbering.
    Verdict compareNumbering(int noted, int* seen);
    // Asks until the register answers, while it is unreachable.
    Verdict findOutRegistration(int noted, int* seen);
    // Completes a document registered without its reply.
    void completeWithoutReply(Orvel::Document& document, int number, const QDateTime& sentAt);
    // Fills an annulment registered without its reply from the register's
    // report and the stored check it annulled.
    void completeRollbackWithoutReply(Orvel::Cancellation& document);
    // What every registration of a check ends with, whether its reply came
    // or it was found registered later (by the numbering, or by a person):
    // the change (magnitude, 0 for none) becomes a cash payment and the
    // check is stored as registered. Where the check model gets the check
    // back from the call (check(), settleUndecidedCheck()) it saves it
    // again and so deletes its used pre-checks.
    void finishRegisteredCheck(Orvel::Check& check, double change, bool tellCashier);
    // A "registering" check found registered later by the numbering, which
    // the check model does not save again: finished with its noted change,
    // and its used pre-checks (not templates) deleted from the store (a
    // refusal is logged).
    void finishFoundRegistered(Orvel::Check& check);
    // The change noted on a check stored as "registering" (0: none).
    static double notedChange(const Orvel::Check& check);
    // Puts a "registering" check back to open (in place: no payments, no
    // noted number) and stores it.
    void storeCancelled(Orvel::Check& check);
    // Saves the kept records in order; false when one is still refused.
    bool flushUnsaved();
    // The stored check as this model last stored it: a kept, not yet saved
    // version takes the place of the one the store returned.
    std::unique_ptr<Orvel::Check> latestVersion(Orvel::Check* found) const;
    // The newest sale check the register can annul now; null with the
    // reason (for the cashier) in `refusal`, which is empty when there is
    // simply none.
    std::unique_ptr<Orvel::Check> annulmentTarget(QString* refusal);
    // What the register's last payment document is, for the cashier, when
    // it is not the check with `number`; empty when it is.
    QString lastPaymentDocumentOtherThan(const QString& number);
    // The stored check with that number of the last 100 days whose QR
    // payment may be refunded (as this model last stored it).
    std::unique_ptr<Orvel::Check> checkForRtpRefund(const QString& checkNumber);
    // The stored check of this cash box with that number (a refund too),
    // from `from` on.
    std::unique_ptr<Orvel::Check> storedCheckByNumber(const QString& number, const QString& from);
    // Settles the checks left undecided because the register could not be
    // asked; false (with the message shown) while it still cannot.
    bool settleUnresolved();
    struct Settled;
    // What was found out earlier about the check with this "Id" (forgotten
    // once taken).
    std::optional<Settled> takeSettled(const QString& id);
    QString undecidedText(int noted, int seen) const;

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
    // Stores a document the register has just registered (storeUntilSaved()).
    void storeRegistered(const Orvel::Document& document, bool tellCashier);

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

    // A document operation waits for the register.
    bool documentInProgress = false;
    int outcomeRetryMs = DefaultOutcomeRetryMs;
    // The pause between two questions, while one runs.
    EventWait* retryWait = nullptr;
    // Checks stored as "registering" whose outcome could not be found out
    // because the register did not answer: "Id" to the stored check.
    QHash<QString, QJsonObject> unresolved;
    // What was found out about such checks since: "Id" to the number the
    // check was registered with, or 0 when it was not registered, and the
    // position it was given.
    struct Settled
    {
        int number = 0;
        QDateTime position;
    };
    QHash<QString, Settled> settled;
    // Checks whose outcome the numbering could not tell: "Id" to the text
    // the cashier was shown.
    QHash<QString, QString> undecided;

    // The number of the check the last getLastCheckDataAvailForRollback()
    // offered for annulment (empty: none offered since the last rollback).
    QString rollbackOffer;

    // Records the store refused, in the order they came; one per type and
    // "Id" (a later one takes the place of an earlier one).
    struct Unsaved
    {
        QString collection;
        QString type;
        QString id;
        QJsonObject json;
        QString label;
        quint64 version = 0;
    };
    QList<Unsaved> unsaved;
    quint64 unsavedVersions = 0;
    // The store's reason for the first kept record.
    QString unsavedReason;
    // The last text the cashier was shown about kept records; lastError is
    // cleared of it once everything is stored.
    QString unsavedNotice;
    QTimer unsavedTimer;
    bool flushingUnsaved = false;
};
