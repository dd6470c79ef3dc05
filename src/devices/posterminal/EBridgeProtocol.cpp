#include "EBridgeProtocol.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>

#include <cmath>

namespace EBridge {

qint64 amountMinorUnits(double sum)
{
    const double rounded = std::floor((sum * 100 + 1e-13) * 100 + 0.5) / 100;
    return qint64(std::trunc(rounded));
}

QString buildRequest(const QString& type, double sum, const QString& originalCode, const QString& rrn)
{
    const bool dayReport = type == OpDayReport;
    QString request = QStringLiteral("<OperationDataRq>\n <OperationType>%1</OperationType>\n").arg(type);
    if (!dayReport && sum >= 0) {
        request += QStringLiteral("<Currency>BYN</Currency>\n");
        request += QStringLiteral("<Amount>%1</Amount>\n").arg(amountMinorUnits(sum));
    }
    if (!dayReport && !originalCode.isEmpty())
        request += QStringLiteral("<OriginalCode>%1</OriginalCode>\n").arg(originalCode.toHtmlEscaped());
    if (!dayReport && !rrn.isEmpty())
        request += QStringLiteral("<RRN>%1</RRN>\n").arg(rrn.toHtmlEscaped());
    if (dayReport && sum == 1)
        request += QStringLiteral("<DetailReport>ChequeFull</DetailReport>\n");
    request += QStringLiteral("</OperationDataRq>\n");
    return request;
}

namespace {

int resultCodeOf(const QString& text)
{
    bool ok = false;
    const int code = text.toInt(&ok, 10);
    // A negative code is no valid result either: the terminal either
    // answered with a code of 0 or more, or it did not answer properly.
    return ok && code >= 0 ? code : -1;
}

} // namespace

bool parseReplyText(const QString& text, EBridgeReply* reply)
{
    reply->reset();
    if (text.isEmpty())
        return false;
    QDomDocument document;
    // A malformed text counts as a reply without elements: what the parser
    // built before the fault is not taken.
    if (!document.setContent(text))
        document.clear();
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QString name = node.nodeName();
        const QString value = node.toElement().text();
        if (name == QLatin1String("ResultCode"))
            reply->resultCode = resultCodeOf(value);
        else if (name == QLatin1String("ResultText"))
            reply->resultText = value;
        else if (name == QLatin1String("ChequeText"))
            reply->chequeText = value;
        else if (name == QLatin1String("RRN"))
            reply->rrn = value;
        else if (name == QLatin1String("OriginalCode"))
            reply->originalCode = value;
    }
    return reply->resultCode >= 0;
}

} // namespace EBridge
