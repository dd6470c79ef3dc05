// The fiscal driver against the orvelpos-emulator on a free loopback port:
// start-up, retries, session key, faults, documents, shifts, reports and
// printing.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include <ctime>
#include <memory>

#include "Cancellation.h"
#include "Check.h"
#include "FiscalOrvelPos.h"
#include "EmulatorClients.h"
#include "Goods.h"
#include "IssuingCash.h"
#include "MoneyOrder.h"
#include "Payment.h"
#include "TestSupport.h"
#include "User.h"

namespace {

// Runs the driver against an emulator process and checks both ends of each exchange: what the
// driver returns and keeps, and what the emulator wrote to its journal or printer. init() gives
// every test function, and every data row, a new emulator and control client, and cleanup() drops
// them. A typical test starts a driver with startDriver(), queues faults through m_control, makes
// one driver call and then compares errorString(), the driver's state and the requests read back
// from the journal. Unless start-up itself is tested, faults are queued after it, because they
// would otherwise hit the start-up requests. Several tests also measure elapsed or processor time,
// so their limits depend on the driver's pauses and time-outs.
const QString NoConnection = QStringLiteral("Нет связи с программной кассой");
// Expected in errorString() when a refusal with status 1 stands because renewing the session did
// not help. It is compared whole, so a change of the driver's wording has to be made here too.
const QString OtherProcess = QStringLiteral("Программная касса инициализирована другим процессом");
// Given to the emulator on its command line and expected back from getSerialId(), so a match shows
// that the value travelled through the service's reply.
const QString Serial = QStringLiteral("TEST-SERIAL-0042");
// startUpExchange() searches the whole captured log for these digits. Their number also appears in
// the line "Pin length is: 4" expected there, so a PIN of another length needs that text changed
// as well.
const QString Pin = QStringLiteral("8642");

// Turns the text of a data row into an object that can be queued or examined. Text that is not a
// JSON object gives an empty object and no message, so a typing slip in a row shows up as a fault
// without a "Kind".
QJsonObject parseObject(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// One request the emulator received.
struct Received
{
    // The request path without its leading slash, spelled as the driver sends it: "moneyOrder" has
    // a capital, "openbox" and "controltape" have none. Comparisons are case-sensitive.
    QString method;
    // The body as the journal recorded it. The PIN's value is hidden there, so tests can only
    // check that the key "Pin" is present.
    QJsonObject body;
};

// By the C standard this is processor time used by this process, not time passed, so a wait that
// sleeps adds next to nothing. The emulator is a process of its own and does not count. Only
// differences between two calls mean anything; waitsSleep() uses them.
double cpuSeconds()
{
    // The conversion comes before the division. With an integer clock_t, 150000 ticks of 1000000
    // per second would otherwise give 0 instead of 0.15, and a limit of 0.2 s could not be
    // checked.
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// Only the name is filled in. The session tests pass the same name to setCashierName(), so the
// documents and the session name one cashier.
Orvel::User cashier()
{
    Orvel::User user;
    user.Name = QStringLiteral("Кассир Иванова");
    return user;
}

// Nearly all tests leave markType at 0. saleAndRefundChecks() passes a kind, because it also tries
// a defective mark on that line.
Orvel::Goods goods(const QString& name, double price, int markType = 0)
{
    Orvel::Goods item;
    item.Name = name;
    item.Price = price;
    item.MarkType = markType;
    return item;
}

} // namespace

// Qt Test finds the tests through the private slots, runs them in the order declared here and
// calls init() and cleanup() around each run. A slot ending in _data must match its test's name
// exactly, because QFETCH in the test reads the columns it declares.
class FiscalDriverService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Follows one driver through init() and start(), then a second driver that takes the service
    // over, and then the first one again. The phases build on each other: the shift opened by the
    // first driver is what the second finds, and the second one's initialisation makes the first
    // one's key stale.
    void startUpExchange();
    void serviceDownCostsThreeInitsAndSevenSeconds();
    void initRecoversOnThirdAttempt();
    void openReinitialisesOnce_data();
    void openReinitialisesOnce();
    void sessionKeyRules();
    void refusedSessionRenewedOnce_data();
    void refusedSessionRenewedOnce();
    void restartedServiceRenewedByTheNextRequest();
    void injectedFaults_data();
    void injectedFaults();
    void saleAndRefundChecks();
    void refusedDocumentsStayUnregistered();
    void cancellationBody();
    void rollbackFillsCancellation();
    void moneyOrdersAndCashIssue();
    void documentCompletedFromReply_data();
    void documentCompletedFromReply();
    void shiftOpenCloseWithCounters();
    void xReportTexts();
    void registrationText_data();
    void registrationText();
    void copiesAndPrinting();
    void nestedWaitsKeepTheirOwnReplies();
    void waitsSleep();
    void requestOutcomes_data();
    void requestOutcomes();
    void documentNumbersInRange_data();
    void documentNumbersInRange();

private:
    QJsonObject settings(int timeoutMs = 0) const;
    // Starts a driver on the emulator (init), failing the test when it fails.
    bool startDriver(FiscalOrvelPos& driver, int timeoutMs = 0);
    QList<Received> received() const;
    QStringList methods() const;
    Received lastReceived(const QString& method) const;
    bool registerSale(FiscalOrvelPos& driver, double price, int typeFlag = 1);

    // Replaced for each run. requestOutcomes() stops it midway in one row, and
    // restartedServiceRenewedByTheNextRequest() leaves it idle and runs a service of its own.
    std::unique_ptr<TestSupport::EmulatorProcess> m_emulator;
    // Side channel to the emulator: it queues faults, patches replies, sets the cash and reads the
    // printed lines. It is built from the emulator's port, so it can only be made once the
    // emulator is running.
    std::unique_ptr<OrvelPosControl> m_control;
    // A file with one JSON object per line, written by the emulator while the test runs and read
    // again from the start by each call of received().
    QString m_journal;
};

// The order matters. The home directory is reset before the journal path is built from it, the
// emulator needs that path on its command line, and the control client needs the port of a started
// emulator. When the start fails, QVERIFY2 leaves the function and m_control stays empty.
void FiscalDriverService::init()
{
    TestSupport::resetHome();
    m_journal = TestSupport::testHome() + QStringLiteral("/orvelpos-journal.jsonl");
    m_emulator = std::make_unique<TestSupport::EmulatorProcess>(
        QStringLiteral("orvelpos-emulator"), QStringList{"--journal", m_journal, "--serial", Serial});
    QVERIFY2(m_emulator->start(), m_emulator->errorOutput().constData());
    // No port is passed on the command line above, so the one the emulator listens on is read back
    // here.
    m_control = std::make_unique<OrvelPosControl>(m_emulator->port());
}

// The control client goes before the emulator it talks to. reset() on an empty pointer does
// nothing, so this also works after an init() that stopped half-way.
void FiscalDriverService::cleanup()
{
    m_control.reset();
    m_emulator.reset();
}

// With timeoutMs at 0 the key "TransferTimeout" is left out and the driver's own default applies;
// a positive value is in milliseconds. Tests that need more keys insert them into the returned
// object before calling driver.init() themselves.
QJsonObject FiscalDriverService::settings(int timeoutMs) const
{
    QJsonObject s{{"Host", "127.0.0.1"}, {"Port", int(m_emulator->port())}, {"Pin", Pin}};
    if (timeoutMs > 0)
        s.insert("TransferTimeout", timeoutMs);
    return s;
}

bool FiscalDriverService::startDriver(FiscalOrvelPos& driver, int timeoutMs)
{
    const bool ok = driver.init(settings(timeoutMs));
    if (!ok)
        qWarning("driver init failed: %s", qPrintable(driver.errorString()));
    return ok;
}

// Each call reads the whole journal, so the list grows with the test. To look at one action only,
// tests note methods().size() before it and compare mid(before) afterwards.
QList<Received> FiscalDriverService::received() const
{
    // The journal holds requests, replies and faults; only requests count.
    QList<Received> result;
    for (const QJsonObject& line : readJsonLines(m_journal)) {
        if (line.value("Event").toString() != QLatin1String("request"))
            continue;
        // Requests to "/_control" come from the test's own control client. Left in, they would
        // stand between the driver's requests and upset every expected sequence.
        const QString path = line.value("Path").toString();
        if (path == QLatin1String("/_control"))
            continue;
        result.append({path.mid(1), line.value("Body").toObject()});
    }
    return result;
}

// Requests that met a fault are listed as well, even when the service closed the connection
// without a reply. The tests of retries and repeats rely on this.
QStringList FiscalDriverService::methods() const
{
    QStringList list;
    for (const Received& r : received())
        list.append(r.method);
    return list;
}

// Searches from the end, so when a refused request was sent again the repeat is found, with the
// key of the new session. A method that was not requested gives an empty body, whose values read
// as missing.
Received FiscalDriverService::lastReceived(const QString& method) const
{
    const QList<Received> all = received();
    // The index is a signed int on purpose: for an empty journal it starts at -1 and the loop does
    // not run.
    for (int i = all.size() - 1; i >= 0; --i)
        if (all.at(i).method == method)
            return all.at(i);
    return {};
}

// Makes the smallest complete sale: one line, registration started, then one payment equal to the
// price, so payment and total match. Type 1 is counted as cash and type 2 as cashless, as the
// counters in shiftOpenCloseWithCounters() show. The shift has to be open, or the service refuses
// the check.
bool FiscalDriverService::registerSale(FiscalOrvelPos& driver, double price, int typeFlag)
{
    Orvel::Check check(cashier(), driver.getSerialId(), 0);
    check.addLine(goods(QStringLiteral("Товар"), price), 1);
    check.startRegistration(QString());
    check.addPayment(Orvel::Payment(typeFlag, price), false);
    return driver.check(check);
}

// ---------------------------------------------------------------------------

void FiscalDriverService::startUpExchange()
{
    // Created before the driver so that the lines written during init() are captured, among them
    // the one with the PIN's length.
    LogCapture log;
    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver));
    QCOMPARE(driver.errorString(), QString());
    QCOMPARE(methods(), (QStringList{"init", "open", "info"}));

    const QList<Received> requests = received();
    // The first request goes without a key; every later one carries the key
    // that "init" handed out.
    QCOMPARE(requests.at(0).body.value("OrvelKey").toString(QStringLiteral("<none>")), QString());
    const QString key = driver.getServiceKey();
    QVERIFY(!key.isEmpty());
    QCOMPARE(requests.at(1).body.value("OrvelKey").toString(), key);
    QVERIFY(requests.at(1).body.contains("Pin")); // the journal hides its value
    // The name under which the driver opens the session before any cashier is known; start() opens
    // it again under another one below.
    QCOMPARE(requests.at(1).body.value("Cashier").toString(), QStringLiteral("???"));
    QCOMPARE(requests.at(2).body.value("OrvelKey").toString(), key);

    QCOMPARE(driver.getSerialId(), Serial);
    QVERIFY(driver.getState().deviceInfoValid);
    QVERIFY(!driver.getState().shiftOpened);
    QCOMPARE(driver.getCashierName(), QStringLiteral("???"));

    // The PIN itself never reaches the log, only its length.
    QCOMPARE(log.matching(QStringLiteral("Pin length is: 4")).size(), 1);
    QVERIFY2(log.matching(Pin).isEmpty(), qPrintable(log.matching(Pin).join('\n')));

    // start: cashier "-не-задан-", no X report while the shift is closed.
    ModuleFiscal* fiscal = &driver;
    // This spy looks the signal up by its text at run time. A misspelt name would still compile
    // and count nothing, hence the isValid() check that follows.
    QSignalSpy spy(fiscal, SIGNAL(stateChanged()));
    QVERIFY(spy.isValid());
    driver.start();
    // mid(3) skips the three requests of init(). start() opens the session once more for its own
    // cashier and reads the device information again.
    QCOMPARE(methods().mid(3), (QStringList{"open", "info"}));
    QCOMPARE(lastReceived("open").body.value("Cashier").toString(), QStringLiteral("-не-задан-"));
    QCOMPARE(spy.count(), 2); // the device information, then start itself

    // With an open shift a restarted program refreshes the opening date by a
    // silent X report.
    QVERIFY(driver.openShift());
    QVERIFY(driver.getState().shiftOpened);
    const QString openDate = driver.getState().shiftOpenDate;
    QVERIFY(!openDate.isEmpty());
    // An ISO date such as 2026-01-02T03:04:05 has to be shown with a space instead of the "T";
    // xReportTexts() compares the full result.
    QVERIFY(!openDate.contains('T'));

    // The number of printed lines before the second driver starts. It has to be the same after its
    // X report, which shows that the report put nothing on paper.
    const int printed = m_control->printerLines().size();
    FiscalOrvelPos restarted;
    QVERIFY(startDriver(restarted));
    // The requests of init() do not bring the opening date. It becomes known through the X report
    // that start() adds when the shift is open.
    QVERIFY(restarted.getState().shiftOpenDate.isEmpty());
    restarted.start();
    QCOMPARE(methods().mid(methods().size() - 3), (QStringList{"open", "info", "xreport"}));
    // The default false makes a missing flag fail the check just like a flag that is off.
    QCOMPARE(lastReceived("xreport").body.value("NoPrint").toBool(false), true);
    QCOMPARE(restarted.getState().shiftOpenDate, openDate);
    QCOMPARE(m_control->printerLines().size(), printed);

    // The first driver's key is stale now: the service was taken over. It
    // initialises the service again for its own cashier and is served.
    const qsizetype before = methods().size();
    QVERIFY(driver.getCashIn() >= 0);
    // getCashIn() asks for "info". The first one is refused because of the stale key, "init" and
    // "open" renew the session, and the last "info" is the same request sent again.
    QCOMPARE(methods().mid(before), (QStringList{"info", "init", "open", "info"}));
    QCOMPARE(lastReceived("open").body.value("Cashier").toString(), QStringLiteral("-не-задан-"));
    QCOMPARE(driver.errorString(), QString());
    // Searched once more because the session has been opened several times since the first look:
    // by start(), by the second driver and by the renewal.
    QVERIFY(log.matching(Pin).isEmpty());
}

