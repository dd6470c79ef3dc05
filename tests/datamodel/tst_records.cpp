// Records of the data model: identity, deletion mark, catalogue layouts,
// copying, equality, debug output, money rounding and meta-types.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "OrvelDataModel.h"
#include "TestJson.h"

using namespace Orvel;

namespace {

// Accepts only the bare lower-case form of a UUID. The braces that QUuid::toString() adds by
// default, or upper-case digits, make it return false, so the tests pin the text format as well as
// the uniqueness.
bool isBareUuid(const QString& id)
{
    // Static, so the pattern is built once and shared by the calls from readId and from the loop
    // in metaTypes.
    static const QRegularExpression re(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return re.match(id).hasMatch();
}

// Writes a catalogue record of the named class built from json, in both
// forms, and the full form of its copy.
struct Forms
{
    // The order matters: formsOf fills the struct by position, and since the three members have
    // one type, swapping them would compile and mix up the forms.
    QJsonObject full, brief, copyFull;
};

// Builds the record through its JSON constructor and the copy through the copy constructor, so one
// call exercises both. toJson(false) gives the full form and toJson(true) the brief one.
template <typename T>
Forms formsOf(const QJsonObject& json)
{
    const T record(json);
    const T copy(record);
    return {record.toJson(false), record.toJson(true), copy.toJson(false)};
}

// Picks the template instance from a class name, because a data row can carry text but not a C++
// type. A further class needs its own branch here before rows can name it.
Forms formsOf(const QString& cls, const QJsonObject& json)
{
    if (cls == QLatin1String("Goods"))
        return formsOf<Goods>(json);
    if (cls == QLatin1String("User"))
        return formsOf<User>(json);
    if (cls == QLatin1String("Coupon"))
        return formsOf<Coupon>(json);
    if (cls == QLatin1String("Discount"))
        return formsOf<Discount>(json);
    if (cls == QLatin1String("SalesGroup"))
        return formsOf<SalesGroup>(json);
    // qFatal ends the process, so a mistyped class name in a row stops the whole run instead of
    // failing one row. The return after it is not reached.
    qFatal("unknown class %s", qPrintable(cls));
    return {};
}

} // namespace

// Qt Test runs the private slots in declaration order and pairs each test with the slot of the
// same name plus _data, calling the test once per row. The names of such a pair must therefore
// change together.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. metaTypes looks types up by name, which finds them only after
    // registration.
    void initTestCase() { registerMetaTypes(); }

    void readId_data();
    void readId();
    void readDeleted_data();
    void readDeleted();
    void catalogueForms_data();
    void catalogueForms();
    void goodsReading_data();
    void goodsReading();
    void goodsPresentation_data();
    void goodsPresentation();
    void rolesText_data();
    void rolesText();
    void couponLines();
    void equality();
    void debugOutput();
    void metaTypes();
    void roundMoney_data();
    void roundMoney();
    void sortLists();
};

void TestRecords::readId_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected"); // empty: a fresh UUID

    QTest::newRow("empty object") << QByteArray("{}") << QString();
    QTest::newRow("no Id") << QByteArray(R"({"Name":"n"})") << QString();
    QTest::newRow("empty text") << QByteArray(R"({"Id":""})") << QString();
    // A number or null is not turned into text: 5 does not become "5" but counts as no identifier,
    // like a missing key.
    QTest::newRow("number") << QByteArray(R"({"Id":5})") << QString();
    QTest::newRow("null") << QByteArray(R"({"Id":null})") << QString();
    // Non-empty text is taken as it is and need not look like a UUID.
    QTest::newRow("text kept") << QByteArray(R"({"Id":"abc"})") << QStringLiteral("abc");
}

void TestRecords::readId()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);

    const QJsonObject source = obj(json.constData());
    // Two records from one source: if the identifier were generated once and stored in the source
    // or shared, both would get the same Id.
    const Goods a(source);
    const Goods b(source);
    // Read from the brief form, so the test also shows that the identifier is written there.
    const QString written = a.toJson(true).value(Keys::DataObject::Id).toString();
    if (expected.isEmpty()) {
        QVERIFY2(isBareUuid(written), qPrintable(written));
        QVERIFY(a.Id != b.Id); // a new identifier each time
        // The full form also carries keys the class does not know. For the row with Id 5 this
        // makes sure the original number does not come through in place of the generated text.
        QVERIFY(!a.toJson(false).value(Keys::DataObject::Id).isDouble());
    } else {
        QCOMPARE(written, expected);
    }
}

