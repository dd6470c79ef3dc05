// The check and the pre-check: lines, merging, discounts, taxes, payments,
// marking codes, pre-checks and refunds, down to the stored JSON.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <limits>
#include <memory>

#include "OrvelDataModel.h"
#include "TestJson.h"
#include "TestSupport.h"

using namespace Orvel;

namespace {

// Removes the named keys at every depth.
QJsonValue without(const QJsonValue& value, const QStringList& keys)
{
    // Arrays are rebuilt item by item and no element is dropped. The key list applies only to
    // objects, so an array keeps its length and order.
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray())
            out.append(without(item, keys));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        // The object is held in a named copy so that begin and end come from the same container.
        // Calling toObject() separately for each would give iterators into two different
        // temporaries.
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it) {
            if (!keys.contains(it.key()))
                out.insert(it.key(), without(it.value(), keys));
        }
        return out;
    }
    // Strings, numbers, booleans and null end the recursion and come back as they are.
    return value;
}

// The goods fixtures are built on first use and handed out as const references, so a test that
// wants to alter one copies it first. This one has no MarkType, so it offers no place for a
// marking code. Its Stock key is one that the brief form of a check leaves out.
const Goods& milk()
{
    static const Goods g(obj(R"({"Id":"g-milk","Name":"Молоко","Price":2.35,"VendorCode":"A-17","Country":"BY",)"
                             R"("VATrate":20,"Departament":1,"Measure":"шт","Stock":12})"));
    return g;
}

// Sale goods: the check-wide and per-line tax setters leave their tax index alone, which
// saleFixture and taxes() rely on. At 1.49 each, two of them make 2.98.
const Goods& bread()
{
    static const Goods g(obj(R"({"Id":"g-bread","Name":"Хлеб","Barcode":"4810000000017","Price":1.49,)"
                             R"("Sale":"True","VATrate":10,"Departament":2})"));
    return g;
}

// MarkType 3 combines both marking kinds, so a line of these goods has room for two codes. The
// scanned code carried in temp_MarkDataAux fills one of them when addLine is used.
const Goods& cigarettes()
{
    static const Goods g(obj(R"({"Id":"g-cig","Name":"Сигареты","Barcode":"4810000000024","Price":5.5,)"
                             R"("MarkType":3,"temp_MarkDataAux":"MDEwNDgxMDAwMA==","Departament":1})"));
    return g;
}

const Goods& bag()
{
    static const Goods g(obj(R"({"Id":"g-bag","Name":"Пакет","Price":0.15})"));
    return g;
}

