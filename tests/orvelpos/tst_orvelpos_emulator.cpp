// The fiscal-service emulator as a client sees it: JSON over HTTP POST.

#include "EmulatorClients.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using TestSupport::EmulatorProcess;

namespace {

// Drives the emulator process over plain TCP sockets and checks its replies, its remembered state
// and its journal against each other. Client::post() adds the session key and hands the body to
// rawPost(), while the framing and body tests go through rawExchange() and rawRequest() to send
// bytes that Client would not produce. Most document tests first need Client::start(), as the
// emulator wants init, then a cashier, then an open shift, in that order. Faults are queued by
// control commands and spoil a later reply; the journal then tells whether the document was
// registered all the same.
struct Reply
{
    int http = 0; // 0: no HTTP reply at all
    QByteArray body;
    QJsonObject json;

    // Gives -1 when "Status" is missing or is not a number, so neither an absent reply nor the
    // text "0" can pass for success.
    int status() const { return json.value("Status").toInt(-1); }
};

// One HTTP/1.1 POST over a fresh connection, sent exactly once (a stock HTTP
// client would quietly send it again when the server drops the connection,
// which would hide the "close" fault).
Reply rawPost(quint16 port, const QString& method, const QByteArray& body, int timeoutMs)
{
    // A failed connection returns this reply untouched, with http 0, the same as a connection that
    // was dropped without an answer.
    Reply r;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return r;
    QByteArray request = "POST /" + method.toUtf8() +
                         " HTTP/1.1\r\n"
                         "Host: 127.0.0.1\r\nContent-Type: application/json\r\n"
                         "Content-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket.write(request);
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    // Both values stay -1 until known: headerEnd until the blank line has arrived, contentLength
    // until a header gives it.
    int headerEnd = -1;
    qint64 contentLength = -1;
    while (timer.elapsed() < timeoutMs) {
        got += socket.readAll();
        if (headerEnd < 0) {
            headerEnd = got.indexOf("\r\n\r\n");
            if (headerEnd >= 0) {
                // Splitting at '\n' leaves a '\r' at the end of each header, which trimmed()
                // removes. The 15 skipped characters are the length of "content-length:", compared
                // in lower case because header names ignore case.
                for (const QByteArray& h : got.left(headerEnd).split('\n')) {
                    if (h.toLower().startsWith("content-length:"))
                        contentLength = h.mid(15).trimmed().toLongLong();
                }
            }
        }
        // The 4 is the length of the blank-line mark "\r\n\r\n". With headerEnd at 60 and a body
        // of 20 bytes the reply is complete at 84 bytes, so the loop need not wait for the server
        // to close the connection.
        if (headerEnd >= 0 && contentLength >= 0 && got.size() >= headerEnd + 4 + contentLength)
            break;
        // This check comes after readAll() at the top of the loop, so bytes that arrived just
        // before the connection closed are still taken in.
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
        // The lower bound of 1 matters: the time can run out between the loop's test and this
        // line, and a negative value such as -1 would make waitForReadyRead() wait without limit.
        // The upper bound of 200 ms brings the loop back to look at the clock.
        socket.waitForReadyRead(qMax<qint64>(1, qMin<qint64>(200, timeoutMs - timer.elapsed())));
    }
    // Without a complete header http stays 0. A reply cut off inside its body still gets past
    // here, with its status and as much of the body as came.
    if (headerEnd < 0)
        return r;
    // "HTTP/1.1 200 OK" split at spaces has "200" at position 1; value() gives an empty array if
    // that position is missing, which becomes 0.
    const QList<QByteArray> statusLine = got.left(got.indexOf("\r\n")).split(' ');
    r.http = statusLine.value(1).toInt();
    // A length of -1 makes mid() take everything up to the end, for a reply that had no
    // Content-Length.
    r.body = got.mid(headerEnd + 4, contentLength >= 0 ? contentLength : -1);
    // Text that is not JSON, or is an array such as [], gives an empty object here, so status() is
    // -1 while http and body keep what was received.
    r.json = QJsonDocument::fromJson(r.body).object();
    return r;
}

// A client of one emulator: posts JSON objects and keeps the session key.
class Client
{
public:
    // A new Client starts without a key, so replacing one object with another also forgets the
    // session.
    explicit Client(quint16 port) : m_port(port) {}

    Reply post(const QString& method, QJsonObject body = {}, int timeoutMs = 5000, bool withKey = true)
    {
        // A key already present in the body is left alone; that is how tests send a forged or an
        // outdated one. Control commands carry no key at all and work without a session.
        if (withKey && method != "_control" && !body.contains("OrvelKey"))
            body.insert("OrvelKey", key);
        const Reply r = rawPost(m_port, method, QJsonDocument(body).toJson(), timeoutMs);
        // The key changes only on HTTP 200 with a key in the reply. A refusal without one leaves
        // the old key in place, so a client whose session was replaced goes on being refused until
        // it posts init again.
        if (r.http == 200 && !r.json.value("OrvelKey").toString().isEmpty())
            key = r.json.value("OrvelKey").toString();
        return r;
    }

    Reply control(const QJsonObject& command) { return post("_control", command); }
    QJsonObject state() { return control({{"Command", "state"}}).json.value("State").toObject(); }
    // The lines printed so far, in order. Callers compare sizes, or skip a known number of lines,
    // to see what one request added.
    QStringList printer()
    {
        QStringList lines;
        for (const QJsonValue& v : control({{"Command", "printer"}}).json.value("Lines").toArray())
            lines << v.toString();
        return lines;
    }

    // init, open a cashier and optionally the shift.
    void start(bool openShift)
    {
        // A failed QCOMPARE leaves only this helper: the calling test goes on, already marked as
        // failed, so its later errors may just follow from this one.
        QCOMPARE(post("init").status(), 0);
        QCOMPARE(post("open", {{"Pin", "1234"}, {"Cashier", "Анна"}}).status(), 0);
        if (openShift)
            QCOMPARE(post("openshift").status(), 0);
    }

    // Public so that tests can compare the keys of two sessions or send an old key on purpose.
    QString key;

private:
    quint16 m_port;
};

// A well-formed marking code (GS1: "01", GTIN, "21", serial, GS, more) in
// its stored form.
const QString kMark = QString::fromLatin1(QByteArray("0104810000000011215ABCDEFGHIJK\x1d"
                                                     "93ABCD")
                                              .toBase64());

// The total is quantity times price with no discount, which the emulator accepts as it stands;
// withLine() in checkContents_data() changes fields afterwards to break or adjust that. A mark has
// to be passed in its Base64 form.
QJsonObject line(const QString& name, double qty, double price, const QString& markSI = {})
{
    const double total = qty * price;
    return {{"Goods", QJsonObject{{"Name", name}, {"Price", price}}},
            {"Quantity", qty},
            {"Price", price},
            {"TotalSum", total},
            {"MarkSI", markSI},
            {"MarkUKZ", ""}};
}

// The counters checked in documentsAndCounters() book type 1 as cash, type 2 as cashless and type
// 3 as other; type 9 is sent there to be refused.
QJsonObject payment(int type, double sum)
{
    return {{"TypeFlag", type}, {"Sum", sum}};
}

// Total and payments go in exactly as given, without being compared with the lines, so the same
// function also builds checks that contradict themselves.
QJsonObject checkBody(const QJsonArray& lines, double total, const QJsonArray& payments, bool refund = false,
                      bool noPrint = false)
{
    return {{"Refund", refund},
            {"TotalSum", total},
            {"Lines", lines},
            {"Payments", payments},
            {"Corrections", QJsonArray()},
            {"Noprint", noPrint},
            {"ElCheckPrintCloudUrl", false}};
}

// Sends the pieces with a pause after each and returns the raw bytes received, with no parsing. It
// gives an empty result if no connection is made.
QByteArray rawExchange(quint16 port, const QList<QByteArray>& pieces, int expectReplies)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return {};
    for (const QByteArray& piece : pieces) {
        socket.write(piece);
        socket.flush();
        QTest::qWait(20); // let the piece arrive on its own
    }
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        got += socket.readAll();
        // Replies are counted by the start of their status lines. With expectReplies 0 the
        // condition holds on the first pass, so the function returns without waiting for an
        // answer.
        if (got.count("HTTP/1.1 ") >= expectReplies || timer.elapsed() > 3000 ||
            socket.state() != QAbstractSocket::ConnectedState)
            break;
        socket.waitForReadyRead(200);
    }
    got += socket.readAll();
    return got;
}

