/*
 * Holds the arithmetic of one check line and its JSON form. The setters round their input, adjust
 * the discount or surcharge, and finish with recalc(), which derives TotalSum from amount().
 * Assigning a field directly skips these steps, so recalc() has to follow. A check's own totals
 * are not touched from here.
 */
#include "CheckLine.h"

namespace Orvel {

namespace {
double r2(double value)
{
    return roundMoney(value, 2);
}
} // namespace

double roundQuantity(double quantity)
{
    // The money rule with 3 decimals has no nudge.
    return roundMoney(quantity, 3);
}

CheckLine::CheckLine() : CheckLine(QJsonObject()) {}

CheckLine::CheckLine(const QJsonObject& json) : AbstractJsonObject(json)
{
    // Stored values are kept exactly as read: nothing is rounded here.
    namespace K = Keys::CheckLine;
    // The member Goods hides the class name inside this class, hence the qualified Orvel::Goods.
    Goods = Orvel::Goods(take(K::Goods).toObject());
    Quantity = take(K::Quantity).toDouble(0);
    Price = take(K::Price).toDouble(0);
    TotalSum = take(K::TotalSum).toDouble(0);
    DiscountSum = take(K::DiscountSum).toDouble(0);
    DiscountLabel = take(K::DiscountLabel).toString();
    SurchargeSum = take(K::SurchargeSum).toDouble(0);
    SurchargeLabel = take(K::SurchargeLabel).toString();
    DiscountRate = take(K::DiscountRate).toDouble(0);
    Tax = take(K::Tax).toInt(0);
    Departament = take(K::Departament).toInt(0);
    // The goods must be read before this, since their kind is the fallback when the key is
    // missing.
    MarkType = take(K::MarkType).toInt(Goods.MarkType);
    MarkSI = take(K::MarkSI).toString();
    MarkUKZ = take(K::MarkUKZ).toString();
}

CheckLine::CheckLine(const Orvel::Goods& goods, double quantity)
    : Goods(goods), Quantity(quantity), Price(goods.Price), Departament(goods.Departament), MarkType(goods.MarkType)
{
    recalc();
}

CheckLine::CheckLine(const CheckLine& other) : CheckLine(other.toJson(false)) {}

QJsonObject CheckLine::toJson(bool brief) const
{
    namespace K = Keys::CheckLine;
    QJsonObject json = brief ? QJsonObject() : m_kept;
    json.insert(K::Goods, Goods.toJson(brief));
    json.insert(K::Quantity, Quantity);
    json.insert(K::Price, Price);
    json.insert(K::TotalSum, TotalSum);
    json.insert(K::DiscountSum, DiscountSum);
    json.insert(K::DiscountLabel, DiscountLabel);
    json.insert(K::DiscountRate, DiscountRate);
    json.insert(K::SurchargeSum, SurchargeSum);
    json.insert(K::SurchargeLabel, SurchargeLabel);
    json.insert(K::Tax, Tax);
    json.insert(K::Departament, Departament);
    json.insert(K::MarkType, MarkType);
    json.insert(K::MarkSI, MarkSI);
    json.insert(K::MarkUKZ, MarkUKZ);
    return json;
}

void CheckLine::setQuantity(double quantity)
{
    Quantity = roundQuantity(quantity);
    // Applies the rate to the new amount. At price 50, quantity 2 and rate 10 the discount is 10
    // and the total 90; quantity 3 makes them 15 and 135.
    setDiscountRate(DiscountRate);
    recalc();
}

void CheckLine::setPrice(double price)
{
    Price = r2(price);
    setDiscountRate(DiscountRate);
    recalc();
}

void CheckLine::setDiscountSum(double sum)
{
    DiscountSum = r2(sum);
    // A line without an amount has no rate to derive; 0 keeps the JSON a
    // number (a division by zero would be written as null).
    const double base = amount();
    // The rate is rounded, so a later change of quantity may not scale the sum exactly. A discount
    // of 10 on 30 gives rate 33.33; ten times the quantity then gives 99.99, not 100.
    DiscountRate = base != 0 ? r2(DiscountSum * 100 / base) : 0;
    recalc();
}

void CheckLine::setSurchargeSum(double sum)
{
    SurchargeSum = r2(sum);
    recalc();
}

void CheckLine::setDiscountRate(double rate)
{
    DiscountRate = r2(rate);
    // Tested after rounding, so a rate too small for two decimals also clears both sums.
    if (DiscountRate == 0) {
        DiscountSum = 0;
        SurchargeSum = 0;
    } else if (DiscountRate > 0) {
        DiscountSum = r2(amount() * DiscountRate / 100);
    } else {
        // The minus sign turns the negative rate into a positive surcharge: amount 200 at rate -5
        // gives 10, and recalc() adds it to the total.
        SurchargeSum = r2(-amount() * DiscountRate / 100);
    }
    recalc();
}

double CheckLine::amount() const
{
    return r2(Price * Quantity);
}

void CheckLine::recalc()
{
    TotalSum = r2(amount() - DiscountSum + SurchargeSum);
}

} // namespace Orvel
