// The serial scanner on a real serial port, fed by the serial scanner
// stand-in through a pseudo-terminal: line endings, several scans in one
// read, scans and characters cut across reads, an overlong remainder, and a
// port that disappears and comes back.
//
// The test polls the port itself while the stand-in writes, instead of
// waiting for the module's 300 ms timer; one case lets the timer do it.

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QtTest>

#include <memory>

#include "LogCapture.h"
#include "ScanBytes.h"
#include "ScanReceiver.h"
#include "Scaner.h"
#include "TestSupport.h"

namespace {

QJsonArray offsets(const QList<int>& list)
{
    QJsonArray a;
    for (int v : list)
        a.append(v);
    return a;
}

} // namespace

class TstScannerSerial : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void standInCommands_data();
    void standInCommands();

    void readsBecomeScans_data();
    void readsBecomeScans();
    void pollRunningInsideARouteKeepsOrder();
    void timerPollsThePort();
    void lostPortIsReopened();
    void onCloseClosesThePort();

private:
    bool startScanner();
    QJsonObject send(const QJsonObject& command, bool poll = true);
    // Polls until n scans arrived (and a little longer, to catch extra ones).
    void waitForScans(int n);

    // The stand-in prints only "pty PATH" and takes its commands as JSON
    // lines on standard input.
    std::unique_ptr<TestSupport::EmulatorProcess> standIn;
    std::unique_ptr<Scaner> scaner;
    std::unique_ptr<ScanReceiver> receiver;
};

void TstScannerSerial::init()
{
    TestSupport::resetHome();
    static int run = 0;
    // A name of its own for each run: the serial port's lock file is named
    // after it.
    const QString link =
        TestSupport::testHome() + QStringLiteral("/scanner-%1-%2").arg(QCoreApplication::applicationPid()).arg(++run);
    standIn = std::make_unique<TestSupport::EmulatorProcess>(QStringLiteral("serialscanner-emulator"),
                                                             QStringList{QStringLiteral("--link"), link});
    standIn->withPty().withoutListen().withJournal(QStringLiteral("serialscanner.jsonl"));
    QVERIFY2(standIn->start(), qPrintable(standIn->startError()));
    QCOMPARE(standIn->ptyPath(), link);
}

void TstScannerSerial::cleanup()
{
    receiver.reset();
    scaner.reset();
    standIn.reset();
}

bool TstScannerSerial::startScanner()
{
    scaner = std::make_unique<Scaner>();
    if (!scaner->init(QJsonObject{{"Port", standIn->ptyPath()}, {"Baudrate", 115200}})) {
        qWarning("init: %s", qPrintable(scaner->errorString()));
        return false;
    }
    receiver = std::make_unique<ScanReceiver>(*scaner);
    return scaner->isSerialPortOpen();
}

QJsonObject TstScannerSerial::send(const QJsonObject& command, bool poll)
{
    Scaner* s = scaner.get();
    return standIn->command(command,
                            poll ? std::function<void()>([s] { s->pollSerialPort(); }) : std::function<void()>());
}

void TstScannerSerial::waitForScans(int n)
{
    QDeadlineTimer deadline(3000);
    while (receiver->got.size() < n && !deadline.hasExpired()) {
        scaner->pollSerialPort();
        QTest::qWait(5);
    }
    for (int i = 0; i < 6; ++i) {
        QTest::qWait(5);
        scaner->pollSerialPort();
    }
}

void TstScannerSerial::standInCommands_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QStringList>("pieces"); // hex of each piece; empty: refused

    QTest::newRow("hex with splits") << QByteArray(R"({"Hex": "31 32 33 0a 34", "Split": [1, 4]})")
                                     << QStringList{"31", "32330a", "34"};
    QTest::newRow("text with the default CR") << QByteArray(R"({"Text": "Ё1"})") << QStringList{"d081310d"};
    QTest::newRow("text with CR LF") << QByteArray(R"({"Text": "7", "Terminator": "\r\n"})") << QStringList{"370d0a"};
    QTest::newRow("both kinds") << QByteArray(R"({"Hex": "31", "Text": "1"})") << QStringList{};
    QTest::newRow("odd hex") << QByteArray(R"({"Hex": "313"})") << QStringList{};
    QTest::newRow("split at the end") << QByteArray(R"({"Hex": "3132", "Split": [2]})") << QStringList{};
    QTest::newRow("split not rising") << QByteArray(R"({"Hex": "313233", "Split": [2, 1]})") << QStringList{};
    QTest::newRow("pause too long") << QByteArray(R"({"Hex": "31", "PauseMs": 10001})") << QStringList{};
    QTest::newRow("nothing") << QByteArray(R"({"Text": "", "Terminator": ""})") << QStringList{};
}

