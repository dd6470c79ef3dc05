#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The files through which form tests steer the stand-in libraries loaded
// into the test itself (the bank terminal's ebridge-emulator and the QR
// payment's zarnlib-emulator) and read what crossed their boundary. The
// libraries read their control file afresh at every call and append their
// journals as JSON lines with an "Event" key.
namespace FormTest {

// Replaces the control file at path with control as one JSON object; an
// empty map gives the library's default answers. False when it could not be
// written.
bool writeControlFile(const QString& path, const QVariantMap& control);

// The journal's entries whose "Event" is event, in order.
QVariantList journalEntries(const QString& journalPath, const QString& event);

// The request texts of the card operations the bank terminal library
// received ("PerformCardOperation"), in order.
QStringList terminalRequests(const QString& journalPath);

} // namespace FormTest
