#pragma once

#include <QByteArray>
#include <QString>

class QSerialPort;

// What the two scales drivers share about their serial port.
namespace ScalesSerial {

// Sets the port up as every scales port is used: the speed in both
// directions, 8 data bits, no parity, 1 stop bit, and opens it read-write.
// The port's error text tells why it failed.
bool openPort(QSerialPort& port, const QString& name, int baudRate);

// Bytes as upper-case hexadecimal pairs separated by blanks, for log lines.
QString hexText(const QByteArray& bytes);

// floor(value x 10^decimals + 0.5) / 10^decimals: half up, the way both
// drivers round a weight.
double roundWeight(double value, int decimals);

} // namespace ScalesSerial
