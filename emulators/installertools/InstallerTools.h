#pragma once

// What the two stand-in tools share: the control file, the journal and the
// ways to misbehave.
//
// The control file (JSON object; path in ORVEL_INSTALLERTOOLS_CONTROL):
//   "journal"          JSON-lines journal of both tools (optional)
//   "targetDir"        installation folder the installer creates
//   "version"          text the installer writes into "version.txt"
//   "maintenanceTool"  file the installer copies into the installation as
//                      "maintenancetool.exe"
//   "installer"        mode of the installer (below), default "ok"
//   "maintenance"      mode of the maintenance tool (below), default "ok"
//   "hangMs"           how long "hang" lasts before the tool gives up and
//                      exits with code 3 (default 120000), so that a stray
//                      tool never lingers
//   "lateMs"           delay of the removal in mode "late" (default 1000)
//   "installerExitCode" exit code of the installer's modes "ok", "partial"
//                      and "version-only" when it did its part (default 0)
//
// Modes:
//   "ok"                do the job, exit code 0
//   "fail"              change nothing, exit code 1
//   "keep"              change nothing, exit code 0 (the maintenance tool
//                       "ends well" but leaves the installation)
//   "crash"             abort (a crash exit)
//   "hang"              change nothing and do not end (see "hangMs")
//   "partial"           installer: creates the folder without
//                       "version.txt" or the maintenance tool, exit code 0;
//                       maintenance tool: removes everything of the
//                       installation but its own file, exit code 0
//   "version-only"      installer only: creates the folder with
//                       "version.txt" but without the maintenance tool
//   "late"              maintenance tool only: exits 0 at once; a helper
//                       process removes the installation "lateMs" later
//   "remove-then-hang"  maintenance tool only: removes the installation and
//                       then does not end
//
// Journal events ("Event"): "started" (Tool, Program, Arguments, Mode, Pid),
// then "removed" / "installed" / "partial" / "removing-later" / "hanging" /
// "crashing" and "exit" (Code).

#include "Journal.h"

#include <QJsonObject>
#include <QString>

class ToolControl
{
public:
    // Reads the control file (an empty control without the variable).
    // False with *error for a file that cannot be read or is not JSON.
    bool load(QString* error);

    QJsonObject json;
    Journal journal;

    QString text(const char* key, const QString& fallback = QString()) const;
    int number(const char* key, int fallback) const;

    // Writes "started" with the program's arguments.
    void started(const QString& tool, const QString& mode);
    // Writes "exit" and returns the code.
    int exit(int code);
    // Writes "hanging" and sleeps for hangMs, then exits with 3.
    [[noreturn]] void hang();
    // Writes "crashing" and aborts.
    [[noreturn]] void crash();
    // The modes both tools know besides "ok": "fail" and "keep" give their
    // exit code (after "exit"), "crash" and "hang" do not return; -1 for
    // any other mode.
    int sharedMode(const QString& mode);
};

// Prints a message to standard error, prefixed with the program's name.
void toolMessage(const QString& message);
