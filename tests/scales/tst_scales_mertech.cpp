// The Mertech driver against mertech-emulator on a real serial port (a
// pseudo-terminal): the ENQ/ACK/DC1 exchange on the wire and the device's
// packets turned into sgnSendWeight values. The packet is read on the
// driver's second poll tick, two seconds after getWeight (the answer table
// shortens the poll to ShortPollMs).
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include "LogCapture.h"
#include "ScalesMertech.h"
#include "ScalesStandIn.h"

namespace {

// Drives ScalesMertech through whole weighings against an emulator that is started afresh for each
// test row. The device is first told what to show, then the driver is configured and getWeight
// called, and the answer arrives through sgnSendWeight while the test waits in the event loop. One
// test checks bytes, timing and the order of log lines for a good weighing at the driver's own
// pace. The other takes a table of displays and raw packets at the short period and checks the
// answer with the log line that explains it. This helper writes bytes the way the driver logs
// them.
QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace

class ScalesMertechTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exchangeOnTheWire();
    void deviceAnswers_data();
    void deviceAnswers();

private:
    // The default is the driver's own period, needed where exchangeOnTheWire measures time; the
    // port name is added by ScalesStandIn.
    bool startDriver(ScalesMertech& scales, int pollMs = ScalesMertech::PollIntervalMs)
    {
        return m_device.startDriver(scales, pollMs, {{"Baudrate", 9600}});
    }

    ScalesStandIn<MertechControl> m_device;
};

void ScalesMertechTest::init()
{
    TestSupport::resetHome();
    // A failure here makes QtTest skip the test function, so no row runs without a device.
    QVERIFY(m_device.start(QStringLiteral("mertech-emulator")));
}

void ScalesMertechTest::cleanup()
{
    m_device.stop();
}

void ScalesMertechTest::exchangeOnTheWire()
{
    QVERIFY(m_device.control().showWeight(QStringLiteral("00.125")));
    LogCapture logs;
    ScalesMertech scales;
    QVERIFY(startDriver(scales));
    QSignalSpy spy(&scales, &ModuleScales::sgnSendWeight);
    QElapsedTimer clock;
    clock.start();
    scales.getWeight();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, TestSupport::timeoutMs(4000));
    const qint64 elapsed = clock.elapsed();

    const QByteArray packet = QByteArray::fromHex("0102202030302E3132356B67200304");
    QCOMPARE(m_device.control().received(), QByteArray::fromHex("0511"));
    // One byte, 06, answers the 05, and the 15-byte packet follows the 11: 16 bytes in all.
    QCOMPARE(m_device.control().sent(), QByteArray::fromHex("06") + packet);
    // Two ticks of one second, with 200 ms of slack below; an answer on the first tick would come
    // near 1000 and fail.
    QVERIFY2(elapsed >= 1800 && elapsed < TestSupport::timeoutMs(3000), qPrintable(QString::number(elapsed)));
    const WeightAnswer answer = weightAnswer(spy);
    QVERIFY(answer.ready);
    QCOMPARE(answer.netto, 0.125);
    QCOMPARE(answer.tara, 0.0);

    const QStringList expected{QStringLiteral("getWeight"),
                               QStringLiteral(">> write packet ENQ=05"),
                               QStringLiteral("<< read packet on ENQ=1 [06]"),
                               QStringLiteral("write packet DC1=11"),
                               QStringLiteral("onTimer wait 2 anseer from scales..."),
                               QStringLiteral("<< read packet on DC1len=15 [%1]").arg(hex(packet)),
                               QStringLiteral("weight: 0.125"),
                               QStringLiteral("Scale data received complete netto=0.125")};
    // In this order, each once.
    const QStringList lines = logs.lines();
    int at = -1;
    for (const QString& text : expected) {
        int found = -1;
        // Each search begins after the previous match, so two texts cannot share a line and a line
        // logged too early is not found. Matching the end of the line leaves room for a prefix.
        for (int i = at + 1; i < lines.size() && found < 0; ++i)
            if (lines.at(i).endsWith(text))
                found = i;
        // Without a match found stays -1, which is never above at, so the check fails and prints
        // the wanted text and the whole log.
        QVERIFY2(found > at, qPrintable(text + "\n" + lines.join('\n')));
        at = found;
    }
    // Longer than one poll period, so a poll still running after the answer would have a tick in
    // which to send a second one.
    QTest::qWait(1200);
    QCOMPARE(spy.count(), 1);
}

void ScalesMertechTest::deviceAnswers_data()
{
    // There is no tare column: deviceAnswers expects 0 in every row.
    QTest::addColumn<QStringList>("device");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<double>("netto");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("grams") << QStringList{"weight 00.125"} << true << 0.125 << "weight: 0.125";
    // The second space in the log text is the blank that pads the shorter number; the value is
    // still read as 1.5.
    QTest::newRow("leading blank") << QStringList{"weight 1.500"} << true << 1.5 << "weight:  1.500";
    // Without a decimal point nothing is scaled: 001234 is 1234 kg, not 1.234.
    QTest::newRow("six digits are whole kilograms")
        << QStringList{"weight 001234"} << true << 1234.0 << "Scale data received complete netto=1234";
    // Another unit is refused, not converted, so the weight stays 0 although the number itself is
    // readable.
    QTest::newRow("pounds") << QStringList{"weight 00.125", "unit lb"} << false << 0.0 << "Weight is not in 'kg' unit";
    QTest::newRow("unstable dashes") << QStringList{"stable 0"} << false << 0.0
                                     << "Scale packet parse error: weight is not a number.";
    QTest::newRow("overload") << QStringList{"mode overload"} << false << 0.0
                              << "Scale packet parse error: weight is not a number.";
    // Differs from the good packet in exchangeOnTheWire only in its second byte, 03 for 02, so
    // nothing but the head check can refuse it.
    QTest::newRow("head mismatch") << QStringList{"packet 0103202030302E3132356B67200304"} << false << 0.0
                                   << "Scale packet parse error: head of packet mismatch.";
    // Here only the last byte differs, 05 for 04.
    QTest::newRow("tail mismatch") << QStringList{"packet 0102202030302E3132356B67200305"} << false << 0.0
                                   << "Scale packet parse error: tail of packet mismatch.";
}

void ScalesMertechTest::deviceAnswers()
{
    QFETCH(QStringList, device);
    QFETCH(bool, ready);
    QFETCH(double, netto);
    QFETCH(QString, logLine);

    for (const QString& command : device)
        QVERIFY(m_device.control().run(command));
    LogCapture logs;
    ScalesMertech scales;
    QVERIFY(startDriver(scales, ShortPollMs));
    QSignalSpy spy(&scales, &ModuleScales::sgnSendWeight);
    scales.getWeight();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, TestSupport::timeoutMs(4000));

    const WeightAnswer answer = weightAnswer(spy);
    QCOMPARE(answer.ready, ready);
    QCOMPARE(answer.netto, netto);
    QCOMPARE(answer.tara, 0.0);
    QVERIFY2(logs.contains(logLine), qPrintable(logs.lines().join('\n')));
    // A refused packet must not also be logged as complete.
    if (!ready)
        QVERIFY(!logs.contains(QStringLiteral("Scale data received complete")));
}

// The guiless main supplies the event loop that the poll timer and serial port need, without a
// display.
QTEST_GUILESS_MAIN(ScalesMertechTest)
#include "tst_scales_mertech.moc"