void TestRecords::readDeleted_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("deleted");

    // Text counts as true only when the whole of it is "true" in any of these letter cases. It is
    // not trimmed, so " true" is false, and neither "1" nor the number 1 is converted.
    QTest::newRow("text TRUE") << QByteArray(R"({"Deleted":"TRUE"})") << true;
    QTest::newRow("text True") << QByteArray(R"({"Deleted":"True"})") << true;
    QTest::newRow("text true") << QByteArray(R"({"Deleted":"true"})") << true;
    QTest::newRow("text yes") << QByteArray(R"({"Deleted":"yes"})") << false;
    QTest::newRow("text 1") << QByteArray(R"({"Deleted":"1"})") << false;
    QTest::newRow("text padded") << QByteArray(R"({"Deleted":" true"})") << false;
    QTest::newRow("number 1") << QByteArray(R"({"Deleted":1})") << false;
    QTest::newRow("missing") << QByteArray("{}") << false;
    QTest::newRow("bool true") << QByteArray(R"({"Deleted":true})") << true;
    QTest::newRow("bool false") << QByteArray(R"({"Deleted":false})") << false;
}

void TestRecords::readDeleted()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, deleted);

    const SalesGroup group(obj(json.constData()));
    // The stored form is always a JSON bool, also in a copy.
    const QJsonValue written = group.toJson(false).value(Keys::DataObject::Deleted);
    // The type is checked first because QJsonValue::toBool() returns false for a non-bool. Stored
    // text such as "yes" would otherwise pass the rows that expect false.
    QVERIFY(written.isBool());
    QCOMPARE(written.toBool(), deleted);
    const QJsonValue copied = SalesGroup(group).toJson(false).value(Keys::DataObject::Deleted);
    QVERIFY(copied.isBool());
    QCOMPARE(copied.toBool(), deleted);
    // The brief form never carries the deletion mark.
    QVERIFY(!group.toJson(true).contains(Keys::DataObject::Deleted));
}

