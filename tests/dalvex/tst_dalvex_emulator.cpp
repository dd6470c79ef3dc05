// The data-store emulator as a client sees it: raw WebSocket frames and gzip.

#include "EmulatorClients.h"
#include "Gzip.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <memory>

using TestSupport::EmulatorProcess;
using TestSupport::timeoutMs;

namespace {

// One received message. For a text frame the bytes are its UTF-8 form, for a binary frame the
// payload as it came, so a test can tell the two kinds apart and still look at the content.
struct Frame
{
    bool text = false;
    QByteArray bytes;
};

// One WebSocket with every frame it received kept in order.
class WsClient
{
public:
    // The handlers are connected before open(), so a frame that arrives right after the handshake
    // is queued too. They capture this, so the client must stay at one address; the tests keep it
    // on the stack or behind a unique_ptr.
    WsClient()
    {
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &socket, [this](const QByteArray& m) {
            frames.append({false, m});
        });
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [this](const QString& m) {
            frames.append({true, m.toUtf8()});
        });
        // Counts up for the life of the client. Tests expect exactly 1, which holds because init()
        // replaces a disconnected client with a new one whose count is 0.
        QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] { ++disconnects; });
    }

    // Returns true once the handshake is complete. An error ends the wait at once, so a refused
    // handshake costs no five-second timeout.
    bool open(const QString& url, const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        QNetworkRequest request{QUrl(url)};
        for (const auto& h : headers)
            request.setRawHeader(h.first, h.second);
        bool failed = false;
        // The overload must be chosen explicitly, because error is the name of both a getter and a
        // signal in QWebSocket.
        QMetaObject::Connection c =
            QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &socket,
                             [&failed](QAbstractSocket::SocketError) { failed = true; });
        socket.open(request);
        (void)QTest::qWaitFor([&] { return failed || socket.state() == QAbstractSocket::ConnectedState; },
                              timeoutMs(5000));
        // The handler writes to the local variable failed through a reference. Left connected, a
        // later socket error would write to a variable that no longer exists.
        QObject::disconnect(c);
        return socket.state() == QAbstractSocket::ConnectedState;
    }

    // Takes the next frame, waiting up to waitMs (scaled); false when none came.
    bool next(Frame* frame, int waitMs = 5000)
    {
        // Frames that came earlier are handed out first and without waiting, so replies to several
        // requests sent in a row can be read one by one in their order.
        if (frames.isEmpty()) {
            // Woken by the frame itself: a polling wait would sleep between
            // looks, which adds up over hundreds of requests.
            QEventLoop loop;
            // The handlers from the constructor append the frame during the same signal, so it is
            // already in the list when exec() returns.
            QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &loop, &QEventLoop::quit);
            QObject::connect(&socket, &QWebSocket::textMessageReceived, &loop, &QEventLoop::quit);
            // The loop is the receiver, so a timer that fires after this call has returned finds
            // no target. A lost connection does not wake the loop: the wait then runs to its full
            // time.
            QTimer::singleShot(timeoutMs(waitMs), &loop, &QEventLoop::quit);
            loop.exec();
        }
        // Still empty means the timer ended the loop. The caller's frame is left untouched in that
        // case.
        if (frames.isEmpty())
            return false;
        *frame = frames.takeFirst();
        return true;
    }

    // Sends the bytes unchanged as a binary message, which lets badRequest() send payloads that
    // are not JSON at all.
    void sendRaw(const QByteArray& bytes) { socket.sendBinaryMessage(bytes); }
    void send(const QJsonObject& o) { sendRaw(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

    // One request and its reply, inflated and parsed.
    QJsonObject request(const QJsonObject& o)
    {
        send(o);
        return reply();
    }

    // Failures come back as an object with the single key "Test" and no Status. A comparison of
    // Status then fails, while ids() of such an object is empty, the same as for a search without
    // results.
    QJsonObject reply()
    {
        Frame f;
        if (!next(&f))
            return {{QStringLiteral("Test"), QStringLiteral("no reply")}};
        QByteArray json;
        // A text frame is refused even if it holds good JSON, because normal replies are binary
        // and gzipped. Tests that expect another form read the frame with next().
        if (f.text || !gzipInflate(f.bytes, &json))
            return {{QStringLiteral("Test"), QStringLiteral("reply is not a binary gzip frame")}};
        return QJsonDocument::fromJson(json).object();
    }

    QWebSocket socket;
    QList<Frame> frames;
    int disconnects = 0;
};

// Broken JSON, or JSON that is not an object, becomes an empty object without any error. A typo in
// a test's conditions would therefore turn find() into a search without conditions.
QJsonObject parse(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// The Ids in the order of the reply, such as "g1,g2", so one comparison checks both the choice of
// records and their sorting. A reply without Data gives an empty text.
QString ids(const QJsonObject& reply)
{
    QStringList list;
    for (const QJsonValue& v : reply.value(QLatin1String("Data")).toArray())
        list.append(v.toObject().value(QLatin1String("Id")).toString());
    return list.join(QLatin1Char(','));
}

// The records differ on purpose in the type of one field. Deleted is false, true, the text
// "false", 0 or absent; the Price of g8 is a text while g1 and g7 hold the number 2.5; g1 and g5
// share a barcode. The expected Ids of query_data() and the count of 8 in badRequest() depend on
// these records, so a change here has to be carried over there.
const QByteArray kSeed = R"({
 "Goods": [
  {"Id":"g1","Name":"Молоко 3.2%","Barcode":"4810001000011","Price":2.5,"Deleted":false,"RatingFlag":5,"SalesGroup":"sg1"},
  {"Id":"g2","Name":"МОЛОКО топлёное","Barcode":"4810001000028","Price":3.1,"Deleted":false,"RatingFlag":0,"SalesGroup":"sg1"},
  {"Id":"g3","Name":"Кефир","Barcode":"4810001000035","Price":1.99,"Deleted":true,"RatingFlag":2},
  {"Id":"g4","Name":"Хлеб","Barcode":"2200123000005","Price":1.2,"Deleted":"false","RatingFlag":1},
  {"Id":"g5","Name":"Сыр","Barcode":"4810001000011","Price":12,"Deleted":0,"RatingFlag":3},
  {"Id":"g6","Name":"Вода","Price":0.9,"RatingFlag":-1},
  {"Id":"g7","Name":"apple","Price":2.5,"Deleted":false,"RatingFlag":4,"Flag":true},
  {"Id":"g8","Name":"Apple","Price":"2.5","Deleted":false,"RatingFlag":null}
 ],
 "CashDocuments": [
  {"Id":"c1","Type":"Check","Position":"2025-03-01T10:00:00.000","SerialId":"S1","StatusFlag":2},
  {"Id":"c2","Type":"Check","Position":"2025-03-01T15:30:00.000","SerialId":"S1","StatusFlag":0},
  {"Id":"c3","Type":"CashShift","Position":"2025-03-02T09:00:00.000","SerialId":"S1","StatusFlag":2}
 ]
})";

