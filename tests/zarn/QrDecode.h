#pragma once

#include <QImage>
#include <QString>

// Reads a QR code image back with zbarimg (Debian's zbar-tools): the image is
// put on a wider white margin first, since the module draws a quiet zone of
// one module only. Returns false with a reason when zbarimg is missing or
// finds no code.
bool decodeQrImage(const QImage& image, QString* text, QString* failure);

// True when zbarimg can be run.
bool haveZbarimg();

// The image of a "data:image/png;base64,..." URL; null when it holds none.
QImage imageFromDataUrl(const QString& dataUrl);
