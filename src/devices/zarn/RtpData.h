#pragma once

#include <QDateTime>
#include <QString>

// The result of a QR (request-to-pay) payment or refund: the values of the
// QR payment library's reply JSON. Kept by ZarnLibIntegration for the last
// payment and read through its getters; the check model stores paymentUid,
// invoiceId and cncp with the check.
struct RtpData
{
    QDateTime invoiceDate; // "invoiceDate", in local time; null when absent
    QString invoiceId; // "invoiceId"
    QString paymentUid; // "paymentUid"
    double totalSum = 0; // "totalSum"; after a refund, what is left of the original payment
    int cncp = 0; // "cncp": the payer's confirmation code

    void reset() { *this = RtpData(); }
};
