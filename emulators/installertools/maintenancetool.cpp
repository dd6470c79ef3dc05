// Stand-in maintenance tool of an OrvelFront installation ("maintenancetool.exe"
// in the installation folder). Started with "purge" it removes the whole
// installation folder it lies in, itself included; the control file may make
// it fail, keep the installation, crash, hang, remove late or only in part (see
// InstallerTools.h).
//
// Internal: "--remove-later MS FOLDER" is the helper process of mode "late".

#include "InstallerTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {

bool removeInstallation(ToolControl& control, const QString& folder)
{
    const bool removed = QDir(folder).removeRecursively();
    control.journal.write(QStringLiteral("removed"),
                          {{QStringLiteral("Folder"), folder}, {QStringLiteral("Ok"), removed}});
    return removed;
}

// The helper of mode "late". The updater takes the tool's file being gone as
// the end of the removal and goes on at once, so the whole folder goes in one
// step (moved away, then deleted) and the journal line comes before it: the
// next program the updater starts can neither find a half-removed folder nor
// write its journal line before this one.
bool removeLater(ToolControl& control, const QString& folder)
{
    const QString away = folder + QStringLiteral(".removing-%1").arg(QCoreApplication::applicationPid());
    control.journal.write(QStringLiteral("removed"),
                          {{QStringLiteral("Folder"), folder}, {QStringLiteral("Ok"), true}});
    if (!QDir().rename(folder, away)) {
        control.journal.write(QStringLiteral("failed"),
                              {{QStringLiteral("Reason"), QStringLiteral("cannot move %1 away").arg(folder)}});
        return false;
    }
    QDir(away).removeRecursively();
    return true;
}

// Mode "partial": everything of the installation goes but the tool's own
// file, as when the removal stopped half-way.
bool removeAllButTool(ToolControl& control, const QString& folder, const QString& toolName)
{
    bool removed = true;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == toolName)
            continue;
        removed = (entry.isDir() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                 : QFile::remove(entry.absoluteFilePath())) &&
                  removed;
    }
    control.journal.write(QStringLiteral("partial"),
                          {{QStringLiteral("Folder"), folder}, {QStringLiteral("Ok"), removed}});
    return removed;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("maintenancetool"));
    const QStringList args = QCoreApplication::arguments();

    ToolControl control;
    QString error;
    if (!control.load(&error)) {
        toolMessage(error);
        return 2;
    }

    if (args.size() == 4 && args.at(1) == QLatin1String("--remove-later")) {
        QThread::msleep(ulong(qMax(0, args.at(2).toInt())));
        return removeLater(control, args.at(3)) ? 0 : 1;
    }

    const QString mode = control.text("maintenance", QStringLiteral("ok"));
    control.started(QStringLiteral("maintenancetool"), mode);
    const QString folder = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();

    if (!args.contains(QLatin1String("purge"))) {
        toolMessage(QStringLiteral("only \"purge\" is known"));
        return control.exit(2);
    }
    if (mode == QLatin1String("ok"))
        return control.exit(removeInstallation(control, folder) ? 0 : 1);
    if (const int code = control.sharedMode(mode); code >= 0)
        return code;
    if (mode == QLatin1String("remove-then-hang")) {
        removeInstallation(control, folder);
        control.hang();
    }
    if (mode == QLatin1String("partial"))
        return control.exit(
            removeAllButTool(control, folder, QFileInfo(QCoreApplication::applicationFilePath()).fileName()) ? 0 : 1);
    if (mode == QLatin1String("late")) {
        const int ms = control.number("lateMs", 1000);
        const bool started = QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                                     {QStringLiteral("--remove-later"), QString::number(ms), folder});
        control.journal.write(QStringLiteral("removing-later"),
                              {{QStringLiteral("Ms"), ms}, {QStringLiteral("Started"), started}});
        return control.exit(started ? 0 : 1);
    }
    toolMessage(QStringLiteral("unknown mode \"%1\"").arg(mode));
    return control.exit(2);
}
