/*
 * Converts scanned bytes to the stored text and back, reduces a reading to an identity that can be
 * compared for duplicates, and tests a code against the accepted shapes. The functions share only
 * constants and keep no state between calls. The identity functions clean their input themselves,
 * while the acceptance test takes bytes as given, so its caller must clean them first: a leading
 * "]d2" would be refused, because ']' is not in the alphabet.
 */
#include "MarkCode.h"

#include "OrvelPatterns.h"

namespace MarkCode {

const QByteArray alphabet = QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "abcdefghijklmnopqrstuvwxyz"
                                              "0123456789"
                                              "!\"%&'()*+,-./_:;=<>?"
                                              "\x1d");

const QRegularExpression furRegex(QStringLiteral("^[A-Z]{2}-[0-9]{6}-[A-Za-z0-9]{10}$"));

// Cannot collide with a stored code: padded Base64 has a length divisible by 4, and this text has
// one character.
const QString defectivePlaceholder = QStringLiteral("X");

namespace {

// The character whose UTF-8 sequence starts at byte i; a byte that starts
// no complete sequence stands for itself (U+FFFD).
QString characterAt(const QByteArray& bytes, int i)
{
    const auto b = static_cast<unsigned char>(bytes.at(i));
    int length = 1;
    // The lead byte gives the sequence length: 0xD0, which starts many Cyrillic letters, masks to
    // 0xC0 and gives 2.
    if ((b & 0xE0) == 0xC0)
        length = 2;
    else if ((b & 0xF0) == 0xE0)
        length = 3;
    else if ((b & 0xF8) == 0xF0)
        length = 4;
    // Also keeps the loop below from reading past the end when the text stops inside a character.
    if (i + length > bytes.size())
        length = 1;
    for (int k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(bytes.at(i + k)) & 0xC0) != 0x80)
            length = 1;
    }
    return QString::fromUtf8(bytes.mid(i, length));
}

bool isSymbologyIdentifier(const QByteArray& b)
{
    if (b.size() < 3 || b.at(0) != ']')
        return false;
    const auto isAlnum = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    const char code = b.at(1);
    return ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) && isAlnum(b.at(2));
}

} // namespace

