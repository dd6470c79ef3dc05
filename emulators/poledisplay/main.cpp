// poledisplay-emulator: a stand-in for a customer pole display on a serial
// port (pseudo-terminal) that decodes what it receives with a text codec and
// keeps the screen text (see SerialStandIn.h and PoleDisplay.h).
//
//   poledisplay-emulator [--codec NAME] [--columns N]
//                        [--listen 127.0.0.1:PORT] [--journal FILE] [--link PATH]
//
// Standard output: "pty PATH", then "listening on PORT".

#include "PoleDisplay.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextCodec>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("poledisplay-emulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for a customer pole display on a pseudo-terminal"));
    parser.addHelpOption();
    SerialStandIn::addOptions(parser);
    parser.addOption({QStringLiteral("codec"), QStringLiteral("Text codec of the display."), QStringLiteral("NAME"),
                      QStringLiteral("Windows-1251")});
    parser.addOption({QStringLiteral("columns"), QStringLiteral("Characters in a row of the display."),
                      QStringLiteral("N"), QStringLiteral("20")});
    parser.process(app);

    const QString codecName = parser.value(QStringLiteral("codec"));
    QTextCodec* codec = QTextCodec::codecForName(codecName.toLatin1());
    if (!codec) {
        std::fprintf(stderr, "poledisplay-emulator: no text codec named \"%s\"\n", qPrintable(codecName));
        return 2;
    }
    bool ok = false;
    const int columns = parser.value(QStringLiteral("columns")).toInt(&ok);
    if (!ok || columns < 1 || columns > 256) {
        std::fprintf(stderr, "poledisplay-emulator: --columns takes 1 to 256\n");
        return 2;
    }

    PoleDisplay display(codec, columns);
    if (const int code = display.start(parser))
        return code;
    return app.exec();
}
