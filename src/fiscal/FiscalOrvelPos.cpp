/*
 * Drives a software cash register over HTTP: each operation posts a JSON object to a path named
 * after the method and reads the JSON reply. exchange() does one post and leaves its result in
 * lastReply, error and requestOutcome; sendRequest() adds a single repeat after renewing a refused
 * session. Callers read lastReply right after a successful request, since the next one replaces
 * it, follow-up refreshes included. init() has to come first, because it sets the address, obtains
 * the session key and opens the cashier that documents need.
 */
#include "FiscalOrvelPos.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>
#include <limits>

#include "Cancellation.h"
#include "Check.h"
#include "CheckLine.h"
#include "EventWait.h"
#include "FiscalOrvelPosHttp.h"
#include "FiscalOrvelPosKeys.h"
#include "JsonText.h"
#include "IssuingCash.h"
#include "MoneyOrder.h"
#include "orveldebug.h"

namespace {

const QString LogTag = QStringLiteral("ORVEL_PK");

const QString TextNoConnection = QStringLiteral("Нет связи с программной кассой");
const QString TextOtherProcess = QStringLiteral("Программная касса инициализирована другим процессом");
// Shown to the cashier when the start-up stops because the section is empty.
const QString TextNoSettings =
    QStringLiteral("Не заданы настройки программной кассы (раздел \"OrvelPK\" файла конфигурации)");

const QString DefaultHost = QStringLiteral("localhost");
const int DefaultPort = 3335;
const QString DefaultCurrency = QStringLiteral("BYN");

// The cashier name init() opens the session with; start() then replaces it by CashierNotSet.
const QString CashierStartUp = QStringLiteral("???");
const QString CashierNotSet = QStringLiteral("-не-задан-");

// Takes the place of the shift's opening date after closeShift().
const QString ShiftClosedMark = QStringLiteral("---");
const QString NoDocument = QStringLiteral("нет");
// Shown when the service reports an empty state text, which is read as "nothing wrong".
const QString StateNormal = QStringLiteral("НОРМА");

// The longest a reply's document number may be: numbers are kept as int.
constexpr double MaxDocNumber = std::numeric_limits<int>::max();

// A reply value as text: a text as it is, a number or a bool in its plain
// written form, anything else empty.
QString valueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers are written without a fraction or an exponent: 1234567 gives "1234567",
        // where the general format could give "1.234567e+06". The limit lies below 2^53, up to
        // which a double holds each whole number exactly, and well inside qint64.
        if (std::floor(d) == d && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        // The shortest form that reads back as the same double: 0.1 gives "0.1", not a long tail
        // of digits.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

// "Status" must be a JSON number holding an integer that fits an int; a
// text, null, a bool or a fraction is not a status.
bool readIntegerStatus(const QJsonValue& value, int* status)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // Infinity equals its own floor, so the test for a whole number alone would let it pass.
    if (!std::isfinite(d) || std::floor(d) != d)
        return false;
    // Converting a double outside the range of int is undefined behaviour, so the range is checked
    // before the cast. On failure the caller's variable keeps its value.
    if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return false;
    *status = static_cast<int>(d);
    return true;
}

QString badPortText(const QJsonValue& value)
{
    return QStringLiteral("Неверный порт программной кассы %1 (раздел \"OrvelPK\" файла конфигурации): "
                          "допустимы номера от 1 до 65535")
        .arg(valueText(value));
}

// A document number of a reply: a whole JSON number from 0 to the largest
// int.
bool readDocNumber(const QJsonValue& value, int* number)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // Rejects 12.5, -1 and 2147483648, accepts 0 and 2147483647. On failure number is left as the
    // caller set it.
    if (!std::isfinite(d) || std::floor(d) != d || d < 0 || d > MaxDocNumber)
        return false;
    *number = static_cast<int>(d);
    return true;
}

QString shortestNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Turns the T between date and time into a space for display. Each T in the text is replaced, so
// it is meant for ISO date texts only; an empty text stays empty.
QString withoutT(const QString& dateTime)
{
    QString text = dateTime;
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    return text;
}

// The service's 0 means that there is no such document, so it is shown as a word and not as a
// number.
QString documentNumberText(int number)
{
    return number == 0 ? NoDocument : QString::number(number);
}

} // namespace

FiscalOrvelPos::FiscalOrvelPos(QObject* parent) : ModuleFiscal(parent) {}

FiscalOrvelPos::~FiscalOrvelPos() = default;

// ---------------------------------------------------------------------------
// Module life cycle

bool FiscalOrvelPos::init(QJsonObject settings)
{
    if (settings.isEmpty()) {
        logInfo(LogTag, this, QStringLiteral("Skip configuration"));
        // The start-up stops on this failure: give the cashier a reason.
        error = TextNoSettings;
        return false;
    }

    // The settings are checked completely before anything is sent; on failure error already holds
    // the text for the cashier and is only logged here.
    if (!readSettings(settings)) {
        logCritical(LogTag, this, error);
        return false;
    }
    // Kept only after readSettings() has accepted them.
    this->settings = settings;

    // Created once and used again when init() is repeated.
    if (!http)
        http = new FiscalOrvelPosHttp(this);

    // The order is fixed: "init" hands out the session key, "open" needs that key and sets the
    // cashier, and "info" then fills the device data and the shift state.
    if (!callSDKinit())
        return false;
    if (!openCashier(pin, CashierStartUp))
        return false;
    return readDeviceInfo();
}

