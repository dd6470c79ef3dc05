// Request building and reply handling of the data-store link, without a
// server: every case compares whole JSON texts or whole reply objects.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "Check.h"
#include "Discount.h"
#include "FindOptions.h"
#include "Goods.h"
#include "Gzip.h"
#include "OrvelVersion.h"
#include "SalesGroup.h"
#include "Storage.h"
#include "TestSupport.h"
#include "User.h"
#include "WsRequester.h"

namespace {

// Parses a fixture and ends the whole run through qFatal when the text is malformed or its top
// level is not an object. A typo in a fixture therefore cannot pass for an empty object and lead
// to a misleading comparison further on.
QJsonObject obj(const char* json)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad fixture: %s", json);
    return doc.object();
}

// Compact output has no whitespace, and QJsonObject holds its keys sorted, so the text does not
// depend on the order of insertion. Expected strings must list keys alphabetically at every level,
// for example Action, Conditions, Limit, OrderBy, Skip, Type. Arrays keep their own order, so the
// order of conditions and sort fields is compared as well.
QByteArray text(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Builds options from just the fields these cases vary. Whatever else FindOptions holds keeps its
// default, which lets scanContextNeverSent set the scan fields itself afterwards.
FindOptions opts(const QString& type, const QString& dataKind, const QList<FindCondition>& conditions = {},
                 const QStringList& orderBy = {}, int limit = 0, int skip = 0)
{
    FindOptions o;
    o.type = type;
    o.dataKind = dataKind;
    o.conditions = conditions;
    o.orderBy = orderBy;
    o.limit = limit;
    o.skip = skip;
    return o;
}

} // namespace

// QtTest runs the private slots as tests and pairs each one with the slot of the same name plus
// _data, calling it once for each row that slot adds. Renaming one half of a pair breaks the link.
// The object has no fields: cases that need a Storage build their own, so no connection or error
// text passes from one case to another.
class TstStorageRequests : public QObject
{
    Q_OBJECT
private slots:
    void findRequest_data();
    void findRequest();
    void scanContextNeverSent();
    void saveRequest_data();
    void saveRequest();
    void replyNormalisation_data();
    void replyNormalisation();
    void resultFromReply_data();
    void resultFromReply();
    void url_data();
    void url();
    void initChecksServer_data();
    void initChecksServer();
    void noServerMeansConnectFailure();
    void escapedPatternMatchesOnlyItself_data();
    void escapedPatternMatchesOnlyItself();
    void sampleShopIsInStoredForm_data();
    void sampleShopIsInStoredForm();
};

