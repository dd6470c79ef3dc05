#pragma once

#include <QByteArray>
#include <QString>

// The scanner's end of a pseudo-terminal. The other end (the slave device)
// is what the program under test opens as its serial port.
//
// The slave is put into raw mode and kept open here as well, so bytes are
// passed on unchanged and the device stays usable between the program's
// closing and reopening it. With a link path, a symbolic link at that path
// always points at the current slave device: it is what the program is
// configured with, and it survives an unplug and plug, which give a new
// device.
class ScannerPty
{
public:
    explicit ScannerPty(const QString& linkPath);
    ~ScannerPty();

    ScannerPty(const ScannerPty&) = delete;
    ScannerPty& operator=(const ScannerPty&) = delete;

    // Opens a new pseudo-terminal (and points the link at it).
    bool open(QString* error);
    // Closes both ends and removes the link: for the program the port is gone
    // (its open device hangs up).
    void close();
    bool isOpen() const { return m_master >= 0; }

    // Writes all bytes to the scanner's end; false with a reason on failure.
    bool write(const QByteArray& bytes, QString* error);

    // The path the program should open: the link when there is one, else the
    // slave device.
    QString path() const;
    QString devicePath() const { return m_device; }
    QString linkPath() const { return m_link; }

private:
    QString m_link;
    QString m_device;
    int m_master = -1;
    int m_slave = -1;
};
