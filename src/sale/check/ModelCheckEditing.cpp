// ModelCheck: what the check panel and the customer window read, and how
// the cashier edits the open check: line quantity, price and removal,
// discounts and surcharges by rate or sum on the check and on the selected
// line, tax assignments, free entry of goods and services, and the lines
// handed to the customer window.
//
// Every edit starts with the common refusals (refuseLineEdit or
// refuseCheckEdit: the user's role, a registration running, an index that
// names no line, a check that is not open, a card or QR payment recorded)
// and ends with checkUpdated() and saveCheck().

#include "ModelCheck.h"

#include <cmath>

#include "ModelFiscal.h"
#include "ModuleDisplay.h"
#include "ModuleLogin.h"
#include "ModuleStorage.h"
#include "orveldebug.h"

namespace {

// Position and CreatedAt as the check panel shows them.
QString dateText(const QDateTime& when)
{
    // An ISO date such as 2024-05-01T10:20:30 comes out as 2024-05-01 10:20:30. An invalid date
    // gives an empty string, and a UTC time keeps its trailing Z, which getPosition blanks out.
    return when.toString(Qt::ISODate).replace(QLatin1Char('T'), QLatin1Char(' '));
}

// A discount catalogue entry whose name holds this assigns a tax index.
const QString kTaxMarker = QStringLiteral("НДС");

} // namespace

// ------------------------------------------------------------ refusals

bool ModelCheck::refuseWithoutSenior()
{
    // The user test has to come first: auth is dereferenced right after it without a test of its
    // own.
    if (refuseWithoutUser())
        return true;
    if (auth->isUserSeniorCashier())
        return false;
    logDebug(logTag, this, QStringLiteral("refused: the user is not a senior cashier"));
    emit sgnShowError(textSeniorNeeded);
    return true;
}

// True means the caller must stop. An edit passes when freeDelete is set, when the user is a
// senior cashier, or on the one-time grant that authorizeSeniorCashier leaves. Passing on the
// grant uses it up, so call this once per edit and not merely to ask whether the edit would be
// allowed.
bool ModelCheck::refuseReduceWithoutRight()
{
    if (freeDelete || (auth && auth->isUserSeniorCashier()))
        return false;
    // The grant counts only for the user who was logged in when it was given; after a change of
    // user it no longer matches. A senior cashier returns above and so never spends it.
    if (!reduceGrantedTo.isEmpty() && auth && auth->isAppUserAuthed() && reduceGrantedTo == auth->getAppUser().Id) {
        reduceGrantedTo.clear(); // one authorisation, one edit
        return false;
    }
    logDebug(logTag, this, QStringLiteral("refused: lowering a line needs a senior cashier"));
    emit sgnShowError(textSeniorNeeded);
    return true;
}

// True means the edit must not go on. With changesTotal false, an edit that leaves the sums alone
// passes even after a card or QR payment is recorded. A closed check and a recorded payment are
// only logged here, with no message to the cashier.
bool ModelCheck::refuseLineEdit(int idx, bool changesTotal)
{
    // The callers index currentCheck->line(idx) straight after this refusal, with no range test of
    // their own, so refuseBadLineIndex must stay in the chain.
    if (refuseWithoutUser() || refuseWhileRegistering() || refuseBadLineIndex(idx))
        return true;
    if (!isOpenCheck()) {
        logDebug(logTag, this, QStringLiteral("refused: the check is closed"));
        return true;
    }
    if (changesTotal && isPaymentTaken()) {
        logDebug(logTag, this, QStringLiteral("refused: a card or QR payment is recorded on the check"));
        return true;
    }
    return false;
}

// The counterpart of refuseLineEdit for edits of the whole check: no index to test, and
// refuseWithoutCashier in place of refuseWithoutUser. Callers use currentCheck without a null test
// once this returns false.
bool ModelCheck::refuseCheckEdit(bool changesTotal)
{
    if (refuseWithoutCashier(textNotAuthenticated) || refuseWhileRegistering())
        return true;
    if (!isOpenCheck()) {
        logDebug(logTag, this, QStringLiteral("refused: no open check"));
        return true;
    }
    if (changesTotal && isPaymentTaken()) {
        logDebug(logTag, this, QStringLiteral("refused: a card or QR payment is recorded on the check"));
        return true;
    }
    return false;
}

bool ModelCheck::refuseDiscountOver100(double rate)
{
    // More than the whole amount off would make the line or the check
    // negative, which no register takes. A surcharge (a negative rate) has
    // no such limit.
    if (rate <= 100)
        return false;
    logWarning(logTag, this, QStringLiteral("discount of %1 % refused").arg(rate));
    emit sgnShowError(textDiscountOver100.arg(rate));
    return true;
}

