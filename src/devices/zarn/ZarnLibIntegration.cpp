/*
 * Takes a payment or refund by QR code through one blocking call into a native library, made on a
 * pool thread while the GUI thread keeps handling events. sale() and refund() set the members that
 * describe the request, runTask() lets callExecute() fill a local outcome, and that outcome enters
 * the members only after the task has ended. interrupt() and setCncp() come in from the events
 * handled meanwhile and are gated by atomic flags. The library's call-backs find the module
 * through one static pointer, which init() sets along with the library path, so init() has to come
 * first.
 */
#include "ZarnLibIntegration.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "OrvelPatterns.h"
#include "QrCodeImage.h"
#include "VendorLibraryPath.h"
#include "ZarnProtocol.h"
#include "orveldebug.h"

namespace {

const QString NoLibraryText = QStringLiteral("Невозможно подключить библиотеку OrvelZarnLib");
// Shown when execute reported success but its reply could not be parsed; the operation then counts
// as failed.
const QString BadReplyText = QStringLiteral("Ошибка распознавания ответа библиотеки OrvelZarnLib");
// The library refused without saying why.
const QString NoErrorText = QStringLiteral("Ошибка выполнения операции OrvelZarnLib");
const QString NoQrImageText = QStringLiteral("Невозможно построить изображение QR кода");

// The built-in sample reply of doTest().
const char* const SampleReply = R"({"invoiceDate":"2026-07-24T05:59:35.710Z",)"
                                R"("invoiceId":"RTP7Q2K9X4M1N8B3V6C5Z0L2J7H4G9",)"
                                R"("paymentUid":"PUID3K8M2N7Q1W6E4R9T5Y0U3I8O2P7A6S1",)"
                                R"("totalSum":2.34,"cncp":12345})";

// Copies the library's text into a QString, so nothing refers to the library's memory once the
// call-back has returned. A null pointer gives an empty text whatever the length says.
QString callbackText(const char* text, int length)
{
    if (!text)
        return QString();
    // The length counts bytes, not characters: a Cyrillic word of two letters arrives with length
    // 4. Length 0 gives an empty text.
    return length < 0 ? QString::fromUtf8(text) : QString::fromUtf8(text, length);
}

} // namespace

const QString ZarnLibIntegration::LogTag = QStringLiteral("ZARN_LIB");
// The call-backs are plain C functions without a context argument, so this pointer is their only
// way to the module. It is atomic because the library's thread reads it while init() and the
// destructor write it on another.
std::atomic<ZarnLibIntegration*> ZarnLibIntegration::instance{nullptr};

ZarnLibIntegration::ZarnLibIntegration(QObject* parent) : Module(parent) {}

ZarnLibIntegration::~ZarnLibIntegration()
{
    ZarnLibIntegration* self = this;
    // Clears the pointer only if it still names this object: when a second module has run init()
    // since, its registration stays. compare_exchange_strong needs an lvalue to compare with,
    // hence the local copy of this.
    instance.compare_exchange_strong(self, nullptr);
}

QString ZarnLibIntegration::busyText()
{
    return QStringLiteral("Оплата по QR коду уже выполняется. Дождитесь её окончания.");
}

// An empty section is accepted as "not configured": the result is true, but initialized keeps its
// value, so callers have to ask isInitialized() before offering QR payments. A wrong path or an
// empty integration name fails with the reason in error.
bool ZarnLibIntegration::init(QJsonObject section)
{
    instance.store(this);
    clearPaymentData();
    if (section.isEmpty()) {
        logInfo(LogTag, this, QStringLiteral("Skip configuration"));
        return true;
    }
    libPath =
        resolveVendorLibraryPath(section.value(QStringLiteral("LibPath")).toString(QStringLiteral("OrvelZarnLib.dll")));
    // Only the existence of the file is checked here. The library itself is loaded by the first
    // payment, so a file that cannot be loaded shows up only then.
    if (libPath.isEmpty() || !QFileInfo(libPath).isFile()) {
        error = QStringLiteral("Неверная конфигурация пути библиотеки OrvelZarn: ") + libPath;
        logWarning(LogTag, this, QStringLiteral("Wrong OrvelZarn lib configuration %1").arg(libPath));
        return false;
    }
    logDebug(LogTag, this, QStringLiteral("Path of OrvelZarnLib: [%1]").arg(libPath));
    integrationName = section.value(QStringLiteral("IntegrationName")).toString(QStringLiteral("OVZARN"));
    if (integrationName.isEmpty()) {
        error = QStringLiteral("Неверно указано название интеграции");
        logWarning(LogTag, this, QStringLiteral("Wrong OrvelZarn IntegrationName %1").arg(integrationName));
        return false;
    }
    logDebug(LogTag, this, QStringLiteral("IntegrationName: [%1]").arg(integrationName));
    modeScanMobileQrCode = section.value(QStringLiteral("ModeScanMobileQrCode")).toBool(false);
    logDebug(LogTag, this, QStringLiteral("Mode Scan Mobile Qr Code: [%1]").arg(int(modeScanMobileQrCode)));
    showReport = section.value(QStringLiteral("ShowReport")).toBool(false);
    // Set last, after the path and the integration name have passed their checks.
    initialized = true;
    return true;
}

