// The scanner's routing from scan text (and configured rules) to the one
// receiver that gets it, the rules section, the module's names and debug
// lines, and the drop file.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "LogCapture.h"
#include "OrvelPatterns.h"
#include "RouterConnector.h"
#include "ScanReceiver.h"
#include "Scaner.h"
#include "TestSupport.h"

namespace {

// Turns a row's JSON text into the section given to Scaner::init. Text that is no JSON object
// aborts the whole run, so a typo in a fixture can't pass for a section the scanner refused.
QJsonObject section(const QByteArray& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        qFatal("bad fixture: %s", json.constData());
    return doc.object();
}

// A request-to-pay link of the given length.
QString payLink(int length)
{
    // Padded with sevens up to the asked length. A length below that of the fixed part has no
    // effect, and the link then comes back longer than asked.
    QString link = QStringLiteral("https://") + payLinkHost() + QStringLiteral("/pay/rtpraschet?id=");
    while (link.size() < length)
        link.append(QLatin1Char('7'));
    return link;
}

// Lower case on purpose: one row sends it through toUpper to show that the pattern takes both
// cases.
const QString kUuid = QStringLiteral("6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b");
// "01", a 14-digit GTIN, "21" and 13 more characters.
const QString kGs1 = QStringLiteral("0104810000010291") + QStringLiteral("21") + QStringLiteral("AbC1234567890");

} // namespace

class TstScannerRouting : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void routesByShape_data();
    void routesByShape();
    void rulesSection_data();
    void rulesSection();
    void rulesAreLoggedAndBadOnesSkipped();
    void portFailsInit();
    void namesAndDebugLines();

    void dropFileRoutedOnceAndDeleted();
    void dropFileWhileBusyIsDeleted();
    void unreadableDropFileKeptAndRetried();
    void dropFileNotRoutedAgainFromNestedTick();
};

// Qt Test calls this before each test function and before each row of a table, so every one of
// them begins with its own reset home.
void TstScannerRouting::init()
{
    TestSupport::resetHome();
}

