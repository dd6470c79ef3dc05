// The program killed (SIGKILL, as a power cut ends it) in the middle of a
// sale and in the middle of a registration, then started again against the
// same stand-ins: the open check comes back with its lines; a check whose
// registration was cut off is registered exactly once and stored so, or is
// open again and can be paid; never registered twice, never registered and
// left unstored.
#include "ScenarioSupport.h"

#include "Document.h"
#include "FiscalOrvelPos.h"
#include "MoneyOrder.h"
#include "User.h"

#include <QJsonArray>
#include <QtTest>

namespace {

const QString kCashier = QStringLiteral("Иванова Анна");
const QString kPassword = QStringLiteral("1111");

// The checks of this cash box that the data store holds, deleted ones too.
QList<QJsonObject> storedChecks(TestSupport::DataStoreFixture& store)
{
    return store.storedAll(QStringLiteral("Check"), QStringLiteral("CashDocuments"));
}

QString lineNames(const QJsonObject& check)
{
    QStringList names;
    for (const QJsonValue& line : check.value(QStringLiteral("Lines")).toArray())
        names << line.toObject().value(QStringLiteral("Goods")).toObject().value(QStringLiteral("Name")).toString();
    return names.join(QLatin1Char('|'));
}

} // namespace

class TstScenarioCrash : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScenarioStandIns> standIns;
    FrontProcess front;

    QJsonObject configuration(int transferTimeoutMs = 3000)
    {
        QJsonObject conf = standIns->configuration(transferTimeoutMs);
        // The pole display's close waits 3 s; no scenario here needs it.
        conf.remove(QStringLiteral("DisplayEscPos"));
        return conf;
    }

    // Pays the open check in cash through the payment form (Ctrl+Enter,
    // F1, "Оплатить"). The payment starts and this returns at once: the
    // register may hold its reply.
    bool startCashPayment()
    {
        return front.key(QStringLiteral("Ctrl+Return")) && front.waitShown(QStringLiteral("Оплата чека")) &&
               front.key(QStringLiteral("F1")) && front.post(QStringLiteral("click Оплатить"));
    }

    // Pays the open check by card through the payment form (Ctrl+Enter,
    // F2, "Оплатить") and takes that row of the bank terminal's list; the
    // choice is posted (this returns at once) when it waits for the terminal.
    bool payByCard(const QString& terminalChoice, bool posted)
    {
        return front.key(QStringLiteral("Ctrl+Return")) && front.waitShown(QStringLiteral("Оплата чека")) &&
               front.key(QStringLiteral("F2")) && front.click(QStringLiteral("Оплатить")) &&
               front.waitShown(terminalChoice) && front.click(terminalChoice) &&
               (posted ? front.post(QStringLiteral("click Выбрать")) : front.click(QStringLiteral("Выбрать")));
    }

    // Once the panel shows the check registered: the register registered
    // it once, by card, the bank terminal was asked once, and the store
    // holds it registered; the stored check.
    QJsonObject verifyCardSaleOnce(const QString& id, double total)
    {
        QJsonObject stored;
        [&] {
            QVERIFY2(front.waitFor(QStringLiteral("modelCheck.getNumber() !== ''"), 10000),
                     qPrintable(front.failure()));
            QCOMPARE(standIns->terminalOperations().size(), 1);
            QCOMPARE(standIns->registrations(id).size(), 1);
            QTRY_COMPARE_WITH_TIMEOUT((stored = standIns->storedCheck(id)).value("StatusFlag").toInt(),
                                      int(Orvel::Document::StatusRegistered), TestSupport::timeoutMs(5000));
            QCOMPARE(stored.value("TotalSum").toDouble(), total);
            QCOMPARE(standIns->counters().value("SaleCashlessSum").toDouble(), total);
            const QString disagreement = standIns->documentsDisagreement();
            QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
        }();
        return stored;
    }

    // The single open check of the cash box in the data store; its "Id".
    QString openCheckId()
    {
        for (const QJsonObject& check : storedChecks(standIns->store)) {
            if (check.value(QStringLiteral("StatusFlag")).toInt() == Orvel::Document::StatusOpen &&
                !check.value(QStringLiteral("Deleted")).toBool())
                return check.value(QStringLiteral("Id")).toString();
        }
        return QString();
    }

    // The check with that "Id" is stored registered under the number the
    // register gave it, registered there once, and the register counted
    // one sale.
    void verifyRegisteredOnceAndStored(const QString& id)
    {
        const QList<QJsonObject> registrations = standIns->registrations(id);
        QCOMPARE(registrations.size(), 1);
        const QString number = registrations.first().value("Number").toVariant().toString();
        QJsonObject stored;
        QTRY_COMPARE_WITH_TIMEOUT((stored = standIns->storedCheck(id)).value("StatusFlag").toInt(),
                                  int(Orvel::Document::StatusRegistered), TestSupport::timeoutMs(10000));
        QCOMPARE(stored.value("Number").toVariant().toString(), number);
        QCOMPARE(standIns->counters().value("SaleCount").toInt(), 1);
        const QString disagreement = standIns->documentsDisagreement();
        QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
    }

    // Starts the program on conf, logs the cashier in, opens the shift
    // (withShift) and scans the codes on the serial scanner; id is the open
    // check's "Id" once the data store holds it.
    void startCheck(const QJsonObject& conf, bool withShift, const QStringList& codes, QString& id)
    {
        QVERIFY2(front.start(conf), qPrintable(front.failure()));
        QVERIFY2(front.logIn(kCashier, kPassword), qPrintable(front.failure()));
        if (withShift)
            QVERIFY2(front.openShift(), qPrintable(front.failure()));
        for (const QString& code : codes)
            QVERIFY(standIns->scan(code));
        QVERIFY2(front.waitFor(QStringLiteral("modelCheck.getLinesCount() === %1").arg(codes.size()), 10000),
                 qPrintable(front.failure()));
        QTRY_VERIFY_WITH_TIMEOUT(!(id = openCheckId()).isEmpty(), TestSupport::timeoutMs(5000));
    }

