// The data-store link against the data-store emulator: connection and its
// identity headers, keep-alive and reconnection, loaders and queries on a
// seeded store, save round trips, nested requests and every injected fault.

#include <QElapsedTimer>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#include <memory>

#include "DataStoreFixture.h"
#include "EmulatorClients.h"
#include "EventWait.h"
#include "FindOptions.h"
#include "Gzip.h"
#include "LogCapture.h"
#include "OrvelVersion.h"
#include "Storage.h"
#include "TestSupport.h"
#include "WsRequester.h"

namespace {

// Parses a JSON literal into an object. A parse error gives a null document, which is no object
// either, so both mistakes end in qFatal and stop the run instead of feeding an empty record to a
// test.
QJsonObject obj(const QByteArray& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        qFatal("bad fixture: %s", json.constData());
    return doc.object();
}

// The records are picked so that each filter has something to keep and something to drop. Users
// carry the role flags 1, 2, 8, 9 and 0 plus a deleted one; goods have ratings above zero, at zero
// and at -1; register S1 mixes open, registered, refunded and deleted checks with a shift that
// shares number 10. S3 holds two checks of the same second. Many expected lists below depend on
// these names, prices and dates, so changing a record here moves results in several tests.
const char kSeed[] = R"({
 "User": [
  {"Id": "u-admin", "Name": "Алла", "RoleFlag": 1, "Deleted": false,
   "Password": "d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1"},
  {"Id": "u-cons", "Name": "Борис", "RoleFlag": 8, "Deleted": false, "Password": "x"},
  {"Id": "u-mixed", "Name": "Вера", "RoleFlag": 9, "Deleted": false, "Password": "x"},
  {"Id": "u-cash", "Name": "Галина", "RoleFlag": 2, "Deleted": false,
   "Password": "c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2"},
  {"Id": "u-gone", "Name": "Дмитрий", "RoleFlag": 2, "Deleted": true, "Password": "x"},
  {"Id": "u-none", "Name": "Ева", "RoleFlag": 0, "Deleted": false, "Password": "x"}
 ],
 "Goods": [
  {"Id": "g-milk", "Name": "Молоко", "Barcode": "4810001000011", "Price": 2.15, "RatingFlag": 5,
   "VendorCode": "A-1", "SalesGroup": "sg-dairy", "Deleted": false},
  {"Id": "g-kefir", "Name": "Кефир", "Barcode": "4810001000028", "Price": 1.9, "RatingFlag": 5,
   "VendorCode": "A-2", "SalesGroup": "sg-dairy", "Deleted": false},
  {"Id": "g-bread", "Name": "Хлеб", "Barcode": "4810002000010", "Price": 1.2, "RatingFlag": 9,
   "VendorCode": "B-1", "SalesGroup": "sg-bakery", "Deleted": false},
  {"Id": "g-salt", "Name": "Соль", "Barcode": "4810003000019", "Price": 0.8, "RatingFlag": 0,
   "VendorCode": "A-3", "Deleted": false},
  {"Id": "g-hidden", "Name": "Скрытый", "Barcode": "4810004000018", "Price": 1, "RatingFlag": -1,
   "VendorCode": "A-4", "Deleted": false},
  {"Id": "g-old", "Name": "Старый", "Barcode": "4810005000017", "Price": 1, "RatingFlag": 3,
   "VendorCode": "A-5", "Deleted": true}
 ],
 "SalesGroup": [
  {"Id": "sg-dairy", "Name": "Молочные", "Departament": 1, "Deleted": false},
  {"Id": "sg-bakery", "Name": "Выпечка", "Departament": 2, "Deleted": false},
  {"Id": "sg-old", "Name": "Архив", "Departament": 3, "Deleted": true}
 ],
 "Discount": [
  {"Id": "d-5", "Name": "Скидка 5%", "Rate": 5, "Deleted": false},
  {"Id": "d-m10", "Name": "Надбавка 10%", "Rate": -10, "Deleted": false},
  {"Id": "d-old", "Name": "Старая", "Rate": 1, "Deleted": true}
 ],
 "PredCheck": [
  {"Id": "p-2", "Barcode": "2000000000022", "Position": "2026-12-02T10:00:00.000", "Deleted": false,
   "Lines": [{"Goods": {"Id": "g-milk", "Name": "Молоко", "Price": 2.15}, "Quantity": 2, "Price": 2.15}]},
  {"Id": "p-1", "Barcode": "2000000000011", "Position": "2026-12-01T10:00:00.000", "Deleted": false},
  {"Id": "p-old", "Barcode": "2000000000033", "Position": "2026-11-01T10:00:00.000", "Deleted": true}
 ],
 "CashDocuments": [
  {"Id": "c-open-old", "Type": "Check", "SerialId": "S1", "StatusFlag": 0,
   "Position": "2026-12-01T09:00:00.000", "Deleted": false},
  {"Id": "c-open-new", "Type": "Check", "SerialId": "S1", "StatusFlag": 0,
   "Position": "2026-12-03T09:00:00.000", "Deleted": false,
   "Payments": [{"TypeFlag": 0, "Sum": 5}]},
  {"Id": "c-open-deleted", "Type": "Check", "SerialId": "S1", "StatusFlag": 0,
   "Position": "2026-12-05T09:00:00.000", "Deleted": true},
  {"Id": "c-10", "Type": "Check", "SerialId": "S1", "StatusFlag": 2, "Number": "10",
   "Signature": "UID-10", "Position": "2026-12-02T12:00:00.000", "Refund": false, "Deleted": false},
  {"Id": "c-10-refund", "Type": "Check", "SerialId": "S1", "StatusFlag": 2, "Number": "10",
   "Signature": "UID-R", "Position": "2026-12-04T12:00:00.000", "Refund": true, "Deleted": false},
  {"Id": "c-11", "Type": "Check", "SerialId": "S1", "StatusFlag": 2, "Number": "11",
   "Signature": "UID-11", "Position": "2026-12-03T12:00:00.000", "Deleted": false},
  {"Id": "shift-10", "Type": "CashShift", "SerialId": "S1", "StatusFlag": 2, "Number": "10",
   "Signature": "UID-SHIFT", "Position": "2026-12-06T12:00:00.000", "Deleted": false},
  {"Id": "c-s2", "Type": "Check", "SerialId": "S2", "StatusFlag": 2, "Number": "1",
   "Signature": "UID-S2", "Position": "2026-12-02T12:00:00.000", "Deleted": false},
  {"Id": "c-s3-9", "Type": "Check", "SerialId": "S3", "StatusFlag": 2, "Number": "9",
   "Signature": "UID-S3-9", "Position": "2026-12-02T12:00:00", "Deleted": false},
  {"Id": "c-s3-10", "Type": "Check", "SerialId": "S3", "StatusFlag": 2, "Number": "10",
   "Signature": "UID-S3-10", "Position": "2026-12-02T12:00:00", "Deleted": false}
 ]
})";

// Builds the one-condition goods query most tests send. Each barcode in the seed belongs to a
// single record, so the Id that comes back shows which request a reply belongs to.
FindOptions byBarcode(const QString& barcode)
{
    FindOptions o;
    o.type = QStringLiteral("Goods");
    o.conditions.append(FindCondition(QStringLiteral("Barcode"), FindCondition::Eq, barcode));
    return o;
}

// Keeps the order of the reply, so comparisons also check sorting. Data that is not an array gives
// an empty list, and a record without an Id gives an empty string.
QStringList ids(const QJsonValue& data)
{
    QStringList out;
    for (const QJsonValue& v : data.toArray())
        out << v.toObject().value("Id").toString();
    return out;
}