// Checks that the driver gives up after a fixed number of attempts. init() is called directly, as
// settings() would point the driver to the running emulator.
void FiscalDriverService::serviceDownCostsThreeInitsAndSevenSeconds()
{
    // A port on which nothing listens.
    quint16 port = 0;
    {
        // Without a port number the system picks a free one. The probe is destroyed at the end of
        // the block, which closes the port, so later connections to that number find no listener.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    LogCapture log;
    FiscalOrvelPos driver;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!driver.init({{"Host", "127.0.0.1"}, {"Port", int(port)}, {"Pin", Pin}}));
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(driver.errorString(), NoConnection);
    // initRecoversOnThirdAttempt() shows pauses of 1000 and 2000 ms after the first two failures,
    // which leaves about 4000 of the 7000 ms for what follows the second pause. The upper limit
    // allows two seconds for everything else.
    QVERIFY2(elapsed >= 7000 && elapsed < 9000, qPrintable(QString::number(elapsed)));
    QCOMPARE(log.matching(QStringLiteral("Try callSDKinit, attempt")).size(), 3);
    // The driver logs the method name, a space and the error text, so each failed attempt gives
    // one such line. The next check uses the same pattern to show that "open" was not tried
    // without a session.
    QCOMPARE(log.matching(QStringLiteral("init ") + NoConnection).size(), 3);
    QVERIFY(log.matching(QStringLiteral("open ")).isEmpty());
}

void FiscalDriverService::initRecoversOnThirdAttempt()
{
    // Queued before the driver exists, because here the start-up requests are meant to meet the
    // faults. Each "init" uses up one entry: the first gets a reply without a status, the second
    // one that is not JSON, and the third a normal reply.
    QVERIFY(m_control->queue(QJsonArray{QJsonObject{{"Kind", "nostatus"}, {"Method", "init"}},
                                        QJsonObject{{"Kind", "notjson"}, {"Method", "init"}}}));
    FiscalOrvelPos driver;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(startDriver(driver));
    const qint64 elapsed = timer.elapsed();
    // Pauses of 1000 and 2000 ms after the two failures.
    QVERIFY2(elapsed >= 3000 && elapsed < 4500, qPrintable(QString::number(elapsed)));
    // "open" follows only the attempt that succeeded, and the check below shows that the errors of
    // the two failed attempts are cleared by it.
    QCOMPARE(methods(), (QStringList{"init", "init", "init", "open", "info"}));
    QCOMPARE(driver.errorString(), QString());
}

// The rows separate silence from refusal. An "open" without a usable answer makes the driver
// initialise the service again and try once more, while a refusal with a status is final at once.
// "requests" lists what openCashier() sent, without the start-up, and "minMs" is the least time
// its pauses must take.
void FiscalDriverService::openReinitialisesOnce_data()
{
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<int>("minMs");

    // Each silent "open" costs one "init" and about a second, so two make 2000 ms and the row
    // below 1000 ms. After the second silence the driver gives up but has initialised again, which
    // is why the list ends with "init".
    QTest::newRow("silent twice") << QByteArray(
                                         R"([{"Kind":"close","Method":"open"},{"Kind":"notjson","Method":"open"}])")
                                  << false << NoConnection << QStringList{"open", "init", "open", "init"} << 2000;
    QTest::newRow("silent once") << QByteArray(R"([{"Kind":"nostatus","Method":"open"}])") << true << QString()
                                 << QStringList{"open", "init", "open"} << 1000;
    // The expected text starts with two line feeds, which do not come from the injected error. The
    // next row shows that an empty error stays empty and gets no line feeds either.
    QTest::newRow("refused") << QByteArray(R"([{"Kind":"status","Method":"open","Status":4,"Error":"Неверный PIN"}])")
                             << false << QStringLiteral("\n\nНеверный PIN") << QStringList{"open"} << 0;
    QTest::newRow("refused without text") << QByteArray(R"([{"Kind":"status","Method":"open","Status":4,"Error":""}])")
                                          << false << QString() << QStringList{"open"} << 0;
}

void FiscalDriverService::openReinitialisesOnce()
{
    QFETCH(QByteArray, faults);
    QFETCH(bool, result);
    QFETCH(QString, error);
    QFETCH(QStringList, requests);
    QFETCH(int, minMs);

    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver));
    // Taken after start-up and before the faults are queued, so mid(before) below holds just the
    // requests made by openCashier().
    const int before = methods().size();
    QVERIFY(m_control->queue(QJsonDocument::fromJson(faults).array()));

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(driver.openCashier(Pin, QStringLiteral("Петров")), result);
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(driver.errorString(), error);
    QCOMPARE(methods().mid(before), requests);
    QVERIFY2(elapsed >= minMs && elapsed < minMs + 1500, qPrintable(QString::number(elapsed)));
    QCOMPARE(driver.getCashierName(), result ? QStringLiteral("Петров") : QStringLiteral("???"));
    // The service is usable afterwards with the key of the re-initialisation.
    QVERIFY(driver.getCashIn() >= 0);
}

