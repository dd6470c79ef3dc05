#include "OrvelDataModel.h"

#include <QMetaType>

namespace Orvel {

void registerMetaTypes()
{
    // Equality (by "Id") and debug output of the record types are picked up
    // from their operators; Payment and CheckLine have neither.
    qRegisterMetaType<Orvel::Cancellation>("Orvel::Cancellation");
    qRegisterMetaType<Orvel::CashShift>("Orvel::CashShift");
    qRegisterMetaType<Orvel::PredCheck>("Orvel::PredCheck");
    qRegisterMetaType<Orvel::Check>("Orvel::Check");
    qRegisterMetaType<Orvel::CheckLine>("Orvel::CheckLine");
    qRegisterMetaType<Orvel::Coupon>("Orvel::Coupon");
    qRegisterMetaType<Orvel::Discount>("Orvel::Discount");
    qRegisterMetaType<Orvel::Goods>("Orvel::Goods");
    qRegisterMetaType<Orvel::MoneyOrder>("Orvel::MoneyOrder");
    qRegisterMetaType<Orvel::IssuingCash>("Orvel::IssuingCash");
    qRegisterMetaType<Orvel::Payment>("Orvel::Payment");
    qRegisterMetaType<Orvel::SalesGroup>("Orvel::SalesGroup");
    qRegisterMetaType<Orvel::User>("Orvel::User");
}

} // namespace Orvel