void TstScannerRouting::routesByShape_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("markTaken");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("scan");
    // The full list of "kind:text" entries in arrival order. An extra, missing or swapped signal
    // therefore fails the row.
    QTest::addColumn<QStringList>("expected");

    const QByteArray none = "{}";
    // The raw literal keeps both backslashes and JSON turns them into one, so the expression is
    // 99\d{11}: 13 digits beginning with 99. The Mark rule would fit any 13 digits, which makes it
    // visible if it were ever used.
    const QByteArray rules = R"({"Rules": [
        {"Type": "PredCheck", "Regex": "99\\d{11}", "Comment": "pre-checks"},
        {"Type": "User", "Regex": "USR[0-9]+", "Comment": "cashier cards"},
        {"Type": "Mark", "Regex": "[0-9]{13}", "Comment": "never consulted"}]})";
    // Fits the same 16 digits that the built-in pattern takes for a mark, so the two compete for
    // one scan.
    const QByteArray goods16 = R"({"Rules": [{"Type": "Goods", "Regex": "[0-9]{16}", "Comment": "codes"}]})";
    // Both expressions fit 9900000000017, and the PredCheck rule is listed first. Goods still
    // wins, so the rule's type decides and not its place in the array.
    const QByteArray bothMatch = R"({"Rules": [
        {"Type": "PredCheck", "Regex": "99.*", "Comment": ""},
        {"Type": "Goods", "Regex": "9.*", "Comment": ""}]})";

    QTest::newRow("EAN-13, no rule") << none << false << false << "4810000010017" << QStringList{"goods:4810000010017"};
    // The receiver answers that it did not take the mark, and the scan ends there. A GS1 code in
    // the same situation goes on to goods.
    QTest::newRow("UUID mark, not taken: never goods")
        << none << false << false << kUuid << QStringList{"mark:" + kUuid};
    QTest::newRow("UUID mark upper case")
        << none << true << false << kUuid.toUpper() << QStringList{"mark:" + kUuid.toUpper()};
    // An all-digit code of this length goes to the mark receiver, and like a UUID it is not
    // offered to goods after a refusal.
    QTest::newRow("16 digits are a mark")
        << none << false << false << "1234567890123456" << QStringList{"mark:1234567890123456"};
    QTest::newRow("Goods rule ahead of the mark pattern")
        << goods16 << false << false << "1234567890123456" << QStringList{"goods:1234567890123456"};
    QTest::newRow("GS1 mark taken") << none << true << false << kGs1 << QStringList{"mark:" + kGs1};
    // Two entries for one scan: the mark receiver is asked first, and only its refusal sends the
    // code on to goods. In the row above it was taken, so goods got nothing.
    QTest::newRow("GS1 mark refused goes to goods")
        << none << false << false << kGs1 << QStringList{"mark:" + kGs1, "goods:" + kGs1};
    // Long enough and starting with 01, but 22 stands at offset 16 where 21 is needed. The mark
    // receiver is not even asked, though it would have accepted.
    QTest::newRow("20 chars from 01 without 21 at 16")
        << none << true << false << "01048100000102912200" << QStringList{"goods:01048100000102912200"};
    // 01 at the start and 21 at offset 16 are not enough: 19 characters are too few, while the 31
    // of kGs1 pass.
    QTest::newRow("19 chars with the GS1 shape")
        << none << true << false << "0104810000010291210" << QStringList{"goods:0104810000010291210"};
    // This row and the next fix the limit: 81 characters make a pay link, and the same link with
    // 80 is treated as goods.
    QTest::newRow("pay link of 81") << none << false << false << payLink(81) << QStringList{"rtp:" + payLink(81)};
    QTest::newRow("pay link of 80 is goods")
        << none << false << false << payLink(80) << QStringList{"goods:" + payLink(80)};
    QTest::newRow("pre-check rule") << rules << false << false << "9900000000017"
                                    << QStringList{"predcheck:9900000000017"};
    // One digit more than the rule allows. Its first 13 characters fit, so a search inside the
    // text would wrongly give a pre-check.
    QTest::newRow("rule must match the whole scan")
        << rules << false << false << "99000000000171" << QStringList{"goods:99000000000171"};
    QTest::newRow("user rule") << rules << false << false << "USR042" << QStringList{"user:USR042"};
    QTest::newRow("rules are case-sensitive") << rules << false << false << "usr042" << QStringList{"goods:usr042"};
    // The Mark rule fits these 13 digits and the receiver would take a mark, yet the scan goes to
    // goods. Marks are recognised by the built-in patterns alone.
    QTest::newRow("Mark rules play no part")
        << rules << true << false << "4810000010017" << QStringList{"goods:4810000010017"};
    QTest::newRow("Goods rules before PredCheck rules")
        << bothMatch << false << false << "9900000000017" << QStringList{"goods:9900000000017"};
    // A busy environment loses the scan: no receiver gets it, and the mark receiver is not asked
    // although it would accept.
    QTest::newRow("busy environment drops a mark") << none << true << true << kUuid << QStringList{};
    QTest::newRow("busy environment drops a rule match") << rules << false << true << "9900000000017" << QStringList{};
    // An empty scan is not dropped here. It reaches the goods receiver with empty text.
    QTest::newRow("empty scan") << none << false << false << "" << QStringList{"goods:"};
    // Every source's scan is trimmed before any rule or pattern is tried
    // ('$' of the built-in patterns also matches before a final newline).
    QTest::newRow("16 digits and a line feed: the mark without it") << none << false << false << "1234567890123456\n"
                                                                    << QStringList{"mark:1234567890123456"};
    QTest::newRow("UUID in blanks and CR LF") << none << false << false << " " + kUuid + "\r\n"
                                              << QStringList{"mark:" + kUuid};
    QTest::newRow("rule matches the trimmed scan") << rules << false << false << "9900000000017\n"
                                                   << QStringList{"predcheck:9900000000017"};
    QTest::newRow("goods without the line feed") << none << false << false << "4810000010017\r\n"
                                                 << QStringList{"goods:4810000010017"};
    // Trimming leaves nothing, so this ends like the empty scan above.
    QTest::newRow("a line feed alone is an empty scan") << none << false << false << "\n" << QStringList{"goods:"};
}