// Does nothing without a display, a check or a valid index. Edits of the whole check rely on that:
// they pass Lines.size() - 1, which is -1 when the check has no lines.
void ModelCheck::showLineOnDisplay(int idx)
{
    if (display && currentCheck && currentCheck->isLineIndexValid(idx))
        display->showGoode(*currentCheck, idx);
}

// ------------------------------------------------------------ getters

bool ModelCheck::getRefund()
{
    return currentCheck && currentCheck->Refund;
}

QString ModelCheck::getCheckDate()
{
    return currentCheck ? dateText(currentCheck->CreatedAt) : QString();
}

int ModelCheck::getLinesCount()
{
    return currentCheck ? int(currentCheck->Lines.size()) : 0;
}

double ModelCheck::getTotalValue()
{
    return currentCheck ? currentCheck->TotalSum : 0;
}

double ModelCheck::getDiscount()
{
    return currentCheck ? currentCheck->DiscountSum : 0;
}

double ModelCheck::getSurcharge()
{
    return currentCheck ? currentCheck->SurchargeSum : 0;
}

QString ModelCheck::getPosition()
{
    // A UTC time ends in Z in ISO form; the Z becomes a space, so the text then ends with a blank.
    return currentCheck ? dateText(currentCheck->Position).replace(QLatin1Char('Z'), QLatin1Char(' ')) : QString();
}

QString ModelCheck::getNumber()
{
    return currentCheck ? currentCheck->Number : QString();
}

QString ModelCheck::getUid()
{
    return currentCheck ? currentCheck->Signature : QString();
}

// One text line per payment, in the order of Payments. getTxtPaymentsValues walks the same list in
// the same order, so the two columns match row by row; a payment skipped in one must be skipped in
// the other.
QString ModelCheck::getTxtPaymentsNames()
{
    if (!currentCheck)
        return QString();
    QString text;
    for (const Orvel::Payment& p : qAsConst(currentCheck->Payments)) {
        // The payment's own description wins, then the name of its type; a sum of zero or less
        // without a description is labelled as change. Payments of 500 and -120 without
        // descriptions give the type name and the change label, beside 500.00 and -120.00.
        if (!p.Description.isEmpty())
            text += p.Description;
        else if (p.Sum > 0)
            text += Orvel::Payment::TypeNames.value(p.TypeFlag);
        else
            text += QStringLiteral("СДАЧА");
        text += QLatin1Char('\n');
    }
    return text.trimmed();
}

QString ModelCheck::getTxtPaymentsValues()
{
    if (!currentCheck)
        return QString();
    QString text;
    for (const Orvel::Payment& p : qAsConst(currentCheck->Payments))
        text += QString::number(p.Sum, 'f', 2) + QLatin1Char('\n');
    return text.trimmed();
}

double ModelCheck::getQuantityOfGoods(int idx)
{
    return currentCheck && currentCheck->isLineIndexValid(idx) ? currentCheck->line(idx).Quantity : 0;
}

QString ModelCheck::getName(int idx)
{
    return currentCheck && currentCheck->isLineIndexValid(idx) ? currentCheck->line(idx).Goods.Name : QString();
}

QString ModelCheck::getBarcode(int idx)
{
    if (!currentCheck || !currentCheck->isLineIndexValid(idx))
        return QString();
    const Orvel::Goods& g = currentCheck->line(idx).Goods;
    // The separating space is there even when the barcode or the vendor code is empty.
    return g.Barcode + QLatin1Char(' ') + g.VendorCode;
}

double ModelCheck::getPrice(int idx)
{
    return currentCheck && currentCheck->isLineIndexValid(idx) ? currentCheck->line(idx).Price : 0;
}

QString ModelCheck::getBarcodeOfGoods(Orvel::Goods g)
{
    return g.Barcode;
}

double ModelCheck::getPriceOfGoods(Orvel::Goods g)
{
    return g.Price;
}

int ModelCheck::getFractionFlag(int idx)
{
    return currentCheck && currentCheck->isLineIndexValid(idx) ? currentCheck->line(idx).Goods.FractionFlag : 0;
}

// Looks only at the sums held by the lines; DiscountSum and SurchargeSum of the check itself are
// not consulted. A closed check answers false whatever its lines hold.
bool ModelCheck::hasDiscountOnLines()
{
    if (!isOpenCheck())
        return false;
    for (const Orvel::CheckLine& l : qAsConst(currentCheck->Lines)) {
        if (l.DiscountSum != 0 || l.SurchargeSum != 0)
            return true;
    }
    return false;
}

