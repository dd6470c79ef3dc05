#pragma once

#include <QHostAddress>
#include <QString>

// Reads the emulators' "--listen HOST:PORT" value: a numeric address (IPv4,
// or IPv6 in brackets) or "localhost", and a port from 0 to 65535 (0 picks a
// free one). Returns false for anything else.
bool parseListenAddress(const QString& text, QHostAddress* address, quint16* port);