bool ZarnLibIntegration::isSoftwareModule()
{
    return false;
}

// Brings back the state before a payment. paymentSum is left alone, because sale() and refund()
// assign it right after this call.
void ZarnLibIntegration::clearPaymentData()
{
    result = false;
    lastMessage.clear();
    check = Orvel::Check(QJsonObject());
    rtp.reset();
    payerQrCode.clear();
    // An interrupt meant for an earlier payment must not stop the next one before its library
    // call.
    interruptRequested = false;
}

bool ZarnLibIntegration::getResult()
{
    return result;
}

void ZarnLibIntegration::resetResult()
{
    result = false;
}

// This getter and the three below read the reply taken by the last operation. After a failed one
// they give the defaults, an empty text or 0, because the outcome's reply is filled only by a
// successful parse.
QString ZarnLibIntegration::getPaymentUid()
{
    return rtp.paymentUid;
}

QString ZarnLibIntegration::getInvoiceId()
{
    return rtp.invoiceId;
}

int ZarnLibIntegration::getCncp()
{
    return rtp.cncp;
}

double ZarnLibIntegration::getTotalSum()
{
    return rtp.totalSum;
}

bool ZarnLibIntegration::isInitialized()
{
    return initialized;
}

bool ZarnLibIntegration::isModeScanMobileQrCode()
{
    return modeScanMobileQrCode;
}

bool ZarnLibIntegration::isPayLink(QString text)
{
    // The leading :: is needed: without it the name would resolve to this member and the call
    // would recurse without end.
    return ::isPayLink(text);
}

bool ZarnLibIntegration::sltInProgress()
{
    // operationRunning rather than inProgress: the latter covers only the pool task, while a sale
    // also asks for the check and its number before the task and prints the receipt after it.
    return operationRunning;
}

// Has to be the first step of an operation, ahead of clearPaymentData(); otherwise a refused
// second call would wipe the request the running one is still using.
bool ZarnLibIntegration::refuseWhileBusy(const char* operation)
{
    if (!operationRunning)
        return false;
    // Reached from the event processing of the running payment. The caller
    // must not take the running payment's values for its own outcome.
    logWarning(LogTag, this,
               QStringLiteral("%1 refused: another payment is running").arg(QString::fromLatin1(operation)));
    result = false;
    emit sgnShowError(busyText());
    return true;
}

