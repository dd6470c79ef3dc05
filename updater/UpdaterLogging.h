#pragma once

#include <QString>

// The updater's logging: one file "orvelupdater.log" in the folder "logs"
// beside the program, written through the shared logging helper
// (orveldebug), and the check of the program's own folder that runs before
// logging exists.
namespace UpdaterLogging {

// Line format of the updater's log file: year first, no thread column.
extern const char* const kLogFormat;

// True when `folder` exists and a file can be created in it. Otherwise false
// with the reason for the person in *message.
bool checkWritableFolder(const QString& folder, QString* message);

// Sets up the single file appender in baseDir + "logs" ("baseDir" ends with a
// separator), rotating the file at 2,000,000 bytes, and switches file logging
// on. Failures to create the folders are reported as messages; the set-up
// goes on. Runs once per process; a second call changes nothing.
void initLogging(const QString& baseDir);

// The updater's log file (empty before initLogging).
QString logFilePath();

// Debug lines on (Debug level) or off (Info level, the default).
void setDebugLevel(bool on);

// The three banner lines written right after the set-up.
void writeStartBanner(bool serviceMode, const QString& executablePath);

} // namespace UpdaterLogging
