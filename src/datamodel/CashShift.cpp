/*
 * Turns the shift data of the fiscal service into typed counters on top of a Document, and writes
 * them back as one flat JSON object. Construction from JSON lets Document read its part first;
 * readCounters then overwrites the counters and fills gaps in the document's number, serial id,
 * total and position. That order matters, because the gap filling tests what Document has already
 * set. Copying goes through toJson and the JSON constructor, so it runs readCounters again.
 */
#include "CashShift.h"

#include <QJsonArray>

namespace Orvel {

namespace {
// Keys of the fiscal service's shift data that are read but never written.
const QLatin1String kCurrCounters("CurrCounters");
const QLatin1String kNumber("Number");
const QLatin1String kUid("UID");
const QLatin1String kDate("Date");

// An invalid date-time counts as earlier than any valid one; two invalid
// ones are equal.
bool isEarlier(const QDateTime& a, const QDateTime& b)
{
    // With b invalid nothing is earlier, not even an invalid a; this test must come first to make
    // two invalid dates equal.
    if (!b.isValid())
        return false;
    if (!a.isValid())
        return true;
    return a < b;
}
} // namespace

CashShift::CashShift() : CashShift(QJsonObject()) {}

CashShift::CashShift(const QJsonObject& json) : Document(json)
{
    readCounters(json);
}

// readCounters is not called here, so the counters keep the initial values of their members.
CashShift::CashShift(const User& author, const QString& serialId, double totalSum)
    : Document(author, serialId, totalSum)
{
    reset();
}

CashShift::CashShift(const CashShift& other) : CashShift(other.toJson(false)) {}

// May be called again on a live object: counters are replaced, not added up, and a key missing
// from the new data sets its counter to 0. Number is filled only while empty, and a missing or
// non-numeric value turns it into "0".
void CashShift::readCounters(const QJsonObject& data)
{
    namespace K = Keys::CashShift;
    ShiftOpening = data.value(K::ShiftOpening).toBool(false);
    FirstSaleNumber = data.value(K::FirstSaleNumber).toInt(0);
    LastSaleNumber = data.value(K::LastSaleNumber).toInt(0);
    ShiftOpenDate = dateTimeFrom(data.value(K::ShiftOpenDate));

    const QJsonValue current = data.value(kCurrCounters);
    // An empty array still counts as an array: at(0) is undefined, toObject gives an empty object,
    // and the counters become 0 instead of being read from data.
    const QJsonObject source = current.isArray() ? current.toArray().at(0).toObject() : data;

    SaleCount = source.value(K::SaleCount).toInt(0);
    SaleSum = source.value(K::SaleSum).toDouble(0);
    SaleCashSum = source.value(K::SaleCashSum).toDouble(0);
    SaleCashlessSum = source.value(K::SaleCashlessSum).toDouble(0);
    SaleOtherSum = source.value(K::SaleOtherSum).toDouble(0);
    MoneyBackCount = source.value(K::MoneyBackCount).toInt(0);
    MoneyBackSum = source.value(K::MoneyBackSum).toDouble(0);
    RollbackCount = source.value(K::RollbackCount).toInt(0);
    RollbackSum = source.value(K::RollbackSum).toDouble(0);
    DepositCount = source.value(K::DepositCount).toInt(0);
    DepositSum = source.value(K::DepositSum).toDouble(0);
    WithdrawCount = source.value(K::WithdrawCount).toInt(0);
    WithdrawSum = source.value(K::WithdrawSum).toDouble(0);
    IssuingCashCount = source.value(K::IssuingCashCount).toInt(0);
    IssuingCashSum = source.value(K::IssuingCashSum).toDouble(0);
    CancelCount = source.value(K::CancelCount).toInt(0);
    CancelSum = source.value(K::CancelSum).toDouble(0);
    CorrectionCount = source.value(K::CorrectionCount).toInt(0);
    CorrectionSum = source.value(K::CorrectionSum).toDouble(0);
    MarkSISaleCount = source.value(K::MarkSISaleCount).toInt(0);
    MarkSISaleSum = source.value(K::MarkSISaleSum).toDouble(0);
    MarkUKZSaleCount = source.value(K::MarkUKZSaleCount).toInt(0);
    MarkUKZSaleSum = source.value(K::MarkUKZSaleSum).toDouble(0);
    MarkSIMoneyBackCount = source.value(K::MarkSIMoneyBackCount).toInt(0);
    MarkUKZMoneyBackCount = source.value(K::MarkUKZMoneyBackCount).toInt(0);
    MarkSIRollbackCount = source.value(K::MarkSIRollbackCount).toInt(0);
    MarkUKZRollbackCount = source.value(K::MarkUKZRollbackCount).toInt(0);
    DiscountSum = source.value(K::DiscountSum).toDouble(0);
    AdvanceSum = source.value(K::AdvanceSum).toDouble(0);

    // Fill only what the document does not have yet.
    if (Number.isEmpty())
        Number = QString::number(source.value(kNumber).toInt(0));
    if (SerialId.isEmpty())
        SerialId = source.value(kUid).toString();
    // A total already present wins: with TotalSum 0 and SaleSum 150.5 the total becomes 150.5, but
    // a TotalSum of 20 stays 20.
    if (TotalSum == 0 && SaleSum != 0)
        TotalSum = SaleSum;
    // A position before the opening of the shift is replaced: 08:00 against an opening at 09:00
    // takes the value of "Date". An invalid position is replaced too, provided the opening date is
    // valid; without a valid opening date the position stays.
    if (isEarlier(Position, ShiftOpenDate))
        Position = dateTimeFrom(source.value(kDate));
}

QJsonObject CashShift::toJson(bool brief) const
{
    namespace K = Keys::CashShift;
    // Starts from the document's keys so that the inserts below overwrite any counter of the same
    // name kept from the source with the member's current value.
    QJsonObject json = Document::toJson(brief);
    json.insert(K::ShiftOpening, ShiftOpening);
    json.insert(K::FirstSaleNumber, FirstSaleNumber);
    json.insert(K::LastSaleNumber, LastSaleNumber);
    // An invalid date is written as an empty text, which dateTimeFrom reads back as invalid.
    json.insert(K::ShiftOpenDate, dateTimeText(ShiftOpenDate));
    json.insert(K::DepositCount, DepositCount);
    json.insert(K::DepositSum, DepositSum);
    json.insert(K::WithdrawCount, WithdrawCount);
    json.insert(K::WithdrawSum, WithdrawSum);
    json.insert(K::RollbackCount, RollbackCount);
    json.insert(K::RollbackSum, RollbackSum);
    json.insert(K::MoneyBackCount, MoneyBackCount);
    json.insert(K::MoneyBackSum, MoneyBackSum);
    json.insert(K::IssuingCashCount, IssuingCashCount);
    json.insert(K::IssuingCashSum, IssuingCashSum);
    json.insert(K::CancelCount, CancelCount);
    json.insert(K::CancelSum, CancelSum);
    json.insert(K::CorrectionCount, CorrectionCount);
    json.insert(K::CorrectionSum, CorrectionSum);
    json.insert(K::MarkSISaleCount, MarkSISaleCount);
    json.insert(K::MarkSISaleSum, MarkSISaleSum);
    json.insert(K::MarkUKZSaleCount, MarkUKZSaleCount);
    json.insert(K::MarkUKZSaleSum, MarkUKZSaleSum);
    json.insert(K::MarkSIMoneyBackCount, MarkSIMoneyBackCount);
    json.insert(K::MarkUKZMoneyBackCount, MarkUKZMoneyBackCount);
    json.insert(K::MarkSIRollbackCount, MarkSIRollbackCount);
    json.insert(K::MarkUKZRollbackCount, MarkUKZRollbackCount);
    json.insert(K::DiscountSum, DiscountSum);
    json.insert(K::AdvanceSum, AdvanceSum);
    json.insert(K::SaleCount, SaleCount);
    json.insert(K::SaleSum, SaleSum);
    json.insert(K::SaleCashSum, SaleCashSum);
    json.insert(K::SaleCashlessSum, SaleCashlessSum);
    json.insert(K::SaleOtherSum, SaleOtherSum);
    return json;
}

QString CashShift::typeName() const
{
    return Keys::CashShift::TypeName;
}

QString CashShift::collectionName() const
{
    return Keys::CashShift::CollectionName;
}

QString CashShift::description() const
{
    return QStringLiteral("смена %1").arg(Number);
}

} // namespace Orvel
