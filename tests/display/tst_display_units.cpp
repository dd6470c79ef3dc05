// The pole display without a device: the texts of the check-line and total
// screens with the default widths (values never cut), and the configuration
// rules.
#include <QtTest>

#include "DisplayChecks.h"
#include "DisplayEscPos.h"
#include "LogCapture.h"

namespace {

// Exercises DisplayEscPos with no display attached. The screen texts come from goodsText() and
// totalText(), which are called without an object and need no port, while the configuration cases
// run init() on sections that cannot end with an open port. Since the expected screens are literal
// strings built on the default widths, initTestCase() checks those widths before anything else
// runs.
const QString MissingPort = QStringLiteral("/nonexistent/ttyDisplay");

} // namespace

class DisplayUnitsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void goodsText_data();
    void goodsText();
    void totalText_data();
    void totalText();
    void configuration_data();
    void configuration();
    void moduleIdentity();
};

void DisplayUnitsTest::initTestCase()
{
    // Must run before any init() that sets a charset, because charset and widths are read from the
    // class, not from one display. If a default changes, this fails first and explains the text
    // mismatches that would follow.
    const DisplayEscPos::Widths w = DisplayEscPos::widths();
    QCOMPARE(w.len, 40);
    QCOMPARE(w.name, 20);
    QCOMPARE(w.price, 7);
    QCOMPARE(w.quantity, 6);
    QCOMPARE(w.total, 7);
    QCOMPARE(DisplayEscPos::charsetName(), QStringLiteral("Windows-1251"));
}

void DisplayUnitsTest::goodsText_data()
{
    // The sums are set independently of price and quantity: checkWithLine() overwrites what
    // addLine() left, so a row may pair any values that test the layout.
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<bool>("fractional");
    QTest::addColumn<double>("lineSum");
    QTest::addColumn<double>("checkTotal");
    QTest::addColumn<QString>("text");

    // The fields as they are when every value fits: 20 characters for price,
    // quantity and line sum, then 20 for the check total.
    QTest::newRow("piece goods") << 12.5 << 2.0 << false << 25.0 << 125.0 << "12.50  *2      25.00       СУММА: 125.00";
    // Price is padded to 7 characters, then come the asterisk and "1.500", 13 in all; the line sum
    // is right-aligned to column 20, which leaves three spaces before "3.00". The second row is
    // right-aligned too: 9 spaces, 7 for the label, 4 for the sum.
    QTest::newRow("fractional fills its field")
        << 2.0 << 1.5 << true << 3.0 << 3.0 << "2.00   *1.500   3.00         СУММА: 3.00";
    QTest::newRow("whole quantity") << 0.99 << 3.0 << false << 2.97 << 2.97
                                    << "0.99   *3       2.97         СУММА: 2.97";
    // Other goods show no decimals, unless the quantity is not whole (a
    // service sold by the hour): rounded, it would not be the one charged.
    QTest::newRow("other goods, not whole")
        << 2.0 << 1.5 << false << 3.0 << 3.0 << "2.00   *1.500   3.00         СУММА: 3.00";
    QTest::newRow("other goods, two and a half")
        << 4.0 << 2.5 << false << 10.0 << 10.0 << "4.00   *2.500  10.00        СУММА: 10.00";
    // A value longer than its field takes the padding beside it.
    QTest::newRow("long price") << 12345.67 << 1.0 << false << 12345.67 << 12345.67
                                << "12345.67*1  12345.67     СУММА: 12345.67";
    // The tightest row that still fits: 7 for the price, 1 for the asterisk, 6 for the quantity,
    // one space and 5 for the sum make exactly 20. A single space is enough to keep the sum on the
    // first row.
    QTest::newRow("long quantity") << 1.2 << 12.345 << true << 14.81 << 14.81
                                   << "1.20   *12.345 14.81        СУММА: 14.81";
    // The sum needs 8 characters against a field of 7 and takes the extra one from the quantity's
    // padding.
    QTest::newRow("long line sum") << 100.0 << 100.0 << false << 10000.0 << 10000.0
                                   << "100.00 *100 10000.00     СУММА: 10000.00";
    // Quantity and line sum would touch, or the row cannot hold all three:
    // the line sum takes the second row.
    QTest::newRow("full quantity and sum")
        << 823.04 << 1.5 << true << 1234.56 << 1500.0 << "823.04 *1.500                    1234.56";
    // "12345.67*10.000" takes 15 characters and the sum 9 more, 24 against 20. The first row is
    // therefore padded to 20, the sum is right-aligned in the second, and the check total is not
    // shown at all.
    QTest::newRow("row cannot hold all three")
        << 12345.67 << 10.0 << true << 123456.7 << 123456.7 << "12345.67*10.000                123456.70";
    // The label and total need 24 characters, so the text grows to 44, past the display length of
    // 40. Digits are kept at the cost of the layout.
    QTest::newRow("long check total") << 1.0 << 1.0 << false << 1.0 << 12345678901234.5
                                      << "1.00   *1       1.00СУММА: 12345678901234.50";
}

