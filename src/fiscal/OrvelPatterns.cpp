#include "OrvelPatterns.h"

#ifndef ORVEL_PAYLINK_HOST
#error "ORVEL_PAYLINK_HOST must be defined by the build"
#endif

QString payLinkHost()
{
    return QStringLiteral(ORVEL_PAYLINK_HOST);
}

QString payLinkPattern(const QString& host)
{
    // Start of text; the exact https prefix with the host and a slash; the
    // marker anywhere; at least 81 characters (not 80) up to the end.
    return QStringLiteral("^(?=https://%1/)(?=.*rtpraschet).{81,}$").arg(QRegularExpression::escape(host));
}

const QRegularExpression
    markUuidRegex(QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));

const QRegularExpression markDigits16Regex(QStringLiteral("^[0-9]{16}$"));

const QRegularExpression payLinkRegex(payLinkPattern(payLinkHost()));

bool isPayLink(const QString& text)
{
    return payLinkRegex.match(text).hasMatch();
}
