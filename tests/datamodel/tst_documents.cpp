// Cash documents: the header, the registration state machine, the
// descriptions, and the shift record with its counters.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>

#include "OrvelDataModel.h"
#include "TestJson.h"

using namespace Orvel;

namespace {

// Holds more than a document may write about its author: the password, the role and an extra key
// let newDocuments() tell the held user from the written one.
User fullUser()
{
    return User(obj(R"({"Id":"u-1","Name":"Анна","Password":"d1gest","RoleFlag":6,"CashierCodeFlag":3,"Extra":1})"));
}

} // namespace

// Tests of what the cash documents share and of what the shift adds. Documents are built from JSON
// or from an author, changed through their methods, and checked mostly through toJson(). The
// status in these tests is 0 for open, 1 for registering and 2 for registered. Slots with a
// "_data" partner run once per row, and no slot depends on another.
class TestDocuments : public QObject
{
    Q_OBJECT

private slots:
    void headerCurrency_data();
    void headerCurrency();
    void headerLayout();
    void newDocuments();
    void statusTransitions_data();
    void statusTransitions();
    void presentation_data();
    void presentation();
    void shiftCounters_data();
    void shiftCounters();
    void shiftKeepsWhatItHas();
    void storedShift();
};

void TestDocuments::headerCurrency_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("currency");

    // The default currency stands in for a key that is missing or is not text. An empty text is
    // still text, so the next row expects it to stay empty.
    QTest::newRow("missing") << QByteArray("{}") << QStringLiteral("BYN");
    QTest::newRow("empty text kept") << QByteArray(R"({"Currency":""})") << QString();
    QTest::newRow("number") << QByteArray(R"({"Currency":5})") << QStringLiteral("BYN");
    QTest::newRow("null") << QByteArray(R"({"Currency":null})") << QStringLiteral("BYN");
    QTest::newRow("other") << QByteArray(R"({"Currency":"RUB"})") << QStringLiteral("RUB");
}

void TestDocuments::headerCurrency()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, currency);
    const QJsonValue written = IssuingCash(obj(json)).toJson(true).value(Keys::Document::Currency);
    // toString() gives an empty string for a missing or non-text value too, which would satisfy
    // the "empty text kept" row. The type is therefore checked first.
    QVERIFY(written.isString());
    QCOMPARE(written.toString(), currency);
}

void TestDocuments::headerLayout()
{
    // A stored cancellation read and written back: header keys in both
    // forms, the author only by "Id" and "Name", kept keys in the full form.
    const QByteArray stored(
        R"({"Id":"d-1","Deleted":false,"Currency":"BYN","StatusFlag":2,"Position":"2025-03-01T14:05:09.123",)"
        R"("Number":"45","Signature":"SIG","SerialId":"SN-1",)"
        R"("Author":{"Id":"u-1","Name":"Анна","Password":"d1gest","RoleFlag":2},)"
        R"("TotalSum":12.345,"CanceledDocNumber":"44","PosRRN":"R1","Header":{"x":1}})");
    const Cancellation doc(obj(stored));
    // Full form: the unknown "Header" object and the "Deleted" flag are written, while the
    // author's password and role are dropped. The total 12.345 comes back unrounded, so reading
    // and writing do not touch stored sums.
    QCOMPARE(compact(doc.toJson(false)),
             compact(obj(R"({"Author":{"Id":"u-1","Name":"Анна"},"CanceledDocNumber":"44","Currency":"BYN",)"
                         R"("Deleted":false,"Header":{"x":1},"Id":"d-1","Number":"45","PosRRN":"R1",)"
                         R"("Position":"2025-03-01T14:05:09.123","SerialId":"SN-1","Signature":"SIG",)"
                         R"("StatusFlag":2,"TotalSum":12.345})")));
    // The brief form differs only by leaving out "Deleted" and the kept "Header"; the
    // cancellation's own keys remain.
    QCOMPARE(compact(doc.toJson(true)),
             compact(obj(R"({"Author":{"Id":"u-1","Name":"Анна"},"CanceledDocNumber":"44","Currency":"BYN",)"
                         R"("Id":"d-1","Number":"45","PosRRN":"R1",)"
                         R"("Position":"2025-03-01T14:05:09.123","SerialId":"SN-1","Signature":"SIG",)"
                         R"("StatusFlag":2,"TotalSum":12.345})")));

    // No position: written as an empty text; an author object that is
    // missing gives an author with a new identifier.
    const MoneyOrder bare(obj(R"({"Id":"m","Position":"yesterday"})"));
    // "yesterday" cannot be parsed as a date, so it counts as no position and does not survive as
    // text.
    const QJsonObject written = bare.toJson(false);
    // Comparing QJsonValue objects tells an empty text from a missing key; after toString() both
    // would look the same.
    QCOMPARE(written.value(Keys::Document::Position), QJsonValue(QString()));
    // 36 characters is the length of a UUID written with hyphens and without braces.
    QCOMPARE(written.value(Keys::Document::Author).toObject().value(Keys::DataObject::Id).toString().size(), 36);
    QCOMPARE(written.value(Keys::MoneyOrder::IsDeposit), QJsonValue(false));
}