bool FiscalOrvelPos::readSettings(const QJsonObject& settings)
{
    namespace S = OrvelPos::Setting;
    const QString host = settings.value(S::Host).toString(DefaultHost);
    // A port that is not a number takes the default; a number that is no
    // TCP port would give an address without a port (or none at all).
    int port = DefaultPort;
    const QJsonValue portValue = settings.value(S::Port);
    if (portValue.isDouble()) {
        const double d = portValue.toDouble();
        // 0, 70000 and 3335.5 are refused with a text that names the value. This check comes
        // before the cast, which would cut 3335.5 to 3335 without a word.
        if (!std::isfinite(d) || std::floor(d) != d || d < 1 || d > 65535) {
            error = badPortText(portValue);
            return false;
        }
        port = static_cast<int>(d);
    }
    // Started afresh, so that no path of an earlier exchange remains in the address.
    serviceUrl = QUrl();
    serviceUrl.setScheme(QStringLiteral("http"));
    serviceUrl.setHost(host);
    serviceUrl.setPort(port);
    pin = settings.value(S::Pin).toString();
    // Only the length of the PIN is ever written to the log.
    logDebug(LogTag, this,
             QStringLiteral("Init with PK URL %1, Pin length is: %2").arg(serviceUrl.toString()).arg(pin.length()));

    currency = settings.value(S::Currency).toString(DefaultCurrency);
    logDebug(LogTag, this, QStringLiteral("PK currency is %1").arg(currency));

    // Time limit of one exchange in milliseconds; a missing, non-numeric or
    // non-positive value keeps the default.
    const int timeout = settings.value(S::TransferTimeout).toInt(0);
    // toInt(0) also gives 0 for a number with a fraction, so 1500.5 ends up as the default, not as
    // 1500.
    transferTimeoutMs = timeout > 0 ? timeout : DefaultTransferTimeoutMs;
    logDebug(LogTag, this, QStringLiteral("PK transfer timeout is %1 ms").arg(transferTimeoutMs));

    readPaymOther(settings);
    readExternalCheckParams(settings);
    return true;
}

// Replaces the start-up cashier by the "not set" one. That call also reads the device information,
// so shiftOpened below is fresh if it succeeded; its failure does not stop the start.
void FiscalOrvelPos::start()
{
    setCashierName(CashierNotSet);
    // Run without printing, only to learn when the open shift began.
    if (state.shiftOpened)
        xReport(true);
    emit stateChanged();
}

// Ready whatever the state of the service; a lost connection shows in the result of the next
// request.
bool FiscalOrvelPos::isReady()
{
    return true;
}

void FiscalOrvelPos::onClose()
{
    logDebug(LogTag, this, QStringLiteral("OnClose"));
}

// ---------------------------------------------------------------------------
// The exchange

int FiscalOrvelPos::sendRequest(const QString& method, QJsonObject& request)
{
    const int status = exchange(method, request);
    // "init" needs no key, so its refusal is not one of the session.
    if (status != StatusOtherProcess || renewingSession || method == OrvelPos::Method::Init)
        return status;
    if (!renewSession(method))
        return status;
    // Status 1 means the service did not carry the request out: sending it
    // again cannot register a document twice. Once only, whatever it gets.
    logInfo(LogTag, this, QStringLiteral("%1 sent again after the service was initialised again").arg(method));
    // request still holds the refused key from the first exchange; exchange() overwrites it with
    // the key just obtained. The caller sees the reply, error and outcome of this second try.
    return exchange(method, request);
}

// Gets a new key with "init" and opens the session again for the current cashier. It calls
// exchange() directly, since going through sendRequest() could start a renewal inside the renewal.
// On failure the caller finds the reply, error and outcome of its refused request as if no renewal
// had been tried.
bool FiscalOrvelPos::renewSession(const QString& refusedMethod)
{
    namespace K = OrvelPos::Key;
    // Saved because each exchange() below overwrites these three members.
    const QJsonObject refusedReply = lastReply;
    const QString refusedError = error;
    const RequestOutcome refusedOutcome = requestOutcome;
    logWarning(LogTag, this,
               QStringLiteral("%1 refused with the session key of an earlier initialisation: initialising the "
                              "service again for cashier %2")
                   .arg(refusedMethod, cashierName));

    renewingSession = true;
    // "init" must not go out with the refused key.
    serviceKey.clear();
    QString step = OrvelPos::Method::Init;
    QJsonObject initRequest;
    int status = exchange(step, initRequest);
    // A refused "open" is itself repeated, with its own cashier.
    if (status == StatusOk && refusedMethod != OrvelPos::Method::Open) {
        step = OrvelPos::Method::Open;
        // cashierName and pin change only after an accepted "open", so they name the last cashier
        // the service knew, not one whose opening has just been refused.
        QJsonObject openRequest{{K::Pin, pin}, {K::Cashier, cashierName}};
        status = exchange(step, openRequest);
    }
    renewingSession = false;
    if (status == StatusOk)
        return true;

    // Whatever key a failed step handed out is no session of this driver (a
    // session without its cashier refuses documents for a reason of its
    // own): without a key the next request renews it once more.
    serviceKey.clear();
    logCritical(LogTag, this,
                QStringLiteral("%1 not sent again: %2 failed with status %3 %4")
                    .arg(refusedMethod, step)
                    .arg(status)
                    .arg(error));
    // The caller should learn why its own request was refused; what went wrong in the renewal is
    // only logged.
    lastReply = refusedReply;
    error = refusedError;
    requestOutcome = refusedOutcome;
    return false;
}

