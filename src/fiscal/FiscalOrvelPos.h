#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "ModuleFiscal.h"

class FiscalOrvelPosHttp;

namespace Orvel {
class Document;
}

// The fiscal driver of the software cash register OrvelPOS: a local HTTP
// service that registers the fiscal documents, keeps the shift counters and
// owns the receipt printer and the cash drawer. Every operation is one or a
// few POST exchanges of JSON objects with the service ("/" + method); the
// service hands out a session key ("OrvelKey") that goes back with every
// request.
//
// All calls are synchronous for the caller: each request is sent exactly once
// (see FiscalOrvelPosHttp; the one exception is a request the service refused
// with status 1, which it did not carry out: it goes once more after a new
// initialisation, see sendRequest) and waits for its reply in a nested event
// loop that sleeps until something happens (timers, device input and the QML
// stay live); the wait ends at the latest after the transfer time-out
// ("TransferTimeout" in milliseconds in "OrvelPK"), which counts as no answer
// (1000).
class FiscalOrvelPos : public ModuleFiscal
{
    Q_OBJECT
    Q_INTERFACES(ModuleFiscal Module)

public:
    // Statuses of sendRequest() that callers test for.
    static constexpr int StatusOk = 0;
    static constexpr int StatusOtherProcess = 1;
    static constexpr int StatusNoConnection = 1000;

    // Default time limit of one exchange: long enough for the service to
    // print a long report or control tape before it answers.
    static constexpr int DefaultTransferTimeoutMs = 120000;

    explicit FiscalOrvelPos(QObject* parent = nullptr);
    ~FiscalOrvelPos() override;

    // Module
    bool init(QJsonObject settings) override;
    void start() override;
    bool isReady() override;
    void onClose() override;

    // ModuleFiscal
    int getLastDocNumber() override;
    bool setCashierName(const QString& name) override;
    QString getSerialId() override;
    QString getRegisterId() override;
    QString getModel() override;
    QDateTime getCurrentDateTime() override;
    QStringList getExtraReports() override;
    void makeReport(int index) override;
    QString reservedText() override;
    void reservedOperation1() override;
    bool openShift() override;
    bool closeShift(QJsonObject& reply) override;
    bool xReport() override;
    bool xReportScreen(QString& text) override;
    bool getRegistrationTextInfo(QString& text) override;
    bool controlTape() override;
    bool markMode() override;
    double getCashIn() override;
    void reservedOperation2() override;
    void reservedOperation3() override;
    void openBox() override;
    void reservedOperation4() override;
    bool printCopy(int number) override;
    bool printCopyZ(int number) override;
    bool printLast() override;
    bool moneyOrder(Orvel::MoneyOrder& document) override;
    bool issuingCash(Orvel::IssuingCash& document) override;
    bool rollback(Orvel::Cancellation& document, bool noPrint, bool elCheckPrintCloudUrl) override;
    bool check(Orvel::Check& check) override;
    bool cancellation(Orvel::Check& check) override;
    bool reservedFlag1() override;
    bool reservedFlag2() override;
    bool printText(const QString& text) override;
    void switchPaymOther() override;
    void setPaymOtherTo(const QString& name) override;
    bool getLastDocNumbers(int& lastSale, int& lastRollback) override;
    bool hasExternalCheckParams() override;
    void switchExternalCheckParam() override;
    QString getExternalCheckParam() override;
    RequestOutcome lastRequestOutcome() override { return requestOutcome; }
    // "info": refreshes the device information and gives its "DocNumber".
    bool readNextDocNumber(int& next) override;

