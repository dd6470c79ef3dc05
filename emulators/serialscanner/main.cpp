// serialscanner-emulator: a barcode scanner on a serial port, for tests.
//
//   serialscanner-emulator [--link PATH] [--journal FILE]
//
// It opens a pseudo-terminal and prints "pty PATH" as its first line, PATH
// being what the program under test opens as its serial port (the link when
// --link is given, else the slave device). Then it reads commands from
// standard input, one JSON object a line, and answers each on standard output
// with one JSON line once the command is done ({"Status": "OK", ...} or
// {"Status": "ERR", "Message": ...}):
//
//   {"Command": "send", "Text": "4810000010017", "Terminator": "\r\n"}
//   {"Command": "send", "Hex": "31 32 33 0A 34 35 36 0A"}
//       optional "Split": [byte offsets where a new piece starts] and
//       "PauseMs": pause between pieces; the answer comes after the last one
//   {"Command": "unplug"}   closes the pseudo-terminal, removes the link
//   {"Command": "plug"}     opens a new one, points the link at it
//   {"Command": "quit"}
//
// The journal holds one JSON line per command, piece written and answer.

#include "EmulatorMain.h"
#include "Journal.h"
#include "ScanBytes.h"
#include "ScannerPty.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cstdio>

using Emulator::failStart;

namespace {

void answer(Journal& journal, const QJsonObject& reply)
{
    journal.write(QStringLiteral("reply"), {{QStringLiteral("Reply"), reply}});
    const QByteArray line = QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

QJsonObject failure(const QString& message)
{
    return {{QStringLiteral("Status"), QStringLiteral("ERR")}, {QStringLiteral("Message"), message}};
}

QJsonObject ok(QJsonObject fields = {})
{
    fields.insert(QStringLiteral("Status"), QStringLiteral("OK"));
    return fields;
}

QJsonObject send(ScannerPty& pty, Journal& journal, const QJsonObject& command)
{
    ScanBytes scan;
    QString error;
    if (!scanBytesFromCommand(command, &scan, &error))
        return failure(error);
    if (!pty.isOpen())
        return failure(QStringLiteral("the scanner is unplugged"));
    qsizetype total = 0;
    for (int i = 0; i < scan.pieces.size(); ++i) {
        if (i > 0 && scan.pauseMs > 0)
            QThread::msleep(ulong(scan.pauseMs));
        const QByteArray& piece = scan.pieces.at(i);
        if (!pty.write(piece, &error))
            return failure(error);
        total += piece.size();
        journal.write(QStringLiteral("write"),
                      {{QStringLiteral("Hex"), QString::fromLatin1(piece.toHex(' '))}, {QStringLiteral("Piece"), i}});
    }
    return ok({{QStringLiteral("Bytes"), int(total)}, {QStringLiteral("Pieces"), int(scan.pieces.size())}});
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    Emulator::prepare(parser, QStringLiteral("serialscanner-emulator"),
                      QStringLiteral("A barcode scanner on a pseudo-terminal"));
    const QCommandLineOption linkOption(QStringLiteral("link"),
                                        QStringLiteral("Symbolic link that always points at the current device."),
                                        QStringLiteral("PATH"));
    parser.addOptions(
        {linkOption, Emulator::journalOption(QStringLiteral("JSON lines of every command, write and answer."))});
    parser.process(app);

    const QString link = parser.value(linkOption);
    Journal journal;
    QString error;
    if (!Emulator::noPositionalArguments(parser, &error) || !Emulator::removeLinkOnStop(link, &error) ||
        !Emulator::openJournal(parser, journal, &error))
        return failStart(error);

    ScannerPty pty(link);
    if (!pty.open(&error))
        return failStart(error);
    journal.write(QStringLiteral("pty"),
                  {{QStringLiteral("Path"), pty.path()}, {QStringLiteral("Device"), pty.devicePath()}});
    Emulator::announcePty(pty.path());

    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return failStart(QStringLiteral("cannot read standard input"));
    // Commands are handled one at a time, in order: a pause inside one
    // command holds back the next, just as a scanner sends one code after
    // another.
    for (;;) {
        const QByteArray raw = input.readLine();
        if (raw.isEmpty())
            break; // end of input: the test is gone
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError pe{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &pe);
        if (!doc.isObject()) {
            journal.write(QStringLiteral("command"), {{QStringLiteral("Raw"), QString::fromUtf8(line)}});
            answer(journal, failure(QStringLiteral("a command is one JSON object a line")));
            continue;
        }
        const QJsonObject command = doc.object();
        journal.write(QStringLiteral("command"), {{QStringLiteral("Command"), command}});
        const QString name = command.value(QStringLiteral("Command")).toString();
        if (name == QLatin1String("send")) {
            answer(journal, send(pty, journal, command));
        } else if (name == QLatin1String("unplug")) {
            pty.close();
            answer(journal, ok());
        } else if (name == QLatin1String("plug")) {
            if (pty.isOpen())
                answer(journal, failure(QStringLiteral("the scanner is plugged in already")));
            else if (!pty.open(&error))
                answer(journal, failure(error));
            else
                answer(journal,
                       ok({{QStringLiteral("Path"), pty.path()}, {QStringLiteral("Device"), pty.devicePath()}}));
        } else if (name == QLatin1String("quit")) {
            answer(journal, ok());
            break;
        } else {
            answer(journal, failure(QStringLiteral("unknown command \"%1\"").arg(name)));
        }
    }
    pty.close();
    return 0;
}
