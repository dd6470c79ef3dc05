/*
 * Turns a QR picture back into its text so that tests can compare it with what was encoded. A data
 * URL is unpacked into an image, and that image goes through a temporary PNG file into a separate
 * zbarimg process, whose standard output is the decoded text.
 */
#include "QrDecode.h"

#include <QByteArray>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

bool haveZbarimg()
{
    return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty();
}

QImage imageFromDataUrl(const QString& dataUrl)
{
    const QString prefix = QStringLiteral("data:image/png;base64,");
    if (!dataUrl.startsWith(prefix))
        return QImage();
    return QImage::fromData(QByteArray::fromBase64(dataUrl.mid(prefix.size()).toLatin1()), "PNG");
}

bool decodeQrImage(const QImage& image, QString* text, QString* failure)
{
    if (!haveZbarimg()) {
        *failure = QStringLiteral("zbarimg not found (scripts/install-deps installs zbar-tools)");
        return false;
    }
    const int margin = 40;
    QImage framed(image.width() + 2 * margin, image.height() + 2 * margin, QImage::Format_RGB32);
    framed.fill(Qt::white);
    {
        // The painter must be gone before the image is saved, hence the block.
        QPainter painter(&framed);
        painter.drawImage(margin, margin, image.convertToFormat(QImage::Format_RGB32));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qr.png"));
    if (!framed.save(path, "PNG")) {
        *failure = QStringLiteral("cannot write ") + path;
        return false;
    }
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), path});
    // False here also covers a process that did not start or ran past 20 seconds.
    if (!zbar.waitForFinished(20000) || zbar.exitCode() != 0) {
        *failure = QStringLiteral("zbarimg found no code: ") + QString::fromLocal8Bit(zbar.readAllStandardError());
        return false;
    }
    QByteArray out = zbar.readAllStandardOutput();
    // Drops one line end added by zbarimg; a further one belongs to the text.
    if (out.endsWith('\n'))
        out.chop(1);
    *text = QString::fromUtf8(out);
    return true;
}
