// massak-emulator: a stand-in for Massa-K scales on a serial port
// (pseudo-terminal), in protocol variant 1 or 100, steered through a control
// port (see SerialStandIn.h and MassaKScales.h).
//
//   massak-emulator [--protocol 1|100] [--listen 127.0.0.1:PORT]
//                   [--journal FILE] [--link PATH]
//
// Standard output: "pty PATH", then "listening on PORT".

#include "MassaKScales.h"
#include "EmulatorMain.h"

#include <QCommandLineParser>
#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    Emulator::prepare(parser, QStringLiteral("massak-emulator"),
                      QStringLiteral("Stand-in for Massa-K scales on a pseudo-terminal"));
    SerialStandIn::addOptions(parser);
    parser.addOption({QStringLiteral("protocol"), QStringLiteral("Protocol variant, 1 or 100."),
                      QStringLiteral("1|100"), QStringLiteral("100")});
    parser.process(app);

    const QString protocol = parser.value(QStringLiteral("protocol"));
    if (protocol != QLatin1String("1") && protocol != QLatin1String("100"))
        return Emulator::failStart(QStringLiteral("--protocol takes 1 or 100"));
    MassaKScales scales(protocol.toInt());
    if (const int code = scales.start(parser))
        return code;
    return app.exec();
}