void TestRecords::catalogueForms_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("full");
    QTest::addColumn<QByteArray>("brief");

    // Extra is a key without a field in these classes. The rows expect it unchanged in the full
    // form and absent from the brief one.
    const QByteArray base(R"({"Id":"a","Name":"n","Extra":5})");

    // A coupon without lines has no Lines key at all, rather than an empty array.
    QTest::newRow("coupon without lines")
        << "Coupon" << base << QByteArray(R"({"Deleted":false,"Extra":5,"Id":"a","Name":"n"})")
        << QByteArray(R"({"Id":"a","Name":"n"})");
    QTest::newRow("discount") << "Discount" << QByteArray(R"({"Id":"a","Name":"n","Extra":5,"Rate":-2.5})")
                              << QByteArray(R"({"Deleted":false,"Extra":5,"Id":"a","Name":"n","Rate":-2.5})")
                              << QByteArray(R"({"Id":"a","Name":"n","Rate":-2.5})");
    QTest::newRow("sales group") << "SalesGroup" << QByteArray(R"({"Id":"a","Name":"n","Extra":5,"Departament":3})")
                                 << QByteArray(R"({"Deleted":false,"Departament":3,"Extra":5,"Id":"a","Name":"n"})")
                                 << QByteArray(R"({"Departament":3,"Id":"a","Name":"n"})");
    // The brief form of a user is only Id and Name; the password and both flags stay in the full
    // form.
    QTest::newRow("user")
        << "User" << QByteArray(R"({"Id":"a","Name":"n","Extra":5,"Password":"d1g","RoleFlag":6,"CashierCodeFlag":7})")
        << QByteArray(
               R"({"CashierCodeFlag":7,"Deleted":false,"Extra":5,"Id":"a","Name":"n","Password":"d1g","RoleFlag":6})")
        << QByteArray(R"({"Id":"a","Name":"n"})");
    // Missing fields are still written in the full form, as 0 or empty text.
    QTest::newRow("user defaults")
        << "User" << base
        << QByteArray(
               R"({"CashierCodeFlag":0,"Deleted":false,"Extra":5,"Id":"a","Name":"n","Password":"","RoleFlag":0})")
        << QByteArray(R"({"Id":"a","Name":"n"})");
    // VATrate defaults to -1 while the other numbers default to 0, so a missing rate stays
    // distinct from a rate of 0. temp_MarkDataAux is left out when it was not given.
    QTest::newRow("goods defaults")
        << "Goods" << base
        << QByteArray(R"({"Barcode":"","CodeType":0,"Country":"","Deleted":false,"Departament":0,"Extra":5,)"
                      R"("FractionFlag":0,"FractionMeasure":"","Id":"a","MarkType":0,"Measure":"","Name":"n",)"
                      R"("Price":0,"RatingFlag":0,"Sale":false,"SalesGroup":"","VATrate":-1,"VendorCode":""})")
        << QByteArray(R"({"Barcode":"","CodeType":0,"Country":"","Departament":0,)"
                      R"("FractionFlag":0,"FractionMeasure":"","Id":"a","MarkType":0,"Measure":"","Name":"n",)"
                      R"("Price":0,"RatingFlag":0,"Sale":false,"SalesGroup":"","VATrate":-1,"VendorCode":""})");
    // Deleted arrives as the text "True" and is written as a bool. Stock is an unknown key and
    // appears only in the full form, whereas temp_MarkDataAux appears in both, so it is treated as
    // a field and not as an unknown key.
    QTest::newRow("goods full")
        << "Goods"
        << QByteArray(R"({"Id":"g","Name":"Молоко","Deleted":"True","Barcode":"481","CodeType":2,"Price":2.35,)"
                      R"("FractionFlag":1,"VendorCode":"A-17","Sale":true,"Measure":"шт","FractionMeasure":"кг",)"
                      R"("Country":"BY","SalesGroup":"sg","RatingFlag":4,"MarkType":1,"VATrate":20,)"
                      R"("Departament":2,"temp_MarkDataAux":"QUJD","Stock":12})")
        << QByteArray(R"({"Barcode":"481","CodeType":2,"Country":"BY","Deleted":true,"Departament":2,)"
                      R"("FractionFlag":1,"FractionMeasure":"кг","Id":"g","MarkType":1,"Measure":"шт",)"
                      R"("Name":"Молоко","Price":2.35,"RatingFlag":4,"Sale":true,"SalesGroup":"sg","Stock":12,)"
                      R"("VATrate":20,"VendorCode":"A-17","temp_MarkDataAux":"QUJD"})")
        << QByteArray(R"({"Barcode":"481","CodeType":2,"Country":"BY","Departament":2,)"
                      R"("FractionFlag":1,"FractionMeasure":"кг","Id":"g","MarkType":1,"Measure":"шт",)"
                      R"("Name":"Молоко","Price":2.35,"RatingFlag":4,"Sale":true,"SalesGroup":"sg",)"
                      R"("VATrate":20,"VendorCode":"A-17","temp_MarkDataAux":"QUJD"})");
}

void TestRecords::catalogueForms()
{
    QFETCH(QString, cls);
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, full);
    QFETCH(QByteArray, brief);

    const Forms forms = formsOf(cls, obj(json.constData()));
    // The expected text is parsed and written again like the record's own, so the key order and
    // spacing used in a row do not affect the result.
    QCOMPARE(compact(forms.full), compact(obj(full.constData())));
    QCOMPARE(compact(forms.brief), compact(obj(brief.constData())));
    // A copy is the record read back from its full form: nothing is lost.
    QCOMPARE(compact(forms.copyFull), compact(forms.full));
}

void TestRecords::goodsReading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("sale");
    QTest::addColumn<double>("vat");
    QTest::addColumn<bool>("hasMarkData");

    QTest::newRow("Sale text True") << QByteArray(R"({"Sale":"True"})") << true << -1.0 << false;
    QTest::newRow("Sale text 1") << QByteArray(R"({"Sale":"1"})") << false << -1.0 << false;
    QTest::newRow("Sale number 1") << QByteArray(R"({"Sale":1})") << false << -1.0 << false;
    // Null is read like a missing key and gives -1.
    QTest::newRow("VATrate null") << QByteArray(R"({"VATrate":null})") << false << -1.0 << false;
    QTest::newRow("VATrate 20") << QByteArray(R"({"VATrate":20})") << false << 20.0 << false;
    QTest::newRow("VATrate 0") << QByteArray(R"({"VATrate":0})") << false << 0.0 << false;
    QTest::newRow("VATrate text 20") << QByteArray(R"({"VATrate":"20"})") << false << 0.0 << false;
    // Empty mark data is dropped on writing, as if the key had been missing.
    QTest::newRow("mark data empty") << QByteArray(R"({"temp_MarkDataAux":""})") << false << -1.0 << false;
    QTest::newRow("mark data set") << QByteArray(R"({"temp_MarkDataAux":"QUJD"})") << false << -1.0 << true;
}