void TestDocuments::newDocuments()
{
    const User author = fullUser();
    // The clock is read before and after construction, so the documents' own timestamps can be
    // checked against a range instead of an exact moment.
    const QDateTime before = QDateTime::currentDateTime();
    MoneyOrder order(author, QStringLiteral("SN-7"), 12.5);
    CashShift shift(author, QStringLiteral("SN-7"), 0);
    Check check(author, QStringLiteral("SN-7"), 0);
    const QDateTime after = QDateTime::currentDateTime();

    // The three types go through one loop by base pointer, as everything checked inside it belongs
    // to the common header.
    for (Document* doc : std::initializer_list<Document*>{&order, &shift, &check}) {
        QVERIFY(doc->Position >= before && doc->Position <= after);
        QCOMPARE(doc->Id.size(), 36);
        // The whole author is held, only its brief form is written.
        QCOMPARE(doc->Author.Password, QStringLiteral("d1gest"));
        QCOMPARE(doc->Author.RoleFlag, 6);
        const QJsonObject json = doc->toJson(false);
        QCOMPARE(compact(json.value(Keys::Document::Author).toObject()), compact(obj(R"({"Id":"u-1","Name":"Анна"})")));
        QCOMPARE(json.value(Keys::Document::Currency).toString(), QStringLiteral("BYN"));
        QCOMPARE(json.value(Keys::Document::SerialId).toString(), QStringLiteral("SN-7"));
        // The -1 default makes a missing status fail; with the usual default of 0 it would look
        // like an open document.
        QCOMPARE(json.value(Keys::Document::StatusFlag).toInt(-1), 0);
        QCOMPARE(json.value(Keys::Document::Number).toString(), QString());
    }
    // The third constructor argument of the money order ends up as the document's total.
    QCOMPARE_EXACT(order.toJson(true).value(Keys::Document::TotalSum).toDouble(), 12.5);
    // A new shift has no counters read yet: its number stays empty.
    QCOMPARE(shift.Number, QString());
    // The opening date of a new shift is invalid and is written as an empty text, with its key
    // still present.
    QCOMPARE(shift.toJson(false).value(Keys::CashShift::ShiftOpenDate), QJsonValue(QString()));
    QVERIFY(check.CreatedAt >= before && check.CreatedAt <= after);
}

