// Stand-in installer of OrvelFront. The update-server emulator serves this
// program (padded with filler bytes to an installer's size) as the
// installer file; the updater saves it in its download folder and runs it
// with "install". It creates the installation folder with its "version.txt"
// and "maintenancetool.exe" as the control file says (see InstallerTools.h),
// or fails, crashes, hangs, installs only in part or gives a failing exit
// code.

#include "InstallerTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// Lays out the installation; without the maintenance tool when withTool is
// false.
bool install(ToolControl& control, bool withTool, QString* error)
{
    const QString target = control.text("targetDir");
    const QString version = control.text("version");
    const QString tool = control.text("maintenanceTool");
    if (target.isEmpty() || version.isEmpty() || tool.isEmpty()) {
        *error = QStringLiteral("the control file needs \"targetDir\", \"version\" and \"maintenanceTool\"");
        return false;
    }
    if (!QDir().mkpath(target)) {
        *error = QStringLiteral("cannot create %1").arg(target);
        return false;
    }
    QFile versionFile(QDir(target).filePath(QStringLiteral("version.txt")));
    if (!versionFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        versionFile.write(version.toUtf8() + '\n') < 0) {
        *error = QStringLiteral("cannot write %1: %2").arg(versionFile.fileName(), versionFile.errorString());
        return false;
    }
    versionFile.close();
    if (!withTool) {
        control.journal.write(QStringLiteral("partial"),
                              {{QStringLiteral("Folder"), target}, {QStringLiteral("Version"), version}});
        return true;
    }
    const QString toolCopy = QDir(target).filePath(QStringLiteral("maintenancetool.exe"));
    QFile::remove(toolCopy);
    if (!QFile::copy(tool, toolCopy)) {
        *error = QStringLiteral("cannot copy %1 to %2").arg(tool, toolCopy);
        return false;
    }
    QFile(toolCopy).setPermissions(QFile(toolCopy).permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                   QFileDevice::ExeGroup | QFileDevice::ExeOther);
    control.journal.write(QStringLiteral("installed"),
                          {{QStringLiteral("Folder"), target}, {QStringLiteral("Version"), version}});
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvel-installer-emulator"));

    ToolControl control;
    QString error;
    if (!control.load(&error)) {
        toolMessage(error);
        return 2;
    }
    const QString mode = control.text("installer", QStringLiteral("ok"));
    control.started(QStringLiteral("installer"), mode);

    if (!QCoreApplication::arguments().contains(QLatin1String("install"))) {
        toolMessage(QStringLiteral("only \"install\" is known"));
        return control.exit(2);
    }
    // The code an installer gives after doing its part: not always 0.
    const int doneCode = control.number("installerExitCode", 0);
    if (mode == QLatin1String("ok") || mode == QLatin1String("version-only")) {
        if (!install(control, mode == QLatin1String("ok"), &error)) {
            toolMessage(error);
            control.journal.write(QStringLiteral("failed"), {{QStringLiteral("Reason"), error}});
            return control.exit(1);
        }
        return control.exit(doneCode);
    }
    if (const int code = control.sharedMode(mode); code >= 0)
        return code;
    if (mode == QLatin1String("partial")) {
        const QString target = control.text("targetDir");
        QDir().mkpath(target);
        control.journal.write(QStringLiteral("partial"), {{QStringLiteral("Folder"), target}});
        return control.exit(doneCode);
    }
    toolMessage(QStringLiteral("unknown mode \"%1\"").arg(mode));
    return control.exit(2);
}
