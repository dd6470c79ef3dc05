#pragma once

#include <QMetaType>
#include <QString>

#include "AbstractJsonObject.h"
#include "Goods.h"

namespace Orvel {

// Quantity rounding: half up to 3 decimals, without the money nudge.
double roundQuantity(double quantity);

// One line of a check: goods, quantity, price, discount, surcharge, total,
// tax index, department and marking codes, with the money rules of a line.
// Reading keeps every stored value as it is; the setters round and
// recompute.
class CheckLine : public AbstractJsonObject
{
public:
    CheckLine(); // from an empty object
    explicit CheckLine(const QJsonObject& json);
    // A new line: price, department and marking kind from the goods, the
    // quantity as given (not rounded), no discount, total computed.
    CheckLine(const Orvel::Goods& goods, double quantity);
    CheckLine(const CheckLine& other); // JSON round trip
    CheckLine(CheckLine&&) = default;
    CheckLine& operator=(const CheckLine&) = default;
    CheckLine& operator=(CheckLine&&) = default;

    QJsonObject toJson(bool brief = false) const override;

    // Quantity rounded to 3 decimals; the discount rate is applied again.
    virtual void setQuantity(double quantity);
    // Price rounded to 2 decimals; the discount rate is applied again.
    virtual void setPrice(double price);
    // A discount by sum; the rate is derived from it (0 on a zero amount).
    virtual void setDiscountSum(double sum);
    // A surcharge by sum; the rate and the discount stay.
    virtual void setSurchargeSum(double sum);
    // A rate in percent: positive sets the discount, negative the surcharge
    // (the other kind stays), 0 clears both.
    virtual void setDiscountRate(double rate);
    // Price x quantity, rounded to 2 decimals.
    virtual double amount() const;
    // TotalSum = amount - discount + surcharge, rounded to 2 decimals.
    virtual void recalc();

    Orvel::Goods Goods;
    double Quantity = 0;
    double Price = 0;
    double TotalSum = 0;
    double DiscountSum = 0;
    QString DiscountLabel;
    double DiscountRate = 0; // positive = discount, negative = surcharge
    double SurchargeSum = 0;
    QString SurchargeLabel;
    int Tax = 0; // index in the check model's tax table
    int Departament = 0;
    int MarkType = 0; // Goods::MarkKind bits
    QString MarkSI; // code of the first kind, or the placeholder "X"
    QString MarkUKZ; // code of the second kind, or the placeholder "X"
};

} // namespace Orvel

Q_DECLARE_METATYPE(Orvel::CheckLine)