void TstScannerRouting::routesByShape()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, markTaken);
    QFETCH(bool, busy);
    QFETCH(QString, scan);
    QFETCH(QStringList, expected);

    Scaner scaner;
    // No section in the table names a port, so init only loads the rules and opens no device.
    QVERIFY2(scaner.init(section(config)), qPrintable(scaner.errorString()));
    // Declared after the scanner it listens to, so it is destroyed first.
    ScanReceiver receiver(scaner);
    receiver.markTaken = markTaken;
    receiver.busy = busy;
    // Starts after init, which keeps the lines about loading rules out of the checks below.
    LogCapture log;

    scaner.routeEvent(scan);

    QCOMPARE(receiver.got, expected);
    if (busy) {
        QVERIFY(log.contains("Scanner route event interrupt by Environment busy"));
        // The emit line must be missing too: the busy question comes before any routing.
        QVERIFY(!log.contains("scaner emit ["));
    } else {
        // The log shows the trimmed text, the same that the receivers get.
        QVERIFY(log.contains(QStringLiteral("scaner emit [") + scan.trimmed() + QStringLiteral("]")));
    }
}

void TstScannerRouting::rulesSection_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("ok");

    QTest::newRow("absent") << QByteArray("{}") << true;
    QTest::newRow("empty array") << QByteArray(R"({"Rules": []})") << true;
    QTest::newRow("object") << QByteArray(R"({"Rules": {"Type": "Goods", "Regex": "1"}})") << false;
    // A key holding null counts as present with the wrong type, unlike an absent key, which is
    // fine.
    QTest::newRow("null") << QByteArray(R"({"Rules": null})") << false;
    // The text looks like an array but is a JSON string, and it is not parsed a second time.
    QTest::newRow("text") << QByteArray(R"({"Rules": "[]"})") << false;
    QTest::newRow("number") << QByteArray(R"({"Rules": 1})") << false;
}

void TstScannerRouting::rulesSection()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, ok);

    Scaner scaner;
    QCOMPARE(scaner.init(section(config)), ok);
    // After a successful init the error text must be empty.
    QCOMPARE(scaner.errorString(), ok ? QString() : QStringLiteral("Неверный формат секции Rules"));
    if (ok) {
        // No rules: a pre-check barcode goes to the goods search.
        ScanReceiver receiver(scaner);
        scaner.routeEvent(QStringLiteral("9900000000017"));
        QCOMPARE(receiver.got, QStringList{"goods:9900000000017"});
    }
}

void TstScannerRouting::rulesAreLoggedAndBadOnesSkipped()
{
    // Seven of the nine entries are unusable: a number, an object without keys, an empty type, an
    // empty expression, an unknown type, a type in the wrong case and an expression that does not
    // compile. Only the 4+ and 5+ rules remain.
    const QByteArray config = R"({"Rules": [
        7, {}, {"Type": "", "Regex": "1"}, {"Type": "Goods", "Regex": ""},
        {"Type": "Something", "Regex": "1+"},
        {"Type": "goods", "Regex": "2+"},
        {"Type": "PredCheck", "Regex": "(3+", "Comment": "broken"},
        {"Type": "PredCheck", "Regex": "4+", "Comment": "fours"},
        {"Type": "Mark", "Regex": "5+"}]})";
    LogCapture log;
    Scaner scaner;
    // A bad entry costs only itself and init still succeeds, while a Rules value that is no array
    // makes init fail.
    QVERIFY(scaner.init(section(config)));

    QVERIFY(log.contains("Comm scanner port not defined, skip initialization."));
    // Counts the rules kept, so a bad entry that slipped in would raise the number above 2.
    QCOMPARE(log.matching("Found ").size(), 2);
    QVERIFY(log.contains("Found PredCheck rule [4+] fours"));
    // The Mark rule is loaded and logged although routing doesn't use it, which is why 555 goes to
    // goods below. Without a Comment the text after the bracket is empty.
    QVERIFY(log.contains("Found Mark rule [5+] "));
    QVERIFY(log.contains("Skip PredCheck rule [(3+]"));

    ScanReceiver receiver(scaner);
    for (const char* scan : {"111", "222", "333", "444", "555"})
        scaner.routeEvent(QString::fromLatin1(scan));
    // 333 reaches goods because its broken rule was skipped, and 444 shows that the entries after
    // a broken one are still read.
    QCOMPARE(receiver.got, (QStringList{"goods:111", "goods:222", "goods:333", "predcheck:444", "goods:555"}));
}

