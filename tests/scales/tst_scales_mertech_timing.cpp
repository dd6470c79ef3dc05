// The Mertech driver's poll against mertech-emulator, with the poll period
// shortened to ShortPollMs (MediumPollMs where the test acts between ticks):
// an exchange that never gets its packet fails on the sixth tick, bytes left
// in the port are discarded before ENQ, a second getWeight replaces the
// first, and a lost port still ends the request.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include "LogCapture.h"
#include "ScalesMertech.h"
#include "ScalesStandIn.h"

class ScalesMertechTimingTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void failsOnSixthTick_data();
    void failsOnSixthTick();
    void strayByteInPortIsDiscarded();
    void secondRequestReplacesFirst();
    void lostPortStillEndsRequest();
    void deviceLostWhileIdleIsClosed();

private:
    ScalesStandIn<MertechControl> m_device;
};

void ScalesMertechTimingTest::init()
{
    TestSupport::resetHome();
    QVERIFY(m_device.start(QStringLiteral("mertech-emulator")));
}

void ScalesMertechTimingTest::cleanup()
{
    m_device.stop();
}

void ScalesMertechTimingTest::failsOnSixthTick_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("received");
    QTest::newRow("ENQ answered with NAK") << QString("ack 15") << QByteArray::fromHex("05");
    QTest::newRow("stray byte before the packet") << QString("stray 00") << QByteArray::fromHex("0511");
}

void ScalesMertechTimingTest::failsOnSixthTick()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, received);
    QVERIFY(m_device.control().run(device));
    LogCapture logs;
    ScalesMertech scales;
    QVERIFY(m_device.startDriver(scales, ShortPollMs));
    QSignalSpy spy(&scales, &ModuleScales::sgnSendWeight);
    const qint64 elapsed = timeRequest(scales, spy, 6);
    QVERIFY2(endedOnTick(elapsed, 6), qPrintable(QString::number(elapsed)));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!weightAnswer(spy).ready);
    QCOMPARE(m_device.control().received(), received);
    for (int tick = 2; tick <= 5; ++tick)
        QVERIFY(logs.contains(QStringLiteral("onTimer wait %1 anseer from scales...").arg(tick)));
    QVERIFY(logs.contains(QStringLiteral("onTimer all attempts exceeded")));
    QVERIFY(!logs.contains(QStringLiteral("read packet on DC1")));
}

// A byte the scales sent unasked (line noise, the tail of an earlier answer)
// waits in the port. It is discarded before ENQ, so the ACK is recognised and
// the request is answered as usual.
void ScalesMertechTimingTest::strayByteInPortIsDiscarded()
{
    QVERIFY(m_device.control().showWeight(QStringLiteral("02.500")));
    LogCapture logs;
    ScalesMertech scales;
    QVERIFY(m_device.startDriver(scales, ShortPollMs));
    QVERIFY(m_device.control().sendUnasked(QByteArray::fromHex("55")));
    QTest::qWait(100);
    QSignalSpy spy(&scales, &ModuleScales::sgnSendWeight);
    for (int request = 1; request <= 2; ++request) {
        scales.getWeight();
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), request, TestSupport::timeoutMs(6 * ShortPollMs + 2000));
        const WeightAnswer answer = weightAnswer(spy, request - 1);
        QVERIFY(answer.ready);
        QCOMPARE(answer.netto, 2.5);
    }
    QVERIFY2(logs.contains(QStringLiteral("discard 1 stale bytes [55]")), qPrintable(logs.lines().join('\n')));
}

// The packet of an abandoned request arrives after the new getWeight; it is
// discarded before the new ENQ and only the new request is answered.
void ScalesMertechTimingTest::secondRequestReplacesFirst()
{
    QVERIFY(m_device.control().showWeight(QStringLiteral("01.000")));
    LogCapture logs;
    ScalesMertech scales;
    QVERIFY(m_device.startDriver(scales, MediumPollMs));
    QSignalSpy spy(&scales, &ModuleScales::sgnSendWeight);
    scales.getWeight();
    QTRY_COMPARE_WITH_TIMEOUT(m_device.control().sent().size(), 16, TestSupport::timeoutMs(2500));
    QVERIFY(m_device.control().showWeight(QStringLiteral("02.000")));
    QTest::qWait(100);
    scales.getWeight();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, TestSupport::timeoutMs(4000));

    const WeightAnswer answer = weightAnswer(spy);
    QVERIFY(answer.ready);
    QCOMPARE(answer.netto, 2.0);
    QVERIFY(logs.contains(QStringLiteral("prior getWeight active, interrupt")));
    QVERIFY(logs.contains(QStringLiteral("discard 15 stale bytes")));
    QCOMPARE(m_device.control().received(), QByteArray::fromHex("05110511"));
    QTest::qWait(int(2.4 * MediumPollMs));
    QCOMPARE(spy.count(), 1);
}

void ScalesMertechTimingTest::lostPortStillEndsRequest()
{
    LogCapture logs;
    ScalesMertech scales;
    QVERIFY(m_device.startDriver(scales, ShortPollMs));
    QVERIFY(m_device.control().pullOut());
    QSignalSpy spy(&scales, &ModuleScales::sgnSendWeight);
    const qint64 elapsed = timeRequest(scales, spy, 6);
    QVERIFY2(endedOnTick(elapsed, 6), qPrintable(QString::number(elapsed)));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!weightAnswer(spy).ready);
    QVERIFY(logs.contains(QStringLiteral("Serial port - unable open port")));
}

// The scales are pulled out while no request runs: the port is closed at
// once instead of reporting its error from the event loop over and over (a
// hung-up terminal keeps the processor busy until it is closed), and the
// first request after the scales are back reopens the port and is answered.
void ScalesMertechTimingTest::deviceLostWhileIdleIsClosed()
{
    QVERIFY(m_device.control().showWeight(QStringLiteral("00.750")));
    LogCapture logs;
    ScalesMertech scales;
    QVERIFY(m_device.startDriver(scales, ShortPollMs));
    QVERIFY(m_device.control().pullOut());
    QTRY_VERIFY_WITH_TIMEOUT(logs.contains(QStringLiteral("Serial port resource error - try close")),
                             TestSupport::timeoutMs(2000));
    const qint64 busyMs = processorMsWhileWaiting(500);
    QVERIFY2(busyMs < 200, qPrintable(QString::number(busyMs)));

    QVERIFY(m_device.control().plugIn());
    QSignalSpy spy(&scales, &ModuleScales::sgnSendWeight);
    scales.getWeight();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, TestSupport::timeoutMs(6 * ShortPollMs + 3000));
    QVERIFY(logs.contains(QStringLiteral("Serial port - sucess reopened port")));
    QVERIFY(weightAnswer(spy).ready);
    QCOMPARE(weightAnswer(spy).netto, 0.75);
}

QTEST_GUILESS_MAIN(ScalesMertechTimingTest)
#include "tst_scales_mertech_timing.moc"
