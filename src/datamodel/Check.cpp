/*
 * Converts checks and pre-checks to and from JSON, and keeps a check's lines, totals, payments and
 * marking codes in step. Copy construction runs through toJson() and the JSON constructor, so a
 * field missing from either is lost in copies and refunds. Edits that change line amounts end in
 * recalc(), which rebuilds the three totals from Lines. A check-level discount lives only in those
 * totals, so it has to be applied after the last such edit. StatusFlag gates the main steps:
 * adding and removing lines needs an open check, and addPayment() needs a registering one unless
 * forced.
 */
#include "Check.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace Orvel {

namespace {

double r2(double value)
{
    return roundMoney(value, 2);
}

// The placeholder of a marking code declared defective.
const QString& markPlaceholder()
{
    static const QString placeholder = QStringLiteral("X");
    return placeholder;
}

// A value that is not an array gives an empty list. An element that is not an object is read as an
// empty object, so it still takes its place and the list keeps its length.
template <typename T>
QList<T> readList(const QJsonValue& value)
{
    QList<T> list;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    for (const QJsonValue& element : array)
        list.append(T(element.toObject()));
    return list;
}

template <typename T>
QJsonArray writeList(const QList<T>& list, bool brief)
{
    QJsonArray array;
    for (const T& item : list)
        array.append(item.toJson(brief));
    return array;
}

} // namespace

// ---------------------------------------------------------------- PredCheck

PredCheck::PredCheck() : PredCheck(QJsonObject()) {}

PredCheck::PredCheck(const QJsonObject& json) : Document(json)
{
    Barcode = take(Keys::PredCheck::Barcode).toString();
    Template = take(Keys::PredCheck::Template).toBool(false);
    Lines = readList<CheckLine>(take(Keys::PredCheck::Lines));
}

PredCheck::PredCheck(const PredCheck& other) : PredCheck(other.toJson(false)) {}

QJsonObject PredCheck::toJson(bool brief) const
{
    QJsonObject json = Document::toJson(brief);
    json.insert(Keys::PredCheck::Barcode, Barcode);
    json.insert(Keys::PredCheck::Template, Template);
    json.insert(Keys::PredCheck::Lines, writeList(Lines, brief));
    return json;
}

QString PredCheck::typeName() const
{
    return Keys::PredCheck::TypeName;
}

QString PredCheck::collectionName() const
{
    return Keys::PredCheck::CollectionName;
}

QString PredCheck::description() const
{
    return QStringLiteral("Предчек");
}

// -------------------------------------------------------------------- Check

Check::Check() : Check(QJsonObject()) {}

Check::Check(const QJsonObject& json) : Document(json)
{
    namespace K = Keys::Check;
    // Stored sums are taken as they are, without recalc(): a check-level discount is part of
    // DiscountSum but of no line, so recalculating here would lose it on each load and copy.
    Refund = take(K::Refund).toBool(false);
    DiscountSum = take(K::DiscountSum).toDouble(0);
    SurchargeSum = take(K::SurchargeSum).toDouble(0);
    CreatedAt = dateTimeFrom(take(K::CreatedAt));
    PosRRN = take(K::PosRRN).toString();
    PosSum = take(K::PosSum).toDouble(0);
    PosOriginalCode = take(K::PosOriginalCode).toString();
    RtpUid = take(K::RtpUid).toString();
    RtpInvoiceId = take(K::RtpInvoiceId).toString();
    RtpCncp = take(K::RtpCncp).toInt(0);
    RtpSum = take(K::RtpSum).toDouble(0);
    Lines = readList<CheckLine>(take(K::Lines));
    Corrections = readList<CheckLine>(take(K::Corrections));
    Payments = readList<Payment>(take(K::Payments));
    PredChecks = readList<PredCheck>(take(K::PredChecks));
}

Check::Check(const User& author, const QString& serialId, double totalSum) : Document(author, serialId, totalSum)
{
    // Inside a constructor this call runs Check::reset(), even if a derived class overrides it.
    reset();
}

Check::Check(const Check& other) : Check(other.toJson(false)) {}