void TstScannerRouting::portFailsInit()
{
    const QString port = TestSupport::testHome() + QStringLiteral("/no-such-port");
    LogCapture log;
    Scaner scaner;
    // Both parts are wrong: the port does not exist and Rules is an object. The error reported
    // shows which is handled first.
    QVERIFY(!scaner.init(QJsonObject{{"Port", port}, {"Rules", QJsonObject{}}}));
    // The port's failure is reported, not the rules that were never read.
    QCOMPARE(scaner.errorString(), QStringLiteral("Ошибка открытия COM порта сканера штрихкодов ") + port);
    // The section gives no speed, so the default of 9600 appears.
    QVERIFY(log.contains(QStringLiteral("Init with port [%1] baudrate [9600]").arg(port)));
    QVERIFY(log.contains(QStringLiteral("Open port ") + port + QStringLiteral(" error ")));
    QVERIFY(!scaner.isSerialPortOpen());
}

void TstScannerRouting::namesAndDebugLines()
{
    Scaner scaner;
    QCOMPARE(scaner.getPluginName(), QStringLiteral("plgScaner"));
    QVERIFY(!scaner.isSoftwareModule());
    QVERIFY(qobject_cast<ModuleScaner*>(&scaner));
    // qt_metacast looks the class up by name through the inheritance chain and returns null when
    // it isn't there, so both names have to stay as they are.
    QVERIFY(scaner.qt_metacast("Module"));
    QVERIFY(scaner.qt_metacast("ModuleScaner"));

    LogCapture log;
    // Locked and unlocked again before the scan below, so the routing check runs on an unlocked
    // scanner.
    scaner.setLocked(true);
    QVERIFY(scaner.isLocked());
    scaner.setLocked(false);
    QVERIFY(log.contains("plgScaner setLocked true"));
    QVERIFY(log.contains("plgScaner setLocked false"));

    QObject context;
    // Keeps a pointer to context, which is declared first and therefore outlives it.
    RouterConnector router(&context);
    QCOMPARE(router.context(), &context);
    connect(&scaner, &ModuleScaner::scanerEventGoods, &router, &RouterConnector::scanerEvent);
    scaner.routeEvent(QStringLiteral("4810000010017"));
    router.slotTest();
    QVERIFY(log.contains("%% Scanner Event received to debug slot: 4810000010017"));
    QVERIFY(log.contains("%% slotTest received debug signal"));

    scaner.onClose();
    QVERIFY(log.contains("onClose"));
}