// Sent with the handshake. handshakesPingsAndStats() and the journal test look for these values in
// what the emulator recorded, so they have to be changed together.
const QList<QPair<QByteArray, QByteArray>> kIdentity = {
    {"Client-Application", "OrvelPOS"},
    {"Client-Application-Id", "CB-0042"},
    {"Client-Application-Token", ""},
    {"Client-Application-Type", "cashbox"},
};

// A client frame as the protocol wants it: masked, one frame.
QByteArray clientFrame(quint8 first, const QByteArray& payload, bool masked = true)
{
    // The first byte carries the final-frame bit, the reserved bits and the opcode, and is passed
    // in whole so that tests can build illegal combinations.
    QByteArray f;
    f.append(char(first));
    const char maskBit = masked ? char(0x80) : char(0);
    // Up to 125 bytes the length fits into the second byte. Above that the marker 126 is followed
    // by two bytes, high one first: 126 masked bytes start with 0xFE 0x00 0x7E after the first
    // byte. The 64-bit form is not built, so payloads must stay below 65536 bytes.
    if (payload.size() < 126) {
        f.append(char(maskBit | char(payload.size())));
    } else {
        f.append(char(maskBit | 126));
        f.append(char((payload.size() >> 8) & 0xFF));
        f.append(char(payload.size() & 0xFF));
    }
    // The mask travels inside the frame, so a fixed one works as well as a random one and keeps
    // the bytes repeatable.
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    if (masked)
        f.append(mask, 4);
    // i & 3 runs through the four mask bytes again and again: byte 5 is combined with mask[1].
    for (int i = 0; i < payload.size(); ++i)
        f.append(masked ? char(payload.at(i) ^ mask[i & 3]) : payload.at(i));
    return f;
}

// Ends with the empty line that closes the header, so frames can be appended directly.
// rawProtocol_data() makes its variants by replacing "GET", "/ws" and "Version: 13", each of which
// occurs once, and fragmentedRequest() expects the accept value that belongs to this key.
const QByteArray kUpgrade = "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                            "Sec-WebSocket-Version: 13\r\n\r\n";

} // namespace

// Runs one seeded emulator process for all tests, with a shared data connection and a separate
// control connection that queues faults and reads counters. init() reopens the data connection
// when the test before has lost it. Stored records, counters and the journal last from test to
// test, so tests that save use collections of their own and counters are compared with an earlier
// reading.
class TestDalvexEmulator : public QObject
{
    Q_OBJECT

private:
    // Declared first and so destroyed last: both connections are gone before the process object.
    std::unique_ptr<EmulatorProcess> m_emulator;
    std::unique_ptr<WsClient> m_client;
    std::unique_ptr<DalvexControl> m_control;

    QString url(const QString& path) const { return m_emulator->url(QStringLiteral("ws")) + path; }

    // A control command as it stands (the control channel's own checks).
    QJsonObject control(const QJsonObject& command) { return m_control->command(command); }

    // Type and Action are inserted last, so they win over keys of the same name in rest, which is
    // meant for conditions, sorting and limits.
    QJsonObject find(const QString& collection, const QJsonObject& rest = {})
    {
        QJsonObject request = rest;
        request.insert(QStringLiteral("Type"), collection);
        request.insert(QStringLiteral("Action"), QStringLiteral("find"));
        return m_client->request(request);
    }

private slots:
    void initTestCase()
    {
        TestSupport::resetHome();
        const QString seed = TestSupport::testHome() + QStringLiteral("/seed.json");
        // The file must be complete before the process starts, because its path goes in as a start
        // argument.
        QVERIFY(TestSupport::writeFile(seed, kSeed));
        m_emulator = std::make_unique<EmulatorProcess>(QStringLiteral("dalvex-emulator"),
                                                       QStringList{QStringLiteral("--seed"), seed});
        // Comes before start(), as the journal has to cover the whole run: the last test looks for
        // entries made by earlier ones.
        m_emulator->withJournal();
        QVERIFY2(m_emulator->start(), qPrintable(m_emulator->startError()));
        m_client = std::make_unique<WsClient>();
        QVERIFY(m_client->open(url(QStringLiteral("/ws")), kIdentity));
        // The control channel is a connection of its own to the same port, so it goes on working
        // while data connections are refused, delayed or dropped.
        m_control = std::make_unique<DalvexControl>(m_emulator->port());
        QVERIFY(m_control->open());
    }

    void init()
    {
        // The tests that drop connections leave a dead client behind. A new object is made instead
        // of reopening the old one, so the frame list and the disconnect count start empty as
        // well.
        if (m_client->socket.state() != QAbstractSocket::ConnectedState) {
            m_client = std::make_unique<WsClient>();
            QVERIFY(m_client->open(url(QStringLiteral("/ws")), kIdentity));
        }
        QVERIFY(m_control->clear());
    }

    void query_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("expected");