// The same for records already parsed by a loader; it works for any list whose elements have a
// public Id.
template <typename List>
QStringList idsOf(const List& records)
{
    QStringList out;
    for (const auto& r : records)
        out << r.Id;
    return out;
}

// Header names are compared without regard to case, as HTTP requires. The marker for an absent
// header differs from an empty string, so a header sent with an empty value can be told from one
// not sent.
QString headerValue(const QJsonObject& headers, const QString& name)
{
    for (auto it = headers.begin(); it != headers.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    return QStringLiteral("<missing>");
}

// The messages of the "Storage" tag, without the tag and object columns.
QStringList storageMessages(const QStringList& from)
{
    QStringList out;
    for (const QString& l : from) {
        // The tag column is 11 characters wide: the 7 letters of the tag and 4 spaces. mid(11)
        // cuts it off, and the anchored expression then removes a hexadecimal object column with
        // its padding, which differs from run to run.
        if (l.startsWith(QStringLiteral("STORAGE    ")))
            out << l.mid(11).remove(QRegularExpression(QStringLiteral("^ *[0-9a-f]+ ")));
    }
    return out;
}

// A store that answers every request with the same reply, for replies the
// emulator never gives.
class FakeStore
{
public:
    // The reply is compressed once and sent unchanged for each message. Requests are recorded as
    // they arrive, uncompressed, while replies travel as gzip in binary frames.
    explicit FakeStore(const QByteArray& replyJson)
        : m_server(QStringLiteral("fake"), QWebSocketServer::NonSecureMode), m_reply(gzipDeflate(replyJson))
    {
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied. The
            // "hot" case of loaderRequests connects two clients to one fake.
            while (QWebSocket* c = m_server.nextPendingConnection()) {
                // With the server as parent, the sockets are destroyed together with it and need
                // no list of their own.
                c->setParent(&m_server);
                QObject::connect(c, &QWebSocket::binaryMessageReceived, c, [this, c](const QByteArray& m) {
                    // Recorded before the reply goes out, so once a client has its answer the
                    // request is already in the list.
                    requests.append(m);
                    c->sendBinaryMessage(m_reply);
                });
            }
        });
    }
    // No port is given, so the system picks a free one; port() is meaningful only after this
    // succeeds.
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }

    QList<QByteArray> requests; // every request message, as received

private:
    QWebSocketServer m_server;
    QByteArray m_reply;
};

// The expected error texts must match the link's wording letter for letter. This one is completed
// by the timeout in force, for example "500 мс" for a ReplyTimeout of 500.
const QString kTimeoutPrefix = QStringLiteral("Сервер не ответил на запрос за ");
// The text for a request whose link goes down while it waits, as the inner request in
// nestedTimeoutFailsBoth does.
const QString kClosed = QStringLiteral("Соединение с сервером закрыто до получения ответа");
// Only a prefix: the socket's own description follows and depends on how the link broke.
const QString kSendError = QStringLiteral("Ошибка отправки запроса: ");

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot named with _data
// supplies the rows of its namesake. All cases share one emulator process and its records, so a
// case that saves uses Ids, barcodes or serials of its own to keep out of the others' results.
class TstStorageLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void connectSendsIdentityHeaders_data();
    void connectSendsIdentityHeaders();
    void refusedFirstConnection();
    void connectTimeout();
    void keepAlivePingsAndReconnects();
    void requestReconnectsAfterDrop();
    void loaders();
    void loadGoodsVendorCode();
    void storedCheckQueries();
    void checkByNumberReadsPages_data();
    void checkByNumberReadsPages();
    void saveRoundTrips();
    void injectedFaults_data();
    void injectedFaults();
    void nestedRequestsKeepTheirReplies();
    void timedOutReplyNeverReachesTheNextRequest();
    void nestedTimeoutFailsBoth();
    void loaderFailures();
    void loaderRequests_data();
    void loaderRequests();
    void dataNotAList_data();
    void dataNotAList();
    void secretsStayOutOfTheLog();
    void longRepliesLoggedInShort_data();
    void longRepliesLoggedInShort();
    void logLines();
    void onCloseClosesTheLink();

private:
    std::unique_ptr<Storage> makeStorage(const QJsonObject& extra = {}, bool connect = true,
                                         const QString& appId = QStringLiteral("CB-0001"));

    // The data-store emulator with the seed; every case makes its own
    // modules against it.
    std::unique_ptr<TestSupport::DataStoreFixture> m_store;
    // Valid only once initTestCase has started the emulator.
    quint16 port() const { return m_store->emulator().port(); }
    DalvexControl& control() { return m_store->control(); }
};

// The seed is written to a file first because the emulator reads it at start. The control
// connection needs the emulator's port, so it is opened last. A failed check here makes Qt Test
// skip all the cases.
void TstStorageLink::initTestCase()
{
    m_store = std::make_unique<TestSupport::DataStoreFixture>();
    const QString seed = TestSupport::testHome() + QStringLiteral("/seed.json");
    QVERIFY(TestSupport::writeFile(seed, kSeed));
    QVERIFY2(m_store->withSeedFile(seed).startEmulator(), qPrintable(m_store->failure()));
    QVERIFY(control().open(port()));
}

// Qt Test calls this before each test function and again before each data row, so what clear()
// resets is not carried from one row to the next.
void TstStorageLink::init()
{
    QVERIFY(control().clear());
}

// Lets go of the fixture while the test object is still alive, instead of leaving it to the
// object's destruction.
void TstStorageLink::cleanupTestCase()
{
    m_store.reset();
}

// Returns null when init or the connection fails, so callers check the pointer before using it.
// Pass connect = false to connect by hand, for instance to attach a signal spy or read the error
// text first.
std::unique_ptr<Storage> TstStorageLink::makeStorage(const QJsonObject& extra, bool connect, const QString& appId)
{
    QJsonObject section{{"Server", QStringLiteral("127.0.0.1:%1").arg(port())}};
    // insert() replaces an existing key, so the caller's settings win over the default server
    // address.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        section.insert(it.key(), it.value());
    auto s = std::make_unique<Storage>();
    if (!s->init(section))
        return nullptr;
    if (connect && !s->connectToServer(appId, QString(), QStringLiteral("cashbox")))
        return nullptr;
    return s;
}

void TstStorageLink::connectSendsIdentityHeaders_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("appType");
    QTest::addColumn<QString>("expectedId");
    QTest::addColumn<QString>("expectedType");
    // Given values go out unchanged. The token is empty here, and its header is still expected to
    // be present with an empty value.
    QTest::newRow("cash box") << "CB-0001"
                              << ""
                              << "cashbox"
                              << "CB-0001"
                              << "cashbox";
    // An empty application id falls back to the host name and an empty type to "Any"; the token is
    // passed as given.
    QTest::newRow("defaults") << ""
                              << "tok-1"
                              << "" << QHostInfo::localHostName() << "Any";
}

void TstStorageLink::connectSendsIdentityHeaders()
{
    QFETCH(QString, appId);
    QFETCH(QString, token);
    QFETCH(QString, appType);
    QFETCH(QString, expectedId);
    QFETCH(QString, expectedType);

    auto s = makeStorage({}, false);
    QVERIFY(s);
    // Attached before connecting, as the signal is sent during connectToServer and a later spy
    // would miss it.
    QSignalSpy connectedSpy(s.get(), &Storage::connected);
    QVERIFY(!s->isConnected());
    QVERIFY2(s->connectToServer(appId, token, appType), qPrintable(s->errorString()));
    QVERIFY(s->isConnected());
    QCOMPARE(connectedSpy.count(), 1);
    QCOMPARE(s->requester()->objectName(), QStringLiteral("sys"));
    // The setting holds only host and port; the ws scheme and the /ws path are added by the link.
    QCOMPARE(s->requester()->property("url").toString(), QStringLiteral("ws://127.0.0.1:%1/ws").arg(port()));

    // Read straight after connecting, so the headers are those of this handshake.
    const QJsonObject headers = control().stats().value("Headers").toObject();
    QCOMPARE(headerValue(headers, "Client-Application"), QStringLiteral("OrvelPOS"));
    QCOMPARE(headerValue(headers, "Client-Application-Id"), expectedId);
    QCOMPARE(headerValue(headers, "Client-Application-Token"), token);
    QCOMPARE(headerValue(headers, "Client-Application-Type"), expectedType);
}