// Offers the driver keys in different ways on one session: an empty one, a foreign one in an HTTP
// 500 answer, and new ones after a takeover and after a direct initialisation. Each step compares
// with the key kept from the step before, so the steps cannot be reordered freely.
void FiscalDriverService::sessionKeyRules()
{
    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver));
    const QString key = driver.getServiceKey();

    // An empty key in a reply leaves the key in place.
    QVERIFY(m_control->queue(QJsonObject{{"Kind", "emptyKey"}}));
    QVERIFY(driver.getCashIn() >= 0);
    QCOMPARE(driver.getServiceKey(), key);

    // A reply other than HTTP 200 never changes the key, but its body counts.
    QVERIFY(m_control->queue(
        QJsonObject{{"Kind", "http500"}, {"Body", R"({"Status":0,"OrvelKey":"FOREIGN","TotalSum":1})"}}));
    QJsonObject request;
    // The body says status 0, so the request counts as successful although its key is ignored.
    // Both have to hold: the status is read from such an answer, the key is not.
    QCOMPARE(driver.sendRequest(QStringLiteral("info"), request), 0);
    QCOMPARE(driver.getServiceKey(), key);
    // The key stays in the caller's request object.
    QCOMPARE(request.value("OrvelKey").toString(), key);

    // Another process initialised the service: the refused request is sent
    // again with the key of a new initialisation.
    QVERIFY(m_control->queue(QJsonObject{{"Kind", "rotateKey"}}));
    // Returns true although the first sending was refused: the renewal and the repeat happen
    // inside this one call.
    QVERIFY(driver.controlTape());
    const QString renewed = driver.getServiceKey();
    QVERIFY(!renewed.isEmpty() && renewed != key);
    // Two "controltape" requests are in the journal by now, and lastReceived() finds the later
    // one.
    QCOMPARE(lastReceived("controltape").body.value("OrvelKey").toString(), renewed);

    // A new initialisation gets a new key that works.
    QVERIFY(driver.callSDKinit());
    QVERIFY(driver.getServiceKey() != renewed);
    QVERIFY(driver.controlTape());
    QCOMPARE(lastReceived("controltape").body.value("OrvelKey").toString(), driver.getServiceKey());
}

// A request refused with status 1 (the service has a session of another
// initialisation) was not carried out: the driver initialises the service
// again once, opens the current cashier and sends the request once more.
// When that renewal fails, the refusal stands and nothing is repeated.
void FiscalDriverService::refusedSessionRenewedOnce_data()
{
    using Outcome = ModuleFiscal::RequestOutcome;
    QTest::addColumn<QByteArray>("faults"); // queued before the sale
    // What registerSale() returns, so the driver's view; "registered" below is the register's. The
    // two differ in "repeat not answered", where the check is booked although the sale reports a
    // failure.
    QTest::addColumn<bool>("paid");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("requests"); // what the sale sent
    QTest::addColumn<int>("registered"); // what the register did with it

    // A complete renewal as seen by the service: the refused check, a new "init", "open" for the
    // current cashier and the same check again. Rows in which the renewal breaks off list their
    // own shorter sequence.
    const QStringList renewedAndRepeated{"check", "init", "open", "check"};
    QTest::newRow("taken over by another process") << QByteArray(R"([{"Kind":"rotateKey","Method":"check"}])") << true
                                                   << QString() << int(Outcome::Done) << renewedAndRepeated << 1;
    // The refusal carries the text "ignored", yet the expected error is empty: a refusal that was
    // overcome leaves no trace in errorString().
    QTest::newRow("refused with status 1")
        << QByteArray(R"([{"Kind":"status","Status":1,"Error":"ignored","Method":"check"}])") << true << QString()
        << int(Outcome::Done) << renewedAndRepeated << 1;
    // The first check uses up the first fault and the repeat the second. The driver does not renew
    // twice for one request, so the sequence still ends after four requests.
    QTest::newRow("repeat refused with status 1 too")
        << QByteArray(R"([{"Kind":"rotateKey","Method":"check"},{"Kind":"status","Status":1,"Method":"check"}])")
        << false << OtherProcess << int(Outcome::Refused) << renewedAndRepeated << 0;
    // The repeat reaches the register and only its reply is lost, so one document is booked. The
    // outcome has to be Unknown and not Refused, since the refusal of the first check says nothing
    // about the repeat.
    QTest::newRow("repeat not answered")
        << QByteArray(R"([{"Kind":"rotateKey","Method":"check"},{"Kind":"dropReply","Method":"check"}])") << false
        << NoConnection << int(Outcome::Unknown) << renewedAndRepeated << 1;
    // A renewal tries "init" once, unlike the three attempts at start-up. The outcome stays
    // Refused and not Unknown, because the silence concerns "init" while the check itself was
    // clearly turned down.
    QTest::newRow("init not answered")
        << QByteArray(R"([{"Kind":"rotateKey","Method":"check"},{"Kind":"close","Method":"init"}])") << false
        << OtherProcess << int(Outcome::Refused) << QStringList{"check", "init"} << 0;
    QTest::newRow("init refused")
        << QByteArray(
               R"([{"Kind":"rotateKey","Method":"check"},{"Kind":"status","Status":3,"Error":"Сбой","Method":"init"}])")
        << false << OtherProcess << int(Outcome::Refused) << QStringList{"check", "init"} << 0;
    // As in the row above, the text of the failed renewal does not replace the error of the sale:
    // the cashier sees why the check was refused, not "Неверный PIN".
    QTest::newRow("open refused")
        << QByteArray(
               R"([{"Kind":"rotateKey","Method":"check"},{"Kind":"status","Status":8,"Error":"Неверный PIN","Method":"open"}])")
        << false << OtherProcess << int(Outcome::Refused) << QStringList{"check", "init", "open"} << 0;
}

// Sells once under the row's faults, compares the driver's account with the register's, and then
// sells again without faults to show that the driver is not left stuck. Payment kind, external
// parameter and cashier are set beforehand to prove that the renewal leaves them alone.
void FiscalDriverService::refusedSessionRenewedOnce()
{
    QFETCH(QByteArray, faults);
    QFETCH(bool, paid);
    QFETCH(QString, error);
    QFETCH(int, outcome);
    QFETCH(QStringList, requests);
    QFETCH(int, registered);

    const QString name = cashier().Name;
    FiscalOrvelPos driver;
    QJsonObject s = settings(1500);
    // Two payment kinds and one external parameter give the switch calls below something to
    // select. The selection moves off its starting value, so a renewal that reset it would be
    // noticed at the end.
    s.insert("PaymOther", "ПРОЧЕЕ,ЗАРН");
    s.insert("ExternalCheckParams", QJsonObject{{"Акция", "Акция недели"}});
    QVERIFY(driver.init(s));
    QVERIFY(driver.setCashierName(name));
    QVERIFY(driver.openShift());
    driver.switchPaymOther(); // "ЗАРН"
    driver.switchExternalCheckParam(); // "Акция"
    // Counts the "registered" events in the journal. They tell what the register booked, whatever
    // the driver was told about it.
    const auto registrations = [this] {
        int count = 0;
        for (const QJsonObject& line : readJsonLines(m_journal))
            count += line.value("Event") == QLatin1String("registered") ? 1 : 0;
        return count;
    };
    // Cashier, shift and switches come before this line, so neither their requests nor the faults
    // queued next get mixed up with the sale.
    const int before = int(methods().size());
    QVERIFY(m_control->queue(QJsonDocument::fromJson(faults).array()));

    QCOMPARE(registerSale(driver, 4), paid);
    QCOMPARE(methods().mid(before), requests);
    QCOMPARE(driver.errorString(), error);
    QCOMPARE(int(driver.lastRequestOutcome()), outcome);
    QCOMPARE(registrations(), registered);

    // By the comparison above these requests are the ones in the row's list, in the same order, so
    // an index found in that list can be used here.
    const QList<Received> sent = received().mid(before);
    if (requests.contains("open")) {
        // The cashier of the session before, with the PIN of the start.
        const QJsonObject open = sent.at(requests.indexOf("open")).body;
        QCOMPARE(open.value("Cashier").toString(), name);
        QVERIFY(open.contains("Pin"));
    }
    if (requests.count("check") == 2) {
        // The same check again, with the new session's key.
        QCOMPARE(sent.last().body.value("Id"), sent.first().body.value("Id"));
        // The external parameter is part of the check's body and has to be in the repeat too, not
        // only in the first sending.
        QCOMPARE(sent.last().body.value("ExternalParam").toString(), QStringLiteral("Акция"));
        // Index 2 is the "open" in check, init, open, check. Its key has to be new and not empty,
        // and the repeated check has to carry the same one.
        const QString renewedKey = sent.at(2).body.value("OrvelKey").toString();
        QVERIFY(!renewedKey.isEmpty() && renewedKey != sent.first().body.value("OrvelKey").toString());
        QCOMPARE(sent.last().body.value("OrvelKey").toString(), renewedKey);
    }
    // The rest of the driver's state is as it was.
    QCOMPARE(driver.getCashierName(), name);
    QCOMPARE(driver.paymOther, QStringLiteral("ЗАРН"));
    QCOMPARE(driver.getExternalParamIndex(), 1);

    // Whatever happened, the next sale is registered once (after one more
    // renewal when this one failed).
    QVERIFY2(registerSale(driver, 2), qPrintable(driver.errorString()));
    // Counted from the register's side: after "repeat not answered" this is 2, the check whose
    // reply was lost and the new sale.
    QCOMPARE(registrations(), registered + 1);
}

// The service restarted with its state kept hands out no key of the run
// before: the next request, whatever it is, is refused, renews the session
// and goes through. A refused "open" is itself the request repeated.
void FiscalDriverService::restartedServiceRenewedByTheNextRequest()
{
    // This test needs a service that keeps its shift and documents over a restart, so it starts
    // its own with a state file; the one made by init() has none.
    TestSupport::EmulatorProcess service(
        QStringLiteral("orvelpos-emulator"),
        QStringList{"--serial", Serial, "--state", TestSupport::testHome() + QStringLiteral("/register.jsonl")});
    service.withJournal(QStringLiteral("restarted.jsonl"));
    QVERIFY2(service.start(), qPrintable(service.startError()));
    // Unlike received(), this does not leave out "/_control". The control client is therefore used
    // only after the first comparison of paths, and forgetJournal() runs before the second.
    const auto paths = [&service] {
        QStringList list;
        for (const QJsonObject& line : service.journal(QStringLiteral("request")))
            list << line.value("Path").toString().mid(1);
        return list;
    };

    FiscalOrvelPos driver;
    QVERIFY(driver.init({{"Host", "127.0.0.1"}, {"Port", int(service.port())}, {"Pin", Pin}}));
    QVERIFY(driver.setCashierName(cashier().Name));
    QVERIFY(driver.openShift());
    QVERIFY(registerSale(driver, 3));

    // The fiscal model notes the next document number first.
    QVERIFY2(service.restart(), qPrintable(service.startError()));
    // Drops what was journalled so far, so the lists below start with the first request after the
    // restart.
    service.forgetJournal();
    int next = -1;
    QVERIFY2(driver.readNextDocNumber(next), qPrintable(driver.errorString()));
    // The sale before the restart was document 1, so 2 comes next; opening the shift took no
    // number.
    QCOMPARE(next, 2);
    QVERIFY2(registerSale(driver, 5), qPrintable(driver.errorString()));
    // Only the first "info" is refused. After "init" and "open" it is sent again, and the check
    // then goes through at once in the renewed session.
    QCOMPARE(paths(), (QStringList{"info", "init", "open", "info", "check"}));
    QCOMPARE(service.journal(QStringLiteral("registered")).size(), 1);
    // One document from before the restart and one from after it, while the journal line above
    // counts the later one alone.
    QCOMPARE(OrvelPosControl(service.port()).state().value("Documents").toArray().size(), 2);

    // Another cashier logs in after the next restart.
    QVERIFY2(service.restart(), qPrintable(service.startError()));
    service.forgetJournal();
    QVERIFY2(driver.setCashierName(QStringLiteral("Петров")), qPrintable(driver.errorString()));
    // After the refused "open" the driver does not first log the previous cashier in again: the
    // single "open" after "init" is already the one for the new cashier, as index 2 shows below.
    QCOMPARE(paths(), (QStringList{"open", "init", "open", "info"}));
    QCOMPARE(service.journal(QStringLiteral("request")).at(2).value("Body").toObject().value("Cashier").toString(),
             QStringLiteral("Петров"));
    QCOMPARE(driver.getCashierName(), QStringLiteral("Петров"));
    QVERIFY(driver.getState().shiftOpened);
}