bool ModelCheck::hasSalesGoods()
{
    if (!isOpenCheck())
        return false;
    for (const Orvel::CheckLine& l : qAsConst(currentCheck->Lines)) {
        if (l.Goods.Sale)
            return true;
    }
    return false;
}

QList<Orvel::CheckLine> ModelCheck::getLastLines(int count) const
{
    QList<Orvel::CheckLine> out;
    if (!currentCheck || count <= 0 || currentCheck->Lines.isEmpty())
        return out;
    const int size = int(currentCheck->Lines.size());
    // With 10 lines and a count of 3, first is 7 and the lines at 7, 8 and 9 go out numbered 8, 9
    // and 10. A count of 10 or more starts at 0 and takes the whole check.
    const int first = count >= size ? 0 : size - count;
    for (int i = first; i < size; ++i) {
        // A copy, because Departament is overwritten next and the check's own line must keep its
        // value.
        Orvel::CheckLine line(currentCheck->Lines.at(i));
        line.Departament = i + 1; // the customer window's line number
        out.append(line);
    }
    return out;
}

QList<Orvel::Goods> ModelCheck::sltGetGoodsInCheck()
{
    QList<Orvel::Goods> goods;
    if (!isOpenCheck())
        return goods;
    for (const Orvel::CheckLine& l : qAsConst(currentCheck->Lines))
        goods.append(l.Goods);
    return goods;
}

// ------------------------------------------------------------ line edits

void ModelCheck::setCurrentIndex(int currentIndex)
{
    // Stored without a range test; the line discount methods check it when they use it, since
    // lines may have been removed in between.
    this->currentIndex = currentIndex;
}

void ModelCheck::removeGoodsByIndex(int idx)
{
    // The right to reduce is tested last, so a bad index, a closed check or a recorded payment
    // does not use up a senior cashier's grant.
    if (refuseLineEdit(idx, true) || refuseReduceWithoutRight())
        return;
    logDebug(logTag, this, QStringLiteral("removeGoodsByIndex %1").arg(idx));
    // The removed line stays with the check: the register learns of it when
    // the check is cancelled.
    currentCheck->addCorrection(currentCheck->line(idx));
    // Has to follow addCorrection: once the line is out, idx names the next line or none at all.
    currentCheck->removeLine(idx);
    checkUpdated();
    saveCheck();
}

void ModelCheck::setQuantityOfGoods(int idx, double qnt)
{
    if (refuseLineEdit(idx, true))
        return;
    const Orvel::CheckLine& line = currentCheck->line(idx);
    // The rounded quantity is tested, so a tiny positive value that rounds to zero is refused too.
    // The finite test is needed because NaN compares false with everything.
    if (!std::isfinite(qnt) || Orvel::roundQuantity(qnt) <= 0) {
        // The check panel removes a line instead of giving it no quantity.
        logWarning(logTag, this, QStringLiteral("setQuantityOfGoods idx=%1: quantity %2 refused").arg(idx).arg(qnt));
        return;
    }
    if (line.Goods.MarkType != 0) {
        // One marking code per piece: a marked line is removed, never recounted.
        logWarning(logTag, this,
                   QStringLiteral("setQuantityOfGoods idx=%1: a marked line keeps its quantity").arg(idx));
        return;
    }
    // Only lowering needs the right. Comparing the rounded value keeps a difference that rounding
    // removes from counting as a reduction and spending the grant.
    if (Orvel::roundQuantity(qnt) < line.Quantity && refuseReduceWithoutRight())
        return;
    logDebug(logTag, this, QStringLiteral("setQuantityOfGoods idx=%1 cnt=%2").arg(idx).arg(qnt));
    const Orvel::Goods goods(line.Goods);
    // The line's old quantity is taken out before the new one is put in. If quantityInCheck gives
    // 5 and this line goes from 3 to 4, the stock is asked for 5 - 3 + 4 = 6. A true result ends
    // the edit with the line unchanged.
    if (checkStockQuantity(goods, quantityInCheck(goods) - line.Quantity + qnt))
        return;
    currentCheck->line(idx).setQuantity(qnt);
    // The totals are rebuilt before the display, checkUpdated and saveCheck, so that all three
    // work from the new sums.
    currentCheck->recalc();
    showLineOnDisplay(idx);
    checkUpdated();
    saveCheck();
}

