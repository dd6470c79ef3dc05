// The Massa-K driver against massak-emulator on a real serial port (a
// pseudo-terminal): the request frame on the wire and the device's answers
// turned into sgnSendWeight values. Each request is answered on the driver's
// first poll tick, one second after getWeight (the answer table shortens the
// poll to ShortPollMs).
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include "LogCapture.h"
#include "ScalesMassaK.h"
#include "ScalesStandIn.h"

// Drives ScalesMassaK from getWeight to sgnSendWeight with an emulator at the other end of the
// port. Each test starts the device for one protocol, sets the weight or fault it is to show, and
// only then configures the driver with the same protocol and asks for a weight. The signal's
// values, the captured log and the bytes the device recorded are then compared. One test follows a
// plain weighing byte by byte at the driver's own pace; the other runs a table of accepted and
// refused replies.
class ScalesMassaKTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requestFrameOnTheWire_data();
    void requestFrameOnTheWire();
    void deviceAnswers_data();
    void deviceAnswers();

private:
    bool startDevice(int protocol);
    // ScalesStandIn::startDriver adds the port name, so only the other keys are given here. The
    // default period is the driver's own, which the elapsed-time check in requestFrameOnTheWire
    // relies on.
    bool startDriver(ScalesMassaK& scales, int protocol, int pollMs = ScalesMassaK::PollIntervalMs)
    {
        return m_device.startDriver(scales, pollMs, {{"Protocol", protocol}, {"Baudrate", 57600}});
    }

    ScalesStandIn<MassaKControl> m_device;
};

// Runs before each data row. The device is not started here because its protocol comes from the
// row, which the test itself fetches.
void ScalesMassaKTest::init()
{
    TestSupport::resetHome();
}

// Runs after a failed row too. The driver is a local of the test, so it is destroyed before the
// device stops.
void ScalesMassaKTest::cleanup()
{
    m_device.stop();
}

// Hands the result back for the test to verify: a QVERIFY in here would leave only this helper,
// and the test would run on without a device.
bool ScalesMassaKTest::startDevice(int protocol)
{
    return m_device.start(QStringLiteral("massak-emulator"), {QStringLiteral("--protocol"), QString::number(protocol)});
}

void ScalesMassaKTest::requestFrameOnTheWire_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("frame");
    // The two frames share their first five bytes and differ in the last three.
    QTest::newRow("protocol 100") << 100 << QByteArray::fromHex("F855CE010023A96A");
    QTest::newRow("protocol 1") << 1 << QByteArray::fromHex("F855CE0100A0E17A");
}

void ScalesMassaKTest::requestFrameOnTheWire()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, frame);
    QVERIFY(startDevice(protocol));
    QVERIFY(m_device.control().answerWeight(1234, 1));

    LogCapture logs;
    ScalesMassaK scales;
    QVERIFY(startDriver(scales, protocol));
    // Connected before getWeight, so the count starts at 0 and no answer can be missed.
    QSignalSpy spy(&scales, &ModuleScales::sgnSendWeight);
    QElapsedTimer clock;
    clock.start();
    scales.getWeight();
    // Waiting here runs the event loop, without which the poll timer could not fire.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, TestSupport::timeoutMs(3000));
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(m_device.control().received(), frame);
    // The log shows bytes as upper-case pairs with blanks between, "F8 55 CE 01 00 23 A9 6A" for
    // protocol 100, so the frame is brought into that form.
    const QString hex = QString::fromLatin1(frame.toHex(' ').toUpper());
    QVERIFY2(logs.contains(QStringLiteral("SendAskWeight len=8 [%1]").arg(hex)), qPrintable(logs.lines().join('\n')));
    QVERIFY(logs.contains(QStringLiteral("getWeight")));
    // Answered on the first tick, not before.
    QVERIFY2(elapsed >= 850 && elapsed < TestSupport::timeoutMs(2000), qPrintable(QString::number(elapsed)));
    const WeightAnswer answer = weightAnswer(spy);
    QVERIFY(answer.ready);
    QCOMPARE(answer.netto, 1.234);
    // The reply as read is logged whole.
    const QByteArray reply = m_device.control().sent();
    // The length comes from what the device recorded, as replies differ in size: 20 bytes under
    // protocol 100, 14 under protocol 1.
    QVERIFY(logs.contains(QStringLiteral("readAnswer len=%1 [%2]")
                              .arg(reply.size())
                              .arg(QString::fromLatin1(reply.toHex(' ').toUpper()))));
}

