#pragma once

#include <QByteArray>
#include <QSerialPort>
#include <QString>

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
