#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>

#include "CheckLine.h"
#include "Document.h"
#include "Goods.h"
#include "Payment.h"

namespace Orvel {

// A pre-check: a stored set of lines found again by its barcode.
class PredCheck : public Document
{
public:
    PredCheck(); // from an empty object
    explicit PredCheck(const QJsonObject& json);
    PredCheck(const PredCheck& other); // JSON round trip
    PredCheck(PredCheck&&) = default;
    PredCheck& operator=(const PredCheck&) = default;
    PredCheck& operator=(PredCheck&&) = default;

    QJsonObject toJson(bool brief = false) const override;
    QString typeName() const override;
    QString collectionName() const override;
    QString description() const override; // "Предчек"

    QString Barcode;
    bool Template = false;
    QList<CheckLine> Lines;
};

// A sale or refund check: lines, corrections (lines taken out), payments,
// attached pre-checks, check-level discount and surcharge totals, and the
// data of a bank-terminal and of a QR payment. Lines are added, merged,
// removed and discounted only while the check is open; payments are taken
// while its registration has started (or when forced).
class Check : public Document
{
public:
    Check(); // from an empty object
    explicit Check(const QJsonObject& json);
    // A new check: empty lists, zero sums, then reset() (not a refund,
    // CreatedAt and Position now, no payment data).
    Check(const User& author, const QString& serialId, double totalSum);
    Check(const Check& other); // JSON round trip
    Check(Check&&) = default;
    Check& operator=(const Check&) = default;
    Check& operator=(Check&&) = default;

    // A new refund check, owned by the caller. Without a source: a new empty
    // check marked as a refund. With a source: a copy of it that keeps its
    // "Id", lines and totals, with the new author and serial id, no
    // payments, no number or signature, open, and "Refund" true.
    static Check* createRefund(const User& author, const QString& serialId, const Check* source);

    QJsonObject toJson(bool brief = false) const override;
    QString typeName() const override;
    QString collectionName() const override;
    // "Кассовый чек" or "Кассовый чек (возврат)"
    QString description() const override;
    // Clears the refund flag and the payment data, sets CreatedAt when it is
    // not valid, then Position = now. Lines and sums stay.
    void reset() override;
    // Always drops the payments and attached pre-checks first.
    bool cancelRegistration() override;

    // Appends a line (quantity <= 0 becomes 1); a marked goods item hands its
    // temp_MarkDataAux to the line's MarkSI. -1 when the check is not open.
    virtual int addLine(const Orvel::Goods& goods, double quantity);
    // Merges with the first line of the same goods (that line is replaced by
    // a new one at the end with the summed quantity) or appends a new line.
    // Returns the index of the appended line; -1 when the check is not open.
    virtual int addOrMergeLine(const Orvel::Goods& goods, double quantity);
    // Keeps a copy of a removed line.
    virtual void addCorrection(const CheckLine& line);
    // Removes all lines and corrections (open check only).
    virtual void clearLines();
    // Drops the discounts, surcharges and labels of every line.
    virtual void resetLineDiscounts();
    // A check-level discount (rate > 0) or surcharge (rate < 0) in percent on
    // the sum of the lines; returns the new TotalSum (0 for rate 0).
    virtual double applyDiscountRate(double rate);
    // A check-level discount (sum > 0) or surcharge (sum < 0) of a fixed
    // amount; refused when larger than the total (discount) or than 100 times
    // the total (surcharge).
    virtual double applyDiscountSum(double sum);
    // Sets a line's tax index unless its goods has "Sale" set.
    virtual void setLineTax(int index, int tax);
    // setLineTax for every line.
    virtual void setTax(int tax);
    virtual void clearPayments();
    // Appended while registration has started, or when forced.
    virtual void addPayment(const Payment& payment, bool force);
    // Attaches a pre-check and adds its lines; 0 when it is already attached.
    virtual int addPredCheck(const PredCheck& predCheck);
    // TotalSum, DiscountSum and SurchargeSum = the rounded sums over the lines.
    virtual void recalc();

    // A rate discount or surcharge on one line; the label loses a leading
    // "Скидка" or "Надбавка" and is trimmed (open check, valid index only).
    void setLineDiscountRate(int index, double rate, const QString& label);
    // A fixed discount (sum > 0) or surcharge (sum < 0) on one line.
    void setLineDiscountSum(int index, double sum);
    void removeLine(int index);
    // The line at a valid index (see isLineIndexValid), changeable in place.
    CheckLine& line(int index);
    const CheckLine& line(int index) const;
    bool isLineIndexValid(int index) const;
    // Sum of the quantities of all lines of these goods.
    double quantityOfGoods(const Orvel::Goods& goods) const;
    // Puts a marking code into the first empty code field a line's goods
    // asks for; false when no line takes it.
    bool setMarkCode(const QString& code);
    // Declares one code of a line defective (placeholder "X").
    void setLineMarkDefective(int index);
    // Removes every "X" placeholder.
    void clearMarkPlaceholders();
    void clearPredChecks();
    void clearCorrections();

    bool Refund = false;
    double DiscountSum = 0;
    double SurchargeSum = 0;
    QDateTime CreatedAt;
    QString PosRRN;
    double PosSum = 0;
    QString PosOriginalCode;
    QString RtpUid;
    QString RtpInvoiceId;
    int RtpCncp = 0;
    double RtpSum = 0;
    QList<CheckLine> Lines;
    QList<CheckLine> Corrections; // not counted in the totals
    QList<Payment> Payments;
    QList<PredCheck> PredChecks;

private:
    bool isOpen() const { return StatusFlag == StatusOpen; }
};

} // namespace Orvel

Q_DECLARE_METATYPE(Orvel::PredCheck)
Q_DECLARE_METATYPE(Orvel::Check)