Check* Check::createRefund(const User& author, const QString& serialId, const Check* source)
{
    if (!source) {
        auto* refund = new Check(author, serialId, 0);
        // Must follow construction, because the constructor's reset() clears the flag.
        refund->Refund = true;
        return refund;
    }
    // The copy also brings along the corrections, the attached pre-checks and, since reset() is
    // not called on this path, the terminal and QR payment fields.
    auto* refund = new Check(source->toJson(false));
    refund->Author = author;
    refund->CreatedAt = QDateTime::currentDateTime();
    refund->Id = source->Id; // a refund keeps the identifier of its check
    refund->Number.clear();
    refund->clearPayments();
    refund->Position = refund->CreatedAt;
    refund->SerialId = serialId;
    refund->Signature.clear();
    refund->StatusFlag = StatusOpen;
    refund->Refund = true;
    return refund;
}

QJsonObject Check::toJson(bool brief) const
{
    namespace K = Keys::Check;
    QJsonObject json = Document::toJson(brief);
    json.insert(K::Refund, Refund);
    json.insert(K::DiscountSum, DiscountSum);
    json.insert(K::SurchargeSum, SurchargeSum);
    json.insert(K::CreatedAt, dateTimeText(CreatedAt));
    json.insert(K::PosRRN, PosRRN);
    json.insert(K::PosSum, PosSum);
    json.insert(K::PosOriginalCode, PosOriginalCode);
    json.insert(K::RtpUid, RtpUid);
    json.insert(K::RtpInvoiceId, RtpInvoiceId);
    json.insert(K::RtpCncp, RtpCncp);
    json.insert(K::RtpSum, RtpSum);
    json.insert(K::Lines, writeList(Lines, brief));
    json.insert(K::Corrections, writeList(Corrections, brief));
    json.insert(K::Payments, writeList(Payments, brief));
    json.insert(K::PredChecks, writeList(PredChecks, brief));
    return json;
}

QString Check::typeName() const
{
    return Keys::Check::TypeName;
}

QString Check::collectionName() const
{
    return Keys::Check::CollectionName;
}

QString Check::description() const
{
    return QStringLiteral("Кассовый чек%1").arg(Refund ? QStringLiteral(" (возврат)") : QString());
}

void Check::reset()
{
    Refund = false;
    PosRRN.clear();
    PosSum = 0;
    PosOriginalCode.clear();
    RtpUid.clear();
    RtpInvoiceId.clear();
    RtpCncp = 0;
    RtpSum = 0;
    if (CreatedAt.isNull() || !CreatedAt.isValid())
        CreatedAt = QDateTime::currentDateTime();
    Document::reset();
}

bool Check::cancelRegistration()
{
    clearPayments();
    clearPredChecks();
    return Document::cancelRegistration();
}

int Check::addLine(const Orvel::Goods& goods, double quantity)
{
    if (!isOpen())
        return -1;
    if (quantity <= 0)
        quantity = 1;
    CheckLine line(goods, quantity);
    if (goods.MarkType != 0)
        line.MarkSI = goods.temp_MarkDataAux;
    Lines.append(std::move(line));
    recalc();
    return int(Lines.size()) - 1;
}

int Check::addOrMergeLine(const Orvel::Goods& goods, double quantity)
{
    if (!isOpen())
        return -1;
    if (quantity <= 0)
        quantity = 1;
    int found = -1;
    for (int i = 0; i < Lines.size(); ++i) {
        if (Lines.at(i).Goods.Id == goods.Id) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        // The merged line moves to the end with the goods' current price and
        // none of the old line's discounts, labels, tax or codes. The summed
        // quantity is rounded so that e.g. 0.1 + 0.2 is stored as 0.3.
        const double merged = roundQuantity(Lines.at(found).Quantity + quantity);
        // Lines behind the removed one move down by one index. With A x 2 and B x 1, adding A x 3
        // leaves B x 1 and A x 5 and returns 1, so an index held from before the call may name
        // another line.
        Lines.removeAt(found);
        Lines.append(CheckLine(goods, merged));
    } else {
        Lines.append(CheckLine(goods, quantity));
    }
    recalc();
    return int(Lines.size()) - 1;
}

void Check::addCorrection(const CheckLine& line)
{
    Corrections.append(line);
}

void Check::clearLines()
{
    if (!isOpen())
        return;
    Lines.clear();
    Corrections.clear();
    recalc();
}