// Does one post and judges the answer. The return value is the service's status, or
// StatusNoConnection when there was no answer or none with a usable status. requestOutcome is
// finer: it separates a request that never left from one whose effect is unknown, which matters
// for documents.
int FiscalOrvelPos::exchange(const QString& method, QJsonObject& request)
{
    namespace K = OrvelPos::Key;
    error = TextNoConnection;

    // Added to the caller's object, so a request logged before sending does not show the key.
    // insert() replaces an older key when the request is sent a second time.
    request.insert(K::OrvelKey, serviceKey);

    lastReply = QJsonObject();
    // Set before the first way out, so that a failure to send cannot leave the outcome of an
    // earlier request standing.
    requestOutcome = RequestOutcome::NotSent;
    if (!http) {
        logCritical(LogTag, this, method + QLatin1Char(' ') + error);
        return StatusNoConnection;
    }

    serviceUrl.setPath(QLatin1Char('/') + method);
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Indented);

    // Sent exactly once; the wait sleeps in a local event loop and ends at the
    // latest after the transfer time-out. Requests started from events handled
    // meanwhile run to their end first; this exchange then reads its own reply.
    const QUrl url = serviceUrl;
    // The address is passed as a local copy because a request started during the wait sets its own
    // path in serviceUrl.
    const FiscalOrvelPosHttp::Reply reply = http->post(url, body, transferTimeoutMs);
    // A request run during the wait has left its own reply and error text;
    // this exchange starts again from "no answer".
    lastReply = QJsonObject();
    error = TextNoConnection;
    // Once the request has left, only an answer with a status tells what the
    // service did with it.
    requestOutcome = reply.sent ? RequestOutcome::Unknown : RequestOutcome::NotSent;

    int status = StatusNoConnection;
    if (!reply.answered) {
        logCritical(LogTag, this,
                    QStringLiteral("%1 no answer (%2): %3")
                        .arg(method, reply.sent ? QStringLiteral("sent") : QStringLiteral("not sent"), reply.problem));
    } else {
        QJsonParseError parseError;
        // A body that is not a JSON object leaves lastReply empty; it then has no status and ends
        // as "no connection", with the outcome still Unknown.
        const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
        if (parseError.error == QJsonParseError::NoError && document.isObject())
            lastReply = document.object();

        // The service may hand out a key with any reply. It is taken only from an HTTP 200 answer
        // and only if not empty, so an error page or a reply without a key leaves the session as
        // it is.
        const QString newKey = lastReply.value(K::OrvelKey).toString();
        if (reply.httpStatus == 200 && !newKey.isEmpty())
            serviceKey = newKey;

        // Without a status the texts and values set above stand: StatusNoConnection, the "no
        // connection" text and the outcome Unknown. The HTTP code is not looked at here, so a
        // refusal sent with an error code is still read.
        if (lastReply.contains(K::Status)) {
            if (readIntegerStatus(lastReply.value(K::Status), &status)) {
                // Any readable status other than StatusOk counts as a refusal: the service has
                // answered and did not carry the request out.
                requestOutcome = status == StatusOk ? RequestOutcome::Done : RequestOutcome::Refused;
                if (status == StatusOtherProcess)
                    error = TextOtherProcess;
                else
                    error = valueText(lastReply.value(K::Error));
            } else {
                // A status that is not an integer is no answer the driver can
                // act on: never take it for success.
                status = StatusNoConnection;
                logCritical(LogTag, this,
                            QStringLiteral("%1 reply status is not an integer: %2")
                                .arg(method, compactJson(QJsonObject{{K::Status, lastReply.value(K::Status)}})));
            }
        }
    }

    // Goes by the error text, not by the status; a reply with StatusOk and no "Error" clears error
    // and is logged as a success.
    if (!error.isEmpty())
        logCritical(LogTag, this, method + QLatin1Char(' ') + error);
    else
        logDebug(LogTag, this, method + QStringLiteral(" success"));
    return status;
}

// Tries "init" up to three times, whatever the reason for the failure, so that a service still
// starting up gets time. error keeps the text of the last attempt.
bool FiscalOrvelPos::callSDKinit()
{
    // A new initialisation starts without a key; the reply to "init" brings the one to use.
    serviceKey.clear();
    int pause = 1000;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        logDebug(LogTag, this, QStringLiteral("Try callSDKinit, attempt %1..").arg(attempt));
        QJsonObject request;
        if (sendRequest(OrvelPos::Method::Init, request) == StatusOk) {
            logDebug(LogTag, this, QStringLiteral("Try callSDKinit - [success]"));
            return true;
        }
        // The pauses are 1, 2 and 4 seconds. The last one follows the third failure, so giving up
        // takes 7 seconds plus the time of the exchanges.
        waitMs(pause);
        pause *= 2;
    }
    return false;
}

// Opens the session for a cashier. Only silence is worth a second try; a refusal, such as one for
// a wrong PIN, would be the same again and is returned at once.
bool FiscalOrvelPos::openCashier(const QString& pin, const QString& cashierName)
{
    namespace K = OrvelPos::Key;
    const QJsonObject request{{K::Pin, pin}, {K::Cashier, cashierName}};
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // A fresh copy for each attempt, as sendRequest() writes the session key into the object
        // it is given.
        QJsonObject body = request;
        const int status = sendRequest(OrvelPos::Method::Open, body);
        if (status == StatusOk) {
            // Stored only after the service has accepted them, because renewSession() opens the
            // session again with these two values.
            this->cashierName = cashierName;
            this->pin = pin;
            return true;
        }
        if (status == StatusNoConnection) {
            // The service did not answer: re-initialise it and try once more.
            // The re-initialisation must not hide why "open" failed.
            const QString openError = error;
            waitMs(1000);
            serviceKey.clear();
            QJsonObject initRequest;
            sendRequest(OrvelPos::Method::Init, initRequest);
            // After the second silence the service has been initialised once more, but "open" is
            // not repeated. error gets back the text of "open", which the "init" just sent has
            // overwritten.
            if (attempt == 2) {
                error = openError;
                return false;
            }
            continue;
        }
        // Puts an empty line ahead of the reason, which is shown after other text; an empty error
        // stays empty, so callers can still test for it.
        if (!error.isEmpty())
            error.prepend(QStringLiteral("\n\n"));
        return false;
    }
    return false;
}

