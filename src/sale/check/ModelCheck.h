#pragma once

#include <memory>
#include <optional>

#include <QAbstractListModel>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "Check.h"
#include "CheckLine.h"
#include "Discount.h"
#include "Goods.h"
#include "User.h"

class ModelFiscal;
class ModuleDisplay;
class ModuleLogin;
class ModuleStorage;

// The model of the sale check being built at the till ("modelCheck" for the
// QML). It holds at most one current Orvel::Check, shows its lines to the
// check panel as a list model, and is the only place where goods enter a
// check. Every change of the check ends with checkUpdated() (sgnCheckUpdated
// and a model reset) and saveCheck() (the whole check stored in
// "CashDocuments"), so an open check survives a restart of the program.
//
// The class is built in parts, one source file each:
//   ModelCheck.cpp         state, settings, tax table, restoring the open
//                          check at start, the add-goods pipeline, opening a
//                          check, saving, pre-checks, the list model
//   ModelCheckMarks.cpp    marking codes: validation, scans, defective codes
//   ModelCheckPayment.cpp  sale limits, bank-terminal and QR payment data,
//                          payment, refund, reset with fiscal cancellation,
//                          the check content for the QR payment module, a
//                          registration whose outcome only a person can tell
//   ModelCheckEditing.cpp  the getters the check panel and the customer
//                          window reread, line edits, discounts and
//                          surcharges, free entry, taxes, the senior-cashier
//                          authorisation
//
// How the QML uses it. After every sgnCheckUpdated the check panel (and the
// customer window) rereads the getters; every edit is one call, answered by
// sgnCheckUpdated (and sgnShowError when it is refused). Line indexes come
// from the QML list; one that names no line is refused with
// textBadLineIndex, never used. Getters marked "(any)" may be called
// without a current check and then give 0, false or ""; the others give
// the same without a check or for an index outside the lines.
//
// What a check allows:
//   - only an open check (StatusFlag 0, not deleted) is changed; a
//     registered or deleted check stays as the register and the store have
//     it until the next goods open a new check;
//   - once a card payment (PosRRN) or a QR payment (RtpUid) is recorded on
//     the open check, nothing that changes its total is done (goods, lines,
//     quantities, prices, discounts, pre-checks, free entry, reset), so the
//     registered check always matches the money taken. Recording the
//     payment again with an empty identifier (setPosData(0, "", "") after
//     the terminal reversed it, setZarnData(0, "", "", 0) after a QR
//     refund of it) lifts this;
//   - payment, refund and reset run one at a time: a second call while the
//     fiscal service is waited for is refused (textCheckBeingRegistered).
//
// Ownership and life: created by the application controller without a
// parent and kept for the whole run; the collaborators are not owned and
// must outlive it. The display may be null (none configured).
//
// Everything runs on the GUI thread. The data-store and fiscal calls wait in
// nested event loops, so scans and QML calls can arrive while an operation
// of this class waits:
//   - no operation keeps a pointer or reference into the current check
//     across a wait (saveCheck() works on a copy);
//   - while the current check is being registered (its StatusFlag is 1) or
//     a fiscal wait of this class runs, every change of the check is refused
//     with textCheckBeingRegistered (refuseWhileRegistering()), so a check in
//     flight is never changed or replaced.
// An operation that changes the check therefore starts with
// refuseWhileRegistering(), and one that waits for the fiscal model
// (registration, cancellation) holds a FiscalWaitScope around that call, so
// its own second call (a double press in the QML) is refused here before it
// reaches the fiscal model.
//
// Access rights: the QML tests the cashier's role before it calls; the
// operations that change the check test it again here, with the texts the
// QML shows:
//   - adding goods, free entry, discounts, payment: a cashier is logged in;
//   - line edits, marks, pre-checks, refund: a user is logged in;
//   - removing a line and lowering a quantity: in addition a senior cashier
//     is logged in, or "FreeDelete" is set, or a senior cashier has
//     authorised this one edit (authorizeSeniorCashier);
//   - clearing the check (resetCheck): a senior cashier is logged in;
//   - settling a registration whose outcome is undecided: a senior cashier
//     or an administrator, chosen with his password, whoever is logged in.
class ModelCheck : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString error MEMBER error)
    Q_PROPERTY(bool freeDelete MEMBER freeDelete)
    Q_PROPERTY(bool alwaysAskQuantity MEMBER alwaysAskQuantity)
    Q_PROPERTY(bool incrementCountOnSameArticle MEMBER incrementCountOnSameArticle)