void TestDocuments::statusTransitions_data()
{
    // The first two columns are the state before the operation, "result" is its return value, and
    // the rest is the state after it. "position" says which of three times the document must
    // carry: the old one, the current one or the one passed in.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("newStatus");
    QTest::addColumn<bool>("newDeleted");
    QTest::addColumn<QString>("position"); // kept, now or given

    // Starting is accepted from each of the three statuses, even from registered. It moves the
    // position to the current time and leaves the deleted flag alone, as the third row shows.
    QTest::newRow("start open") << 0 << false << "start" << true << 1 << false << "now";
    QTest::newRow("start registered") << 2 << false << "start" << true << 1 << false << "now";
    QTest::newRow("start registering") << 1 << true << "start" << true << 1 << true << "now";
    // Completing does not require a start first: an open document goes straight to registered. The
    // position becomes the time passed in, not the current time.
    QTest::newRow("complete open") << 0 << false << "complete" << true << 2 << false << "given";
    QTest::newRow("complete registering") << 1 << false << "complete" << true << 2 << false << "given";
    // Sets the status alone. Unlike completing, it leaves the position as it was.
    QTest::newRow("setRegistered open") << 0 << false << "setRegistered" << true << 2 << false << "kept";
    // Cancelling works only while registering. From open or registered it returns false and
    // changes nothing, so the deleted flag and the position stay.
    QTest::newRow("cancel open") << 0 << true << "cancel" << false << 0 << true << "kept";
    QTest::newRow("cancel registered") << 2 << true << "cancel" << false << 2 << true << "kept";
    // A successful cancel returns the document to open, clears the deleted flag and moves the
    // position to the current time.
    QTest::newRow("cancel registering deleted") << 1 << true << "cancel" << true << 0 << false << "now";
    // Deleting is a flag beside the status, so a registered document stays registered. The
    // position moves to the time of deletion.
    QTest::newRow("markDeleted registered") << 2 << false << "markDeleted" << true << 2 << true << "now";
    // Despite its name, reset() does not return the status to open here: a registered document
    // stays at 2 and only its position moves.
    QTest::newRow("reset registered") << 2 << false << "reset" << true << 2 << false << "now";
}

void TestDocuments::statusTransitions()
{
    QFETCH(int, status);
    QFETCH(bool, deleted);
    QFETCH(QString, operation);
    QFETCH(bool, result);
    QFETCH(int, newStatus);
    QFETCH(bool, newDeleted);
    QFETCH(QString, position);

    // The old and given times lie far from the time of the run and from each other, so a kept,
    // given or current position cannot be mistaken for another.
    const QDateTime old = at("2020-01-01T10:00:00.000");
    const QDateTime given = at("2025-03-01T14:05:09.123");
    // The state is planted through JSON, so each row can start from any status without calling the
    // operations under test.
    MoneyOrder doc(obj(QStringLiteral(R"({"Id":"d","StatusFlag":%1,"Deleted":%2,"Position":"%3","Number":"1"})")
                           .arg(status)
                           .arg(deleted ? "true" : "false", old.toString(Qt::ISODateWithMs))
                           .toUtf8()));
    const QDateTime before = QDateTime::currentDateTime();
    // reset() is the final branch and its result is not taken, so its row expects the initial
    // true.
    bool ok = true;
    if (operation == QLatin1String("start"))
        ok = doc.startRegistration(QStringLiteral("N"));
    else if (operation == QLatin1String("complete"))
        ok = doc.completeRegistration(QStringLiteral("N"), QStringLiteral("S"), given);
    else if (operation == QLatin1String("setRegistered"))
        ok = doc.setRegistered();
    else if (operation == QLatin1String("cancel"))
        ok = doc.cancelRegistration();
    else if (operation == QLatin1String("markDeleted"))
        ok = doc.markDeleted();
    else
        doc.reset();
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(ok, result);
    const QJsonObject json = doc.toJson(false);
    QCOMPARE(json.value(Keys::Document::StatusFlag).toInt(-1), newStatus);
    QCOMPARE(json.value(Keys::DataObject::Deleted).toBool(), newDeleted);
    // The position is read back from the written text, so the check covers its format as well. For
    // "now" the range is widened by 1 ms at each end.
    const QDateTime written = at(json.value(Keys::Document::Position).toString().toLatin1().constData());
    if (position == QLatin1String("kept"))
        QCOMPARE(written, old);
    else if (position == QLatin1String("given"))
        QCOMPARE(written, given);
    else
        QVERIFY2(written >= before.addMSecs(-1) && written <= after.addMSecs(1), qPrintable(written.toString()));
    // Only these two operations take a number, and it must replace the "1" the document was built
    // with. The signature comes from completing alone.
    if (operation == QLatin1String("start") || operation == QLatin1String("complete"))
        QCOMPARE(json.value(Keys::Document::Number).toString(), QStringLiteral("N"));
    if (operation == QLatin1String("complete"))
        QCOMPARE(json.value(Keys::Document::Signature).toString(), QStringLiteral("S"));
}

