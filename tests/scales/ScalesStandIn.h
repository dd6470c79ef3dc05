#pragma once

// One scales stand-in for a test (TestSupport::SerialDevice) and what the
// scales tests share.

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStringList>

#include <QTest>

#include <ctime>

#include "SerialEmulatorClients.h"
#include "TestSupport.h"

template <typename Control>
class ScalesStandIn : public TestSupport::SerialDevice<Control>
{
public:
    // Starts the program (e.g. "massak-emulator") with extra arguments.
    bool start(const QString& program, const QStringList& args = {})
    {
        return TestSupport::SerialDevice<Control>::start(program, QStringLiteral("scales"), args);
    }

    // Configures a driver on the stand-in's port with the section's other
    // keys, its poll period set to pollMs; true when it took the
    // configuration and opened the port.
    template <typename Driver>
    bool startDriver(Driver& scales, int pollMs, QJsonObject section = {}) const
    {
        scales.setPollInterval(pollMs);
        section.insert(QStringLiteral("Port"), this->port());
        if (!scales.init(section)) {
            qWarning("driver init failed: %s", qPrintable(scales.errorString()));
            return false;
        }
        return scales.isPortOpened() && scales.isInitialized();
    }
};

// The drivers' poll period in the tests that count ticks (the drivers poll
// every second; requestFrameOnTheWire and exchangeOnTheWire keep that), and
// the one for tests that must act between two ticks of a request.
constexpr int ShortPollMs = 200;
constexpr int MediumPollMs = 500;

// One sgnSendWeight as the test saw it.
struct WeightAnswer
{
    bool ready = false;
    double netto = 0;
    double tara = 0;
};

inline WeightAnswer weightAnswer(const QSignalSpy& spy, int index = 0)
{
    const QList<QVariant> args = spy.at(index);
    return {args.at(0).toBool(), args.at(1).toDouble(), args.at(2).toDouble()};
}

// Starts one request of a driver that polls every ShortPollMs and waits (at
// most `ticks` ticks and some slack) for its answer: the milliseconds from
// getWeight to the answer, -1 when none came.
template <typename Driver>
qint64 timeRequest(Driver& scales, const QSignalSpy& spy, int ticks)
{
    const qsizetype before = spy.count();
    QElapsedTimer clock;
    clock.start();
    scales.getWeight();
    if (!QTest::qWaitFor([&] { return spy.count() > before; }, TestSupport::timeoutMs(ticks * ShortPollMs + 3000)))
        return -1;
    return clock.elapsed();
}

// True when a request that took elapsed ms ended on that poll tick (of
// ShortPollMs): not before half a tick earlier, and not much later.
inline bool endedOnTick(qint64 elapsed, int tick)
{
    return elapsed >= (tick - 0.5) * ShortPollMs && elapsed < TestSupport::timeoutMs(tick * ShortPollMs + 1000);
}

// Processor time (ms) this test process used while it kept its event loop
// running for ms: close to 0 for a driver that waits, close to ms for one
// that spins.
inline qint64 processorMsWhileWaiting(int ms)
{
    const std::clock_t start = std::clock();
    QTest::qWait(ms);
    return qint64(std::clock() - start) * 1000 / CLOCKS_PER_SEC;
}