// Refreshes the device data, the shift state and the document numbers from one "info" reply.
// Nothing is stored until the document number has been checked, so after a failure the members
// still hold the last good values.
bool FiscalOrvelPos::readDeviceInfo()
{
    namespace K = OrvelPos::Key;
    QJsonObject request;
    if (sendRequest(OrvelPos::Method::Info, request) != StatusOk)
        return false;

    // The next document's number; the last one is one less. A number that
    // an int cannot hold, or a negative one, is not taken (no wrapped value).
    int docNumber = 0;
    const QJsonValue docNumberValue = lastReply.value(K::DocNumber);
    const bool usable = readDocNumber(docNumberValue, &docNumber);
    // Tells two cases apart: a number out of range, say -5 or 12.5, fails the whole call, while an
    // absent number or one sent as text is accepted as "not known".
    if (!usable && docNumberValue.isDouble()) {
        error = QStringLiteral("Программная касса сообщила недопустимый номер документа: %1")
                    .arg(valueText(docNumberValue));
        logCritical(LogTag, this, QStringLiteral("info ") + error);
        return false;
    }

    markingMode = lastReply.value(K::Mark).toBool(false);
    deviceModel = lastReply.value(K::Model).toString();
    deviceVersion = lastReply.value(K::Version).toString();
    registerId = lastReply.value(K::RegisterId).toString();
    serialId = lastReply.value(K::Serial).toString();
    certExpDate = withoutT(lastReply.value(K::CertExpDate).toString());
    docsCount = lastReply.value(K::DocsCount).toInt(0);
    documentsSenderStatus = lastReply.value(K::DocumentsSenderStatus).toString();
    // -1 stands for "not reported"; registrationText() shows it as 0.
    oldestDocumentAge = lastReply.value(K::OldestDocumentAge).toDouble(-1);
    revocationServiceStatus = lastReply.value(K::RevocationServiceStatus).toString();

    state.deviceInfoValid = true;
    // A reply that does not mention the shift counts as a closed shift.
    state.shiftOpened = lastReply.value(K::ShiftOpened).toBool(false);
    // A "DocNumber" that is missing or not a number gives the last number
    // -1 (none known).
    nextDocNumber = usable ? docNumber : -1;
    // With "DocNumber" 58 the next number is 58 and the last one 57. With 0 the last number comes
    // out as -1, the same value as "none known".
    lastDocNumber = usable ? docNumber - 1 : -1;

    // Emitted after the members are set, so receivers that read them back get the new values.
    emit stateChanged();
    return true;
}

// Asks the service each time instead of using the stored number, which other requests may have
// made stale. A result of true can still come with next at -1, when the service named no number;
// callers have to test both.
bool FiscalOrvelPos::readNextDocNumber(int& next)
{
    next = -1;
    if (!readDeviceInfo())
        return false;
    next = nextDocNumber;
    return true;
}

void FiscalOrvelPos::waitMs(int ms)
{
    // The flag is restored rather than cleared, so that a pause nested in
    // another (from an event handled during the outer one) keeps it right.
    const bool outerFlag = waitFlag;
    // Raised while the event loop runs, since events handled in the pause can enter this object
    // again.
    waitFlag = true;
    pauseWithEvents(ms);
    waitFlag = outerFlag;
}

// ---------------------------------------------------------------------------
// Cashier and device information

bool FiscalOrvelPos::setCashierName(const QString& name)
{
    logDebug(LogTag, this, QStringLiteral("setCashierName ") + name);
    // Opens with the PIN already in use; only the name changes. If the information request below
    // fails, the result is false although the service already works for the new cashier.
    if (!openCashier(pin, name))
        return false;
    return readDeviceInfo();
}

// Returns what the last readDeviceInfo() stored, without a request; -1 when no number is known.
int FiscalOrvelPos::getLastDocNumber()
{
    return lastDocNumber;
}

QString FiscalOrvelPos::getSerialId()
{
    return serialId;
}

QString FiscalOrvelPos::getRegisterId()
{
    return registerId;
}

QString FiscalOrvelPos::getModel()
{
    return deviceModel;
}

// The clock of this computer; the service is not asked.
QDateTime FiscalOrvelPos::getCurrentDateTime()
{
    return QDateTime::currentDateTime();
}

QStringList FiscalOrvelPos::getExtraReports()
{
    return {QStringLiteral("Печать контрольной ленты"), QStringLiteral("Печать копии последнего документа")};
}

void FiscalOrvelPos::makeReport(int index)
{
    logDebug(LogTag, this, QStringLiteral("makeReport idx #%1").arg(index));
}

QString FiscalOrvelPos::reservedText()
{
    return QString();
}

void FiscalOrvelPos::reservedOperation1() {}
void FiscalOrvelPos::reservedOperation2() {}
void FiscalOrvelPos::reservedOperation3() {}
void FiscalOrvelPos::reservedOperation4() {}

bool FiscalOrvelPos::reservedFlag1()
{
    return false;
}

bool FiscalOrvelPos::reservedFlag2()
{
    return false;
}

bool FiscalOrvelPos::markMode()
{
    return markingMode;
}

// ---------------------------------------------------------------------------
// Shift and reports

bool FiscalOrvelPos::xReport(bool noPrint)
{
    // With noPrint true the report is only a query: openShift(), start() and getLastDocNumbers()
    // use it this way to read shift data without paper.
    QJsonObject request{{OrvelPos::Key::NoPrint, noPrint}};
    if (sendRequest(OrvelPos::Method::XReport, request) != StatusOk)
        return false;
    // The rest of the reply stays in lastReply, from which xReportScreen() and getLastDocNumbers()
    // take their figures right after this call.
    state.shiftOpenDate = withoutT(lastReply.value(OrvelPos::Key::ShiftOpenDate).toString());
    return true;
}

bool FiscalOrvelPos::xReport()
{
    return xReport(false);
}