void TstStorageRequests::findRequest_data()
{
    // The types and names given here must match the QFETCH calls in findRequest, and each row
    // streams its values in this column order.
    QTest::addColumn<FindOptions>("options");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty query: no Conditions key") << opts("", "") << QByteArray(R"({"Action":"find","Type":""})");
    QTest::newRow("type is the collection, no conditions")
        << opts("User", "") << QByteArray(R"({"Action":"find","Type":"User"})");
    // Differs from the two rows above in naming the collection through dataKind: that alone makes
    // the request carry an empty Conditions array, while a type without dataKind leaves the key
    // out.
    QTest::newRow("collection only: empty Conditions")
        << opts("", "Goods") << QByteArray(R"({"Action":"find","Conditions":[],"Type":"Goods"})");
    // When dataKind and type differ, the collection goes into the outer Type and the document type
    // becomes an extra condition. It stands ahead of the caller's own, so Number comes second
    // here.
    QTest::newRow("document kind in CashDocuments selects its type first")
        << opts("Check", "CashDocuments", {{"Number", FindCondition::Eq, QStringLiteral("17")}})
        << QByteArray(R"({"Action":"find","Conditions":[{"Name":"Type","Type":"$eq","Value":"Check"},)"
                      R"({"Name":"Number","Type":"$eq","Value":"17"}],"Type":"CashDocuments"})");
    // Fixes the table from operator codes 0 to 9 to their texts, in order. The values also show
    // that JSON types survive: 1 stays a number, true a boolean, and both QStringList and
    // QVariantList become arrays.
    QTest::newRow("every operator code, values typed as JSON")
        << opts("Goods", "",
                {{"A", 0, 1},
                 {"B", 1, true},
                 {"C", 2, 2.5},
                 {"D", 3, 0},
                 {"E", 4, QStringLiteral("x")},
                 {"F", 5, -1},
                 {"G", 6, QStringList{"a", "b"}},
                 {"H", 7, QVariantList{1, 2}},
                 {"I", 8, QStringLiteral("^46")},
                 {"J", 9, QStringLiteral("молоко")}})
        << QByteArray(R"({"Action":"find","Conditions":[)"
                      R"({"Name":"A","Type":"$eq","Value":1},{"Name":"B","Type":"$ne","Value":true},)"
                      R"({"Name":"C","Type":"$gt","Value":2.5},{"Name":"D","Type":"$gte","Value":0},)"
                      R"({"Name":"E","Type":"$lt","Value":"x"},{"Name":"F","Type":"$lte","Value":-1},)"
                      R"({"Name":"G","Type":"$in","Value":["a","b"]},{"Name":"H","Type":"$nin","Value":[1,2]},)"
                      R"({"Name":"I","Type":"$regex","Value":"^46"},{"Name":"J","Type":"i$regex","Value":"молоко"}],)"
                      R"("Type":"Goods"})");
    // Codes just outside both ends of the table, 10 and -1. The condition is kept with its name
    // and value; only its operator text becomes empty.
    QTest::newRow("unknown operator codes are sent as an empty text")
        << opts("Goods", "", {{"A", 10, 1}, {"B", -1, 1}})
        << QByteArray(R"({"Action":"find","Conditions":[{"Name":"A","Type":"","Value":1},)"
                      R"({"Name":"B","Type":"","Value":1}],"Type":"Goods"})");
    QTest::newRow("sort, limit and skip")
        << opts("Goods", "", {{"Deleted", FindCondition::Eq, false}}, {"-RatingFlag", "+Name"}, 20, 40)
        << QByteArray(R"({"Action":"find","Conditions":[{"Name":"Deleted","Type":"$eq","Value":false}],)"
                      R"("Limit":20,"OrderBy":["-RatingFlag","+Name"],"Skip":40,"Type":"Goods"})");
    // A zero means that no limit or skip was asked for, so the keys are absent instead of being
    // sent as 0.
    QTest::newRow("zero limit and skip are left out")
        << opts("PredCheck", "", {}, {"+Position"}, 0, 0)
        << QByteArray(R"({"Action":"find","OrderBy":["+Position"],"Type":"PredCheck"})");
    // Counterpart of the CashDocuments row: dataKind equals type, so the collection already tells
    // the type and only the caller's condition is sent.
    QTest::newRow("collection named, same type: no type condition")
        << opts("Goods", "Goods", {{"Barcode", FindCondition::Eq, QStringLiteral("4810001")}})
        << QByteArray(R"({"Action":"find","Conditions":[{"Name":"Barcode","Type":"$eq","Value":"4810001"}],)"
                      R"("Type":"Goods"})");
}

void TstStorageRequests::findRequest()
{
    QFETCH(FindOptions, options);
    QFETCH(QByteArray, expected);
    QCOMPARE(text(options.toRequest()), expected);
}

// The scan fields describe how a search was started and must not change the request. Comparing
// with the text taken before they were set catches a leak under any key name.
void TstStorageRequests::scanContextNeverSent()
{
    FindOptions o = opts("Goods", "", {{"Barcode", FindCondition::Eq, QStringLiteral("1")}});
    const QByteArray plain = text(o.toRequest());
    o.markData = QStringLiteral("MDEwNDYwNzQyOA==");
    o.fromScanner = true;
    o.weight = 1.25;
    QCOMPARE(text(o.toRequest()), plain);
}

