#pragma once

#include <QLibrary>
#include <QObject>
#include <QString>

#include "EBridgeReply.h"
#include "ModulePosTerminal.h"

class QTextCodec;

// The bank card terminal module ("plgPosTerminal"): drives the terminal
// through the vendor's eBridge library.
//
// Every operation becomes one XML request handed to the library's
// "PerformCardOperation" export; the library is loaded from the configured
// path ("EBridgeLib") for that operation only and unloaded after it, so a
// replaced library file takes effect at the next operation. The call runs on
// a thread of its own while the GUI thread keeps processing events (at most
// 100 ms per pass, 100 ms sleep between passes); the invokable returns when
// the operation is over and has been reported, and the QML then reads the
// outcome through the getters: getResult() true and getResultCode() 0 mean
// the card operation succeeded.
//
// One operation at a time: an operation asked for while another one runs or
// is being reported (a double click, a key repeat, also while the receipt is
// printed) is refused with sgnShowError and getResult() false, and never
// touches the library handle or the running operation's values.
//
// The library's C interface, as this module calls it:
//   int CheckStatus(const char* request, char** reply);    resolved, never called
//   int PerformCardOperation(const char* request, char** reply);
// request is the NUL-terminated request text in the local 8-bit encoding;
// reply is set to null before the call, and afterwards either stays null (no
// answer) or points to a NUL-terminated Windows-1251 XML text owned by the
// library and readable until the library is unloaded. The return value is
// not used.
class PosTerminalEBridge : public ModulePosTerminal
{
    Q_OBJECT
    Q_INTERFACES(Module)

public:
    static const QString LogTag; // "POS_EBRD"

    explicit PosTerminalEBridge(QObject* parent = nullptr);
    ~PosTerminalEBridge() override;

    // Module
    bool init(QJsonObject settings) override;
    void onClose() override;
    bool isSoftwareModule() override;

    // ModulePosTerminal
    Q_INVOKABLE QString getPluginName() override;
    Q_INVOKABLE bool getResult() override;
    Q_INVOKABLE int getResultCode() override;
    Q_INVOKABLE QString getRRN() override;
    Q_INVOKABLE QString getOriginalCode() override;
    Q_INVOKABLE bool isInitialized() override;
    Q_INVOKABLE void closeBankDay() override;
    Q_INVOKABLE void syncTerminal() override;
    Q_INVOKABLE void sale(double sum) override;
    Q_INVOKABLE void refund(double sum) override;
    Q_INVOKABLE void balance() override;
    Q_INVOKABLE void dayReport() override;
    Q_INVOKABLE void dayReportDetail() override;
    Q_INVOKABLE void reverseLast() override;
    Q_INVOKABLE void issuingCash(double sum) override;
    // The sum is not sent: a reversal names the operation by its code.
    Q_INVOKABLE void rollback(double sum, QString originalCode) override;
    Q_INVOKABLE void printCopy(int number) override;

    // The whole parsed reply of the last operation.
    const EBridgeReply& lastReply() const { return reply; }

    // Shown when an operation is asked for while another one runs.
    static QString busyText();
    // Shown when an operation is asked for with a sum that cannot be sent
    // (not a number, infinite, or too large for the amount in kopecks).
    static QString badSumText();

signals:
    void sgnShowError(QString text);
    void sgnShowReport(QString title, QString text);
    void sgnShowTooltip(QString text);
    void sgnPrintBankCheck(QString text) override;
    void sgnShowMessage(QString text); // declared for the QML; not emitted here

public slots:
    bool sltInProgress() override;

private:
    // What one operation's worker thread produces; copied into the module's
    // members on the GUI thread once the worker has ended.
    struct Outcome
    {
        bool result = false;
        QString error;
        bool replied = false; // a reply was parsed (else the old values stay)
        EBridgeReply reply;
    };

    // Runs one operation on a new thread, waits for it with the GUI alive,
    // then reports it. Refused while another operation runs.
    void runOperation(const QString& type, double sum, const QString& originalCode, const QString& rrn);
    // The worker's part: load, request, reply, unload.
    void executeInternalPosFunction(const QString& type, double sum, const QString& originalCode, const QString& rrn,
                                    Outcome* outcome);
    bool loadLibrary(QString* errorText);
    void unloadLibrary();
    bool parseReply(const char* data, EBridgeReply* parsed);
    // Turns the outcome into the signals the QML shows (GUI thread).
    void reportResult();

    bool initialized = false;
    QString libPath;
    bool printReceipt = false;
    bool showReport = false;
    QLibrary library; // touched only by the worker of the running operation
    QFunctionPointer checkStatus = nullptr;
    QFunctionPointer performCardOperation = nullptr;
    QTextCodec* replyCodec = nullptr;
    bool result = false;
    bool inProgress = false; // GUI thread only
    // GUI thread: from the start of an operation until its invokable
    // returns, the reporting (and the receipt's printing) included.
    bool operationRunning = false;
    EBridgeReply reply;
};