void ModelCheck::setPriceOfGoods(int idx, double price)
{
    if (refuseLineEdit(idx, true))
        return;
    // A price of zero is accepted; only negative and non-finite prices are refused.
    if (!std::isfinite(price) || price < 0) {
        logWarning(logTag, this, QStringLiteral("setPriceOfGoods idx=%1: price %2 refused").arg(idx).arg(price));
        return;
    }
    logDebug(logTag, this, QStringLiteral("setPriceOfGoods idx=%1 price=%2").arg(idx).arg(price));
    currentCheck->line(idx).setPrice(price);
    currentCheck->recalc();
    // A repriced check can only be refunded (checkSaleLimitation).
    currentCheck->Refund = true;
    showLineOnDisplay(idx);
    checkUpdated();
    saveCheck();
}

// ------------------------------------------------- discounts and taxes

void ModelCheck::setDiscountToCheck(Orvel::Discount discount)
{
    if (refuseCheckEdit(true))
        return;
    const double rate = std::round(discount.Rate); // halves away from zero
    if (!std::isfinite(rate)) {
        logWarning(logTag, this, QStringLiteral("setDiscountToCheck: rate of '%1' is not a number").arg(discount.Name));
        return;
    }
    if (discount.Name.contains(kTaxMarker)) {
        if (rate < 0 || rate >= taxTable.size()) {
            logWarning(logTag, this,
                       QStringLiteral("setDiscountToCheck: '%1' names no tax index (%2)").arg(discount.Name).arg(rate));
            return;
        }
        currentCheck->setTax(int(rate));
    } else {
        if (refuseDiscountOver100(rate))
            return;
        currentCheck->applyDiscountRate(rate);
    }
    checkUpdated();
    saveCheck();
    showLineOnDisplay(int(currentCheck->Lines.size()) - 1);
}

void ModelCheck::setDiscountSumToCheck(double sum)
{
    if (refuseCheckEdit(true))
        return;
    // Only finiteness is tested here; unlike a rate, the sum is passed on unrounded and with its
    // sign.
    if (!std::isfinite(sum)) {
        logWarning(logTag, this, QStringLiteral("setDiscountSumToCheck: sum is not a number"));
        return;
    }
    currentCheck->applyDiscountSum(sum);
    checkUpdated();
    saveCheck();
    showLineOnDisplay(int(currentCheck->Lines.size()) - 1);
}

void ModelCheck::setDiscountToCheckLine(Orvel::Discount discount)
{
    if (refuseWithoutCashier(textNotAuthenticated) || refuseWhileRegistering())
        return;
    if (!isOpenCheck() || currentIndex < 0 || refuseBadLineIndex(currentIndex))
        return;
    if (currentCheck->line(currentIndex).Goods.Sale)
        return; // sale goods take no line discount
    const bool tax = discount.Name.contains(kTaxMarker);
    if (!tax && isPaymentTaken()) {
        logDebug(logTag, this, QStringLiteral("refused: a card or QR payment is recorded on the check"));
        return;
    }
    if (!std::isfinite(discount.Rate)) {
        logWarning(logTag, this,
                   QStringLiteral("setDiscountToCheckLine: rate of '%1' is not a number").arg(discount.Name));
        return;
    }
    if (tax) {
        const double index = std::trunc(discount.Rate);
        if (index < 0 || index >= taxTable.size()) {
            logWarning(logTag, this,
                       QStringLiteral("setDiscountToCheckLine: '%1' names no tax index (%2)")
                           .arg(discount.Name)
                           .arg(discount.Rate));
            return;
        }
        currentCheck->setLineTax(currentIndex, int(index));
    } else {
        if (refuseDiscountOver100(discount.Rate))
            return;
        currentCheck->setLineDiscountRate(currentIndex, discount.Rate, discount.Name);
    }
    checkUpdated();
    saveCheck();
    showLineOnDisplay(currentIndex);
}

void ModelCheck::setDiscountSumToCheckLine(double sum)
{
    if (refuseWithoutCashier(textNotAuthenticated) || refuseWhileRegistering())
        return;
    if (!isOpenCheck() || currentIndex < 0 || refuseBadLineIndex(currentIndex))
        return;
    if (currentCheck->line(currentIndex).Goods.Sale)
        return;
    // No exception for taxes as in setDiscountToCheckLine: a sum is meant to change what is paid.
    if (isPaymentTaken()) {
        logDebug(logTag, this, QStringLiteral("refused: a card or QR payment is recorded on the check"));
        return;
    }
    if (!std::isfinite(sum)) {
        logWarning(logTag, this, QStringLiteral("setDiscountSumToCheckLine: sum is not a number"));
        return;
    }
    currentCheck->setLineDiscountSum(currentIndex, sum);
    checkUpdated();
    saveCheck();
    showLineOnDisplay(currentIndex);
}

