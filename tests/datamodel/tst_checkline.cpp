// Check lines (money rules of a line) and payments.

#include <QtTest>

#include <QJsonDocument>

#include "OrvelDataModel.h"
#include "TestJson.h"

using namespace Orvel;

namespace {

// The price is set on the member after the JSON is read, so the exact double from a data row
// reaches the line without passing through JSON text.
Goods goodsPriced(double price)
{
    Goods goods(obj(R"({"Id":"g","Name":"Товар","Departament":4,"MarkType":1})"));
    goods.Price = price;
    return goods;
}

// Runs "op:value;op:value" on a line: qty, price, dsum, ssum, rate, recalc.
void run(CheckLine& line, const QString& ops)
{
    // Steps run in order on the same line, so each one sees what the earlier ones left. An empty
    // string gives no steps and tests the constructor alone. A step without a value, such as
    // "recalc", gets 0, because the missing section does not convert to a number.
    for (const QString& step : ops.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString op = step.section(QLatin1Char(':'), 0, 0);
        const double value = step.section(QLatin1Char(':'), 1, 1).toDouble();
        if (op == QLatin1String("qty"))
            line.setQuantity(value);
        else if (op == QLatin1String("price"))
            line.setPrice(value);
        else if (op == QLatin1String("dsum"))
            line.setDiscountSum(value);
        else if (op == QLatin1String("ssum"))
            line.setSurchargeSum(value);
        else if (op == QLatin1String("rate"))
            line.setDiscountRate(value);
        else if (op == QLatin1String("recalc"))
            line.recalc();
        else
            qFatal("unknown step %s", qPrintable(step));
    }
}

} // namespace

// Table-driven tests of CheckLine and Payment. Qt Test runs each slot once per row of the "_data"
// slot with the same base name; slots without one run once. The results are checked through
// toJson(), so the tests cover both the arithmetic and the written form.
class TestCheckLine : public QObject
{
    Q_OBJECT

private slots:
    void sums_data();
    void sums();
    void newLine();
    void readingKeepsStoredValues();
    void payments_data();
    void payments();
};

void TestCheckLine::sums_data()
{
    // The first two columns feed the constructor, "ops" is played by run(), and the others are the
    // state expected afterwards. QFETCH finds columns by name and type, so a change here must be
    // repeated in sums().
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("ops");
    QTest::addColumn<double>("newPrice");
    QTest::addColumn<double>("newQuantity");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("surcharge");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("total");

    // Price and quantity stay as given, but the total is still rounded to cents: 10.005 * 2.0005 =
    // 20.0150025, written as 20.02.
    QTest::newRow("constructor rounds nothing")
        << 10.005 << 2.0005 << "" << 10.005 << 2.0005 << 0.0 << 0.0 << 0.0 << 20.02;
    // The same inputs through the setters round first, the price to 2 places and the quantity to
    // 3, so the total is 10.01 * 2.001 = 20.03001, or 20.03.
    QTest::newRow("setters round") << 10.005 << 2.0005 << "price:10.005;qty:2.0005" << 10.01 << 2.001 << 0.0 << 0.0
                                   << 0.0 << 20.03;
    QTest::newRow("quantity has no nudge") << 1.0 << 1.0 << "qty:1.0004999" << 1.0 << 1.0 << 0.0 << 0.0 << 0.0 << 1.0;
    // 0.0625 is exact in binary, so this is a true tie at the third place and must go up to 0.063.
    // The total then rounds 0.063 down to 0.06.
    QTest::newRow("quantity half up") << 1.0 << 1.0 << "qty:0.0625" << 1.0 << 0.063 << 0.0 << 0.0 << 0.0 << 0.06;
    // The double nearest to 1.005 lies slightly below it, so plain rounding to cents would give
    // 1.00. The expected 1.01 needs a small correction before rounding.
    QTest::newRow("price has the nudge") << 1.0 << 1.0 << "price:1.005" << 1.01 << 1.0 << 0.0 << 0.0 << 0.0 << 1.01;
    QTest::newRow("rate 10") << 100.0 << 1.0 << "rate:10" << 100.0 << 1.0 << 10.0 << 0.0 << 10.0 << 90.0;
    // A negative rate is a surcharge. It sets the surcharge to 5 and leaves the earlier discount
    // of 10 in place, so the total is 100 - 10 + 5 = 95. Only the last rate is stored.
    QTest::newRow("rate 10 then -5 keeps the discount")
        << 100.0 << 1.0 << "rate:10;rate:-5" << 100.0 << 1.0 << 10.0 << 5.0 << -5.0 << 95.0;
    QTest::newRow("rate 0 clears both") << 100.0 << 1.0 << "rate:10;rate:-5;rate:0" << 100.0 << 1.0 << 0.0 << 0.0 << 0.0
                                        << 100.0;
    QTest::newRow("rate is rounded") << 100.0 << 1.0 << "rate:12.345" << 100.0 << 1.0 << 12.35 << 0.0 << 12.35 << 87.65;
    QTest::newRow("discount sum gives its rate")
        << 100.0 << 1.0 << "dsum:15" << 100.0 << 1.0 << 15.0 << 0.0 << 15.0 << 85.0;
    // The discount sum is turned into a rate of 15 percent, and the new quantity applies that rate
    // again: 200 * 0.15 = 30, total 170. The entered 15 does not stay fixed.
    QTest::newRow("discount sum follows the quantity")
        << 100.0 << 1.0 << "dsum:15;qty:2" << 100.0 << 2.0 << 30.0 << 0.0 << 15.0 << 170.0;
    QTest::newRow("surcharge sum") << 50.0 << 1.0 << "ssum:7" << 50.0 << 1.0 << 0.0 << 7.0 << 0.0 << 57.0;
    // Unlike a discount sum, a surcharge sum leaves the rate at 0. Setting the price, even to the
    // same value, recalculates from that rate and so drops the 7.
    QTest::newRow("surcharge sum cleared by a new price")
        << 50.0 << 1.0 << "ssum:7;price:50" << 50.0 << 1.0 << 0.0 << 0.0 << 0.0 << 50.0;
    QTest::newRow("surcharge sum keeps the rate's discount")
        << 100.0 << 1.0 << "rate:10;ssum:2.5" << 100.0 << 1.0 << 10.0 << 2.5 << 10.0 << 92.5;
    // With a zero amount there is nothing to divide by, so the rate has to stay 0 instead of
    // becoming NaN or infinity. The next row shows that the discount itself is kept and the total
    // may go negative.
    QTest::newRow("discount sum on a zero amount") << 0.0 << 1.0 << "dsum:0" << 0.0 << 1.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("discount sum 5 on a zero amount")
        << 0.0 << 3.0 << "dsum:5" << 0.0 << 3.0 << 5.0 << 0.0 << 0.0 << -5.0;
    // 2.35 * 0.3 = 0.705 is first rounded to 0.71, then the discount 0.071 to 0.07, which leaves
    // 0.64. Rounding only at the end would give 0.6345, or 0.63.
    QTest::newRow("amount rounded before the total")
        << 2.35 << 0.3 << "rate:10" << 2.35 << 0.3 << 0.07 << 0.0 << 10.0 << 0.64;
}