// Each row queues one fault without a "Method", so it hits whatever request comes next. "maxMs"
// keeps the driver from waiting longer than the fault calls for.
void FiscalDriverService::injectedFaults_data()
{
    QTest::addColumn<QByteArray>("fault");
    // What sendRequest() returns: the service's own status, or 1000 when there was no usable
    // answer.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("maxMs");

    // The delay of 300 ms is well inside the time-out of 1500 ms set in the test, so the reply is
    // still accepted.
    QTest::newRow("delay") << QByteArray(R"({"Kind":"delay","Ms":300})") << 0 << QString() << 1500;
    // Here the wait ends by the time-out of 1500 ms, so the limit is 2500 ms. The unusable answers
    // in the next rows have to fail within 1000 ms, without sitting out the time-out.
    QTest::newRow("hang") << QByteArray(R"({"Kind":"hang"})") << 1000 << NoConnection << 2500;
    QTest::newRow("close") << QByteArray(R"({"Kind":"close"})") << 1000 << NoConnection << 1000;
    QTest::newRow("not json") << QByteArray(R"({"Kind":"notjson"})") << 1000 << NoConnection << 1000;
    // Valid JSON, but not an object, so it cannot carry a status and counts as no answer.
    QTest::newRow("array") << QByteArray(R"({"Kind":"array"})") << 1000 << NoConnection << 1000;
    QTest::newRow("no status") << QByteArray(R"({"Kind":"nostatus"})") << 1000 << NoConnection << 1000;
    QTest::newRow("http 500 text") << QByteArray(R"({"Kind":"http500","Body":"Internal error"})") << 1000
                                   << NoConnection << 1000;
    // Compared with the row above, the body decides and not the HTTP code: with a numeric status
    // in it the answer counts, and its text is shown instead of the missing connection.
    QTest::newRow("http 500 json") << QByteArray(
                                          R"({"Kind":"http500","Body":"{\"Status\":7,\"Error\":\"Сбой принтера\"}"})")
                                   << 7 << QStringLiteral("Сбой принтера") << 1000;
    // Refused with status 1: served after one new initialisation.
    QTest::newRow("status 1") << QByteArray(R"({"Kind":"status","Status":1,"Error":"ignored"})") << 0 << QString()
                              << 1000;
    QTest::newRow("status with error") << QByteArray(
                                              R"({"Kind":"status","Status":12,"Error":"Смена превысила 24 часа"})")
                                       << 12 << QStringLiteral("Смена превысила 24 часа") << 1000;
    // Status 0 with a text is a success, yet the text is kept in errorString(). A caller therefore
    // must not take a non-empty error text for a failure.
    QTest::newRow("ok with error") << QByteArray(R"({"Kind":"okWithError","Error":"Бумага заканчивается"})") << 0
                                   << QStringLiteral("Бумага заканчивается") << 1000;
    // The status must be a whole JSON number. The text "0", null, 0.5 and false would each become
    // 0 with a plain toInt() and pass for success, so all four count as no answer.
    QTest::newRow("status as text") << QByteArray(R"({"Kind":"rawStatus","Value":"0"})") << 1000 << NoConnection
                                    << 1000;
    QTest::newRow("status null") << QByteArray(R"({"Kind":"rawStatus","Value":null})") << 1000 << NoConnection << 1000;
    QTest::newRow("status fraction") << QByteArray(R"({"Kind":"rawStatus","Value":0.5})") << 1000 << NoConnection
                                     << 1000;
    QTest::newRow("status bool") << QByteArray(R"({"Kind":"rawStatus","Value":false})") << 1000 << NoConnection << 1000;
    // A whole number is taken as it is, even without an error text, and errorString() stays empty
    // although the status is not 0.
    QTest::newRow("status integer") << QByteArray(R"({"Kind":"rawStatus","Value":3})") << 3 << QString() << 1000;
    QTest::newRow("empty key") << QByteArray(R"({"Kind":"emptyKey"})") << 0 << QString() << 1000;
    // The stale key is refused and the session renewed inside the same call, so the caller sees
    // status 0 and, given the limit of 1000 ms, no long pause.
    QTest::newRow("rotated key") << QByteArray(R"({"Kind":"rotateKey"})") << 0 << QString() << 1000;
}

// Sends one "info" under the row's fault and checks the status, the time taken, the error text and
// the log line, then sends a second one without a fault.
void FiscalDriverService::injectedFaults()
{
    QFETCH(QByteArray, fault);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(int, maxMs);

    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver, 1500));
    QVERIFY(m_control->queue(parseObject(fault)));

    // Started after the driver's start-up, whose own "info" would otherwise add a line to the
    // count below.
    LogCapture log;
    QElapsedTimer timer;
    timer.start();
    QJsonObject request;
    QCOMPARE(driver.sendRequest(QStringLiteral("info"), request), status);
    QVERIFY2(timer.elapsed() < maxMs, qPrintable(QString::number(timer.elapsed())));
    // The time-out never ends the wait early (a coarse timer may fire 5 %
    // before its time, while the message names the full time).
    if (parseObject(fault).value("Kind") == QLatin1String("hang"))
        QVERIFY2(timer.elapsed() >= 1500, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(driver.errorString(), error);
    // A failure is logged as critical with the method; success as debug.
    const QString line = error.isEmpty() ? QStringLiteral("info success") : QStringLiteral("info ") + error;
    // The expected line depends on the error text and not on the status: "status integer", with
    // status 3 and no text, gives "info success", while "ok with error" is logged with its text.
    QCOMPARE(log.matching(line).size(), 1);

    // The fault was used up by that one request.
    QJsonObject next;
    QCOMPARE(driver.sendRequest(QStringLiteral("info"), next), 0);
}

// Registers a sale with two payment types, a defective mark and an external parameter, then the
// refund made from it. It looks at three things separately: the check object, the body the service
// got, and the numbers that follow.
void FiscalDriverService::saleAndRefundChecks()
{
    FiscalOrvelPos driver;
    QJsonObject s = settings();
    // With this flag the text "Акция недели" goes out as the sale's "Header"; the name "Акция"
    // goes out as "ExternalParam".
    s.insert("ExternalCheckParamsPrint", true);
    s.insert("ExternalCheckParams", QJsonObject{{"Акция", "Акция недели"}});
    QVERIFY(driver.init(s));
    QVERIFY(driver.openShift());
    driver.switchExternalCheckParam(); // "Акция"

    Orvel::Check check(cashier(), driver.getSerialId(), 0);
    // Two at 3.2 and one at 1.6 make 8.0, which the payments of 5.0 and 3.0 below cover exactly.
    check.addLine(goods(QStringLiteral("Сок"), 3.2, Orvel::Goods::MarkKindSI), 2);
    check.addLine(goods(QStringLiteral("Хлеб"), 1.6), 1);
    check.setLineMarkDefective(0);
    QCOMPARE(check.line(0).MarkSI, QStringLiteral("X"));
    check.startRegistration(QString());
    check.addPayment(Orvel::Payment(1, 5.0), false);
    check.addPayment(Orvel::Payment(2, 3.0), false);

    // Has to be read before the check is sent. The driver's counter comes from the service's last
    // "info", so the next document gets this number plus one.
    const int expectedNumber = driver.getLastDocNumber() + 1;
    QVERIFY2(driver.check(check), qPrintable(driver.errorString()));

    // Completed from the reply.
    QCOMPARE(check.StatusFlag, 2);
    QCOMPARE(check.Number, QString::number(expectedNumber));
    QVERIFY(!check.Signature.isEmpty());
    QVERIFY(check.Position.isValid());
    // The check keeps its placeholder; the register got an empty mark.
    QCOMPARE(check.line(0).MarkSI, QStringLiteral("X"));
    const QJsonObject body = lastReceived("check").body;
    QCOMPARE(body.value("Lines").toArray().at(0).toObject().value("MarkSI").toString(QStringLiteral("<none>")),
             QString());
    QCOMPARE(body.value("TotalSum").toDouble(), 8.0);
    QCOMPARE(body.value("Payments").toArray().size(), 2);
    QCOMPARE(body.value("ExternalParam").toString(), QStringLiteral("Акция"));
    QCOMPARE(body.value("Header").toString(), QStringLiteral("Акция недели"));
    QCOMPARE(body.value("Id").toString(), check.Id);
    // The keys the driver set stay with the check, so they are stored too.
    QCOMPARE(check.toJson(false).value("ExternalParam").toString(), QStringLiteral("Акция"));

    // The refund of it: no header, keeps the external parameter.
    std::unique_ptr<Orvel::Check> refund(Orvel::Check::createRefund(cashier(), driver.getSerialId(), &check));
    // No lines are added here: the refund takes them from the sale, so it needs the same payments
    // of 5.0 and 3.0.
    refund->startRegistration(QString());
    refund->addPayment(Orvel::Payment(1, 5.0), false);
    refund->addPayment(Orvel::Payment(2, 3.0), false);
    QVERIFY2(driver.check(*refund), qPrintable(driver.errorString()));
    QCOMPARE(refund->Number, QString::number(expectedNumber + 1));
    const QJsonObject refundBody = lastReceived("check").body;
    QCOMPARE(refundBody.value("Refund").toBool(), true);
    QVERIFY(!refundBody.contains("Header"));
    QCOMPARE(refundBody.value("ExternalParam").toString(), QStringLiteral("Акция"));

    // The device information follows the document counter.
    QVERIFY(driver.readDeviceInfo());
    // The sale had expectedNumber and the refund the number after it. The counter is read again
    // first, because it follows "info" and not the documents sent.
    QCOMPARE(driver.getLastDocNumber(), expectedNumber + 1);
}

