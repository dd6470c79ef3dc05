#pragma once

#include <QCommandLineOption>
#include <QHostAddress>
#include <QString>

class Journal;
class QCommandLineParser;

// What the emulators' main() functions share: the program's name and command
// line, the --listen and --journal options, the announcement lines a test
// waits for ("listening on PORT", "pty PATH"), and the message and exit code
// of a start that failed.
namespace Emulator {

// Names the program (QCoreApplication's application name, used by
// failStart) and gives the parser its description and --help.
void prepare(QCommandLineParser& parser, const QString& program, const QString& description);

// Prints "PROGRAM: message" on standard error; returns 2, the exit code of
// every emulator whose start failed.
int failStart(const QString& message);

// "--listen HOST:PORT" with its default (port 0 picks a free one).
QCommandLineOption
listenOption(const QString& defaultValue,
             const QString& description = QStringLiteral("Address and port to listen on (port 0 picks a free one)."));
// Reads the value of the option made by listenOption() (see
// parseListenAddress); false with the reason in error when it is not
// HOST:PORT.
bool readListen(const QCommandLineParser& parser, QHostAddress* address, quint16* port, QString* error);

// "--journal FILE".
QCommandLineOption journalOption(const QString& description);
// Opens the journal when the option made by journalOption() is set (without
// it the journal writes nothing); false with the reason in error when the
// file cannot be opened.
bool openJournal(const QCommandLineParser& parser, Journal& journal, QString* error);

// False with the reason in error when the command line holds an argument
// that is no option.
bool noPositionalArguments(const QCommandLineParser& parser, QString* error);

// The announcement lines, each flushed at once: "listening on PORT" (the
// port the program really listens on) and "pty PATH" (the serial port name
// the program under test opens).
void announceListening(quint16 port);
void announcePty(const QString& path);

// When the program is stopped by SIGTERM, SIGINT or SIGHUP (a test ends a
// stand-in with SIGTERM), the link at path is removed before it exits with
// 0, so no dangling name is left behind. An empty path removes nothing.
// False with the reason in error when the path is too long to keep.
bool removeLinkOnStop(const QString& path, QString* error);

} // namespace Emulator
