/*
 * Converts separators before the absolute check, then collapses "." and ".." parts, so a non-empty
 * setting yields one cleaned absolute path.
 */
#include "VendorLibraryPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString resolveVendorLibraryPath(const QString& configured)
{
    if (configured.isEmpty())
        return configured;
    const QString path = QDir::fromNativeSeparators(configured);
    if (QFileInfo(path).isAbsolute())
        return QDir::cleanPath(path);
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(path));
}