// A closed shift, a payment that is too small and a dropped connection each have to leave the
// check unregistered. The first check is used again for the last case, so a refusal must not spoil
// it for another try.
void FiscalDriverService::refusedDocumentsStayUnregistered()
{
    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver));

    // No open shift.
    Orvel::Check check(cashier(), driver.getSerialId(), 0);
    check.addLine(goods(QStringLiteral("Сок"), 4), 1);
    check.startRegistration(QString());
    check.addPayment(Orvel::Payment(1, 4), false);
    QVERIFY(!driver.check(check));
    QVERIFY(!driver.errorString().isEmpty());
    // 1 is what the check has after startRegistration(); a check that was registered has 2.
    QCOMPARE(check.StatusFlag, 1);
    QVERIFY(check.Signature.isEmpty());

    // Payments short of the total.
    QVERIFY(driver.openShift());
    Orvel::Check shortPaid(cashier(), driver.getSerialId(), 0);
    shortPaid.addLine(goods(QStringLiteral("Сок"), 4), 1);
    shortPaid.startRegistration(QString());
    // One hundredth less than the total of 4, the smallest shortfall possible with two decimals.
    shortPaid.addPayment(Orvel::Payment(1, 3.99), false);
    QVERIFY(!driver.check(shortPaid));
    QVERIFY(!driver.errorString().isEmpty());
    QVERIFY(shortPaid.Signature.isEmpty());
    // A refused check can have a Position already. The empty Signature and the StatusFlag of 1
    // tell that it is not registered, not the Position.
    QVERIFY(!shortPaid.Position.isNull() && shortPaid.StatusFlag == 1);

    // A service that drops the connection without answering gets the check
    // exactly once: sending it again could register it twice.
    const int checksBefore = methods().count(QStringLiteral("check"));
    QVERIFY(m_control->queue(QJsonObject{{"Kind", "close"}, {"Method", "check"}}));
    // The check refused at the beginning is sent again. The shift is open now and the payment
    // fits, so only the dropped connection stops it.
    QVERIFY(!driver.check(check));
    QCOMPARE(driver.errorString(), NoConnection);
    QCOMPARE(check.StatusFlag, 1);
    QCOMPARE(methods().count(QStringLiteral("check")), checksBefore + 1);
}

// Cancels checks that were neither paid nor registered. The service gets the sum of the remaining
// lines together with the number and the sum of the lines removed as corrections.
void FiscalDriverService::cancellationBody()
{
    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver));
    QVERIFY(driver.openShift());

    Orvel::Check check(cashier(), driver.getSerialId(), 0);
    check.addLine(goods(QStringLiteral("Чай"), 7.35), 1);
    Orvel::CheckLine removed1(goods(QStringLiteral("Вода"), 0.1), 1);
    Orvel::CheckLine removed2(goods(QStringLiteral("Соль"), 0.2), 1);
    check.addCorrection(removed1);
    check.addCorrection(removed2);
    // Unlike the external parameter of a sale, the keys built for this request must not stay in
    // the check; the comparison after the call proves it.
    const QJsonObject before = check.toJson(false);

    QVERIFY2(driver.cancellation(check), qPrintable(driver.errorString()));
    const QJsonObject body = lastReceived("cancellation").body;
    QCOMPARE(body.value("Sum").toDouble(), 7.35);
    QCOMPARE(body.value("CorrectionsCount").toInt(-1), 2);
    QVERIFY(body.value("CorrectionsCount").isDouble());
    // In doubles 0.1 + 0.2 is not exactly 0.3. QCOMPARE compares doubles with a small relative
    // tolerance, so the check does not depend on how the sum was rounded.
    QCOMPARE(body.value("CorrectionsSum").toDouble(), 0.3);
    QCOMPARE(check.toJson(false), before);

    Orvel::Check plain(cashier(), driver.getSerialId(), 0);
    plain.addLine(goods(QStringLiteral("Чай"), 2), 1);
    QVERIFY(driver.cancellation(plain));
    const QJsonObject plainBody = lastReceived("cancellation").body;
    // The default -1 tells a missing key from a zero: both values have to be sent even when
    // nothing was corrected.
    QCOMPARE(plainBody.value("CorrectionsCount").toInt(-1), 0);
    QCOMPARE(plainBody.value("CorrectionsSum").toDouble(-1), 0.0);
}

// Takes back the sale made just before and checks that the empty cancellation document is filled
// from the reply. A refused rollback afterwards must leave a second document untouched.
void FiscalDriverService::rollbackFillsCancellation()
{
    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver));
    QVERIFY(driver.openShift());
    QVERIFY(registerSale(driver, 12.5));
    const int printed = m_control->printerLines().size();

    Orvel::Cancellation document(cashier(), driver.getSerialId(), 0);
    // The two flags appear in the body as "Noprint" and "ElCheckPrintCloudUrl", in this order.
    QVERIFY2(driver.rollback(document, true, false), qPrintable(driver.errorString()));
    const QJsonObject body = lastReceived("rollback").body;
    QCOMPARE(body.value("Noprint"), QJsonValue(true));
    // Compared as a JSON value, so the key has to be there with the value false; a missing key
    // would not be equal.
    QCOMPARE(body.value("ElCheckPrintCloudUrl"), QJsonValue(false));
    QCOMPARE(body.value("Id").toString(), document.Id);

    QCOMPARE(document.StatusFlag, 2);
    QVERIFY(!document.Number.isEmpty() && document.Number != QLatin1String("0"));
    QVERIFY(!document.Signature.isEmpty());
    QVERIFY(document.Position.isValid());
    // The sale was the document directly before the rollback, so its number is one less than the
    // rollback's own.
    QCOMPARE(document.CanceledDocNumber, QString::number(document.Number.toInt() - 1));
    // The document was created with a sum of 0 and takes 12.5, the sum of the cancelled sale, from
    // the reply.
    QCOMPARE(document.TotalSum, 12.5);
    // Nothing printed with the no-print flag.
    QCOMPARE(m_control->printerLines().size(), printed);

    // A failed rollback leaves the document without a cancelled number.
    Orvel::Cancellation failed(cashier(), driver.getSerialId(), 0);
    QVERIFY(m_control->queue(QJsonObject{{"Kind", "status"}, {"Status", 9}, {"Error", "Нечего аннулировать"}}));
    QVERIFY(!driver.rollback(failed, false, false));
    QCOMPARE(driver.errorString(), QStringLiteral("Нечего аннулировать"));
    QVERIFY(failed.CanceledDocNumber.isEmpty());
    // The document starts with 0, as nothing like startRegistration() is called for it, and a
    // refusal does not change that.
    QCOMPARE(failed.StatusFlag, 0);
}

// Follows the drawer through a deposit, a withdrawal that is too large, one that fits and a cash
// issue. The amounts and numbers of each step build on those before.
void FiscalDriverService::moneyOrdersAndCashIssue()
{
    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver));
    QVERIFY(driver.openShift());
    // Gives the drawer a known content, so that the sums below can be stated exactly.
    QVERIFY(m_control->setCash(0));
    QCOMPARE(driver.getCashIn(), 0.0);

    Orvel::MoneyOrder deposit(cashier(), driver.getSerialId(), 150.25);
    deposit.IsDeposit = true;
    QVERIFY2(driver.moneyOrder(deposit), qPrintable(driver.errorString()));
    QCOMPARE(deposit.StatusFlag, 2);
    QVERIFY(!deposit.Signature.isEmpty());
    QCOMPARE(lastReceived("moneyOrder").body.value("IsDeposit"), QJsonValue(true));
    QCOMPARE(lastReceived("moneyOrder").body.value("TotalSum").toDouble(), 150.25);
    QCOMPARE(driver.getCashIn(), 150.25);

    // More than the 150.25 in the drawer, so the service refuses it, and the order gets neither a
    // number nor a new status.
    Orvel::MoneyOrder tooMuch(cashier(), driver.getSerialId(), 1000);
    QVERIFY(!driver.moneyOrder(tooMuch));
    QVERIFY(!driver.errorString().isEmpty());
    QCOMPARE(tooMuch.StatusFlag, 0);
    QVERIFY(tooMuch.Number.isEmpty());

    Orvel::MoneyOrder withdrawal(cashier(), driver.getSerialId(), 50);
    QVERIFY(driver.moneyOrder(withdrawal));
    // Directly after the deposit's number: the refused order in between used none up.
    QCOMPARE(withdrawal.Number.toInt(), deposit.Number.toInt() + 1);
    // 150.25 paid in less 50 taken out.
    QCOMPARE(driver.getCashIn(), 100.25);

    Orvel::IssuingCash issue(cashier(), driver.getSerialId(), 20);
    issue.PosRRN = QStringLiteral("RRN-77");
    QVERIFY2(driver.issuingCash(issue), qPrintable(driver.errorString()));
    QCOMPARE(issue.StatusFlag, 2);
    // Money orders and cash issues share one run of numbers.
    QCOMPARE(issue.Number.toInt(), withdrawal.Number.toInt() + 1);
    QCOMPARE(lastReceived("issuingCash").body.value("PosRRN").toString(), QStringLiteral("RRN-77"));

    QVERIFY(m_control->setCash(123.45));
    QCOMPARE(driver.getCashIn(), 123.45);
    QVERIFY(m_control->queue(QJsonObject{{"Kind", "close"}}));
    // -1 stands for an amount that could not be read, which is why other tests take getCashIn() >=
    // 0 as proof of a working session.
    QCOMPARE(driver.getCashIn(), -1.0);
}