void Check::resetLineDiscounts()
{
    for (CheckLine& line : Lines) {
        // This also sets the line's DiscountRate to 0, even a negative surcharge rate. Otherwise
        // the next setQuantity() or setPrice() would bring the old discount or surcharge back.
        line.setDiscountSum(0);
        line.DiscountLabel.clear();
        line.setSurchargeSum(0);
        line.SurchargeLabel.clear();
    }
    recalc();
}

double Check::applyDiscountRate(double rate)
{
    // Starting from the line sums makes a new check-level discount replace the previous one
    // instead of adding to it. With lines worth 200, rate 10 gives DiscountSum 20 and TotalSum
    // 180, and a second call with 10 gives 180 again. Rate -5 gives a surcharge of 10 and a total
    // of 210. Rate 0 still drops an earlier check-level discount, because this step has already
    // run.
    recalc();
    if (rate > 0) {
        const double a = r2(rate * TotalSum / 100);
        DiscountSum = r2(DiscountSum + a);
        TotalSum = r2(TotalSum - a);
    } else if (rate < 0) {
        const double a = r2(-TotalSum * rate / 100);
        SurchargeSum = r2(SurchargeSum + a);
        TotalSum = r2(TotalSum + a);
    } else {
        return 0; // 0 or not a number
    }
    return TotalSum;
}

double Check::applyDiscountSum(double sum)
{
    recalc();
    if (sum > 0) {
        const double a = r2(sum);
        // A refused discount returns its own rounded amount, which is above TotalSum, and leaves
        // the totals as recalc() set them: 250 against a total of 200 returns 250.
        if (a > TotalSum)
            return a;
        DiscountSum = r2(DiscountSum + a);
        TotalSum = r2(TotalSum - a);
        return TotalSum;
    }
    if (sum < 0) {
        const double a = -sum;
        const double s = r2(SurchargeSum + a);
        // The limit covers the surcharges of the lines plus the new one, and a refusal returns
        // that combined sum. On a zero total, a positive combined surcharge is refused.
        if (s > 100 * TotalSum)
            return s;
        SurchargeSum = s;
        TotalSum = r2(TotalSum + a);
        return TotalSum;
    }
    return 0;
}

void Check::setLineTax(int index, int tax)
{
    if (!isLineIndexValid(index))
        return; // callers pass valid indexes; a bad one must not corrupt memory
    CheckLine& l = Lines[index];
    if (!l.Goods.Sale)
        l.Tax = tax;
}

void Check::setTax(int tax)
{
    // Going through setLineTax() keeps its exception for goods with "Sale" set, and any override
    // of it, in force here too.
    for (int i = 0; i < Lines.size(); ++i)
        setLineTax(i, tax);
}

void Check::clearPayments()
{
    Payments.clear();
}

void Check::addPayment(const Payment& payment, bool force)
{
    if (StatusFlag == StatusRegistering || force)
        Payments.append(payment);
}

int Check::addPredCheck(const PredCheck& predCheck)
{
    for (const PredCheck& attached : PredChecks) {
        if (attached.Id == predCheck.Id)
            return 0;
    }
    PredChecks.append(predCheck);
    // Only goods and quantity are taken over: each new line gets the price stored in its goods,
    // and no discount, label or tax from the pre-check's line. Equal goods are not merged with
    // lines already in the check.
    for (const CheckLine& l : predCheck.Lines)
        addLine(l.Goods, l.Quantity);
    recalc();
    return 1;
}

// Adds up the totals stored in the lines without recomputing them, so a line has to be up to date
// first. Rounding the finished sums removes binary drift: 0.1 + 0.2 becomes 0.3. The results
// overwrite any check-level discount or surcharge.
void Check::recalc()
{
    double total = 0;
    double discount = 0;
    double surcharge = 0;
    for (const CheckLine& l : Lines) {
        total += l.TotalSum;
        discount += l.DiscountSum;
        surcharge += l.SurchargeSum;
    }
    TotalSum = r2(total);
    DiscountSum = r2(discount);
    SurchargeSum = r2(surcharge);
}

