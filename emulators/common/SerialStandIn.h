#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include "Journal.h"
#include "PtyDevice.h"

class QCommandLineParser;
class QTcpServer;
class QTcpSocket;

// What the serial device stand-ins share: the pseudo-terminal the program
// under test opens as its serial port, the journal of every byte, and a
// control channel on loopback through which a test chooses how the device
// answers.
//
//   PROGRAM --listen 127.0.0.1:PORT [--journal FILE] [--link PATH] ...
//
// Standard output: first "pty PATH" (the port name to open: the link when
// given, else the /dev/pts path), then "listening on PORT" (the control
// port; 0 picks a free one), each flushed at once.
//
// Control: a TCP connection carrying one text command per line, words
// separated by blanks; every command gets exactly one line back, a compact
// JSON object {"Status": "ok", ...} or {"Status": "error", "Message": ...}.
// Commands every stand-in knows:
//   state       the device state ("Path", "Plugged", and the device's own)
//   received    {"Hex": every byte received since the start or "forget"}
//   sent        {"Hex": every byte sent since the start or "forget"}
//   forget      empties both byte records
//   inject HEX  sends the bytes at once (a stray byte, a late answer)
//   unplug      removes the terminal, like a USB adapter pulled out: the
//               program's port fails and cannot be reopened
//   plug        a new terminal behind the same link ({"Path": ...})
//   reset       the device's answers go back to their defaults
//
// Journal (--journal): JSON lines with "Time" and "Event": "received" and
// "sent" ("Hex" and "Decoded", the stand-in's reading of the bytes),
// "control" ("Command", "Reply"), "plugged" ("Path"), "unplugged", and the
// device's own events.
class SerialStandIn : public QObject
{
    Q_OBJECT

public:
    explicit SerialStandIn(QObject* parent = nullptr);
    ~SerialStandIn() override;

    // Adds --listen, --journal and --link.
    static void addOptions(QCommandLineParser& parser);
    // Opens the journal, the terminal and the control port and prints the two
    // lines. Returns 0, or 2 after printing the reason on standard error
    // (Emulator::failStart, under the program's name given to
    // Emulator::prepare).
    int start(const QCommandLineParser& parser);

protected:
    // The device's reaction to bytes from the program (already journalled).
    virtual void bytesReceived(const QByteArray& bytes) = 0;
    // The stand-in's reading of bytes from the program, for the journal.
    virtual QString describeReceived(const QByteArray& bytes) const = 0;
    // A device command: false when the name is not a device command. A
    // refused command calls fail(reply, message).
    virtual bool deviceCommand(const QString& name, const QStringList& args, QJsonObject& reply) = 0;
    virtual QJsonObject deviceState() const = 0;
    virtual void resetDevice() = 0;

    // Sends bytes to the program and journals them with their reading.
    void send(const QByteArray& bytes, const QString& decoded);
    // The same after a pause (the device's answer time); a pause of 0 or less
    // sends at once.
    void sendAfter(int ms, const QByteArray& bytes, const QString& decoded);
    void journal(const QString& event, const QJsonObject& fields);
    static void fail(QJsonObject& reply, const QString& message);

    // How a device spoils its answers on command (the scales stand-ins):
    //   truncate N       answers cut to N bytes (0: whole answers)
    //   stray HEX|none   bytes sent just before each answer
    //   delay MS         each answer held back MS milliseconds (0-60000)
    struct AnswerFaults
    {
        int truncate = 0;
        QByteArray stray;
        int delayMs = 0;

        // One of the three commands: false when name is none of them. A
        // refused one fails the reply; `answers` names the device's answers
        // in the refusal of truncate ("replies", "packets").
        bool command(const QString& name, const QStringList& args, QJsonObject& reply, const QString& answers);
        // "Truncate", "Stray" (hex) and "Delay" for the device state.
        void addState(QJsonObject& state) const;
    };
    // Sends an answer as the faults spoil it; its reading says how
    // ("stray 00, then ..., cut to 8 bytes").
    void sendAnswer(const AnswerFaults& faults, QByteArray answer, QString decoded);
    bool isPlugged() const { return m_pty.isOpen(); }

private:
    void onReceived(const QByteArray& bytes);
    void onConnection();
    void onControlData(QTcpSocket* socket);
    QJsonObject runCommand(const QString& line);

    PtyDevice m_pty;
    Journal m_journal;
    QTcpServer* m_server = nullptr;
    QString m_linkPath;
    QByteArray m_received;
    QByteArray m_sent;
};

// Reads an integer argument; false when it is missing or not a number.
bool readIntArgument(const QStringList& args, int index, qint64* value);
