// The scales drivers without a device: the Massa-K reply decoder as a table
// of byte strings, and the configuration rules of both drivers.
#include <QtTest>

#include <memory>

#include "LogCapture.h"
#include "ScalesMassaK.h"
#include "ScalesMertech.h"

namespace {

// A path with no device behind it. A driver given this port gets through its parameter checks and
// then fails at the open step, so the rows can tell a refused configuration from a port that won't
// open.
const QString MissingPort = QStringLiteral("/nonexistent/ttyScales");

} // namespace

// Qt Test pairs each slot with its _data twin by name and runs it once per row of the twin's
// table. Renaming one of a pair cuts the test off from its rows. moduleIdentity has no table and
// runs once.
class ScalesUnitsTest : public QObject
{
    Q_OBJECT

private slots:
    void massakDecode_data();
    void massakDecode();
    void massakNewestReply_data();
    void massakNewestReply();
    void configuration_data();
    void configuration();
    void moduleIdentity();
};

void ScalesUnitsTest::massakDecode_data()
{
    // Column names and types must match the QFETCH lines in massakDecode, and each row streams its
    // values in this order.
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<double>("netto");
    QTest::addColumn<double>("tara");
    QTest::addColumn<QString>("failure");

    const QString ok;
    // The weight is four little-endian bytes from offset 6: D2 04 00 00 is 1234. The division byte
    // at offset 10 is 01, which means thousandths, so the result is 1.234. The byte at offset 11
    // is 01, a stable weight.
    QTest::newRow("100 grams, 19 bytes") << 100 << QByteArray::fromHex("F855CE100024D20400000101000000000000 00")
                                         << true << 1.234 << 0.0 << ok;
    // The weight is signed: FFFFFFFF is -1, and division 2 means hundredths, which gives -0.01.
    // Read as unsigned it would be a huge positive weight.
    QTest::newRow("100 all ones, division 2")
        << 100 << QByteArray::fromHex("F855CE100024FFFFFFFF0201000000000000") << true << -0.01 << 0.0 << ok;
    QTest::newRow("100 division 4 unscaled")
        << 100 << QByteArray::fromHex("F855CE100024D20400000401000000000000") << true << 1234.0 << 0.0 << ok;
    // 3A 30 00 00 is 12346. Division 0 means ten-thousandths, so the raw value is 1.2346, and the
    // result is rounded to three decimals as 1.235.
    QTest::newRow("100 division 0 rounds half up")
        << 100 << QByteArray::fromHex("F855CE1000243A3000000001000000000000") << true << 1.235 << 0.0 << ok;
    // The tare is four little-endian bytes from offset 14 and has no division of its own. Here
    // 1000 and 50 are both divided by 100, giving 10.0 and 0.5.
    QTest::newRow("100 tare with the weight's division")
        << 100 << QByteArray::fromHex("F855CE100024E80300000201000032000000") << true << 10.0 << 0.5 << ok;
    // The same reply cut by one byte. The last tare byte is missing, so the tare is given as 0
    // instead of being built from three bytes, and the weight still counts.
    QTest::newRow("100 17 bytes carry no tare")
        << 100 << QByteArray::fromHex("F855CE100024E803000002010000320000") << true << 10.0 << 0.0 << ok;
    // Only the byte at offset 11 differs from a good reply. An unstable weight is a failure, and
    // 1234 is not passed on: both values come back as 0.
    QTest::newRow("100 not stable") << 100 << QByteArray::fromHex("F855CE100024D20400000100000000000000") << false
                                    << 0.0 << 0.0 << "readAnswer not stable";
    // Protocol 100 expects 24 (hex) at offset 5, while protocol 1 expects 10. The failure text is
    // compared letter by letter, so its spelling here has to follow the decoder's.
    QTest::newRow("100 answer code 10") << 100 << QByteArray::fromHex("F855CE100010D20400000101000000000000") << false
                                        << 0.0 << 0.0 << "readAnswer incorrect answe pos 5r";
    QTest::newRow("100 15 bytes") << 100 << QByteArray::fromHex("F855CE100024D20400000101000000") << false << 0.0 << 0.0
                                  << "readAnswer too short (2)";
    // The shortest reply accepted for protocol 1. It ends before the tare's offsets, so the tare
    // is 0. One byte less is refused two rows below.
    QTest::newRow("1 14 bytes") << 1 << QByteArray::fromHex("F855CE070010D2040000010100 00") << true << 1.234 << 0.0
                                << ok;
    QTest::newRow("1 answer code 24") << 1 << QByteArray::fromHex("F855CE070024D20400000101000000") << false << 0.0
                                      << 0.0 << "readAnswer incorrect answer pos 5";
    QTest::newRow("1 13 bytes") << 1 << QByteArray::fromHex("F855CE070010D20400000101 00") << false << 0.0 << 0.0
                                << "readAnswer too short (2)";
    // Seven bytes with a correct header. This length failure has its own text, without the "(2)"
    // that the per-protocol length check adds.
    QTest::newRow("header too short") << 100 << QByteArray::fromHex("F855CE10002400") << false << 0.0 << 0.0
                                      << "readAnswer too short";
    // A good reply shifted by one stray byte. The decoder expects F8 55 CE at offset 0 and does
    // not search for it further on.
    QTest::newRow("wrong header") << 100 << QByteArray::fromHex("00F855CE100024D20400000101000000000000") << false
                                  << 0.0 << 0.0 << "readAnswer malformed header";
}

