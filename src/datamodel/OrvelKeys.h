#pragma once

// The JSON vocabulary of the Orvel data model: every key name, type name,
// collection name and default sort list that the stored and sent documents
// use. Declared once here and used by every subsystem, so that no key text
// is ever typed twice.
//
// Each record class has its own group of constants (one per key, plus its
// type and collection names); equal texts in different groups are separate
// constants on purpose (there are three "Departament", three "Lines" and six
// "CashDocuments").
//
// All constants are C++17 inline variables initialised from literals only.
// The three sort lists are built from constants of this header and are
// defined after them: inline variables of one header are initialised in the
// order in which they appear, and before any namespace-scope variable of a
// translation unit that includes this header, so there is no
// initialisation-order trap. They exist from before main() until after it
// returns.
//
// Refer to them qualified (Keys::Goods::Price): a using-directive for
// Orvel::Keys next to one for Orvel would make the group names clash with
// the record classes of the same names.

#include <QString>
#include <QStringList>

namespace Orvel {
namespace Keys {

namespace DataObject {
inline const QString Id = QStringLiteral("Id");
inline const QString Deleted = QStringLiteral("Deleted");
// Declared with the record keys; no operation of the data model reads or
// writes it.
inline const QString Requisites = QStringLiteral("Requisites");
} // namespace DataObject

namespace Catalog {
inline const QString Name = QStringLiteral("Name");
} // namespace Catalog

namespace Document {
inline const QString CollectionName = QStringLiteral("CashDocuments");
inline const QString Currency = QStringLiteral("Currency");
inline const QString StatusFlag = QStringLiteral("StatusFlag");
inline const QString Position = QStringLiteral("Position");
inline const QString Number = QStringLiteral("Number");
inline const QString Signature = QStringLiteral("Signature");
inline const QString SerialId = QStringLiteral("SerialId");
inline const QString Author = QStringLiteral("Author");
inline const QString TotalSum = QStringLiteral("TotalSum");
} // namespace Document

namespace Goods {
inline const QString TypeName = QStringLiteral("Goods");
inline const QString CollectionName = QStringLiteral("Goods");
inline const QString Barcode = QStringLiteral("Barcode");
inline const QString CodeType = QStringLiteral("CodeType");
inline const QString Price = QStringLiteral("Price");
inline const QString FractionFlag = QStringLiteral("FractionFlag");
inline const QString VendorCode = QStringLiteral("VendorCode");
inline const QString Sale = QStringLiteral("Sale");
inline const QString Measure = QStringLiteral("Measure");
inline const QString FractionMeasure = QStringLiteral("FractionMeasure");
inline const QString Country = QStringLiteral("Country");
inline const QString SalesGroup = QStringLiteral("SalesGroup");
inline const QString RatingFlag = QStringLiteral("RatingFlag");
inline const QString MarkType = QStringLiteral("MarkType");
inline const QString VATrate = QStringLiteral("VATrate");
inline const QString Departament = QStringLiteral("Departament");
} // namespace Goods

namespace User {
inline const QString TypeName = QStringLiteral("User");
inline const QString CollectionName = QStringLiteral("User");
inline const QString Password = QStringLiteral("Password");
inline const QString RoleFlag = QStringLiteral("RoleFlag");
inline const QString CashierCodeFlag = QStringLiteral("CashierCodeFlag");
} // namespace User

namespace Coupon {
inline const QString TypeName = QStringLiteral("Coupon");
inline const QString CollectionName = QStringLiteral("Coupon");
inline const QString Lines = QStringLiteral("Lines");
} // namespace Coupon

namespace Discount {
inline const QString TypeName = QStringLiteral("Discount");
inline const QString CollectionName = QStringLiteral("Discount");
inline const QString Rate = QStringLiteral("Rate");
} // namespace Discount

namespace SalesGroup {
inline const QString TypeName = QStringLiteral("SalesGroup");
inline const QString CollectionName = QStringLiteral("SalesGroup");
inline const QString Departament = QStringLiteral("Departament");
} // namespace SalesGroup

namespace Check {
inline const QString TypeName = QStringLiteral("Check");
inline const QString CollectionName = QStringLiteral("CashDocuments");
inline const QString Refund = QStringLiteral("Refund");
inline const QString DiscountSum = QStringLiteral("DiscountSum");
inline const QString SurchargeSum = QStringLiteral("SurchargeSum");
inline const QString CreatedAt = QStringLiteral("CreatedAt");
inline const QString PosRRN = QStringLiteral("PosRRN");
inline const QString PosSum = QStringLiteral("PosSum");
inline const QString PosOriginalCode = QStringLiteral("PosOriginalCode");
inline const QString RtpUid = QStringLiteral("RtpUid");
inline const QString RtpInvoiceId = QStringLiteral("RtpInvoiceId");
inline const QString RtpCncp = QStringLiteral("RtpCncp");
inline const QString RtpSum = QStringLiteral("RtpSum");
inline const QString Lines = QStringLiteral("Lines");
inline const QString Corrections = QStringLiteral("Corrections");
inline const QString Payments = QStringLiteral("Payments");
inline const QString PredChecks = QStringLiteral("PredChecks");
} // namespace Check

namespace PredCheck {
inline const QString TypeName = QStringLiteral("PredCheck");
inline const QString CollectionName = QStringLiteral("PredCheck");
inline const QString Barcode = QStringLiteral("Barcode");
inline const QString Template = QStringLiteral("Template");
inline const QString Lines = QStringLiteral("Lines");
} // namespace PredCheck

namespace CheckLine {
inline const QString Goods = QStringLiteral("Goods");
inline const QString Quantity = QStringLiteral("Quantity");
inline const QString Price = QStringLiteral("Price");
inline const QString TotalSum = QStringLiteral("TotalSum");
inline const QString DiscountSum = QStringLiteral("DiscountSum");
inline const QString DiscountLabel = QStringLiteral("DiscountLabel");
inline const QString DiscountRate = QStringLiteral("DiscountRate");
inline const QString SurchargeSum = QStringLiteral("SurchargeSum");
inline const QString SurchargeLabel = QStringLiteral("SurchargeLabel");
inline const QString Tax = QStringLiteral("Tax");
inline const QString Departament = QStringLiteral("Departament");
inline const QString MarkType = QStringLiteral("MarkType");
inline const QString MarkSI = QStringLiteral("MarkSI");
inline const QString MarkUKZ = QStringLiteral("MarkUKZ");
} // namespace CheckLine

namespace Payment {
inline const QString TypeFlag = QStringLiteral("TypeFlag");
inline const QString Sum = QStringLiteral("Sum");
inline const QString Description = QStringLiteral("Description");
} // namespace Payment

namespace CashShift {
inline const QString TypeName = QStringLiteral("CashShift");
inline const QString CollectionName = QStringLiteral("CashDocuments");
inline const QString ShiftOpening = QStringLiteral("ShiftOpening");
inline const QString FirstSaleNumber = QStringLiteral("FirstSaleNumber");
inline const QString LastSaleNumber = QStringLiteral("LastSaleNumber");
inline const QString ShiftOpenDate = QStringLiteral("ShiftOpenDate");
inline const QString DepositCount = QStringLiteral("DepositCount");
inline const QString DepositSum = QStringLiteral("DepositSum");
inline const QString WithdrawCount = QStringLiteral("WithdrawCount");
inline const QString WithdrawSum = QStringLiteral("WithdrawSum");
inline const QString RollbackCount = QStringLiteral("RollbackCount");
inline const QString RollbackSum = QStringLiteral("RollbackSum");
inline const QString MoneyBackCount = QStringLiteral("MoneyBackCount");
inline const QString MoneyBackSum = QStringLiteral("MoneyBackSum");
inline const QString IssuingCashCount = QStringLiteral("IssuingCashCount");
inline const QString IssuingCashSum = QStringLiteral("IssuingCashSum");
inline const QString CancelCount = QStringLiteral("CancelCount");
inline const QString CancelSum = QStringLiteral("CancelSum");
inline const QString CorrectionCount = QStringLiteral("CorrectionCount");
inline const QString CorrectionSum = QStringLiteral("CorrectionSum");
inline const QString MarkSISaleCount = QStringLiteral("MarkSISaleCount");
inline const QString MarkSISaleSum = QStringLiteral("MarkSISaleSum");
inline const QString MarkUKZSaleCount = QStringLiteral("MarkUKZSaleCount");
inline const QString MarkUKZSaleSum = QStringLiteral("MarkUKZSaleSum");
inline const QString MarkSIMoneyBackCount = QStringLiteral("MarkSIMoneyBackCount");
inline const QString MarkUKZMoneyBackCount = QStringLiteral("MarkUKZMoneyBackCount");
inline const QString MarkSIRollbackCount = QStringLiteral("MarkSIRollbackCount");
inline const QString MarkUKZRollbackCount = QStringLiteral("MarkUKZRollbackCount");
inline const QString DiscountSum = QStringLiteral("DiscountSum");
inline const QString AdvanceSum = QStringLiteral("AdvanceSum");
inline const QString SaleCount = QStringLiteral("SaleCount");
inline const QString SaleSum = QStringLiteral("SaleSum");
inline const QString SaleCashSum = QStringLiteral("SaleCashSum");
inline const QString SaleCashlessSum = QStringLiteral("SaleCashlessSum");
inline const QString SaleOtherSum = QStringLiteral("SaleOtherSum");
} // namespace CashShift

namespace MoneyOrder {
inline const QString TypeName = QStringLiteral("MoneyOrder");
inline const QString CollectionName = QStringLiteral("CashDocuments");
inline const QString IsDeposit = QStringLiteral("IsDeposit");
} // namespace MoneyOrder

namespace IssuingCash {
inline const QString TypeName = QStringLiteral("IssuingCash");
inline const QString CollectionName = QStringLiteral("CashDocuments");
inline const QString PosRRN = QStringLiteral("PosRRN");
} // namespace IssuingCash

namespace Cancellation {
inline const QString TypeName = QStringLiteral("Cancellation");
inline const QString CollectionName = QStringLiteral("CashDocuments");
inline const QString CanceledDocNumber = QStringLiteral("CanceledDocNumber");
inline const QString PosRRN = QStringLiteral("PosRRN");
} // namespace Cancellation

// Default sort lists: one ascending key each ("+" followed by the key name).
// Defined after the key constants they are built from (see above).
inline const QStringList SortById{QStringLiteral("%1%2").arg(QStringLiteral("+"), DataObject::Id)};
inline const QStringList SortByName{QStringLiteral("%1%2").arg(QStringLiteral("+"), Catalog::Name)};
inline const QStringList SortByPosition{QStringLiteral("%1%2").arg(QStringLiteral("+"), Document::Position)};

} // namespace Keys
} // namespace Orvel
