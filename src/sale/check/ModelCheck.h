#pragma once

#include <memory>

#include <QAbstractListModel>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "Check.h"
#include "Goods.h"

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
// The payment, refund and cancellation operations and the editing and QML
// getters of the check panel join as further files of the same class; the
// places where their declarations go are marked below.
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
// QML shows.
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
    static const QString textPredCheckDeleteFailed; // + the store's message
    static const QString textDuplicateMark; // %1 barcode, %2 name, %3 position
    static const QString textBadLineIndex; // %1 the position asked for (index + 1)
    static const QString textCheckBeingRegistered;
    static const QString textPendingUnresolved;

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

public slots:
    // [editing] sltFreeAddGoodsOrServices(QString name, double quantity,
    //           double price, QString barcode, int codeType) goes here.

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

    // [editing]  sltGetGoodsInCheck() -> QList<Orvel::Goods> goes here.
    // [payment]  sltGetCheck() -> Orvel::Check goes here.

public:
    // ---- QML invokables of this part, in the class's declaration order ----

    // Brings back, at start, the check this cash box left open (or in
    // registration) in the data store.
    Q_INVOKABLE void restoreOldLastCheck();
    // The current check exists, its StatusFlag is 0 and it is not deleted.
    Q_INVOKABLE bool getCheckIsOpen();
    // [editing] the check getters and line edits go here.
    // A copy of g whose Price is newPrice (unrounded).
    Q_INVOKABLE Orvel::Goods setGoodsPrice(Orvel::Goods g, double newPrice);
    // [payment] checkRefundLimitation, checkSaleLimitation go here.
    // Some line of the current check still lacks a marking code its goods
    // need; no other goods are taken meanwhile.
    Q_INVOKABLE bool isMarkAwaiting();
    // The goods of line idx are marked (false for an index outside the lines).
    Q_INVOKABLE bool isMarked(int idx);
    // Declares one code of line idx defective (placeholder "X").
    Q_INVOKABLE void resetMarks(int idx);
    // Some line holds a code declared defective; such a check cannot be paid.
    Q_INVOKABLE bool isBadMarksPresent();
    // [payment] doPayment, doRefund, resetCheck go here.
    // [editing] setCurrentIndex and the discount operations go here.
    // Takes a pre-check into the check (opening one when none is open).
    // True when its lines were taken and the check was saved; false when it
    // was refused (already attached, no cashier, a payment recorded, the
    // check in registration) or the save failed.
    Q_INVOKABLE bool setPredCheck(Orvel::PredCheck predCheck);
    // The tax name of an index for 0 < index < 5, else "" (index 0 shows nothing).
    Q_INVOKABLE QString taxIndexToText(int taxIndex);
    // [payment] the bank-terminal and QR payment getters and setters go here.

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
    // store refused the check (the cashier is told).
    bool saveCheck();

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
    // A bank-terminal payment was recorded on the open check: its lines
    // are frozen until it is paid.
    bool isPosPaymentMade() const;
    // The current check is in registration (StatusFlag 1).
    bool isRegistering() const;
    // True (and the cashier told why) when the check must not change now: a
    // fiscal wait of this class runs, or the current check is in
    // registration. A check that an earlier run left in registration is
    // asked about again first, and becomes changeable once it is resolved.
    bool refuseWhileRegistering();
    // True (and the cashier told, with the QML's text) unless a user is
    // logged in / a cashier is logged in.
    bool refuseWithoutUser();
    bool refuseWithoutCashier(const QString& text);
    // True (and the cashier told) when idx names no line of the current check.
    bool refuseBadLineIndex(int idx);

    // The add-goods pipeline behind sltDataFound and sltAddGoods.
    void addGoods(const Orvel::Goods& goods, double quantity);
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
    // The current check was left in registration by an earlier run and the
    // fiscal service could not yet tell whether it was registered.
    bool pendingUnresolved = false;
};
