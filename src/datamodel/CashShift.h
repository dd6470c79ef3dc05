#pragma once

#include <QDateTime>
#include <QMetaType>

#include "Document.h"

namespace Orvel {

// The record of a shift with the counters the fiscal service reports.
// Counters are read without being taken from the object, so the full form
// also keeps the source keys (e.g. "CurrCounters"), each counter key
// overwritten by its member.
class CashShift : public Document
{
public:
    CashShift(); // from an empty object
    explicit CashShift(const QJsonObject& json);
    // A new shift: counters at their defaults, then reset().
    CashShift(const User& author, const QString& serialId, double totalSum);
    CashShift(const CashShift& other); // JSON round trip
    CashShift(CashShift&&) = default;
    CashShift& operator=(const CashShift&) = default;
    CashShift& operator=(CashShift&&) = default;

    QJsonObject toJson(bool brief = false) const override;
    QString typeName() const override;
    QString collectionName() const override;
    // "смена <Number>"
    QString description() const override;

    // Reads the shift data: the flags and dates from the data itself, the
    // counters from the first element of its "CurrCounters" array (or from
    // the data itself when that is not an array), and fills a missing
    // number, serial id, total and position from them.
    void readCounters(const QJsonObject& data);

    bool ShiftOpening = false;
    int FirstSaleNumber = 0;
    int LastSaleNumber = 0;
    QDateTime ShiftOpenDate;
    int DepositCount = 0;
    double DepositSum = 0;
    int WithdrawCount = 0;
    double WithdrawSum = 0;
    int RollbackCount = 0;
    double RollbackSum = 0;
    int MoneyBackCount = 0;
    double MoneyBackSum = 0;
    int IssuingCashCount = 0;
    double IssuingCashSum = 0;
    int CancelCount = 0;
    double CancelSum = 0;
    int CorrectionCount = 0;
    double CorrectionSum = 0;
    int MarkSISaleCount = 0;
    double MarkSISaleSum = 0;
    int MarkUKZSaleCount = 0;
    double MarkUKZSaleSum = 0;
    int MarkSIMoneyBackCount = 0;
    int MarkUKZMoneyBackCount = 0;
    int MarkSIRollbackCount = 0;
    int MarkUKZRollbackCount = 0;
    double DiscountSum = 0;
    double AdvanceSum = 0;
    int SaleCount = 0;
    double SaleSum = 0;
    double SaleCashSum = 0;
    double SaleCashlessSum = 0;
    double SaleOtherSum = 0;
};

} // namespace Orvel

Q_DECLARE_METATYPE(Orvel::CashShift)