void TstStorageLink::refusedFirstConnection()
{
    // A single refusal is ordered: the first attempt uses it up and the find further down gets
    // through.
    QVERIFY(control().refuseHandshakes(1));
    auto s = makeStorage({}, false);
    QVERIFY(s);
    QVERIFY(!s->connectToServer("CB-0001", QString(), "cashbox"));
    const QString err = s->errorString();
    // Only the start and the end of the text are fixed. The socket's own description stands
    // between them, so the whole message is not compared.
    QVERIFY2(err.startsWith(QStringLiteral("Не удается установить соединение с кассовым сервером.\nОшибка: ")),
             qPrintable(err));
    QVERIFY2(err.endsWith(QStringLiteral("\n\nУбедитесь, что все необходимые службы запущены,")), qPrintable(err));
    QVERIFY(!s->isConnected());

    // Without a keep-alive the next request makes the next attempt.
    const StorageResult r = s->find(byBarcode("4810002000010"));
    // The failed first attempt leaves the object usable: find() opens the link itself and returns
    // the record.
    QCOMPARE(r.status, 0);
    QCOMPARE(ids(r.data), QStringList{"g-bread"});
}

void TstStorageLink::connectTimeout()
{
    // A peer that accepts the connection and never answers the handshake.
    QTcpServer silent;
    // The TCP connection succeeds, so nothing is refused and the attempt can end only through
    // ConnectTimeout.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    // The accepted sockets are kept open and unanswered, so the client sees neither a close nor a
    // reply.
    QList<QTcpSocket*> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* c = silent.nextPendingConnection())
            held << c;
    });

    Storage s;
    QVERIFY(s.init({{"Server", QStringLiteral("127.0.0.1:%1").arg(silent.serverPort())}, {"ConnectTimeout", 400}}));
    // A second attempt while one is under way gives up at once.
    bool nestedResult = true;
    qint64 nestedMs = -1;
    // connectToServer runs an event loop while it waits, so this timer fires inside the call, 100
    // ms into the 400 ms attempt.
    QTimer::singleShot(100, this, [&] {
        QElapsedTimer t;
        t.start();
        nestedResult = s.requester()->connectAndWait();
        nestedMs = t.elapsed();
    });
    QElapsedTimer t;
    t.start();
    QVERIFY(!s.connectToServer("CB-0001", QString(), "cashbox"));
    const qint64 elapsed = t.elapsed();
    // The lower bound leaves 50 ms for timer inaccuracy under the 400 ms setting; the wide upper
    // bound allows for a slow machine while still showing that the setting was obeyed.
    QVERIFY2(elapsed >= 350 && elapsed < 3000, qPrintable(QString::number(elapsed)));
    QVERIFY(s.errorString().startsWith(QStringLiteral("Не удается установить соединение с кассовым сервером.")));
    QVERIFY(!nestedResult);
    // About 300 ms of the outer attempt were left when the nested call began, so returning within
    // 50 ms shows that it did not wait for that attempt.
    QVERIFY(nestedMs >= 0 && nestedMs < 50);
    // A timed-out attempt must be dropped completely; a socket left connecting would make the next
    // attempt give up at once, like the nested one.
    QCOMPARE(s.requester()->state(), QAbstractSocket::UnconnectedState);

    // A request gives up the same way.
    t.restart();
    // The peer is still silent, so find() makes an attempt of its own and reports its own short
    // text, not the long one of connectToServer.
    const StorageResult r = s.find(byBarcode("1"));
    QCOMPARE(r.status, 1);
    QCOMPARE(r.message, QStringLiteral("Не удалось подключиться к серверу"));
    QVERIFY(t.elapsed() < 3000);
    qDeleteAll(held);
}

void TstStorageLink::keepAlivePingsAndReconnects()
{
    // Taken before makeStorage, so the difference of 2 at the end is the first handshake plus the
    // reconnection. The counts are compared with a starting value because other cases connect to
    // the same emulator.
    const int handshakesBefore = control().stats().value("Handshakes").toInt();
    auto s = makeStorage();
    QVERIFY(s);
    // Both spies are attached after the first connection, so connectedSpy counts the reconnection
    // alone.
    QSignalSpy disconnectedSpy(s.get(), &Storage::disconnected);
    QSignalSpy connectedSpy(s.get(), &Storage::connected);

    // The ping every 5 s carries the cash box's id.
    const int pingsBefore = control().stats().value("Pings").toInt();
    // The 8 s wait is longer than one 5 s period, so at least one tick falls inside it wherever in
    // the period the wait starts.
    QTRY_VERIFY_WITH_TIMEOUT(control().stats().value("Pings").toInt() > pingsBefore, TestSupport::timeoutMs(8000));
    QCOMPARE(control().stats().value("LastPing").toString(), QStringLiteral("CB-0001"));

    // The store drops the link; the next tick brings it back by itself.
    QVERIFY(control().dropAllConnections());
    // The drop reaches the client through the event loop, so the signal is awaited before the
    // state is read.
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, TestSupport::timeoutMs(5000));
    QVERIFY(!s->isConnected());
    // No request is made in this stretch, so only the keep-alive can have restored the link.
    QTRY_VERIFY_WITH_TIMEOUT(s->isConnected(), TestSupport::timeoutMs(8000));
    QCOMPARE(connectedSpy.count(), 1);
    QCOMPARE(control().stats().value("Handshakes").toInt(), handshakesBefore + 2);

    const StorageResult r = s->find(byBarcode("4810002000010"));
    QCOMPARE(r.status, 0);
    QCOMPARE(ids(r.data), QStringList{"g-bread"});
}

void TstStorageLink::requestReconnectsAfterDrop()
{
    auto s = makeStorage();
    QVERIFY(s);
    QSignalSpy disconnectedSpy(s.get(), &Storage::disconnected);
    QVERIFY(control().dropAllConnections());
    // The client must have noticed the drop first; otherwise the find could be written to a link
    // that is already dead and test something else.
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, TestSupport::timeoutMs(5000));

    // Sent right after the drop is seen, without waiting for the keep-alive: the request itself
    // connects again and then gets its reply.
    const StorageResult r = s->find(byBarcode("4810001000011"));
    QCOMPARE(r.status, 0);
    QCOMPARE(ids(r.data), QStringList{"g-milk"});
    QVERIFY(s->isConnected());
}