// The rows vary which keys the reply has and whether its number can be used. They cover the three
// document kinds, which are completed in the same way apart from the cancelled number and the
// total.
void FiscalDriverService::documentCompletedFromReply_data()
{
    // The reply is injected as the body of an HTTP 500 answer, which still
    // counts: the reply keys decide what the document gets.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("position"); // empty: invalid
    // Compared for "rollback" only, as the other document kinds have no such field.
    QTest::addColumn<QString>("canceled");
    // Money orders and cash issues keep the 5 they were created with. A cancellation is created
    // with 99 and takes the reply's "Total".
    QTest::addColumn<double>("total");

    const QByteArray full = R"({"Status":0,"Number":1234,"UID":"U-1","Position":"2026-03-01T10:20:30"})";
    QTest::newRow("money order") << "moneyOrder" << full << "1234"
                                 << "U-1"
                                 << "2026-03-01T10:20:30"
                                 << "" << 5.0;
    // With nothing but a status the document still counts as registered, with the number "0", no
    // signature and an invalid position.
    QTest::newRow("cash issue, bare reply") << "issuingCash" << QByteArray(R"({"Status":0})") << "0"
                                            << ""
                                            << ""
                                            << "" << 5.0;
    QTest::newRow("rollback") << "rollback"
                              << QByteArray(R"({"Status":0,"Number":9,"UID":"U-9","Position":"2026-03-01T10:20:30",)"
                                            R"("CanceledDocNumber":"8","Total":12.5})")
                              << "9"
                              << "U-9"
                              << "2026-03-01T10:20:30"
                              << "8" << 12.5;
    // Without a "Total" in the reply the cancellation's sum becomes 0; the 99 it was created with
    // does not remain.
    QTest::newRow("rollback without total")
        << "rollback" << QByteArray(R"({"Status":0,"CanceledDocNumber":"7"})") << "0"
        << ""
        << ""
        << "7" << 0.0;
    // A number an int cannot hold is not wrapped: the document is registered
    // without it, and the cashier is told (see the error text below).
    QTest::newRow("number beyond an int")
        << "moneyOrder" << QByteArray(R"({"Status":0,"Number":2147483648,"UID":"U-2"})") << "0"
        << "U-2"
        << ""
        << "" << 5.0;
    // This value would fit into an int, but a document number cannot be negative, so it is treated
    // like one that is too large.
    QTest::newRow("negative number") << "moneyOrder" << QByteArray(R"({"Status":0,"Number":-2147483648,"UID":"U-3"})")
                                     << "0"
                                     << "U-3"
                                     << ""
                                     << "" << 5.0;
    // The largest value of a 32-bit int, one below the number refused above, is still taken.
    QTest::newRow("largest number") << "moneyOrder" << QByteArray(R"({"Status":0,"Number":2147483647,"UID":"U-4"})")
                                    << "2147483647"
                                    << "U-4"
                                    << ""
                                    << "" << 5.0;
}

// Builds one document of each kind and sends the one the row names. The checks after the branches
// go through the common base class, so they are the same for all three.
void FiscalDriverService::documentCompletedFromReply()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, reply);
    QFETCH(QString, number);
    QFETCH(QString, signature);
    QFETCH(QString, position);
    QFETCH(QString, canceled);
    QFETCH(double, total);

    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver));
    // Limited to the row's method, so no other request can use the fault up. "Body" is sent as
    // text, which is why the reply is put in as a string and not as an object.
    QVERIFY(m_control->queue(QJsonObject{{"Kind", "http500"}, {"Method", method}, {"Body", QString::fromUtf8(reply)}}));

    Orvel::MoneyOrder order(cashier(), driver.getSerialId(), 5);
    Orvel::IssuingCash issue(cashier(), driver.getSerialId(), 5);
    Orvel::Cancellation cancellation(cashier(), driver.getSerialId(), 99);
    Orvel::Document* document = nullptr;
    bool ok = false;
    if (method == QLatin1String("moneyOrder")) {
        ok = driver.moneyOrder(order);
        document = &order;
    } else if (method == QLatin1String("issuingCash")) {
        ok = driver.issuingCash(issue);
        document = &issue;
    } else {
        ok = driver.rollback(cancellation, false, true);
        document = &cancellation;
        QCOMPARE(cancellation.CanceledDocNumber, canceled);
    }
    QVERIFY2(ok, qPrintable(driver.errorString()));
    QCOMPARE(document->StatusFlag, 2);
    QCOMPARE(document->Number, number);
    // A number in the reply that was not taken is named in the error text.
    const bool badNumber = number == QLatin1String("0") && parseObject(reply).value("Number").isDouble();
    // A bare reply also leaves the number "0", but it has no "Number" to complain about. The
    // message is expected only when a numeric value was given and not taken.
    QCOMPARE(driver.errorString().contains(QStringLiteral("недопустимый номер документа")), badNumber);
    QCOMPARE(document->Signature, signature);
    if (position.isEmpty())
        QVERIFY(!document->Position.isValid());
    else
        QCOMPARE(document->Position, QDateTime::fromString(position, Qt::ISODate));
    QCOMPARE(document->TotalSum, total);
}

// Opens a shift, fills it with sales and a deposit, and checks the counters that come back on
// closing. The refused second opening and second closing show that a failure changes neither the
// driver's state nor the caller's object.
void FiscalDriverService::shiftOpenCloseWithCounters()
{
    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver));
    QVERIFY(driver.openShift());
    QVERIFY(driver.getState().shiftOpened);
    // A second opening is refused and changes nothing.
    QVERIFY(!driver.openShift());
    QVERIFY(!driver.errorString().isEmpty());
    QVERIFY(driver.getState().shiftOpened);

    QVERIFY(registerSale(driver, 10));
    QVERIFY(registerSale(driver, 5, 2));
    Orvel::MoneyOrder deposit(cashier(), driver.getSerialId(), 30);
    deposit.IsDeposit = true;
    QVERIFY(driver.moneyOrder(deposit));

    // closeShift() merges the reply into the caller's object: "Status" is overwritten, 99 becoming
    // 0, while "Mine", which the service does not send, survives.
    QJsonObject reply{{"Status", 99}, {"Mine", 1}};
    QVERIFY2(driver.closeShift(reply), qPrintable(driver.errorString()));
    QCOMPARE(reply.value("Status").toInt(-1), 0);
    QCOMPARE(reply.value("Mine").toInt(), 1);
    QVERIFY(reply.contains("OrvelKey"));
    QVERIFY(reply.contains("DocNumber"));
    const QJsonObject counters = reply.value("CurrCounters").toArray().at(0).toObject();
    QCOMPARE(counters.value("SaleCount").toInt(), 2);
    // 10 in cash and 5 by the other payment type; the deposit of 30 is counted apart and is not
    // part of the sales.
    QCOMPARE(counters.value("SaleSum").toDouble(), 15.0);
    QCOMPARE(counters.value("SaleCashSum").toDouble(), 10.0);
    QCOMPARE(counters.value("SaleCashlessSum").toDouble(), 5.0);
    QCOMPARE(counters.value("DepositCount").toInt(), 1);
    QCOMPARE(counters.value("DepositSum").toDouble(), 30.0);

    // After closing, the opening date is replaced by this mark, so code that shows the date must
    // not expect to parse it.
    QCOMPARE(driver.getState().shiftOpenDate, QStringLiteral("---"));
    QVERIFY(!driver.getState().shiftOpened);

    // Closing a closed shift fails and leaves the caller's object alone.
    QJsonObject untouched{{"Mine", 2}};
    QVERIFY(!driver.closeShift(untouched));
    QCOMPARE(untouched, (QJsonObject{{"Mine", 2}}));

    // A new shift starts from zero.
    QVERIFY(driver.openShift());
    QJsonObject second;
    QVERIFY(driver.closeShift(second));
    // The default -1 makes a missing counter fail, so the zero really comes from the reply.
    QCOMPARE(second.value("CurrCounters").toArray().at(0).toObject().value("SaleCount").toInt(-1), 0);
}

