#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "RtpData.h"

namespace Orvel {
class Check;
class CheckLine;
} // namespace Orvel

// The request and reply JSON of the QR payment library and the receipt texts
// built from a reply, as pure functions.
namespace Zarn {

// Size of the reply and error buffers handed to the library.
constexpr int BufferCapacity = 4096;

// "<name> <barcode> <price> <quantity> <total>", the numbers with six
// significant digits in the general format (1.5, 2, 1.23457e+07).
QString checkLineText(const Orvel::CheckLine& line);

// The request object without "integration": "totalSum" and "checkNumber"
// always; "refund" and "paymentUid" (the check's Signature) for a refund;
// "payerQrCode" and "checkLines" for a sale.
QJsonObject buildRequest(const Orvel::Check& check, double paymentSum, const QString& payerQrCode);

// The text the library left in a buffer: up to its first NUL, or all of
// capacity bytes when there is none (never beyond), decoded as UTF-8.
QString bufferText(const char* buffer, int capacity);

// Parses a reply text into rtp. On failure rtp is unchanged and logError
// gets the line to log.
bool parseReply(const QString& text, RtpData* rtp, QString* logError);

// The receipt texts for the fiscal printer.
QString saleReceiptText(const QString& checkNumber, const RtpData& rtp);
QString refundReceiptText(const QString& checkNumber, const RtpData& rtp, double refundedSum);

} // namespace Zarn