void ScalesMassaKTest::deviceAnswers_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QStringList>("device");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<double>("netto");
    QTest::addColumn<double>("tara");
    QTest::addColumn<QString>("logLine");

    // Rows that expect a weight carry this empty text, and deviceAnswers then skips the log check.
    const QString noLine;
    QTest::newRow("100 stable grams") << 100 << QStringList{"weight 1234 1"} << true << 1.234 << 0.0 << noLine;
    // The second number scales the first: 1 gives thousandths, 2 hundredths, 3 tenths. So -1 with
    // 2 is -0.01, and 25 with 3 is 2.5, its tare of 5 becoming 0.5.
    QTest::newRow("100 negative, division 2") << 100 << QStringList{"weight -1 2"} << true << -0.01 << 0.0 << noLine;
    // Here 12346 means 1.2346 and is expected with three decimals, 1.235. QCOMPARE's tolerance for
    // doubles is far smaller than that gap, so an unrounded value fails.
    QTest::newRow("100 division 0 rounded") << 100 << QStringList{"weight 12346 0"} << true << 1.235 << 0.0 << noLine;
    QTest::newRow("100 division 3, tare")
        << 100 << QStringList{"weight 25 3", "tare 5"} << true << 2.5 << 0.5 << noLine;
    QTest::newRow("100 division 4 is unscaled")
        << 100 << QStringList{"weight 1234 4"} << true << 1234.0 << 0.0 << noLine;
    // A refused reply gives ready false and zero weights whatever the cause, so only the log text
    // shows which check refused it.
    QTest::newRow("100 unstable") << 100 << QStringList{"weight 1234 1", "stable 0"} << false << 0.0 << 0.0
                                  << QString("readAnswer not stable");
    QTest::newRow("100 overload") << 100 << QStringList{"mode overload"} << false << 0.0 << 0.0
                                  << QString("readAnswer incorrect answe pos 5r");
    QTest::newRow("100 answered with code 10") << 100 << QStringList{"weight 1234 1", "code 10"} << false << 0.0 << 0.0
                                               << QString("readAnswer incorrect answe pos 5r");
    QTest::newRow("100 stray byte first") << 100 << QStringList{"weight 1234 1", "stray 00"} << false << 0.0 << 0.0
                                          << QString("readAnswer malformed header");
    // Twelve bytes are enough for the driver to read and refuse the reply; with 8 it keeps
    // polling, as failsOnFifthTick in the timing tests shows.
    QTest::newRow("100 reply still arriving") << 100 << QStringList{"weight 1234 1", "truncate 12"} << false << 0.0
                                              << 0.0 << QString("readAnswer too short (2)");
    // The device is given a tare of 300, yet the expected tare is 0: under protocol 1 only the net
    // weight is reported.
    QTest::newRow("1 stable, 14 bytes") << 1 << QStringList{"weight 2500 1", "tare 300"} << true << 2.5 << 0.0
                                        << noLine;
    QTest::newRow("1 answered with code 24") << 1 << QStringList{"weight 2500 1", "code 24"} << false << 0.0 << 0.0
                                             << QString("readAnswer incorrect answer pos 5");
    QTest::newRow("1 reply cut to 13 bytes") << 1 << QStringList{"weight 2500 1", "truncate 13"} << false << 0.0 << 0.0
                                             << QString("readAnswer too short (2)");
}

void ScalesMassaKTest::deviceAnswers()
{
    QFETCH(int, protocol);
    QFETCH(QStringList, device);
    QFETCH(bool, ready);
    QFETCH(double, netto);
    QFETCH(double, tara);
    QFETCH(QString, logLine);

    QVERIFY(startDevice(protocol));
    // Sent before the driver exists, so the first reply already reflects every setting.
    for (const QString& command : device)
        QVERIFY(m_device.control().run(command));

    LogCapture logs;
    ScalesMassaK scales;
    QVERIFY(startDriver(scales, protocol, ShortPollMs));
    QSignalSpy spy(&scales, &ModuleScales::sgnSendWeight);
    scales.getWeight();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, TestSupport::timeoutMs(3000));

    const WeightAnswer answer = weightAnswer(spy);
    QCOMPARE(answer.ready, ready);
    QCOMPARE(answer.netto, netto);
    QCOMPARE(answer.tara, tara);
    if (!logLine.isEmpty())
        QVERIFY2(logs.contains(logLine), qPrintable(logs.lines().join('\n')));
    // One request frame, never repeated.
    QCOMPARE(m_device.control().received().size(), 8);
}

QTEST_GUILESS_MAIN(ScalesMassaKTest)
#include "tst_scales_massak.moc"