void ScalesUnitsTest::massakDecode()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, reply);
    QFETCH(bool, ready);
    QFETCH(double, netto);
    QFETCH(double, tara);
    QFETCH(QString, failure);

    // Starting from -1, a value no row expects, shows that decodeAnswer writes both results even
    // when it fails: the failing rows expect 0.0.
    double gotNetto = -1;
    double gotTara = -1;
    QString gotFailure;
    QCOMPARE(ScalesMassaK::decodeAnswer(reply, protocol, gotNetto, gotTara, gotFailure), ready);
    QCOMPARE(gotNetto, netto);
    QCOMPARE(gotTara, tara);
    QCOMPARE(gotFailure, failure);
}

// Where the reply to the running request starts when more than one reply
// waits (an abandoned request's reply came late).
void ScalesUnitsTest::massakNewestReply_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("start");
    // The two bytes after the header hold a little-endian length, 0D or 13 here. It counts from
    // the answer code and leaves out the two closing bytes, so the whole reply takes 3 + 2 + 13 +
    // 2 = 20 bytes.
    const QByteArray reply1 = QByteArray::fromHex("F855CE0D0024E80300000101000000000000ABCD");
    const QByteArray reply2 = QByteArray::fromHex("F855CE0D0024D00700000101000000000000ABCD");
    // A shorter reply with length 2, which takes 3 + 2 + 2 + 2 = 9 bytes. The next reply therefore
    // starts at 9, and a fixed step of 20 would miss it.
    const QByteArray overload = QByteArray::fromHex("F855CE02002808ABCD");
    QTest::newRow("one reply") << reply1 << 0;
    QTest::newRow("two replies") << reply1 + reply2 << 20;
    QTest::newRow("three replies") << reply1 + reply2 + reply1 << 40;
    QTest::newRow("error reply, then a weight") << overload + reply2 << 9;
    // The last reply counts as the newest even when only 12 of its 20 bytes are there. Falling
    // back to offset 0 would give the abandoned request's weight as the answer.
    QTest::newRow("the newer reply still arriving") << reply1 + reply2.left(12) << 20;
    // F8 55 CE also appears at offset 6 as part of the weight. Replies have to be stepped over by
    // their length, because a plain search for the last header would return 6.
    QTest::newRow("header bytes inside the weight")
        << QByteArray::fromHex("F855CE0D0024F855CE000101000000000000ABCD") << 0;
    // With no header at offset 0 there is nothing to step over, so the start stays 0 although two
    // whole replies follow. decodeAnswer then refuses such bytes for their header.
    QTest::newRow("stray bytes first") << QByteArray::fromHex("00") + reply1 + reply2 << 0;
    QTest::newRow("nothing") << QByteArray() << 0;
}

void ScalesUnitsTest::massakNewestReply()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, start);
    QCOMPARE(int(ScalesMassaK::newestReplyStart(bytes)), start);
}

