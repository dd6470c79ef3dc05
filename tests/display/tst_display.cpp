// The pole display driver against poledisplay-emulator on a real serial port
// (a pseudo-terminal): the exact bytes of each screen with the default widths
// and codec, read back from the stand-in together with the screen it shows.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

#include <ctime>

#include "DisplayChecks.h"
#include "DisplayStandIn.h"
#include "LogCapture.h"

namespace {

QByteArray bytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

const QByteArray FormFeed = bytes("0C");
// The display's own texts in Windows-1251, written out byte by byte.
const QByteArray Greeting = bytes("C4CEC1D0CE20CFCEC6C0CBCEC2C0D2DC21"); // ДОБРО ПОЖАЛОВАТЬ!
const QByteArray LockText = bytes("CAC0D1D1C020CDC520D0C0C1CED2C0C5D2"); // КАССА НЕ РАБОТАЕТ
const QByteArray SumLabel = bytes("D1D3CCCCC03A20"); // "СУММА: "
const QByteArray TotalLabel = bytes("C8D2CEC3CE3A20"); // "ИТОГО: "
const QByteArray ClosedText = bytes("CED2CACBDED7C5CDCE"); // ОТКЛЮЧЕНО

} // namespace

class DisplayTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void screensOnTheWire();
    void longValuesReachTheDisplayWhole();
    void configuredCodec();
    void closeShowsDisconnected();
    void lostPortIsClosed();
    void standInDecodesAcrossReads();

private:
    // Waits until the stand-in has received `expected`, then forgets it.
    bool receivedExactly(const QByteArray& expected);

    DisplayStandIn m_device;
};

void DisplayTest::init()
{
    TestSupport::resetHome();
}

void DisplayTest::cleanup()
{
    m_device.stop();
}

bool DisplayTest::receivedExactly(const QByteArray& expected)
{
    QByteArray got;
    QDeadlineTimer deadline(TestSupport::timeoutMs(3000));
    while (!deadline.hasExpired()) {
        got = m_device.control().received();
        if (got.size() >= expected.size())
            break;
        QTest::qWait(20);
    }
    if (got != expected) {
        qWarning("received %s\nexpected %s", got.toHex(' ').constData(), expected.toHex(' ').constData());
        return false;
    }
    return m_device.control().forget();
}

void DisplayTest::screensOnTheWire()
{
    QVERIFY(m_device.start());
    LogCapture logs;
    DisplayEscPos display;
    QVERIFY(display.init(m_device.section()));
    QVERIFY(display.isInitialized());
    QVERIFY(logs.contains(
        QStringLiteral("Params DSP_LEN:40 DSP_LEN_NAME:20 DSP_LEN_PRICE:7 DSP_LEN_QNT:6 DSP_LEN_TOT:7 ")));

    display.showSplash(QString());
    QVERIFY(receivedExactly(FormFeed + Greeting));
    QCOMPARE(m_device.control().screen(), QStringLiteral("ДОБРО ПОЖАЛОВАТЬ!"));
    QVERIFY(logs.contains(QStringLiteral("Write ctx=CLS len=1 [0C]")));
    QVERIFY(logs.contains(
        QStringLiteral("Write ctx=splash len=17 [%1]").arg(QString::fromLatin1(Greeting.toHex(' ').toUpper()))));

    display.showLock();
    QVERIFY(receivedExactly(FormFeed + LockText));
    QCOMPARE(m_device.control().screen(), QStringLiteral("КАССА НЕ РАБОТАЕТ"));

    display.showSplash(QStringLiteral("Касса 3"));
    QVERIFY(receivedExactly(FormFeed + bytes("CAE0F1F1E02033")));

    display.showGoode(checkWithLine(12.5, 2, false, 25, 125), 0);
    QVERIFY(receivedExactly(FormFeed + QByteArray("12.50  *2      25.00       ") + SumLabel + "125.00"));
    const QJsonArray rows = m_device.control().state().value("Rows").toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toString(), QStringLiteral("12.50  *2      25.00"));
    QCOMPARE(rows.at(1).toString(), QStringLiteral("       СУММА: 125.00"));

    display.showTotal(checkWithLine(12.5, 2, false, 25, 125));
    QVERIFY(receivedExactly(FormFeed + TotalLabel + "125.00       "));
    QCOMPARE(m_device.control().screen(), QStringLiteral("ИТОГО: 125.00       "));
    QCOMPARE(m_device.control().clears(), 5);

    // A line index the check does not have shows nothing (and does not
    // crash).
    display.showGoode(checkWithLine(1, 1, false, 1, 1), 3);
    QTest::qWait(100);
    QVERIFY(m_device.control().received().isEmpty());
}

// A price and a sum too long for their fields reach the display whole.
void DisplayTest::longValuesReachTheDisplayWhole()
{
    QVERIFY(m_device.start());
    DisplayEscPos display;
    QVERIFY(display.init(m_device.section()));

    display.showGoode(checkWithLine(12345.67, 2, false, 24691.34, 24691.34), 0);
    QVERIFY(receivedExactly(FormFeed + QByteArray("12345.67*2  24691.34     ") + SumLabel + "24691.34"));
    QJsonArray rows = m_device.control().state().value("Rows").toArray();
    QCOMPARE(rows.at(0).toString(), QStringLiteral("12345.67*2  24691.34"));
    QCOMPARE(rows.at(1).toString(), QStringLiteral("     СУММА: 24691.34"));

    display.showGoode(checkWithLine(12345.67, 10, true, 123456.7, 123456.7), 0);
    QVERIFY(receivedExactly(FormFeed + QByteArray("12345.67*10.000                123456.70")));
    rows = m_device.control().state().value("Rows").toArray();
    QCOMPARE(rows.at(0).toString(), QStringLiteral("12345.67*10.000     "));
    QCOMPARE(rows.at(1).toString(), QStringLiteral("           123456.70"));
}

