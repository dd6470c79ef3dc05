// The Massa-K driver's poll against massak-emulator, with the poll period
// shortened to ShortPollMs (MediumPollMs where the test acts between ticks):
// waiting and failing on the fifth tick, a lost port that cannot be reopened
// (the request still ends), a port that comes back, and a second getWeight
// that replaces the first.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include "LogCapture.h"
#include "ScalesMassaK.h"
#include "ScalesStandIn.h"

class ScalesMassaKTimingTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void failsOnFifthTick_data();
    void failsOnFifthTick();
    void lostPortStillEndsRequest();
    void reopenedPortServesNextRequest();
    void secondRequestReplacesFirst_data();
    void secondRequestReplacesFirst();
    void deviceLostWhileIdleIsClosed();

private:
    ScalesStandIn<MassaKControl> m_device;
};

void ScalesMassaKTimingTest::init()
{
    TestSupport::resetHome();
    QVERIFY(m_device.start(QStringLiteral("massak-emulator")));
}

void ScalesMassaKTimingTest::cleanup()
{
    m_device.stop();
}

void ScalesMassaKTimingTest::failsOnFifthTick_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("no answer") << QString("mode silent");
    QTest::newRow("8 bytes waiting") << QString("truncate 8");
}

void ScalesMassaKTimingTest::failsOnFifthTick()
{
    QFETCH(QString, device);
    QVERIFY(m_device.control().run(device));
    LogCapture logs;
    ScalesMassaK scales;
    QVERIFY(m_device.startDriver(scales, ShortPollMs));
    QSignalSpy spy(&scales, &ModuleScales::sgnSendWeight);
    const qint64 elapsed = timeRequest(scales, spy, 5);
    QVERIFY2(endedOnTick(elapsed, 5), qPrintable(QString::number(elapsed)));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!weightAnswer(spy).ready);
    for (int tick = 1; tick <= 4; ++tick)
        QVERIFY(logs.contains(QStringLiteral("onTimer wait %1 anseer from scales...").arg(tick)));
    QVERIFY(!logs.contains(QStringLiteral("onTimer wait 5")));
    QVERIFY(logs.contains(QStringLiteral("onTimer all attempts exceeded")));
    QVERIFY(!logs.contains(QStringLiteral("readAnswer")));
}

// The scales' adapter is pulled out and stays out: every tick of the request
// fails to reopen the port, and the request still ends on its fifth tick.
void ScalesMassaKTimingTest::lostPortStillEndsRequest()
{
    QVERIFY(m_device.control().answerWeight(1234));
    LogCapture logs;
    ScalesMassaK scales;
    QVERIFY(m_device.startDriver(scales, ShortPollMs));
    QVERIFY(m_device.control().pullOut());
    QSignalSpy spy(&scales, &ModuleScales::sgnSendWeight);
    const qint64 elapsed = timeRequest(scales, spy, 5);
    QVERIFY2(endedOnTick(elapsed, 5), qPrintable(QString::number(elapsed)));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!weightAnswer(spy).ready);
    QVERIFY(logs.contains(QStringLiteral("Serial port resource error - try close")));
    QVERIFY(logs.matching(QStringLiteral("Serial port - unable open port")).size() >= 3);
    QVERIFY(logs.contains(QStringLiteral("onTimer all attempts exceeded")));
    // The poll has stopped: no more reopening, no second answer.
    logs.clear();
    QTest::qWait(3 * ShortPollMs);
    QCOMPARE(spy.count(), 1);
    QVERIFY(!logs.contains(QStringLiteral("try reopen")));
}

// The adapter comes back during a request: the port is reopened on the next
// tick. That request's frame went to the lost port, so it still fails on its
// fifth tick; the next request is answered on the reopened port.
void ScalesMassaKTimingTest::reopenedPortServesNextRequest()
{
    QVERIFY(m_device.control().answerWeight(750));
    LogCapture logs;
    ScalesMassaK scales;
    QVERIFY(m_device.startDriver(scales, ShortPollMs));
    QVERIFY(m_device.control().pullOut());
    QSignalSpy spy(&scales, &ModuleScales::sgnSendWeight);
    QElapsedTimer clock;
    clock.start();
    scales.getWeight();
    QTRY_VERIFY_WITH_TIMEOUT(logs.contains(QStringLiteral("Serial port - unable open port")),
                             TestSupport::timeoutMs(3000));
    QVERIFY(m_device.control().plugIn());
    QTRY_VERIFY_WITH_TIMEOUT(logs.contains(QStringLiteral("Serial port - sucess reopened port")),
                             TestSupport::timeoutMs(3000));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, TestSupport::timeoutMs(3000));
    QVERIFY2(clock.elapsed() < TestSupport::timeoutMs(5 * ShortPollMs + 1000),
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!weightAnswer(spy).ready);

    scales.getWeight();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, TestSupport::timeoutMs(3000));
    const WeightAnswer answer = weightAnswer(spy, 1);
    QVERIFY(answer.ready);
    QCOMPARE(answer.netto, 0.75);
}