void TestRecords::goodsReading()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, sale);
    QFETCH(double, vat);
    QFETCH(bool, hasMarkData);

    const Goods goods(obj(json.constData()));
    // The same expectations hold for the full form, the brief form and the full form of a copy, so
    // a value changed by copying fails here too.
    for (const QJsonObject& written : {goods.toJson(false), goods.toJson(true), Goods(goods).toJson(false)}) {
        // QJsonValue equality includes the type: a Sale kept as the text "True" would not equal
        // the bool true.
        QCOMPARE(written.value(Keys::Goods::Sale), QJsonValue(sale));
        QCOMPARE(written.value(Keys::Goods::VATrate), QJsonValue(vat));
        QCOMPARE(written.contains(QStringLiteral("temp_MarkDataAux")), hasMarkData);
    }
}

void TestRecords::goodsPresentation_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");

    // The vendor code wins over the barcode when both are set, and the country follows after a
    // comma.
    QTest::newRow("vendor code and country")
        << QByteArray(R"({"VendorCode":"A-17","Barcode":"481","Name":"Молоко","Country":"BY"})")
        << QStringLiteral("A-17 Молоко, BY");
    // Without a vendor code the barcode takes its place, and without a country the comma is left
    // out too.
    QTest::newRow("barcode only") << QByteArray(R"({"Barcode":"4810000000017","Name":"Хлеб"})")
                                  << QStringLiteral("4810000000017 Хлеб");
    // The values themselves contain place markers and must come out literally. Chained calls such
    // as "%1 %2".arg(code).arg(name) would first give "%2 %2" and then "%1 %3 %1 %3".
    QTest::newRow("placeholders in the name")
        << QByteArray(R"({"VendorCode":"%2","Name":"%1 %3"})") << QStringLiteral("%2 %1 %3");
}

void TestRecords::goodsPresentation()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    QCOMPARE(Goods(obj(json.constData())).presentation(), text);
}

// The codes are sums of the bits 1, 2, 4 and 8, and the text joins the names of the bits that are
// set.
void TestRecords::rolesText_data()
{
    QTest::addColumn<int>("roles");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 0 << QStringLiteral("не определена");
    QTest::newRow("1") << 1 << QStringLiteral("администратор");
    QTest::newRow("2") << 2 << QStringLiteral("кассир");
    QTest::newRow("3") << 3 << QStringLiteral("кассир-администратор");
    // 6 is 2 + 4, and the text names the senior role alone without repeating the word for bit 2.
    QTest::newRow("6") << 6 << QStringLiteral("ст.кассир");
    QTest::newRow("8") << 8 << QStringLiteral("консультант");
    QTest::newRow("9") << 9 << QStringLiteral("администратор-консультант");
    // All four known bits: the cashier part comes first, then the administrator (bit 1), then the
    // consultant (bit 8), so the order is not that of the bits.
    QTest::newRow("15") << 15 << QStringLiteral("ст.кассир-администратор-консультант");
    // Only an unknown bit is set, so the text is empty. It differs from 0, which has a text of its
    // own.
    QTest::newRow("16") << 16 << QString();
    // 18 is 16 + 2: the unknown bit is ignored and the known one is still named.
    QTest::newRow("18") << 18 << QStringLiteral("кассир");
}

void TestRecords::rolesText()
{
    QFETCH(int, roles);
    QFETCH(QString, text);

    User user;
    user.RoleFlag = roles;
    user.Name = QStringLiteral("Анна");
    QCOMPARE(user.rolesText(), text);
    // The brackets are kept even when the text is empty, so code 16 gives "Анна ()".
    QCOMPARE(user.presentation(), QStringLiteral("Анна (%1)").arg(text));
    // A single role code names itself; other codes have no name.
    if (roles == 0 || roles == 1 || roles == 2 || roles == 4 || roles == 8)
        QCOMPARE(User::roleName(roles), text);
    else
        QCOMPARE(User::roleName(roles), QString());
}