bool FiscalOrvelPos::openShift()
{
    QJsonObject request;
    if (sendRequest(OrvelPos::Method::OpenShift, request) != StatusOk)
        return false;
    // Follow-ups only refresh the state; the result is that of the opening.
    readDeviceInfo();
    // Fetches the opening date of the new shift. If the refresh above failed, shiftOpened has its
    // old value and this step may be skipped; the shift is open all the same.
    if (state.shiftOpened)
        xReport(true);
    return true;
}

// Adds the service's closing data to the caller's object: keys that exist there are overwritten,
// others are kept. On failure the object is untouched.
bool FiscalOrvelPos::closeShift(QJsonObject& reply)
{
    QJsonObject request;
    if (sendRequest(OrvelPos::Method::CloseShift, request) != StatusOk)
        return false;
    // Has to be copied before readDeviceInfo(), whose own exchange replaces lastReply.
    for (auto it = lastReply.constBegin(); it != lastReply.constEnd(); ++it)
        reply.insert(it.key(), it.value());
    // Set ahead of the refresh, so that receivers of the stateChanged it emits no longer find the
    // old opening date.
    state.shiftOpenDate = ShiftClosedMark;
    readDeviceInfo();
    return true;
}

bool FiscalOrvelPos::xReportScreen(QString& text)
{
    if (!xReport(true)) {
        text.clear();
        return false;
    }
    // A "Number" at the top level marks the data of a closed shift, with its counters beside it;
    // without one the reply describes the running shift, with its counters in a nested array.
    text = lastReply.contains(OrvelPos::Key::Number) ? closedShiftText(lastReply) : currentShiftText(lastReply);
    return true;
}

QString FiscalOrvelPos::formatAmountBold(double amount)
{
    return QStringLiteral("<b>%1</b>").arg(amount, 8, 'f', 2);
}

// Builds the report from counters that stand directly in the reply. The heading goes by
// state.shiftOpened from the last device information, not by the reply.
QString FiscalOrvelPos::closedShiftText(const QJsonObject& reply) const
{
    namespace C = Orvel::Keys::CashShift;
    namespace K = OrvelPos::Key;
    // Absent or non-numeric counters show as 0, so an incomplete reply still gives a full report.
    auto count = [&reply](const QString& key) { return QString::number(reply.value(key).toInt(0)); };
    auto amount = [&reply](const QString& key) { return formatAmountBold(reply.value(key).toDouble(0)); };

    QString text;
    if (state.shiftOpened)
        text += QStringLiteral("Смена #%1 открыта %2<br><br>")
                    .arg(QString::number(reply.value(K::Number).toInt(0)), state.shiftOpenDate.toHtmlEscaped());
    else
        text += QStringLiteral("СМЕНА ЗАКРЫТА<br><br>");
    text += QStringLiteral("Первый/последний платежные документы: %1 / %2<br><br>")
                .arg(documentNumberText(reply.value(C::FirstSaleNumber).toInt(0)),
                     documentNumberText(reply.value(C::LastSaleNumber).toInt(0)));
    text += QStringLiteral("Всего отменен               %1 раз на сумму %2<br><br>")
                .arg(count(C::CancelCount), amount(C::CancelSum));
    text += QStringLiteral("Всего коррекций             %1 раз на сумму %2<br><br>")
                .arg(count(C::CorrectionCount), amount(C::CorrectionSum));
    text += QStringLiteral("Служебных внесений наличных %1 раз на сумму %2<br><br>")
                .arg(count(C::DepositCount), amount(C::DepositSum));
    text += QStringLiteral("Служебных изъятий наличных  %1 раз на сумму %2<br><br>")
                .arg(count(C::WithdrawCount), amount(C::WithdrawSum));
    text += QStringLiteral("Всего аннулирований         %1 раз на сумму %2<br><br>")
                .arg(count(C::RollbackCount), amount(C::RollbackSum));
    text += QStringLiteral("Всего возвратов             %1 раз на сумму %2<br><br>")
                .arg(count(C::MoneyBackCount), amount(C::MoneyBackSum));
    text += QStringLiteral("Всего продаж                %1 раз на сумму %2<br><br>")
                .arg(count(C::SaleCount), amount(C::SaleSum));
    text += QStringLiteral("                                 наличными %1<br><br>").arg(amount(C::SaleCashSum));
    // The closed-shift data spell this key with a capital L.
    text += QStringLiteral("                              безналичными %1<br><br>").arg(amount(K::SaleCashLessSum));
    text += QStringLiteral("Наличных в кассе                           %1").arg(amount(K::CashIn));
    return QStringLiteral("<pre>") + text + QStringLiteral("</pre>");
}

