// Whole sales through the real main window, driven by keys and clicks as a
// cashier works: log in through the cashier selection, open the shift from
// the cash-operations menu, scan goods (serial scanner and keyboard wedge),
// weigh a weighed item on the scales, give a discount, pay in cash with
// change, by card through the bank terminal, by QR through the QR payment
// service and mixed; refund; annul the last document; a sale after the fiscal
// service restarted. After each the fiscal register's journal and counters
// and the data store's "CashDocuments" agree with what the forms showed.
#include "ScenarioSupport.h"

#include "Document.h"
#include "Payment.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <functional>

namespace {

const QString kCashier = QStringLiteral("Иванова Анна");
const QString kPassword = QStringLiteral("1111");

double money(double value)
{
    return std::round(value * 100) / 100;
}

// The payments of a stored check by kind; the change ("СДАЧА") apart.
struct StoredPayments
{
    double cash = 0;
    double card = 0;
    double other = 0;
    double change = 0;
};

StoredPayments paymentsOf(const QJsonObject& check)
{
    StoredPayments parts;
    for (const QJsonValue& v : check.value(QStringLiteral("Payments")).toArray()) {
        const QJsonObject p = v.toObject();
        const double sum = p.value(QStringLiteral("Sum")).toDouble();
        switch (p.value(QStringLiteral("TypeFlag")).toInt()) {
        case Orvel::Payment::TypeCash:
            if (p.value(QStringLiteral("Description")).toString() == QStringLiteral("СДАЧА"))
                parts.change = money(parts.change + std::fabs(sum));
            else
                parts.cash = money(parts.cash + sum);
            break;
        case Orvel::Payment::TypeCard:
            parts.card = money(parts.card + sum);
            break;
        case Orvel::Payment::TypeOther:
            parts.other = money(parts.other + sum);
            break;
        default:
            break;
        }
    }
    return parts;
}

// The difference of two counter sets, rounded to the cent.
double delta(const QJsonObject& after, const QJsonObject& before, const char* name)
{
    return money(after.value(QLatin1String(name)).toDouble() - before.value(QLatin1String(name)).toDouble());
}

// The amount of a bank terminal request, in cents.
int terminalAmount(const QJsonObject& request)
{
    static const QRegularExpression amount(QStringLiteral("<Amount>(\\d+)</Amount>"));
    return amount.match(request.value(QStringLiteral("Request")).toString()).captured(1).toInt();
}

} // namespace

