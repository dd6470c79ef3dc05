#pragma once

#include <QString>
#include <QtGlobal>

#include "EBridgeReply.h"

// The request and reply texts of the bank terminal library, as pure
// functions (no library, no thread).
namespace EBridge {

// Operation types ("OperationType" of the request).
inline const QString OpCloseDay = QStringLiteral("CloseDay");
inline const QString OpSync = QStringLiteral("Sync");
inline const QString OpSale = QStringLiteral("Sale");
inline const QString OpReturn = QStringLiteral("Return");
inline const QString OpBalance = QStringLiteral("Balance");
inline const QString OpDayReport = QStringLiteral("DayReport");
inline const QString OpReverseLast = QStringLiteral("ReverseLast");
inline const QString OpCash = QStringLiteral("Cash");
inline const QString OpReversal = QStringLiteral("Reversal");
inline const QString OpCopyReceipt = QStringLiteral("CopyReceipt");

// The amount in minor units (kopecks): the money rounding (half up to two
// decimals after adding 1e-13) applied to sum x 100, then its integer part.
// 12.34 gives 1234, 12.345 gives 1234. For a sum that isSendableSum refuses
// (or a negative one) the result is -1.
qint64 amountMinorUnits(double sum);
// Whether an operation may be asked for with sum: a finite sum that is
// either negative (no amount is sent) or has an amount in minor units that
// fits a 64-bit integer (below about 9.22e16). NaN, the infinities and
// larger sums are refused: their conversion to an integer is undefined.
bool isSendableSum(double sum);

// The request XML of one operation. sum < 0 sends no amount; sum == 1 with
// "DayReport" asks for the detailed report. originalCode and rrn are
// XML-escaped, so a stored value can never change the request's structure.
QString buildRequest(const QString& type, double sum, const QString& originalCode, const QString& rrn);

// Parses a decoded reply text into reply (reset first). A malformed text,
// or one whose elements nest more than 32 deep, yields no elements; a ResultCode that is not a non-negative decimal integer
// that fits an int gives -1. True when the reply carries a valid code (0 or
// more).
bool parseReplyText(const QString& text, EBridgeReply* reply);

} // namespace EBridge
