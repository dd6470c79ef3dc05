#pragma once

#include <QLibrary>
#include <QMap>
#include <QObject>
#include <QString>

#include <atomic>

#include "Check.h"
#include "Module.h"
#include "RtpData.h"

// The QR payment module ("plgZarn"): takes request-to-pay payments and
// refunds through the OrvelZarnLib library.
//
// A payment is one call of the library's "execute" with a JSON request. It
// runs as a task on the global thread pool while the GUI thread keeps
// processing events (at most 100 ms per pass, 100 ms sleep between passes),
// so the QML can call interrupt() and setCncp() meanwhile; sale() and
// refund() return when the call has ended, and the QML reads the outcome
// through the getters. While the call runs, the library reports the QR code
// to show and progress texts through two call-backs on its own thread; the
// module draws the QR code there and the image and progress signals reach
// the QML queued, as do sgnShowError and sgnHideInformationWindow from the
// task. The query signals (sgnGetCheckContent, sgnGetNextCheckNumber,
// sgnPrintText) are emitted on the GUI thread only.
//
// One payment at a time: sale(), refund() or doTest() asked for while one of
// them runs is refused with sgnShowError and getResult() false.
//
// The library is loaded by the first call and stays loaded for the run. Its
// C interface (all texts UTF-8):
//   bool execute(const char* request, int requestLength, char* reply, int replyCapacity);
//   void getLastError(char* buffer, int capacity);
//   void registerShowQrCallback(void (*)(const char* text, int length));
//   void registerShowProgressText(void (*)(const char* text, int length));
//   void interrupt();
//   void setCncp(int cncp);
// A call-back length below 0 means the text runs to its NUL. The reply and
// the error text are read up to their NUL, and never beyond the buffer.
class ZarnLibIntegration : public Module
{
    Q_OBJECT

public:
    static const QString LogTag; // "ZARN_LIB"

    explicit ZarnLibIntegration(QObject* parent = nullptr);
    ~ZarnLibIntegration() override;

    // Module
    bool init(QJsonObject settings) override;
    bool isSoftwareModule() override;

    Q_INVOKABLE bool getResult();
    Q_INVOKABLE void resetResult();
    // A payment of sumToPay (0: the check's total) for the current check;
    // customersQrCode is the payer's scanned code, empty when the payer scans
    // ours.
    Q_INVOKABLE void sale(QString customersQrCode, double sumToPay);
    // A refund of oldSum of the payment oldUid made with check checkNumber.
    Q_INVOKABLE void refund(QString oldUid, QString checkNumber, double oldSum);
    Q_INVOKABLE void doTest();
    Q_INVOKABLE void interrupt();
    Q_INVOKABLE void setCncp(int cncp);
    Q_INVOKABLE QString getPaymentUid();
    Q_INVOKABLE QString getInvoiceId();
    Q_INVOKABLE int getCncp();
    Q_INVOKABLE double getTotalSum();
    Q_INVOKABLE bool isInitialized();
    Q_INVOKABLE bool isModeScanMobileQrCode();
    // Whether text is a request-to-pay link the payer may show: the same rule
    // by which the scanner routes a scan as a pay link (isPayLink of the
    // program-wide patterns).
    Q_INVOKABLE bool isPayLink(QString text);

    // The whole result of the last payment, and the last reply or error text.
    const RtpData& lastRtpData() const { return rtp; }
    QString getLastMessage() const { return lastMessage; }

    // Shown when a payment is asked for while another one runs.
    static QString busyText();

public slots:
    // True from the start of sale(), refund() or doTest() until it returns:
    // the scanner drops scans meanwhile (they would change the check being
    // paid), as it does while the bank terminal works.
    bool sltInProgress();

signals:
    void sgnShowError(QString text);
    void sgnSetQrCode(QString text);
    void sgnSetProgress(QString text);
    void sgnSetQrCodePixmap(QString data);
    void sgnSetProgressText(QString text);
    void sgnHideInformationWindow();
    int sgnGetNextCheckNumber();
    bool sgnPrintText(QString text);
    Orvel::Check sgnGetCheckContent();
    void sgnShowReport(QString title, QString text);
    QMap<QString, QString> sgnGetCashBoxParams(); // declared for the QML; not emitted

private:
    // What one library call produces; taken into the members on the GUI
    // thread once the task has ended.
    struct CallOutcome
    {
        bool result = false;
        QString lastMessage;
        RtpData rtp;
    };

    void clearPaymentData();
    // True (and the refusal shown) while a payment runs.
    bool refuseWhileBusy(const char* operation);
    // Runs callExecute as a task on the global pool and waits with the GUI
    // alive; then takes the outcome.
    void runTask();
    // Puts back the success of the payment that has just been reported.
    void keepSuccess();
    void callExecute(CallOutcome* outcome);
    bool loadLibrary();
    // Draws text as a QR code and announces text and image (any thread).
    void showQrCode(const QString& text);
    void showProgress(const QString& text);

    static void qrCallback(const char* text, int length);
    static void progressCallback(const char* text, int length);
    static std::atomic<ZarnLibIntegration*> instance;

    typedef bool (*ExecuteFn)(const char*, int, char*, int);
    typedef void (*GetLastErrorFn)(char*, int);
    typedef void (*TextCallbackFn)(const char*, int);
    typedef void (*RegisterCallbackFn)(TextCallbackFn);
    typedef void (*InterruptFn)();
    typedef void (*SetCncpFn)(int);

    ExecuteFn execute = nullptr;
    GetLastErrorFn getLastError = nullptr;
    RegisterCallbackFn registerShowQrCallback = nullptr;
    RegisterCallbackFn registerShowProgressText = nullptr;
    InterruptFn interruptFn = nullptr;
    SetCncpFn setCncpFn = nullptr;
    bool showReport = false;
    bool modeScanMobileQrCode = false;
    bool result = false;
    QString lastMessage;
    std::atomic<bool> inProgress{false}; // the library call runs (set by the task)
    // interrupt() came while a payment was still on its way to the library.
    std::atomic<bool> interruptRequested{false};
    bool initialized = false;
    QString integrationName;
    QString payerQrCode;
    QString libPath;
    QLibrary library;
    std::atomic<bool> libraryLoaded{false}; // set after the exports are resolved
    Orvel::Check check;
    RtpData rtp;
    double paymentSum = 0;
    bool operationRunning = false; // GUI thread: sale, refund or doTest runs
};