QString FiscalOrvelPos::currentShiftText(const QJsonObject& reply) const
{
    namespace C = Orvel::Keys::CashShift;
    namespace K = OrvelPos::Key;
    // Only the first entry of the counters array is used. If the array is absent or empty, at(0)
    // gives an undefined value and an empty object, and the sums show as 0.00.
    const QJsonObject counters = reply.value(K::CurrCounters).toArray().at(0).toObject();
    auto count = [&counters](const QString& key) { return QString::number(counters.value(key).toInt(0)); };
    auto amount = [&counters](const QString& key) { return formatAmountBold(counters.value(key).toDouble(0)); };

    QString text;
    if (reply.value(K::ShiftOpened).toBool(false))
        text += QStringLiteral("Смена #%1 открыта %2<br><br>")
                    .arg(reply.value(K::DocNumber).toString().toHtmlEscaped(), state.shiftOpenDate.toHtmlEscaped());
    else
        text += QStringLiteral("СМЕНА ЗАКРЫТА<br><br>");
    text += QStringLiteral("Первый/последний платежные документы: %1 / %2<br>")
                .arg(documentNumberText(reply.value(C::FirstSaleNumber).toInt(0)),
                     documentNumberText(reply.value(C::LastSaleNumber).toInt(0)));
    // The line is left out when nothing has been annulled, unlike the first and last payment
    // numbers above, which show a word for 0.
    const int lastRollback = reply.value(K::LastRollbackDocNumber).toInt(0);
    if (lastRollback > 0)
        text += QStringLiteral("Последний аннулированный документ: %1<br><br>").arg(lastRollback);
    // The cash is reported per currency; only the configured one is shown, and a currency the
    // reply does not list shows as 0.00.
    text += QStringLiteral("Наличных в кассе %1<br><br>")
                .arg(formatAmountBold(reply.value(K::CashInAll).toObject().value(currency).toDouble(0)));
    text +=
        QStringLiteral("Внесений наличных %1 раз на сумму %2<br>").arg(count(C::DepositCount), amount(C::DepositSum));
    text +=
        QStringLiteral("Изъятий наличных  %1 раз на сумму %2<br>").arg(count(C::WithdrawCount), amount(C::WithdrawSum));
    text += QStringLiteral("Выдач наличных    %1 раз на сумму %2<br><br>")
                .arg(count(C::IssuingCashCount), amount(C::IssuingCashSum));
    text += QStringLiteral("Всего отмен                 %1 раз на сумму %2<br>")
                .arg(count(C::CancelCount), amount(C::CancelSum));
    text += QStringLiteral("Всего коррекций             %1 раз на сумму %2<br>")
                .arg(count(C::CorrectionCount), amount(C::CorrectionSum));
    text += QStringLiteral("Всего аннулирований         %1 раз на сумму %2<br>")
                .arg(count(C::RollbackCount), amount(C::RollbackSum));
    text += QStringLiteral("Всего возвратов             %1 раз на сумму %2<br>")
                .arg(count(C::MoneyBackCount), amount(C::MoneyBackSum));
    text += QStringLiteral("Суммарная скидка                  на сумму %1<br><br>").arg(amount(C::DiscountSum));
    text += QStringLiteral("Реализация товаров с УКЗ    %1 раз на сумму %2<br>")
                .arg(count(C::MarkUKZSaleCount), amount(C::MarkUKZSaleSum));
    text += QStringLiteral("Реализация товаров с СИ     %1 раз на сумму %2<br>")
                .arg(count(C::MarkSISaleCount), amount(C::MarkSISaleSum));
    text += QStringLiteral("Количество возвратов СИ/УКЗ %1 / %2<br>")
                .arg(count(C::MarkSIMoneyBackCount), count(C::MarkUKZMoneyBackCount));
    text += QStringLiteral("Количество аннулиров.СИ/УКЗ %1 / %2<br><br>")
                .arg(count(C::MarkSIRollbackCount), count(C::MarkUKZRollbackCount));
    text += QStringLiteral("Всего продаж                %1 раз на сумму %2<br>")
                .arg(count(C::SaleCount), amount(C::SaleSum));
    text += QStringLiteral("                                 наличными %1<br>").arg(amount(C::SaleCashSum));
    text += QStringLiteral("                              безналичными %1<br>").arg(amount(C::SaleCashlessSum));
    text += QStringLiteral("                           иными способами %1<br>").arg(amount(C::SaleOtherSum));
    return QStringLiteral("<pre>") + text + QStringLiteral("</pre>");
}

bool FiscalOrvelPos::getRegistrationTextInfo(QString& text)
{
    // On failure the information of the last successful request is shown.
    readDeviceInfo();
    text = registrationText();
    return true;
}

// The report texts are rich text for the report form; every text that comes
// from the service is escaped, so it can only ever show as itself.
QString FiscalOrvelPos::registrationText() const
{
    QString text;
    text += QStringLiteral("Серийный номер СКО: %1 <br>").arg(serialId.toHtmlEscaped());
    text += QStringLiteral("Модель и версия прошивки СКО: %1 <br>").arg(deviceModel.toHtmlEscaped());
    // Left out when the service has not reported a version; the other lines are printed even when
    // their value is empty.
    if (!deviceVersion.isEmpty())
        text += QStringLiteral("Версия кассовой системы: %1 <br>").arg(deviceVersion.toHtmlEscaped());
    text += QStringLiteral("Регистрационный номер в СККО: %1 <br><br>").arg(registerId.toHtmlEscaped());
    text += QStringLiteral("Сертификат ТСОК действует до: %1 <br><br>").arg(certExpDate.toHtmlEscaped());
    text += QStringLiteral("Документов ожидает отправки на СКО: %1 <br>").arg(docsCount);
    // Turns the -1 of "not reported" into 0 and drops needless decimals: 2.0 shows as 2, 1.5 as
    // 1.5.
    text += QStringLiteral("Макс.возраст документов, суток: %1 <br>")
                .arg(shortestNumber(oldestDocumentAge < 0 ? 0.0 : oldestDocumentAge));
    text += QStringLiteral("Состояние отправки документов: [%1] <br><br>")
                .arg((documentsSenderStatus.isEmpty() ? StateNormal : documentsSenderStatus).toHtmlEscaped());
    text += QStringLiteral("Состояние обновления СОС [%1]")
                .arg((revocationServiceStatus.isEmpty() ? StateNormal : revocationServiceStatus).toHtmlEscaped());
    return text;
}

bool FiscalOrvelPos::controlTape()
{
    QJsonObject request;
    return sendRequest(OrvelPos::Method::ControlTape, request) == StatusOk;
}

// Returns -1 when the service gave no usable answer, so that callers can tell it from an empty
// drawer, which is 0.
double FiscalOrvelPos::getCashIn()
{
    QJsonObject request;
    // Uses the same "info" method as readDeviceInfo() but reads only the sum; the stored device
    // data and the shift state are not refreshed.
    if (sendRequest(OrvelPos::Method::Info, request) != StatusOk)
        return -1;
    return lastReply.value(OrvelPos::Key::TotalSum).toDouble(0);
}