        // The value is pasted in as raw JSON, so its type is up to the caller: 2.5 makes a number,
        // while the text needs its own quotes, as in R"("2.5")".
        auto cond = [](const char* name, const char* op, const char* value) {
            return QByteArray("{\"Conditions\":[{\"Name\":\"") + name + "\",\"Type\":\"" + op +
                   "\",\"Value\":" + value + "}]}";
        };
        // Typed equality: the text "false", the number 0 and a missing key are not false.
        QTest::newRow("eq false") << "Goods" << cond("Deleted", "$eq", "false") << "g1,g2,g7,g8";
        QTest::newRow("eq true") << "Goods" << cond("Deleted", "$eq", "true") << "g3";
        QTest::newRow("eq number 0 is not false") << "Goods" << cond("Deleted", "$eq", "0") << "g5";
        // Not equal covers the records that equality leaves out: true in g3, the text in g4, the
        // number 0 in g5 and the missing key in g6.
        QTest::newRow("ne false keeps missing") << "Goods" << cond("Deleted", "$ne", "false") << "g3,g4,g5,g6";
        // g8 has the text "2.5" and is left out; the next row finds it by asking for the text.
        QTest::newRow("eq number") << "Goods" << cond("Price", "$eq", "2.5") << "g1,g7";
        QTest::newRow("eq text") << "Goods" << cond("Price", "$eq", R"("2.5")") << "g8";
        QTest::newRow("eq bool is not 1") << "Goods" << cond("Flag", "$eq", "1") << "";
        QTest::newRow("eq bool") << "Goods" << cond("Flag", "$eq", "true") << "g7";
        QTest::newRow("eq null only null") << "Goods" << cond("RatingFlag", "$eq", "null") << "g8";
        QTest::newRow("eq id") << "Goods" << cond("Id", "$eq", R"("g3")") << "g3";
        // Ordering compares numbers with numbers only.
        QTest::newRow("gt") << "Goods" << cond("Price", "$gt", "3") << "g2,g5";
        // g8 is missing although its text reads 2.5, since a text does not take part in a
        // comparison with a number.
        QTest::newRow("gte") << "Goods" << cond("Price", "$gte", "2.5") << "g1,g2,g5,g7";
        QTest::newRow("lt") << "Goods" << cond("Price", "$lt", "1.2") << "g6";
        QTest::newRow("lte") << "Goods" << cond("Price", "$lte", "1.2") << "g4,g6";
        // Null does not count as less than 0, so g8 is left out and the -1 of g6 remains.
        QTest::newRow("lt skips null") << "Goods" << cond("RatingFlag", "$lt", "0") << "g6";
        QTest::newRow("in") << "Goods" << cond("Name", "$in", R"(["Кефир","Хлеб","x"])") << "g3,g4";
        // List entries are compared with their type: 5 finds g1, the text "3" does not find the
        // number 3 of g5, and true does not find the 1 of g4.
        QTest::newRow("in typed") << "Goods" << cond("RatingFlag", "$in", R"([5,"3",true])") << "g1";
        // What remains is -1 in g6 and null in g8, as neither is in the list.
        QTest::newRow("nin") << "Goods" << cond("RatingFlag", "$nin", "[0,1,2,3,4,5]") << "g6,g8";
        // Patterns search anywhere in text values only.
        QTest::newRow("regex literal") << "Goods" << cond("Barcode", "$regex", R"("4810001000011")") << "g1,g5";
        QTest::newRow("regex part") << "Goods" << cond("Barcode", "$regex", R"("000035")") << "g3";
        QTest::newRow("regex anchored") << "Goods" << cond("Barcode", "$regex", R"("^22")") << "g4";
        // The seed has "Молоко" and "МОЛОКО" but no lower-case form, so a search that ignored case
        // would show up here with g1 and g2.
        QTest::newRow("regex is case-sensitive") << "Goods" << cond("Name", "$regex", R"("молоко")") << "";
        QTest::newRow("iregex cyrillic") << "Goods" << cond("Name", "i$regex", R"("молоко")") << "g1,g2";
        QTest::newRow("iregex yo") << "Goods" << cond("Name", "i$regex", R"("ТОПЛЁНОЕ")") << "g2";
        QTest::newRow("iregex pattern") << "Goods" << cond("Name", "i$regex", R"("^apple$")") << "g7,g8";
        QTest::newRow("regex pattern") << "Goods" << cond("Name", "$regex", R"("^apple$")") << "g7";
        // The pattern "2" would fit 2.5 and 12 if numbers were turned into text. Just the text
        // price of g8 is searched.
        QTest::newRow("regex not on numbers") << "Goods" << cond("Price", "$regex", R"("2")") << "g8";
        // An empty pattern fits any text, but the field must exist: g6, g7 and g8 have no barcode.
        QTest::newRow("regex empty") << "Goods" << cond("Barcode", "$regex", R"("")") << "g1,g2,g3,g4,g5";
        // Several conditions, sort, skip, limit.
        QTest::newRow("all conditions hold")
            << "Goods"
            << QByteArray(R"({"Conditions":[{"Name":"SalesGroup","Type":"$eq","Value":"sg1"},)"
                          R"({"Name":"Deleted","Type":"$eq","Value":false},)"
                          R"({"Name":"RatingFlag","Type":"$gt","Value":0}]})")
            << "g1";
        QTest::newRow("no conditions: stored order") << "Goods" << QByteArray("{}") << "g1,g2,g3,g4,g5,g6,g7,g8";
        QTest::newRow("empty conditions") << "Goods" << QByteArray(R"({"Conditions":[]})") << "g1,g2,g3,g4,g5,g6,g7,g8";
        // Both records are in sg1; the rating 5 of g1 comes before the 0 of g2.
        QTest::newRow("order desc")
            << "Goods"
            << QByteArray(
                   R"({"Conditions":[{"Name":"SalesGroup","Type":"$eq","Value":"sg1"}],"OrderBy":["-RatingFlag"]})")
            << "g1,g2";
        // Capitals sort before small letters and Latin before Cyrillic: "Apple", "apple",
        // "МОЛОКО", "Молоко".
        QTest::newRow("order by name")
            << "Goods"
            << QByteArray(R"({"Conditions":[{"Name":"Deleted","Type":"$eq","Value":false}],"OrderBy":["+Name"]})")
            << "g8,g7,g2,g1";
        // In descending order the text price of g8 comes before the numbers. g1 and g7 both cost
        // 2.5 and keep their stored order, which a sort that merely reversed an ascending result
        // would turn round.
        QTest::newRow("order mixed types, stable")
            << "Goods" << QByteArray(R"({"OrderBy":["-Price"]})") << "g8,g5,g2,g1,g7,g3,g4,g6";
        // The prices are equal, so the second key decides: by descending name the Cyrillic g1
        // comes before "apple".
        QTest::newRow("order two keys")
            << "Goods"
            << QByteArray(R"({"Conditions":[{"Name":"Price","Type":"$eq","Value":2.5}],"OrderBy":["+Price","-Name"]})")
            << "g1,g7";
        // The sorted list is g8, g7, g2, g1. Skipping one and then taking two gives g7, g2, so
        // both steps work on the sorted list, skip first.
        QTest::newRow("skip and limit")
            << "Goods"
            << QByteArray(
                   R"({"Conditions":[{"Name":"Deleted","Type":"$eq","Value":false}],"OrderBy":["+Name"],"Skip":1,"Limit":2})")
            << "g7,g2";
        QTest::newRow("limit") << "Goods" << QByteArray(R"({"Limit":1})") << "g1";
        QTest::newRow("skip past the end") << "Goods" << QByteArray(R"({"Skip":20})") << "";
        // A collection without records is no error: query() expects the status OK and an empty
        // list here too.
        QTest::newRow("unknown collection") << "Nothing" << QByteArray("{}") << "";
        // Documents: one collection told apart by "Type"; date-time texts.
        QTest::newRow("type and position")
            << "CashDocuments"
            << QByteArray(R"({"Conditions":[{"Name":"Type","Type":"$eq","Value":"Check"},)"
                          R"({"Name":"Position","Type":"$gte","Value":"2025-03-01T12:00:00.000"}]})")
            << "c2";
        // The date has to be understood and not compared as text: "Sat" sorts after "2025", so a
        // plain text comparison would find nothing. From 12:00 on 1 March, c2 at 15:30 and c3 on
        // the next day remain.
        QTest::newRow("position in text date form")
            << "CashDocuments" << cond("Position", "$gte", R"("Sat Mar 1 12:00:00 2025")") << "c2,c3";
        // Type leaves out the shift c3 and the status limit leaves out c1, so c2 remains before
        // the sorting and the limit apply.
        QTest::newRow("newest open check")
            << "CashDocuments"
            << QByteArray(R"({"Conditions":[{"Name":"SerialId","Type":"$eq","Value":"S1"},)"
                          R"({"Name":"StatusFlag","Type":"$lte","Value":0},)"
                          R"({"Name":"Type","Type":"$eq","Value":"Check"}],"OrderBy":["-Position"],"Limit":1})")
            << "c2";
    }

    void query()
    {
        QFETCH(QString, collection);
        QFETCH(QByteArray, request);
        QFETCH(QString, expected);
        const QJsonObject reply = find(collection, parse(request));
        // The status is checked before the Ids, since an error reply also gives an empty Id list
        // and would pass in the rows that expect no records.
        QCOMPARE(reply.value("Status").toString(), QStringLiteral("OK"));
        QVERIFY(reply.value("Data").isArray());
        QCOMPARE(ids(reply), expected);
    }

    void badRequest_data()
    {
        QTest::addColumn<QByteArray>("payload");
        // An empty message still counts as a request and has to be answered.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not json") << QByteArray("hello");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("truncated") << QByteArray(R"({"Type":"Goods","Action":"find")");
        QTest::newRow("no action") << QByteArray(R"({"Type":"Goods"})");
        QTest::newRow("action not text") << QByteArray(R"({"Type":"Goods","Action":5})");
        QTest::newRow("unknown action") << QByteArray(R"({"Type":"Goods","Action":"delete"})");
        QTest::newRow("empty collection") << QByteArray(R"({"Type":"","Action":"find"})");
        QTest::newRow("collection not text") << QByteArray(R"({"Type":7,"Action":"find"})");
        // The name holds a quote, a semicolon and spaces, and the whole request is refused. The
        // action is a save, so the record count in badRequest() belongs to the check.
        QTest::newRow("collection with sql")
            << QByteArray("{\"Type\":\"Goods'; DROP TABLE records;--\",\"Action\":\"save\",\"Data\":{\"Id\":\"x\"}}");
        QTest::newRow("collection with space") << QByteArray(R"({"Type":"Go ods","Action":"find"})");
        // Unlike the helper in query_data(), this one takes the complete Conditions value, so that
        // the array itself can be of the wrong kind.
        auto cond = [](const char* c) {
            return QByteArray(R"({"Type":"Goods","Action":"find","Conditions":)") + c + "}";
        };
        QTest::newRow("conditions not array") << cond(R"({"Name":"A"})");
        QTest::newRow("condition not object") << cond("[1]");
        QTest::newRow("condition without name") << cond(R"([{"Type":"$eq","Value":1}])");
        QTest::newRow("unknown operator") << cond(R"([{"Name":"A","Type":"$like","Value":1}])");
        QTest::newRow("empty operator") << cond(R"([{"Name":"A","Type":"","Value":1}])");
        // An open bracket without its end is not a valid regular expression; the request must be
        // refused instead of finding nothing.
        QTest::newRow("invalid pattern") << cond("[{\"Name\":\"A\",\"Type\":\"$regex\",\"Value\":\"(\"}]");
        QTest::newRow("invalid i-pattern") << cond("[{\"Name\":\"A\",\"Type\":\"i$regex\",\"Value\":\"[a\"}]");
        QTest::newRow("pattern not text") << cond(R"([{"Name":"A","Type":"$regex","Value":5}])");
        QTest::newRow("in without array") << cond(R"([{"Name":"A","Type":"$in","Value":5}])");
        QTest::newRow("order not array") << QByteArray(R"({"Type":"Goods","Action":"find","OrderBy":"+Name"})");
        // A sort key is a sign followed by a field name; here the name is missing.
        QTest::newRow("order key empty") << QByteArray(R"({"Type":"Goods","Action":"find","OrderBy":["+"]})");
        QTest::newRow("negative skip") << QByteArray(R"({"Type":"Goods","Action":"find","Skip":-1})");
        QTest::newRow("limit text") << QByteArray(R"({"Type":"Goods","Action":"find","Limit":"5"})");
        QTest::newRow("save without data") << QByteArray(R"({"Type":"Goods","Action":"save"})");
        QTest::newRow("save data not object") << QByteArray(R"({"Type":"Goods","Action":"save","Data":[1]})");
        QTest::newRow("save without id") << QByteArray(R"({"Type":"Goods","Action":"save","Data":{"Name":"x"}})");
        QTest::newRow("save id number") << QByteArray(R"({"Type":"Goods","Action":"save","Data":{"Id":5}})");
    }

    // Each payload must get an error reply on a connection that stays usable. The closing search
    // counts the seeded goods, which is why no other test may save into that collection.
    void badRequest()
    {
        QFETCH(QByteArray, payload);
        m_client->sendRaw(payload);
        const QJsonObject reply = m_client->reply();
        QCOMPARE(reply.value("Status").toString(), QStringLiteral("ERR"));
        QVERIFY(!reply.value("Message").toString().isEmpty());
        QVERIFY(!reply.contains("Data"));
        // Still serving, nothing stored or lost.
        QCOMPARE(find(QStringLiteral("Goods"), {{"Limit", 100}}).value("Data").toArray().size(), 8);
    }

    void saveIsUpsertPerCollection()
    {
        const QJsonObject first{{"Id", "n1"}, {"Name", "Первый"}, {"Price", 1}};
        // The seed has no Discount records, so this collection holds just what the test saves.
        QJsonObject reply = m_client->request({{"Type", "Discount"}, {"Action", "save"}, {"Data", first}});
        QCOMPARE(reply.value("Status").toString(), QStringLiteral("OK"));
        QCOMPARE(
            m_client
                ->request(
                    {{"Type", "Discount"}, {"Action", "save"}, {"Data", QJsonObject{{"Id", "n2"}, {"Name", "Второй"}}}})
                .value("Status")
                .toString(),
            QStringLiteral("OK"));
        // The same Id in another collection is another record.
        QCOMPARE(m_client
                     ->request({{"Type", "SalesGroup"},
                                {"Action", "save"},
                                {"Data", QJsonObject{{"Id", "n1"}, {"Name", "Группа"}}}})
                     .value("Status")
                     .toString(),
                 QStringLiteral("OK"));
        // Replacing keeps the record's place and drops keys it no longer has.
        const QJsonObject second{{"Id", "n1"}, {"Name", "Заменён"}, {"Rate", 5}};
        // The new version has no Price and brings a Rate. The full comparison below would fail if
        // the old Price had been merged in.
        QCOMPARE(
            m_client->request({{"Type", "Discount"}, {"Action", "save"}, {"Data", second}}).value("Status").toString(),
            QStringLiteral("OK"));

        reply = find(QStringLiteral("Discount"));
        QCOMPARE(ids(reply), QStringLiteral("n1,n2"));
        QCOMPARE(reply.value("Data").toArray().at(0).toObject(), second);
        // A search for the replaced name must find nothing, so conditions have to work on the new
        // content and not on remembered old values.
        QCOMPARE(ids(find(QStringLiteral("Discount"),
                          parse(R"({"Conditions":[{"Name":"Name","Type":"$eq","Value":"Первый"}]})"))),
                 QString());
        // The record with the same Id in the other collection has kept its own name after n1 was
        // replaced in Discount.
        QCOMPARE(find(QStringLiteral("SalesGroup")).value("Data").toArray().at(0).toObject().value("Name").toString(),
                 QStringLiteral("Группа"));
    }

    void indexesFollowSaves()
    {
        // Enough records that barcode and name searches go through the indexes.
        auto save = [this](const QJsonObject& record) {
            return m_client->request({{"Type", "Shelf"}, {"Action", "save"}, {"Data", record}})
                .value("Status")
                .toString();
        };
        // Number 123 gets the Id s123, the barcode 7700123 and Deleted false, because 123 is odd.
        // Even numbers count as deleted.
        auto shelf = [](int i) {
            return QJsonObject{{"Id", QStringLiteral("s%1").arg(i)},
                               {"Barcode", QStringLiteral("77%1").arg(i, 5, 10, QLatin1Char('0'))},
                               {"Deleted", i % 2 == 0},
                               {"Name", QStringLiteral("Полка %1").arg(i)}};
        };
        // The numbers end at 299, so "Полка 77" fits one name and cannot also be the start of a
        // longer one such as 770.
        for (int i = 0; i < 300; ++i)
            QCOMPARE(save(shelf(i)), QStringLiteral("OK"));
        auto search = [this](const QByteArray& conditions) {
            return find(QStringLiteral("Shelf"), parse("{\"Conditions\":" + conditions + "}"));
        };
        const QByteArray live = R"({"Name":"Deleted","Type":"$eq","Value":false})";
        QCOMPARE(ids(search(R"([{"Name":"Barcode","Type":"$regex","Value":"7700123"}])")), QStringLiteral("s123"));
        // s124 has the wanted barcode, but 124 is even and so deleted: the index hit must still
        // pass the other condition.
        QCOMPARE(ids(search("[" + live + R"(,{"Name":"Barcode","Type":"$regex","Value":"7700124"}])")), QString());
        QCOMPARE(ids(search(R"([{"Name":"Name","Type":"i$regex","Value":"ПОЛКА 77"}])")), QStringLiteral("s77"));

        // s123 gives up its barcode and becomes deleted, s77 changes its name, and the new s300
        // takes over the barcode 7700123. Stale index entries would bring back s123 or s77 in the
        // searches below, and a missing new entry would lose s300.
        QJsonObject moved = shelf(123);
        moved.insert("Barcode", "7799999");
        moved.insert("Deleted", true);
        QCOMPARE(save(moved), QStringLiteral("OK"));
        QJsonObject renamed = shelf(77);
        renamed.insert("Name", QStringLiteral("Шкаф"));
        QCOMPARE(save(renamed), QStringLiteral("OK"));
        QCOMPARE(save(QJsonObject{{"Id", "s300"}, {"Barcode", "7700123"}, {"Deleted", false}}), QStringLiteral("OK"));

        QCOMPARE(ids(search(R"([{"Name":"Barcode","Type":"$regex","Value":"7700123"}])")), QStringLiteral("s300"));
        QCOMPARE(
            ids(search(
                R"([{"Name":"Barcode","Type":"$regex","Value":"7799999"},{"Name":"Deleted","Type":"$eq","Value":true}])")),
            QStringLiteral("s123"));
        // s101 ... s199 odd, without s123, with s300.
        QCOMPARE(search("[" + live + R"(,{"Name":"Barcode","Type":"$regex","Value":"77001"}])")
                     .value("Data")
                     .toArray()
                     .size(),
                 50);
        QCOMPARE(ids(search(R"([{"Name":"Name","Type":"i$regex","Value":"полка 77"}])")), QString());
        QCOMPARE(ids(search(R"([{"Name":"Name","Type":"i$regex","Value":"шкаф"}])")), QStringLiteral("s77"));
        // An Id that does not exist is passed over without an error, and the records changed above
        // are still found by Id.
        QCOMPARE(ids(search(R"([{"Name":"Id","Type":"$in","Value":["s77","s123","nope"]}])")),
                 QStringLiteral("s77,s123"));
    }

    // Saves a record of growing size, reads it back and compares all of it, so damage at any place
    // in a long frame is noticed.
    void largeMessagesBothWays()
    {
        // Frames with 16- and 64-bit lengths, in both directions.
        for (int size : {1000, 70000, 400000}) {
            // Random bytes written as hex keep gzip from shrinking the reply much: a hex digit
            // carries four bits, so about half the size remains. 400000 digits still need some
            // 200000 bytes and thus a 64-bit length in the reply, while 70000 digits pass the
            // 16-bit limit on the way in.
            QByteArray noise(size / 2, Qt::Uninitialized);
            for (char& ch : noise)
                ch = char(QRandomGenerator::global()->bounded(256));
            const QJsonObject record{{"Id", QStringLiteral("big-%1").arg(size)},
                                     {"Blob", QString::fromLatin1(noise.toHex())}};
            QCOMPARE(
                m_client->request({{"Type", "Blob"}, {"Action", "save"}, {"Data", record}}).value("Status").toString(),
                QStringLiteral("OK"));
            // Searched by Id, because the collection also holds the records of the earlier sizes.
            const QJsonObject reply =
                find(QStringLiteral("Blob"),
                     {{"Conditions",
                       QJsonArray{QJsonObject{{"Name", "Id"}, {"Type", "$eq"}, {"Value", record.value("Id")}}}}});
            QCOMPARE(reply.value("Data").toArray(), QJsonArray{record});
        }
    }

    void rawProtocol_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected"); // start of the HTTP answer, or the close frame

        // The variants are copies of the good handshake with one thing changed, so the answer can
        // be traced to that change.
        QByteArray v8 = kUpgrade;
        v8.replace("Version: 13", "Version: 8");
        QByteArray post = kUpgrade;
        post.replace("GET", "POST");
        QByteArray elsewhere = kUpgrade;
        elsewhere.replace("/ws", "/other");
        QTest::newRow("garbage") << QByteArray("hello\r\n\r\n") << QByteArray("HTTP/1.1 400");
        QTest::newRow("plain http") << QByteArray("GET /ws HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("HTTP/1.1 400");
        QTest::newRow("old version") << v8 << QByteArray("HTTP/1.1 426");
        QTest::newRow("post") << post << QByteArray("HTTP/1.1 405");
        QTest::newRow("unknown path") << elsewhere << QByteArray("HTTP/1.1 404");
        // 20000 bytes without a line end. The server must give up at some size, since the header
        // would never be complete.
        QTest::newRow("endless header") << QByteArray(20000, 'a') << QByteArray("HTTP/1.1 431");

        // 0x88 is a final close frame, 2 its length, and 0x03EA the code: 3 x 256 + 234 = 1002.
        const QByteArray protocolError("\x88\x02\x03\xea", 4); // close 1002
        const QByteArray request = R"({"Type":"Goods","Action":"find"})";
        // 0x82 is a final binary frame and would be a good request with a mask; frames from a
        // client must be masked.
        QTest::newRow("unmasked frame") << kUpgrade + clientFrame(0x82, request, false) << protocolError;
        // 0xC2 is 0x82 with one reserved bit set, which is allowed only after an extension has
        // been agreed.
        QTest::newRow("reserved bits") << kUpgrade + clientFrame(0xC2, request) << protocolError;
        // 0x80 is a final continuation frame, but no message was begun that it could continue.
        QTest::newRow("stray continuation") << kUpgrade + clientFrame(0x80, request) << protocolError;
        // Control frames may carry at most 125 bytes, so 126 is the first length that is too long.
        QTest::newRow("long ping") << kUpgrade + clientFrame(0x89, QByteArray(126, 'p')) << protocolError;
        // 0x09 is a ping without the final bit; control frames must not be split.
        QTest::newRow("fragmented ping") << kUpgrade + clientFrame(0x09, "p") << protocolError;
        // Opcode 3 is reserved for data frames that are not defined.
        QTest::newRow("unknown opcode") << kUpgrade + clientFrame(0x83, request) << protocolError;
        // A close frame has either no content or a code of two bytes, so a single byte is an
        // error.
        QTest::newRow("bad close") << kUpgrade + clientFrame(0x88, "x") << protocolError;
    }

    void rawProtocol()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_emulator->port());
        QVERIFY(socket.waitForConnected(timeoutMs(5000)));
        socket.write(bytes);
        QByteArray received;
        // The comma expression collects data on every look and is true once the server has closed
        // the connection. A server that answers correctly but leaves the socket open fails here.
        QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll(), socket.state() == QAbstractSocket::UnconnectedState),
                                 timeoutMs(5000));
        // Picks up bytes that came in between the last read and the change of state.
        received += socket.readAll();
        if (expected.startsWith("HTTP")) {
            QVERIFY2(received.startsWith(expected), received.left(80).constData());
        } else {
            const qsizetype headerEnd = received.indexOf("\r\n\r\n");
            // The handshake itself is in order in these rows, so the 101 answer comes first and
            // the close frame follows its header.
            QVERIFY(received.startsWith("HTTP/1.1 101"));
            const QByteArray frame = received.mid(headerEnd + 4);
            // The second byte, the length, is left out of the comparison because it grows with the
            // reason text.
            QCOMPARE(frame.left(1), expected.left(1));
            QCOMPARE(frame.mid(2, 2), expected.mid(2, 2)); // the close code; a reason text follows
        }
        // Still serving.
        QCOMPARE(find(QStringLiteral("Goods"), {{"Limit", 1}}).value("Status").toString(), QStringLiteral("OK"));
    }

    void fragmentedRequest()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_emulator->port());
        QVERIFY(socket.waitForConnected(timeoutMs(5000)));
        // Sent as 0x02, a binary frame without the final bit holding the first ten bytes, then the
        // ping 0x89, then 0x80, the final continuation with the rest. The server has to answer the
        // ping and still put the two parts together.
        const QByteArray request =
            R"({"Type":"Goods","Action":"find","Conditions":[{"Name":"Id","Type":"$eq","Value":"g5"}]})";
        // Two fragments with a ping between them.
        socket.write(kUpgrade + clientFrame(0x02, request.left(10)) + clientFrame(0x89, "mid") +
                     clientFrame(0x80, request.mid(10)));
        QByteArray received;
        // The header is plain ASCII and the pong consists of 0x8A, 3 and "mid", so the first 0x82
        // in the stream is the start of the binary reply.
        QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll(), received.contains(char(0x82))), timeoutMs(5000));
        const qsizetype headerEnd = received.indexOf("\r\n\r\n");
        QVERIFY(headerEnd > 0);
        QVERIFY(received.left(headerEnd).contains("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
        QByteArray frames = received.mid(headerEnd + 4);
        // The pong repeats the ping's content and comes before the reply, as the request is
        // complete only after the ping.
        QCOMPARE(frames.left(5), QByteArray("\x8a\x03mid", 5)); // the pong
        frames.remove(0, 5);
        // A server frame: not masked, a 7- or 16-bit length here.
        auto payloadOf = [](const QByteArray& f, QByteArray* payload) {
            if (f.size() < 2)
                return false;
            // The low seven bits hold the length or the marker 126, after which two bytes follow,
            // high one first: 0x01 0x2C means 300. The 64-bit marker 127 is not handled; the reply
            // with one short record does not need it.
            qsizetype len = uchar(f.at(1)) & 0x7f, offset = 2;
            if (len == 126) {
                if (f.size() < 4)
                    return false;
                len = (qsizetype(uchar(f.at(2))) << 8) | uchar(f.at(3));
                offset = 4;
            }
            // False means that part of the frame is still on its way. The retry below adds more
            // bytes and parses again from the start.
            if (f.size() < offset + len)
                return false;
            *payload = f.mid(offset, len);
            return true;
        };
        QByteArray payload;
        QTRY_VERIFY_WITH_TIMEOUT((frames += socket.readAll(), payloadOf(frames, &payload)), timeoutMs(5000));
        QCOMPARE(uchar(frames.at(0)), uchar(0x82));
        QByteArray json;
        QVERIFY(gzipInflate(payload, &json));
        QCOMPARE(ids(parse(json)), QStringLiteral("g5"));
    }

    void persistsInFileAndDumps()
    {
        const QString db = TestSupport::testHome() + QStringLiteral("/store.sqlite");
        const QJsonObject record{{"Id", "u1"}, {"Name", "Анна"}, {"RoleFlag", 2}, {"Deleted", false}};
        {
            // The inner block destroys the client and then the emulator object before the dump and
            // the second emulator open the same file.
            EmulatorProcess emulator(QStringLiteral("dalvex-emulator"), {QStringLiteral("--db"), db});
            QVERIFY2(emulator.start(), qPrintable(emulator.startError()));
            WsClient client;
            QVERIFY(client.open(emulator.url(QStringLiteral("ws")) + QStringLiteral("/ws")));
            QCOMPARE(
                client.request({{"Type", "User"}, {"Action", "save"}, {"Data", record}}).value("Status").toString(),
                QStringLiteral("OK"));
        }
        // Run without a server: the tool prints the collection, one JSON object per line, and
        // ends.
        const TestSupport::ToolRun dump =
            TestSupport::runTool(QStringLiteral("dalvex-emulator"),
                                 {QStringLiteral("--db"), db, QStringLiteral("--dump"), QStringLiteral("User")});
        QVERIFY(dump.finished);
        QCOMPARE(dump.exitCode, 0);
        // Without trimmed() the final line break would add an empty item and the count would be 2.
        const QList<QByteArray> lines = dump.output.trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        QCOMPARE(parse(lines.first()), record);

        // A new process on the same file must return the record unchanged, including the types of
        // its number and its boolean.
        EmulatorProcess again(QStringLiteral("dalvex-emulator"), {QStringLiteral("--db"), db});
        QVERIFY2(again.start(), qPrintable(again.startError()));
        WsClient client;
        QVERIFY(client.open(again.url(QStringLiteral("ws")) + QStringLiteral("/ws")));
        const QJsonObject reply = client.request({{"Type", "User"}, {"Action", "find"}});
        QCOMPARE(reply.value("Data").toArray(), QJsonArray{record});
    }

    void badSeedIsRefused()
    {
        const QString seed = TestSupport::testHome() + QStringLiteral("/bad-seed.json");
        // The record has no Id, which a save over the socket refuses as well.
        QVERIFY(TestSupport::writeFile(seed, R"({"Goods":[{"Name":"no id"}]})"));
        // With --dump the tool ends by itself, so a seed that was wrongly accepted would show as
        // exit code 0 instead of a process that keeps running.
        const TestSupport::ToolRun run =
            TestSupport::runTool(QStringLiteral("dalvex-emulator"),
                                 {QStringLiteral("--seed"), seed, QStringLiteral("--dump"), QStringLiteral("Goods")});
        QVERIFY(run.finished);
        QVERIFY(run.exitCode != 0);
        QVERIFY(!run.errorOutput.isEmpty());
    }

    void fault_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("textFrame");
        QTest::addColumn<bool>("gzipped");
        // Texts that begin with a brace are compared as objects, so the order of their keys does
        // not matter; other texts are compared byte by byte. An empty value skips the comparison.
        QTest::addColumn<QByteArray>("expected"); // JSON object, or the raw inflated text

        QTest::newRow("err with message") << DalvexFault::errorReply(QStringLiteral("сбой")) << false << true
                                          << QByteArray(R"({"Message":"сбой","Status":"ERR"})");
        QTest::newRow("err without message")
            << DalvexFault::errorReplyWithoutMessage() << false << true << QByteArray(R"({"Status":"ERR"})");
        QTest::newRow("unknown status") << DalvexFault::statusReply(QStringLiteral("WAIT")) << false << true
                                        << QByteArray(R"({"Data":[],"Status":"WAIT"})");
        QTest::newRow("number status") << DalvexFault::statusReply(1) << false << true
                                       << QByteArray(R"({"Data":[],"Status":1})");
        QTest::newRow("no status") << DalvexFault::replyWithoutStatus() << false << true
                                   << QByteArray(R"({"Data":[]})");
        // Arrives as a binary frame like a normal reply, but does not inflate.
        QTest::newRow("not gzip") << DalvexFault::uncompressedReply() << false << false << QByteArray();
        QTest::newRow("bad json") << DalvexFault::brokenJsonReply() << false << true << QByteArray("[1,2");
        QTest::newRow("text frame") << DalvexFault::textFrameReply() << true << false
                                    << QByteArray(R"({"Data":[{"Id":"g3"}],"Status":"OK"})");
    }

    void fault()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, textFrame);
        QFETCH(bool, gzipped);
        QFETCH(QByteArray, expected);

        // Queued before the request is sent, because the fault is applied to the next request that
        // arrives.
        QVERIFY(m_control->queue(fault));

        const QJsonObject request{
            {"Type", "Goods"},
            {"Action", "find"},
            {"Conditions", QJsonArray{QJsonObject{{"Name", "Id"}, {"Type", "$eq"}, {"Value", "g3"}}}}};
        // Sent without request(), whose reply() would turn the text frame and the uncompressed
        // reply into its own error objects.
        m_client->send(request);
        Frame frame;
        QVERIFY(m_client->next(&frame));
        QCOMPARE(frame.text, textFrame);
        QByteArray inflated;
        // For the uncompressed and the text reply it is the failure to inflate that is expected,
        // and the body is then taken straight from the frame.
        QCOMPARE(gzipInflate(frame.bytes, &inflated), gzipped);
        const QByteArray body = gzipped ? inflated : frame.bytes;
        if (!expected.isEmpty()) {
            if (expected.startsWith('{')) {
                QJsonObject got = parse(body);
                // Only the Id of found records matters here.
                if (got.value("Data").toArray().size() == 1)
                    got.insert("Data", QJsonArray{QJsonObject{{"Id", ids(got)}}});
                QCOMPARE(got, parse(expected));
            } else {
                QCOMPARE(body, expected);
            }
        }
        // The fault is used up: the next request is handled normally.
        QCOMPARE(ids(m_client->request(request)), QStringLiteral("g3"));
    }

    void faultInvalidIsRefused()
    {
        // In turn an unknown kind, a delay without its time, faults that are an object instead of
        // an array, and an unknown command.
        for (const char* bad :
             {R"({"Command":"queue","Faults":[{"Kind":"boom"}]})", R"({"Command":"queue","Faults":[{"Kind":"delay"}]})",
              R"({"Command":"queue","Faults":{}})", R"({"Command":"nothing"})"}) {
            const QJsonObject reply = control(parse(bad));
            QCOMPARE(reply.value("Status").toString(), QStringLiteral("ERR"));
            QVERIFY(!reply.value("Message").toString().isEmpty());
        }
        // Nothing of the refused commands may stay in the queue, where it would hit a later
        // request.
        QCOMPARE(m_control->stats().value("QueuedFaults").toInt(), 0);
    }

    void delayedReplyKeepsOrder()
    {
        // The delay applies to one reply. The second request goes out without waiting for the
        // first, so its undelayed answer would overtake if the server did not hold it back.
        QVERIFY(m_control->delayNextReply(400));
        auto byId = [](const char* id) {
            return QJsonObject{{"Type", "Goods"},
                               {"Action", "find"},
                               {"Conditions", QJsonArray{QJsonObject{{"Name", "Id"}, {"Type", "$eq"}, {"Value", id}}}}};
        };
        QElapsedTimer timer;
        // Started before the first send, so the measured time contains the whole delay. The check
        // below asks for 350 of the 400 ms, which leaves room for inexact timers.
        timer.start();
        m_client->send(byId("g1"));
        m_client->send(byId("g2"));
        QCOMPARE(ids(m_client->reply()), QStringLiteral("g1"));
        QVERIFY(timer.elapsed() >= 350);
        QCOMPARE(ids(m_client->reply()), QStringLiteral("g2"));
    }

    void noReplyThenNormal()
    {
        QVERIFY(m_control->leaveNextRequestUnanswered());
        // This request has no limit, so an answer to it would list all eight goods. The following
        // one is limited to 1, and "g1" alone proves which of the two was answered.
        m_client->send({{"Type", "Goods"}, {"Action", "find"}});
        // The next request is answered; the first one never is.
        QCOMPARE(ids(find(QStringLiteral("Goods"), parse(R"({"Limit":1})"))), QStringLiteral("g1"));
        Frame extra;
        // Waits a little longer for a late answer to the first request, which would otherwise be
        // read by the next test as its own.
        QVERIFY(!m_client->next(&extra, 300));
    }

    void dropClosesWithoutReply()
    {
        QVERIFY(m_control->dropConnectionOnNextRequest());
        m_client->send({{"Type", "Goods"}, {"Action", "find"}});
        QTRY_COMPARE_WITH_TIMEOUT(m_client->disconnects, 1, timeoutMs(5000));
        // Closed without a reply: a frame sent just before the drop would be in the list.
        QVERIFY(m_client->frames.isEmpty());
        // The control connection is not counted, since the counter reaches 0 while that connection
        // is asking for it. The dead client is replaced by the next init().
        QTRY_COMPARE_WITH_TIMEOUT(m_control->stats().value("Connections").toInt(), 0, timeoutMs(5000));
    }

    void handshakesPingsAndStats()
    {
        // The counters run on from the earlier tests, so the checks below compare with this
        // reading and not with fixed numbers.
        const QJsonObject before = m_control->stats();
        QVERIFY(m_control->refuseHandshakes(2));
        for (int i = 0; i < 2; ++i) {
            WsClient refused;
            QVERIFY(!refused.open(url(QStringLiteral("/ws")), kIdentity));
        }
        WsClient other;
        // An unknown path is turned away without using up or adding a handshake: of the four
        // attempts in this test only the last one counts.
        QVERIFY(!other.open(url(QStringLiteral("/elsewhere"))));

        WsClient client;
        QVERIFY(client.open(url(QStringLiteral("/ws")), kIdentity));
        client.socket.ping("CB-0042");
        // The ping and the question travel on different connections, so the counter may still be
        // old at the first look and is asked again until it has grown by one.
        QTRY_COMPARE_WITH_TIMEOUT(m_control->stats().value("Pings").toInt(), before.value("Pings").toInt() + 1,
                                  timeoutMs(5000));

        const QJsonObject stats = m_control->stats();
        QCOMPARE(stats.value("Handshakes").toInt(), before.value("Handshakes").toInt() + 1);
        QCOMPARE(stats.value("LastPing").toString(), QStringLiteral("CB-0042"));
        const QJsonObject headers = stats.value("Headers").toObject();
        QCOMPARE(headers.value("Client-Application").toString(), QStringLiteral("OrvelPOS"));
        QCOMPARE(headers.value("Client-Application-Id").toString(), QStringLiteral("CB-0042"));
        QCOMPARE(headers.value("Client-Application-Token").toString(), QString());
        QCOMPARE(headers.value("Client-Application-Type").toString(), QStringLiteral("cashbox"));
        // At least the shared client and the one opened here.
        QVERIFY(stats.value("Connections").toInt() >= 2);
        const int requests = stats.value("Requests").toInt();
        QCOMPARE(client.request({{"Type", "Goods"}, {"Action", "find"}}).value("Status").toString(),
                 QStringLiteral("OK"));
        // Exactly one more, so reading the counters over the control connection is not counted as
        // a request.
        QCOMPARE(m_control->stats().value("Requests").toInt(), requests + 1);

        // dropAll closes every data connection, the control one stays.
        QVERIFY(m_control->dropAllConnections());
        QTRY_COMPARE_WITH_TIMEOUT(client.disconnects, 1, timeoutMs(5000));
        QTRY_COMPARE_WITH_TIMEOUT(m_client->disconnects, 1, timeoutMs(5000));
        QTRY_COMPARE_WITH_TIMEOUT(m_control->stats().value("Connections").toInt(), 0, timeoutMs(5000));
    }

    void journalRecordsTheExchange()
    {
        // A client of its own, because the test closes the connection and the shared client should
        // stay open.
        WsClient client;
        QVERIFY(client.open(url(QStringLiteral("/ws")), kIdentity));
        QCOMPARE(client.request({{"Type", "Goods"}, {"Action", "find"}, {"Limit", 1}}).value("Status").toString(),
                 QStringLiteral("OK"));
        client.socket.ping("journal-ping");
        client.socket.close(QWebSocketProtocol::CloseCodeNormal);
        QTRY_COMPARE_WITH_TIMEOUT(client.disconnects, 1, timeoutMs(5000));

        const EmulatorProcess& emu = *m_emulator;
        // Another process writes the journal, so the last two events are waited for. The ping was
        // sent before the close and must be recorded as well.
        QVERIFY(!emu.waitForJournal("ping", {{"Payload", "journal-ping"}}).isEmpty());
        QVERIFY(!emu.waitForJournal("close", {{"Code", 1000}}).isEmpty());
        // The given fields are a part of the entry: four identity headers were sent and one is
        // named here.
        QVERIFY(emu.journalHas("handshake",
                               {{"Result", 101}, {"Headers", QJsonObject{{"Client-Application-Id", "CB-0042"}}}}));
        // The refused handshake, like the queue command looked for below, was caused by earlier
        // tests in this run. This test therefore has to stay behind them and does not find these
        // entries when run alone.
        QVERIFY(emu.journalHas("handshake", {{"Result", 403}}));
        QVERIFY(emu.journalHas("request", {{"Request", QJsonObject{{"Action", "find"}}}}));
        QVERIFY(emu.journalHas("reply", {{"Reply", QJsonObject{{"Status", "OK"}}}}));
        QVERIFY(emu.journalHas("control", {{"Command", QJsonObject{{"Command", "queue"}}}}));
        // Every complete line is one JSON object with its time.
        const QByteArray bytes = TestSupport::readFile(emu.journalPath());
        // The emulator is still running and may be in the middle of a line, so everything after
        // the last line break is cut off before parsing.
        for (const QByteArray& line : bytes.left(bytes.lastIndexOf('\n')).split('\n')) {
            QJsonParseError pe{};
            const QJsonDocument doc = QJsonDocument::fromJson(line, &pe);
            QVERIFY2(pe.error == QJsonParseError::NoError && doc.isObject(), line.constData());
            QVERIFY(!doc.object().value("Time").toString().isEmpty());
        }
    }
};

// QTest runs the slots in the order of their declaration, with init() before each data row, and
// the tests that share the journal and the counters depend on that order.
QTEST_GUILESS_MAIN(TestDalvexEmulator)
#include "tst_dalvex_emulator.moc"
