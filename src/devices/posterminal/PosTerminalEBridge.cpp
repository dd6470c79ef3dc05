#include "PosTerminalEBridge.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonValue>
#include <QTextCodec>
#include <QThread>

#include "EBridgeProtocol.h"
#include "VendorLibraryPath.h"
#include "orveldebug.h"

namespace {

extern "C" {
// Must match the library's exported function: the symbol is resolved as an untyped pointer, and
// the cast to this type checks nothing.
typedef int (*PerformCardOperationFn)(const char* request, char** reply);
}

const QString NoLibraryText = QStringLiteral("Ошибка инициализии библиотеки eBridge");
const QString NoReplyText = QStringLiteral("Ошибка исполнения - отсутствует ответ");
// A reply without a valid code and without a text of its own.
const QString BadReplyText = QStringLiteral("Ошибка исполнения - неверный ответ терминала");

} // namespace

const QString PosTerminalEBridge::LogTag = QStringLiteral("POS_EBRD");

PosTerminalEBridge::PosTerminalEBridge(QObject* parent) : ModulePosTerminal(parent)
{
    // Replaces the default of -1, so getResultCode() gives 0 until a first reply has arrived.
    reply.resultCode = 0;
}

PosTerminalEBridge::~PosTerminalEBridge() = default;

QString PosTerminalEBridge::busyText()
{
    return QStringLiteral("Операция банковского терминала уже выполняется. Дождитесь её окончания.");
}

QString PosTerminalEBridge::badSumText()
{
    return QStringLiteral("Недопустимая сумма операции банковского терминала");
}

bool PosTerminalEBridge::init(QJsonObject section)
{
    // Looked up before the early return below, so it does not depend on the section. Qt owns the
    // codec; it must not be deleted here.
    replyCodec = QTextCodec::codecForName("Windows-1251");
    if (!replyCodec)
        logWarning(LogTag, this, QStringLiteral("Windows-1251 codec is not available"));
    // No section counts as success but leaves initialized false, so callers need isInitialized()
    // to tell this from a configured terminal.
    if (section.isEmpty()) {
        logInfo(LogTag, this, QStringLiteral("Skip configuration"));
        return true;
    }
    const QString configured = section.value(QStringLiteral("EBridgeLib")).toString();
    libPath = resolveVendorLibraryPath(configured);
    // Only the file's presence is tested here. Whether it loads and has the needed functions shows
    // at the first operation.
    if (libPath.isEmpty() || !QFileInfo(libPath).isFile()) {
        error = QStringLiteral("Неверная конфигурация пути библиотеки eBridge: ") + libPath;
        logWarning(LogTag, this, QStringLiteral("Wrong eBridge lib configuration %1").arg(libPath));
        return false;
    }
    printReceipt = section.value(QStringLiteral("Print")).toBool(false);
    showReport = section.value(QStringLiteral("ShowReport")).toBool(false);
    logDebug(LogTag, this,
             QStringLiteral("Path of EBridgeLib:[%1],  Print on cashdesk printer:[%2]  ShowReport:[%3]")
                 .arg(libPath)
                 .arg(int(printReceipt))
                 .arg(int(showReport)));
    initialized = true;
    return true;
}

void PosTerminalEBridge::onClose()
{
    logDebug(LogTag, this, QStringLiteral("onClose"));
}

bool PosTerminalEBridge::isSoftwareModule()
{
    return false;
}

QString PosTerminalEBridge::getPluginName()
{
    return QStringLiteral("plgPosTerminal");
}

bool PosTerminalEBridge::getResult()
{
    return result;
}

int PosTerminalEBridge::getResultCode()
{
    return reply.resultCode;
}

QString PosTerminalEBridge::getRRN()
{
    return reply.rrn;
}

QString PosTerminalEBridge::getOriginalCode()
{
    return reply.originalCode;
}

bool PosTerminalEBridge::isInitialized()
{
    return initialized;
}

bool PosTerminalEBridge::sltInProgress()
{
    return inProgress;
}

