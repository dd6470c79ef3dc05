/*
 * Decides which of two versions is newer, whether a name is a plain file name and whether two
 * checksums agree. The functions depend on their arguments alone. Version comparison first checks
 * that both texts are dotted numbers, then compares part by part as digit strings, so no part can
 * overflow an integer.
 */
#include "UpdaterRules.h"

#include <QRegularExpression>
#include <QStringList>

namespace UpdaterRules {

namespace {

bool isNumericVersion(const QString& text)
{
    // Anchored at the very end: "$" alone would also let a trailing line
    // break through ("3.0.10\n" is no version number).
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]+)*")));
    return pattern.match(text).hasMatch();
}

// Compares two digit strings of any length as numbers.
int compareNumbers(QString a, QString b)
{
    // The last digit is always kept, so "000" becomes "0" and "007" becomes "7".
    const auto stripZeros = [](QString& s) {
        qsizetype i = 0;
        while (i + 1 < s.size() && s.at(i) == QLatin1Char('0'))
            ++i;
        s.remove(0, i);
    };
    stripZeros(a);
    stripZeros(b);
    // Without leading zeros the longer number is the larger one: "10" beats "9". At equal length
    // the text order is the numeric order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

int compareVersions(const QString& a, const QString& b)
{
    // One non-numeric side is enough to compare both as text. "3.0.10" then counts as older than
    // "3.0.9b", because '1' sorts before '9'.
    if (!isNumericVersion(a) || !isNumericVersion(b))
        return a.compare(b, Qt::CaseSensitive);
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    const qsizetype n = qMax(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int c = compareNumbers(pa.value(i, QStringLiteral("0")), pb.value(i, QStringLiteral("0")));
        if (c != 0)
            return c;
    }
    return 0;
}

bool isBareFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return false;
    }
    return true;
}

bool sameChecksum(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace UpdaterRules