public:
    // One entry of the tax table; its position is the tax index a check
    // line keeps in "Tax".
    struct TaxEntry
    {
        QString name;
        double rate; // fraction (0.2 for 20 %); -1 for "нет"
    };

    static const QString logTag; // "ModelCheck"

    // Texts for the cashier (sgnShowError).
    static const QString textNotCashier; // goods from the search or add-goods modules
    static const QString textNotAuthenticated; // the QML's text for a missing cashier
    static const QString textMarkAwaited;
    static const QString textStockTooSmall; // %1 name, %2 stock, %3 requested
    static const QString textSaveFailed; // + the store's message
    static const QString textSaveRepeated; // after the store's message: a closed check is stored later
    static const QString textNotCleared; // after the store's message: the reset did not happen
    static const QString textRtpRefundNoCheck; // a QR refund with no open check to record it on
    static const QString textRtpRefundTaken; // a QR refund on a check that holds a QR payment already
    static const QString textPredCheckDeleteFailed; // + the store's message
    static const QString textDuplicateMark; // %1 barcode, %2 name, %3 position
    static const QString textBadLineIndex; // %1 the position asked for (index + 1)
    static const QString textCheckBeingRegistered;
    static const QString textPendingUnresolved;
    static const QString textNoGoods; // payment or refund of no open check with lines
    static const QString textRefundOnly; // payment of a check whose price was changed
    static const QString textMarksToScan; // payment while a line awaits its code
    static const QString textBadMarksAtPayment; // payment with codes declared defective
    static const QString textFiscalBusy; // another fiscal document is being registered
    static const QString textSeniorNeeded; // "Необходима авторизация старшего кассира"
    static const QString textSeniorWrongPassword;
    static const QString textCannotClear; // + the reasons below
    static const QString textCannotClearPos;
    static const QString textCannotClearRtp;
    static const QString textFreeSumExceeded; // %1 the limit, 2 decimals
    static const QString textPaymentDataRefused; // payment data for no open check
    static const QString textPaymentsNotMatching; // %1 paid, %2 the check's total
    static const QString textNegativePayment; // %1 the part
    static const QString textBadChange; // %1 the change given (a positive amount)
    static const QString textChangeOverCash; // %1 the change, %2 the cash
    static const QString textDiscountOver100; // %1 the rate asked for
    // A pre-check line of marked piece goods that is no whole number of
    // pieces: %1 the goods' name, %2 the most pieces, %3 the quantity.
    static const QString textPredCheckPieces;
    // A card operation of the bank terminal was started and its outcome
    // never recorded (the program stopped meanwhile): %1 the sum, %2 when.
    static const QString textPosSaleInFlight;
    static const QString textPosRefundInFlight;
    // A change of a check whose registration outcome is undecided.
    static const QString textRegistrationUndecided;
    static const QString textNothingUndecided; // settleUndecidedRegistration without such a check
    static const QString textSettleNeedsSenior; // the chosen user is no senior cashier or administrator
    static const QString textSettleWrongPassword;

    // section: the configuration section "modelCheck". storage, auth and
    // modelFiscal are required for every operation that touches the check;
    // they may be null only where an operation does not use them (the
    // validation of marking codes). display may be null.
    ModelCheck(QJsonObject section, ModuleStorage* storage, ModuleLogin* auth, ModelFiscal* modelFiscal,
               ModuleDisplay* display);
    ~ModelCheck() override;

    // ---- list model: one row per line of the current check ----
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    // The check changed; the QML rereads every getter.
    void sgnCheckUpdated();
    // Select this row; a negative value means the last row.
    void sgnMoveFocusTo(int newIndex);
    // Ask the cashier for a quantity; the answer is sltAddGoods(goods, quantity).
    void sgnAskQuantityOfGoods(Orvel::Goods goods, QString name, int fractionFlag);
    // Ask for a price; the answer is setGoodsPrice, then sltAddGoods(result, quantity).
    void sgnAskPriceOfService(Orvel::Goods goods, QString name, double quantity);
    void sgnShowError(QString text);
    // Select this row (a duplicate marking code points at its line).
    void sgnSetPosition(int idx);
    // Synchronous query answered by the sales-group list: the department of
    // a sales group, 0 when unknown (also when nothing is connected).
    int sgnGetDepartamentOfSalesGroup(QString groupId);
    // The current check may or may not have been registered and the
    // register's numbering cannot tell (text: the fiscal model's
    // explanation, with the numbers). Emitted once when that is found out:
    // after a payment or refund, or when such a check is restored. The
    // check is blocked (every change refused with
    // textRegistrationUndecided) until settleUndecidedRegistration().
    void sgnRegistrationUndecided(QString text);