namespace {

// Marks a payment as running for the lifetime of the guard.
class RunningFlag
{
public:
    explicit RunningFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    // Clears the flag on each way out of the operation, early returns included. Without that, one
    // refused check would block later payments for the rest of the run.
    ~RunningFlag() { m_flag = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& m_flag;
};

} // namespace

// Collects the check and its number through signals, runs the library call and prints the receipt.
// Each early return leaves result false, as clearPaymentData() set it.
void ZarnLibIntegration::sale(QString customersQrCode, double sumToPay)
{
    if (refuseWhileBusy("sale"))
        return;
    // Raised before the first signal, since a receiver may process events and let a second tap in.
    RunningFlag running(operationRunning);
    clearPaymentData();
    paymentSum = sumToPay;
    payerQrCode = customersQrCode;
    if (!customersQrCode.isEmpty()) {
        emit sgnSetProgressText(QStringLiteral("Отсканирован QR код покупателя."));
        showQrCode(customersQrCode);
    } else {
        emit sgnSetProgressText(QStringLiteral("Создается QR код для сканирования покупателем..."));
    }
    check = emit sgnGetCheckContent();
    // With sumToPay 0 and a check total of 2.34 the payment is for 2.34. A sum given by the caller
    // stands, even if it differs from the total. If the sum is still 0 after this, there is
    // nothing to pay and the sale is refused.
    if (paymentSum == 0)
        paymentSum = check.TotalSum;
    if (paymentSum == 0 || check.StatusFlag != Orvel::Document::StatusOpen) {
        emit sgnShowError(QStringLiteral("Имеющийся чек не может быть оплачен"));
        return;
    }
    const int next = emit sgnGetNextCheckNumber();
    if (next <= 0) {
        emit sgnShowError(QStringLiteral("Невозможно установить номер следующего кассового документа."));
        return;
    }
    // The number goes into the module's own copy of the check, from which both the request and the
    // receipt take it.
    check.Number = QString::number(next);
    runTask();
    if (result) {
        const QString text = Zarn::saleReceiptText(check.Number, rtp);
        emit sgnPrintText(text);
        if (showReport)
            emit sgnShowReport(QStringLiteral("Успешно завершено"), text);
        keepSuccess();
    }
}

// No check is fetched for a refund: the request is built from a cleared check that carries just
// the number, the refund mark and the UID of the old payment. Signature is the field
// buildRequest() sends as "paymentUid".
void ZarnLibIntegration::refund(QString oldUid, QString checkNumber, double oldSum)
{
    if (refuseWhileBusy("refund"))
        return;
    RunningFlag running(operationRunning);
    clearPaymentData();
    paymentSum = oldSum;
    check.Number = checkNumber;
    check.Refund = true;
    check.Signature = oldUid;
    runTask();
    if (result) {
        const QString text = Zarn::refundReceiptText(check.Number, rtp, paymentSum);
        emit sgnPrintText(text);
        if (showReport)
            emit sgnShowReport(QStringLiteral("Возврат произведен успешно"), text);
        keepSuccess();
    }
}

void ZarnLibIntegration::keepSuccess()
{
    // The receipt is printed while the fiscal model waits for its service
    // with events processed: a second tap refused meanwhile, or the payment
    // form's resetResult() before it, has cleared the result of a payment
    // that went through. Its caller must still read it as a success.
    result = true;
}

// Exercises parsing, printing and QR drawing with the built-in reply. The library is not called
// and result stays false, so a test cannot be read as a payment; the getters do return the
// sample's values afterwards.
void ZarnLibIntegration::doTest()
{
    if (refuseWhileBusy("doTest"))
        return;
    RunningFlag running(operationRunning);
    clearPaymentData();
    QString logError;
    if (!Zarn::parseReply(QString::fromUtf8(SampleReply), &rtp, &logError)) {
        logInfo(LogTag, this, QStringLiteral("ERROR_1"));
        return;
    }
    logInfo(LogTag, this, QStringLiteral("Answer parsed ok"));
    const QString text = Zarn::saleReceiptText(check.Number, rtp);
    logDebug(LogTag, this, text);
    const bool printed = emit sgnPrintText(text);
    showQrCode(QStringLiteral("12345"));
    logDebug(LogTag, this, QStringLiteral("Check promt result: %1").arg(int(printed)));
}

void ZarnLibIntegration::interrupt()
{
    logInfo(LogTag, this, QStringLiteral("Interrupt"));
    // The QR window is open before the library call starts (the next
    // document number is asked for, the task is starting) and closes when
    // the cashier interrupts: a payment not in the library yet must not
    // start after that.
    if (operationRunning)
        interruptRequested = true;
    // The acquire load pairs with the release store in loadLibrary(): once the flag reads true,
    // interruptFn is visible to this thread as well.
    if (inProgress.load() && libraryLoaded.load(std::memory_order_acquire))
        interruptFn();
}

// Passes the payer's code on only while the task runs and the exports are resolved; at other times
// the code is dropped with a log line and not kept for later.
void ZarnLibIntegration::setCncp(int cncp)
{
    if (inProgress.load() && libraryLoaded.load(std::memory_order_acquire)) {
        setCncpFn(cncp);
        logInfo(LogTag, this, QStringLiteral("SetCncp ") + QString::number(cncp));
    } else {
        logInfo(LogTag, this, QStringLiteral("SetCncp skip, lib is not in progress"));
    }
}

void ZarnLibIntegration::runTask()
{
    // Lives on this stack and is filled by the task through a reference, so runTask() must not
    // return before the task has finished.
    CallOutcome outcome;
    QFuture<void> task = QtConcurrent::run(QThreadPool::globalInstance(), [this, &outcome] {
        inProgress = true;
        callExecute(&outcome);
        emit sgnHideInformationWindow();
        inProgress = false;
    });
    while (!task.isFinished()) {
        // Handling events here lets interrupt() and setCncp() through while the library blocks the
        // pool thread. It also lets further taps through, which is why the operations check
        // refuseWhileBusy().
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(100);
    }
    task.waitForFinished();
    // Deliver what the task and the library's thread queued (QR picture,
    // progress, error, hiding the information window) before the outcome is
    // reported, so that the QML sees them in the order they happened.
    QCoreApplication::processEvents();
    // The members are written here, on the GUI thread and after the task, so the getters need no
    // lock.
    result = outcome.result;
    lastMessage = outcome.lastMessage;
    rtp = outcome.rtp;
}

// Runs on a pool thread. It reads check, paymentSum and payerQrCode without a lock: they are set
// before the task starts, and another sale, refund or test is refused until it ends. Results go
// into outcome, not into the members.
void ZarnLibIntegration::callExecute(CallOutcome* outcome)
{
    if (!loadLibrary()) {
        outcome->lastMessage = NoLibraryText;
        emit sgnShowError(outcome->lastMessage);
        return;
    }
    // Checked after loading, because the first load takes time in which the cashier may give up.
    // The outcome then stays a failure with an empty message, and no error is shown.
    if (interruptRequested.load()) {
        logInfo(LogTag, this, QStringLiteral("Interrupted before the library call"));
        return;
    }
    QJsonObject request = Zarn::buildRequest(check, paymentSum, payerQrCode);
    request.insert(QStringLiteral("integration"), integrationName);
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Indented);