void TstStorageRequests::saveRequest_data()
{
    QTest::addColumn<QString>("dataKind");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");

    // The raw literal is closed around ORVEL_VERSION because a macro is not expanded inside a
    // string; the compiler then joins the adjacent pieces. The expected text thus follows the
    // version by itself.
    QTest::newRow("check: FrontInfo and Type added")
        << "CashDocuments"
        << "Check" << QByteArray(R"({"Id":"c1","Number":"5"})")
        << QByteArray(R"({"Action":"save","Data":{"FrontInfo":{"Name":"OrvelFront","Version":")" ORVEL_VERSION R"("},)"
                      R"("Id":"c1","Number":"5","Type":"Check"},"Type":"CashDocuments"})");
    // Type equals the collection here, so the data passes through as it is. Even a Type field with
    // the different value "keep" is left alone.
    QTest::newRow("goods: unchanged")
        << "Goods"
        << "Goods" << QByteArray(R"({"Id":"g1","Name":"Хлеб","Type":"keep"})")
        << QByteArray(R"({"Action":"save","Data":{"Id":"g1","Name":"Хлеб","Type":"keep"},"Type":"Goods"})");
    QTest::newRow("pre-check: no FrontInfo")
        << "PredCheck"
        << "PredCheck" << QByteArray(R"({"Id":"p1"})")
        << QByteArray(R"({"Action":"save","Data":{"Id":"p1"},"Type":"PredCheck"})");
    // Both added fields overwrite what the record had: the old FrontInfo object is replaced as a
    // whole, not merged, and Type goes from Check to CashShift.
    QTest::newRow("stale FrontInfo and Type replaced")
        << "CashDocuments"
        << "CashShift" << QByteArray(R"({"FrontInfo":{"Name":"Old"},"Id":"s1","Type":"Check"})")
        << QByteArray(R"({"Action":"save","Data":{"FrontInfo":{"Name":"OrvelFront","Version":")" ORVEL_VERSION R"("},)"
                      R"("Id":"s1","Type":"CashShift"},"Type":"CashDocuments"})");
    // Type is written into the data whenever it differs from the collection, also outside
    // CashDocuments. FrontInfo does not come with it.
    QTest::newRow("type differs from a catalogue collection")
        << "User"
        << "Admin" << QByteArray(R"({"Id":"u1"})")
        << QByteArray(R"({"Action":"save","Data":{"Id":"u1","Type":"Admin"},"Type":"User"})");
}

void TstStorageRequests::saveRequest()
{
    QFETCH(QString, dataKind);
    QFETCH(QString, type);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);
    const QJsonObject original = obj(data.constData());
    QCOMPARE(text(Storage::saveRequest(dataKind, type, original)), expected);
    // The fixture is parsed a second time to get an independent copy to compare with, since
    // saveRequest has to add its fields to a copy and not to the object it was given.
    QCOMPARE(text(original), text(obj(data.constData()))); // the caller's data is untouched
}

