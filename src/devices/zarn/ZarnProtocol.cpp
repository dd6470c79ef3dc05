/*
 * Turns a check into the JSON request for the payment library and turns the library's answer back
 * into an RtpData and a printable receipt. The data pass through in one direction: buildRequest,
 * then the library call, bufferText on the filled buffer, parseReply on that text, and one of the
 * two receipt functions. Nothing is kept between calls, so each result depends on the arguments
 * alone.
 */
#include "ZarnProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "Check.h"
#include "CheckLine.h"
#include "orveldebug.h"

namespace Zarn {

namespace {

QString general6(double value)
{
    return QString::number(value, 'g', 6);
}

const QString DateFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

} // namespace

QString checkLineText(const Orvel::CheckLine& line)
{
    // One arg() call with all five texts replaces the markers in a single pass, so a goods name
    // that contains "%2" is not filled in again.
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(line.Goods.Name, line.Goods.Barcode, general6(line.Price), general6(line.Quantity),
             general6(line.TotalSum));
}

QJsonObject buildRequest(const Orvel::Check& check, double paymentSum, const QString& payerQrCode)
{
    QJsonObject request;
    request.insert(QStringLiteral("totalSum"), paymentSum);
    request.insert(QStringLiteral("checkNumber"), check.Number);
    // For a refund the check's Signature must already hold the uid of the payment being returned;
    // no lines are sent.
    if (check.Refund) {
        request.insert(QStringLiteral("refund"), true);
        request.insert(QStringLiteral("paymentUid"), check.Signature);
    } else {
        // Inserted even when empty, so the key is present in every sale request.
        request.insert(QStringLiteral("payerQrCode"), payerQrCode);
        QJsonArray lines;
        for (const Orvel::CheckLine& line : check.Lines)
            lines.append(checkLineText(line));
        request.insert(QStringLiteral("checkLines"), lines);
    }
    return request;
}

QString bufferText(const char* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return QString();
    // qstrnlen stops at the first NUL or at capacity, so a full buffer without a terminator is not
    // read past its end.
    return QString::fromUtf8(buffer, int(qstrnlen(buffer, uint(capacity))));
}

bool parseReply(const QString& text, RtpData* rtp, QString* logError)
{
    QJsonParseError parseError;
    // Both checks come before the first write to rtp, which is why a failed parse leaves the
    // earlier contents intact.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *logError =
            QStringLiteral("Ошибка разбора параметров:\n%1 %2").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    if (!document.isObject()) {
        *logError = QStringLiteral("Параметры не являются JSON объектом");
        return false;
    }
    const QJsonObject reply = document.object();
    // A missing or malformed date gives an invalid QDateTime, not a failure; it prints as an empty
    // line on the receipt.
    rtp->invoiceDate =
        QDateTime::fromString(reply.value(QStringLiteral("invoiceDate")).toString(), Qt::ISODateWithMs).toLocalTime();
    rtp->invoiceId = reply.value(QStringLiteral("invoiceId")).toString();
    rtp->paymentUid = reply.value(QStringLiteral("paymentUid")).toString();
    // A missing sum, or one sent as text, becomes 0 and the parse still succeeds.
    rtp->totalSum = reply.value(QStringLiteral("totalSum")).toDouble(0);
    rtp->cncp = reply.value(QStringLiteral("cncp")).toInt(0);
    return true;
}

QString saleReceiptText(const QString& checkNumber, const RtpData& rtp)
{
    return QStringLiteral("      РЕЗУЛЬТАТ ПРОВЕДЕНИЯ ОПЛАТЫ ЗАРН\n       - - - - - - - - - - - - - - - -\n"
                          "Номер платежного документа (предварительный)\n  %1\nДата операции:\n  %2\n"
                          "Идентификатор операции:\n  %3\nПлатежный идентификатор:\n  %4\nСумма операции:\n  %5\n"
                          "КПСО:\n  %6\n\n\n")
        .arg(checkNumber, rtp.invoiceDate.toString(DateFormat), rtp.invoiceId, rtp.paymentUid,
             doubleToText2(rtp.totalSum), QString::number(rtp.cncp));
}

QString refundReceiptText(const QString& checkNumber, const RtpData& rtp, double refundedSum)
{
    // The reply's totalSum is printed here as what remains of the original payment, while the
    // returned amount comes from the caller.
    return QStringLiteral("      РЕЗУЛЬТАТ ПРОВЕДЕНИЯ ВОЗВРАТА ЗАРН\n       - - - - - - - - - - - - - - - -\n"
                          "Номер платежного документа (исходный)\n  %1\nДата исходной операции:\n  %2\n"
                          "Идентификатор исходной операции:\n  %3\nПлатежный идентификатор:\n  %4\n"
                          "Возвращена сумма:\n  %5\nОстаток суммы по исходной операции:\n  %6\n\n\n\n")
        .arg(checkNumber, rtp.invoiceDate.toString(DateFormat), rtp.invoiceId, rtp.paymentUid,
             doubleToText2(refundedSum), doubleToText2(rtp.totalSum));
}

} // namespace Zarn