// Checks the report as text for the screen, on paper, after closing and on failure. The layout is
// compared literally, so any change of labels, blanks or tags in the driver shows up here.
void FiscalDriverService::xReportTexts()
{
    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver));
    QVERIFY(driver.openShift());
    QVERIFY(registerSale(driver, 10));
    QVERIFY(registerSale(driver, 5, 2));

    QString text;
    QVERIFY(driver.xReportScreen(text));
    QCOMPARE(lastReceived("xreport").body.value("NoPrint"), QJsonValue(true));
    QVERIFY2(text.startsWith(QStringLiteral("<pre>Смена #")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral(" открыта ") + driver.getState().shiftOpenDate + QStringLiteral("<br><br>")));
    // Amounts are right-aligned in eight characters, as in "   15.00" and "    5.00". The blanks
    // matter because the text stands inside a <pre> element.
    QVERIFY2(text.contains(QStringLiteral("Всего продаж                2 раз на сумму <b>   15.00</b><br>")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("                                 наличными <b>   10.00</b><br>")));
    QVERIFY(text.contains(QStringLiteral("                              безналичными <b>    5.00</b><br>")));
    QVERIFY(text.endsWith(QStringLiteral("</pre>")));

    int lastSale = -1;
    int lastRollback = -1;
    QVERIFY(driver.getLastDocNumbers(lastSale, lastRollback));
    // The driver's counter comes from "info", so it is refreshed before it is compared with the
    // number from getLastDocNumbers(). With no rollback made, that number is 0.
    QVERIFY(driver.readDeviceInfo());
    QCOMPARE(lastSale, driver.getLastDocNumber());
    QCOMPARE(lastRollback, 0);

    // A report of a closed shift while the last "info" said the shift is
    // open: the closed-shift text under the open-shift header, with the
    // opening date of this very report.
    QVERIFY(m_control->queue(QJsonObject{
        {"Kind", "http500"},
        {"Method", "xreport"},
        {"Body", R"({"Status":0,"Number":7,"ShiftOpenDate":"2026-01-02T03:04:05","SaleCashLessSum":2.5})"}}));
    QVERIFY(driver.xReportScreen(text));
    QVERIFY2(text.startsWith(QStringLiteral("<pre>Смена #7 открыта 2026-01-02 03:04:05<br><br>")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("                              безналичными <b>    2.50</b><br><br>")));
    // The report's date does not only go into the text, it also replaces the one kept in the
    // driver's state.
    QCOMPARE(driver.getState().shiftOpenDate, QStringLiteral("2026-01-02 03:04:05"));

    // The printed report.
    const int printed = m_control->printerLines().size();
    QVERIFY(driver.xReport());
    // The flag is sent in both cases: false for the printed report, true for the one on the
    // screen.
    QCOMPARE(lastReceived("xreport").body.value("NoPrint"), QJsonValue(false));
    QVERIFY(m_control->printerLines().size() > printed);

    // After closing, the header says the shift is closed.
    QJsonObject reply;
    QVERIFY(driver.closeShift(reply));
    QVERIFY(driver.xReportScreen(text));
    QVERIFY2(text.startsWith(QStringLiteral("<pre>СМЕНА ЗАКРЫТА<br><br>")), qPrintable(text));

    // A failed report gives an empty text.
    QVERIFY(m_control->queue(QJsonObject{{"Kind", "close"}}));
    // The variable still holds the previous report. It has to be emptied, or a caller that ignores
    // the result would show old figures.
    QVERIFY(!driver.xReportScreen(text));
    QVERIFY(text.isEmpty());
    QCOMPARE(driver.errorString(), NoConnection);
}

void FiscalDriverService::registrationText_data()
{
    // The "info" reply is injected as the body of an HTTP 500 answer: such a
    // body still counts, so the driver reads it like a normal reply.
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QString>("text");
    // The reply's "DocNumber" is the next number to be given out, so the last one is one less: 1
    // gives 0 and 15 gives 14. A reply without it gives -1.
    QTest::addColumn<int>("lastDocNumber");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<bool>("shiftOpened");

    // The lines after the model when the reply leaves them out.
    const QString emptyRest = QStringLiteral("Регистрационный номер в СККО:  <br><br>"
                                             "Сертификат ТСОК действует до:  <br><br>"
                                             "Документов ожидает отправки на СКО: 0 <br>"
                                             "Макс.возраст документов, суток: 0 <br>"
                                             "Состояние отправки документов: [НОРМА] <br><br>"
                                             "Состояние обновления СОС [НОРМА]");

    // Every value is given and differs from what the text shows without it, so a line that ignored
    // its key would be noticed.
    QTest::newRow("all values")
        << QByteArray(R"({"Status":0,"Serial":"S1","Model":"M1","Version":"2.1","RegisterId":"R1",)"
                      R"("CertExpDate":"2026-05-01T00:00:00","DocsCount":3,"DocumentsSenderStatus":"ОШИБКА",)"
                      R"("OldestDocumentAge":2.5,"RevocationServiceStatus":"УСТАРЕЛ","DocNumber":1,)"
                      R"("Mark":true,"ShiftOpened":true})")
        << QStringLiteral("Серийный номер СКО: S1 <br>"
                          "Модель и версия прошивки СКО: M1 <br>"
                          "Версия кассовой системы: 2.1 <br>"
                          "Регистрационный номер в СККО: R1 <br><br>"
                          "Сертификат ТСОК действует до: 2026-05-01 00:00:00 <br><br>"
                          "Документов ожидает отправки на СКО: 3 <br>"
                          "Макс.возраст документов, суток: 2.5 <br>"
                          "Состояние отправки документов: [ОШИБКА] <br><br>"
                          "Состояние обновления СОС [УСТАРЕЛ]")
        << 0 << true << true;
    // Lines without a value stay in place with a blank, but the line for the cash system's version
    // is left out altogether. The next row shows the same for a version that is empty.
    QTest::newRow("nothing but the status")
        << QByteArray(R"({"Status":0})")
        << QStringLiteral("Серийный номер СКО:  <br>Модель и версия прошивки СКО:  <br>") + emptyRest << -1 << false
        << false;
    // A negative age is shown as 0 and an empty sender status as [НОРМА], just as if both were
    // missing.
    QTest::newRow("negative age, empty version")
        << QByteArray(R"({"Status":0,"Serial":"S2","Model":"M2","Version":"","OldestDocumentAge":-1,)"
                      R"("DocumentsSenderStatus":"","DocNumber":15})")
        << QStringLiteral("Серийный номер СКО: S2 <br>Модель и версия прошивки СКО: M2 <br>") + emptyRest << 14 << false
        << false;
}

// Feeds the driver one prepared "info" and checks the text together with the state taken from the
// same reply. It then asks again while the service is silent.
void FiscalDriverService::registrationText()
{
    QFETCH(QByteArray, info);
    QFETCH(QString, text);
    QFETCH(int, lastDocNumber);
    QFETCH(bool, mark);
    QFETCH(bool, shiftOpened);

    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver));
    // Queued after start-up, so the prepared reply replaces the values the driver read from the
    // emulator's own "info".
    QVERIFY(m_control->queue(QJsonObject{{"Kind", "http500"}, {"Method", "info"}, {"Body", QString::fromUtf8(info)}}));
    QString shown;
    QVERIFY(driver.getRegistrationTextInfo(shown));
    QCOMPARE(shown, text);
    QCOMPARE(driver.getLastDocNumber(), lastDocNumber);
    QCOMPARE(driver.markMode(), mark);
    QCOMPARE(driver.getState().shiftOpened, shiftOpened);

    // With the service silent the last information is shown.
    QVERIFY(m_control->queue(QJsonObject{{"Kind", "close"}}));
    QString again;
    // Still returns true, with the text of the last known values. Only errorString(), checked
    // below, tells the caller that they are not fresh.
    QVERIFY(driver.getRegistrationTextInfo(again));
    QCOMPARE(again, text);
    QCOMPARE(driver.errorString(), NoConnection);
}

// Whether something was printed is judged by the emulator's line count, which is read again before
// a step because the earlier steps have added to it.
void FiscalDriverService::copiesAndPrinting()
{
    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver));
    QVERIFY(driver.openShift());
    QVERIFY(registerSale(driver, 3));
    // The driver's counter still dates from before the sale, so adding one gives the sale's
    // number. After another "info" the same sum would point to a document that does not exist yet.
    const int saleNumber = driver.getLastDocNumber() + 1;

    int printed = m_control->printerLines().size();
    QVERIFY2(driver.printCopy(saleNumber), qPrintable(driver.errorString()));
    QCOMPARE(lastReceived("printCopy").body.value("ChequeNumber").toInt(), saleNumber);
    QVERIFY(m_control->printerLines().size() > printed);
    // No document has this number, so the service has to refuse the copy.
    QVERIFY(!driver.printCopy(99999));
    QVERIFY(!driver.errorString().isEmpty());

    printed = m_control->printerLines().size();
    QVERIFY(driver.printLast());
    QVERIFY(m_control->printerLines().size() > printed);

    const QString receipt = QStringLiteral("ОПЛАТА КАРТОЙ\nСУММА 3.00 BYN");
    QVERIFY(driver.printText(receipt));
    QCOMPARE(lastReceived("printText").body.value("Text").toString(), receipt);
    QVERIFY(m_control->printerLines().join('\n').contains(QStringLiteral("ОПЛАТА КАРТОЙ")));

    printed = m_control->printerLines().size();
    QVERIFY(driver.controlTape());
    QVERIFY(m_control->printerLines().size() > printed);

    QJsonObject reply;
    QVERIFY(driver.closeShift(reply));
    // The shift's number comes back as text.
    const int shiftNumber = reply.value("DocNumber").toString().toInt();
    // toString() on a JSON number gives an empty text and toInt() then 0, so this also fails if
    // the number were no longer sent as text.
    QVERIFY(shiftNumber > 0);
    printed = m_control->printerLines().size();
    QVERIFY2(driver.printCopyZ(shiftNumber), qPrintable(driver.errorString()));
    // The copy of a shift report is asked for by "Number", while the copy of a check above uses
    // "ChequeNumber".
    QCOMPARE(lastReceived("printCopyZ").body.value("Number"), QJsonValue(shiftNumber));
    QVERIFY(m_control->printerLines().size() > printed);
    QVERIFY(!driver.printCopyZ(99999));

    LogCapture log;
    driver.openBox();
    // The test sees the result of openBox() through the log: 0 for success, and 1 below when the
    // connection is dropped.
    QCOMPARE(log.matching(QStringLiteral("openBox 0")).size(), 1);
    QVERIFY(m_control->queue(QJsonObject{{"Kind", "close"}, {"Method", "openbox"}}));
    driver.openBox();
    QCOMPARE(log.matching(QStringLiteral("openBox 1")).size(), 1);
}