public slots:
    // A goods item or service typed in by the cashier (FmAddService):
    // always a new line, no stock test and no questions; codeType 3 for a
    // service. Refused above "MaxFreeSum" (quantity x price), for a
    // quantity or price that is not a number, without a cashier, while a
    // line awaits its marking code or a card/QR payment is recorded.
    void sltFreeAddGoodsOrServices(QString name, double quantity, double price, QString barcode, int codeType);

    // Goods from the goods-search and add-goods modules: the logged-in user
    // must be a cashier, then the add-goods pipeline runs.
    void sltDataFound(Orvel::Goods goods, double quantity);
    void sltDataFound(Orvel::Goods goods);
    // Goods from the quick-sale list and the QML's answers to the quantity
    // and price questions: the add-goods pipeline (cashier tested as well).
    void sltAddGoods(Orvel::Goods goods, double quantity);
    // A scanned marking code for the line that awaits one. True when the
    // scan was handled as a marking code (taken, or refused with a
    // message); false when it was not taken, so that the scanner treats it
    // as a goods barcode.
    bool scanerEventMark(QString scanerData);

    // The goods of the open check's lines, in line order (empty without an
    // open check); the quick-sale list asks for them.
    QList<Orvel::Goods> sltGetGoodsInCheck();
    // A full copy of the current check (an empty check without one); the QR
    // payment module asks for it while it pays the open check.
    Orvel::Check sltGetCheck();

