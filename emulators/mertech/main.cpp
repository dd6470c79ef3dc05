// mertech-emulator: a stand-in for Mertech scales on a serial port
// (pseudo-terminal), steered through a control port (see SerialStandIn.h and
// MertechScales.h).
//
//   mertech-emulator [--listen 127.0.0.1:PORT] [--journal FILE] [--link PATH]
//
// Standard output: "pty PATH", then "listening on PORT".

#include "MertechScales.h"
#include "EmulatorMain.h"

#include <QCommandLineParser>
#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    Emulator::prepare(parser, QStringLiteral("mertech-emulator"),
                      QStringLiteral("Stand-in for Mertech scales on a pseudo-terminal"));
    SerialStandIn::addOptions(parser);
    parser.process(app);

    MertechScales scales;
    if (const int code = scales.start(parser))
        return code;
    return app.exec();
}