void TestDocuments::presentation_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");

    // Common part of most rows. The time has milliseconds, and the expected texts show that the
    // description drops them.
    const QByteArray head(R"("Number":"5","Position":"2025-03-01T14:05:09.123")");
    QTest::newRow("deposit") << "MoneyOrder"
                             << "{" + head + R"(,"IsDeposit":true})"
                             << QStringLiteral("Внесение денег № 5 от 2025-03-01 14:05:09");
    // With "IsDeposit" missing the order counts as a withdrawal, in line with the false that
    // headerLayout() expects to be written.
    QTest::newRow("withdrawal") << "MoneyOrder"
                                << "{" + head + "}" << QStringLiteral("Изъятие денег № 5 от 2025-03-01 14:05:09");
    // A position without milliseconds is parsed as well.
    QTest::newRow("check") << "Check" << QByteArray(R"({"Number":"17","Position":"2025-03-01T14:05:09"})")
                           << QStringLiteral("Кассовый чек № 17 от 2025-03-01 14:05:09");
    QTest::newRow("refund") << "Check"
                            << "{" + head + R"(,"Refund":true})"
                            << QStringLiteral("Кассовый чек (возврат) № 5 от 2025-03-01 14:05:09");
    // "Refund" must be a real boolean. The text "true" is not converted, so the document is
    // described as an ordinary check.
    QTest::newRow("refund as text") << "Check"
                                    << "{" + head + R"(,"Refund":"true"})"
                                    << QStringLiteral("Кассовый чек № 5 от 2025-03-01 14:05:09");
    QTest::newRow("pre-check") << "PredCheck"
                               << "{" + head + "}" << QStringLiteral("Предчек № 5 от 2025-03-01 14:05:09");
    // The number appears twice: once in the shift's own name and once in the common "№ ... от ..."
    // ending.
    QTest::newRow("shift") << "CashShift"
                           << "{" + head + "}" << QStringLiteral("смена 5 № 5 от 2025-03-01 14:05:09");
    QTest::newRow("cash issue") << "IssuingCash"
                                << "{" + head + "}" << QStringLiteral("Выдача № 5 от 2025-03-01 14:05:09");
    // Two numbers meet here: 45 is the cancelled document, 5 is the cancellation itself.
    QTest::newRow("cancellation") << "Cancellation"
                                  << "{" + head + R"(,"CanceledDocNumber":"45"})"
                                  << QStringLiteral("Аннулирование документа №45 № 5 от 2025-03-01 14:05:09");
    // A number that looks like a placeholder must come out unchanged. Filling the text with
    // chained arg() calls would put the date into the "%1" of the number. Without a position the
    // date is empty and the trailing space stays.
    QTest::newRow("no position") << "IssuingCash" << QByteArray(R"({"Number":"%1"})")
                                 << QStringLiteral("Выдача № %1 от ");
}

void TestDocuments::presentation()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, json);
    QFETCH(QString, text);

    const QJsonObject source = obj(json);
    QString shown;
    if (type == QLatin1String("MoneyOrder"))
        shown = MoneyOrder(source).presentation();
    else if (type == QLatin1String("Check"))
        shown = Check(source).presentation();
    else if (type == QLatin1String("PredCheck"))
        shown = PredCheck(source).presentation();
    else if (type == QLatin1String("CashShift"))
        shown = CashShift(source).presentation();
    else if (type == QLatin1String("IssuingCash"))
        shown = IssuingCash(source).presentation();
    else
        shown = Cancellation(source).presentation();
    QCOMPARE(shown, text);
}