// Qt timers run only while an event loop does, so this test relies on sendRequest() and waitMs()
// processing events while they wait. Another driver call can therefore start inside a waiting one,
// and each has to keep its own reply, error text and end time.
void FiscalDriverService::nestedWaitsKeepTheirOwnReplies()
{
    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver, 1500));

    // The outer request is slow; while it waits, a timer runs a quick inner
    // request. The inner one must end first, and the outer one must still
    // wait for and read its own reply.
    QVERIFY(m_control->queue(QJsonArray{QJsonObject{{"Kind", "delay"}, {"Method", "info"}, {"Ms", 800}},
                                        QJsonObject{{"Kind", "delay"}, {"Method", "controltape"}, {"Ms", 100}}}));
    QElapsedTimer timer;
    timer.start();
    qint64 innerDone = -1;
    bool innerOk = false;
    // Fires at about 100 ms, and its reply takes another 100 ms, so the inner request ends near
    // 200 ms while the outer one waits until 800. Without event processing innerDone would stay at
    // -1.
    QTimer::singleShot(100, &driver, [&] {
        innerOk = driver.controlTape();
        innerDone = timer.elapsed();
    });
    QJsonObject request;
    const int status = driver.sendRequest(QStringLiteral("info"), request);
    const qint64 outerDone = timer.elapsed();
    QCOMPARE(status, 0);
    QVERIFY(innerOk);
    QVERIFY2(innerDone > 0 && innerDone < 700, qPrintable(QString::number(innerDone)));
    QVERIFY2(outerDone >= 800, qPrintable(QString::number(outerDone)));
    // "Serial" belongs to the "info" reply, so the last reply is the outer one's although
    // "controltape" was answered in between.
    QCOMPARE(driver.getLastReply().value("Serial").toString(), Serial);

    // An outer request that gets no answer keeps its own error text, even
    // though an inner one succeeded while it waited.
    QVERIFY(m_control->queue(QJsonObject{{"Kind", "hang"}, {"Method", "info"}}));
    // Still true from the first part, so it is reset to let the check below prove that the second
    // timer ran.
    innerOk = false;
    QTimer::singleShot(100, &driver, [&] { innerOk = driver.controlTape(); });
    QJsonObject unanswered;
    QCOMPARE(driver.sendRequest(QStringLiteral("info"), unanswered), 1000);
    QVERIFY(innerOk);
    QCOMPARE(driver.errorString(), NoConnection);
    // The inner request did get a reply, but an outer one without an answer must not pass it off
    // as its own.
    QVERIFY(driver.getLastReply().isEmpty());

    // A pause nested in a pause: neither ends the other early.
    timer.restart();
    qint64 innerPause = -1;
    QTimer::singleShot(50, &driver, [&] {
        QElapsedTimer t;
        t.start();
        driver.waitMs(500);
        innerPause = t.elapsed();
    });
    driver.waitMs(200);
    QVERIFY2(innerPause >= 500, qPrintable(QString::number(innerPause)));
    // The inner pause starts at 50 ms and takes 500. The outer 200 ms are over long before, but
    // the outer call can return only when the inner one, running inside it, has ended: not before
    // 550 ms.
    QVERIFY(timer.elapsed() >= 550);
}

// Guards against waiting in a busy loop, first in a plain pause and then in the wait for a reply.
void FiscalDriverService::waitsSleep()
{
    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver));

    double cpu = cpuSeconds();
    driver.waitMs(1000);
    // The pause lasts a whole second. A loop that kept checking the clock would use most of it, so
    // 0.2 s tells the two apart clearly.
    QVERIFY2(cpuSeconds() - cpu < 0.2, qPrintable(QString::number(cpuSeconds() - cpu)));

    // One second of delay in the service, so that the wait for the network is measured over the
    // same time as the pause.
    QVERIFY(m_control->queue(QJsonObject{{"Kind", "delay"}, {"Ms", 1000}}));
    cpu = cpuSeconds();
    QVERIFY(driver.controlTape());
    QVERIFY2(cpuSeconds() - cpu < 0.2, qPrintable(QString::number(cpuSeconds() - cpu)));
}

// The three ways a document request can fail: refused by the service (a
// status and its text), not sent (nothing can have been registered), and
// outcome unknown (sent, no usable answer: the register may have taken it).
void FiscalDriverService::requestOutcomes_data()
{
    using Outcome = ModuleFiscal::RequestOutcome;
    QTest::addColumn<QByteArray>("fault"); // empty: none; "stopped": no service
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("registered"); // what the register did

    QTest::newRow("registered") << QByteArray() << int(Outcome::Done) << true;
    QTest::newRow("refused") << QByteArray(R"({"Kind":"status","Status":12,"Error":"Отказ"})") << int(Outcome::Refused)
                             << false;
    // Refused with status 1, registered by the one repeat.
    QTest::newRow("other process") << QByteArray(R"({"Kind":"status","Status":1})") << int(Outcome::Done) << true;
    // Not JSON but a word that requestOutcomes() recognises: it stops the emulator instead of
    // queueing a fault.
    QTest::newRow("service not running") << QByteArray("stopped") << int(Outcome::NotSent) << false;
    QTest::newRow("registered, connection dropped")
        << QByteArray(R"({"Kind":"dropReply"})") << int(Outcome::Unknown) << true;
    // The reply comes after 1500 ms, while the test sets a time-out of 700, so the driver has
    // stopped waiting by then.
    QTest::newRow("registered, answered too late")
        << QByteArray(R"({"Kind":"lateReply","Ms":1500})") << int(Outcome::Unknown) << true;
    // For the driver this looks like the dropped reply above, but here nothing was registered.
    // That is why both have to be reported as Unknown and not as a plain failure.
    QTest::newRow("dropped before the register") << QByteArray(R"({"Kind":"close"})") << int(Outcome::Unknown) << false;
    QTest::newRow("never answered") << QByteArray(R"({"Kind":"hang"})") << int(Outcome::Unknown) << false;
    QTest::newRow("answer not JSON") << QByteArray(R"({"Kind":"notjson"})") << int(Outcome::Unknown) << false;
    QTest::newRow("answer without status") << QByteArray(R"({"Kind":"nostatus"})") << int(Outcome::Unknown) << false;
}

// Sends one check under the row's fault, then asks the service for its next document number to
// find out what was really registered.
void FiscalDriverService::requestOutcomes()
{
    QFETCH(QByteArray, fault);
    QFETCH(int, outcome);
    QFETCH(bool, registered);

    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver, 700));
    QVERIFY(driver.openShift());
    // The emulator is stopped only after the shift was opened, so the check is the first request
    // that finds no service.
    if (fault == "stopped")
        m_emulator->stop();
    else if (!fault.isEmpty()) {
        QJsonObject f = parseObject(fault);
        // Ties the fault to the check, so that neither the renewal's requests nor the "info" at
        // the end can use it up.
        f.insert("Method", "check");
        QVERIFY(m_control->queue(f));
    }

    Orvel::Check check(cashier(), driver.getSerialId(), 0);
    check.addLine(goods(QStringLiteral("Сок"), 4), 1);
    check.startRegistration(QString());
    check.addPayment(Orvel::Payment(1, 4), false);
    const bool ok = driver.check(check);
    // The result and the outcome must agree: true for Done and for nothing else.
    QCOMPARE(ok, outcome == int(ModuleFiscal::RequestOutcome::Done));
    QCOMPARE(int(driver.lastRequestOutcome()), outcome);
    if (!ok) {
        // The driver never guesses: without an answer the check stays as it
        // was, and the error text says why.
        QCOMPARE(check.StatusFlag, 1);
        QVERIFY(check.Signature.isEmpty());
        QVERIFY(!driver.errorString().isEmpty());
    }
    if (fault == "stopped")
        return;
    // What the register really did, from its numbering.
    int next = -1;
    QVERIFY(driver.readNextDocNumber(next));
    // On a new emulator the check would be document 1, so the next number is 2 if it was
    // registered and 1 if not.
    QCOMPARE(next, registered ? 2 : 1);
    // The outcome belongs to the latest request, so a caller has to read it before sending another
    // one.
    QCOMPARE(int(driver.lastRequestOutcome()), int(ModuleFiscal::RequestOutcome::Done));
}

// Numbers from the service are taken only when an int holds them: a wrapped
// number would send the next-number arithmetic astray.
void FiscalDriverService::documentNumbersInRange_data()
{
    QTest::addColumn<QJsonValue>("docNumber"); // null: no number given
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("next");

    // The service names the next number and the driver derives the last one from it: 1 means that
    // no document exists yet.
    QTest::newRow("first document") << QJsonValue(1) << true << 0 << 1;
    QTest::newRow("largest") << QJsonValue(2147483647) << true << 2147483646 << 2147483647;
    // No number is not an error: the call succeeds and both values become -1. The next row shows
    // that a number sent as text counts as missing and is not converted.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Null) << true << -1 << -1;
    QTest::newRow("text") << QJsonValue("15") << true << -1 << -1;
    // This value fits into an int, but one less would not, so deriving the last number from it
    // would overflow. When a number is refused, the last one stays at the 0 from start-up and the
    // next one is -1.
    QTest::newRow("smallest int") << QJsonValue(-2147483648.0) << false << 0 << -1;
    QTest::newRow("negative") << QJsonValue(-1) << false << 0 << -1;
    QTest::newRow("beyond an int") << QJsonValue(2147483648.0) << false << 0 << -1;
    QTest::newRow("fraction") << QJsonValue(1.5) << false << 0 << -1;
}

// Alters only "DocNumber" in the emulator's reply, so the rest of the "info" stays normal and the
// number alone decides the result.
void FiscalDriverService::documentNumbersInRange()
{
    QFETCH(QJsonValue, docNumber);
    QFETCH(bool, ok);
    QFETCH(int, last);
    QFETCH(int, next);

    FiscalOrvelPos driver;
    QVERIFY(startDriver(driver));
    QCOMPARE(driver.getLastDocNumber(), 0);
    // A null value takes the key out of the reply, which is how the "missing" row works.
    QVERIFY(m_control->patchReply(QStringLiteral("info"), {{QStringLiteral("DocNumber"), docNumber}}));
    // Connected after start-up, so only the signal of the call under test is counted.
    QSignalSpy changed(&driver, &FiscalOrvelPos::stateChanged);

    int read = 0;
    QCOMPARE(driver.readNextDocNumber(read), ok);
    // The variable starts at 0, so an expected -1 shows that it is written even when the call
    // fails.
    QCOMPARE(read, next);
    QCOMPARE(driver.getLastDocNumber(), last);
    // A refused number changes nothing in the state, so nobody is told to refresh.
    QCOMPARE(changed.count(), ok ? 1 : 0);
    if (!ok)
        QVERIFY2(driver.errorString().contains(QStringLiteral("недопустимый номер документа")),
                 qPrintable(driver.errorString()));
}

// Provides an application object without a GUI; the timers and network waits in these tests need
// its event handling.
QTEST_GUILESS_MAIN(FiscalDriverService)

#include "tst_fiscal_driver_service.moc"