void TstScannerSerial::standInCommands()
{
    QFETCH(QByteArray, command);
    QFETCH(QStringList, pieces);
    ScanBytes scan;
    QString error;
    const bool ok = scanBytesFromCommand(QJsonDocument::fromJson(command).object(), &scan, &error);
    QCOMPARE(ok, !pieces.isEmpty());
    if (!ok) {
        QVERIFY(!error.isEmpty());
        // Refused on the wire too, and nothing is written.
        QJsonObject c = QJsonDocument::fromJson(command).object();
        c.insert("Command", "send");
        QCOMPARE(standIn->command(c).value("Status").toString(), QStringLiteral("ERR"));
        return;
    }
    QStringList hex;
    for (const QByteArray& p : scan.pieces)
        hex << QString::fromLatin1(p.toHex());
    QCOMPARE(hex, pieces);
}

void TstScannerSerial::readsBecomeScans_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QList<int>>("split"); // where a later read starts
    QTest::addColumn<QStringList>("expected");

    const QList<int> oneRead;
    QTest::newRow("CR LF in one read") << "31 32 33 0D 0A" << oneRead << QStringList{"goods:123"};
    QTest::newRow("two LF scans in one read")
        << "31 32 33 0A 34 35 36 0A" << oneRead << QStringList{"goods:123", "goods:456"};
    QTest::newRow("two CR scans in one read")
        << "31 32 33 0D 34 35 36 0D" << oneRead << QStringList{"goods:123", "goods:456"};
    QTest::newRow("CR scan then LF scan")
        << "31 32 33 0D 34 35 36 0A" << oneRead << QStringList{"goods:123", "goods:456"};
    QTest::newRow("remainder waits for its end")
        << "31 32 33 0A 34 35 36 0A" << QList<int>{6} << QStringList{"goods:123", "goods:456"};
    QTest::newRow("scan cut in three reads") << "34 38 31 30 0D" << QList<int>{1, 3} << QStringList{"goods:4810"};
    QTest::newRow("UTF-8 character cut across reads")
        << "D0 81 D0 BB D0 BA D0 B0 2D 30 31 0D 0A" << QList<int>{1, 4} << QStringList{"goods:Ёлка-01"};
    // The line ends are found in the bytes, before decoding: a broken UTF-8
    // sequence at the end of a read does not swallow the terminator that
    // starts the next read.
    QTest::newRow("broken UTF-8 before a terminator in the next read")
        << "31 32 33 CF 0A 34 35 36 0A" << QList<int>{4} << QStringList{"goods:123\uFFFD", "goods:456"};
    QTest::newRow("broken UTF-8 before a CR in the next read")
        << "31 32 33 CF 0D 34 35 36 0D" << QList<int>{4} << QStringList{"goods:123\uFFFD", "goods:456"};
    QTest::newRow("CR LF cut between reads")
        << "31 32 33 0D 0A 34 35 36 0D 0A" << QList<int>{4} << QStringList{"goods:123", "goods:456"};
    QTest::newRow("leading terminator") << "0A 31 32 33 0A" << oneRead << QStringList{"goods:123"};
    QTest::newRow("empty lines") << "0D 0A 20 0D 0A 37 0D 0A" << oneRead << QStringList{"goods:7"};
    QTest::newRow("blanks trimmed") << "20 31 32 33 09 0D" << oneRead << QStringList{"goods:123"};
    QTest::newRow("13 digits") << "39 39 30 30 30 30 30 30 30 30 30 31 37 0D" << oneRead
                               << QStringList{"goods:9900000000017"};
    QTest::newRow("over 300 unterminated characters are dropped")
        << QString::fromLatin1(QByteArray(301, 'x').toHex(' ')) + " 31 32 33 0A" << QList<int>{301}
        << QStringList{"goods:123"};
}

