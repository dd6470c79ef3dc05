// A sale from the first goods to the registered and stored document, through
// the real fiscal model, fiscal driver and data-store module against both
// emulators: what the fiscal service registered (its journal and counters)
// and what the data store holds ("CashDocuments") must agree. Payments in
// cash with change, by card, otherwise and mixed; the refund of a stored
// check; the cancellation of an open check with a pre-check and a removed
// line; registrations that fail; and payment, refund and reset refused while
// the service is being waited for.

#include <memory>

#include <QJsonArray>
#include <QSignalSpy>
#include <QTimer>
#include <QUuid>
#include <QtTest>

#include "AbstractJsonObject.h"
#include "EmulatorClients.h"
#include "FakeDevices.h"
#include "ModelCheck.h"
#include "OrvelKeys.h"
#include "SaleTestEnv.h"

namespace {

const QString Milk = QStringLiteral("4810000010017"); // 2.35
const QString Bread = QStringLiteral("4810000010093"); // 1.45
const QString Tea = QStringLiteral("4810000010222"); // 7.90
const QString Coffee = QStringLiteral("4810000010239"); // 11.90

} // namespace

class TstCheckSale : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SaleTestEnv> env;
    std::unique_ptr<FakeDisplay> display;
    std::unique_ptr<ModelCheck> model;

    QJsonObject counters() const { return env->posControl().state().value("Counters").toObject(); }
    double cashIn() const { return env->posControl().state().value("CashIn").toDouble(); }

    // The change of each counter since `before`, for the counters named.
    static QJsonObject deltas(const QJsonObject& before, const QJsonObject& after, const QStringList& names)
    {
        QJsonObject out;
        for (const QString& n : names)
            out.insert(n, Orvel::roundMoney(after.value(n).toDouble() - before.value(n).toDouble(), 2));
        return out;
    }

    int requestsTo(const QString& path) const
    {
        return int(env->pos->journal(QStringLiteral("request"), {{"Path", path}}).size());
    }

    void add(const QString& barcode, double quantity)
    {
        model->sltDataFound(SaleTestEnv::shopGoods(barcode), quantity);
    }

    // The registered document and the stored one agree: one registration,
    // its number and signature on the stored check, registered status.
    void verifyRegisteredAndStored(const QString& id, bool refund, double total, const QStringList& payments)
    {
        const QList<QJsonObject> reg = env->registered(id);
        QCOMPARE(reg.size(), 1);
        QCOMPARE(reg.first().value("Refund").toBool(), refund);
        const QJsonObject stored = env->storedCheck(id);
        QCOMPARE(stored.value("StatusFlag").toInt(), int(Orvel::Document::StatusRegistered));
        QCOMPARE(stored.value("Number").toString(), QString::number(reg.first().value("Number").toInt()));
        QCOMPARE(stored.value("Signature").toString(), reg.first().value("UID").toString());
        QCOMPARE(stored.value("Refund").toBool(), refund);
        QCOMPARE(stored.value("TotalSum").toDouble(), total);
        QCOMPARE(SaleTestEnv::paymentsOf(stored.value("Payments").toArray()), payments);
        // The model shows the same.
        QCOMPARE(model->getNumber(), stored.value("Number").toString());
        QCOMPARE(model->getUid(), stored.value("Signature").toString());
    }

