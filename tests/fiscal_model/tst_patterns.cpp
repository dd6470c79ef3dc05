/*
 * Checks the regular expressions for UUID marks, 16-digit marks and pay links against a table of
 * accepted and rejected texts, and checks the pay link pattern's own text. Each table row names
 * its pattern, which a lookup turns into the expression under test. Pay link rows also go through
 * isPayLink, so the expression and the function must agree.
 */
#include <QtTest>

#include "OrvelPatterns.h"

namespace {

// A pay link of exactly `length` characters: the prefix, the marker and
// padding.
QString payLink(int length, const QString& scheme = QStringLiteral("https"), bool withMarker = true)
{
    QString text = scheme + QStringLiteral("://") + payLinkHost() + QStringLiteral("/") +
                   (withMarker ? QStringLiteral("rtpraschet?id=") : QStringLiteral("invoice?id="));
    // Padding comes last and the cut is from the right, so the marker survives only if length
    // covers the prefix and marker.
    while (text.size() < length)
        text += QLatin1Char('7');
    return text.left(length);
}

const QRegularExpression& patternNamed(const QString& name)
{
    if (name == QLatin1String("uuid"))
        return markUuidRegex;
    if (name == QLatin1String("digits16"))
        return markDigits16Regex;
    // Any other name, a misspelt one included, ends up here.
    return payLinkRegex;
}

} // namespace

class TestPatterns : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with matches() by name and runs that once per row; values must be
    // streamed in column order.
    void matches_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");

        const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
        QTest::newRow("uuid lower") << "uuid" << uuid << true;
        QTest::newRow("uuid upper") << "uuid" << uuid.toUpper() << true;
        QTest::newRow("uuid mixed") << "uuid" << QStringLiteral("0F8fAD5b-D9cb-469F-a165-70867728950E") << true;
        QTest::newRow("uuid braces") << "uuid"
                                     << "{" + uuid + "}" << false;
        QTest::newRow("uuid blank") << "uuid" << uuid + " " << false;
        QTest::newRow("uuid no hyphens") << "uuid" << QString(uuid).remove('-') << false;
        QTest::newRow("uuid non-hex") << "uuid" << QStringLiteral("0f8fad5g-d9cb-469f-a165-70867728950e") << false;
        // With multiline matching, the first line alone would be accepted.
        QTest::newRow("uuid line break") << "uuid" << uuid + "\nx" << false;

        QTest::newRow("16 digits") << "digits16" << QStringLiteral("1234567890123456") << true;
        QTest::newRow("15 digits") << "digits16" << QStringLiteral("123456789012345") << false;
        QTest::newRow("17 digits") << "digits16" << QStringLiteral("12345678901234567") << false;
        QTest::newRow("16 with letter") << "digits16" << QStringLiteral("12345678901234a6") << false;
        QTest::newRow("digits not uuid") << "uuid" << QStringLiteral("1234567890123456") << false;
        QTest::newRow("uuid not digits") << "digits16" << uuid << false;

        // 81 characters is the shortest accepted length, so this row and "link 80" pin both sides
        // of the limit.
        QTest::newRow("link 81") << "paylink" << payLink(81) << true;
        QTest::newRow("link 200") << "paylink" << payLink(200) << true;
        QTest::newRow("link 80") << "paylink" << payLink(80) << false;
        QTest::newRow("link HTTPS") << "paylink" << payLink(81, QStringLiteral("HTTPS")) << false;
        // 82 characters meet the length rule, leaving the scheme as the reason for rejection.
        QTest::newRow("link http") << "paylink" << payLink(82, QStringLiteral("http")) << false;
        QTest::newRow("link no marker") << "paylink" << payLink(120, QStringLiteral("https"), false) << false;
        QTest::newRow("link other host")
            << "paylink" << QStringLiteral("https://pay.example.org/rtpraschet?id=").leftJustified(90, QLatin1Char('7'))
            << false;
        // A host with dots must not match once they become 'x'. A host without dots is unchanged
        // by the replacement, so the link stays valid and true is expected.
        QTest::newRow("link host dot is literal")
            << "paylink"
            << ("https://" + QString(payLinkHost()).replace('.', 'x') + "/rtpraschet?id=")
                   .leftJustified(90, QLatin1Char('7'))
            << !payLinkHost().contains('.');
        QTest::newRow("link prefix later") << "paylink"
                                           << "x" + payLink(90) << false;
        QTest::newRow("link host without slash")
            << "paylink" << ("https://" + payLinkHost() + "rtpraschet?id=").leftJustified(90, QLatin1Char('7'))
            << false;
    }

    void matches()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, expected);
        const QRegularExpression& re = patternNamed(pattern);
        // An invalid expression matches nothing, so without this check the rows expecting false
        // would pass.
        QVERIFY2(re.isValid(), qPrintable(re.errorString()));
        // hasMatch() also accepts a match inside a longer text, so rejecting 17 digits depends on
        // the pattern's anchors.
        QCOMPARE(re.match(text).hasMatch(), expected);
        // The one rule the scanner and the QR payment module share.
        if (pattern == QLatin1String("paylink"))
            QCOMPARE(isPayLink(text), expected);
    }

    // The pattern keeps its host from the build setting and only dots are
    // special in it.
    void payLinkPatternText()
    {
        // The lookaheads consume nothing, so .{81,} counts the whole link from its first
        // character.
        QCOMPARE(payLinkPattern(QStringLiteral("a.b.by")),
                 QStringLiteral("^(?=https://a\\.b\\.by/)(?=.*rtpraschet).{81,}$"));
        QCOMPARE(payLinkRegex.pattern(), payLinkPattern(payLinkHost()));
    }
};

QTEST_GUILESS_MAIN(TestPatterns)
#include "tst_patterns.moc"
