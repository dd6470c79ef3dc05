// ModelCheck: closing the current check. The sale limits the payment and
// refund forms test first, the bank-terminal and QR payment data recorded on
// the open check, the payment and the refund registered through the fiscal
// model, the reset of a check with its fiscal cancellation, the check
// content the QR payment module asks for, and the senior cashier's answer
// for a check whose registration the register's numbering cannot decide.
//
// One at a time: doPayment, doRefund and resetCheck wait for the register in
// a nested event loop (the QML keeps running). While they wait, the check is
// "registering" or a FiscalWaitScope is held, so a second call (a double
// press, a key repeat) and every change of the check are refused by
// refuseWhileRegistering() before they reach the check or the fiscal model;
// the current check is never replaced during the wait, which is what lets
// these operations hand it to the fiscal model by pointer.

#include "ModelCheck.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include <QLocale>

#include "FindOptions.h"
#include "ModelFiscal.h"
#include "ModuleDisplay.h"
#include "ModuleFiscal.h"
#include "ModuleLogin.h"
#include "ModuleStorage.h"
#include "OrvelKeys.h"
#include "orveldebug.h"

namespace K = Orvel::Keys;

namespace {

const QString kType = QStringLiteral("Type");

// Kept on the open check while a card operation is with the bank terminal:
// {"Sum": the amount, "Time": when it was sent (ISO 8601), "Refund": bool}.
const QString kPosInFlight = QStringLiteral("PosInFlight");
const QString kInFlightSum = QStringLiteral("Sum");
const QString kInFlightTime = QStringLiteral("Time");
const QString kInFlightRefund = QStringLiteral("Refund");

QString money2(double v)
{
    return QString::number(v, 'f', 2);
}

// A number in the shortest general form that reads back the same.
QString shortest(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

bool allFinite(std::initializer_list<double> values)
{
    for (double v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

} // namespace

// ------------------------------------------------------------ limits

bool ModelCheck::checkRefundLimitation()
{
    if (isOpenCheck() && !currentCheck->Lines.isEmpty())
        return false;
    emit sgnShowError(textNoGoods);
    return true;
}

bool ModelCheck::checkSaleLimitation()
{
    if (checkRefundLimitation())
        return true;
    if (currentCheck->Refund) {
        emit sgnShowError(textRefundOnly);
        return true;
    }
    return false;
}

bool ModelCheck::checkRtpRefundLimitation()
{
    if (!isOpenCheck() || currentCheck->Lines.isEmpty()) {
        emit sgnShowError(textRtpRefundNoCheck);
        return true;
    }
    // One QR payment per check: a second one would replace the first's data.
    if (!currentCheck->RtpUid.isEmpty()) {
        emit sgnShowError(textRtpRefundTaken);
        return true;
    }
    return false;
}

bool ModelCheck::refuseWhileFiscalBusy()
{
    if (!modelFiscal || !modelFiscal->isDocumentInProgress())
        return false;
    logDebug(logTag, this, QStringLiteral("refused: the fiscal model has another document with the register"));
    emit sgnShowError(textFiscalBusy);
    return true;
}

// ------------------------------------------------------- payment data

bool ModelCheck::isPosRrnExists()
{
    return currentCheck && !currentCheck->PosRRN.isEmpty();
}

double ModelCheck::getPosSum()
{
    return currentCheck ? currentCheck->PosSum : 0;
}

QString ModelCheck::getPosRrn()
{
    return currentCheck ? currentCheck->PosRRN : QString();
}

bool ModelCheck::isRtpUidExists()
{
    return currentCheck && !currentCheck->RtpUid.isEmpty();
}

double ModelCheck::getRtpSum()
{
    return currentCheck ? currentCheck->RtpSum : 0;
}

QString ModelCheck::getRtpUid()
{
    return currentCheck ? currentCheck->RtpUid : QString();
}

int ModelCheck::getRtpCncp()
{
    return currentCheck ? currentCheck->RtpCncp : 0;
}

void ModelCheck::setPosData(double sum, QString rrn, QString originalCode)
{
    if (refuseWhileRegistering())
        return;
    // A registered or deleted check is never rewritten: the data of money
    // taken for no open check are only logged, for the cashier to sort out.
    if (!std::isfinite(sum)) {
        logWarning(logTag, this, QStringLiteral("setPosData refused: the sum is not a number"));
        return;
    }
    if (!isOpenCheck()) {
        logWarning(logTag, this,
                   QStringLiteral("setPosData refused, no open check: sum %1 RRN [%2] code [%3]")
                       .arg(sum)
                       .arg(rrn, originalCode));
        emit sgnShowError(textPaymentDataRefused);
        return;
    }
    logInfo(logTag, this, QStringLiteral("setPosData sum %1 RRN [%2] code [%3]").arg(sum).arg(rrn, originalCode));
    currentCheck->PosSum = sum;
    currentCheck->PosRRN = rrn;
    currentCheck->PosOriginalCode = originalCode;
    // The operation's outcome is recorded: it is no longer in flight.
    currentCheck->keptObject().remove(kPosInFlight);
    saveCheck();
}

bool ModelCheck::setPosInFlight(double sum, bool refund)
{
    if (refuseWhileRegistering())
        return false;
    if (!std::isfinite(sum)) {
        logWarning(logTag, this, QStringLiteral("setPosInFlight refused: the sum is not a number"));
        return false;
    }
    if (!isOpenCheck()) {
        logWarning(logTag, this, QStringLiteral("setPosInFlight refused, no open check: sum %1").arg(sum));
        emit sgnShowError(textPaymentDataRefused);
        return false;
    }
    logInfo(logTag, this,
            QStringLiteral("card %1 of %2 goes to the bank terminal")
                .arg(refund ? QStringLiteral("refund") : QStringLiteral("sale"), money2(sum)));
    currentCheck->keptObject().insert(
        kPosInFlight, QJsonObject{{kInFlightSum, sum},
                                  {kInFlightTime, QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
                                  {kInFlightRefund, refund}});
    if (saveCheck())
        return true;
    // Not stored, so a restart could not tell: the terminal is not called
    // (the cashier has seen the store's error).
    currentCheck->keptObject().remove(kPosInFlight);
    return false;
}

void ModelCheck::clearPosInFlight()
{
    // Only the open check the note was made on; a check in registration is
    // stored by the fiscal model.
    if (!isOpenCheck() || fiscalWaits > 0 || !currentCheck->keptObject().contains(kPosInFlight))
        return;
    logInfo(logTag, this, QStringLiteral("the bank terminal's operation ended without a payment"));
    currentCheck->keptObject().remove(kPosInFlight);
    saveCheck();
}

void ModelCheck::tellPosInFlight()
{
    if (!isOpenCheck())
        return;
    const QJsonValue note = currentCheck->keptObject().value(kPosInFlight);
    if (!note.isObject())
        return;
    const QJsonObject o = note.toObject();
    const double sum = o.value(kInFlightSum).toDouble();
    const QDateTime when = QDateTime::fromString(o.value(kInFlightTime).toString(), Qt::ISODateWithMs);
    const bool refund = o.value(kInFlightRefund).toBool();
    logWarning(logTag, this,
               QStringLiteral("check %1: a card %2 of %3 sent at %4 has no recorded outcome")
                   .arg(currentCheck->Id, refund ? QStringLiteral("refund") : QStringLiteral("sale"), money2(sum),
                        o.value(kInFlightTime).toString()));
    emit sgnShowError((refund ? textPosRefundInFlight : textPosSaleInFlight)
                          .arg(money2(sum), when.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))));
}

void ModelCheck::setZarnData(double sum, QString rtpUid, QString rtpInvoiceId, int rtpCncp)
{
    if (refuseWhileRegistering())
        return;
    if (!std::isfinite(sum)) {
        logWarning(logTag, this, QStringLiteral("setZarnData refused: the sum is not a number"));
        return;
    }
    if (!isOpenCheck()) {
        logWarning(logTag, this,
                   QStringLiteral("setZarnData refused, no open check: sum %1 UID [%2] invoice [%3] КПСО %4")
                       .arg(sum)
                       .arg(rtpUid, rtpInvoiceId)
                       .arg(rtpCncp));
        emit sgnShowError(textPaymentDataRefused);
        return;
    }
    logInfo(logTag, this,
            QStringLiteral("setZarnData sum %1 UID [%2] invoice [%3] КПСО %4")
                .arg(sum)
                .arg(rtpUid, rtpInvoiceId)
                .arg(rtpCncp));
    currentCheck->RtpSum = sum;
    currentCheck->RtpUid = rtpUid;
    currentCheck->RtpInvoiceId = rtpInvoiceId;
    currentCheck->RtpCncp = rtpCncp;
    saveCheck();
}

Orvel::Check ModelCheck::sltGetCheck()
{
    if (!currentCheck)
        return Orvel::Check();
    return Orvel::Check(currentCheck->toJson(false));
}

// ------------------------------------------------------------ payment

void ModelCheck::addPayments(Orvel::Check& check, double cash, double card, double other)
{
    if (cash > 0)
        check.addPayment(Orvel::Payment(Orvel::Payment::TypeCash, cash, QString()), false);
    if (card > 0)
        check.addPayment(Orvel::Payment(Orvel::Payment::TypeCard, card, QString()), false);
    if (other > 0) {
        const QString name =
            modelFiscal && modelFiscal->fiscalModule() ? modelFiscal->fiscalModule()->paymOther : QString();
        check.addPayment(Orvel::Payment(Orvel::Payment::TypeOther, other, name), false);
    }
}

bool ModelCheck::keepPossiblyRegistered(const QString& id)
{
    // A check the fiscal model will settle by itself stays in registration;
    // so does one whose outcome the register's numbering cannot tell, until
    // a senior cashier who has looked at the register's control tape says
    // whether it was registered. Paying it again before that could register
    // it twice.
    if (!storage || !modelFiscal)
        return false;
    const QString undecided = modelFiscal->undecidedReason(id);
    if (undecided.isEmpty() && !modelFiscal->isOutcomePending(id))
        return false;
    FindOptions o;
    o.type = K::Document::CollectionName;
    o.conditions.append(FindCondition(K::DataObject::Id, FindCondition::Eq, id));
    o.conditions.append(FindCondition(kType, FindCondition::Eq, K::Check::TypeName));
    o.limit = 1;
    const StorageResult result = storage->find(o);
    if (!result.isOk() || !result.data.isArray() || result.data.toArray().isEmpty())
        return false;
    const QJsonObject stored = result.data.toArray().first().toObject();
    if (stored.value(K::Document::StatusFlag).toInt() != Orvel::Document::StatusRegistering)
        return false;
    // The fiscal model could not tell whether the register took it: it stays
    // in registration, as stored.
    logWarning(logTag, this, QStringLiteral("check %1 may be registered: it stays in registration").arg(id));
    currentCheck = std::make_unique<Orvel::Check>(stored);
    if (!undecided.isEmpty()) {
        blockUndecided(undecided);
        return true;
    }
    pendingUnresolved = true; // asked about before any change
    checkUpdated();
    return true;
}

void ModelCheck::blockUndecided(const QString& text)
{
    logWarning(logTag, this,
               QStringLiteral("check %1: registration undecided, waits for a senior cashier").arg(currentCheck->Id));
    pendingUnresolved = false;
    registrationUndecided = true;
    checkUpdated();
    emit sgnRegistrationUndecided(text);
}

bool ModelCheck::isRegistrationUndecided()
{
    return registrationUndecided && isRegistering();
}

bool ModelCheck::settleUndecidedRegistration(bool registered, Orvel::User senior, QString password)
{
    if (fiscalWaits > 0) {
        emit sgnShowError(textCheckBeingRegistered);
        return false;
    }
    if (refuseWhileFiscalBusy())
        return false;
    if (!isRegistrationUndecided() || !modelFiscal) {
        logDebug(logTag, this, QStringLiteral("settleUndecidedRegistration: no check waits for it"));
        emit sgnShowError(textNothingUndecided);
        return false;
    }
    // Held from the users' lookup on: a second answer meanwhile (a double
    // press) is refused above, and the check stays as it is.
    FiscalWaitScope wait(*this);
    const std::optional<Orvel::User> decidedBy = storedUserWithRole(
        QStringLiteral("settleUndecidedRegistration"), senior, password,
        Orvel::User::RoleSeniorCashier | Orvel::User::RoleAdmin, textSettleNeedsSenior, textSettleWrongPassword);
    if (!decidedBy)
        return false;
    if (!modelFiscal->settleUndecidedCheck(*currentCheck, registered, *decidedBy)) {
        emit sgnShowError(modelFiscal->getLastError());
        return false;
    }
    // The fiscal model has stored the check as it now is (and logged who
    // decided), a registered one with its change. Saved once more, as after
    // a payment: that deletes its used pre-checks and shows a store failure.
    registrationUndecided = false;
    checkUpdated();
    if (registered)
        saveCheck();
    return true;
}

bool ModelCheck::doPayment(double totalCash, double totalCashLess, double totalOther, double change, bool noPrint,
                           bool elCheckPrintCloudUrl)
{
    logDebug(logTag, this,
             QStringLiteral("Check doPayment cash:%1 card:%2 other:%3 change:%4 np:%5 el:%6")
                 .arg(shortest(totalCash), shortest(totalCashLess), shortest(totalOther), shortest(change))
                 .arg(int(noPrint))
                 .arg(int(elCheckPrintCloudUrl)));
    if (refuseWhileRegistering() || refuseWhileFiscalBusy() || refuseWithoutCashier(textNotAuthenticated))
        return false;
    if (checkSaleLimitation())
        return false;
    // The check panel refuses these before its payment form; they are the
    // register's rules for a sale, so they hold here too.
    if (isMarkAwaiting()) {
        emit sgnShowError(textMarksToScan);
        return false;
    }
    if (isBadMarksPresent()) {
        emit sgnShowError(textBadMarksAtPayment);
        return false;
    }
    if (!allFinite({totalCash, totalCashLess, totalOther, change}) || !modelFiscal) {
        logWarning(logTag, this, QStringLiteral("doPayment refused: an amount is not a number"));
        return false;
    }
    if (refuseBadAmounts(totalCash, totalCashLess, totalOther, change) ||
        refusePaymentsNotMatching(totalCash + totalCashLess + totalOther + change))
        return false;

    Orvel::Check& check = *currentCheck;
    bool registered = false;
    {
        FiscalWaitScope wait(*this);
        check.startRegistration(QString());
        // The cashier has been told of a card operation left in flight and
        // pays now: the note is not the register's business.
        check.keptObject().remove(kPosInFlight);
        check.clearPayments();
        addPayments(check, totalCash, totalCashLess, totalOther);
        // The change is recorded by the fiscal model once the check is
        // registered, also when that is found out only later.
        registered = modelFiscal->check(&check, noPrint, elCheckPrintCloudUrl, change);
    }
    if (!registered) {
        // The fiscal model has shown why. Payments and attached pre-checks
        // are dropped with the registration; the check is open again.
        const QString id = check.Id;
        check.cancelRegistration();
        keepPossiblyRegistered(id);
        return false;
    }
    if (display)
        display->showTotal(check);
    checkUpdated();
    saveCheck();
    return true;
}

// The payment form balances its parts against the total it was opened with;
// goods scanned while it was open change the check behind it. A document
// whose payments do not make up its total is never sent: the cashier pays
// again with the new total.
bool ModelCheck::refusePaymentsNotMatching(double paid)
{
    const double total = currentCheck->TotalSum;
    if (Orvel::roundMoney(paid, 2) == Orvel::roundMoney(total, 2))
        return false;
    logWarning(logTag, this,
               QStringLiteral("payment refused: %1 paid for a total of %2").arg(shortest(paid), shortest(total)));
    emit sgnShowError(
        textPaymentsNotMatching.arg(Orvel::roundMoney(paid, 2), 0, 'f', 2).arg(Orvel::roundMoney(total, 2), 0, 'f', 2));
    return true;
}

// The payment form never gives these; a caller that does would have the
// register take a payment that is not money or pay out more change than the
// cash taken.
bool ModelCheck::refuseBadAmounts(double cash, double card, double other, double change)
{
    QString text;
    for (double part : {cash, card, other}) {
        if (part < 0) {
            text = textNegativePayment.arg(money2(part));
            break;
        }
    }
    if (text.isEmpty() && change > 0)
        text = textBadChange.arg(money2(change));
    else if (text.isEmpty() && Orvel::roundMoney(-change, 2) > Orvel::roundMoney(cash, 2))
        text = textChangeOverCash.arg(money2(-change), money2(cash));
    if (text.isEmpty())
        return false;
    logWarning(logTag, this,
               QStringLiteral("payment refused: cash %1 card %2 other %3 change %4")
                   .arg(shortest(cash), shortest(card), shortest(other), shortest(change)));
    emit sgnShowError(text);
    return true;
}

bool ModelCheck::doRefund(double totalCash, double totalCard, double totalOther, bool noPrint,
                          bool elCheckPrintCloudUrl)
{
    logDebug(logTag, this,
             QStringLiteral("Check doRefund cash:%1 card:%2 other: %3")
                 .arg(shortest(totalCash), shortest(totalCard), shortest(totalOther)));
    if (refuseWhileRegistering() || refuseWhileFiscalBusy() || refuseWithoutUser())
        return false;
    if (checkRefundLimitation())
        return false;
    if (isMarkAwaiting()) {
        emit sgnShowError(textMarksToScan);
        return false;
    }
    if (!allFinite({totalCash, totalCard, totalOther}) || !modelFiscal) {
        logWarning(logTag, this, QStringLiteral("doRefund refused: an amount is not a number"));
        return false;
    }
    if (refuseBadAmounts(totalCash, totalCard, totalOther, 0) ||
        refusePaymentsNotMatching(totalCash + totalCard + totalOther))
        return false;

    Orvel::Check& source = *currentCheck;
    std::unique_ptr<Orvel::Check> refund;
    bool registered = false;
    {
        FiscalWaitScope wait(*this);
        source.startRegistration(QString());
        source.keptObject().remove(kPosInFlight);
        source.clearPayments();
        refund.reset(Orvel::Check::createRefund(auth->getAppUser(), serialId(), &source));
        refund->startRegistration(QString());
        addPayments(*refund, totalCash, totalCard, totalOther);
        if (display)
            display->showTotal(source);
        registered = modelFiscal->check(refund.get(), noPrint, elCheckPrintCloudUrl);
    }
    if (registered) {
        // Same "Id": the registered refund replaces the open check in the store.
        currentCheck = std::move(refund);
        checkUpdated();
        saveCheck();
        return true;
    }
    source.cancelRegistration();
    if (keepPossiblyRegistered(refund->Id))
        return false; // the refund as stored, in registration, is current now
    // The fiscal model stored the refund it sent, open again, under the
    // source's "Id": the open check goes back in its place, so that a
    // restart brings back the check the cashier still has.
    saveCheck();
    return false;
}

// ------------------------------------------------------------ reset

void ModelCheck::resetCheck()
{
    if (refuseWhileRegistering() || refuseWhileFiscalBusy() || refuseWithoutSenior())
        return;
    if (!isOpenCheck()) {
        // A registered or deleted check stays as it is stored.
        logDebug(logTag, this, QStringLiteral("resetCheck: no open check"));
        return;
    }
    if (isPaymentTaken()) {
        QString text = textCannotClear;
        if (!currentCheck->PosRRN.isEmpty())
            text += textCannotClearPos;
        if (!currentCheck->RtpUid.isEmpty())
            text += textCannotClearRtp;
        emit sgnShowError(text);
        return;
    }
    // The register hears of no cancellation while a registered document
    // waits for the store.
    if (modelFiscal && modelFiscal->refuseWhileUnsaved())
        return;
    logDebug(logTag, this, QStringLiteral("resetCheck"));
    // Removed lines count: the register learns of them with the cancellation.
    const bool cancel = currentCheck->TotalSum > 0 || !currentCheck->Corrections.isEmpty();
    // Cleared on a copy, which the store must take before the register is
    // told: a check the store still holds as open would come back after a
    // restart and be cancelled a second time. When the store refuses it,
    // the check stays as it is.
    auto deleted = std::make_unique<Orvel::Check>(currentCheck->toJson(false));
    deleted->clearPayments();
    deleted->clearCorrections();
    deleted->clearLines();
    deleted->resetLineDiscounts();
    // Detached, so that saving the deleted check deletes none of them.
    deleted->clearPredChecks();
    deleted->Deleted = true;
    if (storage) {
        FiscalWaitScope wait(*this); // nothing changes the check meanwhile
        const StorageResult saved =
            storage->save(deleted->collectionName(), deleted->typeName(), deleted->toJson(false));
        if (!saved.isOk()) {
            logWarning(logTag, this, QStringLiteral("resetCheck: not stored, the check stays: ") + saved.message);
            emit sgnShowError(textSaveFailed + saved.message + textNotCleared);
            return;
        }
    }
    // The check as it was is what the register is told of.
    const std::unique_ptr<Orvel::Check> before = std::exchange(currentCheck, std::move(deleted));
    currentIndex = -1;
    checkUpdated();
    if (cancel)
        doCancellation(*before);
}

void ModelCheck::doCancellation()
{
    if (currentCheck)
        doCancellation(*currentCheck);
}

void ModelCheck::doCancellation(Orvel::Check& check)
{
    bool ok = false;
    if (modelFiscal) {
        FiscalWaitScope wait(*this);
        ok = modelFiscal->cancellation(check);
    }
    logInfo(logTag, this,
            ok ? QStringLiteral("doCancellation check - OK") : QStringLiteral("doCancellation check - not supported"));
    if (display)
        display->showSplash(QString());
}