void TestDocuments::shiftCounters_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("saleCount");
    QTest::addColumn<double>("saleSum");
    QTest::addColumn<int>("cancelCount");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("serialId");
    QTest::addColumn<double>("totalSum");
    QTest::addColumn<QString>("position"); // empty: invalid

    // The first array element supplies the counters: 3 sales, not the outer 99 or the second
    // element's 7. It also fills the empty header: "Number" becomes the text "12", "UID" the
    // serial id, "SaleSum" the total and "Date" the position. The opening flag still comes from
    // the outer object.
    QTest::newRow("counters in an array")
        << QByteArray(R"({"ShiftOpening":true,"ShiftOpenDate":"2025-03-01T08:00:00.000","SaleCount":99,)"
                      R"("CurrCounters":[{"SaleCount":3,"SaleSum":150.5,"CancelCount":1,"Number":12,"UID":"U1",)"
                      R"("Date":"2025-03-01T20:00:00.000"},{"SaleCount":7}]})")
        << 3 << 150.5 << 1 << "12"
        << "U1" << 150.5 << "2025-03-01T20:00:00.000";
    // When "CurrCounters" is not an array, the outer object is the source, so 4 sales and number 7
    // are expected, not the 9 and 8 inside. No "Date" is given there, so the position stays empty.
    QTest::newRow("counters given as an object are not read")
        << QByteArray(R"({"ShiftOpening":true,"SaleCount":4,"SaleSum":20,"Number":7,"UID":"U2",)"
                      R"("CurrCounters":{"SaleCount":9,"SaleSum":90,"Number":8}})")
        << 4 << 20.0 << 0 << "7"
        << "U2" << 20.0 << "";
    // An array wins by being there, even when empty: the outer 4 and 20 are ignored, the counters
    // are 0 and the number becomes "0", not an empty text.
    QTest::newRow("empty array") << QByteArray(R"({"SaleCount":4,"SaleSum":20,"CurrCounters":[]})") << 0 << 0.0 << 0
                                 << "0"
                                 << "" << 0.0 << "";
    // Only the first position is looked at. It holds 5, which is no object, so the result is
    // zeros; the object after it is not searched for.
    QTest::newRow("first element not an object")
        << QByteArray(R"({"SaleCount":4,"CurrCounters":[5,{"SaleCount":6}]})") << 0 << 0.0 << 0 << "0"
        << "" << 0.0 << "";
    // Neither value is converted: the text "12" reads as 0 and gives the number "0", and the
    // numeric "UID" gives an empty serial id.
    QTest::newRow("number given as text")
        << QByteArray(R"({"CurrCounters":[{"Number":"12","UID":5,"SaleSum":0}]})") << 0 << 0.0 << 0 << "0"
        << "" << 0.0 << "";
}

void TestDocuments::shiftCounters()
{
    QFETCH(QByteArray, data);
    QFETCH(int, saleCount);
    QFETCH(double, saleSum);
    QFETCH(int, cancelCount);
    QFETCH(QString, number);
    QFETCH(QString, serialId);
    QFETCH(double, totalSum);
    QFETCH(QString, position);

    // Read into a shift that has no number, serial id, total or position.
    const CashShift shift(obj(data));
    const QJsonObject json = shift.toJson(true);
    // The -1 defaults here and below make a missing key fail instead of passing for a counter of
    // 0.
    QCOMPARE(json.value(Keys::CashShift::SaleCount).toInt(-1), saleCount);
    QCOMPARE_EXACT(json.value(Keys::CashShift::SaleSum).toDouble(-1), saleSum);
    QCOMPARE(json.value(Keys::CashShift::CancelCount).toInt(-1), cancelCount);
    // No row supplies this sum, so it shows that counters absent from the input are still written,
    // as 0.
    QCOMPARE_EXACT(json.value(Keys::CashShift::WithdrawSum).toDouble(-1), 0.0);
    QCOMPARE(json.value(Keys::Document::Number).toString(), number);
    QCOMPARE(json.value(Keys::Document::SerialId).toString(), serialId);
    QCOMPARE_EXACT(json.value(Keys::Document::TotalSum).toDouble(-1), totalSum);
    QCOMPARE(json.value(Keys::Document::Position).toString(), position);
    QCOMPARE(json.value(Keys::CashShift::ShiftOpening).toBool(),
             obj(data).value(Keys::CashShift::ShiftOpening).toBool());
    // An exact count of 42 keys catches both a counter that is no longer written and a stray one
    // such as "CurrCounters". Adding a key to the header or the shift means changing this number.
    QCOMPARE(json.size(), 9 + 33); // the brief header and the shift keys, nothing kept
}