void TstScannerRouting::dropFileRoutedOnceAndDeleted()
{
    const QString path = Scaner::barcodeFilePath();
    // Pins the folder and file name, since another program writes the file there. Separators are
    // normalised first because the path may come in the platform's own form.
    QCOMPARE(QDir::fromNativeSeparators(path),
             QDir(TestSupport::machineDataDir()).filePath(QStringLiteral(".OrvelFront/barcode.bin")));
    // The bytes are "12345" and a line feed.
    QVERIFY(TestSupport::writeFile(path, QByteArray::fromHex("31323334350a")));

    Scaner scaner;
    QVERIFY(scaner.init(QJsonObject()));
    ScanReceiver receiver(scaner);
    LogCapture log;
    // The test calls the check itself. No event loop runs here, so a timer can't get in between
    // and take the file first.
    scaner.checkBarcodeFile();
    // The whole content, trimmed like every scan: the line feed the writing
    // program ended it with is no part of the code.
    QCOMPARE(receiver.got, QStringList{"goods:12345"});
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(log.contains(QStringLiteral("Perform scanner data from file ") + path));

    // The file is gone, so a second check adds no scan and the count stays at 1.
    scaner.checkBarcodeFile();
    QCOMPARE(receiver.got.size(), 1);

    // An empty file is an empty scan.
    QVERIFY(TestSupport::writeFile(path, QByteArray()));
    scaner.checkBarcodeFile();
    QCOMPARE(receiver.got, (QStringList{"goods:12345", "goods:"}));

    // 16 digits and a line feed are a marking code, without the line feed.
    QVERIFY(TestSupport::writeFile(path, "1234567890123456\n"));
    scaner.checkBarcodeFile();
    QCOMPARE(receiver.got.last(), QStringLiteral("mark:1234567890123456"));
}

// Deleting the file although nobody got the scan keeps an old code from turning up later, when the
// environment is free again.
void TstScannerRouting::dropFileWhileBusyIsDeleted()
{
    const QString path = Scaner::barcodeFilePath();
    QVERIFY(TestSupport::writeFile(path, "4810000010017"));
    Scaner scaner;
    ScanReceiver receiver(scaner);
    receiver.busy = true;
    LogCapture log;
    scaner.checkBarcodeFile();
    QVERIFY(receiver.got.isEmpty());
    QVERIFY(log.contains("Scanner route event interrupt by Environment busy"));
    QVERIFY(!QFileInfo::exists(path));
}

void TstScannerRouting::unreadableDropFileKeptAndRetried()
{
    // A folder in place of the file cannot be opened for reading, whoever
    // runs the test.
    const QString path = Scaner::barcodeFilePath();
    // Creates a folder under the file's own name, together with its parent folders.
    QVERIFY(QDir().mkpath(path));
    Scaner scaner;
    ScanReceiver receiver(scaner);
    LogCapture log;
    scaner.checkBarcodeFile();
    scaner.checkBarcodeFile();
    QVERIFY(receiver.got.isEmpty());
    // One critical line for each of the two checks: the failure is reported every time, and the
    // second check did try again.
    QCOMPARE(log.criticalLines().size(), 2);
    QVERIFY(QFileInfo(path).isDir());

    // The folder has to go before a file of the same name can be written.
    QVERIFY(QDir(path).removeRecursively());
    QVERIFY(TestSupport::writeFile(path, "4810000010093"));
    // The same scanner object picks the file up, so earlier failures don't stop later checks.
    scaner.checkBarcodeFile();
    QCOMPARE(receiver.got, QStringList{"goods:4810000010093"});
    QVERIFY(!QFileInfo::exists(path));
}

void TstScannerRouting::dropFileNotRoutedAgainFromNestedTick()
{
    // The goods search waits for the data store in a nested event loop, so
    // the file timer can fire again while the scan is still being routed.
    const QString path = Scaner::barcodeFilePath();
    QVERIFY(TestSupport::writeFile(path, "4810000010017"));
    Scaner scaner;
    ScanReceiver receiver(scaner);
    // Runs a second check from inside the goods slot, at a point where the first check has not
    // returned. The receiver clears this callback before calling it, so the nesting goes one level
    // deep and can't repeat.
    receiver.duringFirstGoods = [&scaner] { scaner.checkBarcodeFile(); };
    scaner.checkBarcodeFile();
    // A single entry shows that the inner check found nothing to route. Two entries would mean the
    // same goods scanned twice.
    QCOMPARE(receiver.got, QStringList{"goods:4810000010017"});
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_GUILESS_MAIN(TstScannerRouting)
#include "tst_scanner_routing.moc"
