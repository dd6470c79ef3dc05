// The keyboard-wedge filter with synthesised key presses and real key
// timing: a fast burst ended by Enter is one scan, typing is none, and keys
// typed for a password never become a scan.

#include <QKeyEvent>
#include <QWindow>
#include <QtTest>

#include "ScanReceiver.h"
#include "Scaner.h"
#include "TestSupport.h"

namespace {

// The object the scanner listens to: counts the key presses that reach it,
// so the test sees that the filter lets every key through.
class KeyTarget : public QObject
{
public:
    int keyPresses = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            ++keyPresses;
        return QObject::event(e);
    }
};

// A window whose focused input reports an echo mode, as a QML text field
// does (2: password).
class FocusWindow : public QWindow
{
public:
    QObject field;
    QObject* focusObject() const override { return const_cast<QObject*>(&field); }
};

struct Key
{
    int code;
    QString text;
};

Key keyFor(QChar c)
{
    if (c == QLatin1Char('\r'))
        return {Qt::Key_Return, QStringLiteral("\r")};
    if (c == QLatin1Char(' '))
        return {Qt::Key_Space, QStringLiteral(" ")};
    if (c == QChar(0x0436)) // ж
        return {0x0416, QString(c)}; // Qt gives a letter key the code of its capital
    return {c.toUpper().unicode(), QString(c)};
}

} // namespace

class TstScannerWedge : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void keyTiming_data();
    void keyTiming();
    void skippedKeysAreNotAccepted();
    void enterWithoutCharactersIsNoScan();
    void lockedFilterPassesEverything();
    void passwordFieldIsNeverScanned();
    void burstDoesNotSpanALock();

private:
    // Presses the keys of text, gapMs apart (Enter is "\r").
    bool type(const QString& text, int gapMs);
    bool press(const Key& key);

    KeyTarget target;
};

void TstScannerWedge::init()
{
    TestSupport::resetHome();
    target.keyPresses = 0;
}

bool TstScannerWedge::press(const Key& key)
{
    QKeyEvent event(QEvent::KeyPress, key.code, Qt::NoModifier, key.text);
    QCoreApplication::sendEvent(&target, &event);
    QKeyEvent release(QEvent::KeyRelease, key.code, Qt::NoModifier, key.text);
    QCoreApplication::sendEvent(&target, &release);
    return event.isAccepted();
}

bool TstScannerWedge::type(const QString& text, int gapMs)
{
    for (const QChar c : text) {
        if (gapMs > 0)
            QTest::qSleep(gapMs);
        press(keyFor(c));
    }
    return true;
}

void TstScannerWedge::keyTiming_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("13 digits 5 ms apart") << "4810000010017\r" << 5 << QStringList{"goods:4810000010017"};
    QTest::newRow("typed 110 ms apart") << "4810000010017\r" << 110 << QStringList{};
    QTest::newRow("space and Cyrillic left out") << "481 0ж00\r" << 5 << QStringList{"goods:481000"};
    QTest::newRow("two bursts back to back") << "123\r456\r" << 0 << QStringList{"goods:123", "goods:456"};
}

void TstScannerWedge::keyTiming()
{
    QFETCH(QString, keys);
    QFETCH(int, gapMs);
    QFETCH(QStringList, expected);

    Scaner scaner;
    scaner.listenTo(&target);
    ScanReceiver receiver(scaner);
    type(keys, gapMs);
    QCOMPARE(receiver.got, expected);
    QCOMPARE(target.keyPresses, keys.size());
}

void TstScannerWedge::skippedKeysAreNotAccepted()
{
    Scaner scaner;
    scaner.listenTo(&target);
    QVERIFY(press(keyFor(QLatin1Char('1'))));
    QVERIFY(!press(keyFor(QLatin1Char(' '))));
    QVERIFY(!press({Qt::Key_Shift, QString()}));
    QVERIFY(press(keyFor(QLatin1Char('2'))));
}

// Ctrl+Enter pressed quickly (the pay key of the main window): the Ctrl press
// starts a burst with no text, and the Enter closes nothing; likewise an
// Enter right after a scan's Enter.
void TstScannerWedge::enterWithoutCharactersIsNoScan()
{
    Scaner scaner;
    scaner.listenTo(&target);
    ScanReceiver receiver(scaner);
    press({Qt::Key_Control, QString()});
    press(keyFor(QLatin1Char('\r')));
    QCOMPARE(receiver.got, QStringList{});
    type(QStringLiteral("123\r\r"), 0);
    QCOMPARE(receiver.got, QStringList{"goods:123"});
}

void TstScannerWedge::lockedFilterPassesEverything()
{
    Scaner scaner;
    scaner.listenTo(&target);
    ScanReceiver receiver(scaner);
    scaner.setLocked(true);
    // A cashier's password typed as fast as a scanner.
    type(QStringLiteral("4444\r1111\r"), 0);
    QVERIFY(press(keyFor(QLatin1Char(' '))));
    QVERIFY(receiver.got.isEmpty());
    QCOMPARE(target.keyPresses, 11);

    scaner.setLocked(false);
    type(QStringLiteral("777\r"), 0);
    QCOMPARE(receiver.got, QStringList{"goods:777"});
}

void TstScannerWedge::passwordFieldIsNeverScanned()
{
    // A password form that did not lock the scanner: the masked field that
    // has focus keeps its keys out of any scan all the same.
    FocusWindow window;
    window.field.setProperty("echoMode", 2);
    window.show();
    window.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QGuiApplication::focusObject(), &window.field);

    Scaner scaner;
    scaner.listenTo(&target);
    ScanReceiver receiver(scaner);
    type(QStringLiteral("2222\r"), 0);
    QVERIFY(receiver.got.isEmpty());

    window.field.setProperty("echoMode", 0); // an ordinary field
    type(QStringLiteral("2222\r"), 0);
    QCOMPARE(receiver.got, QStringList{"goods:2222"});
}

void TstScannerWedge::burstDoesNotSpanALock()
{
    // Keys before a password entry and an Enter right after it are no scan.
    Scaner scaner;
    scaner.listenTo(&target);
    ScanReceiver receiver(scaner);
    type(QStringLiteral("12"), 0);
    scaner.setLocked(true);
    type(QStringLiteral("34"), 0);
    scaner.setLocked(false);
    type(QStringLiteral("\r"), 0);
    QVERIFY(receiver.got.isEmpty());
}

QTEST_MAIN(TstScannerWedge)
#include "tst_scanner_wedge.moc"
