#pragma once

// Control clients of the serial device stand-ins (massak-emulator,
// mertech-emulator, poledisplay-emulator): one text command per line on the
// stand-in's control port, one JSON object back (see
// emulators/common/SerialStandIn.h for the commands); and SerialDevice, one
// such stand-in started for a test. Header-only.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <memory>

#include "TestSupport.h"

class SerialDeviceControl
{
public:
    explicit SerialDeviceControl(quint16 port) : m_port(port) {}

    // Sends one command and returns the reply (empty when none came).
    QJsonObject command(const QString& line) const
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        if (!socket.waitForConnected(5000))
            return {};
        socket.write(line.toUtf8() + '\n');
        if (!socket.waitForBytesWritten(5000))
            return {};
        while (!socket.canReadLine()) {
            if (!socket.waitForReadyRead(5000))
                return {};
        }
        return QJsonDocument::fromJson(socket.readLine()).object();
    }
    // True when the stand-in took the command.
    bool run(const QString& line) const
    {
        const QJsonObject reply = command(line);
        if (reply.value(QStringLiteral("Status")).toString() != QLatin1String("ok")) {
            qWarning("stand-in refused \"%s\": %s", qPrintable(line),
                     QJsonDocument(reply).toJson(QJsonDocument::Compact).constData());
            return false;
        }
        return true;
    }

    QJsonObject state() const { return command(QStringLiteral("state")); }
    // Every byte the device received from the program (or sent to it) since
    // the start or forget().
    QByteArray received() const { return hexReply(QStringLiteral("received")); }
    QByteArray sent() const { return hexReply(QStringLiteral("sent")); }
    bool forget() const { return run(QStringLiteral("forget")); }
    // Sends bytes to the program at once, unasked.
    bool sendUnasked(const QByteArray& bytes) const
    {
        return run(QStringLiteral("inject ") + QString::fromLatin1(bytes.toHex()));
    }
    // Pulls the device out: the program's port fails and cannot be reopened
    // until plugIn().
    bool pullOut() const { return run(QStringLiteral("unplug")); }
    bool plugIn() const { return run(QStringLiteral("plug")); }
    bool resetAnswers() const { return run(QStringLiteral("reset")); }

private:
    QByteArray hexReply(const QString& name) const
    {
        return QByteArray::fromHex(command(name).value(QStringLiteral("Hex")).toString().toLatin1());
    }

    quint16 m_port;
};

class MassaKControl : public SerialDeviceControl
{
public:
    using SerialDeviceControl::SerialDeviceControl;

    // The weight in division units with its division code, stable or not,
    // and the tare (protocol 100) in the same units.
    bool answerWeight(qint32 count, int divisionCode = 1, bool stable = true, qint32 tare = 0) const
    {
        return run(QStringLiteral("weight %1 %2").arg(count).arg(divisionCode)) &&
               run(QStringLiteral("stable %1").arg(stable ? 1 : 0)) && run(QStringLiteral("tare %1").arg(tare));
    }
    bool answerWithCode(quint8 code) const { return run(QStringLiteral("code %1").arg(code, 2, 16, QLatin1Char('0'))); }
    bool answerOverload() const { return run(QStringLiteral("mode overload")); }
    bool stopAnswering() const { return run(QStringLiteral("mode silent")); }
    // Only the first bytes of every reply reach the program.
    bool cutReplies(int bytes) const { return run(QStringLiteral("truncate %1").arg(bytes)); }
    bool strayBeforeReplies(const QByteArray& bytes) const
    {
        return run(QStringLiteral("stray ") + QString::fromLatin1(bytes.toHex()));
    }
    bool delayReplies(int ms) const { return run(QStringLiteral("delay %1").arg(ms)); }
};

class MertechControl : public SerialDeviceControl
{
public:
    using SerialDeviceControl::SerialDeviceControl;

    // The weight field as the scales print it (6 characters, e.g. "00.125").
    bool showWeight(const QString& field) const { return run(QStringLiteral("weight ") + field); }
    bool showUnit(const QString& unit) const { return run(QStringLiteral("unit ") + unit); }
    // An unsettled load: the weight field shows dashes.
    bool showUnstable() const { return run(QStringLiteral("stable 0")); }
    bool showOverload() const { return run(QStringLiteral("mode overload")); }
    // The answer to ENQ (ACK by default).
    bool answerEnqWith(const QByteArray& bytes) const
    {
        return run(QStringLiteral("ack ") + QString::fromLatin1(bytes.toHex()));
    }
    // Every answer to DC1 is exactly these bytes.
    bool answerDc1With(const QByteArray& bytes) const
    {
        return run(QStringLiteral("packet ") + QString::fromLatin1(bytes.toHex()));
    }
    bool stopAnswering() const { return run(QStringLiteral("mode silent")); }
    bool strayBeforePackets(const QByteArray& bytes) const
    {
        return run(QStringLiteral("stray ") + QString::fromLatin1(bytes.toHex()));
    }
    bool delayPackets(int ms) const { return run(QStringLiteral("delay %1").arg(ms)); }
};

class PoleDisplayControl : public SerialDeviceControl
{
public:
    using SerialDeviceControl::SerialDeviceControl;

    // What the display shows: the text decoded since the last form feed.
    QString screen() const { return command(QStringLiteral("screen")).value(QStringLiteral("Screen")).toString(); }
    // How many times the screen was cleared.
    int clears() const { return command(QStringLiteral("screen")).value(QStringLiteral("Clears")).toInt(-1); }
};

namespace TestSupport {

// One serial device stand-in for a test: the program on a pseudo-terminal
// behind a link in the test's home (the serial port the driver opens), its
// control client (Control: MassaKControl, ...) and its journal.
//
//   TestSupport::SerialDevice<MassaKControl> scales;
//   QVERIFY(scales.start("massak-emulator", "scales", {"--protocol", "1"}));
//   ... driver.init({{"Port", scales.port()}}) ...
//   QVERIFY(scales.control().answerWeight(1234));
template <typename Control>
class SerialDevice
{
public:
    // name tells several stand-ins of a test apart: the link is
    // "tty-NAME", the journal "NAME.jsonl". False when the program did not
    // start or announced another terminal than the link.
    bool start(const QString& program, const QString& name, const QStringList& args = {})
    {
        m_link = testHome() + QStringLiteral("/tty-") + name;
        m_process = std::make_unique<EmulatorProcess>(program, QStringList{QStringLiteral("--link"), m_link} + args);
        m_process->withJournal(name + QStringLiteral(".jsonl")).withPty();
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
    EmulatorProcess& process() { return *m_process; }
    const Control& control() const { return *m_control; }

private:
    std::unique_ptr<EmulatorProcess> m_process;
    std::unique_ptr<Control> m_control;
    QString m_link;
};

} // namespace TestSupport