QByteArray b64(const QByteArray& bytes)
{
    return bytes.toBase64();
}

// Journal lines of one event on one path.
QList<QJsonObject> journalEvents(const QString& event, const QString& path)
{
    // The file is read afresh on each call, so the function can be polled while the emulator is
    // still writing. Paths carry their leading slash, as in "/check".
    QList<QJsonObject> result;
    for (const QJsonObject& line : readJsonLines(TestSupport::testHome() + "/journal.jsonl")) {
        if (line.value("Event").toString() == event && line.value("Path").toString() == path)
            result.append(line);
    }
    return result;
}

// A raw request with the given head lines and body; the HTTP status of the
// reply and its JSON body.
Reply rawRequest(quint16 port, const QByteArray& head, const QByteArray& body)
{
    // Content-Length is appended straight to the head, so the head must end with "\r\n" and must
    // not hold a length itself. A Content-Type is sent only if the caller put one in.
    const QByteArray got =
        rawExchange(port, {head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body}, 1);
    Reply r;
    r.http = got.left(got.indexOf("\r\n")).split(' ').value(1).toInt();
    r.body = got.mid(got.indexOf("\r\n\r\n") + 4);
    r.json = QJsonDocument::fromJson(r.body).object();
    return r;
}

} // namespace

// Each test gets an empty home and a running emulator from init(). Tests that need other options,
// or a restart, start further emulators beside it and talk to those through clients of their own.
class TstOrvelPosEmulator : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The home is cleared before the emulator starts because the journal lies in it; tests
        // that count journal entries rely on starting from none.
        TestSupport::resetHome();
        m_emulator = std::make_unique<EmulatorProcess>(
            "orvelpos-emulator",
            QStringList{"--serial", "SN-TEST-1", "--journal", TestSupport::testHome() + "/journal.jsonl"});
        QVERIFY2(m_emulator->start(), m_emulator->errorOutput().constData());
        // The port is asked for only after start() has succeeded, and the client keeps it for the
        // whole test.
        m_client = std::make_unique<Client>(m_emulator->port());
    }

    void cleanup()
    {
        m_client.reset();
        m_emulator.reset();
    }

    void sessionKey()
    {
        Client& c = *m_client;
        QCOMPARE(c.post("info").status(), 1); // nothing initialised yet
        QCOMPARE(c.post("init").status(), 0);
        // Kept aside, because the tests below need the first key after a second session has
        // replaced it.
        const QString first = c.key;
        QVERIFY(!first.isEmpty());
        QCOMPARE(c.post("info").status(), 0);
        // The body brings its own key, so post() does not put the valid one in its place.
        QCOMPARE(c.post("info", {{"OrvelKey", "forged"}}).status(), 1);

        // Another process initialises the service: the old key is refused and
        // the reply hands out no key.
        Client other(m_emulator->port());
        QCOMPARE(other.post("init").status(), 0);
        QVERIFY(other.key != first);
        const Reply stale = c.post("info");
        QCOMPARE(stale.status(), 1);
        QVERIFY(!stale.json.value("Error").toString().isEmpty());
        QCOMPARE(stale.json.value("OrvelKey").toString(), QString());
        // The refusal carried no key, so the client still holds the old one and has not slipped
        // into the other session.
        QCOMPARE(c.key, first);
        QCOMPARE(other.post("info").status(), 0);
        // The control channel shows which session the emulator regards as current, whichever
        // client asks.
        QCOMPARE(c.state().value("OrvelKey").toString(), other.key);

        // A new session must open its cashier again before documents.
        QCOMPARE(other.post("openshift").status(), 6);
    }

    void infoAndShift()
    {
        Client& c = *m_client;
        c.start(false);
        Reply info = c.post("info");
        QCOMPARE(info.status(), 0);
        QCOMPARE(info.json.value("Serial").toString(), QString("SN-TEST-1"));
        QVERIFY(info.json.value("Mark").isBool());
        QVERIFY(info.json.value("DocNumber").isDouble());
        // DocNumber is the number the next document will get, so it is 1 before anything is
        // registered.
        QCOMPARE(info.json.value("DocNumber").toInt(), 1);
        // The default true makes a missing field fail the comparison; with the usual default false
        // it would pass unnoticed. The same is done for the closed report in
        // documentsAndCounters().
        QCOMPARE(info.json.value("ShiftOpened").toBool(true), false);
        QVERIFY(info.json.value("CertExpDate").isString());
        QVERIFY(info.json.value("OldestDocumentAge").isDouble());

        // Status 3 covers both wrong shift states: closing, selling or moving cash without a shift
        // here, and opening a second one below.
        QCOMPARE(c.post("closeshift").status(), 3);
        QCOMPARE(c.post("check", checkBody({line("A", 1, 5)}, 5, {payment(1, 5)})).status(), 3);
        QCOMPARE(c.post("moneyOrder", {{"IsDeposit", true}, {"TotalSum", 5.0}}).status(), 3);
        QCOMPARE(c.post("openshift").status(), 0);
        const Reply twice = c.post("openshift");
        QCOMPARE(twice.status(), 3);
        QVERIFY(!twice.json.value("Error").toString().isEmpty());

        info = c.post("info");
        QCOMPARE(info.json.value("ShiftOpened").toBool(), true);
        const Reply x = c.post("xreport", {{"NoPrint", true}});
        QCOMPARE(x.status(), 0);
        // While the shift is open the report has no "Number"; it appears once the shift is closed.
        // DocNumber is text in this report but a number in info, hence the type checks.
        QVERIFY(!x.json.contains("Number"));
        QCOMPARE(x.json.value("ShiftOpened").toBool(), true);
        QVERIFY(x.json.value("DocNumber").isString());
        QVERIFY(!x.json.value("ShiftOpenDate").toString().isEmpty());
        QVERIFY(x.json.value("CurrCounters").isArray());
        QVERIFY(x.json.value("CashInAll").toObject().value("BYN").isDouble());
    }

    void documentsAndCounters()
    {
        Client& c = *m_client;
        c.start(true);
        // Opening the session and the shift may already have printed, so later comparisons use
        // this size and not zero.
        const int printedAtStart = c.printer().size();

        // Refused documents take no number and change nothing.
        struct Refusal
        {
            const char* method;
            QJsonObject body;
            int status;
        };
        // The shift is open, so status 3 cannot hide the reason under test. Status 4 stands for
        // sums that do not work out: cash one hundredth short, a card payment above the total, a
        // zero deposit, or money taken from an empty drawer. Status 5 means there is no such
        // document to annul or copy. Status 2 means unusable content, such as no lines, an unknown
        // payment type or a number sent as text.
        const QList<Refusal> refusals = {
            {"check", checkBody({line("A", 2, 10)}, 20, {payment(1, 19.99)}), 4},
            {"check", checkBody({line("A", 1, 10)}, 10, {payment(2, 15)}), 4},
            {"check", checkBody({}, 0, {}), 2},
            {"check", checkBody({line("A", 1, 10)}, 10, {payment(9, 10)}), 2},
            {"check", checkBody({line("A", 1, 10)}, 10, {payment(1, 10)}, true), 4},
            {"moneyOrder", {{"IsDeposit", false}, {"TotalSum", 1.0}}, 4},
            {"moneyOrder", {{"IsDeposit", true}, {"TotalSum", 0.0}}, 4},
            {"issuingCash", {{"TotalSum", 1.0}}, 4},
            {"rollback", {{"Noprint", false}, {"ElCheckPrintCloudUrl", false}}, 5},
            {"printCopy", {{"ChequeNumber", 1}}, 5},
            {"printCopyZ", {{"Number", 7}}, 5},
            {"printLast", {}, 5},
            {"printCopy", {{"ChequeNumber", "1"}}, 2},
        };
        for (const Refusal& r : refusals) {
            const Reply reply = c.post(r.method, r.body);
            QVERIFY2(reply.status() == r.status, qPrintable(QString("%1: %2").arg(r.method, QString(reply.body))));
            QVERIFY(!reply.json.value("Error").toString().isEmpty());
            QVERIFY(!reply.json.contains("Number"));
        }
        // Still 1 after all the refusals, so the first sale below gets number 1.
        QCOMPARE(c.post("info").json.value("DocNumber").toInt(), 1);
        QCOMPARE(c.printer().size(), printedAtStart);

        // A sale: 2 x 10 marked, paid 15 cash (change 5) and 10 by card.
        QJsonObject sale = checkBody({line("A", 2, 10, kMark), line("B", 1, 15)}, 35, {payment(1, 30), payment(2, 10)});
        sale.insert("Header", "ЗАГОЛОВОК");
        Reply r = c.post("check", sale);
        QCOMPARE(r.status(), 0);
        QVERIFY(r.json.value("Number").isDouble());
        QCOMPARE(r.json.value("Number").toInt(), 1);
        QVERIFY(!r.json.value("UID").toString().isEmpty());
        QVERIFY(QDateTime::fromString(r.json.value("Position").toString(), Qt::ISODate).isValid());
        const QStringList printed = c.printer();
        QVERIFY(printed.contains("ЗАГОЛОВОК"));
        QVERIFY(printed.contains("СДАЧА 5.00"));

        Reply info = c.post("info");
        QCOMPARE(info.json.value("DocNumber").toInt(), 2);
        // The payments are 30 in cash and 10 by card against a total of 35. The change of 5 comes
        // out of the cash, so the drawer holds 30 - 5 = 25.
        QCOMPARE(info.json.value("TotalSum").toDouble(), 25.0);

        // A silent check prints nothing, but is registered.
        const int before = c.printer().size();
        r = c.post("check", checkBody({line("C", 1, 4)}, 4, {payment(3, 4)}, false, true));
        QCOMPARE(r.json.value("Number").toInt(), 2);
        QCOMPARE(c.printer().size(), before);

        // The drawer goes from 25 to 125 here, as the silent check was not paid in cash. The next
        // line asks for 0.01 more than that and must be refused without using up a number.
        QCOMPARE(c.post("moneyOrder", {{"IsDeposit", true}, {"TotalSum", 100.0}}).json.value("Number").toInt(), 3);
        QCOMPARE(c.post("moneyOrder", {{"IsDeposit", false}, {"TotalSum", 125.01}}).status(), 4);
        QCOMPARE(c.post("moneyOrder", {{"IsDeposit", false}, {"TotalSum", 20.0}}).status(), 0);
        QCOMPARE(c.post("issuingCash", {{"TotalSum", 5.0}, {"PosRRN", "RRN1"}}).status(), 0);
        r = c.post("check", checkBody({line("A", 1, 10, kMark)}, 10, {payment(1, 10)}, true));
        QCOMPARE(r.json.value("Number").toInt(), 6);
        // 125 less the withdrawal of 20, the 5 issued and the refund of 10 leaves 90.
        QCOMPARE(c.post("info").json.value("TotalSum").toDouble(), 90.0);

        // The refund is the last payment document: it is annulled, money back in.
        r = c.post("rollback", {{"Noprint", false}, {"ElCheckPrintCloudUrl", false}});
        QCOMPARE(r.status(), 0);
        // The annulled document's number comes as text, while the annulment's own number, 7, is
        // numeric. Annulling the refund brings its 10 back, so the drawer is at 100 again.
        QVERIFY(r.json.value("CanceledDocNumber").isString());
        QCOMPARE(r.json.value("CanceledDocNumber").toString(), QString("6"));
        QCOMPARE(r.json.value("Total").toDouble(), 10.0);
        QCOMPARE(r.json.value("Number").toInt(), 7);
        // Annulling twice in a row is refused with status 5.
        QCOMPARE(c.post("rollback", {{"Noprint", false}, {"ElCheckPrintCloudUrl", false}}).status(), 5);
        QCOMPARE(c.post("cancellation", {{"Sum", 12.5}, {"CorrectionsCount", 2}, {"CorrectionsSum", 3.0}}).status(), 0);

        QCOMPARE(c.post("printCopy", {{"ChequeNumber", 1}}).status(), 0);
        QCOMPARE(c.printer().mid(before).count("КОПИЯ"), 1);

        const Reply x = c.post("xreport", {{"NoPrint", true}});
        QCOMPARE(x.json.value("FirstSaleNumber").toInt(), 1);
        // The refund, document 6, counts as the last sale number here. LastRollbackDocNumber is 6
        // as well, since it names the annulled document and not the annulment, which is 7.
        QCOMPARE(x.json.value("LastSaleNumber").toInt(), 6);
        QCOMPARE(x.json.value("LastRollbackDocNumber").toInt(), 6);
        QCOMPARE(x.json.value("CashInAll").toObject().value("BYN").toDouble(), 100.0);
        const QJsonObject cc = x.json.value("CurrCounters").toArray().at(0).toObject();
        // SaleSum is 35 + 4 = 39, split into 25 cash after change, 10 by card and 4 other. The
        // annulled refund stays in the MoneyBack counters and is counted again under Rollback.
        // MarkSISaleSum is 20 because only the marked line counts, not the whole check of 35.
        const QList<QPair<const char*, double>> expected = {{"SaleCount", 2},           {"SaleSum", 39},
                                                            {"SaleCashSum", 25},        {"SaleCashlessSum", 10},
                                                            {"SaleOtherSum", 4},        {"MoneyBackCount", 1},
                                                            {"MoneyBackSum", 10},       {"RollbackCount", 1},
                                                            {"RollbackSum", 10},        {"DepositCount", 1},
                                                            {"DepositSum", 100},        {"WithdrawCount", 1},
                                                            {"WithdrawSum", 20},        {"IssuingCashCount", 1},
                                                            {"IssuingCashSum", 5},      {"CancelCount", 1},
                                                            {"CancelSum", 12.5},        {"CorrectionCount", 2},
                                                            {"CorrectionSum", 3},       {"MarkSISaleCount", 1},
                                                            {"MarkSISaleSum", 20},      {"MarkSIMoneyBackCount", 1},
                                                            {"MarkSIRollbackCount", 1}, {"MarkUKZSaleCount", 0}};
        for (const auto& e : expected) {
            QVERIFY2(cc.value(e.first).isDouble(), e.first);
            // qFuzzyCompare() does not work when one value is 0, so 1 is added to both sides;
            // MarkUKZSaleCount is expected to be 0.
            QVERIFY2(qFuzzyCompare(1 + cc.value(e.first).toDouble(), 1 + e.second), e.first);
        }

        // Closing: the shift's own number as text, the counters, then the
        // report of the closed shift carries "Number".
        const Reply z = c.post("closeshift");
        QCOMPARE(z.status(), 0);
        // Here DocNumber is the number of the shift, not of a document: seven documents have been
        // numbered by now, yet it is "1".
        QCOMPARE(z.json.value("DocNumber").toString(), QString("1"));
        QCOMPARE(z.json.value("CurrCounters").toArray().at(0).toObject().value("SaleSum").toDouble(), 39.0);
        const Reply closed = c.post("xreport", {{"NoPrint", true}});
        QCOMPARE(closed.json.value("Number").toInt(), 1);
        // This sum takes in everything not paid in cash, 10 by card and 4 other, unlike the
        // counter SaleCashlessSum, which was 10.
        QCOMPARE(closed.json.value("SaleCashLessSum").toDouble(), 14.0);
        QCOMPARE(closed.json.value("ShiftOpened").toBool(true), false);
        QCOMPARE(c.post("printCopyZ", {{"Number", 1}}).status(), 0);
        QCOMPARE(c.post("openshift").status(), 0);
        QCOMPARE(c.post("xreport", {{"NoPrint", true}}).json.value("DocNumber").toString(), QString("2"));
        QCOMPARE(c.post("info").json.value("TotalSum").toDouble(), 100.0); // the drawer keeps its cash
    }

    // One row per kind of fault. The last column is the one to watch: several faults spoil or lose
    // the reply although the check was registered, so a client cannot tell from the reply alone
    // whether the sale exists.
    void faults_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<int>("http"); // 0: no HTTP reply at all
        QTest::addColumn<QByteArray>("body"); // exact body, or empty to skip
        QTest::addColumn<QJsonValue>("status"); // expected "Status" (undefined: none)
        QTest::addColumn<bool>("registered"); // the check took a number

        // Undefined stands for a missing "Status", which faults() tests apart from any value, null
        // included.
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("close") << QJsonObject{{"Kind", "close"}} << 0 << QByteArray() << none << false;
        // No answer ever comes, so this row lasts as long as the time-out faults() gives to the
        // check.
        QTest::newRow("hang") << QJsonObject{{"Kind", "hang"}} << 0 << QByteArray() << none << false;
        QTest::newRow("notjson") << QJsonObject{{"Kind", "notjson"}} << 200 << QByteArray() << none << false;
        QTest::newRow("array") << QJsonObject{{"Kind", "array"}} << 200 << QByteArray("[]") << none << false;
        QTest::newRow("nostatus") << QJsonObject{{"Kind", "nostatus"}} << 200 << QByteArray() << none << false;
        // The body claims Status 0 but the HTTP code is 500 and nothing is registered, so the body
        // must not be trusted without the code.
        QTest::newRow("http500") << QJsonObject{{"Kind", "http500"}, {"Body", "{\"Status\":0}"}} << 500
                                 << QByteArray("{\"Status\":0}") << QJsonValue(0) << false;
        QTest::newRow("status") << QJsonObject{{"Kind", "status"}, {"Status", 42}, {"Error", "сбой"}} << 200
                                << QByteArray() << QJsonValue(42) << false;
        QTest::newRow("okWithError") << QJsonObject{{"Kind", "okWithError"}, {"Error", "бумага"}} << 200 << QByteArray()
                                     << QJsonValue(0) << true;
        // The status is the text "0" and not a number. Reply::status() would give -1 for it, which
        // is why faults() compares the JSON value itself.
        QTest::newRow("rawStatus") << QJsonObject{{"Kind", "rawStatus"}, {"Value", "0"}} << 200 << QByteArray()
                                   << QJsonValue("0") << true;
        QTest::newRow("emptyKey") << QJsonObject{{"Kind", "emptyKey"}} << 200 << QByteArray() << QJsonValue(0) << true;
        // The session key changes before the check is handled, so the check is refused with status
        // 1, as for any outdated key.
        QTest::newRow("rotateKey") << QJsonObject{{"Kind", "rotateKey"}} << 200 << QByteArray() << QJsonValue(1)
                                   << false;
        QTest::newRow("delay") << QJsonObject{{"Kind", "delay"}, {"Ms", 400}} << 200 << QByteArray() << QJsonValue(0)
                               << true;
        // The register takes the document, and the reply goes astray.
        QTest::newRow("dropReply") << QJsonObject{{"Kind", "dropReply"}} << 0 << QByteArray() << none << true;
        QTest::newRow("lateReply") << QJsonObject{{"Kind", "lateReply"}, {"Ms", 400}} << 200 << QByteArray()
                                   << QJsonValue(0) << true;
        QTest::newRow("patch") << QJsonObject{{"Kind", "patch"}, {"Set", QJsonObject{{"DocNumber", -5}}}} << 200
                               << QByteArray() << QJsonValue(0) << true;
    }

    void faults()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, http);
        QFETCH(QByteArray, body);
        QFETCH(QJsonValue, status);
        QFETCH(bool, registered);

        Client& c = *m_client;
        c.start(true);
        // Saved before the fault, to tell later whether the emulator still uses the same key.
        const QString key = c.key;
        // The fault waits for a "check": an "info" before it is not affected.
        fault.insert("Method", "check");
        // Queuing takes the fault without triggering it; the info that follows must pass normally
        // and leave the fault waiting.
        QCOMPARE(c.control({{"Command", "queue"}, {"Faults", QJsonArray{fault}}}).status(), 0);
        QCOMPARE(c.post("info").status(), 0);

        QElapsedTimer timer;
        timer.start();
        // The 1500 ms limit has to exceed the 400 ms of the two delayed rows and also ends the row
        // whose answer never comes.
        const Reply r = c.post("check", checkBody({line("A", 1, 3)}, 3, {payment(1, 3)}), 1500);
        QCOMPARE(r.http, http);
        if (!body.isEmpty())
            QCOMPARE(r.body, body);
        // With no reply, or a body that is not an object, r.json is empty, so those rows pass
        // through this branch as well.
        if (status.isUndefined())
            QVERIFY(!r.json.contains("Status"));
        else
            QCOMPARE(r.json.value("Status"), status);
        if (fault.value("Kind") == "delay" || fault.value("Kind") == "lateReply")
            QVERIFY(timer.elapsed() >= 400);
        if (fault.value("Kind") == "patch")
            QCOMPARE(r.json.value("DocNumber").toInt(), -5);
        // The journal says what the register registered, reply or not.
        const QList<QJsonObject> registrations = journalEvents("registered", "/check");
        // Exactly one entry, or none: a registration written twice would fail just as a missing
        // one would.
        QCOMPARE(registrations.size(), registered ? 1 : 0);
        if (registered)
            QCOMPARE(registrations.first().value("Number").toInt(), 1);
        if (fault.value("Kind") == "okWithError")
            QCOMPARE(r.json.value("Error").toString(), QString("бумага"));
        if (fault.value("Kind") == "emptyKey")
            QCOMPARE(r.json.value("OrvelKey").toString(), QString());
        if (fault.value("Kind") == "nostatus" || fault.value("Kind") == "status")
            QCOMPARE(r.json.value("OrvelKey").toString(), key);

        // The fault is used up: the next request is handled normally.
        const QJsonObject state = c.state();
        QCOMPARE(state.value("QueuedFaults").toInt(), 0);
        // The next number agrees with the journal: a registered check took 1 and leaves 2,
        // otherwise 1 is still free.
        QCOMPARE(state.value("NextDocNumber").toInt(), registered ? 2 : 1);
        if (fault.value("Kind") == "rotateKey") {
            // The emulator moved to another key without telling the client, so the client's next
            // request is refused.
            QVERIFY(state.value("OrvelKey").toString() != key);
            QCOMPARE(c.post("info").status(), 1);
        } else {
            QCOMPARE(c.post("info").status(), 0);
        }
    }

    // A late reply is sent whether or not the client still waits; the
    // journal tells it never arrived.
    void lateReplyAfterTheClientLeft()
    {
        Client& c = *m_client;
        c.start(true);
        // The register takes the check at once and holds back its answer for 600 ms, well beyond
        // the 200 ms the client waits below.
        QVERIFY(OrvelPosControl(m_emulator->port()).registerThenAnswerLate("check", 600));
        const Reply r = c.post("check", checkBody({line("A", 1, 3)}, 3, {payment(1, 3)}), 200);
        QCOMPARE(r.http, 0);
        QCOMPARE(journalEvents("registered", "/check").size(), 1);
        // Asked over a new connection, and the number is already 2: the sale counts although its
        // client saw no reply.
        QCOMPARE(c.post("info").json.value("DocNumber").toInt(), 2);
        // The loss is journalled only when the late answer fails to get through, so the entry has
        // to be waited for.
        QTRY_COMPARE_WITH_TIMEOUT(journalEvents("lost", "/check").size(), 1, 5000);
        QCOMPARE(journalEvents("lost", "/check").first().value("Body").toObject().value("Number").toInt(), 1);
    }

    // What a register refuses in a check (and a few things it takes).
    void checkContents_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status"); // 0: registered

        // The line is taken by value, so a and b stay intact for the rows that follow. Existing
        // fields are overwritten and new ones added.
        const auto withLine = [](QJsonObject l, const QJsonObject& set) {
            for (auto it = set.begin(); it != set.end(); ++it)
                l.insert(it.key(), it.value());
            return l;
        };
        const QJsonObject a = line("A", 2, 10); // 20.00
        const QJsonObject b = line("B", 1, 5); // 5.00

        QTest::newRow("sums add up") << checkBody({a, b}, 25, {payment(1, 25)}) << 0;
        // The check total and the payment are 20.01 too, so the only contradiction is 2 x 10 =
        // 20.00 against the line's 20.01. Status 9 marks such arithmetic errors.
        QTest::newRow("line total is not quantity x price")
            << checkBody({withLine(a, {{"TotalSum", 20.01}})}, 20.01, {payment(1, 20.01)}) << 9;
        QTest::newRow("line discount taken off")
            << checkBody({withLine(a, {{"DiscountSum", 2.0}, {"TotalSum", 18.0}})}, 18, {payment(1, 18)}) << 0;
        QTest::newRow("line discount not taken off")
            << checkBody({withLine(a, {{"DiscountSum", 2.0}})}, 20, {payment(1, 20)}) << 9;
        QTest::newRow("line surcharge not added")
            << checkBody({withLine(a, {{"SurchargeSum", 1.5}})}, 20, {payment(1, 20)}) << 9;
        // The line adds up, since 20 - (-2) = 22, so the refusal is for the sign and has status 2
        // instead of 9.
        QTest::newRow("negative line discount")
            << checkBody({withLine(a, {{"DiscountSum", -2.0}, {"TotalSum", 22.0}})}, 22, {payment(1, 22)}) << 2;
        // The payment of 25 covers 24.99, so payments cannot be the reason; the lines sum to
        // 25.00.
        QTest::newRow("total is not the sum of the lines") << checkBody({a, b}, 24.99, {payment(1, 25)}) << 9;
        QJsonObject checkDiscount = checkBody({a, b}, 22.5, {payment(1, 22.5)});
        checkDiscount.insert("DiscountSum", 2.5);
        QTest::newRow("discount on the whole check") << checkDiscount << 0;
        // The row before holds its own copy, so the object can be changed for the next one. The
        // lines give 25 - 2.5 = 22.5, but the total now says 25. The payment of 22.5 is short of
        // it too, yet status 9 is expected and not 4: the sums are checked first.
        checkDiscount.insert("TotalSum", 25.0);
        QTest::newRow("check discount not taken off") << checkDiscount << 9;
        QTest::newRow("payments short of the total") << checkBody({a, b}, 25, {payment(1, 24.99)}) << 4;
        // Cash above the total gives change, a cashless payment does not, so 26 against 25 is
        // refused.
        QTest::newRow("cashless above the total") << checkBody({a, b}, 25, {payment(2, 26)}) << 4;

        // Marking codes, in their stored form (Base64 of the code's bytes).
        const auto marked = [&](const QString& field, const QByteArray& code) {
            // The check around the mark is correct, 2 x 10 paid with 20, so a status 10 can only
            // come from the mark. The field name chooses which of the two marks is set.
            return checkBody({withLine(a, {{field, QString::fromLatin1(code)}})}, 20, {payment(1, 20)});
        };
        QTest::newRow("GS1 code") << marked("MarkSI", kMark.toLatin1()) << 0;
        QTest::newRow("GS1 code as second mark") << marked("MarkUKZ", kMark.toLatin1()) << 0;
        QTest::newRow("fur mark") << marked("MarkSI", b64("AB-123456-ABCDEFGHIJ")) << 0;
        QTest::newRow("jewelry identifier") << marked("MarkSI", b64("0f8fad5b-d9cb-469f-a165-70867728950e")) << 0;
        QTest::newRow("jewelry digits") << marked("MarkSI", b64("1234567890123456")) << 0;
        QTest::newRow("mark not Base64") << marked("MarkSI", "@@not base64@@") << 10;
        QTest::newRow("mark placeholder") << marked("MarkUKZ", "X") << 10;
        // This one decodes properly and begins with the right parts, so only its length is wrong.
        QTest::newRow("mark too short") << marked("MarkSI", b64("010481000000001121ABC")) << 10;
        QTest::newRow("mark with a Cyrillic letter")
            << marked("MarkSI", b64(QStringLiteral("0104810000000011215ABCDEFЖHIJK\x1d"
                                                   "93ABCD")
                                        .toUtf8()))
            << 10;
        QTest::newRow("mark without 01") << marked("MarkSI", b64("0204810000000011215ABCDEFGHIJK\x1d"
                                                                 "93ABCD"))
                                         << 10;
        QTest::newRow("mark without 21") << marked("MarkSI", b64("0104810000000011225ABCDEFGHIJK\x1d"
                                                                 "93ABCD"))
                                         << 10;
    }

    void checkContents()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        Client& c = *m_client;
        c.start(true);
        const Reply r = c.post("check", body);
        // The reply body is the message of a failure, as it holds the emulator's reason.
        QVERIFY2(r.status() == status, r.body.constData());
        if (status != 0) {
            QVERIFY(!r.json.value("Error").toString().isEmpty());
            QVERIFY(!r.json.contains("Number"));
        }
        // A refusal must leave no trace: the next number stays 1 and the journal has no
        // registration.
        QCOMPARE(c.post("info").json.value("DocNumber").toInt(), status == 0 ? 2 : 1);
        QCOMPARE(journalEvents("registered", "/check").size(), status == 0 ? 1 : 0);
    }

    // Bodies a register does not take: not JSON, or not sent as JSON.
    void requestBodies_data()
    {
        // The type is judged before the body: the form row is not JSON either, yet it gets 415,
        // while 400 is for a JSON type with a body that is not an object.
        QTest::addColumn<QByteArray>("contentType"); // empty: no header
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("http");

        QTest::newRow("JSON") << QByteArray("application/json") << QByteArray("{}") << 200;
        QTest::newRow("JSON with charset") << QByteArray("application/json; charset=utf-8") << QByteArray("{}") << 200;
        QTest::newRow("JSON, type in capitals") << QByteArray("Application/JSON") << QByteArray("{}") << 200;
        QTest::newRow("no content type") << QByteArray() << QByteArray("{}") << 415;
        QTest::newRow("plain text") << QByteArray("text/plain") << QByteArray("{}") << 415;
        QTest::newRow("form") << QByteArray("application/x-www-form-urlencoded") << QByteArray("a=1") << 415;
        QTest::newRow("not JSON") << QByteArray("application/json") << QByteArray("{\"a\":") << 400;
        QTest::newRow("a JSON array") << QByteArray("application/json") << QByteArray("[1,2]") << 400;
        QTest::newRow("empty") << QByteArray("application/json") << QByteArray() << 400;
    }

    void requestBodies()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, http);
        QByteArray head = "POST /init HTTP/1.1\r\nHost: x\r\n";
        // The header is left out altogether for an empty type; sending it without a value would be
        // a different case.
        if (!contentType.isEmpty())
            head += "Content-Type: " + contentType + "\r\n";
        const Reply r = rawRequest(m_emulator->port(), head, body);
        QCOMPARE(r.http, http);
        // On 200 the init itself succeeds with status 0. The refusals still carry a JSON body,
        // with status 2 and an error text.
        QCOMPARE(r.status(), http == 200 ? 0 : 2);
        if (http != 200) {
            QVERIFY(!r.json.value("Error").toString().isEmpty());
            // Refused before the register saw it: no new session.
            QVERIFY(r.json.value("OrvelKey").toString().isEmpty());
        }
    }

    // With --pin, "open" takes that PIN only; without it, any.
    void pinOnOpen_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QJsonValue>("pin");
        QTest::addColumn<int>("status");
        QTest::newRow("right PIN") << QStringList{"--pin", "4321"} << QJsonValue("4321") << 0;
        QTest::newRow("wrong PIN") << QStringList{"--pin", "4321"} << QJsonValue("1234") << 8;
        // Undefined leaves "Pin" out of the request, and that is refused with the same status 8 as
        // a wrong PIN.
        QTest::newRow("no PIN") << QStringList{"--pin", "4321"} << QJsonValue(QJsonValue::Undefined) << 8;
        QTest::newRow("empty PIN expected") << QStringList{"--pin", ""} << QJsonValue("") << 0;
        QTest::newRow("any PIN without --pin") << QStringList{} << QJsonValue("0000") << 0;
    }

    void pinOnOpen()
    {
        QFETCH(QStringList, args);
        QFETCH(QJsonValue, pin);
        QFETCH(int, status);
        // The emulator from init() was started without --pin, so each row starts its own with the
        // options under test.
        EmulatorProcess emu("orvelpos-emulator", args);
        QVERIFY(emu.start());
        Client c(emu.port());
        QCOMPARE(c.post("init").status(), 0);
        QJsonObject open{{"Cashier", "Анна"}};
        if (!pin.isUndefined())
            open.insert("Pin", pin);
        const Reply r = c.post("open", open);
        QCOMPARE(r.status(), status);
        // Without an open cashier no shift can be opened.
        QCOMPARE(c.post("openshift").status(), status == 0 ? 0 : 6);
    }

    void controlCommands()
    {
        Client& c = *m_client;
        // These commands are sent before any init, as the control channel needs no session. An
        // unknown command or fault kind, a delay out of range and cash given as text all end in
        // HTTP 400.
        QCOMPARE(c.control({{"Command", "bogus"}}).http, 400);
        QCOMPARE(c.control({{"Command", "queue"}, {"Faults", QJsonArray{QJsonObject{{"Kind", "nope"}}}}}).http, 400);
        QCOMPARE(c.control({{"Command", "queue"}, {"Faults", QJsonArray{QJsonObject{{"Kind", "delay"}, {"Ms", 1e12}}}}})
                     .http,
                 400);
        QCOMPARE(c.control({{"Command", "setCash"}, {"Cash", "x"}}).http, 400);
        QCOMPARE(c.control({{"Command", "setCash"}, {"Cash", 12.3}}).status(), 0);
        QCOMPARE(c.state().value("CashIn").toDouble(), 12.3);

        // Faults without "Method" go to the next request of any kind, in order;
        // "clear" forgets the rest.
        c.start(false);
        QCOMPARE(c.control({{"Command", "queue"},
                            {"Faults", QJsonArray{QJsonObject{{"Kind", "array"}},
                                                  QJsonObject{{"Kind", "status"}, {"Status", 9}, {"Error", "e"}},
                                                  QJsonObject{{"Kind", "array"}}}}})
                     .status(),
                 0);
        // The first fault goes to this info and the second to the xreport below. The third is
        // still queued when "clear" comes, so the last info is answered normally.
        QCOMPARE(c.post("info").body, QByteArray("[]"));
        QCOMPARE(c.post("xreport", {{"NoPrint", true}}).status(), 9);
        QCOMPARE(c.control({{"Command", "clear"}}).status(), 0);
        QCOMPARE(c.post("info").status(), 0);

        QCOMPARE(c.post("printText", {{"Text", "строка 1\nстрока 2"}}).status(), 0);
        // One text with a line break prints as two separate lines, the last two on the printer.
        QCOMPARE(c.printer().mid(c.printer().size() - 2), (QStringList{"строка 1", "строка 2"}));
        QCOMPARE(c.post("nosuch").http, 404);
    }

    void httpFraming()
    {
        const quint16 port = m_emulator->port();
        // The length of 2 matches the body "{}". The same bytes are reused below, repeated and cut
        // up.
        const QByteArray init = "POST /init HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                "Content-Length: 2\r\n\r\n{}";
        // Three requests in one write are answered in order on one connection.
        QByteArray got = rawExchange(port, {init + init + init}, 3);
        QCOMPARE(got.count("HTTP/1.1 200 OK"), 3);

        // A request arriving in pieces, the body split too.
        got = rawExchange(port, {init.left(7), init.mid(7, 40), init.mid(47, init.size() - 48), init.right(1)}, 1);
        // The four pieces cover the request without a gap: 7 bytes, the next 40, everything from
        // byte 47 up to the last but one, then the final brace. The cuts fall inside the request
        // line, the headers and the body.
        QVERIFY(got.startsWith("HTTP/1.1 200 OK"));
        QVERIFY(got.contains("\"OrvelKey\""));

        // The last entry needs its explicit length of 7, since it starts with a zero byte at which
        // a plain C string would end. The two differing lengths must be refused, as they leave it
        // open where the body ends.
        const QList<QByteArray> malformed = {
            "NONSENSE\r\n\r\n",
            "POST /init HTTP/1.1\r\nContent-Length: -4\r\n\r\n",
            "POST /init HTTP/1.1\r\nno colon here\r\n\r\n",
            "POST /init HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
            QByteArray("\x00\x01\x02\r\n\r\n", 7),
        };
        for (const QByteArray& bad : malformed) {
            got = rawExchange(port, {bad}, 1);
            QVERIFY2(got.startsWith("HTTP/1.1 400"), bad.constData());
        }
        // A body that is not a JSON object.
        got = rawExchange(
            port, {"POST /info HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 5\r\n\r\n[1,2]"}, 1);
        QVERIFY(got.startsWith("HTTP/1.1 400"));
        // A connection that ends halfway through a body.
        got = rawExchange(port, {"POST /init HTTP/1.1\r\nContent-Length: 50\r\n\r\n{\"a\""}, 0);
        // Four of the 50 announced bytes were sent and rawExchange() did not wait for a reply, so
        // the connection closed in mid-body. The emulator must survive that and answer the next
        // client.
        QVERIFY(m_emulator->isRunning());
        QCOMPARE(m_client->post("init").status(), 0);
    }

    void stateAndJournal()
    {
        const QString statePath = TestSupport::testHome() + "/register.json";
        {
            // The inner block ends this emulator's life before the next one opens the same state
            // file.
            EmulatorProcess emu("orvelpos-emulator", {"--state", statePath});
            QVERIFY(emu.start());
            Client c(emu.port());
            c.start(true);
            QCOMPARE(c.post("check", checkBody({line("A", 1, 7)}, 7, {payment(1, 7)})).status(), 0);
        }
        EmulatorProcess emu("orvelpos-emulator", {"--state", statePath});
        QVERIFY(emu.start());
        Client c(emu.port());
        QCOMPARE(c.post("info", {{"OrvelKey", "old"}}).status(), 1); // a restarted service has a new session
        c.start(false);
        const Reply info = c.post("info");
        // The shift was opened in the first run and is still open, which is why start(false) is
        // used: opening it again would give status 3.
        QCOMPARE(info.json.value("ShiftOpened").toBool(), true);
        QCOMPARE(info.json.value("DocNumber").toInt(), 2);
        QCOMPARE(info.json.value("TotalSum").toDouble(), 7.0);
        QCOMPARE(c.post("printCopy", {{"ChequeNumber", 1}}).status(), 0);

        // A state file that is not a register stops the start without touching it.
        TestSupport::writeFile(statePath, "{\"broken\":");
        EmulatorProcess bad("orvelpos-emulator", {"--state", statePath});
        // A start that should fail still needs a limit, here 3000 ms.
        QVERIFY(!bad.start(3000));
        QCOMPARE(TestSupport::readFile(statePath), QByteArray("{\"broken\":"));

        // The journal of the main emulator: requests and replies, never the PIN.
        m_client->start(false);
        // start() has just sent the PIN 1234 to the emulator that keeps the journal, so its
        // absence from the file below means something.
        const QByteArray journal = TestSupport::readFile(TestSupport::testHome() + "/journal.jsonl");
        QVERIFY(journal.contains("\"Event\":\"request\""));
        QVERIFY(journal.contains("\"Event\":\"reply\""));
        QVERIFY(journal.contains("\"Path\":\"/open\""));
        QVERIFY(!journal.contains("1234"));
    }

    // A service restarted with its state kept issued no key yet: every
    // request with a key of the run before is refused with status 1 and no
    // key, and carries nothing out (no document, no counter, no cash, no
    // printing, nothing written to the state). The same requests then go
    // through once in a new session, each exactly once.
    void restartRefusesTheKeysOfTheRunBefore()
    {
        const QString statePath = TestSupport::testHome() + "/restarted.jsonl";
        const QString journalPath = TestSupport::testHome() + "/restarted-journal.jsonl";
        // Both runs share the state and the journal, so the count at the end includes the
        // registrations of the first run.
        const QStringList args{"--state", statePath, "--journal", journalPath};
        EmulatorProcess before("orvelpos-emulator", args);
        QVERIFY(before.start());
        Client c(before.port());
        c.start(true);
        QVERIFY(c.post("moneyOrder", {{"IsDeposit", true}, {"TotalSum", 50.0}}).status() == 0);
        QCOMPARE(c.post("check", checkBody({line("A", 1, 7)}, 7, {payment(1, 7)})).status(), 0);
        const QString oldKey = c.key;
        // The first emulator lives until the end of the function, so it is stopped by hand before
        // the second takes over its files.
        before.stop();

        EmulatorProcess emu("orvelpos-emulator", args);
        QVERIFY(emu.start());
        // The new object has no key, so the control calls that follow cannot give the client a
        // session by accident.
        c = Client(emu.port());
        const QJsonObject stateBefore = c.state();
        const QByteArray fileBefore = TestSupport::readFile(statePath);
        // The order matters in the second pass, where the list runs as one working day: the sale
        // comes before the refund, and closeshift stands last because the documents need an open
        // shift. The drawer begins with 50 + 7 = 57, enough for the refund and both payouts.
        const QList<QPair<QString, QJsonObject>> requests = {
            {"open", {{"Pin", "1234"}, {"Cashier", "Анна"}}},
            {"info", {}},
            {"xreport", {{"NoPrint", false}}},
            {"check", checkBody({line("B", 2, 3)}, 6, {payment(1, 10)})},
            {"check", checkBody({line("B", 1, 3)}, 3, {payment(1, 3)}, true)},
            {"moneyOrder", {{"IsDeposit", false}, {"TotalSum", 5.0}}},
            {"issuingCash", {{"TotalSum", 2.0}}},
            {"cancellation", {{"Sum", 4.0}, {"CorrectionsCount", 0}, {"CorrectionsSum", 0.0}}},
            {"printText", {{"Text", "КВИТАНЦИЯ"}}},
            {"openbox", {}},
            {"rollback", {{"Noprint", false}, {"ElCheckPrintCloudUrl", false}}},
            {"closeshift", {}},
        };
        for (const auto& [method, body] : requests) {
            QJsonObject withOldKey = body;
            // With the old key in the body, post() adds none of its own.
            withOldKey.insert("OrvelKey", oldKey);
            const Reply reply = c.post(method, withOldKey);
            QVERIFY2(reply.status() == 1, qPrintable(method + ": " + QString::fromUtf8(reply.body)));
            QCOMPARE(reply.json.value("OrvelKey").toString(), QString());
            QVERIFY(!reply.json.contains("Number"));
        }
        QJsonObject stateAfter = c.state();
        // The whole register is compared, so a changed counter or cash sum shows up even if its
        // reply looked like a refusal. The file is compared byte by byte for the same reason.
        QCOMPARE(stateAfter, stateBefore);
        QCOMPARE(TestSupport::readFile(statePath), fileBefore);
        QVERIFY(c.printer().isEmpty());

        // A new session: each document once, under the next numbers.
        c.start(false);
        // The refused pass must not have left anything half done, or these requests would meet
        // status 3, 4 or 5 instead of 0.
        for (const auto& [method, body] : requests) {
            const Reply reply = c.post(method, body);
            QVERIFY2(reply.status() == 0, qPrintable(method + ": " + QString::fromUtf8(reply.body)));
        }
        stateAfter = c.state();
        const QJsonArray documents = stateAfter.value("Documents").toArray();
        QStringList kinds;
        // Starting at the old size skips the deposit and the sale of the first run and leaves only
        // what this session added.
        for (qsizetype i = stateBefore.value("Documents").toArray().size(); i < documents.size(); ++i)
            kinds << documents.at(i).toObject().value("Type").toString();
        QCOMPARE(kinds, (QStringList{"Sale", "MoneyBack", "Withdraw", "IssuingCash", "Rollback"}));
        int registered = 0;
        for (const QJsonObject& line : readJsonLines(journalPath))
            registered += line.value("Event") == QLatin1String("registered") ? 1 : 0;
        // The first run registered the deposit and the check. This one registered six requests
        // although only five entries were added to Documents, so the journal count and the
        // document list are not the same measure.
        QCOMPARE(registered, 2 + 6); // the run before, then each registering request of this one once
    }

    // The state file is a log: a snapshot, then one line per change, the
    // whole rewritten when the log outgrows the snapshot. Every change
    // survives a restart, a torn last line is skipped, and the earlier
    // one-object form is still read.
    void stateLog()
    {
        const QString statePath = TestSupport::testHome() + "/state-log.jsonl";
        // Reads the file again on each call. Empty pieces are skipped, as the line break at the
        // end of the file would otherwise count as one more line.
        const auto lines = [&] {
            QList<QByteArray> result;
            for (const QByteArray& l : TestSupport::readFile(statePath).split('\n')) {
                if (!l.isEmpty())
                    result.append(l);
            }
            return result;
        };
        const QJsonObject sale = checkBody({line("A", 1, 2.5)}, 2.5, {payment(1, 2.5)});
        {
            EmulatorProcess emu("orvelpos-emulator", {"--state", statePath});
            QVERIFY(emu.start());
            Client c(emu.port());
            c.start(true);
            QCOMPARE(c.post("check", sale).status(), 0);
            QCOMPARE(c.post("rollback", {{"Noprint", true}, {"ElCheckPrintCloudUrl", false}}).status(), 0);
            // A snapshot and one line for each change (shift, check, annulment).
            const QList<QByteArray> written = lines();
            // The session and the cashier leave no line, which fits the later runs, where both
            // have to be set up again.
            QCOMPARE(written.size(), 4);
            QVERIFY(written.first().startsWith("{\"Snapshot\":"));
            QVERIFY(written.last().startsWith("{\"Change\":"));
            // The annulment also marks the earlier check, so its line carries the changed document
            // along with the new one.
            QVERIFY(written.last().contains("\"Replaced\""));
        }
        {
            EmulatorProcess emu("orvelpos-emulator", {"--state", statePath});
            QVERIFY(emu.start());
            Client c(emu.port());
            c.start(false);
            // The check took 1 and the annulment 2, so 3 is next.
            QCOMPARE(c.post("info").json.value("DocNumber").toInt(), 3);
            // The annulment mark on the check came back from its change line.
            QCOMPARE(c.post("rollback", {{"Noprint", true}, {"ElCheckPrintCloudUrl", false}}).status(), 5);
            // Enough checks to outgrow the snapshot: the file is compacted.
            for (int i = 0; i < 150; ++i)
                QCOMPARE(c.post("check", sale).status(), 0);
            // Without compaction the 150 checks alone would make more than 150 lines.
            QVERIFY2(lines().size() < 100, qPrintable(QString::number(lines().size())));
            QVERIFY(lines().first().startsWith("{\"Snapshot\":"));
        }
        // A last line cut short by a stop in the middle of writing it.
        QFile torn(statePath);
        // Appending leaves the good lines as they are. The text written has neither its closing
        // braces nor a line break.
        QVERIFY(torn.open(QIODevice::Append));
        torn.write("{\"Change\":{\"State\":{\"NextDo");
        torn.close();
        {
            EmulatorProcess emu("orvelpos-emulator", {"--state", statePath});
            QVERIFY2(emu.start(), emu.errorOutput().constData());
            Client c(emu.port());
            c.start(false);
            // 3 + 150 = 153. The number is unaffected by the torn line, and check 152 below, the
            // last one taken, can still be copied.
            QCOMPARE(c.post("info").json.value("DocNumber").toInt(), 153);
            QCOMPARE(c.post("printCopy", {{"ChequeNumber", 152}}).status(), 0);
            // The earlier form: the whole register as one object.
            QJsonObject old = c.state();
            // The three fields belong to the running session and the test control, not to the
            // saved register, so they are taken out before the state is written as a file.
            old.remove("OrvelKey");
            old.remove("Cashier");
            old.remove("QueuedFaults");
            // Indented output spreads the object over many lines, so the emulator has to read the
            // file as a whole and cannot go line by line.
            TestSupport::writeFile(statePath, QJsonDocument(old).toJson(QJsonDocument::Indented));
        }
        EmulatorProcess emu("orvelpos-emulator", {"--state", statePath});
        QVERIFY2(emu.start(), emu.errorOutput().constData());
        Client c(emu.port());
        c.start(false);
        QCOMPARE(c.post("info").json.value("DocNumber").toInt(), 153);
        QCOMPARE(c.post("info").json.value("ShiftOpened").toBool(), true);
        QCOMPARE(lines().size(), 1); // rewritten as a snapshot at the start
        // Stopped before the file is changed by hand, so that the running emulator cannot write to
        // it in between.
        emu.stop();

        // A broken line in the middle stops the start and leaves the file.
        QByteArray broken = TestSupport::readFile(statePath) + "not json\n" + "{\"Change\":{}}\n";
        // The bad line is followed by another change line, so it is not the last one and cannot be
        // taken for a torn end. Skipping it would mean losing a change silently, so the start has
        // to fail.
        TestSupport::writeFile(statePath, broken);
        EmulatorProcess bad("orvelpos-emulator", {"--state", statePath});
        QVERIFY(!bad.start(3000));
        QCOMPARE(TestSupport::readFile(statePath), broken);
    }

private:
    // Both are made in init() and dropped in cleanup(), so no test sees the process or the session
    // of another.
    std::unique_ptr<EmulatorProcess> m_emulator;
    std::unique_ptr<Client> m_client;
};

QTEST_MAIN(TstOrvelPosEmulator)
#include "tst_orvelpos_emulator.moc"
