#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// What one "send" command asks the scanner to write: the bytes, cut into
// pieces that are written one after another with a pause between them.
struct ScanBytes
{
    QList<QByteArray> pieces; // never empty pieces; their concatenation is the scan
    int pauseMs = 0; // between two pieces
};

// Turns a "send" command into its pieces. The bytes are either "Hex" (pairs
// of hexadecimal digits, blanks allowed between pairs) or "Text" (UTF-8)
// followed by "Terminator" (default "\r"). "Split" lists byte offsets, each
// inside the bytes and larger than the one before, where a new piece starts;
// "PauseMs" (0 to 10000) is the pause between pieces. Returns false with a
// reason for anything else.
bool scanBytesFromCommand(const QJsonObject& command, ScanBytes* out, QString* error);

// The longest pause one command may ask for.
inline constexpr int kMaxPauseMs = 10000;
