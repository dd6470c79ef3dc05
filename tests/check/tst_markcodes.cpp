// Marking-code validation without any service: every shape of code the
// check model accepts or refuses, with the exact texts for the cashier, the
// stored form of an accepted code, and the identity two scans are compared
// by for a duplicate.

#include <QtTest>

#include "LogCapture.h"
#include "MarkCode.h"
#include "ModelCheck.h"

namespace {

// The ASCII group separator, which GS1 uses to end a field of variable length. As a QString it
// joins with + and can be handed to remove() to make a scan that lost its separators.
const QString GS = QString(QChar(0x1d));
// "01" + GTIN 04810000010291 + "21" + a serial of 13 characters: 31 bytes.
const QString Gtin0 = QStringLiteral("0104810000010291");
// With 16 characters of Gtin0 and the two of "21" this gives 31, just above the minimum of 30, so
// rows that swap the head or the "21" get past the length rule and fail on the rule they are named
// for.
const QString Serial13 = QStringLiteral("ABCDEFGHIJKLM");
// A serial closed by GS, then the verification elements.
QString closed(const QString& head)
{
    // The head has to be "01" and 14 digits, so that "21" falls at 16 and the serial begins at 18.
    // The serial has 8 characters, punctuation included, which puts the first GS at 26.
    return head + QStringLiteral("21") + QStringLiteral("5Kq\"&(1)") + GS + QStringLiteral("91EE06") + GS +
           QStringLiteral("92dGVzdCBjb2RlIGZvciB0aGUgdGVzdA==");
}

// Brings a readable scan text into the form the model and the identity functions take. Both tests
// go through it, so the clean-up of a scan (blanks at the ends, symbology identifier, leading
// FNC1) is tested along with them.
QString stored(const QString& text)
{
    return MarkCode::storedFromScan(text);
}

} // namespace

