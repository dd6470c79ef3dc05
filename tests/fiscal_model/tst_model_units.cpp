#include <QtTest>

#include "Check.h"
#include "ModelFiscal.h"

// Parts of the fiscal model that need no service: the shift start condition
// and the jewelry barcode replacement.
class TestModelUnits : public QObject
{
    Q_OBJECT

private slots:
    void shiftStartPosition_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("openDate");
        QTest::addColumn<QString>("expected");

        QTest::newRow("register form") << true << "2026-12-21 08:15:30" << "2026-12-21T08:15:30.000";
        QTest::newRow("with ms") << true << "2026-12-21 08:15:30.250" << "2026-12-21T08:15:30.250";
        QTest::newRow("already ISO") << true << "2026-12-21T08:15:30" << "2026-12-21T08:15:30.000";
        QTest::newRow("closed") << false << "2026-12-21 08:15:30" << "";
        QTest::newRow("after closing") << false << "---" << "";
        QTest::newRow("open, date after closing") << true << "---" << "";
        QTest::newRow("open, date unknown") << true << "" << "";
        QTest::newRow("open, garbage") << true << "вчера" << "";
    }

    void shiftStartPosition()
    {
        QFETCH(bool, opened);
        QFETCH(QString, openDate);
        QFETCH(QString, expected);
        const QString position = ModelFiscal::shiftStartPosition(opened, openDate);
        QCOMPARE(position, expected);
        // The condition sorts like the stored positions of that shift.
        if (!position.isEmpty()) {
            QVERIFY(position < QStringLiteral("2026-12-21T08:15:31.000"));
            QVERIFY(position > QStringLiteral("2026-12-21T08:15:29.999"));
        }
    }

    void jewelryGtin_data()
    {
        QTest::addColumn<QString>("markSI");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("expectedBarcode");
        QTest::addColumn<QString>("expectedName");

        const auto b64 = [](const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); };
        QTest::newRow("uuid") << b64("0f8fad5b-d9cb-469f-a165-70867728950e") << "4810000000011"
                              << ModelFiscal::JewelryGtin << "Кольцо {4810000000011}";
        QTest::newRow("uuid upper, blanks around") << b64("  0F8FAD5B-D9CB-469F-A165-70867728950E\r\n")
                                                   << "4810000000011" << ModelFiscal::JewelryGtin
                                                   << "Кольцо {4810000000011}";
        QTest::newRow("16 digits") << b64("1234567890123456") << "" << ModelFiscal::JewelryGtin << "Кольцо {}";
        QTest::newRow("already fixed") << b64("1234567890123456") << ModelFiscal::JewelryGtin
                                       << ModelFiscal::JewelryGtin << "Кольцо";
        QTest::newRow("uuid in braces") << b64("{0f8fad5b-d9cb-469f-a165-70867728950e}") << "4810000000011"
                                        << "4810000000011" << "Кольцо";
        QTest::newRow("GS1 code") << b64("0104810000000011215abcdef") << "4810000000011" << "4810000000011"
                                  << "Кольцо";
        QTest::newRow("not base64") << "@@@@not base64@@@@" << "4810000000011" << "4810000000011" << "Кольцо";
        QTest::newRow("plain uuid, not encoded") << "0f8fad5b-d9cb-469f-a165-70867728950e" << "4810000000011"
                                                 << "4810000000011" << "Кольцо";
        QTest::newRow("no mark") << "" << "4810000000011" << "4810000000011" << "Кольцо";
    }

    void jewelryGtin()
    {
        QFETCH(QString, markSI);
        QFETCH(QString, barcode);
        QFETCH(QString, expectedBarcode);
        QFETCH(QString, expectedName);

        Orvel::Goods goods;
        goods.Name = QStringLiteral("Кольцо");
        goods.Barcode = barcode;
        goods.Price = 100;
        goods.MarkType = 1;
        Orvel::Check check;
        Orvel::Goods plain;
        plain.Name = QStringLiteral("Пакет");
        plain.Barcode = QStringLiteral("4810000000028");
        check.addLine(plain, 1);
        check.addLine(goods, 1);
        check.line(1).MarkSI = markSI;

        ModelFiscal::replaceJewelryGtin(check);
        QCOMPARE(check.line(1).Goods.Barcode, expectedBarcode);
        QCOMPARE(check.line(1).Goods.Name, expectedName);
        QCOMPARE(check.line(1).MarkSI, markSI);
        QCOMPARE(check.line(0).Goods.Barcode, QStringLiteral("4810000000028"));
        QCOMPARE(check.line(0).Goods.Name, QStringLiteral("Пакет"));

        // A second run changes nothing.
        ModelFiscal::replaceJewelryGtin(check);
        QCOMPARE(check.line(1).Goods.Barcode, expectedBarcode);
        QCOMPARE(check.line(1).Goods.Name, expectedName);
    }
};

QTEST_GUILESS_MAIN(TestModelUnits)
#include "tst_model_units.moc"
