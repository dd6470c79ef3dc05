#include "EmulatorMain.h"

#include "Journal.h"
#include "ListenAddress.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const QString ListenName = QStringLiteral("listen");
const QString JournalName = QStringLiteral("journal");

// The link to remove when the program is stopped by a signal; a fixed
// buffer, as the handler may not allocate.
char g_linkPath[4096] = {0};

extern "C" void removeLinkAndExit(int)
{
    if (g_linkPath[0] != '\0')
        ::unlink(g_linkPath);
    ::_exit(0);
}

} // namespace

namespace Emulator {

void prepare(QCommandLineParser& parser, const QString& program, const QString& description)
{
    QCoreApplication::setApplicationName(program);
    parser.setApplicationDescription(description);
    parser.addHelpOption();
}

int failStart(const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(message));
    return 2;
}

QCommandLineOption listenOption(const QString& defaultValue, const QString& description)
{
    return QCommandLineOption(ListenName, description, QStringLiteral("HOST:PORT"), defaultValue);
}

bool readListen(const QCommandLineParser& parser, QHostAddress* address, quint16* port, QString* error)
{
    const QString value = parser.value(ListenName);
    if (parseListenAddress(value, address, port))
        return true;
    *error = QStringLiteral("--listen needs HOST:PORT with a numeric address or localhost, got \"%1\"").arg(value);
    return false;
}

QCommandLineOption journalOption(const QString& description)
{
    return QCommandLineOption(JournalName, description, QStringLiteral("FILE"));
}

bool openJournal(const QCommandLineParser& parser, Journal& journal, QString* error)
{
    return !parser.isSet(JournalName) || journal.open(parser.value(JournalName), error);
}

bool noPositionalArguments(const QCommandLineParser& parser, QString* error)
{
    const QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        return true;
    *error = QStringLiteral("unexpected argument %1").arg(arguments.first());
    return false;
}

void announceListening(quint16 port)
{
    std::printf("listening on %u\n", unsigned(port));
    std::fflush(stdout);
}

void announcePty(const QString& path)
{
    std::printf("pty %s\n", QFile::encodeName(path).constData());
    std::fflush(stdout);
}

bool removeLinkOnStop(const QString& path, QString* error)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.size() >= qsizetype(sizeof g_linkPath)) {
        *error = QStringLiteral("--link path too long");
        return false;
    }
    std::memcpy(g_linkPath, encoded.constData(), size_t(encoded.size()) + 1);
    std::signal(SIGTERM, removeLinkAndExit);
    std::signal(SIGINT, removeLinkAndExit);
    std::signal(SIGHUP, removeLinkAndExit);
    return true;
}

} // namespace Emulator
