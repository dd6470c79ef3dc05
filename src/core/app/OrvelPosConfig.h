#pragma once

#include <QString>

// The one-shot configuration mode ("OrvelFront configure_orvelpos"): writes
// programPath into the fiscal service's configuration ".OrvelPOS/OrvelPOS.conf"
// in the machine-wide data folder. The value between the quotes after the
// first "Name" that follows "Application" is replaced wherever it occurs in
// the file; backslashes of the path are doubled so that it can stand inside
// a JSON string. The search is textual, not a JSON parse, so every other
// byte of the file stays as it was. A missing file, a file without that
// value, an empty value or a failed write leave the file untouched.
void configureOrvelPos(const QString& programPath);