void TestCheckLine::sums()
{
    QFETCH(double, price);
    QFETCH(double, quantity);
    QFETCH(QString, ops);
    QFETCH(double, newPrice);
    QFETCH(double, newQuantity);
    QFETCH(double, discount);
    QFETCH(double, surcharge);
    QFETCH(double, rate);
    QFETCH(double, total);

    CheckLine line(goodsPriced(price), quantity);
    run(line, ops);
    // Compared through the stored form: exact doubles, and never null.
    const QJsonObject json = line.toJson(true);
    for (const QString& key : {Keys::CheckLine::Price, Keys::CheckLine::Quantity, Keys::CheckLine::DiscountSum,
                               Keys::CheckLine::SurchargeSum, Keys::CheckLine::DiscountRate, Keys::CheckLine::TotalSum})
        QVERIFY2(json.value(key).isDouble(), qPrintable(key));
    QCOMPARE_EXACT(json.value(Keys::CheckLine::Price).toDouble(), newPrice);
    QCOMPARE_EXACT(json.value(Keys::CheckLine::Quantity).toDouble(), newQuantity);
    QCOMPARE_EXACT(json.value(Keys::CheckLine::DiscountSum).toDouble(), discount);
    QCOMPARE_EXACT(json.value(Keys::CheckLine::SurchargeSum).toDouble(), surcharge);
    QCOMPARE_EXACT(json.value(Keys::CheckLine::DiscountRate).toDouble(), rate);
    QCOMPARE_EXACT(json.value(Keys::CheckLine::TotalSum).toDouble(), total);
}

void TestCheckLine::newLine()
{
    Goods goods(obj(R"({"Id":"g","Name":"Сок","Price":3.2,"Departament":4,"MarkType":2,"Extra":1})"));
    const CheckLine line(goods, 2);
    // The line takes its price, department and mark type from the goods, and the total is 3.2 * 2
    // = 6.4. The unknown "Extra" key survives inside the goods, and absent goods fields are
    // written with their defaults, such as -1 for "VATrate".
    QCOMPARE(compact(line.toJson(false)),
             compact(obj(R"({"DiscountLabel":"","DiscountRate":0,"DiscountSum":0,"Departament":4,)"
                         R"("Goods":{"Barcode":"","CodeType":0,"Country":"","Deleted":false,"Departament":4,"Extra":1,)"
                         R"("FractionFlag":0,"FractionMeasure":"","Id":"g","MarkType":2,"Measure":"","Name":"Сок",)"
                         R"("Price":3.2,"RatingFlag":0,"Sale":false,"SalesGroup":"","VATrate":-1,"VendorCode":""},)"
                         R"("MarkSI":"","MarkType":2,"MarkUKZ":"","Price":3.2,"Quantity":2,"SurchargeLabel":"",)"
                         R"("SurchargeSum":0,"Tax":0,"TotalSum":6.4})")));
    // The brief form passes the flag on to the goods.
    QVERIFY(!line.toJson(true).value(Keys::CheckLine::Goods).toObject().contains(Keys::DataObject::Deleted));
}

