#include "EBridgeProtocol.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QXmlStreamReader>

#include <cmath>

namespace EBridge {

namespace {

// The money rounding of sum x 100, before it is cut to an integer.
double roundedMinorUnits(double sum)
{
    return std::floor((sum * 100 + 1e-13) * 100 + 0.5) / 100;
}

// 2^63: the first value a qint64 cannot hold.
const double kInt64Limit = std::ldexp(1.0, 63);

} // namespace

bool isSendableSum(double sum)
{
    if (!std::isfinite(sum))
        return false;
    return sum < 0 || roundedMinorUnits(sum) < kInt64Limit;
}

qint64 amountMinorUnits(double sum)
{
    if (sum < 0 || !isSendableSum(sum))
        return -1;
    return qint64(std::trunc(roundedMinorUnits(sum)));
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

// Elements deeper than this make no terminal reply (its elements are the
// document element's children); such a text is taken as malformed.
constexpr int kMaxReplyDepth = 32;

// Whether the elements of text nest deeper than kMaxReplyDepth. The document
// parser's time grows with the square of the depth (a reply of a few hundred
// kilobytes of nested elements took minutes); this look at the text takes
// time in proportion to the length and stops at the first element too deep.
bool nestedTooDeep(const QString& text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxReplyDepth)
                return true;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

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
    // built before the fault is not taken. So does one nested too deeply,
    // which is not handed to the parser at all.
    if (nestedTooDeep(text) || !document.setContent(text))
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
