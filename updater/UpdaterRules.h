#pragma once

#include <QString>

// Small pure rules of the updater, kept apart so that they can be tested as
// tables.
namespace UpdaterRules {

// Compares two version texts: <0 when a is older than b, 0 when equal, >0
// when newer. When both are dot-separated numbers ("3.0.10") they compare
// number by number, a missing part counting as 0 ("3.0" equals "3.0.0");
// any other text compares as plain text, character by character,
// case-sensitively.
int compareVersions(const QString& a, const QString& b);

// True for a bare file name: not empty, no folder separator ('/' or '\'),
// no drive or stream colon, not "." or "..", no control character. Only such
// a name may come from the update server: it is joined to the download folder
// and the file is later run.
bool isBareFileName(const QString& name);

// MD5 checksums as hexadecimal text are the same checksum whatever the case
// of their letters.
bool sameChecksum(const QString& a, const QString& b);

} // namespace UpdaterRules