// Keeps no members: a test that needs a model builds its own for each row, so rows do not depend
// on their order or on one another.
class TstMarkCodes : public QObject
{
    Q_OBJECT

private slots:
    // Each refused row breaks one rule and keeps to the ones before it, so the exact text shows
    // which rule answered. Literals streamed into a QString column are read as UTF-8, which the
    // Cyrillic texts rely on.
    void validate_data()
    {
        QTest::addColumn<QString>("code"); // the scanned text
        QTest::addColumn<QString>("goodsBarcode");
        QTest::addColumn<bool>("validate"); // "CheckMarkValidate"
        QTest::addColumn<bool>("compareGtin"); // "CheckMarkGTIN"
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("storedText"); // the text the stored form holds when accepted
        QTest::addColumn<QString>("logPrefix"); // warning line of a refusal

        const QString plain31 = Gtin0 + QStringLiteral("21") + Serial13;
        // The text is both too short and has a blank inside, so it would be refused twice over if
        // the switch did not skip every rule.
        QTest::newRow("validation off: anything passes unchanged") << "ab cd"
                                                                   << "4810000010291" << false << true << true << ""
                                                                   << "ab cd"
                                                                   << "";
        QTest::newRow("empty code passes") << ""
                                           << "4810000010291" << true << true << true << ""
                                           << ""
                                           << "";
        // The goods barcode is wrong on purpose: acceptance shows that without a GS closing the
        // serial the GTIN is not compared, even with the comparison switched on.
        QTest::newRow("31 bytes, no GS: no GTIN comparison")
            << plain31 << "9999999999999" << true << true << true << "" << plain31 << "";
        QTest::newRow("white space at the ends is removed") << " " + plain31 + "\r\n"
                                                            << "" << true << true << true << "" << plain31 << "";
        QTest::newRow("symbology identifier and FNC1 in front are removed")
            << "]d2" + GS + plain31 << "" << true << true << true << "" << plain31 << "";
        // 16 characters and "21ABCDEF" make 24, below the minimum of 30.
        QTest::newRow("too short") << Gtin0 + "21ABCDEF"
                                   << "" << true << true << false
                                   << "Код слишком короткий (менее 30 символов, проверьте раскладку клавиатуры)"
                                   << ""
                                   << "ValidateMarkCode ";
        // Positions in the texts count from 0: the serial starts at 18, A, B and C take 18 to 20,
        // and the wrong letter stands at 21. The # before it belongs to the message.
        QTest::newRow("Cyrillic letter (wrong keyboard layout)")
            << Gtin0 + "21ABCЖEFGHIJKLM"
            << "" << true << true << false << "Недопустимый символ #Ж в позиции 21 (проверьте раскладку клавиатуры)"
            << ""
            << "ValidateMarkCode ";
        // White space is dropped at the ends only. Inside the code it is an invalid character,
        // shown in the message as a blank after the #.
        QTest::newRow("blank inside the code")
            << Gtin0 + "21ABC EFGHIJKLM"
            << "" << true << true << false << "Недопустимый символ #  в позиции 21 (проверьте раскладку клавиатуры)"
            << ""
            << "ValidateMarkCode ";
        // The first # of "##" is the message's own, the second is the refused character.
        QTest::newRow("sign outside the character set")
            << Gtin0 + "21ABC#EFGHIJKLM"
            << "" << true << true << false << "Недопустимый символ ## в позиции 21 (проверьте раскладку клавиатуры)"
            << ""
            << "ValidateMarkCode ";
        QTest::newRow("no '01' at the start") << "0204810000010291" + QStringLiteral("21") + Serial13 << "" << true
                                              << true << false << "Ожидается стартовая последовательность '01'"
                                              << ""
                                              << "ValidateMarkCode ";
        QTest::newRow("no '21' at 16") << Gtin0 + QStringLiteral("10") + Serial13 << "" << true << true << false
                                       << "Ожидается '21' с позиции 16"
                                       << ""
                                       << "ValidateMarkCode ";
        // A GTIN has 14 digits, so a 13-digit barcode matches with one 0 in front: 4810000010291
        // against 04810000010291.
        QTest::newRow("EAN-13 equal to the GTIN without its 0")
            << closed(Gtin0) << "4810000010291" << true << true << true << "" << closed(Gtin0) << "";
        // The GTIN here is 00000048100049. An 8-digit barcode is compared with its last eight
        // digits, 48100049, the rest being zeros.
        QTest::newRow("EAN-8 equal to the GTIN's last 8") << closed("0100000048100049") << "48100049" << true << true
                                                          << true << "" << closed("0100000048100049") << "";
        QTest::newRow("GTIN-14 equal") << closed("0114810000010447") << "14810000010447" << true << true << true << ""
                                       << closed("0114810000010447") << "";
        // A 14-digit barcode is compared with the whole GTIN and has a text and a log prefix of
        // its own, apart from those for 13 and 8 digits.
        QTest::newRow("GTIN-14 differs") << closed("0114810000010447") << "14810000010454" << true << true << false
                                         << "GTIN14 товара 14810000010454 не совпадает с GTIN14 из СИ 14810000010447"
                                         << ""
                                         << "ValidateMarkCode14 ";
        // The message gives the GTIN without its leading 0, as 4810000010291, so the cashier sees
        // two numbers of the same length.
        QTest::newRow("EAN-13 differs") << closed(Gtin0) << "4810000010307" << true << true << false
                                        << "EAN13/EAN8 код товара 4810000010307 не совпадает с GTIN из СИ 4810000010291"
                                        << ""
                                        << "ValidateMarkCode-13-8 ";
        QTest::newRow("GTIN comparison off")
            << closed(Gtin0) << "4810000010307" << true << false << true << "" << closed(Gtin0) << "";
        QTest::newRow("no goods barcode: no comparison")
            << closed(Gtin0) << "" << true << true << true << "" << closed(Gtin0) << "";
        // "01", the GTIN and "21" fill 0 to 17, so the GS at 18 leaves no serial. The code passes
        // although its GTIN differs from the goods barcode.
        QTest::newRow("empty serial (GS at 18): no comparison")
            << Gtin0 + "21" + GS + "91EE06" + GS + "92dGVzdGNvZGU="
            << "4810000010307" << true << true << true << "" << Gtin0 + "21" + GS + "91EE06" + GS + "92dGVzdGNvZGU="
            << "";
        // At 20 characters and without "01" this would fail the GS1 rules. This shape and the two
        // jewelry ones below are accepted by their own form, with no comparison to the barcode.
        QTest::newRow("fur mark, 20 characters") << "AB-123456-abcdef1234"
                                                 << "4810000010505" << true << true << true << ""
                                                 << "AB-123456-abcdef1234"
                                                 << "";
        QTest::newRow("jewelry type 1 (UUID)") << "0f8fad5b-d9cb-469f-a165-70867728950e"
                                               << "4810000010451" << true << true << true << ""
                                               << "0f8fad5b-d9cb-469f-a165-70867728950e"
                                               << "";
        QTest::newRow("jewelry type 2 (16 digits)") << "1234567890123456"
                                                    << "4810000010451" << true << true << true << ""
                                                    << "1234567890123456"
                                                    << "";
    }

