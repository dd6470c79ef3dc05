#pragma once

#include <QImage>
#include <QString>

// QR code pictures for the payment form and the customer window.
namespace QrCodeImage {

constexpr int ImageSize = 250; // pixels, square

// Prefix of the data URL; without image data it stands for "no picture".
inline const QString DataUrlPrefix = QStringLiteral("data:image/png;base64,");

// Draws text (its UTF-8 bytes, error-correction level Low; a text with a NUL
// in it is encoded whole, in byte mode) as a 250 x 250 one-bit image: white
// background, one module of quiet zone on each side, module (x, y) covering
// the pixels round((x + 1) * s) .. round((x + 2) * s) - 1 across and down,
// s = 250 / (size + 2). A text the encoder refuses (too long
// for a QR code) gives a null image and the encoder's reason in error.
// Safe on any thread; never throws.
QImage draw(const QString& text, QString* error);

// The image as a PNG data URL; a null image gives DataUrlPrefix alone.
QString toDataUrl(const QImage& image);

} // namespace QrCodeImage
