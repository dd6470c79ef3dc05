#include "QrCodeImage.h"

#include <QBuffer>
#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#include <qrcodegen/qrcodegen.hpp>

namespace QrCodeImage {

namespace {

// The encoder's text entry takes a NUL-terminated string and would encode a
// text with a NUL in it only up to the NUL; such a text is encoded whole, as
// one segment of bytes (with the same defaults as the text entry). Any other
// text goes through the text entry, which picks the most compact mode.
qrcodegen::QrCode encode(const QByteArray& utf8)
{
    if (!utf8.contains('\0'))
        return qrcodegen::QrCode::encodeText(utf8.constData(), qrcodegen::QrCode::Ecc::LOW);
    const std::vector<std::uint8_t> bytes(utf8.begin(), utf8.end());
    return qrcodegen::QrCode::encodeSegments({qrcodegen::QrSegment::makeBytes(bytes)}, qrcodegen::QrCode::Ecc::LOW);
}

} // namespace

QImage draw(const QString& text, QString* error)
{
    const QByteArray utf8 = text.toUtf8();
    try {
        const qrcodegen::QrCode code = encode(utf8);
        const int n = code.getSize();
        QImage image(ImageSize, ImageSize, QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        image.fill(0);
        const double s = double(ImageSize) / double(n + 2);
        auto edge = [s](int module) { return int(std::lround(module * s)); };
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                if (!code.getModule(x, y))
                    continue;
                const int x0 = edge(x + 1), x1 = qMin(edge(x + 2), ImageSize);
                const int y0 = edge(y + 1), y1 = qMin(edge(y + 2), ImageSize);
                for (int py = y0; py < y1; ++py)
                    for (int px = x0; px < x1; ++px)
                        image.setPixel(px, py, 1);
            }
        }
        return image;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    } catch (...) {
        if (error)
            *error = QStringLiteral("unknown QR encoder failure");
    }
    return QImage();
}

QString toDataUrl(const QImage& image)
{
    if (image.isNull())
        return DataUrlPrefix;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return DataUrlPrefix;
    return DataUrlPrefix + QString::fromLatin1(png.toBase64());
}

} // namespace QrCodeImage