void TestCheckLine::readingKeepsStoredValues()
{
    // The stored total of 999 disagrees with 10 * 1.23456 on purpose: if reading recalculated or
    // rounded anything, the checks below would show it.
    CheckLine line(obj(R"({"Goods":{"Id":"g","Price":10,"MarkType":3},"Quantity":1.23456,"Price":10,)"
                       R"("TotalSum":999,"DiscountRate":"5","Note":"n"})"));
    QJsonObject json = line.toJson(false);
    QCOMPARE_EXACT(json.value(Keys::CheckLine::TotalSum).toDouble(), 999.0);
    QCOMPARE_EXACT(json.value(Keys::CheckLine::Quantity).toDouble(), 1.23456);
    QCOMPARE_EXACT(json.value(Keys::CheckLine::DiscountRate).toDouble(), 0.0); // text is not a number
    QCOMPARE(json.value(Keys::CheckLine::MarkType).toInt(), 3); // taken from the goods when missing
    QCOMPARE(json.value(QStringLiteral("Note")).toString(), QStringLiteral("n"));
    QVERIFY(!line.toJson(true).contains(QStringLiteral("Note")));
    QCOMPARE(CheckLine(line).toJson(false), json); // a copy keeps the kept keys

    line.recalc();
    // An explicit recalc() replaces the stored 999: 10 * 1.23456 = 12.3456, rounded to 12.35. The
    // unreadable rate counted as 0, so no discount is taken off.
    QCOMPARE_EXACT(line.toJson(true).value(Keys::CheckLine::TotalSum).toDouble(), 12.35);

    // A mark type of -1 that is present in the line wins over the 3 of the goods. The fallback
    // depends on the key being missing, not on the value being negative.
    const CheckLine ownKind(obj(R"({"Goods":{"Id":"g","MarkType":3},"MarkType":-1})"));
    QCOMPARE(ownKind.toJson(true).value(Keys::CheckLine::MarkType).toInt(), -1);
}

void TestCheckLine::payments_data()
{
    QTest::addColumn<QByteArray>("json"); // empty: built from the values below
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("sum");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("sum is never rounded")
        << QByteArray() << 1 << 10.005 << QString() << QByteArray(R"({"Sum":10.005,"TypeFlag":1})");
    // The description key is written only when there is text, as the rows without one show. A
    // negative sum keeps its sign.
    QTest::newRow("with description") << QByteArray() << 1 << -4.0 << QStringLiteral("СДАЧА")
                                      << QByteArray(R"({"Description":"СДАЧА","Sum":-4,"TypeFlag":1})");
    // The type, sum and description columns are unused when JSON is given. "Extra" is dropped even
    // from the full form, whereas a check line keeps unknown keys there.
    QTest::newRow("read with an extra key")
        << QByteArray(R"({"TypeFlag":3,"Sum":2.5,"Description":"ЗАРН","Extra":1})") << 0 << 0.0 << QString()
        << QByteArray(R"({"Description":"ЗАРН","Sum":2.5,"TypeFlag":3})");
    // Values of the wrong type are not converted: the texts "2" and "1" become 0, and the number 7
    // becomes an empty description, which is then left out.
    QTest::newRow("read with wrong types") << QByteArray(R"({"TypeFlag":"2","Sum":"1","Description":7})") << 0 << 0.0
                                           << QString() << QByteArray(R"({"Sum":0,"TypeFlag":0})");
}

void TestCheckLine::payments()
{
    QFETCH(QByteArray, json);
    QFETCH(int, type);
    QFETCH(double, sum);
    QFETCH(QString, description);
    QFETCH(QByteArray, written);

    const Payment payment = json.isEmpty() ? Payment(type, sum, description) : Payment(obj(json));
    const QString expected = compact(obj(written));
    // One expected text serves the full form, the brief form and a copy, since a payment is
    // written the same way in each case.
    QCOMPARE(compact(payment.toJson(false)), expected);
    QCOMPARE(compact(payment.toJson(true)), expected);
    QCOMPARE(compact(Payment(payment).toJson(false)), expected);
}

// Supplies main() with a core application and no GUI. The .moc include after it is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCheckLine)
#include "tst_checkline.moc"