void TestRecords::couponLines()
{
    // The last element, 7, is not an object, yet it is not skipped: it becomes a line with Type 0
    // and an empty Value. A missing Type is read as 0.
    const Coupon coupon(obj(R"({"Id":"c","Lines":[{"Type":2,"Value":"x"},{"Value":"y"},7]})"));
    QCOMPARE(
        compact(coupon.toJson(true)),
        compact(obj(
            R"({"Id":"c","Name":"","Lines":[{"Type":2,"Value":"x"},{"Type":0,"Value":"y"},{"Type":0,"Value":""}]})")));

    Coupon added(obj(R"({"Id":"c","Lines":{"Type":1}})")); // not an array: no lines
    // Looks at the full form, so it also shows that the rejected Lines object is not kept as an
    // unknown key.
    QVERIFY(!added.toJson(false).contains(Keys::Coupon::Lines));
    // The overload without a type gives Type 0.
    added.addLine(QStringLiteral("v"));
    added.addLine(3, QStringLiteral("w"));
    // The added lines keep their call order. The expected array sits under a key because obj is
    // used here for objects.
    QCOMPARE(added.toJson(true).value(Keys::Coupon::Lines).toArray(),
             obj(R"({"a":[{"Type":0,"Value":"v"},{"Type":3,"Value":"w"}]})").value("a").toArray());
}

void TestRecords::equality()
{
    const Goods a(obj(R"({"Id":"same","Name":"a"})"));
    const Goods b(obj(R"({"Id":"same","Name":"b","Price":3})"));
    const Goods c(obj(R"({"Id":"SAME","Name":"a"})"));
    // Name and Price differ, so equality rests on Id alone.
    QVERIFY(a == b);
    QVERIFY(a != c); // exact, case-sensitive
    QVERIFY(Goods() != Goods()); // fresh records have their own identifiers

    // The meta-type equality is the record equality.
    QVERIFY(QVariant::fromValue(a) == QVariant::fromValue(b));
    QVERIFY(QVariant::fromValue(a) != QVariant::fromValue(c));

    // Assignment copies everything, kept keys included; a copy is a record
    // read back from the full form.
    Goods assigned;
    // The target already has a generated Id, which the assignment must replace with "same".
    assigned = b;
    QCOMPARE(compact(assigned.toJson(false)), compact(b.toJson(false)));
}

void TestRecords::debugOutput()
{
    // The escaped quotes and the nested array check that the JSON reaches the output as it is,
    // without the quoting QDebug applies to a streamed QString.
    const Goods goods(obj(R"({"Id":"g1","Name":"Хлеб \"Белый\"","Price":1.5,"Extra":[1,2]})"));
    QString text;
    QDebug(&text) << goods;
    const QString expected =
        QStringLiteral("DataObject(Type:Goods(") + compact(goods.toJson(false)) + QStringLiteral("))");
    QCOMPARE(text, expected);

    // A user's password digest never reaches the debug output (also not
    // through a QVariant, as the QML's console.log prints it), while the
    // stored form keeps it.
    const User user(obj(R"({"Id":"u1","Name":"Анна","Password":"5ecret0digest","RoleFlag":2})"));
    QString userText;
    QDebug(&userText) << user;
    // The whole text is compared, so the Password key must be absent, not merely blanked, while
    // the other fields remain.
    QCOMPARE(
        userText,
        QStringLiteral(
            R"(DataObject(Type:User({"CashierCodeFlag":0,"Deleted":false,"Id":"u1","Name":"Анна","RoleFlag":2})))"));
    QString variantText;
    QDebug(&variantText) << QVariant::fromValue(user);
    // Checked before the two negative checks, which an empty or unrelated text would also pass.
    QVERIFY2(variantText.contains(QStringLiteral("Type:User")), qPrintable(variantText));
    QVERIFY(!variantText.contains(QStringLiteral("5ecret0digest")));
    QVERIFY(!variantText.contains(QStringLiteral("Password")));
    QCOMPARE(user.toJson(false).value(Keys::User::Password).toString(), QStringLiteral("5ecret0digest"));

    // Documents are streamed as records too.
    QString docText;
    QDebug(&docText) << MoneyOrder(obj(R"({"Id":"m1"})"));
    // Only the start is compared, so this check does not depend on which fields a money order
    // writes.
    QVERIFY(docText.startsWith(QStringLiteral("DataObject(Type:MoneyOrder({")));
}

