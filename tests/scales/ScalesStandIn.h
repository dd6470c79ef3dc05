#pragma once

// One scales stand-in for a test: the emulator program on a pseudo-terminal
// behind a link in the test's home, its control client and its journal.

#include <QJsonObject>
#include <QSignalSpy>
#include <QStringList>

#include <QTest>

#include <ctime>
#include <memory>

#include "SerialEmulatorClients.h"
#include "TestSupport.h"

template <typename Control>
class ScalesStandIn
{
public:
    // Starts the program (e.g. "massak-emulator") with extra arguments.
    bool start(const QString& program, const QStringList& args = {})
    {
        m_link = TestSupport::testHome() + QStringLiteral("/ttyScales");
        m_process = std::make_unique<TestSupport::EmulatorProcess>(
            program, QStringList{QStringLiteral("--link"), m_link} + args);
        m_process->withJournal().withPty();
        if (!m_process->start())
            return false;
        m_control = std::make_unique<Control>(m_process->port());
        return m_process->ptyPath() == m_link;
    }
    void stop()
    {
        m_control.reset();
        m_process.reset();
    }

    // The serial port name the driver opens.
    QString port() const { return m_link; }
    // Configures a driver on that port with the section's other keys, its
    // poll period set to pollMs; true when it took the configuration and
    // opened the port.
    template <typename Driver>
    bool startDriver(Driver& scales, int pollMs, QJsonObject section = {}) const
    {
        scales.setPollInterval(pollMs);
        section.insert(QStringLiteral("Port"), m_link);
        if (!scales.init(section)) {
            qWarning("driver init failed: %s", qPrintable(scales.errorString()));
            return false;
        }
        return scales.isPortOpened() && scales.isInitialized();
    }
    TestSupport::EmulatorProcess& process() { return *m_process; }
    const Control& control() const { return *m_control; }

private:
    std::unique_ptr<TestSupport::EmulatorProcess> m_process;
    std::unique_ptr<Control> m_control;
    QString m_link;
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

// Processor time (ms) this test process used while it kept its event loop
// running for ms: close to 0 for a driver that waits, close to ms for one
// that spins.
inline qint64 processorMsWhileWaiting(int ms)
{
    const std::clock_t start = std::clock();
    QTest::qWait(ms);
    return qint64(std::clock() - start) * 1000 / CLOCKS_PER_SEC;
}
