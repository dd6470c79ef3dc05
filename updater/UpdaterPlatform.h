#pragma once

#include <QString>

// The few places where the updater depends on the operating system. The
// installation it keeps is a Windows one; on Linux (where it is built and
// tested) the same names and rules apply, mapped here.
namespace UpdaterPlatform {

// The executable's full path from the first program argument, made absolute
// (native separators). When the argument holds no folder (started through
// the search path), the running process's own file is used instead.
QString executableFilePath(const char* argv0);

// File name of the installer framework's maintenance tool inside an
// installation. The Windows name is kept on every platform: the installation
// is laid out by the installer, and the stand-in tools use the same name.
QString maintenanceToolFileName();

// Absolute path of `name` inside `folder`, with native separators.
QString filePathIn(const QString& folder, const QString& name);

// Gives the owner, group and others the right to run the file. A file saved
// from a download has no run bit on Linux; Windows needs nothing (true).
bool makeExecutable(const QString& path, QString* error);

// Local 8-bit text is UTF-8. Qt 6 already treats it so on Linux; kept as one
// call so that the Windows build has one place to set its code page.
void useUtf8ForLocalText();

} // namespace UpdaterPlatform