class TstScenarioSale : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScenarioStandIns> standIns;
    FrontProcess front;
    QJsonObject countersBefore;
    qsizetype terminalBefore = 0; // bank terminal operations before the case
    qsizetype qrBefore = 0; // QR payments before the case

    // Scans each code on the serial scanner, the last one through the
    // keyboard wedge, and waits for the lines.
    bool scanGoods(const QStringList& codes)
    {
        const int before =
            front.eval(QStringLiteral("modelCheck.getCheckIsOpen() ? modelCheck.getLinesCount() : 0")).toInt();
        for (int i = 0; i < codes.size(); ++i) {
            const bool last = i == codes.size() - 1 && i > 0;
            if (!(last ? front.wedgeScan(codes.at(i)) : standIns->scan(codes.at(i))))
                return false;
            if (!front.waitFor(QStringLiteral("modelCheck.getCheckIsOpen() && modelCheck.getLinesCount() === %1")
                                   .arg(before + i + 1),
                               10000))
                return false;
        }
        return true;
    }

    // One part of the payment form: "" leaves it, "rest" takes its set key
    // (the remainder), a number is typed into its field.
    bool enterPart(const QString& field, const QString& setKey, const QString& value)
    {
        if (value.isEmpty())
            return true;
        if (value == QLatin1String("rest"))
            return front.key(setKey);
        return front.click(field) && front.waitFocus(field) && front.type(value);
    }

    // Makes "ЗАРН" the payment form's other kind with its switch key.
    bool switchOtherToQr()
    {
        for (int i = 0; i < 5; ++i) {
            if (front.isShown(QStringLiteral("ЗАРН (F3)")))
                return true;
            if (!front.key(QStringLiteral("Ctrl+F3")))
                return false;
        }
        return front.isShown(QStringLiteral("ЗАРН (F3)"));
    }

    // The newest registration of a check (sale or refund) in the register's
    // journal.
    QJsonObject lastRegistration() const
    {
        const QList<QJsonObject> all = standIns->fiscal().journal(QStringLiteral("registered"), {{"Path", "/check"}});
        return all.isEmpty() ? QJsonObject() : all.last();
    }

    // What one payment form paid, as the form showed it.
    struct Paid
    {
        double total = 0;
        double cash = 0;
        double card = 0;
        double other = 0;
        double change = 0;
    };

    // The texts of the VAT rows the check panel shows, joined by '|'.
    QString vatRows()
    {
        return front
            .eval(QStringLiteral("(function() { var rows = [];"
                                 " (function walk(item) {"
                                 "   if (item.objectName === 'tax' && item.visible) rows.push(item.text);"
                                 "   for (var i = 0; i < item.children.length; ++i) walk(item.children[i]);"
                                 " })(contentItem);"
                                 " return rows.join('|') })()"))
            .toString();
    }

    // Pays the open check: the pay key (Ctrl+Enter), the parts (see
    // enterPart; qr makes the other part a QR payment), OK, the bank
    // terminal and QR choices when they come, until the check is registered.
    // whileQr, when given, runs while the QR payment service has the payment.
    void pay(const QString& cash, const QString& card, const QString& qr, Paid& paid,
             const std::function<void()>& whileQr = {})
    {
        QVERIFY2(front.key(QStringLiteral("Ctrl+Return")) && front.waitShown(QStringLiteral("Оплата чека")) &&
                     front.waitFocus(QStringLiteral("cashField")),
                 qPrintable(front.failure()));
        if (!qr.isEmpty())
            QVERIFY2(switchOtherToQr(), qPrintable(front.failure()));
        QVERIFY2(enterPart(QStringLiteral("cashField"), QStringLiteral("F1"), cash) &&
                     enterPart(QStringLiteral("cardField"), QStringLiteral("F2"), card) &&
                     enterPart(QStringLiteral("otherField"), QStringLiteral("F3"), qr),
                 qPrintable(front.failure()));
        paid.total = front.prop(QStringLiteral("fmPayment"), QStringLiteral("totalSum")).toDouble();
        paid.cash = front.prop(QStringLiteral("fmPayment"), QStringLiteral("totalCash")).toDouble();
        paid.card = front.prop(QStringLiteral("fmPayment"), QStringLiteral("totalCard")).toDouble();
        paid.other = front.prop(QStringLiteral("fmPayment"), QStringLiteral("totalOther")).toDouble();
        paid.change = front.prop(QStringLiteral("fmPayment"), QStringLiteral("change")).toDouble();
        QCOMPARE(paid.total, front.prop(QStringLiteral("check"), QStringLiteral("prpTotalValue")).toDouble());
        QCOMPARE(money(paid.cash + paid.card + paid.other - paid.change), paid.total);
        const QString tag = QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') +
                            QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(front.grab(QStringLiteral("payment-") + tag));

        QVERIFY2(front.click(QStringLiteral("Оплатить")), qPrintable(front.failure()));
        if (paid.card > 0) {
            QVERIFY2(front.waitShown(QStringLiteral("Провести оплату через POS терминал")) &&
                         front.click(QStringLiteral("Провести оплату через POS терминал")) &&
                         front.click(QStringLiteral("Выбрать")),
                     qPrintable(front.failure()));
        }
        if (paid.other > 0 && !qr.isEmpty()) {
            QVERIFY2(
                front.waitShown(QStringLiteral("Провести оплату через Зарн"), 10000) &&
                    front.click(QStringLiteral("Провести оплату через Зарн")) &&
                    (whileQr ? front.post(QStringLiteral("click Выбрать")) : front.click(QStringLiteral("Выбрать"))),
                qPrintable(front.failure()));
            if (whileQr) {
                QTRY_VERIFY_WITH_TIMEOUT(standIns->qrPayments().size() > qrBefore, TestSupport::timeoutMs(10000));
                whileQr();
                if (QTest::currentTestFailed())
                    return;
            }
        }
        QVERIFY2(front.waitFor(QStringLiteral("!modelCheck.getCheckIsOpen() && modelCheck.getNumber() !== ''"), 15000),
                 qPrintable(front.failure()));
        QVERIFY(front.waitShown(QStringLiteral("Платежный документ сформирован")));
        QVERIFY(front.grab(QStringLiteral("paid-") + tag));
    }

    // The sale just paid, as the register, the data store and the panel
    // have it, against what the payment form showed; the stored check.
    QJsonObject verifySale(const Paid& paid)
    {
        const QJsonObject registration = lastRegistration();
        const QString id = registration.value(QStringLiteral("Id")).toString();
        [&] {
            // The register: this check once, with the parts.
            QCOMPARE(registration.value("Refund").toBool(), false);
            QCOMPARE(standIns->registrations(id).size(), 1);
            QCOMPARE(front.eval(QStringLiteral("modelCheck.getNumber()")).toString(),
                     registration.value(QStringLiteral("Number")).toVariant().toString());
            const QJsonObject counters = standIns->counters();
            QCOMPARE(delta(counters, countersBefore, "SaleCount"), 1.0);
            QCOMPARE(delta(counters, countersBefore, "SaleSum"), paid.total);
            QCOMPARE(delta(counters, countersBefore, "SaleCashSum"), money(paid.cash - paid.change));
            QCOMPARE(delta(counters, countersBefore, "SaleCashlessSum"), paid.card);
            QCOMPARE(delta(counters, countersBefore, "SaleOtherSum"), paid.other);
        }();
        // The data store: registered, with the same total and parts (the
        // change is stored once the register has registered the sale).
        QJsonObject stored;
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT((stored = standIns->storedCheck(id)).value("StatusFlag").toInt() ==
                                             Orvel::Document::StatusRegistered &&
                                         paymentsOf(stored).change == paid.change,
                                     TestSupport::timeoutMs(5000));
            QCOMPARE(stored.value("TotalSum").toDouble(), paid.total);
            QCOMPARE(stored.value("Number").toVariant().toString(),
                     registration.value(QStringLiteral("Number")).toVariant().toString());
            const StoredPayments parts = paymentsOf(stored);
            QCOMPARE(parts.cash, paid.cash);
            QCOMPARE(parts.card, paid.card);
            QCOMPARE(parts.other, paid.other);
            QCOMPARE(stored.value("PosSum").toDouble(), paid.card);

            // The bank terminal took the card part once, the QR payment
            // service the other part once; the check keeps their references.
            const QList<QJsonObject> terminal = standIns->terminalOperations().mid(terminalBefore);
            QCOMPARE(terminal.size(), paid.card > 0 ? 1 : 0);
            if (paid.card > 0) {
                QCOMPARE(terminalAmount(terminal.first()), int(std::lround(paid.card * 100)));
                QVERIFY(!stored.value("PosRRN").toString().isEmpty());
            }
            const QList<QJsonObject> qr = standIns->qrPayments().mid(qrBefore);
            QCOMPARE(qr.size(), paid.other > 0 ? 1 : 0);
            if (paid.other > 0) {
                QCOMPARE(qr.first().value("Request").toObject().value("totalSum").toDouble(), paid.other);
                QCOMPARE(stored.value("RtpSum").toDouble(), paid.other);
                QVERIFY(!stored.value("RtpUid").toString().isEmpty());
            }

            // The panel shows the registered check with its payments.
            QCOMPARE(front.prop(QStringLiteral("check"), QStringLiteral("prpTotalValue")).toDouble(), paid.total);
            const QString values = front.prop(QStringLiteral("check"), QStringLiteral("prpPaymentsValues")).toString();
            for (double part : {paid.cash, paid.card, paid.other, paid.change}) {
                if (part > 0)
                    QVERIFY2(values.contains(QString::number(part, 'f', 2)), qPrintable(values));
            }
        }();
        return stored;
    }

    // Refunds the open check of these codes in cash from the cash-operations
    // menu; the refund's registration.
    QJsonObject refundInCash(const QStringList& codes, double total)
    {
        QJsonObject registration;
        [&] {
            QVERIFY2(scanGoods(codes), qPrintable(front.failure()));
            QVERIFY2(front.cashOperation(QStringLiteral("Возврат средств платежа")) &&
                         front.waitShown(QStringLiteral("Сумма возврата денежных средств")) &&
                         front.waitFocus(QStringLiteral("cashField")) && front.key(QStringLiteral("F1")),
                     qPrintable(front.failure()));
            QCOMPARE(front.prop(QStringLiteral("fmRefund"), QStringLiteral("totalCash")).toDouble(), total);
            QVERIFY(front.grab(QStringLiteral("refund-form-") + QString::fromLatin1(QTest::currentTestFunction())));
            QVERIFY2(front.click(QStringLiteral("Возврат")), qPrintable(front.failure()));
            QVERIFY2(front.waitFor(QStringLiteral("modelCheck.getRefund() && !modelCheck.getCheckIsOpen()"), 10000),
                     qPrintable(front.failure()));
            QVERIFY(front.waitShown(QStringLiteral("Документ возврата сформирован")));
            registration = lastRegistration();
            QCOMPARE(registration.value("Refund").toBool(), true);
        }();
        return registration;
    }

    // Opens the QR menu (its button) and chooses its refund row.
    bool chooseQrRefund()
    {
        return front.click(QStringLiteral("btnZarn")) && front.waitShown(QStringLiteral("Меню операций")) &&
               front.click(QStringLiteral("Возврат средств платежа")) && front.click(QStringLiteral("Выбрать"));
    }

    // The QR refunds the QR payment library was asked for.
    qsizetype qrRefunds() const
    {
        qsizetype n = 0;
        for (const QJsonObject& e : standIns->qrPayments())
            n += e.value(QStringLiteral("Request")).toObject().value(QStringLiteral("refund")).toBool() ? 1 : 0;
        return n;
    }

    // Pays the open check in cash with its set key and verifies the sale
    // (verifySale); the stored check.
    QJsonObject payInCash(Paid& paid)
    {
        pay(QStringLiteral("rest"), QString(), QString(), paid);
        if (QTest::currentTestFailed())
            return QJsonObject();
        return verifySale(paid);
    }

