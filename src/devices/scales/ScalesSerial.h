#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include "ModuleScales.h"

// What the two scales drivers share about their serial port.
namespace ScalesSerial {

// Sets the port up as every scales port is used: the speed in both
// directions, 8 data bits, no parity, 1 stop bit, and opens it read-write.
// The port's error text tells why it failed.
bool openPort(QSerialPort& port, const QString& name, int baudRate);

// Closes the port when its device went away (a USB adapter pulled out, the
// terminal hung up) and clears the error; true when it did. Such a port keeps
// signalling its error from the event loop until it is closed (on Linux a
// hung-up terminal reports a read error on every pass, which spins the
// processor), so the drivers close it as soon as the error is reported, with
// or without a request running. Other errors are left to the poll.
bool closeIfDeviceLost(QSerialPort& port);

// Bytes as upper-case hexadecimal pairs separated by blanks, for log lines.
QString hexText(const QByteArray& bytes);

// floor(value x 10^decimals + 0.5) / 10^decimals: half up, the way both
// drivers round a weight.
double roundWeight(double value, int decimals);

} // namespace ScalesSerial

// The part of a serial scales driver that does not depend on the scales'
// protocol: the configuration of the port ("Port", "Baudrate"), opening and
// closing it, the poll timer of a request, reopening a lost port and closing
// a failing one during the poll, and ending a request with its one
// sgnSendWeight. The driver adds the exchange with its scales in onTimer().
//
// No meta-object of its own: each driver declares Q_OBJECT, its invokables
// and Q_INTERFACES(Module), so the drivers' meta-objects still come straight
// after ModuleScales.
class ScalesSerialDriver : public ModuleScales
{
public:
    ~ScalesSerialDriver() override;

    // Module
    void onClose() override;
    bool isSoftwareModule() override;
    // ModuleScales
    QString getPluginName() override;

    // The period of the poll: PollIntervalMs, unless a test shortens it so
    // that its requests do not take seconds.
    void setPollInterval(int ms) { pollTimer.setInterval(ms); }
    // The `initialized` flag: init opened the port. The controller keeps the
    // module only when it is set.
    bool isPortOpened() const { return initialized; }

    static constexpr int PollIntervalMs = 1000;

protected:
    // logTag: the driver's tag in the log lines written here.
    ScalesSerialDriver(const QString& logTag, QObject* parent);

    // One tick of the poll while a request runs.
    virtual void onTimer() = 0;

    // An empty section: logs "Skip configuration" and returns true (init
    // then succeeds without a port).
    bool skipEmptySection(const QJsonObject& section);
    // The rest of init once the driver's own keys were accepted: reads
    // "Port" and "Baudrate" (defaultBaudRate when missing), refuses an empty
    // port or a speed of 0 with wrongConfigurationText, keeps the section,
    // sets `configured` and opens the port; `initialized` and `serialOpened`
    // are set when it opened.
    bool initPort(const QJsonObject& section, int defaultBaudRate, const QString& wrongConfigurationText);
    // Sets the configured port up and opens it (ScalesSerial::openPort).
    bool openPort();

    // The log lines of getWeight (the running request, if any, is abandoned
    // by the caller restarting the poll).
    void logNewRequest();
    // Not configured: stops the poll and fails the request; true when it did.
    bool endedUnconfigured();
    // A port lost during the poll (and not closed on purpose) is reopened;
    // false when that failed.
    bool reopenIfLost();
    // A port that reports any error is closed (the next tick reopens it);
    // true when it was.
    bool closeOnError();
    // Stops the poll and emits the request's one sgnSendWeight.
    void finishRequest(bool ready, double netto, double tara);

    const QString logTag;
    bool initialized = false;
    bool serialOpened = false;
    int waitCount = 0;
    QString portName;
    int baudRate = 0;
    bool configured = false;
    QSerialPort serialPort;
    QTimer pollTimer;
};