public:
    // ---- QML invokables, in the class's declaration order ----

    // Brings back, at start, the check this cash box left open (or in
    // registration) in the data store.
    Q_INVOKABLE void restoreOldLastCheck();

    // Check getters (reread after every sgnCheckUpdated).
    // (any) The current check exists, its StatusFlag is 0 and it is not deleted.
    Q_INVOKABLE bool getCheckIsOpen();
    Q_INVOKABLE bool getRefund();
    // CreatedAt as "yyyy-MM-dd hh:mm:ss".
    Q_INVOKABLE QString getCheckDate();
    Q_INVOKABLE int getLinesCount();
    Q_INVOKABLE double getTotalValue(); // (any)
    Q_INVOKABLE double getDiscount(); // (any) check discount total
    Q_INVOKABLE double getSurcharge(); // (any) check surcharge total
    // Position (registration time once registered), 'T' and 'Z' as blanks.
    Q_INVOKABLE QString getPosition();
    Q_INVOKABLE QString getNumber(); // fiscal number, "" while unregistered
    Q_INVOKABLE QString getUid(); // the register's document id (Signature)
    // (any) One line per payment: its description, else the payment type
    // name, or "СДАЧА" for the change; and the sums with 2 decimals.
    Q_INVOKABLE QString getTxtPaymentsNames();
    Q_INVOKABLE QString getTxtPaymentsValues();

    // Removes line idx (kept in the check's corrections, reported to the
    // register when the check is cancelled). Needs the right to reduce (see
    // Access rights).
    Q_INVOKABLE void removeGoodsByIndex(int idx);
    Q_INVOKABLE double getQuantityOfGoods(int idx);
    // Sets the quantity of line idx (rounded to 3 decimals), within the
    // goods' stock. Lowering it needs the right to reduce; a quantity of 0
    // or less, or one that is not a number, is refused (the panel removes
    // the line instead), and so is any change of a marked line's quantity.
    Q_INVOKABLE void setQuantityOfGoods(int idx, double qnt);
    // Sets the price of line idx (rounded to 2 decimals) and marks the check
    // as a refund: from then on it can only be refunded.
    Q_INVOKABLE void setPriceOfGoods(int idx, double price);
    // A copy of g whose Price is newPrice (unrounded).
    Q_INVOKABLE Orvel::Goods setGoodsPrice(Orvel::Goods g, double newPrice);
    Q_INVOKABLE QString getName(int idx);
    // The barcode, a blank and the vendor code of line idx.
    Q_INVOKABLE QString getBarcode(int idx);
    Q_INVOKABLE double getPrice(int idx);
    Q_INVOKABLE QString getBarcodeOfGoods(Orvel::Goods g); // (any)
    Q_INVOKABLE double getPriceOfGoods(Orvel::Goods g); // (any)
    Q_INVOKABLE int getFractionFlag(int idx);

    // Sale limits, tested by the payment and refund forms first: true (and
    // the reason shown) when the operation is not allowed.
    Q_INVOKABLE bool checkRefundLimitation();
    Q_INVOKABLE bool checkSaleLimitation();
    // The QR refund is recorded on the open check (setZarnData), which is
    // then refunded: true (and the reason shown) when there is no open check
    // with lines to carry it, or it already holds a QR payment. Tested before
    // the QR payment module is asked for the refund.
    Q_INVOKABLE bool checkRtpRefundLimitation();

    // Some line of the current check still lacks a marking code its goods
    // need; no other goods are taken meanwhile.
    Q_INVOKABLE bool isMarkAwaiting();
    // The goods of line idx are marked (false for an index outside the lines).
    Q_INVOKABLE bool isMarked(int idx);
    // Declares one code of line idx defective (placeholder "X").
    Q_INVOKABLE void resetMarks(int idx);
    // Some line holds a code declared defective; such a check cannot be paid.
    Q_INVOKABLE bool isBadMarksPresent();

    // Registers the open check as a sale with these payments (amounts > 0
    // only; "other" described with the register's current other-payment
    // name) and stores it. change is passed negative by the payment form;
    // its magnitude is added as a cash payment "СДАЧА" once registered.
    // False when it was refused (the reason shown) or the register did not
    // register it: the check is then open again, without payments, unless
    // the register may have it and the fiscal model is still to find out,
    // when it stays in registration and is asked about again before any
    // change (the fiscal model's message says which), or only a person can
    // tell, when it stays in registration until settled
    // (sgnRegistrationUndecided). The same holds for doRefund. Blocks while the
    // register is waited for (QML events go on; a second call meanwhile is
    // refused).
    Q_INVOKABLE bool doPayment(double totalCash, double totalCashLess, double totalOther, double change, bool noPrint,
                               bool elCheckPrintCloudUrl);
    // Registers a refund of the open check (a copy with the same "Id",
    // Refund set, newly authored) with these payments; on success the
    // refund becomes the current check and replaces the open check in the
    // store. On failure the open check stays current and is stored again.
    Q_INVOKABLE bool doRefund(double totalCash, double totalCard, double totalOther, bool noPrint,
                              bool elCheckPrintCloudUrl);
    // Clears the open check and stores it as deleted; a check with a total
    // or with removed lines is first cancelled on the register. Refused
    // while a card or QR payment is recorded on it, and for anyone but a
    // logged-in senior cashier.
    Q_INVOKABLE void resetCheck();

    // The row the QML list selected; the line discounts act on it. Stored as
    // given; the operations test it.
    Q_INVOKABLE void setCurrentIndex(int currentIndex);
    // Discounts and surcharges on the whole check: a catalogue discount by
    // its Rate (rounded to a whole percent; negative is a surcharge), or a
    // tax assignment when its Name holds "НДС" (Rate = tax index); and by
    // sum (positive a discount, negative a surcharge).
    Q_INVOKABLE void setDiscountToCheck(Orvel::Discount discount);
    Q_INVOKABLE void setDiscountSumToCheck(double sum);
    // The same on the selected line (currentIndex); sale goods take none.
    // A tax assignment on the line is allowed while a card/QR payment is
    // recorded (it does not change the total), a discount is not.
    Q_INVOKABLE void setDiscountToCheckLine(Orvel::Discount discount);
    Q_INVOKABLE void setDiscountSumToCheckLine(double sum);
    // Drops every discount and surcharge, on the lines and on the check.
    Q_INVOKABLE void resetCheckDiscounts();
    Q_INVOKABLE bool hasDiscountOnLines(); // (any)
    Q_INVOKABLE bool hasSalesGoods(); // (any)

    // Takes a pre-check into the check (opening one when none is open).
    // True when its lines were taken and the check was saved; false when it
    // was refused (already attached, without lines, no cashier, a payment
    // recorded, the check in registration) or the save failed. A pre-check
    // without lines changes nothing: no check is opened for it.
    Q_INVOKABLE bool setPredCheck(Orvel::PredCheck predCheck);
    // The tax name of an index for 0 < index < 5, else "" (index 0 shows nothing).
    Q_INVOKABLE QString taxIndexToText(int taxIndex);

    // Bank-terminal and QR payment data of the current check (also of a
    // closed one; false, 0 or "" without a check).
    Q_INVOKABLE bool isPosRrnExists();
    Q_INVOKABLE double getPosSum();
    Q_INVOKABLE QString getPosRrn();
    Q_INVOKABLE bool isRtpUidExists();
    Q_INVOKABLE double getRtpSum();
    Q_INVOKABLE QString getRtpUid();
    Q_INVOKABLE int getRtpCncp();
    // Records a card operation of the bank terminal (getRRN(),
    // getOriginalCode() of plgPosTerminal) on the open check and stores
    // it; from then on its total is frozen (an empty rrn lifts that). Only
    // for an open check: a registered or deleted one is never rewritten
    // (refused with textPaymentDataRefused).
    Q_INVOKABLE void setPosData(double sum, QString rrn, QString originalCode);
    // The same for a QR payment or QR refund (plgZarn's getPaymentUid(),
    // getInvoiceId(), getCncp()).
    Q_INVOKABLE void setZarnData(double sum, QString rtpUid, QString rtpInvoiceId, int rtpCncp);
    // Notes on the open check, and stores, that a card operation (a sale,
    // or a refund when refund) of sum is about to be sent to the bank
    // terminal; called right before the terminal is. setPosData clears the
    // note, and so does clearPosInFlight after a failed or refused
    // operation. A check restored with the note still on it (the program
    // stopped while the terminal had the operation) tells the cashier to
    // look at the terminal's last receipt before paying again. False (and
    // the cashier told) when the check is not open or the note could not be
    // stored: the terminal must not be called then.
    Q_INVOKABLE bool setPosInFlight(double sum, bool refund);
    Q_INVOKABLE void clearPosInFlight();

    // The check panel's senior-cashier authorisation, in place of its own
    // password test: the chosen user (modelUsers.getUserByIndex) must be a
    // senior cashier as the data store holds him, and password his. True
    // when it is granted: the next removal of a line or lowering of a
    // quantity by the logged-in user is allowed once. Otherwise false, with
    // textSeniorNeeded or textSeniorWrongPassword shown.
    Q_INVOKABLE bool authorizeSeniorCashier(Orvel::User seniorCashier, QString password);

    // The current check's registration outcome is undecided (see
    // sgnRegistrationUndecided).
    Q_INVOKABLE bool isRegistrationUndecided();
    // The answer, after a look at the register's control tape, for a check
    // whose outcome is undecided. senior (modelUsers.getUserByIndex) must be
    // a senior cashier or an administrator as the data store holds him, and
    // password his. registered: the check is completed as registered under
    // the number noted before it was sent, marked as settled by hand by
    // that user, and stored (never sent again); otherwise it is open again,
    // without payments, and can be paid again. True when it was done; false
    // with sgnShowError (textNothingUndecided, textSettleNeedsSenior,
    // textSettleWrongPassword, or the fiscal model's reason) and nothing
    // changed.
    Q_INVOKABLE bool settleUndecidedRegistration(bool registered, Orvel::User senior, QString password);

    // ---- operations for the program's own code ----

    // Validates a marking code (stored form, in and out) for goods with that
    // barcode. On acceptance of a GS1 code, code becomes its normalised
    // stored form; on refusal errorText (when given) holds the message.
    bool ValidateMarkCode(QString& code, QString goodsBarcode, QString* errorText);
    // Index of the first tax entry whose rate equals rate; a rate given in
    // percent (20 for 0.2) is taken too; 0 when there is none.
    int taxIndexOfRate(double rate) const;
    // Quantity of these goods in the open check (0 without one).
    double quantityInCheck(const Orvel::Goods& goods) const;
    // True (and the cashier told) when requested exceeds the goods' stock
    // ("StockQuantity" in the goods record; no limit without a number there).
    bool checkStockQuantity(const Orvel::Goods& goods, double requested);
    // sgnCheckUpdated, then a model reset.
    void checkUpdated();
    // Stores the current check; once it is closed, also marks its used
    // non-template pre-checks deleted. False when there is no check or the
    // store refused the check (the cashier is told). A closed check and its
    // used pre-checks are stored in the end: the fiscal model keeps what the
    // store refused and saves it later (ModelFiscal::storeUntilSaved()).
    bool saveCheck();
    // The last count lines of the current check, in their order, each with
    // its 1-based position in the check in "Departament" (the customer
    // window's line number); empty without a check or for count <= 0.
    QList<Orvel::CheckLine> getLastLines(int count) const;
    // Cancels the current check on the register (a step of resetCheck); the
    // reset goes on whatever the register answers.
    void doCancellation();
    // The same for the check as it was before the reset cleared it.
    void doCancellation(Orvel::Check& check);

    // Read access for the program's own code and the tests.
    const Orvel::Check* check() const { return currentCheck.get(); }
    int getCurrentIndex() const { return currentIndex; }
    const QList<TaxEntry>& getTaxTable() const { return taxTable; }
    bool getCheckMarkValidate() const { return checkMarkValidate; }
    bool getCheckMarkGTIN() const { return checkMarkGTIN; }
    double getMaxFreeSum() const { return maxFreeSum; }
    bool getAskQuantity0() const { return askQuantity0; }