    void validate()
    {
        QFETCH(QString, code);
        QFETCH(QString, goodsBarcode);
        QFETCH(bool, validate);
        QFETCH(bool, compareGtin);
        QFETCH(bool, accepted);
        QFETCH(QString, error);
        QFETCH(QString, storedText);
        QFETCH(QString, logPrefix);

        // Validation needs nothing but the settings section, so the model's other four arguments
        // can be null here.
        ModelCheck model(QJsonObject{{"CheckMarkValidate", validate}, {"CheckMarkGTIN", compareGtin}}, nullptr, nullptr,
                         nullptr, nullptr);
        LogCapture log;
        QString inOut = stored(code);
        // Filled beforehand to prove that the call overwrites the text: an accepted code must
        // leave it empty, not with the message of an earlier refusal.
        QString errorText = QStringLiteral("left over");
        QCOMPARE(model.ValidateMarkCode(inOut, goodsBarcode, &errorText), accepted);
        QCOMPARE(errorText, error);
        if (accepted)
            QCOMPARE(QString::fromUtf8(MarkCode::fromStored(inOut)), storedText);
        else
            QCOMPARE(inOut, stored(code)); // a refused code is left as it was
        // Rows of accepted codes leave the prefix empty, and for them the log is not looked at.
        if (!logPrefix.isEmpty())
            QVERIFY2(log.contains(logPrefix + error), qPrintable(log.lines().join('\n')));
    }