void PosTerminalEBridge::closeBankDay()
{
    // The negative sum makes buildRequest() leave out currency and amount; the other operations
    // without an amount pass -1 for the same reason.
    runOperation(EBridge::OpCloseDay, -1, QString(), QString());
}

void PosTerminalEBridge::syncTerminal()
{
    runOperation(EBridge::OpSync, -1, QString(), QString());
}

void PosTerminalEBridge::sale(double sum)
{
    // A sum of 0 is still sent, as amount 0, because only negative sums are left out.
    runOperation(EBridge::OpSale, sum, QString(), QString());
}

void PosTerminalEBridge::refund(double sum)
{
    // The code is not empty, so the request carries an OriginalCode element; an empty text would
    // drop it.
    runOperation(EBridge::OpReturn, sum, QStringLiteral("000000000000"), QString());
}

void PosTerminalEBridge::balance()
{
    runOperation(EBridge::OpBalance, -1, QString(), QString());
}

void PosTerminalEBridge::dayReport()
{
    runOperation(EBridge::OpDayReport, -1, QString(), QString());
}

void PosTerminalEBridge::dayReportDetail()
{
    // The 1 is a switch, not money: for a day report buildRequest() sends no amount and adds the
    // DetailReport element when the sum equals 1.
    runOperation(EBridge::OpDayReport, 1, QString(), QString());
}

void PosTerminalEBridge::reverseLast()
{
    runOperation(EBridge::OpReverseLast, -1, QString(), QString());
}

void PosTerminalEBridge::issuingCash(double sum)
{
    runOperation(EBridge::OpCash, sum, QString(), QString());
}

void PosTerminalEBridge::rollback(double sum, QString originalCode)
{
    // The request identifies the operation by originalCode alone; no amount is sent.
    Q_UNUSED(sum)
    runOperation(EBridge::OpReversal, -1, originalCode, QString());
}

void PosTerminalEBridge::printCopy(int number)
{
    // The receipt number travels in the OriginalCode element: printCopy(15) sends 15 there.
    runOperation(EBridge::OpCopyReceipt, -1, QString::number(number), QString());
}

void PosTerminalEBridge::runOperation(const QString& type, double sum, const QString& originalCode, const QString& rrn)
{
    if (operationRunning) {
        // Reached from the event processing of the running operation, or
        // from the fiscal model's wait while its receipt prints. The caller
        // must not read the running operation's values as its own outcome:
        // it sees a failure with the reason. The running operation puts its
        // own outcome back before it returns.
        logWarning(LogTag, this, QStringLiteral("Operation %1 refused: another operation is running").arg(type));
        result = false;
        error = busyText();
        emit sgnShowError(error);
        return;
    }
    if (!EBridge::isSendableSum(sum)) {
        // Its amount in kopecks has no integer value; nothing is sent.
        logWarning(LogTag, this, QStringLiteral("Operation %1 refused: the sum %2 cannot be sent").arg(type).arg(sum));
        result = false;
        error = badSumText();
        emit sgnShowError(error);
        return;
    }
    operationRunning = true;
    inProgress = true;

    Outcome outcome;
    QThread* thread = new QThread();
    connect(
        thread, &QThread::started, thread,
        [this, thread, type, sum, originalCode, rrn, &outcome] {
            executeInternalPosFunction(type, sum, originalCode, rrn, &outcome);
            thread->quit();
        },
        Qt::DirectConnection);
    thread->start(QThread::InheritPriority);
    while (thread->isRunning()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(100);
    }
    thread->wait();
    delete thread;

    result = outcome.result;
    error = outcome.error;
    if (outcome.replied)
        reply = outcome.reply;
    inProgress = false;
    reportResult();
    // A call refused during the reporting has cleared these for its caller.
    result = outcome.result;
    error = outcome.error;
    operationRunning = false;
}

