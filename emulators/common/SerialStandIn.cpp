#include "SerialStandIn.h"

#include "EmulatorMain.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

const QString StatusKey = QStringLiteral("Status");

} // namespace

SerialStandIn::SerialStandIn(QObject* parent) : QObject(parent)
{
    connect(&m_pty, &PtyDevice::received, this, &SerialStandIn::onReceived);
}

SerialStandIn::~SerialStandIn() = default;

void SerialStandIn::addOptions(QCommandLineParser& parser)
{
    parser.addOption(Emulator::listenOption(QStringLiteral("127.0.0.1:0"),
                                            QStringLiteral("Control address and port (port 0 picks a free one).")));
    parser.addOption(Emulator::journalOption(QStringLiteral("JSON lines of every byte received and sent.")));
    parser.addOption({QStringLiteral("link"),
                      QStringLiteral("A symbolic link to the terminal, kept across unplug and plug."),
                      QStringLiteral("PATH")});
}

int SerialStandIn::start(const QCommandLineParser& parser)
{
    using Emulator::failStart;

    QString error;
    QHostAddress address;
    quint16 port = 0;
    if (!Emulator::readListen(parser, &address, &port, &error) || !Emulator::openJournal(parser, m_journal, &error))
        return failStart(error);

    m_linkPath = parser.value(QStringLiteral("link"));
    if (!m_linkPath.isEmpty())
        m_linkPath = QFileInfo(m_linkPath).absoluteFilePath();
    if (!Emulator::removeLinkOnStop(m_linkPath, &error) || !m_pty.open(m_linkPath, &error))
        return failStart(error);

    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &SerialStandIn::onConnection);
    if (!m_server->listen(address, port))
        return failStart(QStringLiteral("cannot listen on %1: %2")
                             .arg(parser.value(QStringLiteral("listen")), m_server->errorString()));

    Emulator::announcePty(m_pty.portPath());
    Emulator::announceListening(m_server->serverPort());
    journal(QStringLiteral("plugged"), {{QStringLiteral("Path"), m_pty.portPath()},
                                        {QStringLiteral("Terminal"), m_pty.terminalPath()},
                                        {QStringLiteral("ControlPort"), int(m_server->serverPort())}});
    return 0;
}

void SerialStandIn::send(const QByteArray& bytes, const QString& decoded)
{
    if (bytes.isEmpty())
        return;
    // m_sent records what the terminal took. If 6 of 10 bytes are written, it grows by 6, while
    // the journal shows all 10 under "Hex" and 6 under "Written". When unplugged, "Written" is -1
    // and m_sent stays as it is.
    const qint64 written = m_pty.send(bytes);
    if (written > 0)
        m_sent.append(bytes.left(int(written)));
    journal(QStringLiteral("sent"), {{QStringLiteral("Hex"), hexBytes(bytes)},
                                     {QStringLiteral("Decoded"), decoded},
                                     {QStringLiteral("Written"), double(written)}});
}

void SerialStandIn::sendAfter(int ms, const QByteArray& bytes, const QString& decoded)
{
    // Sends before returning, and so ahead of any answer still waiting on a timer.
    if (ms <= 0) {
        send(bytes, decoded);
        return;
    }
    // The timer is not tied to the terminal: an answer that falls due while unplugged is
    // journalled with "Written" -1, and one that falls due after a new "plug" goes to the new
    // terminal.
    QTimer::singleShot(ms, this, [this, bytes, decoded] { send(bytes, decoded); });
}

void SerialStandIn::journal(const QString& event, const QJsonObject& fields)
{
    m_journal.write(event, fields);
}

void SerialStandIn::fail(QJsonObject& reply, const QString& message)
{
    reply.insert(StatusKey, QStringLiteral("error"));
    reply.insert(QStringLiteral("Message"), message);
}

bool SerialStandIn::AnswerFaults::command(const QString& name, const QStringList& args, QJsonObject& reply,
                                          const QString& answers)
{
    qint64 value = 0;
    if (name == QLatin1String("truncate")) {
        if (!readIntArgument(args, 0, &value) || value < 0 || value > 1024)
            fail(reply, QStringLiteral("truncate takes a byte count (0: whole %1)").arg(answers));
        else
            truncate = int(value);
    } else if (name == QLatin1String("stray")) {
        QByteArray bytes;
        if (args.value(0) == QLatin1String("none"))
            stray.clear();
        else if (parseHexBytes(args.join(QString()), &bytes) && !bytes.isEmpty())
            stray = bytes;
        else
            fail(reply, QStringLiteral("stray takes hexadecimal bytes or \"none\""));
    } else if (name == QLatin1String("delay")) {
        if (!readIntArgument(args, 0, &value) || value < 0 || value > 60000)
            fail(reply, QStringLiteral("delay takes milliseconds (0-60000)"));
        else
            delayMs = int(value);
    } else {
        return false;
    }
    return true;
}

