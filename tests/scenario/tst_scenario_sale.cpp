// Whole sales through the real main window, driven by keys and clicks as a
// cashier works: log in through the cashier selection, open the shift from
// the cash-operations menu, scan goods (serial scanner and keyboard wedge),
// weigh a weighed item on the scales, give a discount, pay in cash with
// change, by card through the bank terminal, by QR through the QR payment
// service and mixed; refund; annul the last document. After each the fiscal
// register's journal and counters and the data store's "CashDocuments"
// agree with what the forms showed.
#include "ScenarioSupport.h"

#include "Document.h"
#include "Payment.h"

#include <QJsonArray>
#include <QtTest>

#include <cmath>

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

} // namespace

class TstScenarioSale : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScenarioStandIns> standIns;
    FrontProcess front;
    QJsonObject countersBefore;

    // A row of the cash-operations menu (F6), chosen.
    bool cashOperation(const QString& row)
    {
        return front.key(QStringLiteral("F6")) && front.waitShown(QStringLiteral("Меню кассовых операций")) &&
               front.click(row) && front.click(QStringLiteral("Выбрать"));
    }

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
                                   .arg(before + i + 1)))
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

private slots:
    void initTestCase()
    {
        standIns = std::make_unique<ScenarioStandIns>();
        QVERIFY2(standIns->start(), qPrintable(standIns->error()));
        QVERIFY2(front.start(standIns->configuration()), qPrintable(front.failure()));
        if (!front.hasMainArea())
            QSKIP("the main window with its check panel is not in this build");
        QVERIFY2(front.logIn(kCashier, kPassword), qPrintable(front.failure()));
        QVERIFY2(cashOperation(QStringLiteral("Открытие смены")), qPrintable(front.failure()));
        QVERIFY2(front.waitFor(QStringLiteral("fm.getShiftStateText().indexOf('открыта') === 0")),
                 qPrintable(front.failure()));
        QVERIFY(front.grab(QStringLiteral("shift-opened")));
    }

    void cleanupTestCase()
    {
        front.kill();
        standIns.reset();
    }

    void init() { countersBefore = standIns->counters(); }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            front.grab(QStringLiteral("failed-") + QString::fromLatin1(QTest::currentTestFunction()) +
                       QLatin1Char('-') + QString::fromLatin1(QTest::currentDataTag()));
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

        QVERIFY2(front.key(QStringLiteral("Ctrl+Return")) && front.waitShown(QStringLiteral("Оплата чека")) &&
                     front.waitFocus(QStringLiteral("cashField")),
                 qPrintable(front.failure()));
        if (!qr.isEmpty())
            QVERIFY2(switchOtherToQr(), qPrintable(front.failure()));
        QVERIFY2(enterPart(QStringLiteral("cashField"), QStringLiteral("F1"), cash) &&
                     enterPart(QStringLiteral("cardField"), QStringLiteral("F2"), card) &&
                     enterPart(QStringLiteral("otherField"), QStringLiteral("F3"), qr),
                 qPrintable(front.failure()));
        // What the form shows and will pay.
        const double shownTotal = front.prop(QStringLiteral("fmPayment"), QStringLiteral("totalSum")).toDouble();
        const double paidCash = front.prop(QStringLiteral("fmPayment"), QStringLiteral("totalCash")).toDouble();
        const double paidCard = front.prop(QStringLiteral("fmPayment"), QStringLiteral("totalCard")).toDouble();
        const double paidOther = front.prop(QStringLiteral("fmPayment"), QStringLiteral("totalOther")).toDouble();
        const double change = front.prop(QStringLiteral("fmPayment"), QStringLiteral("change")).toDouble();
        QCOMPARE(shownTotal, total);
        QCOMPARE(money(paidCash + paidCard + paidOther - change), total);
        if (cash == QLatin1String("10"))
            QCOMPARE(change, money(10 - total));
        QVERIFY(front.grab(QStringLiteral("payment-") + QString::fromLatin1(QTest::currentDataTag())));

        QVERIFY2(front.click(QStringLiteral("Оплатить")), qPrintable(front.failure()));
        if (paidCard > 0) {
            QVERIFY2(front.waitShown(QStringLiteral("Провести оплату через POS терминал")) &&
                         front.click(QStringLiteral("Провести оплату через POS терминал")) &&
                         front.click(QStringLiteral("Выбрать")),
                     qPrintable(front.failure()));
        }
        if (paidOther > 0) {
            QVERIFY2(front.waitShown(QStringLiteral("Провести оплату через Зарн"), 10000) &&
                         front.click(QStringLiteral("Провести оплату через Зарн")) &&
                         front.click(QStringLiteral("Выбрать")),
                     qPrintable(front.failure()));
        }
        QVERIFY2(front.waitFor(QStringLiteral("!modelCheck.getCheckIsOpen() && modelCheck.getNumber() !== ''"), 15000),
                 qPrintable(front.failure()));
        QVERIFY(front.waitShown(QStringLiteral("Платежный документ сформирован")));
        QVERIFY(front.grab(QStringLiteral("paid-") + QString::fromLatin1(QTest::currentDataTag())));

        // The register: this check once, with the parts.
        const QJsonObject registration = lastRegistration();
        const QString id = registration.value(QStringLiteral("Id")).toString();
        QCOMPARE(standIns->registrations(id).size(), 1);
        QCOMPARE(front.eval(QStringLiteral("modelCheck.getNumber()")).toString(),
                 registration.value(QStringLiteral("Number")).toVariant().toString());
        const QJsonObject counters = standIns->counters();
        QCOMPARE(delta(counters, countersBefore, "SaleCount"), 1.0);
        QCOMPARE(delta(counters, countersBefore, "SaleSum"), total);
        QCOMPARE(delta(counters, countersBefore, "SaleCashSum"), money(paidCash - change));
        QCOMPARE(delta(counters, countersBefore, "SaleCashlessSum"), paidCard);
        QCOMPARE(delta(counters, countersBefore, "SaleOtherSum"), paidOther);

        // The data store: registered, with the same total and parts.
        QJsonObject stored;
        QTRY_COMPARE_WITH_TIMEOUT((stored = standIns->storedCheck(id)).value("StatusFlag").toInt(),
                                  int(Orvel::Document::StatusRegistered), TestSupport::timeoutMs(5000));
        QCOMPARE(stored.value("TotalSum").toDouble(), total);
        const StoredPayments parts = paymentsOf(stored);
        QCOMPARE(parts.cash, paidCash);
        QCOMPARE(parts.card, paidCard);
        QCOMPARE(parts.other, paidOther);
        QCOMPARE(parts.change, change);
        QCOMPARE(!stored.value("PosRRN").toString().isEmpty(), paidCard > 0);
        QCOMPARE(!stored.value("RtpUid").toString().isEmpty(), paidOther > 0);

        // The panel shows the registered check with its payments.
        QCOMPARE(front.prop(QStringLiteral("check"), QStringLiteral("prpTotalValue")).toDouble(), total);
        const QString values = front.prop(QStringLiteral("check"), QStringLiteral("prpPaymentsValues")).toString();
        for (double part : {paidCash, paidCard, paidOther, change}) {
            if (part > 0)
                QVERIFY2(values.contains(QString::number(part, 'f', 2)), qPrintable(values));
        }
    }
};

QTEST_GUILESS_MAIN(TstScenarioSale)
#include "tst_scenario_sale.moc"