    // Two scans of one pack are one code for the duplicate test: what
    // identifies a GS1 code is its GTIN and serial number.
    void identity_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        const QString code = closed(Gtin0);
        const QString head = Gtin0 + QStringLiteral("21") + QStringLiteral("5Kq\"&(1)"); // GTIN and serial only
        const QString otherGtin = QString(code).replace(QStringLiteral("0104810000010291"), "0104810000010307");
        QTest::newRow("identical") << code << code << true;
        QTest::newRow("line feed") << code << code + "\n" << true;
        QTest::newRow("separator at the end") << code << code + GS << true;
        QTest::newRow("symbology identifier") << code << "]d2" + code << true;
        QTest::newRow("FNC1 in front") << code << GS + code << true;
        // With no GS left, nothing marks where the serial ends and the tail begins, yet the code
        // must still match the scan that has its separators.
        QTest::newRow("separators lost") << code << QString(code).remove(GS) << true;
        QTest::newRow("crypto tail missing") << code << head << true;
        QTest::newRow("crypto tail missing, closed by GS") << code << head + GS + "91EE06" << true;
        QTest::newRow("separators lost, then the tail missing") << QString(code).remove(GS) << head << true;
        QTest::newRow("another serial") << code << QString(code).replace("5Kq", "5Kr") << false;
        QTest::newRow("another serial, separators lost")
            << code << QString(code).replace("5Kq", "5Kr").remove(GS) << false;
        // The serial of the first code is the beginning of the second's, 5Kq"&(1) against
        // 5Kq"&(1)2. As GS closes both, their ends are known and a common beginning is not enough.
        QTest::newRow("a longer serial closed by GS")
            << code << QString(code).replace(QStringLiteral("(1)") + GS, QStringLiteral("(1)2") + GS) << false;
        QTest::newRow("another GTIN, same serial") << code << otherGtin << false;
        // GTIN and empty serial agree, and only the last character differs (6 against 7). Without
        // a serial they cannot identify a pack, so the whole text decides.
        QTest::newRow("empty serial: the whole text counts")
            << Gtin0 + "21" + GS + "91EE06" << Gtin0 + "21" + GS + "91EE07" << false;
        QTest::newRow("a fur mark") << "AB-123456-abcdef1234"
                                    << "AB-123456-abcdef1234\r\n"
                                    << true;
        QTest::newRow("a fur mark and a GS1 code") << "AB-123456-abcdef1234" << code << false;
    }

    void identity()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        const MarkCode::Identity first = MarkCode::identityOfStored(stored(a));
        const MarkCode::Identity second = MarkCode::identityOfStored(stored(b));
        // Asked both ways round, because either scan may be the damaged one and the answer must
        // not depend on which came first.
        QCOMPARE(first.sameCode(second), same);
        QCOMPARE(second.sameCode(first), same);
        QVERIFY(MarkCode::identityOfStored(QStringLiteral("X")).isEmpty());
        // An empty identity equals nothing, not even another empty one, so two missing codes do
        // not count as duplicates.
        QVERIFY(!MarkCode::identityOfStored(QString()).sameCode(MarkCode::identityOfStored(QString())));
    }

    // Settings: booleans only as JSON booleans, "MaxFreeSum" only as an integer.
    void settings_data()
    {
        QTest::addColumn<QJsonObject>("section");
        QTest::addColumn<bool>("validate");
        QTest::addColumn<bool>("gtin");
        QTest::addColumn<double>("maxFreeSum");
        QTest::newRow("defaults") << QJsonObject() << true << true << 1000.0;
        QTest::newRow("given") << QJsonObject{{"CheckMarkValidate", false},
                                              {"CheckMarkGTIN", false},
                                              {"MaxFreeSum", 50}}
                               << false << false << 50.0;
        // Nothing is converted: the number 0 and the string "false" do not switch a check off, and
        // 12.5 is not rounded but gives way to 1000.
        QTest::newRow("other JSON types give the defaults")
            << QJsonObject{{"CheckMarkValidate", 0}, {"CheckMarkGTIN", "false"}, {"MaxFreeSum", 12.5}} << true << true
            << 1000.0;
    }

    void settings()
    {
        QFETCH(QJsonObject, section);
        QFETCH(bool, validate);
        QFETCH(bool, gtin);
        QFETCH(double, maxFreeSum);
        // Capturing starts before the model is built, so that a line logged by its constructor is
        // caught.
        LogCapture log;
        ModelCheck model(section, nullptr, nullptr, nullptr, nullptr);
        QCOMPARE(model.getCheckMarkValidate(), validate);
        QCOMPARE(model.getCheckMarkGTIN(), gtin);
        QCOMPARE(model.getMaxFreeSum(), maxFreeSum);
        // The flags appear as 1 or 0, and the two blanks after the comma are part of the expected
        // line.
        QVERIFY(log.contains(
            QStringLiteral("CheckMarkValidate is %1,  CheckMarkGTIN is %2").arg(int(validate)).arg(int(gtin))));
    }

    void taxTable_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("index");
        // The column is a double, and QtTest does not convert a streamed value, so rates are
        // written as -1.0 or 10.0, not as integers.
        QTest::newRow("no rate") << -1.0 << 0;
        QTest::newRow("0 %") << 0.0 << 1;
        QTest::newRow("0.1") << 0.1 << 2;
        QTest::newRow("0.2") << 0.2 << 3;
        QTest::newRow("0.25") << 0.25 << 4;
        QTest::newRow("0.18 is none") << 0.18 << 0;
        // A rate may come as a fraction or in percent: 10 and 0.1 both give index 2. An unknown
        // rate gives 0 in either form, as 18 and 0.18 show, the same index as no rate.
        QTest::newRow("10 given in percent") << 10.0 << 2;
        QTest::newRow("20 given in percent") << 20.0 << 3;
        QTest::newRow("18 given in percent") << 18.0 << 0;
    }

    void taxTable()
    {
        QFETCH(double, rate);
        QFETCH(int, index);
        ModelCheck model(QJsonObject(), nullptr, nullptr, nullptr, nullptr);
        QCOMPARE(model.taxIndexOfRate(rate), index);
        QCOMPARE(model.taxIndexToText(0), QString());
        QCOMPARE(model.taxIndexToText(3), QStringLiteral("НДС 20%"));
        // The rates above use indexes 0 to 4, so 5 and -1 lie just outside on either side and must
        // give an empty text.
        QCOMPARE(model.taxIndexToText(5), QString());
        QCOMPARE(model.taxIndexToText(-1), QString());
    }
};

QTEST_GUILESS_MAIN(TstMarkCodes)
#include "tst_markcodes.moc"
