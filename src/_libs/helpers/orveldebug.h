#pragma once

// The logging helper: one call per level that writes a uniform line (tag,
// calling object, message) through Qt's message channels, and the message
// handler that sends every Qt message to the log files.
//
// The declarations below are the helper's public interface; every module
// logs through them.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

void logDebug(const QString& tag, QObject* object, const QString& message);
void logInfo(const QString& tag, QObject* object, const QString& message);
void logWarning(const QString& tag, QObject* object, const QString& message);
void logCritical(const QString& tag, QObject* object, const QString& message);

// "TAG        0000abcd message": tag upper-cased and fitted to 10 characters,
// object address in hexadecimal (8 blanks without an object), message.
QString formatLogLine(const QString& tag, QObject* object, const QString& message);

void installDebugMessagesHandler();
void uninstallDebugMessagesHandler();
void installDebugMessagesFilter(const QStringList& items);
bool isFilteredMessage(const QString& message);
void registerThreadName(Qt::HANDLE threadId, const QString& name);
QString threadName(Qt::HANDLE threadId);
void debugMessagesHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Creates the three file appenders ("debug.log", "info.log", "error.log") in
// baseDir + "logs"; baseDir ends with a path separator.
void initLogging(const QString& baseDir);

namespace OrvelLog {
class FileAppender;
}

// Line format of the main program's log files.
extern const char* const kMainLogFormat;

// Rotates the appender's file at start-up when it holds 2,000,000 bytes or
// more, keeping five older generations (F.1 newest ... F.5 oldest).
void rotateLogFile(OrvelLog::FileAppender* appender);

// True once initLogging has set up the log files.
bool isFileLoggingActive();
// For programs that set up their own appenders (the updater): marks file
// logging as active, so the message handler no longer echoes every message
// to Qt's previous handler.
void setFileLoggingActive(bool active);

QString doubleToText1(double value);
QString doubleToText2(double value);
QString doubleToText3(double value);