void TstStorageLink::loaders()
{
    auto s = makeStorage();
    QVERIFY(s);

    // Only users who may work the cash box, by name.
    const QList<Orvel::User> users = s->loadUsers();
    QCOMPARE(s->errorString(), QString());
    // Flags 8 and 0 do not admit a user, while 9 is 8 + 1 and passes through its 1. The deleted
    // user is left out although the flag 2 would admit it.
    QCOMPARE(idsOf(users), (QStringList{"u-admin", "u-mixed", "u-cash"}));
    QCOMPARE(users.first().Name, QStringLiteral("Алла"));
    QCOMPARE(users.last().RoleFlag, 2);

    // The hot list takes ratings above zero, highest first, then by name: bread has 9, and kefir
    // and milk tie at 5 and follow in alphabetical order. Salt, with 0, is left out.
    QCOMPARE(idsOf(s->loadGoods(true, FindOptions())), (QStringList{"g-bread", "g-kefir", "g-milk"}));
    // The full catalogue also takes rating 0, so salt appears, but not -1 or deleted goods. It is
    // sorted by name alone, which puts bread (Хлеб) last.
    QCOMPARE(idsOf(s->loadGoods(false, FindOptions())), (QStringList{"g-kefir", "g-milk", "g-salt", "g-bread"}));

    // The caller's query is kept: its conditions, and its sort keys first.
    FindOptions group;
    // The loader puts its own type in place of this one; kept as it is, the query would look for
    // records that do not exist.
    group.type = QStringLiteral("ignored");
    group.conditions.append(FindCondition("SalesGroup", FindCondition::Eq, QStringLiteral("sg-dairy")));
    group.orderBy.append(QStringLiteral("-Price"));
    const QList<Orvel::Goods> dairy = s->loadGoods(false, group);
    // The price key comes before the loader's name key: milk at 2.15 precedes kefir at 1.9, while
    // by name kefir would be first.
    QCOMPARE(idsOf(dairy), (QStringList{"g-milk", "g-kefir"}));
    QCOMPARE(dairy.first().Price, 2.15);

    FindOptions byName;
    // The pattern is in capitals and the stored name is not, so this also covers case-insensitive
    // matching of Cyrillic letters.
    byName.conditions.append(FindCondition("Name", FindCondition::IRegex, QStringLiteral("МОЛ")));
    QCOMPARE(idsOf(s->loadGoods(false, byName)), QStringList{"g-milk"});

    FindOptions paged;
    paged.limit = 2;
    paged.skip = 1;
    // The full order is kefir, milk, salt, bread. Skipping 1 and taking 2 leaves milk and salt, so
    // paging applies after filtering and sorting.
    QCOMPARE(idsOf(s->loadGoods(false, paged)), (QStringList{"g-milk", "g-salt"}));

    FindOptions none = byBarcode("0000");
    QVERIFY(s->loadGoods(false, none).isEmpty());
    QCOMPARE(s->errorString(), QString()); // nothing found is not a failure

    const QList<Orvel::SalesGroup> groups = s->loadSalesGroups();
    QCOMPARE(idsOf(groups), (QStringList{"sg-bakery", "sg-dairy"}));
    QCOMPARE(groups.first().Departament, 2);

    const QList<Orvel::Discount> discounts = s->loadDiscounts();
    // A surcharge is a discount with a negative rate, and the sign must survive loading.
    QCOMPARE(idsOf(discounts), (QStringList{"d-m10", "d-5"}));
    QCOMPARE(discounts.first().Rate, -10.0);

    const QList<Orvel::PredCheck> pre = s->loadPredChecks();
    // The seed stores p-2 first, so this order comes from sorting by Position, oldest first.
    QCOMPARE(idsOf(pre), (QStringList{"p-1", "p-2"}));
    QCOMPARE(pre.last().Barcode, QStringLiteral("2000000000022"));
    QCOMPARE(pre.last().Lines.size(), 1);
}

void TstStorageLink::loadGoodsVendorCode()
{
    // The pattern from the settings is added to both goods lists. Bread has the vendor code B-1
    // and disappears, while the rating rules still apply: salt is in the full list and not in the
    // hot one.
    auto s = makeStorage({{"VendorCode", "^A-"}});
    QVERIFY(s);
    QCOMPARE(idsOf(s->loadGoods(false, FindOptions())), (QStringList{"g-kefir", "g-milk", "g-salt"}));
    QCOMPARE(idsOf(s->loadGoods(true, FindOptions())), (QStringList{"g-kefir", "g-milk"}));
}

void TstStorageLink::storedCheckQueries()
{
    auto s = makeStorage();
    QVERIFY(s);

    // The newest open check of the cash box comes back open and unpaid.
    std::unique_ptr<Orvel::Check> open(s->restoreOldLastCheck("S1"));
    QVERIFY(open);
    QCOMPARE(open->Id, QStringLiteral("c-open-new"));
    QCOMPARE(open->StatusFlag, 0);
    // The seed gives this check a payment of 5, so the empty list shows that restoring takes
    // payments off.
    QVERIFY(open->Payments.isEmpty());
    // S2 has only a registered check. Finding nothing gives a null pointer and leaves the error
    // text empty, which is how callers tell it from a failure.
    QVERIFY(!s->restoreOldLastCheck("S2"));
    QCOMPARE(s->errorString(), QString());

    // The newest matching record is a refund: the sale before it is found.
    std::unique_ptr<Orvel::Check> ten(s->getCheckByNumber("S1", QString(), "10"));
    QVERIFY(ten);
    QCOMPARE(ten->Id, QStringLiteral("c-10"));
    std::unique_ptr<Orvel::Check> newest(s->getCheckByNumber("S1", QString(), QString()));
    QVERIFY(newest);
    QCOMPARE(newest->Id, QStringLiteral("c-11"));
    // From 3 December on, the only check with number 10 is the refund, so nothing is found, and
    // that is not an error.
    QVERIFY(!s->getCheckByNumber("S1", "2026-12-03T00:00:00.000", "10"));
    QCOMPARE(s->errorString(), QString());
    // The time bound is inclusive: it equals the Position of c-10 exactly.
    std::unique_ptr<Orvel::Check> later(s->getCheckByNumber("S1", "2026-12-02T12:00:00.000", "10"));
    QVERIFY(later);
    QCOMPARE(later->Id, QStringLiteral("c-10"));

    // The register gives registration times in whole seconds: of two checks
    // registered within one second the later document is the newest.
    std::unique_ptr<Orvel::Check> sameSecond(s->getCheckByNumber("S3", QString(), QString()));
    QVERIFY(sameSecond);
    QCOMPARE(sameSecond->Id, QStringLiteral("c-s3-10"));

    std::unique_ptr<Orvel::Check> uid(s->getCheckByUID("S1", "UID-11"));
    QVERIFY(uid);
    QCOMPARE(uid->Number, QStringLiteral("11"));
    QVERIFY(!s->getCheckByUID("S1", "UID-SHIFT")); // a shift, not a check
    // The signature exists, but under S1: the serial has to match as well.
    QVERIFY(!s->getCheckByUID("S2", "UID-11"));
    QCOMPARE(s->errorString(), QString());
}

void TstStorageLink::checkByNumberReadsPages_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("refunds"); // the newest checks that are refunds
    QTest::addColumn<int>("sameSecond"); // the newest checks registered in one second
    QTest::addColumn<QString>("found"); // the number of the check found
    QTest::addColumn<int>("pages");
    // Checks 45 and 44 lie in different seconds, so the first page already settles the answer.
    QTest::newRow("the newest is a sale") << "P1" << 0 << 1 << "45" << 1;
    // Checks 21 to 45 are refunds. The first page holds 45 to 26, all refunds; the second holds 25
    // to 6, where 20 is the newest sale.
    QTest::newRow("25 refunds first") << "P2" << 25 << 1 << "20" << 2;
    // Checks 25 to 45 share one second. The first page has only 20 of these 21, so a second one is
    // needed before the latest of them can be chosen.
    QTest::newRow("21 checks in the newest second") << "P3" << 0 << 21 << "45" << 2;
}