    // Filled with zeros, so a reply shorter than the buffer ends at a NUL even if the library
    // writes none.
    QByteArray buffer(Zarn::BufferCapacity, '\0');
    outcome->result = execute(body.constData(), int(body.size()), buffer.data(), Zarn::BufferCapacity);
    if (outcome->result) {
        const QString text = Zarn::bufferText(buffer.constData(), Zarn::BufferCapacity);
        QString logError;
        if (Zarn::parseReply(text, &outcome->rtp, &logError)) {
            logInfo(LogTag, this, QStringLiteral("OK, executed result is:\n%1]").arg(text));
            outcome->lastMessage = text;
        } else {
            logCritical(LogTag, this, logError);
            outcome->lastMessage = BadReplyText;
            // A reply that cannot be read turns the library's success into a failure: without its
            // UIDs there is nothing to put on the receipt or to refund by.
            outcome->result = false;
            emit sgnShowError(outcome->lastMessage);
        }
        return;
    }
    // The same buffer is used again; clearing it keeps remains of a reply from being read as the
    // error text.
    buffer.fill('\0');
    getLastError(buffer.data(), Zarn::BufferCapacity);
    const QString errorText = Zarn::bufferText(buffer.constData(), Zarn::BufferCapacity);
    outcome->lastMessage = errorText;
    // The general text replaces an empty one only on the screen; lastMessage keeps the empty text.
    emit sgnShowError(errorText.isEmpty() ? NoErrorText : errorText);
    logCritical(LogTag, this, QStringLiteral("executed result [%1], last error is:\n%2]").arg(0).arg(errorText));
}