void DisplayUnitsTest::goodsText()
{
    QFETCH(double, price);
    QFETCH(double, quantity);
    QFETCH(bool, fractional);
    QFETCH(double, lineSum);
    QFETCH(double, checkTotal);
    QFETCH(QString, text);
    QCOMPARE(DisplayEscPos::goodsText(checkWithLine(price, quantity, fractional, lineSum, checkTotal), 0), text);
}

// Unlike the check total under a goods line, this text is left-aligned and padded on the right to
// 20 characters: 7 for the label, 6 for "125.00" and 7 spaces. The last case is 23 characters long
// and gets no padding.
void DisplayUnitsTest::totalText_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("125") << 125.0 << "ИТОГО: 125.00       ";
    QTest::newRow("zero") << 0.0 << "ИТОГО: 0.00         ";
    QTest::newRow("too long stays whole") << 1234567890123.45 << "ИТОГО: 1234567890123.45";
}

void DisplayUnitsTest::totalText()
{
    QFETCH(double, total);
    QFETCH(QString, text);
    Orvel::Check check;
    check.TotalSum = total;
    QCOMPARE(DisplayEscPos::totalText(check), text);
}

// result is what init() returns and initialized is what isInitialized() says afterwards. The two
// are independent: an empty section succeeds without initialising, and a port that fails to open
// does the opposite.
void DisplayUnitsTest::configuration_data()
{
    QTest::addColumn<QJsonObject>("section");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("initialized");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("empty") << QJsonObject() << true << false << QString() << "Skip configuration";
    // A missing speed is read as 0, and the values are logged even though the section is then
    // refused.
    QTest::newRow("no speed") << QJsonObject{{"Port", MissingPort}} << false << false << "Неверная конфигурация плагина"
                              << "Init with port [" + MissingPort + "] baudrate [0]";
    QTest::newRow("no port") << QJsonObject{{"Baudrate", 9600}} << false << false << "Неверная конфигурация плагина"
                             << "Wrong configuration";
    // Port and speed are both given, so only the charset can be at fault. The port does not exist
    // either, yet the configuration error is reported: the charset is checked before the port is
    // opened.
    QTest::newRow("unknown charset") << QJsonObject{{"Port", MissingPort},
                                                    {"Baudrate", 9600},
                                                    {"DefaultCharsetName", "No-Such-Charset"}}
                                     << false << false << "Неверная конфигурация плагина"
                                     << "Unknown charset [No-Such-Charset]";
    // The section itself is valid, so the display counts as initialised although init() returns
    // false.
    QTest::newRow("port missing") << QJsonObject{{"Port", MissingPort}, {"Baudrate", 9600}} << false << true
                                  << "Ошибка открытия порта " + MissingPort << "Open port " + MissingPort + " error ";
}

void DisplayUnitsTest::configuration()
{
    QFETCH(QJsonObject, section);
    QFETCH(bool, result);
    QFETCH(bool, initialized);
    QFETCH(QString, error);
    QFETCH(QString, logLine);

    // Has to be created before init(), whose log lines are checked below.
    LogCapture logs;
    DisplayEscPos display;
    QCOMPARE(display.init(section), result);
    QCOMPARE(display.isInitialized(), initialized);
    QVERIFY(!display.isPortOpen());
    QCOMPARE(display.errorString(), error);
    QVERIFY2(logs.contains(logLine), qPrintable(logs.lines().join('\n')));
    // Nothing to show on: the show operations do nothing and do not fail.
    display.showSplash();
    display.showTotal(checkWithLine(1, 1, false, 1, 1));
    display.showGoode(checkWithLine(1, 1, false, 1, 1), 0);
    // With no device to read from, the log is the only evidence: each write would leave a line
    // with this prefix.
    QVERIFY(!logs.contains(QStringLiteral("Write ctx=")));
}

void DisplayUnitsTest::moduleIdentity()
{
    DisplayEscPos display;
    QVERIFY(display.inherits("ModuleDisplay"));
    QVERIFY(qobject_cast<Module*>(&display) != nullptr);
    QVERIFY(!display.isSoftwareModule());
    QCOMPARE(display.getPluginName(), QStringLiteral("plgDisplay"));
    const QMetaObject* meta = display.metaObject();
    // indexOfMethod() compares exact normalised signatures, so a renamed method or a changed
    // argument type fails here. Both forms of showSplash are listed because moc registers a method
    // with a default argument once for each way of calling it.
    for (const char* method : {"showSplash(QString)", "showSplash()", "showLock()", "showGoode(Orvel::Check,int)",
                               "showTotal(Orvel::Check)"})
        QVERIFY2(meta->indexOfMethod(method) >= 0, method);
}

QTEST_GUILESS_MAIN(DisplayUnitsTest)
#include "tst_display_units.moc"
