// The QR payment module's codecs without a library: the request JSON, the
// reply buffer and reply JSON, the receipt texts and the QR picture.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cstring>

#include "Check.h"
#include "QrCodeImage.h"
#include "QrDecode.h"
#include "ZarnProtocol.h"

#include <qrcodegen/qrcodegen.hpp>

namespace {

// Builds a check line from the same JSON shape the class is constructed from. The unit price goes
// in twice, inside Goods and on the line itself, so a test gives the same result whichever of the
// two is read.
Orvel::CheckLine lineOf(const QString& name, const QString& barcode, double price, double quantity, double total)
{
    QJsonObject goods{{"Name", name}, {"Barcode", barcode}, {"Price", price}};
    return Orvel::CheckLine(
        QJsonObject{{"Goods", goods}, {"Price", price}, {"Quantity", quantity}, {"TotalSum", total}});
}

// Whether every module's block of pixels in image has the colour of that
// module of code (250 x 250, one module of quiet zone), and the quiet zone
// is white.
bool drawnAs(const QImage& image, const qrcodegen::QrCode& code)
{
    // The size is settled first, because the pixel reads below use coordinates up to 249.
    if (image.size() != QSize(250, 250))
        return false;
    auto dark = [&](int px, int py) { return qGray(image.pixel(px, py)) < 128; };
    const int n = code.getSize();
    // The scale is fractional for most code sizes, so block edges are rounded and blocks differ by
    // a pixel in width. With n = 25, s is about 9.26.
    const double s = 250.0 / (n + 2);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // A block ends one pixel before the rounded start of the next, so blocks tile without
            // gaps or overlap. For n = 25, module 0 covers 9 to 18 and module 1 starts at 19.
            const int x0 = int(std::lround((x + 1) * s)), x1 = int(std::lround((x + 2) * s)) - 1;
            const int y0 = int(std::lround((y + 1) * s)), y1 = int(std::lround((y + 2) * s)) - 1;
            // The four corners stand for the whole block: an edge that is off by a pixel shows up
            // there wherever neighbouring modules differ in colour.
            for (const QPoint& p : {QPoint(x0, y0), QPoint(x1, y1), QPoint(x0, y1), QPoint(x1, y0)})
                if (dark(p.x(), p.y()) != code.getModule(x, y))
                    return false;
        }
    // The quiet zone is sampled along the outermost ring of pixels, one row or column at each
    // side.
    for (int p = 0; p < 250; ++p) {
        if (dark(p, 0) || dark(0, p) || dark(p, 249) || dark(249, p))
            return false;
    }
    return true;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it supplies the rows, and its namesake runs once for each, fetching the columns by name and
// exact type.
class ZarnUnits : public QObject
{
    Q_OBJECT

private slots:
    void checkLineText_data();
    void checkLineText();
    void saleRequest();
    void refundRequest();
    void bufferText_data();
    void bufferText();
    void replyParsing_data();
    void replyParsing();
    void receiptTexts();
    void qrImageFollowsModuleGrid();
    void qrImageDecodes_data();
    void qrImageDecodes();
    void qrTextTooLongGivesNoImage();
    void qrTextWithNulIsEncodedWhole();
};

void ZarnUnits::checkLineText_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << 1.5 << 2.0 << 3.0 << "Milk 460 1.5 2 3";
    QTest::newRow("weight") << 12.99 << 0.347 << 4.51 << "Milk 460 12.99 0.347 4.51";
    // Numbers are written with six significant digits, so a large price turns to exponent form:
    // 12345678 becomes 1.23457e+07.
    QTest::newRow("six digits") << 12345678.0 << 1.0 << 12345678.0 << "Milk 460 1.23457e+07 1 1.23457e+07";
}

void ZarnUnits::checkLineText()
{
    QFETCH(double, price);
    QFETCH(double, quantity);
    QFETCH(double, total);
    QFETCH(QString, text);
    QCOMPARE(Zarn::checkLineText(lineOf("Milk", "460", price, quantity, total)), text);
}

void ZarnUnits::saleRequest()
{
    Orvel::Check check;
    check.Number = "58";
    check.Lines = {lineOf("Milk", "460", 1.5, 2, 3), lineOf("Хлеб ржаной", "4810001", 2.25, 1, 2.25)};
    // The lines add up to 5.25 while 12.5 is passed, so the request must take its total from the
    // argument and not from a sum of the lines.
    const QJsonObject request = Zarn::buildRequest(check, 12.5, QString());
    const QJsonObject expected{{"totalSum", 12.5},
                               {"checkNumber", "58"},
                               {"payerQrCode", ""},
                               {"checkLines", QJsonArray{"Milk 460 1.5 2 3", "Хлеб ржаной 4810001 2.25 1 2.25"}}};
    QCOMPARE(request, expected);
}

