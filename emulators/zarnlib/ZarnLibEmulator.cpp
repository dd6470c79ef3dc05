// zarnlib-emulator: a stand-in for the OrvelZarnLib QR payment library.
//
// Exports (all texts UTF-8):
//   bool execute(const char* request, int requestLength, char* reply, int replyCapacity);
//   void getLastError(char* buffer, int capacity);
//   void registerShowQrCallback(void (*)(const char* text, int length));
//   void registerShowProgressText(void (*)(const char* text, int length));
//   void interrupt();
//   void setCncp(int cncp);
//
// execute() runs the payment on a thread of its own and blocks until it has
// ended. That thread calls the QR call-back (the pay link to show, unless the
// payer's own QR code came with the request), then the progress call-back
// for each progress text, then, when asked, waits for setCncp(); it waits
// for the configured delay and answers. interrupt() ends any wait at once
// and the payment fails with "Операция прервана".
//
// Steering (read at every execute):
//   ZARNLIB_EMULATOR_JOURNAL  JSON lines of everything received and answered
//   ZARNLIB_EMULATOR_CONTROL  a JSON object:
//     "Outcome": "success" (default), "failure" (execute false, the text of
//        "ErrorText" for getLastError), "notJson" (true with a text that is
//        not JSON), "fullBuffer" (true with a reply JSON padded with blanks
//        to the whole buffer, without a terminating NUL)
//     "ErrorText": the failure text (default "Платеж отклонен")
//     "Reply": keys put over the reply JSON (invoiceDate now in UTC,
//        invoiceId, paymentUid, totalSum = the request's sum for a sale and
//        0 for a refund, cncp = the code set or 0)
//     "QrText": the QR text to show (default: a pay link); null shows none
//     "QrLengthNul": true passes -1 as the QR text's length (text to its NUL)
//     "Progress": array of progress texts (default one)
//     "WaitCncp": true waits for setCncp() (at most "CncpTimeoutMs", default
//        10000; then the payment fails with "Не получен КПСО")
//     "DelayMs": milliseconds before the answer (a slow payment)
//
// Built a second time as zarnlib-emulator-nosetcncp, without the setCncp
// export: a library that the module must refuse to use.

#include "Journal.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#define ZARNLIB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

typedef void (*TextCallback)(const char* text, int length);

std::mutex g_journalLock;
std::mutex g_lock; // guards everything below
std::condition_variable g_wake;
TextCallback g_qrCallback = nullptr;
TextCallback g_progressCallback = nullptr;
bool g_running = false;
bool g_interrupted = false;
int g_cncp = 0;
bool g_cncpSet = false;
QByteArray g_lastError;
int g_serial = 0;

void journal(const QString& event, const QJsonObject& fields)
{
    const QString path = QString::fromLocal8Bit(qgetenv("ZARNLIB_EMULATOR_JOURNAL"));
    if (path.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(g_journalLock);
    Journal file;
    QString error;
    if (file.open(path, &error))
        file.write(event, fields);
}

QJsonObject control()
{
    QFile file(QString::fromLocal8Bit(qgetenv("ZARNLIB_EMULATOR_CONTROL")));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString identifier(const QString& prefix, int length, int serial)
{
    const QString digits = QStringLiteral("%1%2")
                               .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz")))
                               .arg(serial, 6, 10, QLatin1Char('0'));
    return (prefix + digits).left(length).leftJustified(length, QLatin1Char('0'));
}

// Waits until pred holds, interrupt() is called or ms have passed.
// Returns false when interrupted.
template <typename Pred>
bool waitFor(std::unique_lock<std::mutex>& lock, int ms, Pred pred)
{
    g_wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return g_interrupted || pred(); });
    return !g_interrupted;
}

struct Payment
{
    QJsonObject request;
    QJsonObject control;
    bool result = false;
    QByteArray reply; // without NUL
    bool fillBuffer = false;
    QString error;
};

void callBack(TextCallback callback, const QString& event, const QString& text, bool lengthNul)
{
    journal(event, {{QStringLiteral("Text"), text}});
    if (!callback)
        return;
    const QByteArray utf8 = text.toUtf8();
    callback(utf8.constData(), lengthNul ? -1 : int(utf8.size()));
}