// Without a number every check of the shift matches: they are read newest
// first, 20 at a time, only as far as the newest sale (and the checks of
// its second) reaches.
void TstStorageLink::checkByNumberReadsPages()
{
    QFETCH(QString, serial);
    QFETCH(int, refunds);
    QFETCH(int, sameSecond);
    QFETCH(QString, found);
    QFETCH(int, pages);

    auto s = makeStorage();
    QVERIFY(s);
    constexpr int kChecks = 45;
    const QDateTime start(QDate(2026, 12, 10), QTime(9, 0));
    for (int n = 1; n <= kChecks; ++n) {
        // The cap makes the newest checks share a second. With sameSecond = 21 it is 45 - 21 + 1 =
        // 25, so numbers 25 to 45 all get start + 25 s; with 1 the cap is 45 and the times all
        // differ.
        const QDateTime at = start.addSecs(qMin(n, kChecks - sameSecond + 1));
        const QJsonObject check{{"Id", QStringLiteral("%1-%2").arg(serial).arg(n)},
                                {"SerialId", serial},
                                {"StatusFlag", 2},
                                {"Number", QString::number(n)},
                                {"Position", at.toString(Qt::ISODateWithMs)},
                                {"Refund", n > kChecks - refunds},
                                {"Deleted", false}};
        // Each row saves under its own serial, which the seed does not use, so the 45 checks of
        // one row do not match the query of another.
        QCOMPARE(s->save("CashDocuments", "Check", check).status, 0);
    }
    // The emulator's record of requests covers earlier cases too; remembering its size lets mid()
    // pick out only the finds made by this call.
    const qsizetype before = m_store->requests("find", "CashDocuments").size();
    std::unique_ptr<Orvel::Check> newest(s->getCheckByNumber(serial, QString(), QString()));
    QVERIFY(newest);
    QCOMPARE(newest->Number, found);
    const QList<QJsonObject> finds = m_store->requests("find", "CashDocuments").mid(before);
    QCOMPARE(finds.size(), pages);
    for (int page = 0; page < pages; ++page) {
        QCOMPARE(finds.at(page).value("Limit").toInt(), 20);
        // A missing Skip reads as 0, so the first page may leave it out; the second must say 20.
        QCOMPARE(finds.at(page).value("Skip").toInt(), page * 20);
    }
}

void TstStorageLink::saveRoundTrips()
{
    auto s = makeStorage();
    QVERIFY(s);

    const QJsonObject check = obj(R"({"Id":"c-saved","SerialId":"S9","StatusFlag":0,"Deleted":false,
                                      "Position":"2026-12-07T10:00:00.000"})");
    StorageResult r = s->save("CashDocuments", "Check", check);
    QVERIFY2(r.status == 0, qPrintable(r.message));

    FindOptions o;
    // The lookup names the same kind and type the check was saved under.
    o.type = QStringLiteral("Check");
    o.dataKind = QStringLiteral("CashDocuments");
    o.conditions.append(FindCondition("Id", FindCondition::Eq, QStringLiteral("c-saved")));
    r = s->find(o);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.data.toArray().size(), 1);
    const QJsonObject stored = r.data.toArray().first().toObject();
    // The saved object had no Type: the field is filled in from the second argument of save().
    QCOMPARE(stored.value("Type").toString(), QStringLiteral("Check"));
    // A cash document is also stamped with the program's name and version, which the caller did
    // not supply.
    QCOMPARE(stored.value("FrontInfo").toObject(), (QJsonObject{{"Name", "OrvelFront"}, {"Version", ORVEL_VERSION}}));
    QCOMPARE(stored.value("SerialId").toString(), QStringLiteral("S9"));

    // It is an open check of S9 now.
    std::unique_ptr<Orvel::Check> restored(s->restoreOldLastCheck("S9"));
    QVERIFY(restored);
    QCOMPARE(restored->Id, QStringLiteral("c-saved"));

    // A save replaces the record with the same Id.
    QJsonObject goods = obj(R"({"Id":"g-new","Name":"Сыр","Barcode":"4810009000013","RatingFlag":1,"Deleted":false})");
    QCOMPARE(s->save("Goods", "Goods", goods).status, 0);
    goods.insert("Name", "Сыр твёрдый");
    QCOMPARE(s->save("Goods", "Goods", goods).status, 0);
    const QList<Orvel::Goods> found = s->loadGoods(false, byBarcode("4810009000013"));
    // One record after two saves: the second save replaced the first and did not add to it.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().Name, QStringLiteral("Сыр твёрдый"));
    // The fields added to the check above do not show up on a goods record.
    QVERIFY(!found.first().toJson().contains("FrontInfo"));
    QVERIFY(!found.first().toJson().contains("Type"));

    // A deleted mark takes the record out of the catalogue queries.
    goods.insert("Deleted", true);
    QCOMPARE(s->save("Goods", "Goods", goods).status, 0);
    QVERIFY(s->loadGoods(false, byBarcode("4810009000013")).isEmpty());

    // The store's own refusal reaches the caller.
    r = s->save("", "Goods", goods);
    QCOMPARE(r.status, 1);
    QVERIFY(!r.message.isEmpty());
}

void TstStorageLink::injectedFaults_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // exact, or a prefix when it ends in "*"

    const QString noStatus = QStringLiteral("Ответ сервера не содержит статуса");
    const QString noText = QStringLiteral("Текст ошибки отсутствует");
    // The number must equal the ReplyTimeout that injectedFaults() sets.
    const QString timeout = kTimeoutPrefix + QStringLiteral("500 мс");

    using namespace DalvexFault;
    QTest::newRow("err with message") << errorReply(QStringLiteral("База занята")) << 1 << "База занята";
    QTest::newRow("err without message") << errorReplyWithoutMessage() << 1 << noText;
    // An error with an empty text is treated like one without any, so the user does not see a
    // blank message.
    QTest::newRow("err with empty message") << errorReply(QString()) << 1 << noText;
    QTest::newRow("unknown status") << statusReply(QStringLiteral("WAIT")) << 1 << "Неизвестный статус ответа сервера";
    // The status is compared without regard to case, so this reply counts as a success.
    QTest::newRow("lower-case ok") << statusReply(QStringLiteral("ok")) << 0 << "";
    QTest::newRow("no status") << replyWithoutStatus() << 1 << noStatus;
    // A reply that cannot be unpacked or parsed is reported like one without a status; the request
    // ends at once instead of running into the timeout.
    QTest::newRow("not gzip") << uncompressedReply() << 1 << noStatus;
    QTest::newRow("not a json object") << brokenJsonReply() << 1 << noStatus;
    // Replies are taken from binary frames only. A text frame is ignored, and the request goes on
    // waiting until its time is up.
    QTest::newRow("text frame is no reply") << textFrameReply() << 1 << timeout;
    QTest::newRow("no reply") << noReply() << 1 << timeout;
    // 150 ms lies within the 500 ms limit, so the real record arrives; the 1500 ms of the next row
    // do not fit.
    QTest::newRow("slow but in time") << delayedReply(150) << 0 << "";
    QTest::newRow("too slow") << delayedReply(1500) << 1 << timeout;
    QTest::newRow("dropped") << droppedConnection() << 1 << "*";
}