private slots:
    void initTestCase()
    {
        env = std::make_unique<SaleTestEnv>();
        env->posTransferTimeoutMs = 1000; // the "no answer" cases wait this long
        QVERIFY2(env->startForSale(1000), qPrintable(env->failure));
    }

    void init()
    {
        QVERIFY(env->logIn(Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier));
        QVERIFY(env->posControl().clear());
        env->pos->forgetJournal();
        env->driver->setPaymOtherTo(QString());
        display = std::make_unique<FakeDisplay>();
        model = env->newCheckModel(display.get());
    }

    void cleanup()
    {
        model.reset();
        display.reset();
    }

    void cleanupTestCase() { env.reset(); }

    // ------------------------------------------------------------ sales

    void sale_data()
    {
        QTest::addColumn<QStringList>("goods"); // "barcode*quantity"
        QTest::addColumn<QStringList>("before"); // payment data recorded first
        QTest::addColumn<QString>("otherName");
        QTest::addColumn<double>("cash");
        QTest::addColumn<double>("card");
        QTest::addColumn<double>("other");
        QTest::addColumn<double>("change");
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("payments");
        QTest::addColumn<QJsonObject>("counted");

        QTest::newRow("cash with change") << QStringList{Milk + "*2", Bread + "*1"} << QStringList() << "" << 10.0
                                          << 0.0 << 0.0 << -3.85 << 6.15 << QStringList{"1:10:", "1:3.85:СДАЧА"}
                                          << QJsonObject{{"SaleCount", 1},
                                                         {"SaleSum", 6.15},
                                                         {"SaleCashSum", 6.15},
                                                         {"SaleCashlessSum", 0},
                                                         {"SaleOtherSum", 0}};
        QTest::newRow("card") << QStringList{Coffee + "*1"} << QStringList{"pos:11.9:000111222333:OC-1"} << "" << 0.0
                              << 11.9 << 0.0 << 0.0 << 11.9 << QStringList{"2:11.9:"}
                              << QJsonObject{{"SaleCount", 1},
                                             {"SaleSum", 11.9},
                                             {"SaleCashSum", 0},
                                             {"SaleCashlessSum", 11.9},
                                             {"SaleOtherSum", 0}};
        QTest::newRow("other") << QStringList{Tea + "*1"} << QStringList() << "" << 0.0 << 0.0 << 7.9 << 0.0 << 7.9
                               << QStringList{"3:7.9:"}
                               << QJsonObject{{"SaleCount", 1},
                                              {"SaleSum", 7.9},
                                              {"SaleCashSum", 0},
                                              {"SaleCashlessSum", 0},
                                              {"SaleOtherSum", 7.9}};
        QTest::newRow("other through the QR payment module")
            << QStringList{Tea + "*2"} << QStringList{"zarn:15.8:RTP-UID-7:INV-7:4321"} << "ЗАРН" << 0.0 << 0.0 << 15.8
            << 0.0 << 15.8 << QStringList{"3:15.8:ЗАРН"}
            << QJsonObject{{"SaleCount", 1}, {"SaleSum", 15.8}, {"SaleOtherSum", 15.8}};
        QTest::newRow("mixed, with change")
            << QStringList{Coffee + "*1", Milk + "*1", Bread + "*1"} << QStringList{"pos:8:000111222444:OC-2"} << ""
            << 10.0 << 8.0 << 2.7 << -5.0 << 15.7 << QStringList{"1:10:", "2:8:", "3:2.7:", "1:5:СДАЧА"}
            << QJsonObject{{"SaleCount", 1},
                           {"SaleSum", 15.7},
                           {"SaleCashSum", 5},
                           {"SaleCashlessSum", 8},
                           {"SaleOtherSum", 2.7}};
    }

    void sale()
    {
        QFETCH(QStringList, goods);
        QFETCH(QStringList, before);
        QFETCH(QString, otherName);
        QFETCH(double, cash);
        QFETCH(double, card);
        QFETCH(double, other);
        QFETCH(double, change);
        QFETCH(double, total);
        QFETCH(QStringList, payments);
        QFETCH(QJsonObject, counted);

        if (!otherName.isEmpty())
            env->driver->setPaymOtherTo(otherName);
        for (const QString& g : goods)
            add(g.section('*', 0, 0), g.section('*', 1, 1).toDouble());
        const QString id = model->check()->Id;
        QCOMPARE(env->storedCheck(id).value("StatusFlag").toInt(), int(Orvel::Document::StatusOpen));
        for (const QString& b : before) {
            const QStringList p = b.split(':');
            if (p.at(0) == "pos")
                model->setPosData(p.at(1).toDouble(), p.at(2), p.at(3));
            else
                model->setZarnData(p.at(1).toDouble(), p.at(2), p.at(3), p.at(4).toInt());
        }
        const QJsonObject countersBefore = counters();
        const double cashBefore = cashIn();

        QVERIFY(!model->checkSaleLimitation());
        QVERIFY(model->doPayment(cash, card, other, change, true, false));

        verifyRegisteredAndStored(id, false, total, payments);
        QCOMPARE(deltas(countersBefore, counters(), counted.keys()), counted);
        QCOMPARE(Orvel::roundMoney(cashIn() - cashBefore, 2), counted.value("SaleCashSum").toDouble());
        const QJsonObject stored = env->storedCheck(id);
        for (const QString& b : before) {
            const QStringList p = b.split(':');
            QCOMPARE(stored.value(p.at(0) == "pos" ? "PosRRN" : "RtpUid").toString(), p.at(2));
        }
        QCOMPARE(display->callNames().last(), QStringLiteral("showTotal"));
        QVERIFY(!model->getCheckIsOpen());
        // The next goods open a new check; the paid one stays as registered.
        add(Bread, 1);
        QVERIFY(model->check()->Id != id);
        QCOMPARE(env->storedCheck(id).value("StatusFlag").toInt(), int(Orvel::Document::StatusRegistered));
    }

    // A pre-check taken into the check: its lines carry the tax index of
    // their goods' VAT rate, as the same goods scanned do, to the panel, the
    // register and the store.
    void preCheckLinesTaxed_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QList<int>>("taxes");
        QTest::addColumn<double>("total");
        QTest::newRow("milk, bread, kefir at 10 %") << "9900000000017" << QList<int>{2, 2, 2} << 8.34;
        QTest::newRow("template: water at 20 %, bread at 10 %") << "9900000000024" << QList<int>{3, 2} << 4.44;
    }

    void preCheckLinesTaxed()
    {
        QFETCH(QString, barcode);
        QFETCH(QList<int>, taxes);
        QFETCH(double, total);
        // A copy under an "Id" of its own: paying it deletes it in the store,
        // and the sample shop's pre-check stays for the other cases.
        Orvel::PredCheck preCheck(SaleTestEnv::shopRecord("PredCheck", "Barcode", barcode));
        preCheck.Id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVERIFY(model->setPredCheck(preCheck));
        const QString id = model->check()->Id;
        QStringList shown;
        QStringList expected;
        for (int i = 0; i < taxes.size(); ++i) {
            shown << model->taxIndexToText(model->data(model->index(i), 7).toInt());
            expected << model->getTaxTable().at(taxes.at(i)).name;
        }
        QCOMPARE(shown, expected);

        QVERIFY(model->doPayment(total, 0, 0, 0, true, false));
        verifyRegisteredAndStored(id, false, total, {QStringLiteral("1:%1:").arg(total)});
        const QList<QJsonObject> sent = env->pos->journal(QStringLiteral("request"), {{"Path", "/check"}});
        QCOMPARE(sent.size(), 1);
        QList<int> sentTaxes;
        for (const QJsonValue& line : sent.first().value("Body").toObject().value("Lines").toArray())
            sentTaxes << line.toObject().value("Tax").toInt();
        QCOMPARE(sentTaxes, taxes);
        QList<int> storedTaxes;
        for (const QJsonValue& line : env->storedCheck(id).value("Lines").toArray())
            storedTaxes << line.toObject().value("Tax").toInt();
        QCOMPARE(storedTaxes, taxes);
    }

    // The refund of a check stored as open: registered as a refund under the
    // check's own "Id", which it replaces in the store.
    void refundOfAStoredCheck_data()
    {
        QTest::addColumn<bool>("card");
        QTest::newRow("in cash") << false;
        QTest::newRow("to the card") << true;
    }

    void refundOfAStoredCheck()
    {
        QFETCH(bool, card);
        add(Milk, 2);
        add(Bread, 2);
        const QString id = model->check()->Id;
        QCOMPARE(env->storedCheck(id).value("TotalSum").toDouble(), 7.6);
        if (card)
            model->setPosData(7.6, QStringLiteral("000999888777"), QStringLiteral("000000000000"));
        const QJsonObject countersBefore = counters();
        const double cashBefore = cashIn();

        QVERIFY(!model->checkRefundLimitation());
        QVERIFY(model->doRefund(card ? 0 : 7.6, card ? 7.6 : 0, 0, true, false));

        verifyRegisteredAndStored(id, true, 7.6, {card ? "2:7.6:" : "1:7.6:"});
        QVERIFY(model->getRefund());
        QCOMPARE(deltas(countersBefore, counters(),
                        {"MoneyBackCount", "MoneyBackSum", "MoneyBackCashSum", "MoneyBackCashlessSum", "SaleCount"}),
                 (QJsonObject{{"MoneyBackCount", 1},
                              {"MoneyBackSum", 7.6},
                              {"MoneyBackCashSum", card ? 0 : 7.6},
                              {"MoneyBackCashlessSum", card ? 7.6 : 0},
                              {"SaleCount", 0}}));
        QCOMPARE(Orvel::roundMoney(cashBefore - cashIn(), 2), card ? 0 : 7.6);
        // One record under the "Id": the refund.
        int records = 0;
        for (const QJsonObject& r : env->store.storedAll("Check", "CashDocuments"))
            records += r.value("Id").toString() == id ? 1 : 0;
        QCOMPARE(records, 1);
    }

    // Clearing an open check that took a pre-check and lost a line: the
    // service records the cancellation of its sum and of the removed line;
    // the store keeps the check as deleted and the pre-check as it was.
    void cancellationOfAnOpenCheck()
    {
        const Orvel::PredCheck predCheck(SaleTestEnv::shopRecord("PredCheck", "Barcode", "9900000000017"));
        QVERIFY(model->setPredCheck(predCheck));
        add(Milk, 1);
        const QString id = model->check()->Id;
        model->removeGoodsByIndex(int(model->check()->Lines.size()) - 1);
        QCOMPARE(model->getTotalValue(), 8.34);
        const QJsonObject countersBefore = counters();

        model->resetCheck();

        const QList<QJsonObject> sent = env->pos->journal(QStringLiteral("request"), {{"Path", "/cancellation"}});
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first().value("Body").toObject();
        QCOMPARE(body.value("Sum").toDouble(), 8.34);
        QCOMPARE(body.value("CorrectionsCount").toInt(), 1);
        QCOMPARE(body.value("CorrectionsSum").toDouble(), 2.35);
        QCOMPARE(
            deltas(countersBefore, counters(), {"CancelCount", "CancelSum", "CorrectionCount", "CorrectionSum"}),
            (QJsonObject{{"CancelCount", 1}, {"CancelSum", 8.34}, {"CorrectionCount", 1}, {"CorrectionSum", 2.35}}));
        QVERIFY(env->registered(id).isEmpty());

        const QJsonObject stored = env->storedCheck(id);
        QCOMPARE(stored.value("Deleted").toBool(), true);
        QCOMPARE(stored.value("StatusFlag").toInt(), int(Orvel::Document::StatusOpen));
        QVERIFY(stored.value("Lines").toArray().isEmpty());
        QVERIFY(stored.value("Corrections").toArray().isEmpty());
        QVERIFY(stored.value("PredChecks").toArray().isEmpty());
        QCOMPARE(env->storedPredCheck(predCheck.Id).value("Deleted").toBool(), false);
        QCOMPARE(display->callNames().last(), QStringLiteral("showSplash"));
    }

    // ------------------------------------------------ failed registration

    // The service refuses, or never answers (within the driver's time-out,
    // and the register's numbering shows nothing was registered): the check
    // is open again without payments, stored so, and can be paid again.
    void failedRegistration_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("refused") << QJsonObject{
            {"Kind", "status"}, {"Status", 4}, {"Error", "Сумма оплат меньше суммы чека"}, {"Method", "check"}};
        QTest::newRow("no answer within the time-out") << QJsonObject{{"Kind", "hang"}, {"Method", "check"}};
        QTest::newRow("connection dropped before the register saw it")
            << QJsonObject{{"Kind", "close"}, {"Method", "check"}};
    }

    void failedRegistration()
    {
        QFETCH(QJsonObject, fault);
        add(Milk, 1);
        add(Tea, 1);
        const QString id = model->check()->Id;
        const QJsonObject countersBefore = counters();
        QVERIFY(env->queuePosFault(fault));
        QSignalSpy fiscalErrors(env->fiscal.get(), &ModelFiscal::sgnShowFiscalError);

        QVERIFY(!model->doPayment(20, 0, 0, -9.75, true, false));

        QVERIFY(!fiscalErrors.isEmpty());
        QVERIFY(model->getCheckIsOpen());
        QCOMPARE(model->check()->Id, id);
        QVERIFY(model->check()->Payments.isEmpty());
        QCOMPARE(model->getLinesCount(), 2);
        QVERIFY(env->registered(id).isEmpty());
        QCOMPARE(counters().value("SaleCount"), countersBefore.value("SaleCount"));
        const QJsonObject stored = env->storedCheck(id);
        QCOMPARE(stored.value("StatusFlag").toInt(), int(Orvel::Document::StatusOpen));
        QCOMPARE(stored.value("Number").toString(), QString());
        QVERIFY(stored.value("Payments").toArray().isEmpty());

        // Paid again, it is registered once.
        QVERIFY(env->posControl().clear());
        QVERIFY(model->doPayment(20, 0, 0, -9.75, true, false));
        verifyRegisteredAndStored(id, false, 10.25, {"1:20:", "1:9.75:СДАЧА"});
    }

    // Payments that do not make up the check's total (goods scanned while
    // the payment form was open) are never sent, nor are parts that are not
    // money: a negative part, a change that is positive (it is passed
    // negative) or larger than the cash. The check stays open and is paid
    // with the right amounts.
    void paymentsRefused_data()
    {
        QTest::addColumn<bool>("refund");
        QTest::addColumn<QList<double>>("parts"); // cash, card, other, change
        QTest::addColumn<QString>("text");
        const QString notMatching =
            QStringLiteral("Сумма оплаты %1 не совпадает с суммой чека 3.80. Повторите оплату.");
        QTest::newRow("sale, a line added after the form opened")
            << false << QList<double>{5, 0, 0, 0} << notMatching.arg("5.00");
        QTest::newRow("sale, change left out") << false << QList<double>{10, 0, 0, 0} << notMatching.arg("10.00");
        QTest::newRow("sale, card over the total") << false << QList<double>{0, 9, 0, 0} << notMatching.arg("9.00");
        QTest::newRow("refund, short") << true << QList<double>{3.7, 0, 0, 0} << notMatching.arg("3.70");
        QTest::newRow("sale, a negative cash part")
            << false << QList<double>{-1, 4.8, 0, 0}
            << "Сумма оплаты не может быть отрицательной: -1.00. Повторите оплату.";
        QTest::newRow("sale, a negative other part")
            << false << QList<double>{0, 5, -1.2, 0}
            << "Сумма оплаты не может быть отрицательной: -1.20. Повторите оплату.";
        QTest::newRow("sale, a positive change")
            << false << QList<double>{2.6, 0, 0, 1.2} << "Неверная сумма сдачи: 1.20. Повторите оплату.";
        QTest::newRow("sale, change larger than the cash")
            << false << QList<double>{1, 5, 0, -2.2} << "Сдача 2.20 больше суммы наличных 1.00. Повторите оплату.";
        QTest::newRow("sale, change without cash")
            << false << QList<double>{0, 5, 0, -1.2} << "Сдача 1.20 больше суммы наличных 0.00. Повторите оплату.";
        QTest::newRow("refund, a negative card part")
            << true << QList<double>{5, -1.2, 0, 0}
            << "Сумма оплаты не может быть отрицательной: -1.20. Повторите оплату.";
    }

    void paymentsRefused()
    {
        QFETCH(bool, refund);
        QFETCH(QList<double>, parts);
        QFETCH(QString, text);
        add(Milk, 1);
        add(Bread, 1); // 3.80
        const QString id = model->check()->Id;
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);

        QVERIFY(refund ? !model->doRefund(parts[0], parts[1], parts[2], true, false)
                       : !model->doPayment(parts[0], parts[1], parts[2], parts[3], true, false));

        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), text);
        QCOMPARE(requestsTo(QStringLiteral("/check")), 0);
        QVERIFY(model->getCheckIsOpen());
        QCOMPARE(model->check()->Id, id);
        QVERIFY(model->check()->Payments.isEmpty());
        QCOMPARE(env->storedCheck(id).value("StatusFlag").toInt(), int(Orvel::Document::StatusOpen));

        QVERIFY(refund ? model->doRefund(3.8, 0, 0, true, false) : model->doPayment(5, 0, 0, -1.2, true, false));
        verifyRegisteredAndStored(id, refund, 3.8, refund ? QStringList{"1:3.8:"} : QStringList{"1:5:", "1:1.2:СДАЧА"});
    }

    // The register took the check but its answer was lost, and it then
    // refused to tell its numbering: the check may be registered and the
    // fiscal model will find out. It stays in registration, unchanged, until
    // the register can tell; then it is registered (never sent again) and the
    // next goods open a new check.
    void possiblyRegisteredStaysInRegistration()
    {
        add(Coffee, 1);
        const QString id = model->check()->Id;
        const QJsonObject refuseInfo{{"Kind", "status"}, {"Status", 2}, {"Error", "Касса занята"}, {"Method", "info"}};
        QVERIFY(env->posControl().queue(
            QJsonArray{QJsonObject{{"Kind", "patch"}, {"Set", QJsonObject()}, {"Method", "info"}},
                       QJsonObject{{"Kind", "dropReply"}, {"Method", "check"}}, refuseInfo}));
        QVERIFY(!model->doPayment(11.9, 0, 0, 0, true, false));
        QCOMPARE(env->registered(id).size(), 1); // the register has it
        QCOMPARE(model->check()->StatusFlag, int(Orvel::Document::StatusRegistering));
        QCOMPARE(env->storedCheck(id).value("StatusFlag").toInt(), int(Orvel::Document::StatusRegistering));
        QVERIFY(!model->getCheckIsOpen());

        // Nothing changes it meanwhile, nor pays it again.
        QVERIFY(env->posControl().queue(QJsonArray{refuseInfo, refuseInfo}));
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        add(Bread, 1);
        QVERIFY(!model->doPayment(11.9, 0, 0, 0, true, false));
        QCOMPARE(errors.size(), 2);
        for (const QList<QVariant>& e : errors)
            QCOMPARE(e.at(0).toString(), ModelCheck::textPendingUnresolved);
        QCOMPARE(model->check()->Id, id);
        QCOMPARE(model->getLinesCount(), 1);

        // The register answers again: registered, the bread goes to a new check.
        QVERIFY(env->posControl().clear());
        add(Bread, 1);
        QVERIFY(model->check()->Id != id);
        QCOMPARE(model->getLinesCount(), 1);
        const QJsonObject stored = env->storedCheck(id);
        QCOMPARE(stored.value("StatusFlag").toInt(), int(Orvel::Document::StatusRegistered));
        QCOMPARE(stored.value("Lines").toArray().size(), 1);
        QCOMPARE(stored.value("Number").toString(),
                 QString::number(env->registered(id).first().value("Number").toInt()));
        QCOMPARE(env->registered(id).size(), 1);
        QCOMPARE(requestsTo("/check"), 1);
    }

    // ------------------------------------------------------ one at a time

    // A second payment, refund or reset arriving while the service is being
    // waited for (a double press, a key repeat) is refused; the check is
    // registered once, with the payments of the first call.
    void secondCallDuringTheWait_data()
    {
        QTest::addColumn<QString>("first");
        QTest::newRow("during a payment") << "pay";
        QTest::newRow("during a refund") << "refund";
        QTest::newRow("during a cancellation") << "reset";
    }

    void secondCallDuringTheWait()
    {
        QFETCH(QString, first);
        add(Milk, 2);
        const QString id = model->check()->Id;
        const QString path = first == "reset" ? "/cancellation" : "/check";
        QVERIFY(env->queuePosFault(
            QJsonObject{{"Kind", "delay"}, {"Ms", TestSupport::timeoutMs(600)}, {"Method", path.mid(1)}}));
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        QList<bool> second;
        QTimer::singleShot(TestSupport::timeoutMs(150), this, [&] {
            second << model->doPayment(4.7, 0, 0, 0, true, false) << model->doRefund(4.7, 0, 0, true, false);
            model->resetCheck();
            model->removeGoodsByIndex(0);
            model->setPosData(4.7, QStringLiteral("000555"), QStringLiteral("OC"));
        });
        if (first == "pay")
            QVERIFY(model->doPayment(5, 0, 0, -0.3, true, false));
        else if (first == "refund")
            QVERIFY(model->doRefund(4.7, 0, 0, true, false));
        else
            model->resetCheck();

        QCOMPARE(second, (QList<bool>{false, false}));
        QCOMPARE(errors.size(), 5);
        for (const QList<QVariant>& e : errors)
            QCOMPARE(e.at(0).toString(), ModelCheck::textCheckBeingRegistered);
        QCOMPARE(requestsTo(path), 1);
        QCOMPARE(requestsTo(first == "reset" ? "/check" : "/cancellation"), 0);
        const QJsonObject stored = env->storedCheck(id);
        if (first == "reset") {
            QCOMPARE(stored.value("Deleted").toBool(), true);
        } else {
            verifyRegisteredAndStored(id, first == "refund", 4.7,
                                      first == "pay" ? QStringList{"1:5:", "1:0.3:СДАЧА"} : QStringList{"1:4.7:"});
            QCOMPARE(stored.value("PosRRN").toString(), QString());
            QCOMPARE(stored.value("Lines").toArray().size(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TstCheckSale)
#include "tst_check_sale.moc"