// Builds throwaway goods. The id is pasted into the JSON text unescaped, so it must not contain
// quotes or backslashes, or obj() aborts the run with qFatal. Price and mark type are set on the
// object afterwards and need no number formatting.
Goods goods(const char* id, double price, int markType = 0)
{
    Goods g(obj(QByteArray(R"({"Id":")") + id + R"(","Name":"x"})"));
    g.Price = price;
    g.MarkType = markType;
    return g;
}

// Returns a new check by value, so tests can change its status, lines and payments without
// affecting one another.
Check openCheck()
{
    return Check(User(obj(R"({"Id":"u-1","Name":"Анна"})")), QStringLiteral("SN-1"), 0);
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot with the _data suffix is not a test: it fills the table whose rows are fed one at a time to
// the slot of the same name. The class has no members, so tests share only the constant goods
// above, and each one builds its own check. Most results are read back through toJson, so the
// stored form is tested along with the arithmetic.
class TestCheck : public QObject
{
    Q_OBJECT

private slots:
    void saleFixture();
    void addLineStatusAndQuantity_data();
    void addLineStatusAndQuantity();
    void merge();
    void checkLevelDiscounts_data();
    void checkLevelDiscounts();
    void lineDiscounts_data();
    void lineDiscounts();
    void taxes();
    void marks();
    void predChecks();
    void cancelRegistration();
    void editingNeedsAnOpenCheck();
    void refundWithoutSource();
    void resetKeepsCreatedAt();
};

// Walks one sale from first line to change given and compares its JSON with a stored file, then
// derives the brief form and a refund from the same check. The steps depend on each other: line
// indexes shift after the merge, and the totals depend on the order of the discounts.
void TestCheck::saleFixture()
{
    QFile file(TestSupport::sourceDir() + QStringLiteral("/tests/datamodel/data/sale_check.json"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QJsonObject expected = QJsonDocument::fromJson(file.readAll()).object();
    // A file that fails to parse yields an empty object, so this check reports a broken fixture
    // here instead of as a confusing mismatch later.
    QVERIFY(!expected.isEmpty());

    const User anna(obj(R"({"Id":"u-1","Name":"Анна","Password":"d1gest","RoleFlag":2})"));
    // Taken before the check is built. Together with the time taken at the end, it brackets
    // CreatedAt, which comes from the clock and cannot be compared with a fixed value.
    const QDateTime before = QDateTime::currentDateTime();
    Check check(anna, QStringLiteral("SN-1"), 0);
    check.Id = QStringLiteral("chk-1");

    QCOMPARE(check.addLine(milk(), 0.1), 0);
    QCOMPARE(check.addLine(bread(), 2), 1);
    QCOMPARE(check.addOrMergeLine(milk(), 0.2), 1); // milk moves to the end, 0.3
    QCOMPARE(check.addLine(cigarettes(), 1), 2); // takes the scanned code
    QVERIFY(check.setMarkCode(QStringLiteral("MDIwNDgxMDAwMA==")));
    // The goods allow two codes: the scanned one took the first place and the call above the
    // second. Milk and bread accept none, so this third code finds nowhere to go.
    QVERIFY(!check.setMarkCode(QStringLiteral("MDMwNDgxMDAwMA==")));
    // Quantity 0 is stored as 1. The line exists only to be recorded as a correction, which has to
    // happen before its removal while index 3 is still valid.
    QCOMPARE(check.addLine(bag(), 0), 3);
    check.addCorrection(check.line(3));
    check.removeLine(3);
    // The merge has shifted the lines, so index 0 is bread, 1 is milk and 2 is cigarettes. Milk
    // comes to 0.3 * 2.35 = 0.705, kept as 0.71, and 10% off leaves 0.64.
    check.setLineDiscountRate(1, 10, QStringLiteral("Скидка 10%"));
    // A negative sum is a surcharge, so the cigarettes go from 5.50 to 5.75.
    check.setLineDiscountSum(2, -0.25);
    check.setTax(3);
    // The lines add up to 2.98 + 0.64 + 5.75 = 9.37. Five percent of that is 0.4685, rounded to
    // 0.47, which leaves 8.90. The payments below match it: 2.90 by card and 10 in cash, less 4 in
    // change.
    QCOMPARE_EXACT(check.applyDiscountRate(5), 8.9);

    QVERIFY(check.startRegistration(QStringLiteral("17")));
    // Once registration has started the lines are frozen, and addLine reports the refusal with -1.
    QCOMPARE(check.addLine(bag(), 1), -1);
    check.addPayment(Payment(Payment::TypeCard, 2.9), false);
    check.addPayment(Payment(Payment::TypeCash, 10), false);
    QVERIFY(
        check.completeRegistration(QStringLiteral("17"), QStringLiteral("SIG-0017"), at("2025-03-01T14:05:09.123")));
    check.addPayment(Payment(Payment::TypeCash, -4, QStringLiteral("СДАЧА")), false); // ignored
    // After registration is complete, a payment is accepted only with the second argument true.
    // This is how the change gets onto a finished check.
    check.addPayment(Payment(Payment::TypeCash, -4, QStringLiteral("СДАЧА")), true);
    const QDateTime after = QDateTime::currentDateTime();

    QJsonObject written = check.toJson(false);
    const QDateTime created = at(written.value(Keys::Check::CreatedAt).toString().toLatin1().constData());
    QVERIFY(created >= before && created <= after);
    // CreatedAt was checked against the time bracket above, so it is blanked to let the rest be
    // compared as text.
    written.insert(Keys::Check::CreatedAt, QString());
    QCOMPARE(compact(written), compact(expected));

    // The brief form: no deletion marks and no kept keys at any depth.
    QJsonObject brief = check.toJson(true);
    brief.insert(Keys::Check::CreatedAt, QString());
    QCOMPARE(compact(brief),
             compact(without(expected, {Keys::DataObject::Deleted, QStringLiteral("Stock")}).toObject()));

    // Reading the stored check changes nothing, and neither does a copy.
    QCOMPARE(compact(Check(expected).toJson(false)), compact(expected));
    QCOMPARE(compact(Check(Check(expected)).toJson(false)), compact(expected));

    // Its refund keeps the identifier, lines and totals; it is open, unpaid,
    // unnumbered and made by the new cashier on the new register.
    const User boris(obj(R"({"Id":"u-2","Name":"Борис","Password":"x","RoleFlag":4})"));
    const QDateTime refundBefore = QDateTime::currentDateTime();
    // createRefund returns a raw pointer that the caller owns; the unique_ptr deletes it even when
    // a comparison below fails and returns early.
    std::unique_ptr<Check> refund(Check::createRefund(boris, QStringLiteral("SN-2"), &check));
    QJsonObject refundJson = refund->toJson(false);
    // The refund writes the same moment into both fields. This must be compared before the two are
    // blanked below.
    QCOMPARE(refundJson.value(Keys::Check::CreatedAt), refundJson.value(Keys::Document::Position));
    QVERIFY(refund->CreatedAt >= refundBefore);
    QCOMPARE(refund->Author.Password, QStringLiteral("x")); // the whole author record
    refundJson.insert(Keys::Check::CreatedAt, QString());
    refundJson.insert(Keys::Document::Position, QString());
    QJsonObject refundExpected = expected;
    // Only Id and Name of the author are written to the JSON, although the object in memory keeps
    // the whole record, password included.
    refundExpected.insert(Keys::Document::Author, obj(R"({"Id":"u-2","Name":"Борис"})"));
    refundExpected.insert(Keys::Document::Number, QString());
    refundExpected.insert(Keys::Document::Signature, QString());
    refundExpected.insert(Keys::Document::StatusFlag, 0);
    refundExpected.insert(Keys::Document::SerialId, QStringLiteral("SN-2"));
    refundExpected.insert(Keys::Document::Position, QString());
    refundExpected.insert(Keys::Check::Payments, QJsonArray());
    refundExpected.insert(Keys::Check::Refund, true);
    QCOMPARE(compact(refundJson), compact(refundExpected));
    QCOMPARE(refund->description(), QStringLiteral("Кассовый чек (возврат)"));
}

// The quantity rows pin two rules: zero or a negative quantity becomes 1, and a plain add does not
// round. Refused adds expect index -1, and their stored column is not read.
void TestCheck::addLineStatusAndQuantity_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("stored");

    QTest::newRow("open") << 0 << 2.5 << 1 << 2.5;
    QTest::newRow("open, quantity not rounded") << 0 << 1.23456 << 1 << 1.23456;
    QTest::newRow("quantity 0") << 0 << 0.0 << 1 << 1.0;
    QTest::newRow("quantity -3") << 0 << -3.0 << 1 << 1.0;
    QTest::newRow("registering") << 1 << 2.0 << -1 << 0.0;
    QTest::newRow("registered") << 2 << 2.0 << -1 << 0.0;
}

void TestCheck::addLineStatusAndQuantity()
{
    QFETCH(int, status);
    QFETCH(double, quantity);
    QFETCH(int, index);
    QFETCH(double, stored);

    for (bool merging : {false, true}) {
        Check check = openCheck();
        check.addLine(goods("first", 1), 1);
        // The status is set directly, after the first line is in, because a check that is not open
        // would refuse that line too.
        check.StatusFlag = status;
        const int got =
            merging ? check.addOrMergeLine(goods("other", 1), quantity) : check.addLine(goods("other", 1), quantity);
        QCOMPARE(got, index);
        QCOMPARE(check.Lines.size(), index < 0 ? 1 : 2);
        if (index >= 0)
            QCOMPARE(check.toJson(true)
                         .value(Keys::Check::Lines)
                         .toArray()
                         .at(1)
                         .toObject()
                         .value(Keys::CheckLine::Quantity)
                         .toDouble(),
                     stored);
    }
}

// Covers the difference between addLine, which appends, and addOrMergeLine, which joins a line of
// the same goods. A merged line is rebuilt from the goods passed in: it takes their price and
// loses its discount, label, tax and marking code.
void TestCheck::merge()
{
    Check check = openCheck();
    const Goods a = goods("A", 10, Goods::MarkKindSI);
    QCOMPARE(check.addLine(a, 0.1), 0);
    QCOMPARE(check.addLine(goods("B", 1), 1), 1);
    check.setLineDiscountRate(0, 10, QStringLiteral("Скидка 10%"));
    check.setLineTax(0, 2);
    check.line(0).MarkSI = QStringLiteral("code");

    // Merged with the first line of the same goods and moved to the end; the
    // summed quantity is rounded (0.1 + 0.2 is stored as 0.3).
    Goods repriced = a;
    repriced.Price = 12;
    QCOMPARE(check.addOrMergeLine(repriced, 0.2), 1);
    QCOMPARE(check.line(0).Goods.Id, QStringLiteral("B"));
    const QJsonObject merged = check.toJson(true).value(Keys::Check::Lines).toArray().at(1).toObject();
    QCOMPARE_EXACT(merged.value(Keys::CheckLine::Quantity).toDouble(), 0.3);
    QCOMPARE_EXACT(merged.value(Keys::CheckLine::Price).toDouble(), 12.0);
    // The new price applies to the whole quantity: 0.3 * 12 = 3.6. With the line of B at 1, the
    // check totals 4.6.
    QCOMPARE_EXACT(merged.value(Keys::CheckLine::TotalSum).toDouble(), 3.6);
    QCOMPARE_EXACT(merged.value(Keys::CheckLine::DiscountSum).toDouble(), 0.0);
    QCOMPARE(merged.value(Keys::CheckLine::DiscountLabel).toString(), QString());
    QCOMPARE(merged.value(Keys::CheckLine::Tax).toInt(), 0);
    QCOMPARE(merged.value(Keys::CheckLine::MarkSI).toString(), QString());
    QCOMPARE_EXACT(check.toJson(true).value(Keys::Document::TotalSum).toDouble(), 4.6);

    // New goods on a check of three lines go to index 3, without a code.
    QCOMPARE(check.addLine(goods("C", 1), 1), 2);
    Goods scanned = goods("D", 1, Goods::MarkKindSI);
    scanned.temp_MarkDataAux = QStringLiteral("c2Nhbg==");
    // Unlike addLine, this call leaves the scanned code in the goods and does not copy it to the
    // line, even when nothing is merged.
    QCOMPARE(check.addOrMergeLine(scanned, 1), 3);
    QCOMPARE(check.line(3).MarkSI, QString());

    // The quantity of one goods over several lines is rounded as it adds up.
    Check twice = openCheck();
    twice.addLine(a, 0.1);
    twice.addLine(a, 0.2);
    QCOMPARE_EXACT(twice.quantityOfGoods(a), 0.3);
    QCOMPARE_EXACT(twice.quantityOfGoods(goods("none", 1)), 0.0);
}

// The result column is what the call returns, normally the new total. A refused sum is returned as
// the offending amount instead, and a zero or not-a-number argument returns 0; in these cases the
// check stays as it was.
void TestCheck::checkLevelDiscounts_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("op");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("result");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("surcharge");
    QTest::addColumn<double>("total");

    // Price 95 with a line surcharge of 5: lines total 100.
    QTest::newRow("surcharge sum 10") << 95.0 << "sum" << -10.0 << 110.0 << 0.0 << 15.0 << 110.0;
    // A discount of 150 exceeds the total of 100, so it is refused: 150 comes back and the total
    // stays 100. The next row shows that a discount equal to the total is still allowed.
    QTest::newRow("discount sum above the total") << 95.0 << "sum" << 150.0 << 150.0 << 0.0 << 5.0 << 100.0;
    QTest::newRow("discount sum equal to the total") << 95.0 << "sum" << 100.0 << 0.0 << 100.0 << 5.0 << 0.0;
    QTest::newRow("discount sum is rounded") << 95.0 << "sum" << 30.005 << 69.99 << 30.01 << 5.0 << 69.99;
    // The limit counts the surcharge already on the lines: 5 + 9996 = 10001 is above 100 * 100 and
    // is refused, while 5 + 9995 = 10000 in the next row just fits.
    QTest::newRow("surcharge above 100 times the total") << 95.0 << "sum" << -9996.0 << 10001.0 << 0.0 << 5.0 << 100.0;
    QTest::newRow("surcharge at 100 times the total")
        << 95.0 << "sum" << -9995.0 << 10095.0 << 0.0 << 10000.0 << 10095.0;
    QTest::newRow("sum 0") << 95.0 << "sum" << 0.0 << 0.0 << 0.0 << 5.0 << 100.0;
    QTest::newRow("rate 10") << 95.0 << "rate" << 10.0 << 90.0 << 10.0 << 5.0 << 90.0;
    QTest::newRow("rate -10") << 95.0 << "rate" << -10.0 << 110.0 << 0.0 << 15.0 << 110.0;
    // The limit on sums does not apply to rates: 150% of 100 is taken off, and the total becomes
    // -50.
    QTest::newRow("rate 150") << 95.0 << "rate" << 150.0 << -50.0 << 150.0 << 5.0 << -50.0;
    QTest::newRow("rate 0") << 95.0 << "rate" << 0.0 << 0.0 << 0.0 << 5.0 << 100.0;
    QTest::newRow("rate not a number") << 95.0 << "rate" << std::numeric_limits<double>::quiet_NaN() << 0.0 << 0.0
                                       << 5.0 << 100.0;
    // A second rate replaces the first rather than compounding, so 10% twice gives 90, not 81.
    QTest::newRow("rate applied twice counts once") << 95.0 << "rate2" << 10.0 << 90.0 << 10.0 << 5.0 << 90.0;
    // Ten percent of 99.99 is 9.999, rounded to 10.00 before it is subtracted, which gives 89.99.
    QTest::newRow("rate 10 on 99.99") << 94.99 << "rate" << 10.0 << 89.99 << 10.0 << 5.0 << 89.99;
}

void TestCheck::checkLevelDiscounts()
{
    QFETCH(double, price);
    QFETCH(QString, op);
    QFETCH(double, value);
    QFETCH(double, result);
    QFETCH(double, discount);
    QFETCH(double, surcharge);
    QFETCH(double, total);

    Check check = openCheck();
    check.addLine(goods("A", price), 1);
    // The -5 is a surcharge on the line. It makes the base total 100 in most rows and lets the
    // test tell line surcharges from check-level ones in SurchargeSum.
    check.setLineDiscountSum(0, -5);
    double got = 0;
    if (op == QLatin1String("sum"))
        got = check.applyDiscountSum(value);
    else if (op == QLatin1String("rate"))
        got = check.applyDiscountRate(value);
    else
        got = (check.applyDiscountRate(value), check.applyDiscountRate(value));
    // For a repeated rate, the value compared is that of the second call.
    QCOMPARE_EXACT(got, result);
    QJsonObject json = check.toJson(true);
    QCOMPARE_EXACT(json.value(Keys::Check::DiscountSum).toDouble(), discount);
    QCOMPARE_EXACT(json.value(Keys::Check::SurchargeSum).toDouble(), surcharge);
    QCOMPARE_EXACT(json.value(Keys::Document::TotalSum).toDouble(), total);

    // A check-level discount lives only until the lines change.
    check.addLine(goods("B", 1), 1);
    json = check.toJson(true);
    QCOMPARE_EXACT(json.value(Keys::Check::DiscountSum).toDouble(), 0.0);
    QCOMPARE_EXACT(json.value(Keys::Check::SurchargeSum).toDouble(), 5.0);
    QCOMPARE_EXACT(json.value(Keys::Document::TotalSum).toDouble(), price + 5 + 1);
}

// Each row starts from 50 less 10%, that is 45. Rates are taken from the plain 50, so a new
// discount rate replaces the old one, while a surcharge is kept beside the existing discount: 50 -
// 5 + 2.5 = 47.5.
void TestCheck::lineDiscounts_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("discountLabel");
    QTest::addColumn<QString>("surchargeLabel");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("surcharge");
    QTest::addColumn<double>("total");

    // One line of 50 that already carries a 10% rate discount ("old" label).
    QTest::newRow("rate with a discount label") << "rate" << 10.0 << "Скидка 10%"
                                                << "10%"
                                                << "" << 5.0 << 0.0 << 45.0;
    QTest::newRow("rate with a surcharge label") << "rate" << -5.0 << "Надбавка 5%"
                                                 << ""
                                                 << "5%" << 5.0 << 2.5 << 47.5;
    QTest::newRow("label prefix is case-sensitive") << "rate" << 1.0 << "скидка 1"
                                                    << "скидка 1"
                                                    << "" << 0.5 << 0.0 << 49.5;
    QTest::newRow("label trimmed") << "rate" << 0.0 << "Скидка  "
                                   << ""
                                   << "" << 0.0 << 0.0 << 50.0;
    // The prefix is looked for before trimming. The leading space hides it, so the word stays in
    // the label and only the outer spaces go.
    QTest::newRow("prefix only at the start") << "rate" << 2.0 << " Скидка 2 "
                                              << "Скидка 2"
                                              << "" << 1.0 << 0.0 << 49.0;
    // A sum is checked against the current line total of 45, not the plain 50. 45.01 is refused
    // and the old discount of 5 stays, yet the labels are cleared all the same.
    QTest::newRow("sum above the line total") << "sum" << 45.01 << ""
                                              << ""
                                              << "" << 5.0 << 0.0 << 45.0;
    // An accepted sum replaces the earlier discount and is taken from the plain amount: 50 - 45 =
    // 5.
    QTest::newRow("sum equal to the line total") << "sum" << 45.0 << ""
                                                 << ""
                                                 << "" << 45.0 << 0.0 << 5.0;
    QTest::newRow("negative sum is a surcharge") << "sum" << -3.0 << ""
                                                 << ""
                                                 << "" << 5.0 << 3.0 << 48.0;
    QTest::newRow("sum 0 only clears the labels") << "sum" << 0.0 << ""
                                                  << ""
                                                  << "" << 5.0 << 0.0 << 45.0;
    // Index 1 does not exist on a one-line check, so nothing changes and the old label survives.
    QTest::newRow("invalid index") << "badindex" << 10.0 << "Скидка 20%"
                                   << "old"
                                   << "" << 5.0 << 0.0 << 45.0;
}

void TestCheck::lineDiscounts()
{
    QFETCH(QString, op);
    QFETCH(double, value);
    QFETCH(QString, label);
    QFETCH(QString, discountLabel);
    QFETCH(QString, surchargeLabel);
    QFETCH(double, discount);
    QFETCH(double, surcharge);
    QFETCH(double, total);

    Check check = openCheck();
    check.addLine(goods("A", 50), 1);
    check.setLineDiscountRate(0, 10, QStringLiteral("old"));
    if (op == QLatin1String("rate"))
        check.setLineDiscountRate(0, value, label);
    else if (op == QLatin1String("sum"))
        check.setLineDiscountSum(0, value);
    else
        check.setLineDiscountRate(1, value, label);
    const QJsonObject line = check.toJson(true).value(Keys::Check::Lines).toArray().at(0).toObject();
    QCOMPARE(line.value(Keys::CheckLine::DiscountLabel).toString(), discountLabel);
    QCOMPARE(line.value(Keys::CheckLine::SurchargeLabel).toString(), surchargeLabel);
    QCOMPARE_EXACT(line.value(Keys::CheckLine::DiscountSum).toDouble(), discount);
    QCOMPARE_EXACT(line.value(Keys::CheckLine::SurchargeSum).toDouble(), surcharge);
    QCOMPARE_EXACT(line.value(Keys::CheckLine::TotalSum).toDouble(), total);
    QCOMPARE_EXACT(check.toJson(true).value(Keys::Document::TotalSum).toDouble(), total);

    // Clearing the line discounts leaves the plain amount and no labels,
    // also for a line whose amount is 0.
    check.addLine(goods("Z", 0), 1);
    check.resetLineDiscounts();
    const QJsonArray lines = check.toJson(true).value(Keys::Check::Lines).toArray();
    QCOMPARE_EXACT(lines.at(0).toObject().value(Keys::CheckLine::TotalSum).toDouble(), 50.0);
    QCOMPARE(lines.at(0).toObject().value(Keys::CheckLine::DiscountLabel).toString(), QString());
    QVERIFY(lines.at(1).toObject().value(Keys::CheckLine::DiscountRate).isDouble());
    QCOMPARE_EXACT(lines.at(1).toObject().value(Keys::CheckLine::DiscountRate).toDouble(), 0.0);
}

// setTax covers the whole check and setLineTax then overrides one line: milk goes to 3 and then to
// 1. Bread ignores both and stays at 0.
void TestCheck::taxes()
{
    Check check = openCheck();
    check.addLine(milk(), 1);
    check.addLine(bread(), 1); // "Sale" goods keep their tax index
    check.setTax(3);
    check.setLineTax(0, 1);
    check.setLineTax(1, 2);
    const QJsonArray lines = check.toJson(true).value(Keys::Check::Lines).toArray();
    QCOMPARE(lines.at(0).toObject().value(Keys::CheckLine::Tax).toInt(), 1);
    QCOMPARE(lines.at(1).toObject().value(Keys::CheckLine::Tax).toInt(), 0);
}

// Follows marking codes through their three states: empty, the "X" placeholder for a defective
// mark, and a real code. setMarkCode searches the whole check for a free place, so the earlier
// lines must be full before a code can reach the line under test.
void TestCheck::marks()
{
    Check check = openCheck();
    Goods unscanned = goods("M1", 1, Goods::MarkKindSI); // marked, no code yet
    QCOMPARE(check.addLine(unscanned, 1), 0);
    QCOMPARE(check.line(0).MarkSI, QString());
    check.setLineMarkDefective(0);
    QCOMPARE(check.line(0).MarkSI, QStringLiteral("X"));
    QVERIFY(!check.setMarkCode(QStringLiteral("code"))); // the placeholder is not a free field

    QCOMPARE(check.addLine(goods("M2", 1, Goods::MarkKindUKZ), 1), 1);
    check.setLineMarkDefective(1);
    QCOMPARE(check.line(1).MarkUKZ, QStringLiteral("X"));
    QCOMPARE(check.line(1).MarkSI, QString());
    // The first call filled the field of the goods' own kind. A repeated call moves on to the
    // other field, even though these goods carry only the UKZ kind.
    check.setLineMarkDefective(1);
    QCOMPARE(check.line(1).MarkSI, QStringLiteral("X"));
    check.setLineMarkDefective(1); // both placeholders set: nothing more
    // An index past the last line is ignored.
    check.setLineMarkDefective(7);

    // A line of unknown kind (-1) takes its goods' kind before a code.
    check.addLine(goods("M3", 1, Goods::MarkKindSI | Goods::MarkKindUKZ), 1);
    check.line(2).MarkType = -1;
    QVERIFY(check.setMarkCode(QStringLiteral("first")));
    QVERIFY(check.setMarkCode(QStringLiteral("second")));
    QVERIFY(!check.setMarkCode(QStringLiteral("third")));
    QCOMPARE(check.line(2).MarkType, 3);
    QCOMPARE(check.line(2).MarkSI, QStringLiteral("first"));
    QCOMPARE(check.line(2).MarkUKZ, QStringLiteral("second"));

    check.clearMarkPlaceholders();
    QCOMPARE(check.line(0).MarkSI, QString());
    QCOMPARE(check.line(1).MarkUKZ, QString());
    QCOMPARE(check.line(1).MarkSI, QString());
    QCOMPARE(check.line(2).MarkSI, QStringLiteral("first"));
    QVERIFY(check.setMarkCode(QStringLiteral("again")));
    QCOMPARE(check.line(0).MarkSI, QStringLiteral("again"));
}

// A pre-check is taken once: addPredCheck returns 1 for a new one and 0 when the same one is added
// again, and the repeat adds no lines.
void TestCheck::predChecks()
{
    PredCheck pre(obj(R"({"Id":"p-1","Barcode":"2000000000015","Template":true,"Lines":[)"
                      R"({"Goods":{"Id":"A","Price":2},"Quantity":3,"DiscountRate":50,"Tax":4},)"
                      R"({"Goods":{"Id":"B","Price":1.5},"Quantity":2},"junk"]})"));
    QCOMPARE(pre.Lines.size(), 3); // a non-object element reads as an empty line
    QCOMPARE(compact(PredCheck(pre).toJson(false)), compact(pre.toJson(false)));

    Check check = openCheck();
    QCOMPARE(check.addPredCheck(pre), 1);
    QCOMPARE(check.Lines.size(), 3); // added as new lines: goods and quantity only
    QCOMPARE_EXACT(check.line(0).DiscountRate, 0.0);
    // The pre-check's own 50% discount is not carried over: 3 * 2 + 2 * 1.5 = 9, and the empty
    // line adds nothing.
    QCOMPARE_EXACT(check.toJson(true).value(Keys::Document::TotalSum).toDouble(), 9.0);
    QCOMPARE(check.addPredCheck(pre), 0);
    QCOMPARE(check.Lines.size(), 3);
    QCOMPARE(check.toJson(true)
                 .value(Keys::Check::PredChecks)
                 .toArray()
                 .at(0)
                 .toObject()
                 .value(Keys::PredCheck::Barcode)
                 .toString(),
             QStringLiteral("2000000000015"));

    Check registering = openCheck();
    registering.startRegistration(QStringLiteral("1"));
    // During registration the pre-check is still attached to the check and reported as added, but
    // its lines are not copied because the lines are frozen.
    QCOMPARE(registering.addPredCheck(pre), 1);
    QCOMPARE(registering.PredChecks.size(), 1);
    QVERIFY(registering.Lines.isEmpty());
}

// The return value tells whether a registration was under way. Payments are dropped in both cases,
// so false does not mean the check was left untouched.
void TestCheck::cancelRegistration()
{
    PredCheck pre(obj(R"({"Id":"p-1"})"));
    Check open = openCheck();
    open.addPredCheck(pre);
    open.addPayment(Payment(Payment::TypeCash, 5), true);
    QVERIFY(!open.cancelRegistration());
    QVERIFY(open.Payments.isEmpty());
    QVERIFY(open.PredChecks.isEmpty());

    Check registering = openCheck();
    registering.addLine(goods("A", 1), 1);
    registering.startRegistration(QStringLiteral("9"));
    registering.addPayment(Payment(Payment::TypeCash, 1), false);
    registering.markDeleted();
    // Cancelling returns the check to the open state, lifts the deletion mark and drops payments,
    // while the lines stay so that the sale can be tried again.
    QVERIFY(registering.cancelRegistration());
    // QCOMPARE needs both sides to be of the same type, hence the cast of the enumerator to int.
    QCOMPARE(registering.StatusFlag, int(Document::StatusOpen));
    QVERIFY(!registering.Deleted);
    QVERIFY(registering.Payments.isEmpty());
    QCOMPARE(registering.Lines.size(), 1);
}

// The same edits are tried on a registered check, where they silently do nothing, and then on an
// open one, where they work. The editing calls return no error, so the test looks at the lines,
// corrections and totals.
void TestCheck::editingNeedsAnOpenCheck()
{
    Check check = openCheck();
    check.addLine(goods("A", 10), 1);
    check.addLine(goods("B", 5), 1);
    check.addCorrection(check.line(1));
    check.StatusFlag = Document::StatusRegistered;
    check.removeLine(0);
    check.clearLines();
    check.setLineDiscountRate(0, 10, QStringLiteral("x"));
    check.setLineDiscountSum(0, 1);
    QCOMPARE(check.Lines.size(), 2);
    QCOMPARE(check.Corrections.size(), 1);
    QCOMPARE_EXACT(check.line(0).DiscountSum, 0.0);

    check.StatusFlag = Document::StatusOpen;
    check.removeLine(0);
    QCOMPARE_EXACT(check.toJson(true).value(Keys::Document::TotalSum).toDouble(), 5.0);
    // An index out of range is ignored on an open check as well.
    check.removeLine(5);
    QCOMPARE(check.Lines.size(), 1);
    // Clearing the lines also empties the corrections and brings the total back to 0.
    check.clearLines();
    QVERIFY(check.Lines.isEmpty());
    QVERIFY(check.Corrections.isEmpty());
    QCOMPARE_EXACT(check.toJson(true).value(Keys::Document::TotalSum).toDouble(), 0.0);
}

// A null source is allowed: the refund is then an empty open check that still has its cashier,
// register number and creation time.
void TestCheck::refundWithoutSource()
{
    const User boris(obj(R"({"Id":"u-2","Name":"Борис"})"));
    std::unique_ptr<Check> refund(Check::createRefund(boris, QStringLiteral("SN-2"), nullptr));
    const QJsonObject json = refund->toJson(false);
    QVERIFY(json.value(Keys::Check::Refund).toBool());
    // The default of -1 tells a missing status from a stored 0, which plain toInt() would not.
    QCOMPARE(json.value(Keys::Document::StatusFlag).toInt(-1), 0);
    QCOMPARE(json.value(Keys::Document::SerialId).toString(), QStringLiteral("SN-2"));
    QCOMPARE(json.value(Keys::Document::Author).toObject().value(Keys::Catalog::Name).toString(),
             QStringLiteral("Борис"));
    QVERIFY(json.value(Keys::Check::Lines).toArray().isEmpty());
    QVERIFY(!json.value(Keys::Check::CreatedAt).toString().isEmpty());
}

// reset() clears the card and RTP payment details and the refund flag, but it does not empty the
// check: the line and the original creation time remain.
void TestCheck::resetKeepsCreatedAt()
{
    Check check(obj(R"({"Id":"c","CreatedAt":"2025-03-01T10:00:00.000","Refund":true,"PosRRN":"R","PosSum":3,)"
                    R"("PosOriginalCode":"O","RtpUid":"U","RtpInvoiceId":"I","RtpCncp":4,"RtpSum":5,)"
                    R"("Lines":[{"Goods":{"Id":"A"},"Quantity":1,"Price":2,"TotalSum":2}]})"));
    check.reset();
    const QJsonObject json = check.toJson(true);
    QCOMPARE(json.value(Keys::Check::CreatedAt).toString(), QStringLiteral("2025-03-01T10:00:00.000"));
    for (const QString& key :
         {Keys::Check::PosRRN, Keys::Check::PosOriginalCode, Keys::Check::RtpUid, Keys::Check::RtpInvoiceId})
        QCOMPARE(json.value(key).toString(), QString());
    for (const QString& key : {Keys::Check::PosSum, Keys::Check::RtpCncp, Keys::Check::RtpSum})
        QCOMPARE_EXACT(json.value(key).toDouble(-1), 0.0);
    QCOMPARE(json.value(Keys::Check::Refund).toBool(), false);
    QCOMPARE(json.value(Keys::Check::Lines).toArray().size(), 1);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