void TstStorageLink::injectedFaults()
{
    QFETCH(QJsonObject, fault);
    QFETCH(int, status);
    QFETCH(QString, message);

    auto s = makeStorage({{"ReplyTimeout", 500}});
    QVERIFY(s);
    // The fault is queued after connecting, so it meets the find below.
    QVERIFY(control().queue(fault));

    QElapsedTimer t;
    t.start();
    const StorageResult r = s->find(byBarcode("4810001000028"));
    QVERIFY(t.elapsed() < 2500); // the 1500 ms delay is cut off by the 500 ms timeout
    QCOMPARE(r.status, status);
    if (message == "*") {
        // A dropped link fails the request with the socket's or our own text.
        QVERIFY2(r.message.startsWith(kSendError) || r.message == kClosed, qPrintable(r.message));
    } else {
        QCOMPARE(r.message, message);
    }
    // The link keeps the text of its last result, empty after a success, and it must agree with
    // what the caller got.
    QCOMPARE(s->errorString(), r.message);
    // Of the two successful rows only the delayed one carries the store's real data; the other has
    // an empty list, so they are checked differently.
    const bool delayed = fault == DalvexFault::delayedReply(150);
    if (status == 0 && !delayed)
        QVERIFY(r.data.toArray().isEmpty());
    if (status == 0 && delayed)
        QCOMPARE(ids(r.data), QStringList{"g-kefir"});

    // The link recovers, and the next request gets its own reply.
    const StorageResult next = s->find(byBarcode("4810002000010"));
    QCOMPARE(next.status, 0);
    QCOMPARE(ids(next.data), QStringList{"g-bread"});
    QCOMPARE(s->errorString(), QString());
}

void TstStorageLink::nestedRequestsKeepTheirReplies()
{
    auto s = makeStorage();
    QVERIFY(s);
    // The first reply is held back; a second request is issued from a timer
    // that fires while the first one waits.
    QVERIFY(control().delayNextReply(400));

    StorageResult inner;
    bool innerRan = false;
    // find() waits in an event loop, so this fires inside the outer call, 50 ms into the 400 ms
    // delay, and both requests are open at once.
    QTimer::singleShot(50, this, [&] {
        inner = s->find(byBarcode("4810002000010"));
        innerRan = true;
    });
    const StorageResult outer = s->find(byBarcode("4810001000011"));
    // Without this check the test could pass with no nesting at all, if the outer reply came
    // before the timer.
    QVERIFY(innerRan);
    QCOMPARE(outer.status, 0);
    // Each call must return its own record; swapping the replies would exchange milk and bread.
    QCOMPARE(ids(outer.data), QStringList{"g-milk"});
    QCOMPARE(inner.status, 0);
    QCOMPARE(ids(inner.data), QStringList{"g-bread"});
}

void TstStorageLink::timedOutReplyNeverReachesTheNextRequest()
{
    auto s = makeStorage({{"ReplyTimeout", 300}});
    QVERIFY(s);
    // The reply comes at about 700 ms, well after the 300 ms limit, so it is still on its way when
    // the request has already failed.
    QVERIFY(control().delayNextReply(700));
    const StorageResult late = s->find(byBarcode("4810001000011"));
    QCOMPARE(late.status, 1);
    QCOMPARE(late.message, kTimeoutPrefix + QStringLiteral("300 мс"));

    // The milk reply is still under way when this request goes out.
    const StorageResult next = s->find(byBarcode("4810002000010"));
    QCOMPARE(next.status, 0);
    QCOMPARE(ids(next.data), QStringList{"g-bread"});
    // The first request failed at about 300 ms; 600 ms more pass the moment when the late reply is
    // due. The find after it would show a leftover reply as milk in place of salt.
    pauseWithEvents(600); // let the late reply come, if anything still listened
    const StorageResult after = s->find(byBarcode("4810003000019"));
    QCOMPARE(ids(after.data), QStringList{"g-salt"});
}

void TstStorageLink::nestedTimeoutFailsBoth()
{
    auto s = makeStorage({{"ReplyTimeout", 400}});
    QVERIFY(s);
    // The first reply comes too late, and the second one is held behind it.
    QVERIFY(control().delayNextReply(1500));
    StorageResult inner;
    // It starts 50 ms later, so its own limit would end at about 450 ms. The outer one expires at
    // 400 ms and takes the link down, which is why the inner call reports a closed link and not a
    // timeout.
    QTimer::singleShot(50, this, [&] { inner = s->find(byBarcode("4810002000010")); });
    QElapsedTimer t;
    t.start();
    const StorageResult outer = s->find(byBarcode("4810001000011"));
    QVERIFY(t.elapsed() < 1500);
    QCOMPARE(outer.message, kTimeoutPrefix + QStringLiteral("400 мс"));
    // The inner request's reply would have come behind the missing one.
    QCOMPARE(inner.status, 1);
    QCOMPARE(inner.message, kClosed);
    // Both failures leave the object usable: this find connects again and gets its own record.
    QCOMPARE(ids(s->find(byBarcode("4810002000010")).data), QStringList{"g-bread"});
}

void TstStorageLink::loaderFailures()
{
    auto s = makeStorage();
    QVERIFY(s);
    QVERIFY(control().queue(DalvexFault::statusReply(QStringLiteral("OK"))));
    QVERIFY(s->loadUsers().isEmpty()); // "Data": [] is a list: nothing found
    QCOMPARE(s->errorString(), QString());

    QVERIFY(control().failNextRequest(QStringLiteral("нет доступа")));
    QVERIFY(s->loadDiscounts().isEmpty());
    // A failed loader also returns an empty list, so only the error text tells a failure from an
    // empty result.
    QCOMPARE(s->errorString(), QStringLiteral("нет доступа"));
    QVERIFY(control().queue(DalvexFault::replyWithoutStatus()));
    // For the single-check queries a failure gives a null pointer, again with the reason in
    // errorString().
    QVERIFY(!s->getCheckByUID("S1", "UID-11"));
    QCOMPARE(s->errorString(), QStringLiteral("Ответ сервера не содержит статуса"));
    // A later success clears the error text.
    QCOMPARE(s->loadDiscounts().size(), 2);
    QCOMPARE(s->errorString(), QString());
}