QString toStored(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray fromStored(const QString& stored)
{
    return QByteArray::fromBase64(stored.toLatin1());
}

QString storedFromScan(const QString& scan)
{
    // The white space a scanner ends a code with is no part of the code;
    // the codes kept as scanned (jewelry, fur, validation off) must not
    // carry it into the store.
    return toStored(scan.trimmed().toUtf8());
}

QByteArray clean(const QByteArray& bytes)
{
    // The order matters: the identifier is recognised only at position 0, and separators may
    // follow it. " ]d2", GS, "01..." becomes "]d2", GS, "01...", then "01...". Separators at the
    // end stay, since one there can still close the serial.
    QByteArray b = bytes.trimmed();
    if (isSymbologyIdentifier(b))
        b.remove(0, 3);
    int lead = 0;
    while (lead < b.size() && b.at(lead) == GroupSeparator)
        ++lead;
    b.remove(0, lead);
    return b;
}

bool Identity::sameCode(const Identity& other) const
{
    // An empty identity matches nothing, not even another empty one, so lines without a code or
    // with the placeholder are not duplicates of each other.
    if (isEmpty() || gtin != other.gtin)
        return false;
    if (gtin.isEmpty() || (!open && !other.open))
        return serial == other.serial;
    if (open && other.open)
        return serial.startsWith(other.serial) || other.serial.startsWith(serial);
    // The closed serial must begin the open one: closed "ABC" matches open "ABC91...". The
    // relation is not transitive: closed "AB" matches that open reading too, but not closed "ABC",
    // so it cannot serve as a grouping key.
    return open ? serial.startsWith(other.serial) : other.serial.startsWith(serial);
}

Identity identity(const QByteArray& bytes)
{
    QByteArray b = clean(bytes);
    // A GS1 code that ends with its serial and a GS loses that GS here, so its serial counts as
    // open.
    while (!b.isEmpty() && b.endsWith(GroupSeparator))
        b.chop(1);
    Identity id;
    // "01" + GTIN (positions 2 to 15) + "21" + a serial of at least one byte.
    constexpr int serialStart = 18;
    // The size test comes first because it makes the read at position 18 valid.
    if (b.size() > serialStart && b.startsWith("01") && b.mid(16, 2) == "21" && b.at(serialStart) != GroupSeparator) {
        const int gs = b.indexOf(GroupSeparator, serialStart);
        id.gtin = b.mid(2, 14);
        id.serial = gs < 0 ? b.mid(serialStart) : b.mid(serialStart, gs - serialStart);
        id.open = gs < 0;
        return id;
    }
    id.serial = b;
    return id;
}

Identity identityOfStored(const QString& stored)
{
    if (stored.isEmpty() || stored == defectivePlaceholder)
        return Identity();
    return identity(fromStored(stored));
}

Verdict check(const QByteArray& bytes, const QString& goodsBarcode, bool compareGtin)
{
    Verdict v;
    v.logPrefix = QStringLiteral("ValidateMarkCode ");

    const QString text = QString::fromUtf8(bytes);
    // These three shapes go before the length rule: a fur mark has 20 characters and the digit
    // form 16, so both would fail the minimum of 30.
    if (furRegex.match(text).hasMatch()) {
        v.accepted = true;
        v.kind = Verdict::Fur;
        return v;
    }
    if (markUuidRegex.match(text).hasMatch()) {
        v.accepted = true;
        v.kind = Verdict::JewelryUuid;
        return v;
    }
    if (markDigits16Regex.match(text).hasMatch()) {
        v.accepted = true;
        v.kind = Verdict::JewelryDigits;
        return v;
    }

    if (bytes.size() < 30) {
        v.error = QStringLiteral("Код слишком короткий (менее 30 символов, проверьте раскладку клавиатуры)");
        return v;
    }
    // The reported position counts from 0. Every byte before it passed as ASCII, so the byte
    // offset equals the character offset.
    for (int i = 0; i < bytes.size(); ++i) {
        if (alphabet.contains(bytes.at(i)))
            continue;
        // The whole character that starts here, as the cashier typed it
        // (a Cyrillic letter from a wrong keyboard layout reads as itself).
        v.error = QStringLiteral("Недопустимый символ #%1 в позиции %2 (проверьте раскладку клавиатуры)")
                      .arg(characterAt(bytes, i), QString::number(i));
        return v;
    }
    if (!bytes.startsWith("01")) {
        v.error = QStringLiteral("Ожидается стартовая последовательность '01'");
        return v;
    }
    if (bytes.mid(16, 2) != "21") {
        v.error = QStringLiteral("Ожидается '21' с позиции 16");
        return v;
    }

    const QString gtin = QString::fromLatin1(bytes.mid(2, 14));
    const int gs = bytes.indexOf(GroupSeparator, 18);
    // Both -1 (no GS) and 18 (empty serial) count as not closed, and the goods comparison is then
    // skipped.
    const bool serialClosed = gs > 18;
    if (serialClosed && compareGtin && !goodsBarcode.isEmpty()) {
        if (goodsBarcode.size() == 14) {
            if (goodsBarcode != gtin) {
                v.logPrefix = QStringLiteral("ValidateMarkCode14 ");
                v.error = QStringLiteral("GTIN14 товара %1 не совпадает с GTIN14 из СИ %2").arg(goodsBarcode, gtin);
                return v;
            }
        } else {
            // For GTIN "00000012345670" these are "0000012345670" and "12345670"; a goods barcode
            // equal to either one passes.
            const QString ean13 = gtin.mid(1);
            const QString ean8 = gtin.mid(6);
            if (goodsBarcode != ean13 && goodsBarcode != ean8) {
                v.logPrefix = QStringLiteral("ValidateMarkCode-13-8 ");
                v.error =
                    QStringLiteral("EAN13/EAN8 код товара %1 не совпадает с GTIN из СИ %2").arg(goodsBarcode, ean13);
                return v;
            }
        }
    }
    v.accepted = true;
    v.kind = Verdict::Gs1;
    return v;
}

} // namespace MarkCode