// getWeight twice within a second: the frame goes out twice and only the
// second request is answered, with the device's newer weight. The first
// request's reply is discarded with the port's buffers when it came before
// the second request, and passed over when it came after (the scales were
// slow to answer): then both replies wait at the tick, and the newer one is
// the second request's.
void ScalesMassaKTimingTest::secondRequestReplacesFirst_data()
{
    QTest::addColumn<int>("replyDelayMs");
    QTest::newRow("first reply in before the second request") << 0;
    QTest::newRow("both replies waiting at the tick") << 200;
}

void ScalesMassaKTimingTest::secondRequestReplacesFirst()
{
    QFETCH(int, replyDelayMs);
    QVERIFY(m_device.control().answerWeight(1000));
    QVERIFY(m_device.control().delayReplies(replyDelayMs));
    LogCapture logs;
    ScalesMassaK scales;
    QVERIFY(m_device.startDriver(scales, MediumPollMs));
    QSignalSpy spy(&scales, &ModuleScales::sgnSendWeight);
    scales.getWeight();
    if (replyDelayMs == 0) {
        // Let the first reply arrive before the request is replaced.
        QTRY_COMPARE_WITH_TIMEOUT(m_device.control().sent().isEmpty(), false, TestSupport::timeoutMs(1000));
        QTest::qWait(100);
    } else {
        // The scales have taken the first request but not answered it yet.
        QTRY_COMPARE_WITH_TIMEOUT(m_device.control().received().isEmpty(), false, TestSupport::timeoutMs(1000));
        QVERIFY(m_device.control().sent().isEmpty());
    }
    QVERIFY(m_device.control().answerWeight(2000));
    QElapsedTimer clock;
    clock.start();
    scales.getWeight();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, TestSupport::timeoutMs(3000));
    QVERIFY2(clock.elapsed() >= 0.85 * MediumPollMs, qPrintable(QString::number(clock.elapsed())));

    const WeightAnswer answer = weightAnswer(spy);
    QVERIFY(answer.ready);
    QCOMPARE(answer.netto, 2.0);
    QVERIFY(logs.contains(QStringLiteral("prior getWeight active, interrupt")));
    const QByteArray frame = ScalesMassaK::requestFrame(100);
    QCOMPARE(m_device.control().received(), frame + frame);
    QCOMPARE(m_device.control().sent().size(), 2 * 20); // both replies came
    QTest::qWait(int(2.4 * MediumPollMs));
    QCOMPARE(spy.count(), 1);
}

// The scales are pulled out while no request runs: the port is closed at
// once instead of reporting its error from the event loop over and over (a
// hung-up terminal keeps the processor busy until it is closed), and once
// the scales are back the requests are served again.
void ScalesMassaKTimingTest::deviceLostWhileIdleIsClosed()
{
    QVERIFY(m_device.control().answerWeight(500));
    LogCapture logs;
    ScalesMassaK scales;
    QVERIFY(m_device.startDriver(scales, ShortPollMs));
    QVERIFY(m_device.control().pullOut());
    QTRY_VERIFY_WITH_TIMEOUT(logs.contains(QStringLiteral("Serial port resource error - try close")),
                             TestSupport::timeoutMs(2000));
    const qint64 busyMs = processorMsWhileWaiting(500);
    QVERIFY2(busyMs < 200, qPrintable(QString::number(busyMs)));

    QVERIFY(m_device.control().plugIn());
    QSignalSpy spy(&scales, &ModuleScales::sgnSendWeight);
    // The first request reopens the port before its frame is written, so
    // the first weighing after the scales are back is answered.
    scales.getWeight();
    QVERIFY(logs.contains(QStringLiteral("Serial port - sucess reopened port")));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, TestSupport::timeoutMs(3000));
    QVERIFY(weightAnswer(spy).ready);
    QCOMPARE(weightAnswer(spy).netto, 0.5);
    QCOMPARE(m_device.control().received(), ScalesMassaK::requestFrame(100));
}

QTEST_GUILESS_MAIN(ScalesMassaKTimingTest)
#include "tst_scales_massak_timing.moc"
