#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

#include "FakeCalls.h"
#include "ModuleDisplay.h"
#include "ModulePosTerminal.h"
#include "ModuleScales.h"
#include "ModuleScaner.h"

// Fakes of the device modules, declared the way the real drivers declare
// themselves (Q_INTERFACES(Module), not software modules). Each records the
// calls it got (FakeCallLog).

// The scanner: a test makes the scans.
//   FakeScaner scaner;
//   connect(&scaner, &ModuleScaner::scanerEventGoods, &model, ...);
//   QVERIFY(scaner.scan(FakeScaner::Goods, "4810001000011"));
class FakeScaner : public ModuleScaner, public FakeCallLog
{
    Q_OBJECT
    Q_INTERFACES(Module)

public:
    // The signal a scan leaves through.
    enum Kind {
        Goods,
        PredCheck,
        User,
        Mark,
        RtP
    };
    Q_ENUM(Kind)

    using ModuleScaner::ModuleScaner;

    QString getPluginName() override { return QStringLiteral("plgScaner"); }
    bool isSoftwareModule() override { return false; }

    // Hands a scan on as the scanner does: dropped (false, recorded as
    // "dropped") while isEnvironmentBusy() answers true, else sent through
    // the signal of its kind. Returns the receiver's answer for the question
    // signals (Mark, RtP), true for the others.
    bool scan(Kind kind, const QString& data);
};

// The scales: every getWeight is answered by the next queued weight, through
// sgnSendWeight from the event loop as a device answers (or at once with
// answerAtOnce); with nothing queued the scale stays silent.
class FakeScales : public ModuleScales, public FakeCallLog
{
    Q_OBJECT
    Q_INTERFACES(Module)

public:
    using ModuleScales::ModuleScales;

    struct Weight
    {
        bool ready = true;
        double netto = 0;
        double tara = 0;
    };

    QString getPluginName() override { return QStringLiteral("plgScales"); }
    bool isSoftwareModule() override { return false; }
    void getWeight() override;

    void queueWeight(bool ready, double netto, double tara = 0) { weights.append({ready, netto, tara}); }
    // {"Weights": [{"Ready": true, "Netto": 1.25, "Tara": 0.05}, ...]} appended
    // to the queue.
    void setReplies(const QJsonObject& replies);

    QList<Weight> weights;
    bool answerAtOnce = false;
};

// The pole display: remembers what it was told to show.
class FakeDisplay : public ModuleDisplay, public FakeCallLog
{
    Q_OBJECT
    Q_INTERFACES(Module)

public:
    using ModuleDisplay::ModuleDisplay;

    QString getPluginName() override { return QStringLiteral("plgDisplay"); }
    bool isSoftwareModule() override { return false; }

public slots:
    // Recorded as ("showSplash", info), ("showGoode", check in full JSON,
    // lineIndex), ("showTotal", check in full JSON), ("showLock").
    void showSplash(QString info) override;
    void showGoode(const Orvel::Check& check, int lineIndex) override;
    void showTotal(const Orvel::Check& check) override;
    void showLock() override;
};

// The bank terminal: every operation takes the next queued outcome (or a
// default success with a fresh RRN), prints its receipt through
// sgnPrintBankCheck when it has one, and is "in progress" while onOperation
// runs (so a test can ask the scanner whether the environment is busy).
class FakePosTerminal : public ModulePosTerminal, public FakeCallLog
{
    Q_OBJECT
    Q_INTERFACES(Module)

public:
    using ModulePosTerminal::ModulePosTerminal;

    struct Outcome
    {
        bool result = true;
        int code = 0;
        QString rrn; // empty: a fresh number
        QString originalCode; // empty: the RRN
        QString receipt; // empty: nothing printed
    };

    void queueOutcome(const Outcome& outcome) { outcomes.append(outcome); }
    // {"Outcomes": [{"Result": false, "ResultCode": 51, "RRN": "...",
    // "OriginalCode": "...", "Receipt": "..."}, ...]} appended to the queue.
    void setReplies(const QJsonObject& replies);
    // Busy outside any operation too (sltInProgress answers true).
    void setBusy(bool busy) { m_busy = busy; }

    QList<Outcome> outcomes;
    bool initialized = true;
    std::function<void(const QString& operation)> onOperation;

    QString getPluginName() override { return QStringLiteral("plgPosTerminal"); }
    bool isSoftwareModule() override { return false; }
    bool getResult() override { return m_last.result; }
    int getResultCode() override { return m_last.code; }
    QString getRRN() override { return m_last.rrn; }
    QString getOriginalCode() override { return m_last.originalCode; }
    bool isInitialized() override { return initialized; }
    void closeBankDay() override { operate(QStringLiteral("closeBankDay")); }
    void syncTerminal() override { operate(QStringLiteral("syncTerminal")); }
    void sale(double sum) override { operate(QStringLiteral("sale"), {sum}); }
    void refund(double sum) override { operate(QStringLiteral("refund"), {sum}); }
    void balance() override { operate(QStringLiteral("balance")); }
    void dayReport() override { operate(QStringLiteral("dayReport")); }
    void dayReportDetail() override { operate(QStringLiteral("dayReportDetail")); }
    void reverseLast() override { operate(QStringLiteral("reverseLast")); }
    void issuingCash(double sum) override { operate(QStringLiteral("issuingCash"), {sum}); }
    void rollback(double sum, QString originalCode) override
    {
        operate(QStringLiteral("rollback"), {sum, originalCode});
    }
    void printCopy(int number) override { operate(QStringLiteral("printCopy"), {number}); }

signals:
    void sgnPrintBankCheck(QString text) override;

public slots:
    bool sltInProgress() override { return m_busy || m_running; }

private:
    void operate(const QString& operation, const QVariantList& args = {});

    Outcome m_last;
    bool m_busy = false;
    bool m_running = false;
    int m_rrn = 0;
};