void DisplayTest::configuredCodec()
{
    QVERIFY(m_device.start(QStringLiteral("display"), {QStringLiteral("--codec"), QStringLiteral("IBM866")}));
    DisplayEscPos display;
    QVERIFY(display.init(m_device.section({{"DefaultCharsetName", "IBM866"}})));
    QCOMPARE(DisplayEscPos::charsetName(), QStringLiteral("IBM866"));

    display.showTotal(checkWithLine(1, 1, false, 1, 7.5));
    QVERIFY(receivedExactly(FormFeed + bytes("88928E838E3A20") + "7.50         "));
    QCOMPARE(m_device.control().screen(), QStringLiteral("ИТОГО: 7.50         "));

    // The charset belongs to the program, not to one display: the next init
    // sets it again.
    DisplayEscPos other;
    QVERIFY(!other.init(
        QJsonObject{{"Port", "/nonexistent/tty"}, {"Baudrate", 9600}, {"DefaultCharsetName", "Windows-1251"}}));
    QCOMPARE(DisplayEscPos::charsetName(), QStringLiteral("Windows-1251"));
}

void DisplayTest::closeShowsDisconnected()
{
    QVERIFY(m_device.start());
    LogCapture logs;
    DisplayEscPos display;
    QVERIFY(display.init(m_device.section()));
    display.showTotal(checkWithLine(1, 1, false, 1, 1));
    QVERIFY(receivedExactly(FormFeed + TotalLabel + "1.00         "));

    QElapsedTimer clock;
    clock.start();
    display.onClose();
    QVERIFY2(clock.elapsed() >= 2900, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!display.isPortOpen());
    QVERIFY(receivedExactly(FormFeed + ClosedText));
    QCOMPARE(m_device.control().screen(), QStringLiteral("ОТКЛЮЧЕНО"));
    QVERIFY(logs.contains(QStringLiteral("onClose")));

    // Closed: the show operations do nothing, and the total's timer is gone.
    display.showSplash(QString());
    QTest::qWait(100);
    QVERIFY(m_device.control().received().isEmpty());
}

// The display is pulled out: its port is closed at once instead of reporting
// its error from the event loop over and over (a hung-up terminal keeps the
// processor busy until it is closed), and the show operations then do
// nothing.
void DisplayTest::lostPortIsClosed()
{
    QVERIFY(m_device.start());
    LogCapture logs;
    DisplayEscPos display;
    QVERIFY(display.init(m_device.section()));
    QVERIFY(m_device.control().pullOut());
    QTRY_VERIFY_WITH_TIMEOUT(!display.isPortOpen(), TestSupport::timeoutMs(2000));
    QVERIFY(logs.contains(QStringLiteral("Port %1 lost, closed: ").arg(m_device.port())));

    const std::clock_t start = std::clock();
    QTest::qWait(500);
    const qint64 busyMs = qint64(std::clock() - start) * 1000 / CLOCKS_PER_SEC;
    QVERIFY2(busyMs < 200, qPrintable(QString::number(busyMs)));

    logs.clear();
    display.showSplash(QString());
    display.showTotal(checkWithLine(1, 1, false, 1, 1));
    QVERIFY(!logs.contains(QStringLiteral("Write ctx=")));
}

// The stand-in on its own: a character split between two writes is decoded
// whole, a form feed clears the screen, and the journal shows both.
void DisplayTest::standInDecodesAcrossReads()
{
    QVERIFY(m_device.start(QStringLiteral("display"), {QStringLiteral("--codec"), QStringLiteral("UTF-8")}));
    QSerialPort port;
    port.setPortName(m_device.port());
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));

    const QByteArray text = QStringLiteral("Цена 5").toUtf8();
    port.write(QByteArray("old\x0C") + text.left(1));
    QVERIFY(port.waitForBytesWritten(1000));
    QTRY_COMPARE_WITH_TIMEOUT(m_device.control().received().size(), 5, TestSupport::timeoutMs(3000));
    port.write(text.mid(1));
    QVERIFY(port.waitForBytesWritten(1000));
    QTRY_COMPARE_WITH_TIMEOUT(m_device.control().screen(), QStringLiteral("Цена 5"), TestSupport::timeoutMs(3000));
    QCOMPARE(m_device.control().clears(), 1);
    QCOMPARE(m_device.process()
                 .journalWhere("received",
                               [](const QJsonObject& e) { return e.value("Decoded").toString().startsWith("old<FF>"); })
                 .size(),
             1);
    QVERIFY(!m_device.process().waitForJournal("screen", {{"Text", QStringLiteral("Цена 5")}}).isEmpty());
}

QTEST_GUILESS_MAIN(DisplayTest)
#include "tst_display.moc"