protected:
    // Reads the settings; called by the constructor only.
    void init(QJsonObject section);

    // ---- state queries shared by every operation ----
    bool isOpenCheck() const;
    // A bank-terminal payment was recorded on the open check.
    bool isPosPaymentMade() const;
    // A bank-terminal or QR payment was recorded on the open check: nothing
    // that changes its total is done until it is paid (or the payment data
    // are cleared after a reversal).
    bool isPaymentTaken() const;
    // The current check is in registration (StatusFlag 1).
    bool isRegistering() const;
    // True (and the cashier told why) when the check must not change now: a
    // fiscal wait of this class runs, or the current check is in
    // registration. A check that an earlier run left in registration is
    // asked about again first, and becomes changeable once it is resolved.
    // One whose outcome is undecided is refused (textRegistrationUndecided)
    // without asking, until it is settled.
    bool refuseWhileRegistering();
    // True (and the cashier told, with the QML's text) unless a user is
    // logged in / a cashier is logged in.
    bool refuseWithoutUser();
    bool refuseWithoutCashier(const QString& text);
    // True (and the cashier told) when idx names no line of the current check.
    bool refuseBadLineIndex(int idx);
    // True (and the cashier told) unless a senior cashier is logged in.
    bool refuseWithoutSenior();
    // The right to lower a line (remove it, lower its quantity): a senior
    // cashier, "FreeDelete", or an authorisation granted for this edit,
    // which it uses up. True (and the cashier told) when it is missing.
    bool refuseReduceWithoutRight();
    // True (and the cashier told) while the fiscal model has another
    // document with the register.
    bool refuseWhileFiscalBusy();
    // True (with the cashier told) when paid, rounded to the cent, is not the
    // open check's total.
    bool refusePaymentsNotMatching(double paid);
    // True (with the cashier told) for a part below 0, a change above 0
    // (it is passed negative) or one larger than the cash.
    bool refuseBadAmounts(double cash, double card, double other, double change);
    // True (with the cashier told) when a discount rate above 100 % is asked for.
    bool refuseDiscountOver100(double rate);
    // The common refusals of an edit of line idx of the open check: no
    // user, registration running, idx outside the lines; then (silently)
    // a check that is not open, or a card/QR payment taken when
    // `changesTotal`.
    bool refuseLineEdit(int idx, bool changesTotal);
    // The same for an edit of the whole open check, with the cashier test.
    bool refuseCheckEdit(bool changesTotal);
    // Shows line idx on the pole display (when one exists and idx is a line).
    void showLineOnDisplay(int idx);
    // The user chosen in the QML as the data store holds him (not deleted),
    // when he has one of the roles of roleMask and password is his.
    // Otherwise nothing: the refusal is logged under `operation` and shown
    // with roleText (no such user, or not in such a role) or passwordText.
    std::optional<Orvel::User> storedUserWithRole(const QString& operation, const Orvel::User& chosen,
                                                  const QString& password, int roleMask, const QString& roleText,
                                                  const QString& passwordText);

    // ---- payment ----
    // Adds the sale's payments to a check whose registration has started.
    void addPayments(Orvel::Check& check, double cash, double card, double other);
    // After a registration the fiscal model did not complete: true when
    // the register may have the check (this "Id") and the data store holds
    // it as "registering"; that stored check then becomes current. Either
    // the fiscal model will find out (the register could not be asked): it
    // is asked about again before any change; or only a person can tell: it
    // is blocked until settled (sgnRegistrationUndecided).
    bool keepPossiblyRegistered(const QString& id);
    // The current check (registering) is one whose outcome only a person
    // can tell: blocks it and tells the QML.
    void blockUndecided(const QString& text);

    // The add-goods pipeline behind sltDataFound and sltAddGoods.
    void addGoods(const Orvel::Goods& goods, double quantity);
    // Adds goods to the open check as a new line (merged into the line of
    // the same goods when merge) with the tax index of the goods' VAT rate;
    // the line's index, -1 when the check refuses it. Goods scanned and
    // goods taken from a pre-check become lines through here.
    int addGoodsLine(const Orvel::Goods& goods, double quantity, bool merge);
    // True (and the cashier told) when a line of marked piece goods of the
    // pre-check is no whole number of pieces (up to a limit).
    bool refuseBadPredCheckPieces(const Orvel::PredCheck& predCheck);
    // Makes the lines from index first on (those a pre-check has just
    // added) again as scanned goods are made (addGoodsLine), marked piece
    // goods one piece per line.
    void remakePredCheckLines(int first);
    // Tells the cashier when the current (open) check holds the note of a
    // card operation whose outcome was never recorded.
    void tellPosInFlight();
    // Makes a new open check current when none is open (the author is the
    // logged-in user, the serial id the register's).
    void openCheckIfNeeded();
    // The register's serial number ("" without a fiscal model).
    QString serialId() const;

    // ---- marking codes ----
    // Index of the first line (in line order) that lacks a code its goods'
    // marking kind asks for and the check can take (the line setMarkCode
    // fills next); -1 when none.
    int firstLineAwaitingMark() const;
    // Index of the first line holding a code with the same identity as
    // these bytes; -1 when none.
    int lineHoldingMark(const QByteArray& codeBytes) const;
    // Selects line idx and tells the cashier that its code was scanned again.
    void showDuplicateMark(int idx);

    // ---- restoring a check left in registration ----
    // The newest check of this cash box stored in registration; null when none.
    std::unique_ptr<Orvel::Check> findPendingCheck(const QString& serialId);
    // Asks the fiscal model what became of the current check (in
    // registration); true when it is resolved (registered or open again).
    bool resolvePendingCurrentCheck();

    // Counts a wait for the fiscal service made by this class (a
    // registration, a cancellation, a pending check being asked about).
    class FiscalWaitScope
    {
    public:
        explicit FiscalWaitScope(ModelCheck& model) : m_model(model) { ++m_model.fiscalWaits; }
        ~FiscalWaitScope() { --m_model.fiscalWaits; }
        FiscalWaitScope(const FiscalWaitScope&) = delete;
        FiscalWaitScope& operator=(const FiscalWaitScope&) = delete;

    private:
        ModelCheck& m_model;
    };

    // ---- members (settings first) ----
    bool freeDelete = false; // "FreeDelete"
    bool alwaysAskQuantity = false; // "AlwaysAskQuantity"
    bool askQuantity0 = false; // "AskQuantity0"
    bool incrementCountOnSameArticle = false; // "IncrementCountOnSameArticle"
    bool checkMarkValidate = true; // "CheckMarkValidate"
    bool checkMarkGTIN = true; // "CheckMarkGTIN"
    double maxFreeSum = 1000; // "MaxFreeSum"
    std::unique_ptr<Orvel::Check> currentCheck; // none until goods arrive or a check is restored
    ModuleStorage* storage = nullptr;
    ModuleLogin* auth = nullptr;
    ModelFiscal* modelFiscal = nullptr;
    ModuleDisplay* display = nullptr;
    QList<TaxEntry> taxTable;
    QString error; // the property "error"; stays empty
    int currentIndex = -1; // row selected in the QML list

    int fiscalWaits = 0; // FiscalWaitScope depth
    // A senior cashier authorised one reducing edit by this logged-in user
    // ("Id"); empty when none is granted.
    QString reduceGrantedTo;
    // The current check was left in registration by an earlier run and the
    // fiscal service could not yet tell whether it was registered.
    bool pendingUnresolved = false;
    // The current check (registering) may be registered and the register's
    // numbering cannot tell: it waits for settleUndecidedRegistration().
    bool registrationUndecided = false;
};