void ZarnUnits::refundRequest()
{
    Orvel::Check check;
    check.Number = "57";
    check.Refund = true;
    check.Signature = "U1";
    check.Lines = {lineOf("Milk", "460", 1.5, 2, 3)};
    // The whole object is compared, so a refund must carry neither checkLines nor payerQrCode. The
    // payer code passed in is dropped, and the check's Signature travels as paymentUid.
    const QJsonObject expected{{"totalSum", 4.2}, {"checkNumber", "57"}, {"refund", true}, {"paymentUid", "U1"}};
    QCOMPARE(Zarn::buildRequest(check, 4.2, "ignored"), expected);
}

void ZarnUnits::bufferText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expectedLength");
    // The explicit length keeps the bytes after the NUL: 7 of JSON, the NUL and 4 more make 12, of
    // which only the first 7 may come back.
    QTest::newRow("NUL inside") << QByteArray("{\"a\":1}\0rest", 12) << 7;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("whole buffer, no NUL") << QByteArray(Zarn::BufferCapacity, 'x') << Zarn::BufferCapacity;
}

void ZarnUnits::bufferText()
{
    QFETCH(QByteArray, content);
    QFETCH(int, expectedLength);
    // The buffer is followed by bytes that are not NUL: nothing past its
    // capacity may be read.
    QByteArray block(Zarn::BufferCapacity + 64, 'G');
    // Only the buffer proper is zeroed; the 64 guard bytes after it stay 'G'. Shorter content is
    // thus ended by a NUL, while the full-capacity row has none and must be stopped by the
    // capacity alone.
    std::memset(block.data(), 0, Zarn::BufferCapacity);
    std::memcpy(block.data(), content.constData(), size_t(content.size()));
    const QString text = Zarn::bufferText(block.constData(), Zarn::BufferCapacity);
    QCOMPARE(text.size(), expectedLength);
    QVERIFY(!text.contains('G'));
}

void ZarnUnits::replyParsing_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QString>("logError");
    QTest::newRow("all keys") << QByteArray(R"({"invoiceDate":"2026-07-24T05:59:35.710Z","invoiceId":"I1",)"
                                            R"("paymentUid":"P1","totalSum":2.34,"cncp":12345})")
                              << true << QString();
    QTest::newRow("keys absent") << QByteArray("{}") << true << QString();
    QTest::newRow("not JSON") << QByteArray("Payment accepted") << false
                              << "Ошибка разбора параметров:\nillegal value 1";
    QTest::newRow("array") << QByteArray("[1,2]") << false << "Параметры не являются JSON объектом";
}

void ZarnUnits::replyParsing()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, parsed);
    QFETCH(QString, logError);
    RtpData rtp;
    // A marker with two uses: a failed parse must leave it in place, and a successful parse of
    // "{}" must replace it with an empty string.
    rtp.invoiceId = "before";
    QString error;
    QCOMPARE(Zarn::parseReply(QString::fromUtf8(reply), &rtp, &error), parsed);
    QCOMPARE(error, logError);
    if (!parsed) {
        QCOMPARE(rtp.invoiceId, QString("before"));
        return;
    }
    // Expected values are read from the same reply, so an absent key stands for an empty string or
    // zero.
    const QJsonObject object = QJsonDocument::fromJson(reply).object();
    QCOMPARE(rtp.invoiceId, object.value("invoiceId").toString());
    QCOMPARE(rtp.paymentUid, object.value("paymentUid").toString());
    QCOMPARE(rtp.totalSum, object.value("totalSum").toDouble(0));
    QCOMPARE(rtp.cncp, object.value("cncp").toInt(0));
    if (object.contains("invoiceDate")) {
        QCOMPARE(rtp.invoiceDate.timeSpec(), Qt::LocalTime);
        // Comparing in UTC makes the check independent of the machine's time zone. The instant is
        // fixed here, so any new row with an invoiceDate has to use this same one.
        QCOMPARE(rtp.invoiceDate.toUTC(), QDateTime(QDate(2026, 7, 24), QTime(5, 59, 35, 710), Qt::UTC));
    } else {
        QVERIFY(!rtp.invoiceDate.isValid());
    }
}

void ZarnUnits::receiptTexts()
{
    RtpData rtp;
    rtp.invoiceDate = QDateTime(QDate(2026, 7, 24), QTime(5, 59, 35, 710), Qt::UTC).toLocalTime();
    rtp.invoiceId = "INV1";
    rtp.paymentUid = "PUID1";
    rtp.totalSum = 12.5;
    rtp.cncp = 4321;
    // The expected date is formatted from the local time as well, so the test passes in any time
    // zone.
    const QString local = rtp.invoiceDate.toString("dd.MM.yyyy hh:mm:ss");
    QCOMPARE(Zarn::saleReceiptText("58", rtp),
             "      РЕЗУЛЬТАТ ПРОВЕДЕНИЯ ОПЛАТЫ ЗАРН\n       - - - - - - - - - - - - - - - -\n"
             "Номер платежного документа (предварительный)\n  58\nДата операции:\n  " +
                 local +
                 "\nИдентификатор операции:\n  INV1\nПлатежный идентификатор:\n  PUID1\nСумма операции:\n  12.50\n"
                 "КПСО:\n  4321\n\n\n");
    // For a refund, totalSum is printed as the remainder of the original operation, while the
    // refunded sum comes from the separate argument.
    rtp.totalSum = 8.3;
    QCOMPARE(Zarn::refundReceiptText("57", rtp, 4.2),
             "      РЕЗУЛЬТАТ ПРОВЕДЕНИЯ ВОЗВРАТА ЗАРН\n       - - - - - - - - - - - - - - - -\n"
             "Номер платежного документа (исходный)\n  57\nДата исходной операции:\n  " +
                 local +
                 "\nИдентификатор исходной операции:\n  INV1\nПлатежный идентификатор:\n  PUID1\n"
                 "Возвращена сумма:\n  4.20\nОстаток суммы по исходной операции:\n  8.30\n\n\n\n");
}

