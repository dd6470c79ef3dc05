// updateserver-emulator: a stand-in for the update server of OrvelUpdater.
// It serves the version description ("GET <base>version", a JSON object with
// "version", "filename", "filesize", "md5sum") and the installer file
// ("GET <base><filename>", also HEAD) with a Content-Length, and misbehaves
// on command.
//
//   updateserver-emulator --listen 127.0.0.1:PORT [--journal FILE]
//       [--installer FILE] [--size BYTES] [--version TEXT] [--filename NAME]
//       [--base PATH] [--set KEY=VALUE ...]
//
// The installer file is the bytes of --installer (for example the stand-in
// installer program) padded with filler bytes to --size (default 40,000,001,
// the smallest size the updater accepts); without --installer it is filler
// only. Port 0 picks a free port; the first line on standard output is
// "listening on PORT".
//
// Behaviour keys (--set KEY=VALUE, the value as JSON or as a bare text; or
// POST "/_control" with a JSON object of them, {"reset": true} restoring the
// start-up behaviour; GET "/_control" shows them):
//   version, filename          what is described and served
//   describedFilename          "filename" of the description only (a name
//                              with folder parts, say)
//   describedSize              "filesize" of the description only
//   md5                        upper | lower | wrong | missing
//   versionStatus, fileStatus  HTTP status of the two resources
//   versionBody                raw text sent instead of the description
//   versionStall               true: the version request is never answered
//   versionPadTo               the description is padded with blanks to so
//                              many bytes (a huge reply that is still JSON)
//   versionTrickleMs           the version reply's body goes out one byte
//                              every so many milliseconds
//   contentLength              false: the file is sent without Content-Length
//   rate                       bytes per second of the file body
//   breakAfter                 the connection is cut after so many body bytes
//   stallAfter                 the body stops after so many bytes
//   chunkedEndAfter            the body is sent chunked (the whole file's
//                              Content-Length still announced) and ends
//                              properly after so many bytes
//
// Journal events: "listening", "request" (Method, Path, Headers), "reply"
// (Status; for the installer file also RequestContentType, Bytes written out,
// Complete, End: complete | client-closed | broken | short), "stalled",
// "control".

#include "EmulatorMain.h"
#include "Journal.h"
#include "UpdateServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using Emulator::failStart;

namespace {

// Filler after the installer's own bytes: a fixed pseudo-random sequence, so
// that the same options always give the same file (and checksum).
void pad(QByteArray* content, qint64 size)
{
    const qint64 start = content->size();
    content->resize(size);
    quint32 x = 0x9E3779B9u;
    char* data = content->data();
    for (qint64 i = start; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x & 0xff);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    Emulator::prepare(parser, QStringLiteral("updateserver-emulator"),
                      QStringLiteral("Stand-in for the update server of OrvelUpdater"));
    const QCommandLineOption listenOption = Emulator::listenOption(QStringLiteral("127.0.0.1:8088"));
    const QCommandLineOption journalOption =
        Emulator::journalOption(QStringLiteral("JSON lines of every request and reply."));
    const QCommandLineOption installerOption("installer", "File whose bytes start the installer file.", "FILE");
    const QCommandLineOption sizeOption("size", "Size of the installer file in bytes.", "BYTES", "40000001");
    const QCommandLineOption versionOption("version", "Version described.", "TEXT", "3.0.10");
    const QCommandLineOption filenameOption("filename", "Name of the installer file.", "NAME", "OrvelFrontSetup.exe");
    const QCommandLineOption baseOption("base", "Path under which the resources lie.", "PATH", "/");
    const QCommandLineOption setOption("set", "A behaviour key (see the source).", "KEY=VALUE");
    parser.addOptions({listenOption, journalOption, installerOption, sizeOption, versionOption, filenameOption,
                       baseOption, setOption});
    parser.process(app);

    QString error;
    QHostAddress address;
    quint16 port = 0;
    if (!Emulator::readListen(parser, &address, &port, &error))
        return failStart(error);
    QString base = parser.value(baseOption);
    if (!base.startsWith(QLatin1Char('/')) || !base.endsWith(QLatin1Char('/')))
        return failStart(QStringLiteral("--base must start and end with \"/\""));

    QByteArray content;
    if (parser.isSet(installerOption)) {
        QFile file(parser.value(installerOption));
        if (!file.open(QIODevice::ReadOnly))
            return failStart(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        content = file.readAll();
    }
    bool ok = false;
    const qint64 size = parser.value(sizeOption).toLongLong(&ok);
    if (!ok || size < content.size() || size > 512LL * 1024 * 1024)
        return failStart(QStringLiteral("--size must hold the installer and be at most 512 MiB"));
    pad(&content, size);

    ServerBehaviour behaviour;
    behaviour.version = parser.value(versionOption);
    behaviour.filename = parser.value(filenameOption);
    for (const QString& item : parser.values(setOption)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return failStart(QStringLiteral("--set needs KEY=VALUE, got \"%1\"").arg(item));
        const QString key = item.left(eq);
        const QString text = item.mid(eq + 1);
        // The value as JSON (numbers, true/false, "quoted text"), else as text.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]");
        const QJsonValue value = doc.isArray() && doc.array().size() == 1 ? doc.array().at(0) : QJsonValue(text);
        if (!behaviour.apply(QJsonObject{{key, value}}, &error))
            return failStart(QStringLiteral("--set %1: %2").arg(item, error));
    }

    Journal journal;
    if (!Emulator::openJournal(parser, journal, &error))
        return failStart(error);

    UpdateServer server(content, behaviour, base, &journal);
    if (!server.listen(address, port, &error))
        return failStart(QStringLiteral("cannot listen: %1").arg(error));

    Emulator::announceListening(server.port());
    journal.write(QStringLiteral("listening"), {{QStringLiteral("Port"), int(server.port())},
                                                {QStringLiteral("Size"), qint64(server.content().size())},
                                                {QStringLiteral("Md5"), server.md5Upper()},
                                                {QStringLiteral("Behaviour"), behaviour.toJson()}});
    return app.exec();
}
