#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

// Marking codes as bytes: the stored form, the cleaning of a scan and the
// GS1 frame rules the check model validates codes by. Pure functions; the
// check model adds its settings, its messages to the cashier and the log.
//
// A marking code is outside bytes from a scanner. It is read as UTF-8 and
// kept as the Base64 text of its bytes ("stored form") in the goods'
// "temp_MarkDataAux" and the check lines' "MarkSI"/"MarkUKZ".
namespace MarkCode {

// The group separator (GS, 0x1D) that ends a variable-length element.
constexpr char GroupSeparator = '\x1d';

// The 83 bytes a GS1 marking code may hold: the GS1 character set 82, then GS.
extern const QByteArray alphabet;

// A fur mark: two capital letters, six digits and ten letters or digits.
extern const QRegularExpression furRegex;

// The placeholder of a code the cashier declared defective.
extern const QString defectivePlaceholder; // "X"

// Stored form <-> bytes. fromStored is lenient (a text that is not Base64
// gives what Qt can decode of it).
QString toStored(const QByteArray& bytes);
QByteArray fromStored(const QString& stored);
// The stored form of a scanned text: the Base64 of its UTF-8 bytes, white
// space at both ends removed.
QString storedFromScan(const QString& scan);

// A scan made ready for validation: white space removed at both ends, then a
// symbology identifier put in front by the scanner ("]d2", "]C1", ...) and
// group separators standing for FNC1 in front of the data removed.
QByteArray clean(const QByteArray& bytes);

// What identifies a code when two scans are compared for a duplicate.
//
// A GS1 code ("01", a GTIN of 14, "21" at position 16 and a serial number)
// is identified by its GTIN and its serial number; the verification
// elements after the serial (the "91" key and the "92" crypto tail) are not
// part of it, so the same pack read with or without them is one code. The
// serial number ends at the first GS; a reading without the separators
// (the GS lost by a scanner in keyboard mode) does not show where it ends,
// so its serial is `open`: it runs on into the elements that follow.
//
// Any other code (fur, jewelry, a GS1 frame with an empty serial) is
// identified by its whole cleaned text without separators at the end.
struct Identity
{
    QByteArray gtin; // empty for a code that is not GS1
    QByteArray serial; // GS1: the serial number (open: with what follows); otherwise the whole text
    bool open = false; // GS1: no GS closes the serial

    bool isEmpty() const { return gtin.isEmpty() && serial.isEmpty(); }
    // One pack: the same GTIN and serial. An open serial takes the other
    // reading's serial as its beginning (what follows it in the open one is
    // the verification elements read without their separators).
    bool sameCode(const Identity& other) const;
};

// The identity of scanned bytes (cleaned first, see clean()). Two scans of
// one code that differ only in white space, a symbology identifier,
// separators at either end, lost separators or a missing crypto tail have
// the same identity.
Identity identity(const QByteArray& bytes);
// The identity of a stored form; empty for an empty text or the placeholder.
Identity identityOfStored(const QString& stored);

// The result of the GS1 frame rules on cleaned bytes.
struct Verdict
{
    enum Kind {
        Fur,
        JewelryUuid,
        JewelryDigits,
        Gs1
    };

    bool accepted = false;
    Kind kind = Gs1;
    QString error; // the message for the cashier when refused
    QString logPrefix; // "ValidateMarkCode-13-8 ", "ValidateMarkCode14 " or "ValidateMarkCode "
};

// Applies the rules in order: the fur and the two jewelry shapes pass as
// they are; otherwise at least 30 bytes, every byte from `alphabet`, "01" at
// the start and "21" at position 16; when the serial number is closed by a
// GS and compareGtin is set and goodsBarcode is not empty, the GTIN (14
// bytes from position 2) must name the goods (14 characters: equal; other
// lengths: the EAN-13 or the EAN-8 form of the GTIN).
Verdict check(const QByteArray& cleaned, const QString& goodsBarcode, bool compareGtin);

} // namespace MarkCode