void ZarnUnits::qrImageFollowsModuleGrid()
{
    // 30 bytes at level Low need version 2: 25 modules, s = 250 / 27.
    const QString text = "HELLO-ORVEL-1234567890-ABCDEFG";
    // The reference code uses the library's default choices for mode, mask and raised correction
    // level. The module comparison at the end holds only while draw makes the same choices.
    const qrcodegen::QrCode code =
        qrcodegen::QrCode::encodeText(text.toUtf8().constData(), qrcodegen::QrCode::Ecc::LOW);
    QCOMPARE(code.getSize(), 25);
    QString error;
    const QImage drawn = QrCodeImage::draw(text, &error);
    QVERIFY(error.isEmpty());
    const QImage image = imageFromDataUrl(QrCodeImage::toDataUrl(drawn));
    QCOMPARE(image.size(), QSize(250, 250));
    QCOMPARE(image.depth(), 1);

    auto dark = [&](int px, int py) { return qGray(image.pixel(px, py)) < 128; };
    // Module (0, 0), the corner of a finder pattern, covers pixels 9 to 18.
    QVERIFY(code.getModule(0, 0));
    for (int p = 9; p <= 18; ++p) {
        QVERIFY(dark(p, 9));
        QVERIFY(dark(9, p));
    }
    QVERIFY(!dark(8, 9));
    QVERIFY(!dark(9, 8));
    // Every module's pixel block has the module's colour; the quiet zone is white.
    QVERIFY(drawnAs(image, code));
}

// A text with a NUL in it is encoded whole (its bytes in byte mode), not
// only up to the NUL.
void ZarnUnits::qrTextWithNulIsEncodedWhole()
{
    const QByteArray bytes("PAY\0-2024-ID-77", 15);
    const QString text = QString::fromUtf8(bytes);
    // Guards the premise: had the conversion stopped at the NUL, the text would have 3 characters
    // and the rest would prove nothing.
    QCOMPARE(text.size(), 15);
    QString error;
    const QImage image = imageFromDataUrl(QrCodeImage::toDataUrl(QrCodeImage::draw(text, &error)));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    // Segments are built from the byte vector because encodeText takes a C string and would end at
    // the NUL.
    const qrcodegen::QrCode whole =
        qrcodegen::QrCode::encodeSegments({qrcodegen::QrSegment::makeBytes(data)}, qrcodegen::QrCode::Ecc::LOW);
    QVERIFY(drawnAs(image, whole));
    const qrcodegen::QrCode cut = qrcodegen::QrCode::encodeText("PAY", qrcodegen::QrCode::Ecc::LOW);
    // Both codes fit version 1, so they share one grid and this check fails on differing modules,
    // not on a different scale.
    QVERIFY(!drawnAs(image, cut));
}

void ZarnUnits::qrImageDecodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("pay link") << "https://pay.example.by/rtpraschet/3f2a9c17-58b4-4d0e-9a61-0c7d2e5b8f43?sum=12.50";
    QTest::newRow("short") << "12345";
    QTest::newRow("cyrillic") << "Оплата чека 58";
}

void ZarnUnits::qrImageDecodes()
{
    QFETCH(QString, text);
    if (!haveZbarimg())
        QSKIP("zbarimg is not installed (scripts/install-deps installs zbar-tools)");
    QString error;
    const QImage image = imageFromDataUrl(QrCodeImage::toDataUrl(QrCodeImage::draw(text, &error)));
    QVERIFY(!image.isNull());
    QString decoded, failure;
    QVERIFY2(decodeQrImage(image, &decoded, &failure), qPrintable(failure));
    QCOMPARE(decoded, text);
}

void ZarnUnits::qrTextTooLongGivesNoImage()
{
    QString error;
    // A lower-case letter needs byte mode, where the largest QR code holds 2953 bytes at level
    // Low, so 3500 cannot fit.
    const QImage image = QrCodeImage::draw(QString(3500, 'x'), &error);
    QVERIFY(image.isNull());
    QVERIFY(!error.isEmpty());
    // A null image still gives the data URL prefix, with nothing after the comma, rather than an
    // empty string.
    QCOMPARE(QrCodeImage::toDataUrl(image), QString("data:image/png;base64,"));
}

QTEST_GUILESS_MAIN(ZarnUnits)
#include "tst_zarn_units.moc"
