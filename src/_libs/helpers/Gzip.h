#pragma once

#include <QByteArray>

// gzip on zlib: the data store sends its replies gzip-compressed.

// Inflates a gzip stream (one or more members). Returns false, leaving *out
// empty, for a broken or truncated stream or when the inflated data would grow
// beyond maxSize bytes (a compression bomb).
bool gzipInflate(const QByteArray& compressed, QByteArray* out, qint64 maxSize = qint64(256) * 1024 * 1024);

// Compresses data as a single gzip member.
QByteArray gzipDeflate(const QByteArray& data, int level = 6);
