/*
 * Runs the port and request life cycle shared by the serial scales drivers, leaving the byte
 * exchange to each driver's onTimer. Accepted settings are kept and the port is opened once. After
 * that, the poll timer drives a weighing request, and its being active is what marks a request as
 * running. A port lost or failing on the way is closed and then reopened from a later tick, as
 * long as serialOpened is still set. Requests end through sgnSendWeight, with the timer stopped
 * first.
 */
#include "ScalesSerial.h"

#include <QSerialPort>

#include <cmath>

#include "orveldebug.h"

namespace ScalesSerial {

bool openPort(QSerialPort& port, const QString& name, int baudRate)
{
    port.setPortName(name);
    port.setBaudRate(baudRate, QSerialPort::AllDirections);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    return port.open(QIODevice::ReadWrite);
}

bool closeIfDeviceLost(QSerialPort& port)
{
    if (!port.isOpen())
        return false;
    // The error is read from the port because the queued signal may arrive after a tick has
    // already closed it; the call then changes nothing.
    const QSerialPort::SerialPortError error = port.error();
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return false;
    qWarning("Serial port resource error - try close");
    port.close();
    port.clearError();
    return true;
}

QString hexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

double roundWeight(double value, int decimals)
{
    // 0.125 to 2 decimals: 12.5 + 0.5 = 13, giving 0.13. A negative half also moves up: -0.125
    // gives -0.12.
    const double scale = std::pow(10.0, decimals);
    return std::floor(value * scale + 0.5) / scale;
}

} // namespace ScalesSerial

namespace {

const QString TextOpenError = QStringLiteral("Ошибка открытия порта ");

} // namespace

ScalesSerialDriver::ScalesSerialDriver(const QString& tag, QObject* parent) : ModuleScales(parent), logTag(tag)
{
    pollTimer.setInterval(PollIntervalMs);
    // onTimer is pure virtual here, so the timer is only wired, not started, during construction.
    QObject::connect(&pollTimer, &QTimer::timeout, this, [this] { onTimer(); });
    // A lost device is closed at once, between requests too; the poll of the
    // next request reopens it.
    QObject::connect(
        &serialPort, &QSerialPort::errorOccurred, this, [this] { ScalesSerial::closeIfDeviceLost(serialPort); },
        Qt::QueuedConnection);
}

ScalesSerialDriver::~ScalesSerialDriver() = default;

QString ScalesSerialDriver::getPluginName()
{
    return QStringLiteral("plgScales");
}

bool ScalesSerialDriver::isSoftwareModule()
{
    return false;
}

bool ScalesSerialDriver::skipEmptySection(const QJsonObject& section)
{
    if (!section.isEmpty())
        return false;
    logInfo(logTag, this, QStringLiteral("Skip configuration"));
    return true;
}

bool ScalesSerialDriver::initPort(const QJsonObject& section, int defaultBaudRate,
                                  const QString& wrongConfigurationText)
{
    portName = section.value(QStringLiteral("Port")).toString();
    // The default also replaces a value that is not a JSON number, such as the text "4800"; an
    // explicit 0 stays 0 and is refused below.
    baudRate = section.value(QStringLiteral("Baudrate")).toInt(defaultBaudRate);
    logDebug(logTag, this, QStringLiteral("Init with port [%1] baudrate [%2]").arg(portName).arg(baudRate));
    if (portName.isEmpty() || baudRate == 0) {
        error = wrongConfigurationText;
        logWarning(logTag, this, QStringLiteral("Wrong configuration"));
        return false;
    }

    settings = section;
    // Set before opening, so after a failed open endedUnconfigured lets requests through, while
    // serialOpened stays false and reopenIfLost makes no attempt.
    configured = true;
    if (!openPort()) {
        error = TextOpenError + portName;
        logWarning(logTag, this,
                   QStringLiteral("Open port ") + portName + QStringLiteral(" error ") + serialPort.errorString());
        return false;
    }
    initialized = true;
    serialOpened = true;
    return true;
}

bool ScalesSerialDriver::openPort()
{
    return ScalesSerial::openPort(serialPort, portName, baudRate);
}

void ScalesSerialDriver::onClose()
{
    logDebug(logTag, this, QStringLiteral("onClose"));
    // No reopening after the close; a request still running ends here.
    serialOpened = false;
    // With no request running nothing is emitted, so a close never produces an unasked answer.
    if (pollTimer.isActive())
        finishRequest(false, 0, 0);
    if (serialPort.isOpen())
        serialPort.close();
}

void ScalesSerialDriver::logNewRequest()
{
    logDebug(logTag, this, QStringLiteral("getWeight"));
    if (pollTimer.isActive())
        logDebug(logTag, this, QStringLiteral("prior getWeight active, interrupt"));
}

bool ScalesSerialDriver::endedUnconfigured()
{
    if (configured)
        return false;
    pollTimer.stop();
    logDebug(logTag, this, QStringLiteral("not initialized"));
    emit sgnSendWeight(false, 0, 0);
    return true;
}

bool ScalesSerialDriver::reopenIfLost()
{
    // True here does not prove the port is open: it is also returned for a port closed by onClose.
    if (serialPort.isOpen() || !serialOpened)
        return true;
    qWarning("Serial port - try reopen");
    if (!serialPort.open(QIODevice::ReadWrite)) {
        qWarning("Serial port - unable open port");
        return false;
    }
    qInfo("Serial port - sucess reopened port");
    return true;
}

bool ScalesSerialDriver::closeOnError()
{
    // Wider than closeIfDeviceLost: even the timeout error of an expired wait counts unless it was
    // cleared before.
    if (serialPort.error() == QSerialPort::NoError)
        return false;
    qWarning("Serial port resource error - try close");
    serialPort.close();
    serialPort.clearError();
    return true;
}

void ScalesSerialDriver::finishRequest(bool ready, double netto, double tara)
{
    // Stopped before the signal, since a directly connected receiver may start the next request,
    // whose poll must keep running.
    pollTimer.stop();
    emit sgnSendWeight(ready, netto, tara);
}
