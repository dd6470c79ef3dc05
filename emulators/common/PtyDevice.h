#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The device end of a pseudo-terminal: what a serial device stand-in reads
// and writes. The other end (a /dev/pts/N path, or a symbolic link to it) is
// what the program under test opens as its serial port.
//
// The terminal is put into raw mode (no echo, no line editing, 8 data bits),
// and the stand-in keeps the terminal end open itself, so the program may
// close and reopen its port at will without the device seeing a hang-up.
// close() removes the terminal altogether, like a USB adapter pulled out: a
// program holding the port gets an input/output error and cannot reopen it.
class PtyDevice : public QObject
{
    Q_OBJECT

public:
    explicit PtyDevice(QObject* parent = nullptr);
    ~PtyDevice() override;

    // Opens a new pseudo-terminal. With a link path, a symbolic link of that
    // name is (re)pointed at the terminal, so the port name stays the same
    // across close() and open().
    bool open(const QString& linkPath, QString* error);
    // Removes the terminal (and the link, when there is one).
    void close();
    bool isOpen() const { return m_master >= 0; }

    // The name the program under test opens: the link, or the terminal.
    QString portPath() const { return m_linkPath.isEmpty() ? m_terminalPath : m_linkPath; }
    QString terminalPath() const { return m_terminalPath; }

    // Writes the bytes to the program's side; returns the number written
    // (-1 when the device is closed).
    qint64 send(const QByteArray& bytes);

signals:
    void received(const QByteArray& bytes);

private:
    void readAvailable();

    int m_master = -1;
    int m_terminal = -1;
    QSocketNotifier* m_notifier = nullptr;
    QString m_terminalPath;
    QString m_linkPath;
};

// Bytes as upper-case hexadecimal pairs separated by blanks ("F8 55 CE").
QString hexBytes(const QByteArray& bytes);
// The reverse of hexBytes; blanks are optional ("F855CE" works). False for
// an odd number of digits or anything that is not a hexadecimal digit.
bool parseHexBytes(const QString& text, QByteArray* bytes);
