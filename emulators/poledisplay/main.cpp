// poledisplay-emulator: a stand-in for a customer pole display on a serial
// port (pseudo-terminal) that decodes what it receives with a text codec and
// keeps the screen text (see SerialStandIn.h and PoleDisplay.h).
//
//   poledisplay-emulator [--codec NAME] [--columns N]
//                        [--listen 127.0.0.1:PORT] [--journal FILE] [--link PATH]
//
// Standard output: "pty PATH", then "listening on PORT".

#include "PoleDisplay.h"
#include "EmulatorMain.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextCodec>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    Emulator::prepare(parser, QStringLiteral("poledisplay-emulator"),
                      QStringLiteral("Stand-in for a customer pole display on a pseudo-terminal"));
    SerialStandIn::addOptions(parser);
    parser.addOption({QStringLiteral("codec"), QStringLiteral("Text codec of the display."), QStringLiteral("NAME"),
                      QStringLiteral("Windows-1251")});
    parser.addOption({QStringLiteral("columns"), QStringLiteral("Characters in a row of the display."),
                      QStringLiteral("N"), QStringLiteral("20")});
    parser.process(app);

    const QString codecName = parser.value(QStringLiteral("codec"));
    QTextCodec* codec = QTextCodec::codecForName(codecName.toLatin1());
    if (!codec) {
        return Emulator::failStart(QStringLiteral("no text codec named \"%1\"").arg(codecName));
    }
    bool ok = false;
    const int columns = parser.value(QStringLiteral("columns")).toInt(&ok);
    if (!ok || columns < 1 || columns > 256) {
        return Emulator::failStart(QStringLiteral("--columns takes 1 to 256"));
    }

    PoleDisplay display(codec, columns);
    if (const int code = display.start(parser))
        return code;
    return app.exec();
}