// Called on the pool thread by each payment and does its work once. libraryLoaded is set only
// after all six exports are found, so a failure at any step makes the next payment go through the
// steps again.
bool ZarnLibIntegration::loadLibrary()
{
    if (libraryLoaded.load(std::memory_order_acquire)) {
        logWarning(LogTag, this, QStringLiteral("Library Already initialized and loaded"));
        return true;
    }
    QCoreApplication::addLibraryPath(QFileInfo(libPath).absolutePath());
    // Looks only at the suffix of the file name; whether the content can be loaded is found out by
    // load() below.
    if (!QLibrary::isLibrary(libPath)) {
        logWarning(LogTag, this, QStringLiteral("Error: File [%1] is not correct OrvelZarnLib").arg(libPath));
        return false;
    }
    library.setFileName(libPath);
    if (!library.load()) {
        logWarning(LogTag, this, QStringLiteral("Error loading library [%1] %2").arg(libPath, library.errorString()));
        return false;
    }
    // Nothing checks the signature behind a resolved name, so the typedefs in the header must
    // match the library's interface exactly.
    execute = reinterpret_cast<ExecuteFn>(library.resolve("execute"));
    if (!execute) {
        logWarning(LogTag, this, QStringLiteral("Error binding execute function to library - function not resolved"));
        return false;
    }
    getLastError = reinterpret_cast<GetLastErrorFn>(library.resolve("getLastError"));
    if (!getLastError) {
        logWarning(
            LogTag, this,
            QStringLiteral("Error binding fn_orvelzarnlib_getLastError function to library - function not resolved"));
        return false;
    }
    registerShowQrCallback = reinterpret_cast<RegisterCallbackFn>(library.resolve("registerShowQrCallback"));
    if (!registerShowQrCallback) {
        logWarning(
            LogTag, this,
            QStringLiteral("Error binding fn_register_show_qr_callback function to library - function not resolved"));
        return false;
    }
    registerShowQrCallback(&ZarnLibIntegration::qrCallback);
    registerShowProgressText = reinterpret_cast<RegisterCallbackFn>(library.resolve("registerShowProgressText"));
    if (!registerShowProgressText) {
        logWarning(
            LogTag, this,
            QStringLiteral("Error binding fn_register_progress_callback function to library - function not resolved"));
        return false;
    }
    registerShowProgressText(&ZarnLibIntegration::progressCallback);
    interruptFn = reinterpret_cast<InterruptFn>(library.resolve("interrupt"));
    if (!interruptFn) {
        logWarning(LogTag, this, QStringLiteral("Error binding interrupt function to library - function not resolved"));
        return false;
    }
    setCncpFn = reinterpret_cast<SetCncpFn>(library.resolve("setCncp"));
    if (!setCncpFn) {
        logWarning(LogTag, this, QStringLiteral("Error binding setCncp function to library - function not resolved"));
        return false;
    }
    // Stored last and with release order, so a thread that sees true also sees the function
    // pointers assigned above.
    libraryLoaded.store(true, std::memory_order_release);
    return true;
}

// Serves both sides: sale() calls it with the payer's code on the GUI thread, qrCallback() with
// the library's code on the library's thread. It touches no member data, only signals.
void ZarnLibIntegration::showQrCode(const QString& text)
{
    QString reason;
    const QImage image = QrCodeImage::draw(text, &reason);
    if (image.isNull()) {
        logCritical(LogTag, this,
                    QStringLiteral("QR code of %1 characters cannot be drawn: %2").arg(text.size()).arg(reason));
        emit sgnShowError(NoQrImageText);
    }
    // Sent even when drawing failed: the image is then the bare data URL prefix, which replaces
    // the picture of an earlier payment.
    emit sgnSetQrCode(text);
    emit sgnSetQrCodePixmap(QrCodeImage::toDataUrl(image));
}

void ZarnLibIntegration::showProgress(const QString& text)
{
    emit sgnSetProgress(text);
}

// The call-backs run on the library's thread, inside its stack: nothing may
// escape from them.
void ZarnLibIntegration::qrCallback(const char* text, int length)
{
    try {
        const QString qr = callbackText(text, length);
        qDebug().noquote() << "Received QR from library by callback:" << qr;
        // Null once the module has been destroyed; the text is then logged and dropped.
        if (ZarnLibIntegration* module = instance.load())
            module->showQrCode(qr);
    } catch (...) {
        qCritical("QR call-back failed");
    }
}

void ZarnLibIntegration::progressCallback(const char* text, int length)
{
    try {
        const QString progress = callbackText(text, length);
        qDebug().noquote() << "Received progress from library by callback:" << progress;
        if (ZarnLibIntegration* module = instance.load())
            module->showProgress(progress);
    } catch (...) {
        qCritical("Progress call-back failed");
    }
}
