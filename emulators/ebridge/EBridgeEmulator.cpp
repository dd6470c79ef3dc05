// ebridge-emulator: a stand-in for the bank terminal's eBridge library.
//
// Exports, as the terminal module calls them:
//   int CheckStatus(const char* request, char** reply);
//   int PerformCardOperation(const char* request, char** reply);
// request: a NUL-terminated XML text in the local 8-bit encoding; *reply is
// set to a NUL-terminated Windows-1251 XML text kept by the library until the
// next call or until it is unloaded, or left null for "no answer". Both
// return 0 when they answered and -1 when they did not.
//
// Steering (read afresh at every call, since the module loads and unloads
// the library around each operation):
//   EBRIDGE_EMULATOR_JOURNAL  JSON lines of everything received and answered
//                             ("loaded", "request", "reply", "unloaded")
//   EBRIDGE_EMULATOR_CONTROL  a JSON object choosing the next answers:
//     "ResultCode", "ResultText", "ChequeText", "RRN", "OriginalCode":
//        the element's text (a number is written in decimal); null leaves the
//        element out; a missing key gives the approval's value: code 0,
//        "Одобрено", a receipt with the amount, a new RRN and authorisation
//        code
//     "Raw": a text sent instead of the XML (malformed replies)
//     "NoReply": true leaves the reply pointer null
//     "DelayMs": milliseconds to wait before answering (a slow terminal)
// Without a control file every operation is approved.
//
// Built a second time as ebridge-emulator-nocheckstatus, without the
// CheckStatus export: a library that the module must refuse to use.

#include "Journal.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QString>
#include <QTextCodec>
#include <QThread>

#define EBRIDGE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

QMutex g_lock;
QByteArray g_reply; // the last answer, alive until the next call or unload
int g_serial = 0; // answers given since the library was loaded

QString envPath(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

void journal(const QString& event, const QJsonObject& fields)
{
    const QString path = envPath("EBRIDGE_EMULATOR_JOURNAL");
    if (path.isEmpty())
        return;
    Journal file;
    QString error;
    if (file.open(path, &error))
        file.write(event, fields);
}

QJsonObject control()
{
    QFile file(envPath("EBRIDGE_EMULATOR_CONTROL"));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString tagText(const QRegularExpression& pattern, const QString& request)
{
    const QRegularExpressionMatch match = pattern.match(request);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The text of an element: the control's value, or the approval's default.
// Returns false when the element is to be left out.
bool elementText(const QJsonObject& control, const QString& key, const QString& fallback, QString* text)
{
    if (!control.contains(key)) {
        *text = fallback;
        return true;
    }
    const QJsonValue value = control.value(key);
    if (value.isNull())
        return false;
    *text = value.isDouble() ? QString::number(value.toInteger()) : value.toString();
    return true;
}

QString approvalReceipt(const QString& type, const QString& amount, const QString& rrn, const QString& code)
{
    QString receipt = QStringLiteral("   ТЕСТОВЫЙ БАНК\nОПЕРАЦИЯ: %1\n").arg(type);
    if (!amount.isEmpty())
        receipt += QStringLiteral("СУММА: %1.%2 BYN\n")
                       .arg(amount.toLongLong() / 100)
                       .arg(amount.toLongLong() % 100, 2, 10, QLatin1Char('0'));
    receipt += QStringLiteral("RRN: %1\nКОД АВТОРИЗАЦИИ: %2\nОДОБРЕНО\n").arg(rrn, code);
    return receipt;
}

// Builds the answer for one request; false for "no answer".
bool answer(const QString& request, QString* replyText, int* delayMs)
{
    const QJsonObject ctl = control();
    *delayMs = ctl.value(QStringLiteral("DelayMs")).toInt(0);
    if (ctl.value(QStringLiteral("NoReply")).toBool(false))
        return false;
    if (ctl.contains(QStringLiteral("Raw"))) {
        *replyText = ctl.value(QStringLiteral("Raw")).toString();
        return true;
    }
    static const QRegularExpression typePattern(QStringLiteral("<OperationType>([^<]*)</OperationType>"));
    static const QRegularExpression amountPattern(QStringLiteral("<Amount>([^<]*)</Amount>"));
    const QString type = tagText(typePattern, request);
    const QString amount = tagText(amountPattern, request);
    ++g_serial;
    const QString rrn = QStringLiteral("%1%2")
                            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhh")))
                            .arg(g_serial, 4, 10, QLatin1Char('0'));
    const QString code = QStringLiteral("%1").arg(100000 + (QDateTime::currentMSecsSinceEpoch() % 900000));

    const struct
    {
        const char* key;
        QString fallback;
    } elements[] = {
        {"ResultCode", QStringLiteral("0")},
        {"ResultText", QStringLiteral("Одобрено")},
        {"ChequeText", approvalReceipt(type, amount, rrn, code)},
        {"RRN", rrn},
        {"OriginalCode", code},
    };
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<OperationDataRs>\n");
    for (const auto& element : elements) {
        const QString key = QString::fromLatin1(element.key);
        QString text;
        if (elementText(ctl, key, element.fallback, &text))
            xml += QStringLiteral(" <%1>%2</%1>\n").arg(key, text.toHtmlEscaped());
    }
    xml += QStringLiteral("</OperationDataRs>\n");
    *replyText = xml;
    return true;
}

int perform(const char* function, const char* request, char** reply)
{
    QMutexLocker lock(&g_lock);
    const QString requestText = request ? QString::fromLocal8Bit(request) : QString();
    journal(QStringLiteral("request"),
            {{QStringLiteral("Function"), QString::fromLatin1(function)}, {QStringLiteral("Request"), requestText}});
    QString replyText;
    int delayMs = 0;
    const bool answered = answer(requestText, &replyText, &delayMs);
    if (delayMs > 0)
        QThread::msleep(ulong(delayMs));
    if (!answered) {
        journal(QStringLiteral("reply"), {{QStringLiteral("Function"), QString::fromLatin1(function)},
                                          {QStringLiteral("Reply"), QJsonValue::Null},
                                          {QStringLiteral("DelayMs"), delayMs}});
        return -1;
    }
    QTextCodec* codec = QTextCodec::codecForName("Windows-1251");
    g_reply = codec ? codec->fromUnicode(replyText) : replyText.toLatin1();
    if (reply)
        *reply = g_reply.data();
    journal(QStringLiteral("reply"), {{QStringLiteral("Function"), QString::fromLatin1(function)},
                                      {QStringLiteral("Reply"), replyText},
                                      {QStringLiteral("DelayMs"), delayMs}});
    return 0;
}

// Journals each load and unload of the library.
struct LoadWitness
{
    LoadWitness() { journal(QStringLiteral("loaded"), {}); }
    ~LoadWitness() { journal(QStringLiteral("unloaded"), {}); }
};
const LoadWitness g_witness;

} // namespace

#ifndef EBRIDGE_EMULATOR_WITHOUT_CHECKSTATUS
EBRIDGE_EXPORT int CheckStatus(const char* request, char** reply)
{
    return perform("CheckStatus", request, reply);
}
#endif

EBRIDGE_EXPORT int PerformCardOperation(const char* request, char** reply)
{
    return perform("PerformCardOperation", request, reply);
}