private slots:
    void initTestCase()
    {
        standIns = std::make_unique<ScenarioStandIns>();
        QVERIFY2(standIns->start(), qPrintable(standIns->error()));
        QVERIFY2(front.start(standIns->configuration()), qPrintable(front.failure()));
        QVERIFY2(front.logIn(kCashier, kPassword), qPrintable(front.failure()));
        QVERIFY2(front.openShift(), qPrintable(front.failure()));
        QVERIFY(front.grab(QStringLiteral("shift-opened")));
    }

    void cleanupTestCase()
    {
        front.kill();
        standIns.reset();
    }

    void init()
    {
        countersBefore = standIns->counters();
        terminalBefore = standIns->terminalOperations().size();
        qrBefore = standIns->qrPayments().size();
    }

    void cleanup()
    {
        if (!QTest::currentTestFailed())
            return;
        front.reportFailure(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') +
                            QString::fromLatin1(QTest::currentDataTag()));
        // The next case starts without the forms this one left open.
        for (int i = 0; i < 3; ++i)
            front.key(QStringLiteral("Escape"));
    }

    // Sales that differ only in how they are paid.
    void sale_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("cash"); // "" none, "rest" the set key, or the amount typed
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("qr");
        QTest::addColumn<double>("total");

        // Молоко 2.35, Хлеб 1.45, Вода 2.99, Сок 2.89, Чай 7.90, Кофе 11.90, Сахар 2.39
        QTest::newRow("cash with change") << QStringList{"4810000010017", "4810000010093"} << "10"
                                          << ""
                                          << "" << 3.80;
        QTest::newRow("card") << QStringList{"4810000010185", "4810000010208"} << ""
                              << "rest"
                              << "" << 5.88;
        QTest::newRow("QR") << QStringList{"4810000010222"} << ""
                            << ""
                            << "rest" << 7.90;
        QTest::newRow("cash and card") << QStringList{"4810000010239"} << "5"
                                       << "rest"
                                       << "" << 11.90;
        QTest::newRow("cash, card and QR") << QStringList{"4810000010017", "4810000010093", "4810000010253"} << "1"
                                           << "2"
                                           << "rest" << 6.19;
    }

    void sale()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, cash);
        QFETCH(QString, card);
        QFETCH(QString, qr);
        QFETCH(double, total);

        QVERIFY2(scanGoods(codes), qPrintable(front.failure()));
        QCOMPARE(front.prop(QStringLiteral("check"), QStringLiteral("prpTotalValue")).toDouble(), total);
        Paid paid;
        pay(cash, card, qr, paid);
        if (QTest::currentTestFailed())
            return;
        if (cash == QLatin1String("10"))
            QCOMPARE(paid.change, money(10 - total));
        verifySale(paid);
    }

    // A weighed item: its quantity form asks the scales (F7); then a
    // discount on the whole check from the discount form (F9). The register
    // and the store get the weighed quantity and the discount the panel
    // shows.
    void weighedGoodsAndDiscount()
    {
        QVERIFY(standIns->scales().answerWeight(456, 1)); // 0.456 kg
        // Сыр «Гауда» 45%, 21.50 a kilogram: its quantity is asked.
        QVERIFY(standIns->scan(QStringLiteral("4810000010413")));
        QVERIFY2(front.waitShown(QStringLiteral("Количество товара")) && front.waitFocus(QStringLiteral("countField")),
                 qPrintable(front.failure()));
        QVERIFY2(front.key(QStringLiteral("F7")), qPrintable(front.failure()));
        QTRY_COMPARE_WITH_TIMEOUT(front.prop(QStringLiteral("countField"), QStringLiteral("text")).toString(),
                                  QStringLiteral("0.456"), TestSupport::timeoutMs(5000));
        QVERIFY(front.grab(QStringLiteral("weighed")));
        QVERIFY2(front.key(QStringLiteral("Return")), qPrintable(front.failure()));
        QVERIFY2(front.waitFor(QStringLiteral("modelCheck.getCheckIsOpen() && modelCheck.getLinesCount() === 1")),
                 qPrintable(front.failure()));
        QCOMPARE(front.eval(QStringLiteral("modelCheck.getQuantityOfGoods(0)")).toDouble(), 0.456);
        QVERIFY2(scanGoods({QStringLiteral("4810000010017")}), qPrintable(front.failure()));
        const double undiscounted = money(money(21.5 * 0.456) + 2.35);
        QCOMPARE(front.prop(QStringLiteral("check"), QStringLiteral("prpTotalValue")).toDouble(), undiscounted);

        QVERIFY2(front.key(QStringLiteral("F9")) && front.waitShown(QStringLiteral("Дисконт")) &&
                     front.click(QStringLiteral("Скидка 10% пенсионерам")) && front.click(QStringLiteral("К чеку")),
                 qPrintable(front.failure()));
        QVERIFY2(front.waitFor(QStringLiteral("modelCheck.getDiscount() > 0")), qPrintable(front.failure()));
        QVERIFY(front.grab(QStringLiteral("discount")));
        const double discount = front.prop(QStringLiteral("check"), QStringLiteral("prpDiscount")).toDouble();
        const double total = front.prop(QStringLiteral("check"), QStringLiteral("prpTotalValue")).toDouble();
        QVERIFY2(std::fabs(discount - undiscounted * 0.1) < 0.015, qPrintable(QString::number(discount)));
        QCOMPARE(money(total + discount), undiscounted);

        Paid paid;
        const QJsonObject stored = payInCash(paid);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(delta(standIns->counters(), countersBefore, "DiscountSum"), discount);
        QCOMPARE(stored.value("DiscountSum").toDouble(), discount);
        const QJsonArray lines = stored.value("Lines").toArray();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).toObject().value("Quantity").toDouble(), 0.456);
    }

    // A refund: the returned goods scanned into a new check, the refund
    // from the cash-operations menu, paid back in cash.
    void refund()
    {
        QVERIFY2(scanGoods({QStringLiteral("4810000010093"), QStringLiteral("4810000010185")}),
                 qPrintable(front.failure()));
        Paid paid;
        payInCash(paid);
        if (QTest::currentTestFailed())
            return;

        countersBefore = standIns->counters();
        const double cashBefore = standIns->fiscalControl().state().value(QStringLiteral("CashIn")).toDouble();
        const QJsonObject registration = refundInCash({QStringLiteral("4810000010093")}, 1.45);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(front.waitShown(QStringLiteral("Чек возврата")));
        QVERIFY(front.grab(QStringLiteral("refunded")));

        const QString id = registration.value(QStringLiteral("Id")).toString();
        QCOMPARE(standIns->registrations(id).size(), 1);
        const QJsonObject counters = standIns->counters();
        QCOMPARE(delta(counters, countersBefore, "MoneyBackCount"), 1.0);
        QCOMPARE(delta(counters, countersBefore, "MoneyBackSum"), 1.45);
        QCOMPARE(delta(counters, countersBefore, "MoneyBackCashSum"), 1.45);
        QCOMPARE(delta(counters, countersBefore, "SaleCount"), 0.0);
        QCOMPARE(money(standIns->fiscalControl().state().value(QStringLiteral("CashIn")).toDouble()),
                 money(cashBefore - 1.45));
        QJsonObject stored;
        QTRY_COMPARE_WITH_TIMEOUT((stored = standIns->storedCheck(id)).value("StatusFlag").toInt(),
                                  int(Orvel::Document::StatusRegistered), TestSupport::timeoutMs(5000));
        QCOMPARE(stored.value("Refund").toBool(), true);
        QCOMPARE(stored.value("TotalSum").toDouble(), 1.45);
        QCOMPARE(paymentsOf(stored).cash, 1.45);
    }

    // The last payment document annulled from the cash-operations menu:
    // the register annuls that document once and the store marks that check.
    void annulment()
    {
        QVERIFY2(scanGoods({QStringLiteral("4810000010345"), QStringLiteral("4810000010260")}),
                 qPrintable(front.failure()));
        Paid paid;
        const QJsonObject sold = payInCash(paid);
        if (QTest::currentTestFailed())
            return;
        const QString number = sold.value("Number").toVariant().toString();

        countersBefore = standIns->counters();
        QVERIFY2(front.cashOperation(QStringLiteral("Аннулирование платежного документа")),
                 qPrintable(front.failure()));
        QVERIFY2(front.waitShown(QStringLiteral("ynRollback")), qPrintable(front.failure()));
        const QString question = front.prop(QStringLiteral("ynRollback"), QStringLiteral("text")).toString();
        QVERIFY2(question.startsWith(
                     QStringLiteral("Вы действительно желаете аннулировать платежный документ %1 от ").arg(number)) &&
                     question.endsWith(QStringLiteral(" на сумму %1 ?").arg(paid.total, 0, 'f', 2)),
                 qPrintable(question));
        QVERIFY(front.grab(QStringLiteral("annulment-question")));
        QVERIFY2(front.click(QStringLiteral("Да")) && front.waitShown(QStringLiteral("Принять")) &&
                     front.click(QStringLiteral("Принять")),
                 qPrintable(front.failure()));
        QVERIFY2(front.waitShown(QStringLiteral("Операция аннулирования успешно завершена."), 10000),
                 qPrintable(front.failure()));
        QVERIFY(front.grab(QStringLiteral("annulled")));

        const QList<QJsonObject> rollbacks =
            standIns->fiscal().journal(QStringLiteral("registered"), {{"Path", "/rollback"}});
        QCOMPARE(rollbacks.size(), 1);
        QCOMPARE(rollbacks.first().value("CanceledDocNumber").toVariant().toString(), number);
        const QJsonObject counters = standIns->counters();
        QCOMPARE(delta(counters, countersBefore, "RollbackCount"), 1.0);
        QCOMPARE(delta(counters, countersBefore, "RollbackSum"), paid.total);
        QTRY_VERIFY_WITH_TIMEOUT(standIns->storedCheck(sold.value("Id").toString()).value("rollback").toBool(),
                                 TestSupport::timeoutMs(5000));
    }

    // A sale, then a refund: the register would annul the refund, its last
    // payment document. The annulment names the refund and sends nothing to
    // the register; the sale stays as it is.
    void annulmentAfterRefund()
    {
        QVERIFY2(scanGoods({QStringLiteral("4810000010017"), QStringLiteral("4810000010093")}),
                 qPrintable(front.failure()));
        Paid paid;
        const QJsonObject sold = payInCash(paid);
        if (QTest::currentTestFailed())
            return;
        const QJsonObject refund = refundInCash({QStringLiteral("4810000010093")}, 1.45);
        if (QTest::currentTestFailed())
            return;
        const QString refundNumber = refund.value(QStringLiteral("Number")).toVariant().toString();
        const qsizetype rollbacksSent =
            standIns->fiscal().journal(QStringLiteral("request"), {{"Path", "/rollback"}}).size();

        QVERIFY2(front.cashOperation(QStringLiteral("Аннулирование платежного документа")),
                 qPrintable(front.failure()));
        QVERIFY(front.waitErrorText(
            QStringLiteral("fiscalError"),
            QStringLiteral("Аннулировать можно только последний документ кассы: последним был возврат №") +
                refundNumber));
        QVERIFY(front.grab(QStringLiteral("annulment-refused")));
        QVERIFY(!front.isShown(QStringLiteral("ynRollback")));
        QCOMPARE(standIns->fiscal().journal(QStringLiteral("request"), {{"Path", "/rollback"}}).size(), rollbacksSent);
        QVERIFY(!standIns->storedCheck(sold.value("Id").toString()).contains(QStringLiteral("rollback")));
        const QString disagreement = standIns->documentsDisagreement();
        QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
        QVERIFY(front.key(QStringLiteral("Escape")));
    }

    // A QR refund is recorded on the open check that refunds it: with no
    // open check it is refused before the QR payment library is asked; made
    // once, the same payment is not offered again.
    void qrRefund()
    {
        QVERIFY2(scanGoods({QStringLiteral("4810000010222")}), qPrintable(front.failure()));
        Paid paid;
        pay(QString(), QString(), QStringLiteral("rest"), paid);
        if (QTest::currentTestFailed())
            return;
        const QJsonObject sold = verifySale(paid);
        if (QTest::currentTestFailed())
            return;
        const QString number = sold.value("Number").toVariant().toString();
        const qsizetype refundsBefore = qrRefunds();

        // No open check to carry it.
        QVERIFY2(chooseQrRefund(), qPrintable(front.failure()));
        QVERIFY(
            front.waitErrorText(QStringLiteral("fmError"),
                                QStringLiteral("Нет открытого чека: возврат платежа ЗАРН записывается в чек возврата. "
                                               "Сначала укажите товар(ы) возврата.")));
        QVERIFY(front.grab(QStringLiteral("qr-refund-no-check")));
        QVERIFY(!front.isShown(QStringLiteral("fmNumberRefund")));
        QCOMPARE(qrRefunds(), refundsBefore);
        QVERIFY(front.key(QStringLiteral("Escape")));

        // The returned goods in an open check: refunded once, then the check
        // is refunded with it as its other part.
        QVERIFY2(scanGoods({QStringLiteral("4810000010222")}), qPrintable(front.failure()));
        QVERIFY2(chooseQrRefund() && front.waitShown(QStringLiteral("fmNumberRefund")) &&
                     front.waitFocus(QStringLiteral("input")) && front.type(number) &&
                     front.key(QStringLiteral("Return")) && front.waitShown(QStringLiteral("fmRefundSum")),
                 qPrintable(front.failure()));
        QCOMPARE(front.prop(QStringLiteral("fmRefundSum"), QStringLiteral("sum")).toDouble(), paid.other);
        QVERIFY2(front.click(QStringLiteral("Применить")) &&
                     front.waitFor(QStringLiteral("modelCheck.isRtpUidExists()")),
                 qPrintable(front.failure()));
        QCOMPARE(qrRefunds(), refundsBefore + 1);
        QTRY_COMPARE_WITH_TIMEOUT(standIns->storedCheck(sold.value("Id").toString()).value("RtpRefundedSum").toDouble(),
                                  paid.other, TestSupport::timeoutMs(5000));
        QVERIFY2(front.cashOperation(QStringLiteral("Возврат средств платежа")) &&
                     front.waitShown(QStringLiteral("Сумма возврата денежных средств")) &&
                     front.waitFocus(QStringLiteral("cashField")) && front.key(QStringLiteral("F3")) &&
                     front.click(QStringLiteral("Возврат")) &&
                     front.waitFor(QStringLiteral("modelCheck.getRefund() && !modelCheck.getCheckIsOpen()"), 10000),
                 qPrintable(front.failure()));
        const QJsonObject refund = lastRegistration();
        QCOMPARE(refund.value("Refund").toBool(), true);
        QJsonObject stored;
        QTRY_COMPARE_WITH_TIMEOUT(
            (stored = standIns->storedCheck(refund.value("Id").toString())).value("StatusFlag").toInt(),
            int(Orvel::Document::StatusRegistered), TestSupport::timeoutMs(5000));
        QCOMPARE(paymentsOf(stored).other, paid.other);
        QCOMPARE(stored.value("RtpSum").toDouble(), paid.other);

        // The same payment again: not offered, the library not asked.
        QVERIFY2(scanGoods({QStringLiteral("4810000010222")}), qPrintable(front.failure()));
        QVERIFY2(chooseQrRefund() && front.waitShown(QStringLiteral("fmNumberRefund")) &&
                     front.waitFocus(QStringLiteral("input")) && front.type(number) &&
                     front.key(QStringLiteral("Return")),
                 qPrintable(front.failure()));
        QVERIFY(front.waitErrorText(QStringLiteral("fiscalError"),
                                    QStringLiteral("Платеж ЗАРН чека №%1 уже возвращен полностью.").arg(number)));
        QVERIFY(front.grab(QStringLiteral("qr-refund-again")));
        QVERIFY(!front.isShown(QStringLiteral("fmRefundSum")));
        QCOMPARE(qrRefunds(), refundsBefore + 1);
        QVERIFY(front.key(QStringLiteral("Escape")));
        // The open check is sold again, so that the day ends with none.
        countersBefore = standIns->counters();
        terminalBefore = standIns->terminalOperations().size();
        qrBefore = standIns->qrPayments().size();
        Paid again;
        payInCash(again);
        QString disagreement;
        QTRY_VERIFY2_WITH_TIMEOUT((disagreement = standIns->documentsDisagreement()).isEmpty(),
                                  qPrintable(disagreement), TestSupport::timeoutMs(5000));
    }

    // The fiscal service restarted with its state kept between two sales:
    // it refuses the program's session key, the program initialises it
    // again for the cashier and the second sale is paid at the first
    // attempt, registered once; the register and the store agree on every
    // document.
    void fiscalServiceRestarted()
    {
        QVERIFY2(scanGoods({QStringLiteral("4810000010017")}), qPrintable(front.failure()));
        Paid first;
        payInCash(first);
        if (QTest::currentTestFailed())
            return;
        const QJsonObject stateBefore = standIns->fiscalControl().state();
        const qsizetype documentsBefore = stateBefore.value(QStringLiteral("Documents")).toArray().size();

        standIns->fiscal().forgetJournal();
        QVERIFY2(standIns->restartFiscal(), qPrintable(standIns->error()));
        // The register came back as it was.
        countersBefore = standIns->counters();
        QCOMPARE(countersBefore, stateBefore.value(QStringLiteral("Counters")).toObject());
        QCOMPARE(standIns->fiscalControl().state().value(QStringLiteral("Documents")).toArray().size(),
                 documentsBefore);
        QVERIFY2(scanGoods({QStringLiteral("4810000010093")}), qPrintable(front.failure()));
        Paid second;
        payInCash(second);
        if (QTest::currentTestFailed())
            return;

        // The service was initialised again once, and the cashier opened.
        QCOMPARE(standIns->fiscal().journal(QStringLiteral("request"), {{"Path", "/init"}}).size(), 1);
        const QList<QJsonObject> opens = standIns->fiscal().journal(QStringLiteral("request"), {{"Path", "/open"}});
        QCOMPARE(opens.size(), 1);
        QCOMPARE(opens.first().value(QStringLiteral("Body")).toObject().value(QStringLiteral("Cashier")).toString(),
                 kCashier);
        QCOMPARE(standIns->fiscalControl().state().value(QStringLiteral("Documents")).toArray().size(),
                 documentsBefore + 1);
        QString disagreement;
        QTRY_VERIFY2_WITH_TIMEOUT((disagreement = standIns->documentsDisagreement()).isEmpty(),
                                  qPrintable(disagreement), TestSupport::timeoutMs(5000));
    }

    // A pre-check scanned into the check: its goods carry their VAT as
    // scanned goods do, on the panel and to the register.
    void preCheckGoodsWithTheirVat()
    {
        // Молоко 2 x 2.35, Хлеб 1.45, Кефир 2.19, all at 10 %.
        QVERIFY(standIns->scan(QStringLiteral("9900000000017")));
        QVERIFY2(
            front.waitFor(QStringLiteral("modelCheck.getCheckIsOpen() && modelCheck.getLinesCount() === 3"), 10000),
            qPrintable(front.failure()));
        QCOMPARE(vatRows(), QStringLiteral("НДС 10%|НДС 10%|НДС 10%"));
        QVERIFY(front.grab(QStringLiteral("precheck-vat")));

        Paid paid;
        const QJsonObject stored = payInCash(paid);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(paid.total, 8.34);
        const QList<QJsonObject> sent = standIns->fiscal().journal(QStringLiteral("request"), {{"Path", "/check"}});
        QVERIFY(!sent.isEmpty());
        QStringList taxes;
        for (const QJsonValue& line : sent.last().value("Body").toObject().value("Lines").toArray())
            taxes << QString::number(line.toObject().value("Tax").toInt());
        QCOMPARE(taxes, (QStringList{"2", "2", "2"}));
        QStringList storedTaxes;
        for (const QJsonValue& line : stored.value("Lines").toArray())
            storedTaxes << QString::number(line.toObject().value("Tax").toInt());
        QCOMPARE(storedTaxes, taxes);
        const QString disagreement = standIns->documentsDisagreement();
        QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
    }

    // Goods scanned while the QR payment service has the payment are
    // dropped: the check paid is the check the QR payment was taken for.
    void scansDroppedWhileQrPaymentRuns()
    {
        QVERIFY(standIns->devices.zarn.setControl({{"DelayMs", 3000}}));
        QVERIFY2(scanGoods({QStringLiteral("4810000010222")}), qPrintable(front.failure())); // Чай 7.90
        Paid paid;
        pay(QString(), QString(), QStringLiteral("rest"), paid, [this] {
            QVERIFY(standIns->scan(QStringLiteral("4810000010093")));
            // The serial scanner is read every 300 ms.
            QTest::qWait(1000);
            QCOMPARE(front.eval(QStringLiteral("modelCheck.getLinesCount()")).toInt(), 1);
        });
        QVERIFY(standIns->devices.zarn.setControl({}));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(paid.total, 7.90);
        const QJsonObject stored = verifySale(paid);
        QCOMPARE(stored.value("Lines").toArray().size(), 1);
        QVERIFY(front.debugLog().contains(QStringLiteral("Scanner route event interrupt by Environment busy")));
        const QString disagreement = standIns->documentsDisagreement();
        QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
    }

    // The end of the day: F2 asks; "Нет" leaves the program running, "Да"
    // ends it normally, every module stopped.
    void closeThroughQuery()
    {
        const QString query = QStringLiteral("Завершить работу с приложением ?");
        QVERIFY2(front.key(QStringLiteral("F2")) && front.waitShown(query) && front.click(QStringLiteral("Нет")),
                 qPrintable(front.failure()));
        QTest::qWait(300);
        QVERIFY(front.isRunning());
        QVERIFY2(front.key(QStringLiteral("F2")) && front.waitShown(query), qPrintable(front.failure()));
        QVERIFY(front.grab(QStringLiteral("close-query")));
        QVERIFY2(front.click(QStringLiteral("Да")), qPrintable(front.failure()));
        QCOMPARE(front.waitForExit(), 0);
        const QString log = front.debugLog();
        QVERIFY(log.contains(QStringLiteral("----done----")));
        QVERIFY(log.indexOf(QStringLiteral("----done----")) > log.lastIndexOf(QStringLiteral(" onClose")));
    }
};

QTEST_GUILESS_MAIN(TstScenarioSale)
#include "tst_scenario_sale.moc"