void FiscalOrvelPos::openBox()
{
    QJsonObject request;
    const int status = sendRequest(OrvelPos::Method::OpenBox, request);
    // The method has no return value, so a failure shows only in the log (1) and in error.
    logDebug(LogTag, this, QStringLiteral("openBox %1").arg(status == StatusOk ? 0 : 1));
}

bool FiscalOrvelPos::printCopy(int number)
{
    QJsonObject request{{OrvelPos::Key::ChequeNumber, number}};
    logDebug(LogTag, this, QStringLiteral("obj ") + compactJson(request));
    return sendRequest(OrvelPos::Method::PrintCopy, request) == StatusOk;
}

bool FiscalOrvelPos::printCopyZ(int number)
{
    QJsonObject request{{OrvelPos::Key::Number, number}};
    logDebug(LogTag, this, QStringLiteral("obj ") + compactJson(request));
    return sendRequest(OrvelPos::Method::PrintCopyZ, request) == StatusOk;
}

bool FiscalOrvelPos::printLast()
{
    logDebug(LogTag, this, QStringLiteral("printLast"));
    QJsonObject request;
    return sendRequest(OrvelPos::Method::PrintLast, request) == StatusOk;
}

bool FiscalOrvelPos::printText(const QString& text)
{
    logDebug(LogTag, this, QStringLiteral("printText") + text);
    QJsonObject request{{OrvelPos::Key::Text, text}};
    return sendRequest(OrvelPos::Method::PrintText, request) == StatusOk;
}

bool FiscalOrvelPos::getLastDocNumbers(int& lastSale, int& lastRollback)
{
    // Cleared first, so a failed query cannot leave numbers of an earlier call with the caller; 0
    // also means that there is no such document.
    lastSale = 0;
    lastRollback = 0;
    if (!xReport(true))
        return false;
    lastSale = lastReply.value(Orvel::Keys::CashShift::LastSaleNumber).toInt(0);
    lastRollback = lastReply.value(OrvelPos::Key::LastRollbackDocNumber).toInt(0);
    return true;
}

// ---------------------------------------------------------------------------
// Documents

void FiscalOrvelPos::applyFiscalReply(Orvel::Document& document)
{
    namespace K = OrvelPos::Key;
    // A number that an int cannot hold (or a negative one) is not taken: the
    // document is registered all the same, and the cashier is told.
    // A missing "Number" (or one that is not a number) gives 0.
    int value = 0;
    // Runs after the service has accepted the document, so it must not report a failure: the
    // caller might register the document a second time. The number becomes 0 and error carries the
    // message even though the operation returns true.
    if (!readDocNumber(lastReply.value(K::Number), &value) && lastReply.value(K::Number).isDouble()) {
        value = 0;
        error = QStringLiteral("Программная касса вернула недопустимый номер документа: %1")
                    .arg(valueText(lastReply.value(K::Number)));
        logCritical(LogTag, this, error);
    }
    const QString number = QString::number(value);
    const QString signature = lastReply.value(K::UID).toString();
    // A text that is absent or not in ISO form gives an invalid QDateTime, which is handed on as
    // it is.
    const QDateTime position = QDateTime::fromString(lastReply.value(K::Position).toString(), Qt::ISODateWithMs);
    document.completeRegistration(number, signature, position);
}

// Registers a sale or a refund. The body is made from a cleaned copy, while number, signature and
// time go into the caller's check, and only after the service has accepted it.
bool FiscalOrvelPos::check(Orvel::Check& check)
{
    namespace K = OrvelPos::Key;
    QJsonObject& kept = check.keptObject();
    // Both keys go first: a check sent again after the cashier chose another parameter, or none,
    // must not carry the old one. kept refers to the check's own data, so these changes stay in it
    // even if the request fails.
    kept.remove(K::ExternalParam);
    kept.remove(K::Header);
    if (hasExternalCheckParams()) {
        const QStringList names = externalCheckParams.keys();
        // value() gives an empty name for an index beyond the list. Right after start-up the index
        // points at the empty entry, so no parameter is named in the check.
        const QString name = names.value(externalParamIndex).trimmed();
        const QString text = getExternalCheckParam();
        if (!name.isEmpty())
            kept.insert(K::ExternalParam, name);
        // The parameter's text is printed as a header on sales only, and only when the setting
        // asks for it.
        if (externalCheckParamsPrint && !check.Refund)
            kept.insert(K::Header, text);
    }

    // The register gets no defect placeholders; the check keeps them.
    Orvel::Check copy(check.toJson(false));
    copy.clearMarkPlaceholders();
    QJsonObject body = copy.toJson(false);
    logDebug(LogTag, this, QStringLiteral("check ") + compactJson(body));

    if (sendRequest(OrvelPos::Method::Check, body) != StatusOk)
        return false;
    applyFiscalReply(check);
    return true;
}

// Annuls a document. The two print options belong to the request alone and are added to the body,
// not to the document.
bool FiscalOrvelPos::rollback(Orvel::Cancellation& document, bool noPrint, bool elCheckPrintCloudUrl)
{
    namespace K = OrvelPos::Key;
    QJsonObject body = document.toJson(false);
    logDebug(LogTag, this, QStringLiteral("rollback") + compactJson(body));
    body.insert(K::Noprint, noPrint);
    body.insert(K::ElCheckPrintCloudUrl, elCheckPrintCloudUrl);
    if (sendRequest(OrvelPos::Method::Rollback, body) != StatusOk)
        return false;
    applyFiscalReply(document);
    // These two values are known only from the reply: which document was annulled and for what
    // sum. valueText() accepts the number as a JSON number or as text.
    document.CanceledDocNumber = valueText(lastReply.value(K::CanceledDocNumber));
    document.TotalSum = lastReply.value(K::Total).toDouble(0);
    return true;
}

