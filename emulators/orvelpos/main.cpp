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

#include "FiscalService.h"
#include "HttpServer.h"
#include "Journal.h"
#include "ListenAddress.h"
#include "Register.h"
#include "StateStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <cstdio>

namespace {

int failStart(const QString& message)
{
    std::fprintf(stderr, "orvelpos-emulator: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvelpos-emulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the OrvelPOS fiscal service"));
    parser.addHelpOption();
    const QCommandLineOption listenOption("listen", "Address and port to listen on (port 0 picks a free one).",
                                          "HOST:PORT", "127.0.0.1:3335");
    const QCommandLineOption stateOption("state", "File that keeps the register between runs (default: memory only).",
                                         "FILE");
    const QCommandLineOption journalOption("journal", "JSON lines of every request and reply.", "FILE");
    const QCommandLineOption serialOption("serial", "Serial number of the register.", "TEXT");
    const QCommandLineOption markOption("mark", "Marking mode reported by \"info\" (1 or 0).", "0|1", "1");
    const QCommandLineOption pinOption("pin", "The PIN \"open\" must carry (default: any PIN is taken).", "TEXT");
    parser.addOptions({listenOption, stateOption, journalOption, serialOption, markOption, pinOption});
    parser.process(app);

    const QString listen = parser.value(listenOption);
    QHostAddress address;
    quint16 port = 0;
    if (!parseListenAddress(listen, &address, &port))
        return failStart(QStringLiteral("--listen needs HOST:PORT with a numeric address, got \"%1\"").arg(listen));
    const QString mark = parser.value(markOption);
    if (mark != "0" && mark != "1")
        return failStart(QStringLiteral("--mark takes 0 or 1"));

    Register reg(parser.value(serialOption), mark == "1");
    if (parser.isSet(pinOption))
        reg.setExpectedPin(parser.value(pinOption));

    StateStore state(parser.value(stateOption));
    QString error;
    if (!state.load(reg, &error))
        return failStart(error);
    if (reg.serial().isEmpty())
        reg.setSerial(QStringLiteral("EMU00000001"));

    Journal journal;
    if (parser.isSet(journalOption)) {
        if (!journal.open(parser.value(journalOption), &error))
            return failStart(error);
    }

    // A fresh snapshot at every start: the log begins anew, and a state that
    // cannot be written stops the start rather than the first sale.
    if (!state.writeSnapshot(reg, &error))
        return failStart(QStringLiteral("cannot write the state %1: %2").arg(state.path(), error));
    FiscalService service(&reg, &journal, &state);

    HttpServer server(
        [&service](const HttpRequest& request, HttpResponder responder) { service.handle(request, responder); });
    if (!server.listen(address, quint16(port), &error))
        return failStart(QStringLiteral("cannot listen on %1: %2").arg(listen, error));

    std::printf("listening on %u\n", unsigned(server.port()));
    std::fflush(stdout);
    journal.write(QStringLiteral("listening"),
                  {{QStringLiteral("Port"), int(server.port())}, {QStringLiteral("Serial"), reg.serial()}});
    return app.exec();
}