void TestDocuments::shiftKeepsWhatItHas()
{
    // The number, serial id, total and position are all set beforehand, so readCounters() has to
    // leave them alone although the data below offers other values for each.
    CashShift shift(obj(R"({"Id":"s","Number":"S-3","SerialId":"REG","TotalSum":99,)"
                        R"("Position":"2025-03-01T21:00:00.000"})"));
    // The opening date and the sale numbers stand outside the array and are read from the outer
    // object, while the sale sum comes from the array's first element.
    shift.readCounters(
        obj(R"({"ShiftOpenDate":"2025-03-01T08:00:00.000","FirstSaleNumber":10,"LastSaleNumber":20,)"
            R"("CurrCounters":[{"SaleSum":150.5,"Number":12,"UID":"U1","Date":"2025-03-02T00:00:00.000"}]})"));
    const QJsonObject json = shift.toJson(false);
    QCOMPARE(json.value(Keys::Document::Number).toString(), QStringLiteral("S-3"));
    QCOMPARE(json.value(Keys::Document::SerialId).toString(), QStringLiteral("REG"));
    QCOMPARE_EXACT(json.value(Keys::Document::TotalSum).toDouble(), 99.0);
    // The position of 21:00 is later than the opening at 08:00, so it is kept, even though the
    // counters carry a later date.
    QCOMPARE(json.value(Keys::Document::Position).toString(), QStringLiteral("2025-03-01T21:00:00.000"));
    QCOMPARE_EXACT(json.value(Keys::CashShift::SaleSum).toDouble(), 150.5);
    QCOMPARE(json.value(Keys::CashShift::FirstSaleNumber).toInt(), 10);
    QCOMPARE(json.value(Keys::CashShift::LastSaleNumber).toInt(), 20);
    QCOMPARE(json.value(Keys::CashShift::ShiftOpenDate).toString(), QStringLiteral("2025-03-01T08:00:00.000"));

    // A position before the shift's opening is replaced by the counters' date.
    CashShift early(obj(R"({"Id":"s","Number":"S-3","Position":"2025-03-01T07:00:00.000"})"));
    // 07:00 is before the opening at 08:00, so the position moves to 23:00. With no "CurrCounters"
    // here, the date is taken from the outer object.
    early.readCounters(obj(R"({"ShiftOpenDate":"2025-03-01T08:00:00.000","Date":"2025-03-01T23:00:00.000"})"));
    QCOMPARE(early.toJson(true).value(Keys::Document::Position).toString(), QStringLiteral("2025-03-01T23:00:00.000"));
}

void TestDocuments::storedShift()
{
    // A stored shift read back keeps "CurrCounters" beside the counters, and
    // every counter key is written from its member (a text becomes 0).
    const QByteArray stored(
        R"({"Id":"s","Number":"12","SerialId":"U1","TotalSum":150.5,"SaleCount":3,"SaleSum":"150.5",)"
        R"("Position":"2025-03-01T20:00:00.000","CurrCounters":[{"SaleCount":3,"SaleSum":150.5}]})");
    const CashShift shift(obj(stored));
    const QJsonObject json = shift.toJson(false);
    QVERIFY(json.contains(QStringLiteral("CurrCounters")));
    // The outer "SaleSum" is text and would read as 0. The 150.5 comes from the first element of
    // "CurrCounters", which takes precedence when a stored shift is read too.
    QCOMPARE_EXACT(json.value(Keys::CashShift::SaleSum).toDouble(), 150.5);
    QCOMPARE(json.value(Keys::CashShift::SaleCount).toInt(), 3);
    QCOMPARE(CashShift(shift).toJson(false), json); // a copy is stable
    QVERIFY(!shift.toJson(true).contains(QStringLiteral("CurrCounters")));

    // The same text without "CurrCounters" to override it: it is not parsed as a number, and the
    // key is written as a numeric 0.
    const CashShift flat(obj(R"({"Id":"s","SaleSum":"150.5"})"));
    QCOMPARE(flat.toJson(false).value(Keys::CashShift::SaleSum), QJsonValue(0.0));
}

// This test has its own main(), so it must be built as a separate executable from the other test
// file.
QTEST_GUILESS_MAIN(TestDocuments)
#include "tst_documents.moc"