// Reports a check abandoned before payment: its total plus the count and sum of its corrections.
// No fiscal data are written back to the check.
bool FiscalOrvelPos::cancellation(Orvel::Check& check)
{
    namespace K = OrvelPos::Key;
    logDebug(LogTag, this, QStringLiteral("cancellation check:%1").arg(shortestNumber(check.TotalSum)));
    int count = 0;
    double sum = 0;
    for (const Orvel::CheckLine& line : check.Corrections) {
        ++count;
        // Rounded after each line, so that binary fractions do not add up to a stray cent: 0.1 +
        // 0.2 is 0.30000000000000004 before rounding.
        sum = Orvel::roundMoney(sum + line.TotalSum, 2);
    }
    QJsonObject body{{K::Sum, check.TotalSum}, {K::CorrectionsCount, count}, {K::CorrectionsSum, sum}};
    return sendRequest(OrvelPos::Method::Cancellation, body) == StatusOk;
}

// Like issuingCash() below, sends the document as it is and writes the fiscal data into it only
// after success, so a refused document can be sent again unchanged.
bool FiscalOrvelPos::moneyOrder(Orvel::MoneyOrder& document)
{
    QJsonObject body = document.toJson(false);
    logDebug(LogTag, this, QStringLiteral("moneyOrder ") + compactJson(body));
    if (sendRequest(OrvelPos::Method::MoneyOrder, body) != StatusOk)
        return false;
    applyFiscalReply(document);
    return true;
}

bool FiscalOrvelPos::issuingCash(Orvel::IssuingCash& document)
{
    QJsonObject body = document.toJson(false);
    logDebug(LogTag, this, QStringLiteral("Issuing cash ") + compactJson(body));
    if (sendRequest(OrvelPos::Method::IssuingCash, body) != StatusOk)
        return false;
    applyFiscalReply(document);
    return true;
}

// ---------------------------------------------------------------------------
// Other-payment names

void FiscalOrvelPos::readPaymOther(const QJsonObject& settings)
{
    // Split at every comma; empty parts and case are kept, so an empty text
    // gives one empty name.
    paymOtherList = settings.value(OrvelPos::Setting::PaymOther).toString().split(QLatin1Char(','));
    // The first name is the current one after start-up.
    paymOther = paymOtherList.value(0);
    if (!paymOther.isEmpty())
        logDebug(LogTag, this, QStringLiteral("PK PaymOther is %1").arg(paymOther));
}

void FiscalOrvelPos::switchPaymOther()
{
    // With one name there is nothing to switch to; the check also keeps takeFirst() away from an
    // empty list.
    if (paymOtherList.size() <= 1)
        return;
    // A name set by setPaymOtherTo may stand anywhere in the list: the
    // rotation first catches up with it, so the switch always moves on to
    // the name after the current one.
    const int current = paymOtherList.indexOf(paymOther);
    // With A, B, C and C current, two turns give C, A, B; the turn after the loop gives A, B, C
    // and makes A current. If the name is not in the list, indexOf() gives -1 and the loop does
    // not run.
    for (int i = 0; i < current; ++i)
        paymOtherList.append(paymOtherList.takeFirst());
    paymOtherList.append(paymOtherList.takeFirst());
    paymOther = paymOtherList.first();
}

// Selects a name directly and adds it to the list if it is new, so that switchPaymOther() can come
// back to it later.
void FiscalOrvelPos::setPaymOtherTo(const QString& name)
{
    // Names from the settings keep their case, and the search is case-sensitive: with "Card"
    // configured, a call with "card" adds "CARD" as a further entry.
    const QString upper = name.toUpper();
    paymOther = upper;
    if (!paymOtherList.contains(upper))
        paymOtherList.prepend(upper);
    const int empty = paymOtherList.indexOf(QString());
    // Drops the empty name that an empty setting leaves behind: the list with one empty entry
    // becomes "X" and the empty one after the prepend, then "X" alone. An empty name in first
    // place stays.
    if (empty > 0)
        paymOtherList.removeAt(empty);
}

// ---------------------------------------------------------------------------
// External check parameters

void FiscalOrvelPos::readExternalCheckParams(const QJsonObject& settings)
{
    namespace S = OrvelPos::Setting;
    externalCheckParamsPrint = settings.value(S::ExternalCheckParamsPrint).toBool(false);
    if (externalCheckParamsPrint)
        logDebug(LogTag, this, QStringLiteral("ExternalCheckParamsPrint is ON"));

    // Emptied first, so that a repeated init() does not mix old parameters with new ones.
    externalCheckParams.clear();
    const QJsonObject params = settings.value(S::ExternalCheckParams).toObject();
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        // A value that is not a text is kept as an empty text; its name can still be selected.
        const QString text = it.value().toString();
        externalCheckParams.insert(it.key(), text);
        logDebug(LogTag, this, QStringLiteral("Defined ExternalCheckParam: [%1:%2]").arg(it.key(), text));
    }
    // The empty entry sorts first, so that after start-up nothing is selected.
    if (!externalCheckParams.isEmpty())
        externalCheckParams.insert(QString(), QString());
}

bool FiscalOrvelPos::hasExternalCheckParams()
{
    return !externalCheckParams.isEmpty();
}

// Steps through the entries in key order and wraps round. With two configured parameters there are
// three entries, the empty one included, so the index runs 0, 1, 2, 0 and each round passes
// through "nothing selected".
void FiscalOrvelPos::switchExternalCheckParam()
{
    if (!hasExternalCheckParams())
        return;
    ++externalParamIndex;
    if (externalParamIndex >= externalCheckParams.size())
        externalParamIndex = 0;
}

QString FiscalOrvelPos::getExternalCheckParam()
{
    if (externalCheckParams.isEmpty())
        return QString();
    // Goes from index to key to text. An index past the end gives an empty key and thereby the
    // text of the empty entry, not an error.
    return externalCheckParams.value(externalCheckParams.keys().value(externalParamIndex));
}
