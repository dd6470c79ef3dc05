#pragma once

// The whole program under test: every stand-in of a full configuration and
// the program itself (orvel-front-driven, OrvelFront with its line-command
// driver) as a child process that a test drives through keys, clicks and
// JavaScript expressions and can kill at any moment.

#include "AppFixture.h"
#include "DataStoreFixture.h"
#include "EmulatorClients.h"
#include "SerialEmulatorClients.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QProcess>
#include <QString>

#include <memory>

// The stand-ins: the data store with the sample shop (read back through the
// data-store fixture), the fiscal register, the MassaK scales, the pole
// display, a serial scanner, and the bank terminal and QR payment
// libraries. Constructing it wipes the test's home.
class ScenarioStandIns
{
public:
    ScenarioStandIns();
    ~ScenarioStandIns();

    bool start();
    QString error() const { return m_error; }

    // The configuration that uses them all; the register gives up on a
    // reply after transferTimeoutMs.
    QJsonObject configuration(int transferTimeoutMs = 3000);

    TestSupport::DataStoreFixture store;
    StandIns devices; // the register, scales, display and the libraries (their data store is not used)
    std::unique_ptr<TestSupport::EmulatorProcess> scanner;

    TestSupport::EmulatorProcess& fiscal() { return *devices.fiscal; }
    OrvelPosControl fiscalControl() const { return OrvelPosControl(devices.fiscal->port()); }
    MassaKControl scales() const { return MassaKControl(devices.massak->port()); }

    // A scan on the serial scanner; the program reads it within 300 ms.
    bool scan(const QString& code);

    // The fiscal register stopped and started again on its port with its
    // state kept (shift, numbering, documents): a fiscal service that went
    // down and came back. Its journal goes on; error() says why it failed.
    bool restartFiscal();

    // The fiscal register's "registered" journal entries of checks (sales
    // and refunds) with that check "Id", and its counters now.
    QList<QJsonObject> registrations(const QString& checkId) const;
    QJsonObject counters() const;
    // The card operations the bank terminal library was asked for, and the
    // payments the QR payment library ran, in order.
    QList<QJsonObject> terminalOperations() const;
    QList<QJsonObject> qrPayments() const;
    // The check with that "Id" as the data store holds it (empty when none).
    QJsonObject storedCheck(const QString& checkId);
    // Where the register's documents and the data store's "CashDocuments"
    // disagree, one line each; empty when they tell one story: every sale,
    // refund, annulment, money order and cash issue the register holds is
    // stored once as registered under its number (a check with its "Id"),
    // and nothing is stored as registered that the register does not hold.
    QString documentsDisagreement();

private:
    QString m_error;
};

// One run of orvel-front-driven. It shares the test's XDG folders; its own
// output goes to front-N.err in the test's home.
class FrontProcess
{
public:
    FrontProcess();
    ~FrontProcess();

    // Writes the configuration and starts the program; true once its main
    // window is shown and the driver answers.
    bool start(const QJsonObject& configuration);
    // The reason start() or the last command failed, with the end of the
    // program's output and error log.
    QString failure() const { return m_failure; }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // One command line and its answer ("ok ..." or "error ..."); false when
    // it answered an error or nothing within the (scaled) time-out; the
    // answer's text after "ok " is left in value.
    bool send(const QString& line, QByteArray* value = nullptr, int timeoutMs = 10000);

    // The value of a JavaScript expression in the main window's context
    // (undefined when it failed; see failure()).
    QJsonValue eval(const QString& expression);
    // A property of the object with that objectName (a visible one first).
    QJsonValue prop(const QString& objectName, const QString& property);
    // True once the expression is true within ms (scaled).
    bool waitFor(const QString& expression, int ms = 5000);
    // A person at the keyboard and the mouse.
    bool key(const QString& sequence) { return send(QStringLiteral("key ") + sequence); }
    bool type(const QString& text) { return send(QStringLiteral("type ") + text, nullptr, 30000); }
    bool wedgeScan(const QString& code) { return send(QStringLiteral("scan ") + code); }
    bool click(const QString& target) { return send(QStringLiteral("click ") + target); }
    // A command started from the program's event loop, answered at once:
    // a key or click whose action waits (post("click Оплатить")).
    bool post(const QString& command) { return send(QStringLiteral("post ") + command); }
    // True once an item with that objectName or text is shown within ms.
    bool waitShown(const QString& target, int ms = 5000);
    bool isShown(const QString& target) { return waitShown(target, 0); }
    // True once the error form with that objectName is open within ms
    // showing text (whole) or a text that holds it; what it shows instead
    // is logged.
    bool waitErrorText(const QString& form, const QString& text, bool whole = true, int ms = 10000);
    // True once the item with the key focus has that objectName within ms
    // (a form gives its field the focus once it has opened).
    bool waitFocus(const QString& objectName, int ms = 5000);
    // A picture of the window under build/screens/<test>/<name>.png (when
    // ORVEL_SCREENS_DIR is set).
    bool grab(const QString& name);

    // Logs a cashier in through the cashier selection form.
    bool logIn(const QString& name, const QString& password);
    // A row of the cash-operations menu (F6), chosen.
    bool cashOperation(const QString& row);
    // The shift opened from that menu.
    bool openShift();

    // SIGKILL, as a power cut would end it.
    void kill();
    // Waits for the program to end by itself; its exit code, -1 when it did
    // not end in time or crashed.
    int waitForExit(int ms = 20000);

    QString debugLog() const;
    // After a failed case: a picture and the end of the program's debug log
    // in the test's output, so that a failure on a CI machine can be read.
    void reportFailure(const QString& name);

private:
    void fail(const QString& why);

    QProcess m_process;
    QByteArray m_stdout;
    QString m_errFile;
    QString m_failure;
    static int s_runs;
};