private slots:
    void init()
    {
        standIns = std::make_unique<ScenarioStandIns>();
        QVERIFY2(standIns->start(), qPrintable(standIns->error()));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            front.reportFailure(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') +
                                QString::fromLatin1(QTest::currentDataTag()));
        front.kill();
        standIns.reset();
    }

    // Killed with three lines scanned: started again, the same check is
    // open with the same lines and total, and nothing was registered.
    void openCheckSurvivesKill()
    {
        const QJsonObject conf = configuration();
        QString id;
        startCheck(conf, false, {"4810000010017", "4810000010093", "4810000010017"}, id);
        if (QTest::currentTestFailed())
            return;
        const double total = front.eval(QStringLiteral("modelCheck.getTotalValue()")).toDouble();
        QCOMPARE(total, 6.15);
        QTRY_COMPARE_WITH_TIMEOUT(standIns->storedCheck(id).value("Lines").toArray().size(), 3,
                                  TestSupport::timeoutMs(5000));
        const QString names = lineNames(standIns->storedCheck(id));
        QVERIFY(front.grab(QStringLiteral("before-kill")));

        front.kill();
        QVERIFY2(front.start(conf), qPrintable(front.failure()));
        QVERIFY2(
            front.waitFor(QStringLiteral("modelCheck.getCheckIsOpen() && modelCheck.getLinesCount() === 3"), 10000),
            qPrintable(front.failure()));
        QCOMPARE(front.eval(QStringLiteral("modelCheck.getTotalValue()")).toDouble(), total);
        QCOMPARE(front.eval(QStringLiteral("[0, 1, 2].map(function(i) { return modelCheck.getName(i) }).join('|')"))
                     .toString(),
                 names);
        QVERIFY(front.grab(QStringLiteral("after-restart")));
        // The same check, still open, and the register never saw it.
        QCOMPARE(openCheckId(), id);
        QVERIFY(standIns->registrations(id).isEmpty());
        QCOMPARE(standIns->counters().value("SaleCount").toInt(), 0);
    }

    // Killed while the register holds the registration: started again, the
    // check is registered once and stored registered, or open again with
    // nothing registered, and then paid once.
    void registrationCutOff_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("held"); // the journal entry that shows the register holds it
        QTest::addColumn<bool>("registered"); // what the register did before the kill

        QTest::newRow("registered, reply held back")
            << QJsonObject{{"Kind", "lateReply"}, {"Method", "check"}, {"Ms", 120000}} << "registered" << true;
        QTest::newRow("request held, not registered")
            << QJsonObject{{"Kind", "hang"}, {"Method", "check"}} << "hang" << false;
    }

    void registrationCutOff()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, held);
        QFETCH(bool, registered);

        // The register's reply is waited for long enough that the kill
        // always comes first.
        const QJsonObject conf = configuration(20000);
        QString id;
        startCheck(conf, true, {"4810000010185", "4810000010093"}, id);
        if (QTest::currentTestFailed())
            return;
        const double total = front.eval(QStringLiteral("modelCheck.getTotalValue()")).toDouble();
        QCOMPARE(total, 4.44);

        QVERIFY(standIns->fiscalControl().queue(fault));
        QVERIFY2(startCashPayment(), qPrintable(front.failure()));
        QVERIFY(!standIns->fiscal().waitForJournal(held, {{"Path", "/check"}}, 10000).isEmpty());
        QVERIFY(front.grab(QStringLiteral("registration-held-") + QString::fromLatin1(QTest::currentDataTag())));
        front.kill();
        QCOMPARE(standIns->registrations(id).size(), registered ? 1 : 0);

        QVERIFY2(front.start(conf), qPrintable(front.failure()));
        // The check comes back decided: registered with its number, or open.
        QVERIFY2(front.waitFor(QStringLiteral("modelCheck.getLinesCount() === 2 &&"
                                              " (modelCheck.getCheckIsOpen() || modelCheck.getNumber() !== '')"),
                               10000),
                 qPrintable(front.failure()));
        const bool open = front.eval(QStringLiteral("modelCheck.getCheckIsOpen()")).toBool();
        QCOMPARE(open, !registered);
        if (open) {
            QVERIFY(standIns->registrations(id).isEmpty());
            QVERIFY2(front.logIn(kCashier, kPassword), qPrintable(front.failure()));
            QVERIFY2(startCashPayment(), qPrintable(front.failure()));
            QVERIFY2(front.waitFor(QStringLiteral("modelCheck.getNumber() !== ''"), 10000),
                     qPrintable(front.failure()));
        }

        // Registered once, and stored registered with the register's number.
        const QList<QJsonObject> registrations = standIns->registrations(id);
        QCOMPARE(registrations.size(), 1);
        const QString number = registrations.first().value("Number").toVariant().toString();
        QCOMPARE(front.eval(QStringLiteral("modelCheck.getNumber()")).toString(), number);
        QJsonObject stored;
        QTRY_COMPARE_WITH_TIMEOUT((stored = standIns->storedCheck(id)).value("StatusFlag").toInt(),
                                  int(Orvel::Document::StatusRegistered), TestSupport::timeoutMs(5000));
        QCOMPARE(stored.value("Number").toVariant().toString(), number);
        QCOMPARE(stored.value("TotalSum").toDouble(), total);
        const QJsonObject counters = standIns->counters();
        QCOMPARE(counters.value("SaleCount").toInt(), 1);
        QCOMPARE(counters.value("SaleSum").toDouble(), total);
        QCOMPARE(counters.value("SaleCashSum").toDouble(), total);
        QVERIFY(front.grab(QStringLiteral("registration-settled-") + QString::fromLatin1(QTest::currentDataTag())));
    }

    // The card part taken by the bank terminal, then the registration held
    // and the program killed: started again, the check is open with the
    // card payment on it, and paying it again registers it without a second
    // card operation.
    void cardPaymentSurvivesKill()
    {
        const QJsonObject conf = configuration(20000);
        QString id;
        startCheck(conf, true, {"4810000010239", "4810000010093"}, id);
        if (QTest::currentTestFailed())
            return;
        const double total = 13.35;
        QCOMPARE(front.eval(QStringLiteral("modelCheck.getTotalValue()")).toDouble(), total);

        QVERIFY(standIns->fiscalControl().queue(QJsonObject{{"Kind", "hang"}, {"Method", "check"}}));
        QVERIFY2(payByCard(QStringLiteral("Провести оплату через POS терминал"), true), qPrintable(front.failure()));
        QVERIFY(!standIns->fiscal().waitForJournal(QStringLiteral("hang"), {{"Path", "/check"}}, 10000).isEmpty());
        QCOMPARE(standIns->terminalOperations().size(), 1);
        front.kill();

        QVERIFY2(front.start(conf), qPrintable(front.failure()));
        QVERIFY2(
            front.waitFor(QStringLiteral("modelCheck.getCheckIsOpen() && modelCheck.getLinesCount() === 2"), 10000),
            qPrintable(front.failure()));
        QCOMPARE(front.eval(QStringLiteral("modelCheck.isPosRrnExists()")).toBool(), true);
        QCOMPARE(front.eval(QStringLiteral("modelCheck.getPosSum()")).toDouble(), total);
        QVERIFY(standIns->registrations(id).isEmpty());

        // The card part comes filled in and locked; no terminal choice.
        QVERIFY2(front.logIn(kCashier, kPassword), qPrintable(front.failure()));
        QVERIFY2(front.key(QStringLiteral("Ctrl+Return")) && front.waitShown(QStringLiteral("Оплата чека")),
                 qPrintable(front.failure()));
        QCOMPARE(front.prop(QStringLiteral("fmPayment"), QStringLiteral("totalCard")).toDouble(), total);
        QVERIFY(front.grab(QStringLiteral("card-kept")));
        QVERIFY2(front.click(QStringLiteral("Оплатить")), qPrintable(front.failure()));
        const QJsonObject stored = verifyCardSaleOnce(id, total);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(stored.value("PosSum").toDouble(), total);
    }

    // Killed while the bank terminal has the card payment (it may have
    // approved it): started again, the check is open without a card
    // payment, and the cashier is told to look at the terminal's last
    // receipt before paying again. Going on without a second terminal
    // operation registers the check once, with its card part.
    void cardOperationCutOffIsReported()
    {
        const QJsonObject conf = configuration(20000);
        QString id;
        startCheck(conf, true, {"4810000010239", "4810000010093"}, id);
        if (QTest::currentTestFailed())
            return;
        const double total = 13.35;
        QVERIFY(standIns->devices.ebridge.setControl({{"DelayMs", 120000}}));
        QVERIFY2(payByCard(QStringLiteral("Провести оплату через POS терминал"), true), qPrintable(front.failure()));
        QTRY_COMPARE_WITH_TIMEOUT(standIns->terminalOperations().size(), 1, TestSupport::timeoutMs(10000));
        QVERIFY(front.grab(QStringLiteral("terminal-holds-the-card")));
        front.kill();
        QVERIFY(standIns->devices.ebridge.setControl({}));
        QVERIFY(standIns->registrations(id).isEmpty());

        QVERIFY2(front.start(conf), qPrintable(front.failure()));
        const QString told = QStringLiteral("Оплата через POS терминал на сумму 13.35 от ");
        QVERIFY2(front.waitShown(QStringLiteral("errorMessage"), 10000), qPrintable(front.failure()));
        QVERIFY2(front.prop(QStringLiteral("errorMessage"), QStringLiteral("text")).toString().startsWith(told),
                 qPrintable(front.prop(QStringLiteral("errorMessage"), QStringLiteral("text")).toString()));
        QVERIFY(front.grab(QStringLiteral("card-cut-off-told")));
        QCOMPARE(front.eval(QStringLiteral("modelCheck.getCheckIsOpen()")).toBool(), true);
        QCOMPARE(front.eval(QStringLiteral("modelCheck.isPosRrnExists()")).toBool(), false);
        QVERIFY2(front.click(QStringLiteral("btnOk")), qPrintable(front.failure()));

        // The terminal's receipt shows the payment: the cashier goes on
        // without a second terminal operation.
        QVERIFY2(front.logIn(kCashier, kPassword), qPrintable(front.failure()));
        QVERIFY2(payByCard(QStringLiteral("Продолжить оформление без POS оплаты (была ранее)"), false),
                 qPrintable(front.failure()));
        verifyCardSaleOnce(id, total);
    }

    // The data store away when the cashier pays: nothing reaches the
    // register, the cashier sees why and the check stays open. Killed and
    // started again with the store back, the check is open with its lines
    // and is registered once.
    void storeAwayAtPayment()
    {
        const QJsonObject conf = configuration();
        QString id;
        startCheck(conf, true, {"4810000010017", "4810000010093"}, id);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(standIns->store.control().goAway());
        QVERIFY2(startCashPayment(), qPrintable(front.failure()));
        QVERIFY(front.waitErrorText(QStringLiteral("fiscalError"),
                                    QStringLiteral("Чек не отправлен в программную кассу."), false));
        QVERIFY(front.grab(QStringLiteral("store-away-at-payment")));
        QVERIFY(front.eval(QStringLiteral("modelCheck.getCheckIsOpen() && modelCheck.getLinesCount() === 2")).toBool());
        QVERIFY(standIns->fiscal().journal(QStringLiteral("request"), {{"Path", "/check"}}).isEmpty());

        front.kill();
        QVERIFY(standIns->store.control().clear());
        QVERIFY2(front.start(conf), qPrintable(front.failure()));
        QVERIFY2(
            front.waitFor(QStringLiteral("modelCheck.getCheckIsOpen() && modelCheck.getLinesCount() === 2"), 10000),
            qPrintable(front.failure()));
        QVERIFY(standIns->registrations(id).isEmpty());
        QVERIFY2(front.logIn(kCashier, kPassword), qPrintable(front.failure()));
        QVERIFY2(startCashPayment(), qPrintable(front.failure()));
        QVERIFY2(front.waitFor(QStringLiteral("modelCheck.getNumber() !== ''"), 10000), qPrintable(front.failure()));
        verifyRegisteredOnceAndStored(id);
    }

    // The data store goes away while the register holds the reply of the
    // check it registered: the cashier is told the check is not stored yet
    // and no other document goes to the register; once the store is back it
    // holds the check as registered.
    void storeAwayWhileRegistering()
    {
        const QJsonObject conf = configuration(20000);
        QString id;
        startCheck(conf, true, {"4810000010017", "4810000010093"}, id);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(standIns->fiscalControl().registerThenAnswerLate(QStringLiteral("check"), 1500));
        QVERIFY2(startCashPayment(), qPrintable(front.failure()));
        QVERIFY(
            !standIns->fiscal().waitForJournal(QStringLiteral("registered"), {{"Path", "/check"}}, 10000).isEmpty());
        QVERIFY(standIns->store.control().goAway());
        QVERIFY(front.waitErrorText(QStringLiteral("fmError"), QStringLiteral("Сохранение повторяется автоматически"),
                                    false));
        QVERIFY(front.grab(QStringLiteral("store-away-while-registering")));
        QVERIFY2(front.waitFor(QStringLiteral("!modelCheck.getCheckIsOpen() && modelCheck.getNumber() !== ''")),
                 qPrintable(front.failure()));
        // Nothing else reaches the register meanwhile.
        QCOMPARE(front.eval(QStringLiteral("fm.moneyOrder(1, true)")).toBool(), false);
        QVERIFY(standIns->fiscal().journal(QStringLiteral("request"), {{"Path", "/moneyOrder"}}).isEmpty());

        QVERIFY(standIns->store.control().clear());
        verifyRegisteredOnceAndStored(id);
    }

    // Killed while the register holds the reply of a check it registered;
    // before the program is back, another document (a deposit) is
    // registered on the register, so that its numbering moved by two and
    // cannot tell. Started again, the check is blocked until a senior
    // cashier, having looked at the register, says it was registered: then
    // it is stored registered under its number, and never sent again.
    void undecidedRegistrationSettledBySenior()
    {
        const QJsonObject conf = configuration(20000);
        QString id;
        startCheck(conf, true, {"4810000010017", "4810000010185"}, id);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(
            standIns->fiscalControl().queue(QJsonObject{{"Kind", "lateReply"}, {"Method", "check"}, {"Ms", 120000}}));
        QVERIFY2(startCashPayment(), qPrintable(front.failure()));
        const QJsonObject registered =
            standIns->fiscal().waitForJournal(QStringLiteral("registered"), {{"Path", "/check"}}, 10000);
        QVERIFY(!registered.isEmpty());
        front.kill();
        const QString number = registered.value("Number").toVariant().toString();

        // Another program deposits cash on the register meanwhile.
        FiscalOrvelPos other;
        QVERIFY(other.init(conf.value(QStringLiteral("OrvelPK")).toObject()));
        QVERIFY(other.setCashierName(QStringLiteral("Другая программа")));
        Orvel::MoneyOrder deposit(Orvel::User(), other.getSerialId(), 5);
        deposit.IsDeposit = true;
        QVERIFY(other.moneyOrder(deposit));
        other.onClose();

        QVERIFY2(front.start(conf), qPrintable(front.failure()));
        // The cashier selection and the senior cashier's authorisation both
        // ask; the cashier logs in first.
        QVERIFY2(front.logIn(kCashier, kPassword), qPrintable(front.failure()));
        QVERIFY2(front.waitFor(QStringLiteral("modelCheck.isRegistrationUndecided()")), qPrintable(front.failure()));
        QVERIFY2(front.waitShown(QStringLiteral("Авторизация старшего кассира")), qPrintable(front.failure()));
        QVERIFY(front.grab(QStringLiteral("undecided-senior-list")));
        QVERIFY2(front.click(QStringLiteral("Петров Сергей")) && front.click(QStringLiteral("Выбрать")) &&
                     front.waitShown(QStringLiteral("Введите пароль старшего кассира 'Петров Сергей'")) &&
                     front.waitFocus(QStringLiteral("input")) && front.type(QStringLiteral("2222")) &&
                     front.key(QStringLiteral("Return")),
                 qPrintable(front.failure()));
        QVERIFY2(front.waitShown(QStringLiteral("Регистрация чека не определена")), qPrintable(front.failure()));
        QVERIFY(front.grab(QStringLiteral("undecided-question")));
        QCOMPARE(standIns->registrations(id).size(), 1);
        QVERIFY2(front.click(QStringLiteral("Да")), qPrintable(front.failure()));

        QVERIFY2(front.waitFor(QStringLiteral("!modelCheck.getCheckIsOpen() && modelCheck.getNumber() !== ''")),
                 qPrintable(front.failure()));
        QCOMPARE(front.eval(QStringLiteral("modelCheck.getNumber()")).toString(), number);
        QCOMPARE(front.eval(QStringLiteral("modelCheck.isRegistrationUndecided()")).toBool(), false);
        QJsonObject stored;
        QTRY_COMPARE_WITH_TIMEOUT((stored = standIns->storedCheck(id)).value("StatusFlag").toInt(),
                                  int(Orvel::Document::StatusRegistered), TestSupport::timeoutMs(5000));
        QCOMPARE(stored.value("Number").toVariant().toString(), number);
        QCOMPARE(standIns->registrations(id).size(), 1);
        QCOMPARE(standIns->counters().value("SaleCount").toInt(), 1);
        QVERIFY(front.grab(QStringLiteral("undecided-settled")));
    }
};

QTEST_GUILESS_MAIN(TstScenarioCrash)
#include "tst_scenario_crash.moc"
