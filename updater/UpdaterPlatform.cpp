/*
 * Finds the program's own path, builds native absolute paths and gives files the right to run,
 * hiding the differences between Windows and other systems from the callers. The functions share
 * no state and can be called in any order.
 */
#include "UpdaterPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace UpdaterPlatform {

QString executableFilePath(const char* argv0)
{
    const QString arg = QString::fromLocal8Bit(argv0 ? argv0 : "");
    // Both separators count on every platform. A bare name must not be made absolute straight
    // away, because that would place it in the current folder instead of where the program was
    // found.
    const bool hasFolder = arg.contains(QLatin1Char('/')) || arg.contains(QLatin1Char('\\'));
    if (hasFolder)
        return QDir::toNativeSeparators(QFileInfo(arg).absoluteFilePath());
#ifdef Q_OS_LINUX
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!self.isEmpty())
        return QDir::toNativeSeparators(self);
#endif
    return QDir::toNativeSeparators(QFileInfo(arg).absoluteFilePath());
}

QString maintenanceToolFileName()
{
    return QStringLiteral("maintenancetool.exe");
}

QString filePathIn(const QString& folder, const QString& name)
{
    return QDir::toNativeSeparators(QDir(folder).absoluteFilePath(name));
}

bool makeExecutable(const QString& path, QString* error)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    Q_UNUSED(error);
    return true;
#else
    QFile file(path);
    // The missing run bits are added to the present permissions, so read and write rights stay:
    // 0644 becomes 0755. A file that already has them all is not changed.
    const QFileDevice::Permissions run =
        QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const QFileDevice::Permissions now = file.permissions();
    if ((now & run) == run)
        return true;
    if (!file.setPermissions(now | run)) {
        *error = file.errorString();
        return false;
    }
    return true;
#endif
}

void useUtf8ForLocalText()
{
    // Nothing to do with Qt 6 on Linux: QString::fromLocal8Bit is UTF-8.
}

} // namespace UpdaterPlatform