void TstStorageRequests::replyNormalisation_data()
{
    QTest::addColumn<QByteArray>("message"); // the bytes of the binary message
    QTest::addColumn<QByteArray>("expected");

    // Packs a reply as it comes over the link, so most rows pass through unpacking and parsing as
    // well as the status rules.
    auto gz = [](const char* json) { return gzipDeflate(QByteArray(json)); };
    // One shared result for all replies in which no status text can be found, whether the fault
    // lies in the compression, the JSON, the top-level type or the Status field.
    const QByteArray noStatus = R"({"Message":"Ответ сервера не содержит статуса","Status":"ERR"})";

    QTest::newRow("ok") << gz(R"({"Status":"OK","Data":[{"Id":"a"}]})")
                        << QByteArray(R"({"Data":[{"Id":"a"}],"Status":"OK"})");
    // Status is matched without regard to case but always written back in upper case, so later
    // code can compare with one spelling.
    QTest::newRow("lower-case ok") << gz(R"({"Status":"ok","Data":[1]})")
                                   << QByteArray(R"({"Data":[1],"Status":"OK"})");
    QTest::newRow("ok without data") << gz(R"({"Status":"Ok"})") << QByteArray(R"({"Status":"OK"})");
    QTest::newRow("ok drops a message") << gz(R"({"Status":"OK","Data":{},"Message":"x"})")
                                        << QByteArray(R"({"Data":{},"Status":"OK"})");
    // A Data key holding null is kept, whereas in the row "ok without data" the key is absent and
    // stays absent. The two must not be merged.
    QTest::newRow("ok keeps null data") << gz(R"({"Status":"OK","Data":null})")
                                        << QByteArray(R"({"Data":null,"Status":"OK"})");
    QTest::newRow("err with message drops data")
        << gz(R"({"Status":"ERR","Message":"Коллекция не найдена","Data":[1]})")
        << QByteArray(R"({"Message":"Коллекция не найдена","Status":"ERR"})");
    QTest::newRow("err lower case") << gz(R"({"Status":"err","Message":"m"})")
                                    << QByteArray(R"({"Message":"m","Status":"ERR"})");
    QTest::newRow("err without message") << gz(R"({"Status":"ERR"})")
                                         << QByteArray(R"({"Message":"Текст ошибки отсутствует","Status":"ERR"})");
    // An empty message counts as a missing one, and so does the number in the next row, so a
    // failure always reaches the caller with some text.
    QTest::newRow("err with empty message") << gz(R"({"Status":"ERR","Message":""})")
                                            << QByteArray(R"({"Message":"Текст ошибки отсутствует","Status":"ERR"})");
    QTest::newRow("err with non-text message")
        << gz(R"({"Status":"ERR","Message":5})")
        << QByteArray(R"({"Message":"Текст ошибки отсутствует","Status":"ERR"})");
    QTest::newRow("unknown status") << gz(R"({"Status":"WAIT","Data":[]})")
                                    << QByteArray(R"({"Message":"Неизвестный статус ответа сервера","Status":"ERR"})");
    // InProgress gets the same treatment as WAIT: from the server, only OK and ERR are accepted as
    // statuses.
    QTest::newRow("in-progress from the server is unknown too")
        << gz(R"({"Status":"InProgress"})")
        << QByteArray(R"({"Message":"Неизвестный статус ответа сервера","Status":"ERR"})");
    // A status that is not text counts as no status at all, which gives a different message from
    // an unknown status text.
    QTest::newRow("numeric status") << gz(R"({"Status":1})") << noStatus;
    QTest::newRow("empty object") << gz("{}") << noStatus;
    QTest::newRow("no status") << gz(R"({"Data":[]})") << noStatus;
    QTest::newRow("array") << gz(R"([{"Status":"OK"}])") << noStatus;
    QTest::newRow("broken json") << gz("[1,2") << noStatus;
    // Valid JSON with an OK status is still refused when it is not compressed; there is no
    // fallback to reading the bytes directly.
    QTest::newRow("plain json, not gzip") << QByteArray(R"({"Status":"OK","Data":[]})") << noStatus;
    // A gzip header takes at least 10 bytes, so 15 bytes leave at most five of compressed data and
    // no trailer.
    QTest::newRow("truncated gzip") << gz(R"({"Status":"OK","Data":[1,2,3,4,5,6,7,8]})").left(15) << noStatus;
    QTest::newRow("empty message") << QByteArray() << noStatus;
}

void TstStorageRequests::replyNormalisation()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);
    QCOMPARE(text(WsRequester::normalizeReply(message)), expected);
}

// Status is 0 for OK and 1 for everything else. An empty data column stands for a result without
// data, not for an empty array.
void TstStorageRequests::resultFromReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");

    QTest::newRow("ok") << QByteArray(R"({"Status":"OK","Data":[1]})") << 0 << QByteArray("[1]") << "";
    QTest::newRow("err") << QByteArray(R"({"Status":"ERR","Message":"m"})") << 1 << QByteArray() << "m";
    QTest::newRow("in progress is a failure") << QByteArray(R"({"Status":"InProgress"})") << 1 << QByteArray() << "";
}

