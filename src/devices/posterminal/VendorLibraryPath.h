#pragma once

#include <QString>

// Where a vendor library named in the configuration is looked for.
//
// An absolute path is taken as it is. A relative path is taken from the
// program's own folder (QCoreApplication::applicationDirPath), never from the
// process's current folder: a library file dropped into whatever folder the
// program happens to be started from must never be loaded into the till.
// An empty path stays empty.
QString resolveVendorLibraryPath(const QString& configured);