void SerialStandIn::AnswerFaults::addState(QJsonObject& state) const
{
    state.insert(QStringLiteral("Truncate"), truncate);
    state.insert(QStringLiteral("Stray"), hexBytes(stray));
    state.insert(QStringLiteral("Delay"), delayMs);
}

void SerialStandIn::sendAnswer(const AnswerFaults& faults, QByteArray answer, QString decoded)
{
    if (faults.truncate > 0) {
        answer = answer.left(faults.truncate);
        decoded += QStringLiteral(", cut to %1 bytes").arg(faults.truncate);
    }
    if (!faults.stray.isEmpty())
        decoded = QStringLiteral("stray %1, then ").arg(hexBytes(faults.stray)) + decoded;
    sendAfter(faults.delayMs, faults.stray + answer, decoded);
}

void SerialStandIn::onReceived(const QByteArray& bytes)
{
    // Recorded and journalled before the device reacts, so the journal shows a request ahead of
    // its answer.
    m_received.append(bytes);
    journal(QStringLiteral("received"),
            {{QStringLiteral("Hex"), hexBytes(bytes)}, {QStringLiteral("Decoded"), describeReceived(bytes)}});
    bytesReceived(bytes);
}

void SerialStandIn::onConnection()
{
    // One signal may stand for several waiting connections, so the loop takes them all.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onControlData(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void SerialStandIn::onControlData(QTcpSocket* socket)
{
    // An incomplete line stays in the socket until its newline arrives; several lines received
    // together are answered in order.
    while (socket->canReadLine()) {
        const QString line = QString::fromUtf8(socket->readLine()).trimmed();
        if (line.isEmpty())
            continue;
        const QJsonObject reply = runCommand(line);
        // Journalled before the reply is sent, so a test holding the reply already finds the entry
        // in the file.
        journal(QStringLiteral("control"), {{QStringLiteral("Command"), line}, {QStringLiteral("Reply"), reply}});
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
    }
}

QJsonObject SerialStandIn::runCommand(const QString& line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Only the command name ignores case; the arguments are passed on as typed. value(0) gives an
    // empty name if there are no words.
    const QString name = words.value(0).toLower();
    const QStringList args = words.mid(1);
    QJsonObject reply{{StatusKey, QStringLiteral("ok")}};

    if (name == QLatin1String("state")) {
        // This replaces the whole reply, so "Status" is set again. The shared keys go in last and
        // win over device keys of the same name.
        reply = deviceState();
        reply.insert(StatusKey, QStringLiteral("ok"));
        reply.insert(QStringLiteral("Path"), m_pty.portPath());
        reply.insert(QStringLiteral("Plugged"), m_pty.isOpen());
    } else if (name == QLatin1String("received")) {
        reply.insert(QStringLiteral("Hex"), hexBytes(m_received));
    } else if (name == QLatin1String("sent")) {
        reply.insert(QStringLiteral("Hex"), hexBytes(m_sent));
    } else if (name == QLatin1String("forget")) {
        m_received.clear();
        m_sent.clear();
    } else if (name == QLatin1String("inject")) {
        QByteArray bytes;
        // The words are joined, so "inject F8 55" and "inject F855" send the same two bytes. Empty
        // text parses successfully, hence the separate check.
        if (!parseHexBytes(args.join(QString()), &bytes) || bytes.isEmpty())
            fail(reply, QStringLiteral("inject takes hexadecimal bytes"));
        else if (!m_pty.isOpen())
            fail(reply, QStringLiteral("unplugged"));
        else
            send(bytes, QStringLiteral("injected"));
    } else if (name == QLatin1String("unplug")) {
        if (!m_pty.isOpen()) {
            fail(reply, QStringLiteral("already unplugged"));
        } else {
            m_pty.close();
            journal(QStringLiteral("unplugged"), {});
        }
    } else if (name == QLatin1String("plug")) {
        QString error;
        if (m_pty.isOpen()) {
            fail(reply, QStringLiteral("already plugged"));
        } else if (!m_pty.open(m_linkPath, &error)) {
            // A failed open() leaves the terminal closed, so "plug" can be tried again.
            fail(reply, error);
        } else {
            reply.insert(QStringLiteral("Path"), m_pty.portPath());
            journal(QStringLiteral("plugged"),
                    {{QStringLiteral("Path"), m_pty.portPath()}, {QStringLiteral("Terminal"), m_pty.terminalPath()}});
        }
    } else if (name == QLatin1String("reset")) {
        // The byte records stay; "forget" is what empties them.
        resetDevice();
    } else if (!deviceCommand(name, args, reply)) {
        fail(reply, QStringLiteral("unknown command \"%1\"").arg(name));
    }
    return reply;
}

bool readIntArgument(const QStringList& args, int index, qint64* value)
{
    bool ok = false;
    // A missing argument reads as an empty string, which fails the conversion just like a
    // malformed one. Base 10 is fixed, so "0x10" is refused, and *value is untouched on failure.
    const qint64 v = args.value(index).toLongLong(&ok, 10);
    if (!ok)
        return false;
    *value = v;
    return true;
}
