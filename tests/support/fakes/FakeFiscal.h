#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "FakeCalls.h"
#include "ModuleFiscal.h"

namespace Orvel {
class Document;
}

// A fiscal register in process, behind the ModuleFiscal interface: it numbers
// and keeps the documents it registers, follows the shift, and lets a test
// decide how each operation ends.
//
// Outcomes, by operation name (the interface's method name: "check",
// "openShift", "printText", ...):
//   Done     the operation succeeds; a document is completed with the next
//            number, the signature "UID-<number>" and the current time.
//   Refused  false with an error text; nothing is registered.
//   Unknown  the register did the operation but its answer was lost: false
//            with an error text, the caller's document is left as it was,
//            yet the document is registered (documents, getLastDocNumber),
//            as after a time-out on the way back.
//
//   FakeFiscal fiscal;
//   fiscal.failNext("check", FakeFiscal::Unknown);       // the next check only
//   fiscal.setOutcome("printText", FakeFiscal::Refused, "Нет бумаги");
//   fiscal.setReplies(TestReply("register.json"));      // identity, texts, replies
//
// Every call is recorded (FakeCallLog) with its arguments (a document in its
// full JSON form, then the flags); onCall runs at
// the start of each operation (to note what the caller's state was).
// stateChanged() is emitted where the real driver re-reads the device: after
// a successful setCashierName, openShift, closeShift and
// getRegistrationTextInfo.
class FakeFiscal : public ModuleFiscal, public FakeCallLog
{
    Q_OBJECT
    Q_INTERFACES(ModuleFiscal Module)

public:
    enum Outcome {
        Done,
        Refused,
        Unknown
    };
    Q_ENUM(Outcome)

    // A document the register took.
    struct Registered
    {
        QString operation; // "check", "rollback", "moneyOrder", "issuingCash"
        QJsonObject document; // as the caller sent it (full form)
        QString number;
        QString signature;
        bool answered = true; // false for an Unknown outcome
    };

    explicit FakeFiscal(QObject* parent = nullptr);

    // How every later call of operation ends (empty operation: every
    // operation without an outcome of its own). An empty errorText takes the
    // default text of the outcome.
    void setOutcome(const QString& operation, Outcome outcome, const QString& errorText = QString());
    // How the next call of operation ends; queued per operation, before the
    // lasting outcome.
    void failNext(const QString& operation, Outcome outcome = Refused, const QString& errorText = QString());
    // Identity and replies from a JSON object (for instance a TestReply):
    // "SerialId", "RegisterId", "Model" (texts), "RegistrationText",
    // "XReportText" (texts), "CloseShiftReply" (object), "CashIn" (number),
    // "MarkMode" (bool), "ExtraReports" (texts), "LastDocNumber" (number),
    // "ShiftOpened" (bool), "PaymOtherNames" and "ExternalCheckParams"
    // (texts). Keys not given keep their values.
    void setReplies(const QJsonObject& replies);
    void setShiftOpened(bool opened, const QString& openDate = QString());
    void setLastDocNumber(int number) { m_lastNumber = number; }

    static const QString RefusedText;
    static const QString UnknownText;

    // What the register did.
    QList<Registered> documents;
    QStringList printedTexts;
    QStringList cashierNames;
    std::function<void(const QString& operation)> onCall;

    // Canned replies (also set by setReplies).
    QString serialId = QStringLiteral("FAKE-SERIAL-1");
    QString registerId = QStringLiteral("FAKE-REG-1");
    QString modelName = QStringLiteral("FakeRegister");
    QString registrationText = QStringLiteral("Серийный номер СКО: FAKE-SERIAL-1");
    QString xReportText = QStringLiteral("<pre>X</pre>");
    QJsonObject closeShiftReply;
    double cashIn = 0;
    bool marking = false;
    QStringList extraReports;
    QStringList paymOtherNames;
    QStringList externalCheckParams;

    // ModuleFiscal
    QString errorString() override { return m_error; }
    int getLastDocNumber() override { return m_lastNumber; }
    bool setCashierName(const QString& name) override;
    QString getSerialId() override { return serialId; }
    QString getRegisterId() override { return registerId; }
    QString getModel() override { return modelName; }
    QDateTime getCurrentDateTime() override { return QDateTime::currentDateTime(); }
    QStringList getExtraReports() override { return extraReports; }
    void makeReport(int index) override;
    QString reservedText() override { return QString(); }
    void reservedOperation1() override {}
    bool openShift() override;
    bool closeShift(QJsonObject& reply) override;
    bool xReport() override;
    bool xReportScreen(QString& text) override;
    bool getRegistrationTextInfo(QString& text) override;
    bool controlTape() override;
    bool markMode() override;
    double getCashIn() override;
    void reservedOperation2() override {}
    void reservedOperation3() override {}
    void openBox() override;
    void reservedOperation4() override {}
    bool printCopy(int number) override;
    bool printCopyZ(int number) override;
    bool printLast() override;
    bool moneyOrder(Orvel::MoneyOrder& document) override;
    bool issuingCash(Orvel::IssuingCash& document) override;
    bool rollback(Orvel::Cancellation& document, bool noPrint, bool elCheckPrintCloudUrl) override;
    bool check(Orvel::Check& check) override;
    bool cancellation(Orvel::Check& check) override;
    bool reservedFlag1() override { return false; }
    bool reservedFlag2() override { return false; }
    bool printText(const QString& text) override;
    void switchPaymOther() override;
    void setPaymOtherTo(const QString& name) override;
    bool getLastDocNumbers(int& lastSale, int& lastRollback) override;
    bool hasExternalCheckParams() override;
    void switchExternalCheckParam() override;
    QString getExternalCheckParam() override;

signals:
    void stateChanged() override;

private:
    struct Planned
    {
        Outcome outcome = Done;
        QString errorText;
    };

    // Records the call, runs onCall and returns how it ends (error text set).
    Outcome run(const QString& operation, const QVariantList& args = {});
    bool registerDocument(const QString& operation, Orvel::Document& document, const QVariantList& extra = {});
    const Registered* lastOf(const QString& operation) const;

    QHash<QString, Planned> m_lasting;
    QHash<QString, QList<Planned>> m_next;
    QString m_error;
    int m_lastNumber = 0;
    int m_paymOtherIndex = 0;
    int m_externalIndex = 0;
};