// The payment, on the library's own thread.
void runPayment(Payment* payment)
{
    const QJsonObject& ctl = payment->control;
    const bool refund = payment->request.value(QStringLiteral("refund")).toBool(false);
    const int serial = ++g_serial;
    TextCallback qr, progress;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        qr = g_qrCallback;
        progress = g_progressCallback;
    }

    const bool payerScanned = !payment->request.value(QStringLiteral("payerQrCode")).toString().isEmpty();
    QString qrText =
        QStringLiteral("https://pay.example.by/rtpraschet/emulator/%1").arg(identifier(QString(), 40, serial));
    if (ctl.contains(QStringLiteral("QrText")))
        qrText = ctl.value(QStringLiteral("QrText")).toString();
    if (!refund && !payerScanned && !ctl.value(QStringLiteral("QrText")).isNull())
        callBack(qr, QStringLiteral("qr"), qrText, ctl.value(QStringLiteral("QrLengthNul")).toBool(false));

    QJsonArray progressTexts{refund ? QStringLiteral("Выполняется возврат...")
                                    : QStringLiteral("Ожидание оплаты покупателем...")};
    if (ctl.contains(QStringLiteral("Progress")))
        progressTexts = ctl.value(QStringLiteral("Progress")).toArray();
    for (const QJsonValue& text : progressTexts)
        callBack(progress, QStringLiteral("progress"), text.toString(), false);

    int cncp = 0;
    {
        std::unique_lock<std::mutex> lock(g_lock);
        if (ctl.value(QStringLiteral("WaitCncp")).toBool(false)) {
            const int timeout = ctl.value(QStringLiteral("CncpTimeoutMs")).toInt(10000);
            if (!waitFor(lock, timeout, [] { return g_cncpSet; })) {
                payment->error = QStringLiteral("Операция прервана");
                return;
            }
            if (!g_cncpSet) {
                payment->error = QStringLiteral("Не получен КПСО");
                return;
            }
        }
        if (!waitFor(lock, ctl.value(QStringLiteral("DelayMs")).toInt(0), [] { return false; })) {
            payment->error = QStringLiteral("Операция прервана");
            return;
        }
        cncp = g_cncpSet ? g_cncp : 0;
    }

    const QString outcome = ctl.value(QStringLiteral("Outcome")).toString(QStringLiteral("success"));
    if (outcome == QLatin1String("failure")) {
        payment->error = ctl.value(QStringLiteral("ErrorText")).toString(QStringLiteral("Платеж отклонен"));
        return;
    }
    payment->result = true;
    if (outcome == QLatin1String("notJson")) {
        payment->reply = "Payment accepted, see you";
        return;
    }
    QJsonObject reply{
        {QStringLiteral("invoiceDate"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("invoiceId"), identifier(QStringLiteral("INV"), 30, serial)},
        {QStringLiteral("paymentUid"), refund ? payment->request.value(QStringLiteral("paymentUid")).toString()
                                              : identifier(QStringLiteral("PUID"), 35, serial)},
        {QStringLiteral("totalSum"), refund ? 0.0 : payment->request.value(QStringLiteral("totalSum")).toDouble()},
        {QStringLiteral("cncp"), cncp},
    };
    const QJsonObject overrides = ctl.value(QStringLiteral("Reply")).toObject();
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        reply.insert(it.key(), it.value());
    payment->reply = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    payment->fillBuffer = outcome == QLatin1String("fullBuffer");
}

} // namespace

ZARNLIB_EXPORT bool execute(const char* request, int requestLength, char* reply, int replyCapacity)
{
    const QByteArray requestBytes =
        request ? (requestLength >= 0 ? QByteArray(request, requestLength) : QByteArray(request)) : QByteArray();
    Payment payment;
    payment.request = QJsonDocument::fromJson(requestBytes).object();
    payment.control = control();
    journal(QStringLiteral("execute"), {{QStringLiteral("Request"), payment.request},
                                        {QStringLiteral("RequestText"), QString::fromUtf8(requestBytes)},
                                        {QStringLiteral("RequestLength"), requestLength},
                                        {QStringLiteral("ReplyCapacity"), replyCapacity}});
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_running) {
            g_lastError = "Операция уже выполняется";
            journal(QStringLiteral("reply"),
                    {{QStringLiteral("Result"), false}, {QStringLiteral("Error"), QString::fromUtf8(g_lastError)}});
            return false;
        }
        g_running = true;
        g_interrupted = false;
        g_cncpSet = false;
        g_cncp = 0;
    }

    std::thread worker(runPayment, &payment);
    worker.join();

    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_running = false;
        g_lastError = payment.error.toUtf8();
    }
    if (payment.result && reply && replyCapacity > 0) {
        QByteArray bytes = payment.reply;
        if (payment.fillBuffer) {
            bytes = bytes.leftJustified(replyCapacity, ' ', true); // the whole buffer, no NUL
            std::memcpy(reply, bytes.constData(), size_t(replyCapacity));
        } else {
            bytes.truncate(replyCapacity - 1);
            std::memcpy(reply, bytes.constData(), size_t(bytes.size()));
            reply[bytes.size()] = '\0';
        }
        payment.reply = bytes;
    }
    journal(QStringLiteral("reply"), {{QStringLiteral("Result"), payment.result},
                                      {QStringLiteral("Reply"), QString::fromUtf8(payment.reply)},
                                      {QStringLiteral("Error"), payment.error}});
    return payment.result;
}

ZARNLIB_EXPORT void getLastError(char* buffer, int capacity)
{
    QByteArray text;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        text = g_lastError;
    }
    journal(QStringLiteral("getLastError"),
            {{QStringLiteral("Error"), QString::fromUtf8(text)}, {QStringLiteral("Capacity"), capacity}});
    if (!buffer || capacity <= 0)
        return;
    text.truncate(capacity - 1);
    std::memcpy(buffer, text.constData(), size_t(text.size()));
    buffer[text.size()] = '\0';
}

ZARNLIB_EXPORT void registerShowQrCallback(void (*callback)(const char* text, int length))
{
    journal(QStringLiteral("registerShowQrCallback"), {{QStringLiteral("Set"), callback != nullptr}});
    std::lock_guard<std::mutex> lock(g_lock);
    g_qrCallback = callback;
}

ZARNLIB_EXPORT void registerShowProgressText(void (*callback)(const char* text, int length))
{
    journal(QStringLiteral("registerShowProgressText"), {{QStringLiteral("Set"), callback != nullptr}});
    std::lock_guard<std::mutex> lock(g_lock);
    g_progressCallback = callback;
}

ZARNLIB_EXPORT void interrupt()
{
    bool running;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        running = g_running;
        if (running)
            g_interrupted = true;
    }
    journal(QStringLiteral("interrupt"), {{QStringLiteral("Running"), running}});
    g_wake.notify_all();
}

#ifndef ZARNLIB_EMULATOR_WITHOUT_SETCNCP
ZARNLIB_EXPORT void setCncp(int cncp)
{
    bool running;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        running = g_running;
        if (running) {
            g_cncp = cncp;
            g_cncpSet = true;
        }
    }
    journal(QStringLiteral("setCncp"), {{QStringLiteral("Cncp"), cncp}, {QStringLiteral("Running"), running}});
    g_wake.notify_all();
}
#endif
