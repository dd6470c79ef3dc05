/*
 * Opens a scales port, closes it once its device is lost, and formats bytes and weights for the
 * drivers, keeping no state of its own: the port belongs to the caller.
 */
#include "ScalesSerial.h"

#include <QSerialPort>

#include <cmath>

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
    // With decimals 2, 0.125 becomes 12.5, then 13, and gives 0.13; -0.125 gives -0.12, since a
    // half goes up, not away from zero.
    const double scale = std::pow(10.0, decimals);
    return std::floor(value * scale + 0.5) / scale;
}

} // namespace ScalesSerial