void TstStorageLink::loaderRequests_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("expected"); // the request message, byte for byte

    // Shared by all the queries. QJsonObject keeps its keys sorted, so the compact text has one
    // fixed form and can be compared byte for byte.
    const QByteArray notDeleted = R"({"Name":"Deleted","Type":"$eq","Value":false})";
    // There is no condition on the role flag: the loader picks the users who may work the cash box
    // after the reply has come.
    QTest::newRow("users") << "users"
                           << R"({"Action":"find","Conditions":[)" + notDeleted +
                                  R"(],"OrderBy":["+Name"],"Type":"User"})";
    // The hot list asks for ratings above 0 ($gt), while the full list in the next row uses $gte
    // and so includes 0.
    QTest::newRow("hot list")
        << "hot"
        << R"({"Action":"find","Conditions":[)" + notDeleted +
               R"(,{"Name":"RatingFlag","Type":"$gt","Value":0}],"OrderBy":["-RatingFlag","+Name"],"Type":"Goods"})";
    // The caller's condition and sort key come first and the loader's are appended. The limit is
    // passed on, but the scanner flag and the mark data set in the test do not appear in the
    // message.
    QTest::newRow("goods of a sales group, vendor pattern")
        << "group"
        << R"({"Action":"find","Conditions":[{"Name":"SalesGroup","Type":"$eq","Value":"sg-1"},)" + notDeleted +
               R"(,{"Name":"RatingFlag","Type":"$gte","Value":0},{"Name":"VendorCode","Type":"$regex","Value":"^A"}],)"
               R"("Limit":5,"OrderBy":["-Price","+Name"],"Type":"Goods"})";
    QTest::newRow("sales groups") << "groups"
                                  << R"({"Action":"find","Conditions":[)" + notDeleted +
                                         R"(],"OrderBy":["+Name"],"Type":"SalesGroup"})";
    QTest::newRow("discounts") << "discounts"
                               << R"({"Action":"find","Conditions":[)" + notDeleted +
                                      R"(],"OrderBy":["+Name"],"Type":"Discount"})";
    QTest::newRow("pre-checks") << "predchecks"
                                << R"({"Action":"find","Conditions":[)" + notDeleted +
                                       R"(],"OrderBy":["+Position"],"Type":"PredCheck"})";
    // Open means a status of 0 or less. With the newest first and a limit of 1, the store does the
    // choosing.
    QTest::newRow("last open check")
        << "restore"
        << R"({"Action":"find","Conditions":[)" + notDeleted +
               R"(,{"Name":"SerialId","Type":"$eq","Value":"S1"},{"Name":"StatusFlag","Type":"$lte","Value":0},)"
               R"({"Name":"Type","Type":"$eq","Value":"Check"}],"Limit":1,"OrderBy":["-Position"],"Type":"CashDocuments"})";
    // Nothing here excludes refunds; they are skipped while the reply is read, which is why a page
    // of 20 is requested and not a single record.
    QTest::newRow("check by number and position")
        << "number"
        << R"({"Action":"find","Conditions":[)" + notDeleted +
               R"(,{"Name":"SerialId","Type":"$eq","Value":"S1"},{"Name":"Type","Type":"$eq","Value":"Check"},)"
               R"({"Name":"StatusFlag","Type":"$gte","Value":1},{"Name":"Number","Type":"$eq","Value":"17"},)"
               R"({"Name":"Position","Type":"$gte","Value":"2026-12-01T00:00:00.000"}],"Limit":20,)"
               R"("OrderBy":["-Position"],"Type":"CashDocuments"})";
    // An empty number or position adds no condition at all, in place of a comparison with an empty
    // string.
    QTest::newRow("check by number alone")
        << "numberOnly"
        << R"({"Action":"find","Conditions":[)" + notDeleted +
               R"(,{"Name":"SerialId","Type":"$eq","Value":"S1"},{"Name":"Type","Type":"$eq","Value":"Check"},)"
               R"({"Name":"StatusFlag","Type":"$gte","Value":1}],"Limit":20,"OrderBy":["-Position"],)"
               R"("Type":"CashDocuments"})";
    // The query does not ask for the type, so a shift with the same signature can come back; it is
    // turned down after the reply, as storedCheckQueries shows with UID-SHIFT.
    QTest::newRow("check by uid")
        << "uid"
        << R"({"Action":"find","Conditions":[)" + notDeleted +
               R"(,{"Name":"SerialId","Type":"$eq","Value":"S1"},{"Name":"Signature","Type":"$eq","Value":"U-9"}],)"
               R"("Type":"CashDocuments"})";
}

void TstStorageLink::loaderRequests()
{
    QFETCH(QString, query);
    QFETCH(QByteArray, expected);

    // An empty list is a valid answer that ends each query after one request, so the recorded
    // message is the whole exchange.
    FakeStore fake(R"({"Status":"OK","Data":[]})");
    QVERIFY(fake.listen());
    Storage s;
    QVERIFY(s.init({{"Server", QStringLiteral("127.0.0.1:%1").arg(fake.port())}, {"VendorCode", "^A"}}));
    QVERIFY(s.connectToServer("CB-0001", QString(), "cashbox"));

    if (query == "users") {
        s.loadUsers();
    } else if (query == "hot") {
        // The vendor pattern is a setting of the object, so a second one without it is needed.
        // Connecting adds nothing to the recorded requests, and the count of 1 still holds.
        Storage plain; // without the vendor pattern
        QVERIFY(plain.init({{"Server", QStringLiteral("127.0.0.1:%1").arg(fake.port())}}));
        QVERIFY(plain.connectToServer("CB-0001", QString(), "cashbox"));
        plain.loadGoods(true, FindOptions());
    } else if (query == "group") {
        FindOptions o;
        o.type = QStringLiteral("Check"); // replaced by the loader
        o.conditions.append(FindCondition("SalesGroup", FindCondition::Eq, QStringLiteral("sg-1")));
        o.orderBy.append(QStringLiteral("-Price"));
        o.limit = 5;
        o.fromScanner = true;
        o.markData = QStringLiteral("MDEw");
        s.loadGoods(false, o);
    } else if (query == "groups") {
        s.loadSalesGroups();
    } else if (query == "discounts") {
        s.loadDiscounts();
    } else if (query == "predchecks") {
        s.loadPredChecks();
    } else if (query == "restore") {
        // The result belongs to the caller. It is null here because the list is empty, and
        // deleting null does nothing.
        delete s.restoreOldLastCheck("S1");
    } else if (query == "number") {
        delete s.getCheckByNumber("S1", "2026-12-01T00:00:00.000", "17");
    } else if (query == "numberOnly") {
        delete s.getCheckByNumber("S1", QString(), QString());
    } else {
        delete s.getCheckByUID("S1", "U-9");
    }
    QCOMPARE(s.errorString(), QString());
    QCOMPARE(fake.requests.size(), 1);
    QCOMPARE(fake.requests.first(), expected);
}

void TstStorageLink::dataNotAList_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("type"); // named in the error text
    // An empty object is no substitute for an empty list: loaders accept arrays only.
    QTest::newRow("users, object") << QByteArray(R"({"Status":"OK","Data":{}})") << "users"
                                   << "User";
    QTest::newRow("goods, text") << QByteArray(R"({"Status":"OK","Data":"x"})") << "goods"
                                 << "Goods";
    // A successful status without a Data field is an error too, not an empty result.
    QTest::newRow("pre-checks, no data") << QByteArray(R"({"Status":"OK"})") << "predchecks"
                                         << "PredCheck";
    // The error names the collection that was queried, so both check queries report CashDocuments.
    // A bare record outside an array is refused as well.
    QTest::newRow("check by uid, object") << QByteArray(R"({"Status":"OK","Data":{"Id":"c"}})") << "uid"
                                          << "CashDocuments";
    QTest::newRow("last open check, null") << QByteArray(R"({"Status":"OK","Data":null})") << "restore"
                                           << "CashDocuments";
}

void TstStorageLink::dataNotAList()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, query);
    QFETCH(QString, type);

    FakeStore fake(reply);
    QVERIFY(fake.listen());
    Storage s;
    QVERIFY(s.init({{"Server", QStringLiteral("127.0.0.1:%1").arg(fake.port())}}));
    QVERIFY(s.connectToServer("CB-0001", QString(), "cashbox"));

    bool empty = false;
    if (query == "users")
        empty = s.loadUsers().isEmpty();
    else if (query == "goods")
        empty = s.loadGoods(false, FindOptions()).isEmpty();
    else if (query == "predchecks")
        empty = s.loadPredChecks().isEmpty();
    else if (query == "uid")
        empty = !std::unique_ptr<Orvel::Check>(s.getCheckByUID("S1", "U"));
    else
        empty = !std::unique_ptr<Orvel::Check>(s.restoreOldLastCheck("S1"));
    QVERIFY(empty);
    QCOMPARE(s.errorString(), QStringLiteral("Структура полученных данных %1 не является массивом").arg(type));
}

void TstStorageLink::secretsStayOutOfTheLog()
{
    // Declared outside the block so that the lines outlive the capture, which covers settings,
    // connection and replies.
    QStringList lines;
    {
        LogCapture capture;
        // One token comes from the settings and another from the argument. They share their first
        // letters, so a single search covers both.
        auto s = makeStorage({{"HostToken", "tok-SECRET-file"}}, false);
        QVERIFY(s);
        QVERIFY(s->connectToServer("CB-0001", "tok-SECRET-arg", "cashbox"));
        QCOMPARE(s->loadUsers().size(), 3);
        FindOptions all;
        // A plain query with no conditions returns all the users, with their password fields,
        // through the general find path and not just the loader's.
        all.type = QStringLiteral("User");
        QCOMPARE(s->find(all).status, 0);
        lines = capture.lines();
    }
    const QString all = lines.join('\n');
    // The positive checks come first: they show that the capture works and that records are
    // logged, without which the missing secrets would prove nothing.
    QVERIFY2(all.contains("STORAGE INIT "), qPrintable(all));
    QVERIFY2(all.contains("Find result, status: OK"), qPrintable(all));
    QVERIFY2(all.contains("u-admin"), qPrintable(all)); // the records are logged...
    QVERIFY(!all.contains("tok-SECRET")); // ...but no token
    // Eight characters of each seeded digest are enough to catch one that was logged only in part.
    QVERIFY(!all.contains("d1d1d1d1")); // and no password digest
    QVERIFY(!all.contains("c2c2c2c2"));
    QVERIFY(!all.contains("\"Password\""));
}