void ScalesUnitsTest::configuration_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QJsonObject>("section");
    // What init returns and what isInitialized reports are separate columns because they differ:
    // an empty section gives true and false, a port that won't open gives false and true.
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("logLines");

    // Stops after "error " because the rest of the line is not fixed by this test.
    const QString openError = QStringLiteral("Open port ") + MissingPort + QStringLiteral(" error ");

    QTest::newRow("massak empty") << "massak" << QJsonObject() << true << false << QString()
                                  << QStringList{"Skip configuration"};
    // The port is given, so the protocol number alone causes the refusal. The other rows show 1
    // and 100 passing this check.
    QTest::newRow("massak protocol 2") << "massak" << QJsonObject{{"Protocol", 2}, {"Port", MissingPort}} << false
                                       << false << "Весы МассаК: неверно указан номер протокола весов."
                                       << QStringList{"Scale protocol value is: 2", "Wrong Scale protocol value"};
    QTest::newRow("massak no port") << "massak" << QJsonObject{{"Protocol", 1}} << false << false
                                    << "Весы МассаК: неверно указаны параметры COM порта"
                                    << QStringList{"Scale protocol value is: 1", "Wrong configuration"};
    // Without a Protocol key the driver uses 100, as the log line shows. A speed of 0 is refused
    // like a missing port, and the default speed does not replace it.
    QTest::newRow("massak speed 0") << "massak" << QJsonObject{{"Port", MissingPort}, {"Baudrate", 0}} << false << false
                                    << "Весы МассаК: неверно указаны параметры COM порта"
                                    << QStringList{"Scale protocol value is: 100", "Wrong configuration"};
    // The settings are complete, so the driver counts as initialized although init fails on
    // opening. The log shows the default speed of 57600.
    QTest::newRow("massak port missing") << "massak" << QJsonObject{{"Port", MissingPort}} << false << true
                                         << "Ошибка открытия порта " + MissingPort
                                         << QStringList{"Scale protocol value is: 100",
                                                        "Init with port [" + MissingPort + "] baudrate [57600]",
                                                        openError};

    QTest::newRow("mertech empty") << "mertech" << QJsonObject() << true << false << QString()
                                   << QStringList{"Skip configuration"};
    QTest::newRow("mertech no port") << "mertech" << QJsonObject{{"Baudrate", 9600}} << false << false
                                     << "Неверная конфигурация плагина" << QStringList{"Wrong configuration"};
    QTest::newRow("mertech speed 0") << "mertech" << QJsonObject{{"Port", MissingPort}, {"Baudrate", 0}} << false
                                     << false << "Неверная конфигурация плагина" << QStringList{"Wrong configuration"};
    // Same outcome as for the other driver, but the default speed here is 4800 and no protocol
    // line is expected.
    QTest::newRow("mertech port missing")
        << "mertech" << QJsonObject{{"Port", MissingPort}} << false << true << "Ошибка открытия порта " + MissingPort
        << QStringList{"Init with port [" + MissingPort + "] baudrate [4800]", openError};
}

void ScalesUnitsTest::configuration()
{
    QFETCH(QString, driver);
    QFETCH(QJsonObject, section);
    QFETCH(bool, result);
    QFETCH(bool, configured);
    QFETCH(QString, error);
    QFETCH(QStringList, logLines);

    // Created before the driver so that what init logs is captured.
    LogCapture logs;
    std::unique_ptr<ScalesSerialDriver> scales;
    if (driver == QLatin1String("massak"))
        scales = std::make_unique<ScalesMassaK>();
    else
        scales = std::make_unique<ScalesMertech>();
    QCOMPARE(scales->init(section), result);
    // As the QML asks it.
    bool initialized = !configured;
    // A direct connection runs the method before invokeMethod returns, which the return argument
    // needs. Because initialized starts as the opposite of the expected value, a call that wrote
    // nothing would fail the next comparison.
    QVERIFY(QMetaObject::invokeMethod(scales.get(), "isInitialized", Qt::DirectConnection,
                                      Q_RETURN_ARG(bool, initialized)));
    QCOMPARE(initialized, configured);
    // Holds for every row, since none names a port that can be opened.
    QVERIFY(!scales->isPortOpened());
    QCOMPARE(scales->errorString(), error);
    // Each expected line must be present. Their order and other lines in the log are not checked.
    for (const QString& line : logLines)
        QVERIFY2(logs.contains(line), qPrintable(line + QStringLiteral(" not in:\n") + logs.lines().join('\n')));
}

void ScalesUnitsTest::moduleIdentity()
{
    ScalesMassaK massak;
    ScalesMertech mertech;
    for (Module* module : {static_cast<Module*>(&massak), static_cast<Module*>(&mertech)}) {
        // Has to come before the getPluginName line: a failed QVERIFY leaves the function, so the
        // cast below is not used on an object of another class.
        QVERIFY(module->inherits("ModuleScales"));
        QVERIFY(qobject_cast<Module*>(module) != nullptr);
        QVERIFY(!module->isSoftwareModule());
        QCOMPARE(qobject_cast<ModuleScales*>(module)->getPluginName(), QStringLiteral("plgScales"));
    }
    // The QML reaches both operations through the meta-object.
    for (const QMetaObject* meta : {&ScalesMassaK::staticMetaObject, &ScalesMertech::staticMetaObject}) {
        // Looked up by signature text, with -1 for not found. The text must be in Qt's normalized
        // form, without spaces, and renaming the method breaks the lookup without any compile
        // error.
        QVERIFY(meta->indexOfMethod("getWeight()") >= 0);
        QVERIFY(meta->indexOfMethod("isInitialized()") >= 0);
        // The argument types belong to the signature, so changing one of them fails here as well
        // as a rename would.
        QVERIFY(meta->indexOfSignal("sgnSendWeight(bool,double,double)") >= 0);
    }
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ScalesUnitsTest)
#include "tst_scales_units.moc"