void TestRecords::metaTypes()
{
    // The names carry the namespace because QMetaType::fromName looks for the full registered
    // name.
    const char* records[] = {"Orvel::Cancellation", "Orvel::CashShift",  "Orvel::PredCheck", "Orvel::Check",
                             "Orvel::Coupon",       "Orvel::Discount",   "Orvel::Goods",     "Orvel::MoneyOrder",
                             "Orvel::IssuingCash",  "Orvel::SalesGroup", "Orvel::User"};
    for (const char* name : records) {
        const QMetaType type = QMetaType::fromName(name);
        // Must come before create(), which returns null for an invalid type and would leave the
        // cast below with nothing to read.
        QVERIFY2(type.isValid(), name);
        QVERIFY2(type.isEqualityComparable(), name);
        QVERIFY2(type.hasRegisteredDebugStreamOperator(), name);
        // The default value is a record built from an empty object.
        void* value = type.create();
        // Casting from void* makes no pointer adjustment, so this relies on the DataObject part
        // lying at the start of each listed record class.
        QVERIFY2(isBareUuid(static_cast<DataObject*>(value)->Id), name);
        // Memory from create() must go back through the same meta-type, which runs the destructor
        // of the real class.
        type.destroy(value);
    }
    // These two types are registered but are expected to have neither equality nor a debug
    // operator. Adding either operator to them makes this test fail.
    for (const char* name : {"Orvel::Payment", "Orvel::CheckLine"}) {
        const QMetaType type = QMetaType::fromName(name);
        QVERIFY2(type.isValid(), name);
        QVERIFY2(!type.isEqualityComparable(), name);
        QVERIFY2(!type.hasRegisteredDebugStreamOperator(), name);
    }
}

void TestRecords::roundMoney_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");

    // Halves go upwards, not away from zero: 2.345 gives 2.35 but -2.345 gives -2.34, and likewise
    // 0.125 and -0.125 give 0.13 and -0.12.
    QTest::newRow("2.345") << 2.345 << 2 << 2.35;
    // The double nearest to 1.005 lies slightly below it, so plain scaling and rounding could give
    // 1.00. The expected 1.01 requires treating such a value as a half.
    QTest::newRow("1.005") << 1.005 << 2 << 1.01;
    QTest::newRow("-2.345") << -2.345 << 2 << -2.34;
    QTest::newRow("0.125") << 0.125 << 2 << 0.13;
    QTest::newRow("-0.125") << -0.125 << 2 << -0.12;
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << 2 << 0.3;
    // The counterpart of 1.005: scaled, it is 100.49, which is really below the half and must stay
    // down.
    QTest::newRow("1.0049") << 1.0049 << 2 << 1.0;
    QTest::newRow("already round") << 8.9 << 2 << 8.9;
    // The half carries through all the decimals into the whole part.
    QTest::newRow("large") << 123456789.995 << 2 << 123456790.0;
    // Scaled, this is 1000.4999, close to the half but still rounded down.
    QTest::newRow("no nudge at 3") << 1.0004999 << 3 << 1.0;
    // 2.0625 is exact in binary, so 2062.5 is a true half and goes up to 2063.
    QTest::newRow("half at 3") << 2.0625 << 3 << 2.063;
    QTest::newRow("0 decimals") << 2.5 << 0 << 3.0;
}

void TestRecords::roundMoney()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    // Plain QCOMPARE compares doubles with a tolerance and would accept 0.30000000000000004 for
    // 0.3. The Orvel:: prefix is needed because the test slot of the same name hides the function
    // inside this class.
    QCOMPARE_EXACT(Orvel::roundMoney(value, decimals), expected);
}

// Each list is compared whole, so a second sort key or a lost "+" prefix fails. The default
// differs by class: Name for goods, Position for a check.
void TestRecords::sortLists()
{
    QCOMPARE(Keys::SortById, QStringList{QStringLiteral("+Id")});
    QCOMPARE(Goods().defaultSort(), QStringList{QStringLiteral("+Name")});
    QCOMPARE(Check().defaultSort(), QStringList{QStringLiteral("+Position")});
}

// Runs the tests under QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
