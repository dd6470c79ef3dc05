// dalvex-emulator: a stand-in for the Dalvex data store.
//
//   dalvex-emulator --listen 127.0.0.1:PORT [--db FILE] [--seed FILE]
//                   [--journal FILE] [--dump COLLECTION]
//
// Port 0 picks a free port; the first line on standard output is then
// "listening on PORT". Clients connect at ws://HOST:PORT/ws, tests steer the
// emulator at ws://HOST:PORT/control.

#include "DalvexServer.h"
#include "DocumentStore.h"
#include "Journal.h"
#include "ListenAddress.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>

#include <cstdio>

namespace {

// Returns the exit code, so main can report and leave in one statement. Errors go to standard
// error because standard output carries the port line or the dump.
int failWith(const QString& message)
{
    std::fprintf(stderr, "dalvex-emulator: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dalvex-emulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the Dalvex data store"));
    parser.addHelpOption();
    const QCommandLineOption listenOpt(QStringLiteral("listen"),
                                       QStringLiteral("Address and port to listen on (port 0 picks a free one)."),
                                       QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:0"));
    const QCommandLineOption dbOpt(QStringLiteral("db"),
                                   QStringLiteral("SQLite file holding the records (default: in memory)."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption seedOpt(
        QStringLiteral("seed"),
        QStringLiteral("JSON object mapping collections to arrays of records, stored at start."),
        QStringLiteral("FILE"));
    const QCommandLineOption journalOpt(
        QStringLiteral("journal"),
        QStringLiteral("JSON-lines journal of handshakes, requests, replies, pings and closes."),
        QStringLiteral("FILE"));
    const QCommandLineOption dumpOpt(
        QStringLiteral("dump"),
        QStringLiteral("Print the stored records of COLLECTION (one JSON object a line) and exit."),
        QStringLiteral("COLLECTION"));
    parser.addOptions({listenOpt, dbOpt, seedOpt, journalOpt, dumpOpt});
    // Handles --help and unknown options itself, ending the process in both cases, so the code
    // below sees only known options.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return failWith(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    QHostAddress address;
    quint16 port = 0;
    if (!parseListenAddress(parser.value(listenOpt), &address, &port))
        return failWith(QStringLiteral("bad --listen value %1 (want HOST:PORT)").arg(parser.value(listenOpt)));

    // The store is declared before the journal and the server, and locals are destroyed in reverse
    // order, so it outlives the server that holds a pointer to it.
    DocumentStore store;
    QString error;
    if (!store.open(parser.value(dbOpt), &error))
        return failWith(error);

    // Seeding comes before both the dump and the listening, so a dump includes the seeded records
    // and no client can connect before they are stored.
    if (parser.isSet(seedOpt)) {
        QFile file(parser.value(seedOpt));
        if (!file.open(QIODevice::ReadOnly))
            return failWith(QStringLiteral("cannot read the seed %1: %2").arg(file.fileName(), file.errorString()));
        QJsonParseError pe{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &pe);
        // A top-level array is valid JSON and gives no parse error, so the object test is needed
        // as well.
        if (pe.error != QJsonParseError::NoError || !doc.isObject())
            return failWith(
                QStringLiteral("the seed %1 is not a JSON object: %2").arg(file.fileName(), pe.errorString()));
        if (!store.seed(doc.object(), &error))
            return failWith(QStringLiteral("cannot seed from %1: %2").arg(file.fileName(), error));
    }

    // A dump run ends here, before the journal is opened or a port is taken.
    if (parser.isSet(dumpOpt)) {
        const QString collection = parser.value(dumpOpt);
        if (!DocumentStore::isValidCollectionName(collection))
            return failWith(QStringLiteral("bad collection name %1").arg(collection));
        for (const QByteArray& line : store.all(collection)) {
            // Written by length as raw UTF-8 bytes, with no conversion to the local encoding.
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
            std::fputc('\n', stdout);
        }
        std::fflush(stdout);
        return 0;
    }

    Journal journal;
    // The server and the write below get the journal object even when --journal is absent; only
    // opening its file depends on the option.
    if (parser.isSet(journalOpt) && !journal.open(parser.value(journalOpt), &error))
        return failWith(error);

    DalvexServer server(&store, &journal);
    if (!server.listen(address, port, &error))
        return failWith(QStringLiteral("cannot listen on %1: %2").arg(parser.value(listenOpt), error));

    // Prints the port actually bound, which matters when port 0 was asked for. Output to a pipe is
    // buffered, so without the flush a parent process waiting for this line would get nothing
    // while the event loop runs.
    std::printf("listening on %u\n", unsigned(server.port()));
    std::fflush(stdout);
    journal.write(QStringLiteral("listening"), {{QStringLiteral("Port"), int(server.port())}});
    return app.exec();
}
