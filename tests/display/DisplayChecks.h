#pragma once

// Checks for the display tests: one line of goods and a check total of the
// test's choice.

#include "Check.h"
#include "Goods.h"

inline Orvel::Check checkWithLine(double price, double quantity, bool fractional, double lineSum, double checkTotal)
{
    Orvel::Goods goods;
    goods.Name = QStringLiteral("Товар");
    goods.Price = price;
    goods.FractionFlag = fractional ? 1 : 0;
    Orvel::Check check;
    check.addLine(goods, quantity);
    check.Lines[0].TotalSum = lineSum;
    check.TotalSum = checkTotal;
    return check;
}
