// orvelpos-emulator: a stand-in for the OrvelPOS fiscal service. It answers
// HTTP POST "/" + method with JSON objects like a software cash register
// (session key, shift, document numbers, counters, cash in the drawer,
// printer log) and takes fault injections for tests at POST "/_control".
//
//   orvelpos-emulator --listen 127.0.0.1:PORT [--state FILE] [--journal FILE]
//                     [--serial TEXT] [--mark 0|1] [--pin TEXT]
//
// Port 0 picks a free port; the first line on standard output is
// "listening on PORT". With --pin, "open" refuses any other PIN; without it
// every PIN is taken (as a register whose cashiers have no PIN).

#include "EmulatorMain.h"
#include "FiscalService.h"
#include "HttpServer.h"
#include "Journal.h"
#include "Register.h"
#include "StateStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

using Emulator::failStart;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    Emulator::prepare(parser, QStringLiteral("orvelpos-emulator"),
                      QStringLiteral("Stand-in for the OrvelPOS fiscal service"));
    const QCommandLineOption listenOption = Emulator::listenOption(QStringLiteral("127.0.0.1:3335"));
    const QCommandLineOption stateOption("state", "File that keeps the register between runs (default: memory only).",
                                         "FILE");
    const QCommandLineOption journalOption =
        Emulator::journalOption(QStringLiteral("JSON lines of every request and reply."));
    const QCommandLineOption serialOption("serial", "Serial number of the register.", "TEXT");
    const QCommandLineOption markOption("mark", "Marking mode reported by \"info\" (1 or 0).", "0|1", "1");
    const QCommandLineOption pinOption("pin", "The PIN \"open\" must carry (default: any PIN is taken).", "TEXT");
    parser.addOptions({listenOption, stateOption, journalOption, serialOption, markOption, pinOption});
    parser.process(app);

    QString error;
    QHostAddress address;
    quint16 port = 0;
    if (!Emulator::readListen(parser, &address, &port, &error))
        return failStart(error);
    const QString mark = parser.value(markOption);
    if (mark != "0" && mark != "1")
        return failStart(QStringLiteral("--mark takes 0 or 1"));

    Register reg(parser.value(serialOption), mark == "1");
    if (parser.isSet(pinOption))
        reg.setExpectedPin(parser.value(pinOption));

    StateStore state(parser.value(stateOption));
    if (!state.load(reg, &error))
        return failStart(error);
    if (reg.serial().isEmpty())
        reg.setSerial(QStringLiteral("EMU00000001"));

    Journal journal;
    if (!Emulator::openJournal(parser, journal, &error))
        return failStart(error);

    // A fresh snapshot at every start: the log begins anew, and a state that
    // cannot be written stops the start rather than the first sale.
    if (!state.writeSnapshot(reg, &error))
        return failStart(QStringLiteral("cannot write the state %1: %2").arg(state.path(), error));
    FiscalService service(&reg, &journal, &state);

    HttpServer server(
        [&service](const HttpRequest& request, HttpResponder responder) { service.handle(request, responder); });
    if (!server.listen(address, quint16(port), &error))
        return failStart(QStringLiteral("cannot listen on %1: %2").arg(parser.value(listenOption), error));

    Emulator::announceListening(server.port());
    journal.write(QStringLiteral("listening"),
                  {{QStringLiteral("Port"), int(server.port())}, {QStringLiteral("Serial"), reg.serial()}});
    return app.exec();
}