void TstStorageRequests::resultFromReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    const StorageResult r = Storage::resultFrom(obj(reply.constData()));
    QCOMPARE(r.status, status);
    QCOMPARE(r.message, message);
    // An undefined value has to be tested directly: toArray() turns it into an empty array, so a
    // text comparison could not tell missing data from "[]".
    if (data.isEmpty())
        QVERIFY(r.data.isUndefined());
    else
        QCOMPARE(QJsonDocument(r.data.toArray()).toJson(QJsonDocument::Compact), data);
}

void TstStorageRequests::url_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("url");
    QTest::newRow("host and port") << "Server1:90"
                                   << "ws://server1:90/ws";
    QTest::newRow("upper-case scheme and slash") << "WS://Host/"
                                                 << "ws://host/ws";
    QTest::newRow("scheme and slash") << "ws://host:81/"
                                      << "ws://host:81/ws";
    // The suffix is added without looking at the existing path, so an address that already ends in
    // /ws gets it twice.
    QTest::newRow("already ends in ws") << "ws://host/ws"
                                        << "ws://host/ws/ws";
    QTest::newRow("empty") << ""
                           << "ws:///ws";
    QTest::newRow("secure keeps its scheme") << "wss://Store.example:443"
                                             << "wss://store.example:443/ws";
    QTest::newRow("secure upper case") << "WSS://host/"
                                       << "wss://host/ws";
}

void TstStorageRequests::url()
{
    QFETCH(QString, server);
    QFETCH(QString, url);
    QCOMPARE(WsRequester::buildUrl(server), url);
}

void TstStorageRequests::initChecksServer_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<bool>("ok");
    QTest::newRow("server given") << QByteArray(R"({"Server":"127.0.0.1:8080"})") << true;
    // init asks only that Server is present and is a string. An empty string passes, while the
    // number 8080 below is refused and not converted.
    QTest::newRow("empty server passes") << QByteArray(R"({"Server":""})") << true;
    QTest::newRow("missing") << QByteArray("{}") << false;
    QTest::newRow("not a string") << QByteArray(R"({"Server":8080})") << false;
}

void TstStorageRequests::initChecksServer()
{
    QFETCH(QByteArray, section);
    QFETCH(bool, ok);
    Storage s;
    QCOMPARE(s.init(obj(section.constData())), ok);
    QCOMPARE(s.errorString(),
             ok ? QString()
                : QStringLiteral("Не заданы параметры подключения к Dalvex!\n Модуль не может быть загружен!"));
    // Even a successful init only takes in the settings; opening the link is a separate step.
    QVERIFY(!s.isConnected());
}

void TstStorageRequests::noServerMeansConnectFailure()
{
    // Before connectToServer there is no link: requests fail, never hang.
    Storage s;
    // The controller finds the module through its framework names.
    QCOMPARE(qobject_cast<ModuleStorage*>(&s), static_cast<ModuleStorage*>(&s));
    QVERIFY(s.inherits("Module"));
    QVERIFY(s.init(obj(R"({"Server":"127.0.0.1:1"})")));
    const StorageResult r = s.find(opts("Goods", ""));
    QCOMPARE(r.status, 1);
    QCOMPARE(r.message, QStringLiteral("Не удалось подключиться к серверу"));
    QCOMPARE(s.errorString(), r.message);
    // loadGoods has no status to return, so an empty result may mean either no goods or a failure.
    // The caller has to read errorString to tell them apart.
    QVERIFY(s.loadGoods(false, FindOptions()).isEmpty());
    QCOMPARE(s.errorString(), QStringLiteral("Не удалось подключиться к серверу"));
    const StorageResult saved = s.save("Goods", "Goods", obj(R"({"Id":"g"})"));
    QCOMPARE(saved.status, 1);
    QCOMPARE(saved.message, QStringLiteral("Не удалось подключиться к серверу"));
}

// Each row name is used twice: as the key of an array in the sample file and as the choice of
// class in the test.
void TstStorageRequests::sampleShopIsInStoredForm_data()
{
    QTest::addColumn<QString>("collection");
    QTest::newRow("users") << "User";
    QTest::newRow("sales groups") << "SalesGroup";
    QTest::newRow("goods") << "Goods";
    QTest::newRow("discounts") << "Discount";
    QTest::newRow("pre-checks") << "PredCheck";
}