// Runs in the worker thread. It emits no signals and hands its outcome back through the pointer
// alone, leaving result, error and reply to the calling thread.
void PosTerminalEBridge::executeInternalPosFunction(const QString& type, double sum, const QString& originalCode,
                                                    const QString& rrn, Outcome* outcome)
{
    outcome->result = false;
    if (!loadLibrary(&outcome->error)) {
        // The user gets one text for every load failure; the particular reason is in the log.
        outcome->error = NoLibraryText;
    } else {
        // Kept in a named variable so that the pointer passed to the library stays valid during
        // the call.
        const QByteArray request = EBridge::buildRequest(type, sum, originalCode, rrn).toLocal8Bit();
        char* replyData = nullptr;
        reinterpret_cast<PerformCardOperationFn>(performCardOperation)(request.constData(), &replyData);
        if (!replyData) {
            outcome->error = NoReplyText;
        } else {
            // Parsed while the library is loaded: the reply text is its memory.
            outcome->replied = true;
            // True means a valid code, not an approval: a ResultCode of 5 gives true here, and
            // getResultCode() then returns 5. Callers have to look at both.
            outcome->result = parseReply(replyData, &outcome->reply);
            if (!outcome->result)
                outcome->error = outcome->reply.resultText.isEmpty() ? BadReplyText : outcome->reply.resultText;
        }
    }
    // loadLibrary() may already have unloaded it after a missing symbol, hence the test.
    if (library.isLoaded())
        unloadLibrary();
    logDebug(LogTag, this,
             QStringLiteral("executeInternalPosFunction [%1] %2").arg(int(outcome->result)).arg(outcome->error));
}

bool PosTerminalEBridge::loadLibrary(QString* errorText)
{
    errorText->clear();
    checkStatus = nullptr;
    performCardOperation = nullptr;
    // isLibrary() judges by the file name's suffix, not by the content; load() finds out the rest.
    if (!QLibrary::isLibrary(libPath)) {
        logWarning(LogTag, this, QStringLiteral("Not a library file: %1").arg(libPath));
        return false;
    }
    library.setFileName(libPath);
    if (!library.load()) {
        logWarning(LogTag, this, QStringLiteral("Error loading library [%1] %2").arg(libPath, library.errorString()));
        return false;
    }
    checkStatus = library.resolve("CheckStatus");
    performCardOperation = library.resolve("PerformCardOperation");
    if (!checkStatus || !performCardOperation) {
        logWarning(LogTag, this, QStringLiteral("Library [%1] lacks CheckStatus or PerformCardOperation").arg(libPath));
        unloadLibrary();
        return false;
    }
    return true;
}

void PosTerminalEBridge::unloadLibrary()
{
    // The addresses lie inside the library and must not be used once it is unloaded.
    checkStatus = nullptr;
    performCardOperation = nullptr;
    library.unload();
}

bool PosTerminalEBridge::parseReply(const char* data, EBridgeReply* parsed)
{
    const QByteArray bytes(data); // up to the terminating NUL
    // Without the codec the reply is read in the system's local encoding.
    const QString text = replyCodec ? replyCodec->toUnicode(bytes) : QString::fromLocal8Bit(bytes);
    logInfo(LogTag, this, text);
    return EBridge::parseReplyText(text, parsed);
}

// Picks the signals from the result, the code and the receipt text. Code 0 with a receipt and both
// settings on gives tooltip, print, then report; code 5 with neither text nor receipt gives just
// the error "Выполнено с ошибкой 5".
void PosTerminalEBridge::reportResult()
{
    if (!result) {
        emit sgnShowError(error);
        return;
    }
    QString text = reply.resultText;
    if (text.isEmpty())
        text = reply.resultCode != 0 ? QStringLiteral("Выполнено с ошибкой %1").arg(reply.resultCode)
                                     : QStringLiteral("Выполнено успешно");
    if (reply.chequeText.isEmpty()) {
        if (reply.resultCode != 0)
            emit sgnShowError(text);
        else
            emit sgnShowReport(QString(), text);
        return;
    }
    if (printReceipt) {
        emit sgnShowTooltip(text);
        emit sgnPrintBankCheck(reply.chequeText);
    }
    if (showReport)
        emit sgnShowReport(text, reply.chequeText);
    // A declined operation prints its receipt like any other, but the
    // cashier must see the refusal whatever the receipt settings are.
    if (reply.resultCode != 0)
        emit sgnShowError(text);
}
