#pragma once

#include <QRegularExpression>
#include <QString>

// The three program-wide patterns that classify scanned or stored codes.
// They are built once, during static initialisation (before main), and every
// user refers to these same objects: the scanner routes scans by them, the
// check model recognises jewelry identifiers by them and the fiscal model
// replaces the barcode of jewelry goods before a check is registered.
//
// All three are case-sensitive, have no pattern options and are meant to be
// tested against a whole text with a plain match from position 0.

// A jewelry marking code of type 1: a UUID in the 8-4-4-4-12 hexadecimal form,
// either letter case, no braces.
extern const QRegularExpression markUuidRegex;

// A jewelry marking code of type 2: exactly 16 decimal digits.
extern const QRegularExpression markDigits16Regex;

// A request-to-pay link of the national payment system: it starts with
// "https://" and the host of the payment pages followed by "/", contains
// "rtpraschet" and is at least 81 characters long.
extern const QRegularExpression payLinkRegex;

// Whether text is a request-to-pay link: a whole-text match of payLinkRegex.
// The one rule for pay links: the scanner routes a scan as a pay link by it
// and the QR payment module takes a payer's code by it, so neither refuses
// what the other accepts.
bool isPayLink(const QString& text);

// The host of the national payment system's payment pages (a build setting).
QString payLinkHost();

// The pattern text of payLinkRegex for a given host (every dot of the host is
// a literal dot).
QString payLinkPattern(const QString& host);
