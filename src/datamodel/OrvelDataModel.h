#pragma once

// The whole Orvel data model: catalogues, cash documents, their key names,
// money and quantity rounding (roundMoney, roundQuantity), the payment-type
// names (Payment::TypeNames) and the debug stream operator.

#include "OrvelKeys.h"
#include "AbstractJsonObject.h"
#include "DataObject.h"
#include "Catalog.h"
#include "Goods.h"
#include "User.h"
#include "Coupon.h"
#include "Discount.h"
#include "SalesGroup.h"
#include "Document.h"
#include "CheckLine.h"
#include "Payment.h"
#include "Check.h"
#include "CashShift.h"
#include "MoneyOrder.h"
#include "IssuingCash.h"
#include "Cancellation.h"

namespace Orvel {

// Registers the thirteen value types with the Qt meta-type system under
// their namespaced names ("Orvel::Goods", ...). For the eleven record types
// the meta-type equality is the record equality (by "Id") and the debug
// output is the record's stream operator. Called once by main().
void registerMetaTypes();

} // namespace Orvel