void Check::setLineDiscountRate(int index, double rate, const QString& label)
{
    if (!isLineIndexValid(index) || !isOpen())
        return;
    static const QRegularExpression prefix(QStringLiteral("^(Скидка|Надбавка)"));
    // remove() changes its string in place, hence the copy of the label. "Скидка 10%" becomes
    // "10%"; the same word further inside the text stays.
    const QString text = QString(label).remove(prefix).trimmed();
    CheckLine& l = Lines[index];
    if (rate >= 0) {
        l.DiscountLabel = text;
        l.SurchargeLabel.clear();
    } else {
        l.DiscountLabel.clear();
        l.SurchargeLabel = text;
    }
    l.setDiscountRate(rate);
    recalc();
}

void Check::setLineDiscountSum(int index, double sum)
{
    if (!isLineIndexValid(index) || !isOpen())
        return;
    CheckLine& l = Lines[index];
    l.DiscountLabel.clear();
    l.SurchargeLabel.clear();
    if (sum > 0) {
        // The limit is the line's current total, after any discount it already has. The labels are
        // cleared by this point, even when the sum is refused.
        if (sum > l.TotalSum)
            return;
        l.setDiscountSum(sum);
    } else if (sum < 0) {
        // setSurchargeSum() expects a positive amount, so -5 is passed on as 5.
        l.setSurchargeSum(-sum);
    }
    recalc();
}

// Nothing is recorded in Corrections here; a caller that wants to keep the line passes it to
// addCorrection() first, while the index still refers to it.
void Check::removeLine(int index)
{
    if (!isLineIndexValid(index) || !isOpen())
        return;
    Lines.removeAt(index);
    recalc();
}

// The index is not checked here. Changes made through the reference reach the check's totals only
// after recalc(), and the reference must not be used after lines are added or removed.
CheckLine& Check::line(int index)
{
    return Lines[index];
}

const CheckLine& Check::line(int index) const
{
    return Lines.at(index);
}

bool Check::isLineIndexValid(int index) const
{
    return index >= 0 && index < Lines.size();
}

double Check::quantityOfGoods(const Orvel::Goods& goods) const
{
    double quantity = 0;
    for (const CheckLine& l : Lines) {
        if (l.Goods.Id == goods.Id)
            quantity = roundQuantity(quantity + l.Quantity);
    }
    return quantity;
}

// Codes fill the lines in order. If the first line's goods asks for both kinds, the first code
// goes to MarkSI, the second to MarkUKZ, and the third moves on to the next line. A placeholder
// counts as a filled field, so the line takes no code there until clearMarkPlaceholders() empties
// it.
bool Check::setMarkCode(const QString& code)
{
    for (CheckLine& l : Lines) {
        // A stored kind of -1 is replaced by the kind from the goods, but only on lines the search
        // reaches before the code is placed.
        if (l.MarkType == -1)
            l.MarkType = l.Goods.MarkType;
        const int m = l.Goods.MarkType;
        if ((m & Goods::MarkKindSI) && l.MarkSI.isEmpty()) {
            l.MarkSI = code;
            return true;
        }
        if ((m & Goods::MarkKindUKZ) && l.MarkUKZ.isEmpty()) {
            l.MarkUKZ = code;
            return true;
        }
    }
    return false;
}

// Marks one code per call. With a MarkType of 3, the first call sets MarkUKZ, the second MarkSI,
// and a third changes nothing. A real code in the field is overwritten.
void Check::setLineMarkDefective(int index)
{
    if (!isLineIndexValid(index))
        return;
    CheckLine& l = Lines[index];
    const int m = l.Goods.MarkType;
    if (m > 1 && l.MarkUKZ != markPlaceholder())
        l.MarkUKZ = markPlaceholder();
    else if (m > 0 && l.MarkSI != markPlaceholder())
        l.MarkSI = markPlaceholder();
}

void Check::clearMarkPlaceholders()
{
    for (CheckLine& l : Lines) {
        if (l.MarkUKZ == markPlaceholder())
            l.MarkUKZ.clear();
        if (l.MarkSI == markPlaceholder())
            l.MarkSI.clear();
    }
}

// Only detaches the pre-checks; the lines that addPredCheck() created from them stay in Lines and
// still count in the totals.
void Check::clearPredChecks()
{
    PredChecks.clear();
}

void Check::clearCorrections()
{
    Corrections.clear();
}

} // namespace Orvel
