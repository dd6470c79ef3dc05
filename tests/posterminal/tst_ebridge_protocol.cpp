// The bank terminal's request and reply texts without a library: amounts in
// minor units and the reply elements the module reads.
#include <QtTest>

#include <limits>

#include "EBridgeProtocol.h"

class EBridgeProtocol : public QObject
{
    Q_OBJECT

private slots:
    void amountMinorUnits_data();
    void amountMinorUnits();
    void sumsThatCannotBeSent_data();
    void sumsThatCannotBeSent();
    void replyElements_data();
    void replyElements();
    void deeplyNestedReplyIsRefusedAtOnce();
};

void EBridgeProtocol::amountMinorUnits_data()
{
    QTest::addColumn<double>("sum");
    QTest::addColumn<qint64>("amount");
    QTest::newRow("12.34") << 12.34 << qint64(1234);
    QTest::newRow("12.345 is cut, not rounded up") << 12.345 << qint64(1234);
    // In doubles 0.29 * 100 is 28.999999999999996, so cutting the bare product would give 28; yet
    // 12.345 must still end at 1234.
    QTest::newRow("0.29 despite binary fractions") << 0.29 << qint64(29);
    QTest::newRow("1.005") << 1.005 << qint64(100);
    QTest::newRow("10.5") << 10.5 << qint64(1050);
    QTest::newRow("zero") << 0.0 << qint64(0);
    // The result, 12345678999, does not fit 32 bits, hence the qint64 column.
    QTest::newRow("large") << 123456789.99 << qint64(12345678999);
}

void EBridgeProtocol::amountMinorUnits()
{
    QFETCH(double, sum);
    QFETCH(qint64, amount);
    QCOMPARE(EBridge::amountMinorUnits(sum), amount);
}

// A sum whose amount in minor units is no 64-bit integer cannot be sent: the
// conversion would be undefined. Negative sums send no amount at all.
void EBridgeProtocol::sumsThatCannotBeSent_data()
{
    QTest::addColumn<double>("sum");
    QTest::addColumn<bool>("sendable");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false;
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << false;
    QTest::newRow("9.23e16: past 2^63 kopecks") << 9.23e16 << false;
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << false;
    QTest::newRow("9.22e16 still fits") << 9.22e16 << true;
    QTest::newRow("zero") << 0.0 << true;
    QTest::newRow("negative: no amount") << -5.0 << true;
    QTest::newRow("largest negative: no amount") << -std::numeric_limits<double>::max() << true;
}

void EBridgeProtocol::sumsThatCannotBeSent()
{
    QFETCH(double, sum);
    QFETCH(bool, sendable);
    QCOMPARE(EBridge::isSendableSum(sum), sendable);
    if (sendable && sum >= 0)
        QVERIFY(EBridge::amountMinorUnits(sum) >= 0);
}

void EBridgeProtocol::replyElements_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rrn");
    QTest::newRow("blanks around the code")
        << "<R><ResultCode> 7 </ResultCode><RRN>1</RRN></R>" << true << 7 << QString() << "1";
    QTest::newRow("repeated element: the last wins")
        << "<R><ResultText>a</ResultText><ResultText>b</ResultText><ResultCode>0</ResultCode></R>" << true << 0 << "b"
        << QString();
    QTest::newRow("names are case-sensitive")
        << "<R><resultcode>0</resultcode><rrn>5</rrn></R>" << false << -1 << QString() << QString();
    QTest::newRow("only direct children count")
        << "<R><Inner><ResultCode>0</ResultCode></Inner></R>" << false << -1 << QString() << QString();
    // 4294967296 is 2^32: keeping its low 32 bits would leave 0, which passes as a valid code.
    QTest::newRow("code beyond 32 bits") << "<R><ResultCode>4294967296</ResultCode></R>" << false << -1 << QString()
                                         << QString();
    // A negative code becomes -1 and the reply is invalid, but its text is still delivered.
    QTest::newRow("negative code") << "<R><ResultCode>-3</ResultCode><ResultText>x</ResultText></R>" << false << -1
                                   << "x" << QString();
    QTest::newRow("malformed") << "<R><ResultCode>0</ResultCode>" << false << -1 << QString() << QString();
    QTest::newRow("empty") << QString() << false << -1 << QString() << QString();
}

void EBridgeProtocol::replyElements()
{
    QFETCH(QString, xml);
    QFETCH(bool, valid);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(QString, rrn);
    EBridgeReply reply;
    // Stale values show that parsing overwrites the whole result: the malformed row must end with
    // -1 and an empty rrn, not 9 and "old".
    reply.rrn = "old";
    reply.resultCode = 9;
    QCOMPARE(EBridge::parseReplyText(xml, &reply), valid);
    QCOMPARE(reply.resultCode, code);
    QCOMPARE(reply.resultText, text);
    QCOMPARE(reply.rrn, rrn);
}

// A reply is nested two levels deep; one nested far deeper is no terminal's
// answer and is refused before the document parser sees it (its time grows
// with the square of the depth: minutes for a few hundred kilobytes).
void EBridgeProtocol::deeplyNestedReplyIsRefusedAtOnce()
{
    const int depth = 100000;
    const QString xml = QStringLiteral("<R><ResultCode>0</ResultCode><RRN>1</RRN>") +
                        QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth) +
                        QStringLiteral("</R>");
    EBridgeReply reply;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!EBridge::parseReplyText(xml, &reply));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(reply.resultCode, -1);
    QCOMPARE(reply.rrn, QString());

    // Nesting inside an element the module reads is fine up to the limit.
    const QString nested = QStringLiteral("<R><ResultCode>0</ResultCode><ChequeText>") +
                           QStringLiteral("<b>").repeated(8) + QStringLiteral("x") +
                           QStringLiteral("</b>").repeated(8) + QStringLiteral("</ChequeText></R>");
    QVERIFY(EBridge::parseReplyText(nested, &reply));
    QCOMPARE(reply.chequeText, QStringLiteral("x"));
}

QTEST_GUILESS_MAIN(EBridgeProtocol)
#include "tst_ebridge_protocol.moc"
