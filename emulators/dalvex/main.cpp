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
#include "EmulatorMain.h"
#include "Journal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>

#include <cstdio>

using Emulator::failStart;

// Runs in a fixed order: options, store, seed, then either the dump or the server. A failing step
// returns through failStart and skips the rest. The store and the journal are declared before the
// server, which holds pointers to them, so they are destroyed after it.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    Emulator::prepare(parser, QStringLiteral("dalvex-emulator"), QStringLiteral("Stand-in for the Dalvex data store"));
    const QCommandLineOption listenOpt = Emulator::listenOption(QStringLiteral("127.0.0.1:0"));
    const QCommandLineOption dbOpt(QStringLiteral("db"),
                                   QStringLiteral("SQLite file holding the records (default: in memory)."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption seedOpt(
        QStringLiteral("seed"),
        QStringLiteral("JSON object mapping collections to arrays of records, stored at start."),
        QStringLiteral("FILE"));
    const QCommandLineOption journalOpt = Emulator::journalOption(
        QStringLiteral("JSON-lines journal of handshakes, requests, replies, pings and closes."));
    const QCommandLineOption dumpOpt(
        QStringLiteral("dump"),
        QStringLiteral("Print the stored records of COLLECTION (one JSON object a line) and exit."),
        QStringLiteral("COLLECTION"));
    parser.addOptions({listenOpt, dbOpt, seedOpt, journalOpt, dumpOpt});
    // Handles --help and unknown options itself by ending the process, so the code below sees only
    // options that were parsed.
    parser.process(app);
    QString error;
    QHostAddress address;
    quint16 port = 0;
    // The second check runs only when the first passes, so error holds the reason of the one that
    // failed.
    if (!Emulator::noPositionalArguments(parser, &error) || !Emulator::readListen(parser, &address, &port, &error))
        return failStart(error);

    DocumentStore store;
    // Without --db the value is empty, which selects the in-memory database.
    if (!store.open(parser.value(dbOpt), &error))
        return failStart(error);

    // Seeding comes before the dump, so giving both options prints the seeded records too. With
    // --db they are also kept in the file, and seeding again replaces records with the same "Id"
    // rather than duplicating them.
    if (parser.isSet(seedOpt)) {
        QFile file(parser.value(seedOpt));
        if (!file.open(QIODevice::ReadOnly))
            return failStart(QStringLiteral("cannot read the seed %1: %2").arg(file.fileName(), file.errorString()));
        QJsonParseError pe{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &pe);
        // Valid JSON is not enough: an array parses without error but has no keys to serve as
        // collection names.
        if (pe.error != QJsonParseError::NoError || !doc.isObject())
            return failStart(
                QStringLiteral("the seed %1 is not a JSON object: %2").arg(file.fileName(), pe.errorString()));
        if (!store.seed(doc.object(), &error))
            return failStart(QStringLiteral("cannot seed from %1: %2").arg(file.fileName(), error));
    }

    // Leaves before the journal is opened and the port is bound, so a dump needs neither.
    if (parser.isSet(dumpOpt)) {
        const QString collection = parser.value(dumpOpt);
        if (!DocumentStore::isValidCollectionName(collection))
            return failStart(QStringLiteral("bad collection name %1").arg(collection));
        for (const QByteArray& line : store.all(collection)) {
            // Written by length, as the stored bytes stand, with no conversion to the console's
            // encoding.
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
            std::fputc('\n', stdout);
        }
        std::fflush(stdout);
        return 0;
    }

    Journal journal;
    if (!Emulator::openJournal(parser, journal, &error))
        return failStart(error);

    DalvexServer server(&store, &journal);
    if (!server.listen(address, port, &error))
        return failStart(QStringLiteral("cannot listen on %1: %2").arg(parser.value(listenOpt), error));

    Emulator::announceListening(server.port());
    journal.write(QStringLiteral("listening"), {{QStringLiteral("Port"), int(server.port())}});
    return app.exec();
}