    // The exchange with the service: POSTs `request` (with "OrvelKey" added
    // to it) to "/" + method and returns the reply's status: 0 success, 1 the
    // service refused the session key (it was restarted or taken over by
    // another process), 1000 no (usable) answer, anything else a failure
    // reported by the service. The error text tells why; lastReply() holds
    // the reply object.
    //
    // A request refused with status 1 was not carried out, so the driver
    // initialises the service again once ("init", then "open" for the
    // current cashier) and sends the same request once more; the result is
    // that of the repeat. When the renewal fails, the refusal stands (status
    // 1, its error text and reply) and nothing is repeated.
    int sendRequest(const QString& method, QJsonObject& request);
    // Takes the "OrvelPK" settings (address, PIN, currency, time-out, other
    // payments, external check parameters); no request is sent. The first
    // step of init. False, with the reason as the error text, when "Port"
    // is a number that is no TCP port.
    bool readSettings(const QJsonObject& settings);
    // Initialises the service (new session key), up to three attempts.
    bool callSDKinit();
    // Opens the cashier, re-initialising the service once when it is silent.
    bool openCashier(const QString& pin, const QString& cashierName);
    // Reads the device information and the shift state ("info").
    bool readDeviceInfo();
    // X report; with noPrint the service only answers with the report data.
    bool xReport(bool noPrint);
    // Pauses while processing events.
    void waitMs(int ms);

    // Read-only views for diagnostics and tests.
    QUrl getServiceUrl() const { return serviceUrl; }
    QString getServiceKey() const { return serviceKey; }
    QJsonObject getLastReply() const { return lastReply; }
    QString getCashierName() const { return cashierName; }
    int getTransferTimeout() const { return transferTimeoutMs; }
    QStringList getPaymOtherList() const { return paymOtherList; }
    QMap<QString, QString> getExternalCheckParams() const { return externalCheckParams; }
    int getExternalParamIndex() const { return externalParamIndex; }

    // Report texts built from an "xreport" reply (HTML for the screen).
    QString closedShiftText(const QJsonObject& reply) const;
    QString currentShiftText(const QJsonObject& reply) const;
    // Registration information text from the kept device information.
    QString registrationText() const;
    // "<b>" + amount with 2 decimals right-aligned to 8 characters + "</b>".
    static QString formatAmountBold(double amount);

signals:
    void stateChanged() override;

private:
    // One POST of `request` and its reply, as sendRequest describes, without
    // the session renewal.
    int exchange(const QString& method, QJsonObject& request);
    // After `refusedMethod` was refused with status 1: "init" and, unless the
    // refused request is itself an "open", "open" with the current PIN and
    // cashier. True when the service is ready for the repeat; false leaves
    // the refusal as the last reply, error text and outcome.
    bool renewSession(const QString& refusedMethod);
    // Hands the reply's number, signature and date-time to the document.
    void applyFiscalReply(Orvel::Document& document);
    void readPaymOther(const QJsonObject& settings);
    void readExternalCheckParams(const QJsonObject& settings);

    QUrl serviceUrl;
    // The HTTP transport, created by init with the driver as parent.
    FiscalOrvelPosHttp* http = nullptr;
    QString serviceKey;
    QJsonObject lastReply;
    bool waitFlag = false;
    QString pin;
    QString currency;
    QString cashierName;
    QStringList paymOtherList;
    bool externalCheckParamsPrint = false;
    QMap<QString, QString> externalCheckParams;
    int externalParamIndex = 0;
    int transferTimeoutMs = DefaultTransferTimeoutMs;
    // Set while renewSession runs: a request refused meanwhile (one started
    // from an event handled during its waits) does not start another.
    bool renewingSession = false;

    // How the last exchange ended (see ModuleFiscal::RequestOutcome).
    RequestOutcome requestOutcome = RequestOutcome::NotSent;

    // Device information from the last successful "info" reply.
    bool markingMode = false;
    QString deviceModel;
    QString deviceVersion;
    QString registerId;
    QString serialId;
    QString certExpDate;
    int docsCount = 0;
    QString documentsSenderStatus;
    double oldestDocumentAge = -1;
    QString revocationServiceStatus;
    int lastDocNumber = 0;
    // "DocNumber" itself: the number of the next document, -1 when the
    // reply had none.
    int nextDocNumber = -1;
};