void TstStorageRequests::sampleShopIsInStoredForm()
{
    // The demo shop must read back exactly as the program writes its records:
    // every record equals the full form of the record built from it (same
    // keys, same JSON types, nothing the program would add or drop).
    QFETCH(QString, collection);
    const QJsonDocument doc =
        QJsonDocument::fromJson(TestSupport::readFile(TestSupport::sourceDir() + QStringLiteral("/samples/shop.json")));
    QVERIFY(doc.isObject());
    const QJsonArray records = doc.object().value(collection).toArray();
    // A missing key also gives an empty array, so without this check a renamed or absent
    // collection would skip the loop and pass.
    QVERIFY(!records.isEmpty());

    // Builds the record's object and writes it out again. PredCheck is the fallback for any name
    // not matched above, so a new collection row needs its own branch before it.
    const auto written = [&collection](const QJsonObject& o) -> QJsonObject {
        if (collection == "User")
            return Orvel::User(o).toJson(false);
        if (collection == "SalesGroup")
            return Orvel::SalesGroup(o).toJson(false);
        if (collection == "Goods")
            return Orvel::Goods(o).toJson(false);
        if (collection == "Discount")
            return Orvel::Discount(o).toJson(false);
        return Orvel::PredCheck(o).toJson(false);
    };
    QSet<QString> seen;
    for (const QJsonValue& v : records) {
        QVERIFY(v.isObject());
        const QJsonObject record = v.toObject();
        const QString id = record.value("Id").toString();
        // 36 characters is the length of a UUID written with hyphens and without braces; only the
        // length is checked, not the digits. The set starts empty for each row, so ids are unique
        // within a collection and are not compared between collections.
        QVERIFY2(id.size() == 36 && !seen.contains(id), qPrintable(id));
        seen.insert(id);
        QCOMPARE(text(written(record)), text(record));
    }
}

// Supplies main() with a QCoreApplication, so the tests run without a display. It needs only the
// class declaration, which is why test bodies may still follow it.
QTEST_GUILESS_MAIN(TstStorageRequests)
void TstStorageRequests::escapedPatternMatchesOnlyItself_data()
{
    // Each "other" is a string that the unescaped text would match as a pattern: "4810(1)" as a
    // group matches 48101, and in "2.5%+" the dot matches the middle 5 of 255%. A missed escape
    // therefore shows up as an unwanted match.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("other");
    QTest::newRow("parentheses") << "4810(1)"
                                 << "48101";
    QTest::newRow("dot star") << ".*"
                              << "anything";
    QTest::newRow("brackets and caret") << "[^a]"
                                        << "b";
    QTest::newRow("backslash digit") << "\\d+"
                                     << "123";
    QTest::newRow("alternation") << "a|b"
                                 << "b";
    QTest::newRow("cyrillic with plus") << "Молоко 2.5%+"
                                        << "Молоко 255%";
    QTest::newRow("braces and dollar") << "x{2}$"
                                       << "xx";
}

void TstStorageRequests::escapedPatternMatchesOnlyItself()
{
    QFETCH(QString, text);
    QFETCH(QString, other);
    const QRegularExpression re(FindCondition::escapePattern(text));
    QVERIFY2(re.isValid(), qPrintable(re.errorString()));
    QVERIFY(re.match(text).hasMatch());
    // Escaping adds no anchors, so the pattern still finds the text in the middle of a longer
    // string, as a search by part of a name needs.
    QVERIFY(re.match(QStringLiteral("prefix ") + text + QStringLiteral(" suffix")).hasMatch());
    QVERIFY(!re.match(other).hasMatch());
    // Plain letters and digits stay readable in the journal.
    QCOMPARE(FindCondition::escapePattern(QStringLiteral("Молоко 123")), QStringLiteral("Молоко 123"));
}

#include "tst_storage_requests.moc"