void ModelCheck::resetCheckDiscounts()
{
    if (refuseCheckEdit(true))
        return;
    // Rebuilding the totals from the lines also drops a discount or
    // surcharge on the whole check.
    currentCheck->resetLineDiscounts();
    checkUpdated();
    saveCheck();
    showLineOnDisplay(int(currentCheck->Lines.size()) - 1);
}

// ------------------------------------------------------------ free entry

void ModelCheck::sltFreeAddGoodsOrServices(QString name, double quantity, double price, QString barcode, int codeType)
{
    // An open check is not required, so refuseCheckEdit would not do here: the first free entry
    // opens one further down.
    if (refuseWithoutCashier(textNotAuthenticated) || refuseWhileRegistering())
        return;
    if (isPaymentTaken())
        return; // the check panel shows the payment state
    // Scanned codes go to the first line that lacks one, so that line is to get its code before
    // another is added.
    if (isMarkAwaiting()) {
        emit sgnShowError(textMarkAwaited);
        return;
    }
    // A quantity of zero or less is not refused; it is counted as one piece below.
    if (!std::isfinite(quantity) || !std::isfinite(price) || price < 0) {
        logWarning(
            logTag, this,
            QStringLiteral("sltFreeAddGoodsOrServices: quantity %1 or price %2 refused").arg(quantity).arg(price));
        return;
    }
    // The limit applies to the quantity the line gets: the check counts 0
    // or less as one.
    const double counted = quantity > 0 ? quantity : 1;
    // With a limit of 1000, quantity 0 at a price of 1500 counts as 1 * 1500 and is refused, where
    // the raw product 0 would have passed. A sum equal to the limit is allowed.
    if (counted * price > maxFreeSum) {
        emit sgnShowError(textFreeSumExceeded.arg(QString::number(maxFreeSum, 'f', 2)));
        return;
    }
    Orvel::Goods goods{QJsonObject()}; // a new record with an "Id" of its own
    goods.Name = name;
    goods.Barcode = barcode;
    goods.Price = price;
    goods.CodeType = codeType;
    // Opened only after every refusal above, so a rejected entry does not leave an empty check
    // behind.
    openCheckIfNeeded();
    currentCheck->addLine(goods, quantity);
    const int last = int(currentCheck->Lines.size()) - 1;
    showLineOnDisplay(last);
    emit sgnMoveFocusTo(last);
    // The new line becomes the selected one, so a line discount given next applies to it.
    currentIndex = last;
    checkUpdated();
    saveCheck();
}

// ------------------------------------------ senior-cashier authorisation

std::optional<Orvel::User> ModelCheck::storedUserWithRole(const QString& operation, const Orvel::User& chosen,
                                                          const QString& password, int roleMask,
                                                          const QString& roleText, const QString& passwordText)
{
    // The roles and the digest are those the data store holds, not those of
    // the record the QML hands in.
    const QList<Orvel::User> users = storage && auth ? storage->loadUsers() : QList<Orvel::User>();
    const Orvel::User* found = nullptr;
    for (const Orvel::User& u : users) {
        if (!chosen.Id.isEmpty() && u.Id == chosen.Id && !u.Deleted) {
            found = &u;
            break;
        }
    }
    if (!found || !(found->RoleFlag & roleMask)) {
        logInfo(logTag, this, QStringLiteral("%1: %2 does not have the role needed").arg(operation, chosen.Id));
        emit sgnShowError(roleText);
        return std::nullopt;
    }
    if (!auth->checkPassword(*found, password)) {
        logInfo(logTag, this, QStringLiteral("%1: wrong password of %2").arg(operation, found->Name));
        emit sgnShowError(passwordText);
        return std::nullopt;
    }
    return *found;
}

bool ModelCheck::authorizeSeniorCashier(Orvel::User seniorCashier, QString password)
{
    if (refuseWithoutUser() || !storage)
        return false;
    const std::optional<Orvel::User> senior =
        storedUserWithRole(QStringLiteral("authorizeSeniorCashier"), seniorCashier, password,
                           Orvel::User::RoleSeniorCashier, textSeniorNeeded, textSeniorWrongPassword);
    if (!senior)
        return false;
    reduceGrantedTo = auth->getAppUser().Id;
    logInfo(logTag, this, QStringLiteral("senior cashier %1 authorised one edit").arg(senior->Name));
    return true;
}