void TstScannerSerial::readsBecomeScans()
{
    QFETCH(QString, hex);
    QFETCH(QList<int>, split);
    QFETCH(QStringList, expected);
    QVERIFY(startScanner());
    LogCapture log;

    // The pause between pieces is far longer than the test's polling, so
    // each piece is a read of its own.
    const QJsonObject reply =
        send({{"Command", "send"}, {"Hex", hex}, {"Split", offsets(split)}, {"PauseMs", split.isEmpty() ? 0 : 120}});
    QCOMPARE(reply.value("Status").toString(), QStringLiteral("OK"));
    QCOMPARE(reply.value("Pieces").toInt(), int(split.size()) + 1);
    waitForScans(int(expected.size()));
    QCOMPARE(receiver->got, expected);
    for (const QString& scan : expected)
        QVERIFY(log.contains(QStringLiteral("Scanner COMM received ") + scan.mid(6)));
}

void TstScannerSerial::pollRunningInsideARouteKeepsOrder()
{
    // The goods search waits for the data store in a nested event loop, so
    // the poll timer can fire while the first scan of a read is routed.
    QVERIFY(startScanner());
    Scaner* s = scaner.get();
    receiver->duringFirstGoods = [s] { s->pollSerialPort(); };
    QCOMPARE(send({{"Command", "send"}, {"Hex", "31 32 33 0A 34 35 36 0A 37 0A"}}, false).value("Status"),
             QStringLiteral("OK"));
    QTRY_VERIFY(scaner->isSerialPortOpen());
    waitForScans(3);
    QCOMPARE(receiver->got, (QStringList{"goods:123", "goods:456", "goods:7"}));
}

void TstScannerSerial::timerPollsThePort()
{
    QVERIFY(startScanner());
    QCOMPARE(send({{"Command", "send"}, {"Text", "4810000010017"}, {"Terminator", "\r"}}, false).value("Status"),
             QStringLiteral("OK"));
    QTRY_COMPARE_WITH_TIMEOUT(receiver->got, QStringList{"goods:4810000010017"}, 3000);
}

void TstScannerSerial::lostPortIsReopened()
{
    QVERIFY(startScanner());
    LogCapture log;
    // Half a scan, then the scanner is unplugged.
    QCOMPARE(send({{"Command", "send"}, {"Hex", "31 32"}}).value("Status"), QStringLiteral("OK"));
    QCOMPARE(send({{"Command", "unplug"}}).value("Status"), QStringLiteral("OK"));
    QVERIFY(!QFileInfo::exists(standIn->ptyPath()));
    QTRY_VERIFY_WITH_TIMEOUT(!scaner->isSerialPortOpen(), 3000);
    QVERIFY(log.contains("Serial port scanner resource error - try close"));

    scaner->pollSerialPort();
    QVERIFY(log.contains("Serial port scanner - try reopen"));
    QVERIFY(log.contains("Serial port scanner - unable open port"));
    QVERIFY(!scaner->isSerialPortOpen());

    // Scans from the other sources go on meanwhile.
    scaner->routeEvent(QStringLiteral("4810000010093"));

    QCOMPARE(send({{"Command", "plug"}}, false).value("Status"), QStringLiteral("OK"));
    scaner->pollSerialPort();
    QVERIFY(log.contains("Serial port scanner - sucess reopened port"));
    QVERIFY(scaner->isSerialPortOpen());

    QCOMPARE(send({{"Command", "send"}, {"Hex", "33 0D 37 38 39 0D"}}).value("Status"), QStringLiteral("OK"));
    waitForScans(3);
    // The half scan from before the loss is not glued to the next one.
    QCOMPARE(receiver->got, (QStringList{"goods:4810000010093", "goods:3", "goods:789"}));
}

void TstScannerSerial::onCloseClosesThePort()
{
    QVERIFY(startScanner());
    scaner->onClose();
    QVERIFY(!scaner->isSerialPortOpen());
    QTest::qWait(Scaner::serialPollMs + 100);
    QVERIFY(!scaner->isSerialPortOpen()); // no poll reopens it
}

QTEST_GUILESS_MAIN(TstScannerSerial)
#include "tst_scanner_serial.moc"