void TstStorageLink::longRepliesLoggedInShort_data()
{
    QTest::addColumn<QJsonObject>("section");
    QTest::addColumn<bool>("whole");
    QTest::newRow("default") << QJsonObject() << false;
    QTest::newRow("LogWholeReplies false") << QJsonObject{{"LogWholeReplies", false}} << false;
    QTest::newRow("LogWholeReplies") << QJsonObject{{"LogWholeReplies", true}} << true;
}

// A long find reply is logged as its number of records and its first few
// hundred characters, unless the section asks for whole replies; the
// passwords stay out either way.
void TstStorageLink::longRepliesLoggedInShort()
{
    QFETCH(QJsonObject, section);
    QFETCH(bool, whole);

    QJsonArray users;
    // Around 70 characters remain of each record without its password, so 40 of them make about
    // 2800, well over both limits checked below.
    for (int i = 0; i < 40; ++i)
        users.append(QJsonObject{{"Id", QStringLiteral("user-%1").arg(i)},
                                 {"Name", QStringLiteral("Кассир номер %1").arg(i)},
                                 {"Password", QStringLiteral("secret-digest-%1").arg(i)},
                                 {"RoleFlag", 2},
                                 {"Deleted", false}});
    FakeStore fake(QJsonDocument(QJsonObject{{"Status", "OK"}, {"Data", users}}).toJson(QJsonDocument::Compact));
    QVERIFY(fake.listen());
    // The port is known only after listen(), so the address is added to the row's settings here.
    section.insert("Server", QStringLiteral("127.0.0.1:%1").arg(fake.port()));
    Storage s;
    QVERIFY(s.init(section));
    QVERIFY(s.connectToServer("CB-0001", QString(), "cashbox"));

    // Starts after connecting, so the one reply captured is that of loadUsers.
    LogCapture capture;
    // Shortening concerns the log alone: the caller still gets all 40 users.
    QCOMPARE(s.loadUsers().size(), 40);
    const QStringList lines = storageMessages(capture.matching("Find result"));
    QCOMPARE(lines.size(), 1);
    const QString line = lines.first();
    QVERIFY2(line.startsWith(R"(Find result, status: OK [] [[{"Deleted":false,"Id":"user-0",)"), qPrintable(line));
    QVERIFY(!line.contains("secret-digest"));
    if (whole) {
        // With sorted keys the password would stand between Name and RoleFlag; finding these two
        // side by side shows that it was removed, not masked.
        QVERIFY2(line.endsWith(R"("Name":"Кассир номер 39","RoleFlag":2}]])"), qPrintable(line));
        QVERIFY(line.size() > 2000);
    } else {
        QVERIFY2(line.endsWith("... (records: 40)]"), qPrintable(line));
        QVERIFY2(line.size() < 400, qPrintable(line));
        // The last record lies beyond the cut, so its Id must not appear in the shortened line.
        QVERIFY(!line.contains("user-39"));
    }
}

void TstStorageLink::logLines()
{
    const QString server = QStringLiteral("127.0.0.1:%1").arg(port());
    // The log shows dates in QDateTime's default text form. Building the expected text the same
    // way avoids fixing that format here.
    const auto textDate = [](const char* iso) {
        return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toString();
    };
    LogCapture capture;
    {
        Storage bad;
        // Without a server address init() fails and writes the first of the two critical lines.
        QVERIFY(!bad.init({}));
    }
    Storage s;
    QVERIFY(s.init({{"Server", server}}));
    QVERIFY(s.connectToServer("CB-0001", QString(), "cashbox"));
    s.find(byBarcode("4810002000010"));
    QVERIFY(control().failNextRequest(QStringLiteral("нет доступа")));
    FindOptions users;
    // This query sets dataKind, which the begin line shows. The other finds set only the type, so
    // theirs ends after the colon.
    users.dataKind = QStringLiteral("User");
    s.find(users);
    delete s.restoreOldLastCheck("S1");
    delete s.getCheckByNumber("S1", QString(), "10");
    delete s.getCheckByUID("S1", "UID-11");
    const int beforeSave = capture.lines().size();
    QCOMPARE(s.save("Goods", "Goods", obj(R"({"Id":"g-log","Name":"x"})")).status, 0);
    QCOMPARE(capture.lines().size(), beforeSave); // a save writes no log line
    s.onClose();

    const QStringList got = storageMessages(capture.lines());
    // One entry per line in the order of the calls. Entries ending in "[] [" are prefixes, since
    // the logged records follow. The lookup of number 10 needs one find, as its few matches fit on
    // the first page.
    const QStringList expected{
        "Wrong server params in settings",
        "STORAGE INIT {\"Server\":\"" + server + "\"}",
        "connectToServer appID:[CB-0001] appType:[cashbox] server:[" + server + "]",
        "Find begin, DataKind: ",
        "Find result, status: OK [] [",
        "Find begin, DataKind: User",
        "Find result ERROR, status: ERR [нет доступа]",
        "Find begin, DataKind: ",
        "Find result, status: OK [] [",
        "restoreOldLastCheck - found old check " + textDate("2026-12-03T09:00:00.000"),
        "Find begin, DataKind: ",
        "Find result, status: OK [] [",
        "getCheckByNumber 10 found check " + textDate("2026-12-02T12:00:00.000"),
        "Find begin, DataKind: ",
        "Find result, status: OK [] [",
        "getCheckByUID UID-11 found check " + textDate("2026-12-03T12:00:00.000"),
        "onClose",
    };
    // Compared first, so that indexing got by the positions of expected stays within bounds.
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        if (expected.at(i).endsWith("[] ["))
            QVERIFY2(got.at(i).startsWith(expected.at(i)) && got.at(i).endsWith("]"), qPrintable(got.at(i)));
        else
            QCOMPARE(got.at(i), expected.at(i));
    }
    // Index 4 is the result line of the first find, whose records the loop did not look at.
    QVERIFY(got.at(4).contains("\"Id\":\"g-bread\""));
    // Only the two failures are critical.
    QCOMPARE(storageMessages(capture.criticalLines()),
             (QStringList{"Wrong server params in settings", "Find result ERROR, status: ERR [нет доступа]"}));
}

void TstStorageLink::onCloseClosesTheLink()
{
    auto s = makeStorage();
    QVERIFY(s);
    QSignalSpy disconnectedSpy(s.get(), &Storage::disconnected);
    QSignalSpy closing(s.get(), &Storage::appClose);
    s->onClose();
    // The signal is sent within onClose() itself, so its count is checked without waiting; the
    // disconnection comes later through the event loop.
    QCOMPARE(closing.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, TestSupport::timeoutMs(5000));
    QVERIFY(!s->isConnected());
    // The keep-alive is stopped: the link stays down.
    pauseWithEvents(5600);
    QVERIFY(!s->isConnected());
}

// Creates a QCoreApplication, which supplies the event loop that sockets and timers need, without
// requiring a display.
QTEST_GUILESS_MAIN(TstStorageLink)
#include "tst_storage_link.moc"
