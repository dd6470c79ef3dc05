/*
 * Exercises StateobjectInformation directly, without the form test harness the neighbouring suites
 * use. The settings tests are table driven: a _data slot lists JSON sections with the expected
 * answer, and the slot of the same name builds a fresh object for each row. The popup tests load a
 * real QML window through loadScene, open its query form with openQuery, and then call
 * waitPopupClosed, which blocks the test function. Whatever is to end that wait therefore has to
 * be scheduled on a timer beforehand.
 */
#include "AppIdentity.h"
#include "LogCapture.h"
#include "Storage.h"
#include "StateobjectInformation.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// The application information object: the "Application" settings it reads,
// its identity answers and the popup wait.
class TstStateobjectInformation : public QObject
{
    Q_OBJECT

private:
    // A window holding the real text query form, for the popup wait.
    struct Scene
    {
        // The engine owns the loaded window and the form inside it, so both raw pointers below are
        // valid only while this Scene lives.
        QQmlApplicationEngine engine;
        QQuickWindow* window = nullptr;
        QObject* query = nullptr;
    };

    // Incremented before use, so the first scene is named tst_scene_1.qml and each later load in
    // the run gets a URL of its own.
    static inline int sceneCount = 0;

    static bool loadScene(Scene& scene)
    {
        // The QML comes from memory; the URL only names the document. The alias on the window
        // makes the form, otherwise known only by its id, readable from C++ as a property.
        scene.engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                                "import QtQuick.Window\n"
                                                "import \"qrc:/content/forms\"\n"
                                                "Window {\n"
                                                "  width: 1024; height: 768; visible: true\n"
                                                "  property alias query: query\n"
                                                "  FmQuery { id: query; title: \"Запрос\" }\n"
                                                "}\n"),
                              QUrl(QStringLiteral("file:///tst_scene_%1.qml").arg(++sceneCount)));
        if (scene.engine.rootObjects().isEmpty())
            return false;
        scene.window = qobject_cast<QQuickWindow*>(scene.engine.rootObjects().first());
        if (!scene.window)
            return false;
        scene.query = scene.window->property("query").value<QObject*>();
        // Waits for exposure because the tests open a popup in this window and send it key
        // presses.
        return scene.query != nullptr && QTest::qWaitForWindowExposed(scene.window);
    }

    // Calling open() is not enough, since "opened" turns true only once the popup has finished
    // opening; the result is false if that takes over 3 seconds.
    static bool openQuery(Scene& scene)
    {
        QMetaObject::invokeMethod(scene.query, "open");
        return QTest::qWaitFor([&] { return scene.query->property("opened").toBool(); }, 3000);
    }

private slots:
    void initTestCase() { TestSupport::resetHome(); }

    void fontSize_data()
    {
        QTest::addColumn<QJsonObject>("section");
        QTest::addColumn<int>("fontSize");
        QTest::newRow("missing") << QJsonObject() << 12;
        QTest::newRow("whole number") << QJsonObject{{"FontSize", 16}} << 16;
        // Text is not converted: "14" gives the default 12, not 14.
        QTest::newRow("text") << QJsonObject{{"FontSize", "14"}} << 12;
        QTest::newRow("fraction") << QJsonObject{{"FontSize", 14.5}} << 12;
        QTest::newRow("boolean") << QJsonObject{{"FontSize", true}} << 12;
        // 1e12 is a whole number but exceeds the 32-bit int maximum of 2147483647, so the default
        // applies.
        QTest::newRow("too large for int") << QJsonObject{{"FontSize", 1e12}} << 12;
        // The lower bound is inclusive: 6 is kept, while 5 in the next row falls back to 12 and is
        // not raised to 6.
        QTest::newRow("smallest usable") << QJsonObject{{"FontSize", 6}} << 6;
        QTest::newRow("too small") << QJsonObject{{"FontSize", 5}} << 12;
        QTest::newRow("zero") << QJsonObject{{"FontSize", 0}} << 12;
        QTest::newRow("negative") << QJsonObject{{"FontSize", -4}} << 12;
    }

    void fontSize()
    {
        QFETCH(QJsonObject, section);
        QFETCH(int, fontSize);
        // Created before the object under test, so lines logged during construction are captured
        // too.
        LogCapture log;
        StateobjectInformation info(section, nullptr);
        QCOMPARE(info.getAppFontSize(), fontSize);
        QVERIFY2(log.contains(QStringLiteral("App font size: %1").arg(fontSize)), qPrintable(log.lines().join('\n')));
    }

    void fullScreen_data()
    {
        QTest::addColumn<QJsonObject>("section");
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("missing") << QJsonObject() << false;
        QTest::newRow("true") << QJsonObject{{"FullScreen", true}} << true;
        QTest::newRow("false") << QJsonObject{{"FullScreen", false}} << false;
        // Only a JSON boolean turns full screen on; the text "true" and the number 1 both count as
        // false.
        QTest::newRow("text true") << QJsonObject{{"FullScreen", "true"}} << false;
        QTest::newRow("number 1") << QJsonObject{{"FullScreen", 1}} << false;
    }

    void fullScreen()
    {
        QFETCH(QJsonObject, section);
        QFETCH(bool, fullScreen);
        StateobjectInformation info(section, nullptr);
        QCOMPARE(info.isFullscreen(), fullScreen);
    }

    void identity()
    {
        StateobjectInformation info(QJsonObject(), nullptr);
        QCOMPARE(info.getAppName(), QStringLiteral("OrvelFront"));
        QCOMPARE(info.getAppVersion(), QString::fromLatin1(ORVEL_VERSION));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(info.getAppVersion()).hasMatch());
        // Application name, build date and company name are compared with literals, so a change to
        // them must be repeated here; version and domain are compared with the program's
        // constants.
        QCOMPARE(info.getBuildDate(), QStringLiteral("2026-10-19"));
        QCOMPARE(info.getCompanyName(), QStringLiteral("mirv_by"));
        QCOMPARE(info.getCompanyDomain(), QString::fromLatin1(AppIdentity::OrganizationDomain));
    }

    // Covers both a null storage pointer and a storage object that never connected; each must
    // answer false.
    void networkStateWithoutConnection()
    {
        StateobjectInformation none(QJsonObject(), nullptr);
        QVERIFY(!none.getNetworkState());
        Storage storage; // configured nowhere, never connected
        StateobjectInformation unconnected(QJsonObject(), &storage);
        QVERIFY(!unconnected.getNetworkState());
    }

    void waitOnNullPopup()
    {
        StateobjectInformation info(QJsonObject(), nullptr);
        // Has to precede the call; the test also fails if the announced warning never arrives.
        QTest::ignoreMessage(QtWarningMsg, "waitPopupClosed: popupObject is null");
        info.waitPopupClosed(nullptr);
    }

    void waitOnClosedPopupReturnsAtOnce()
    {
        Scene scene;
        QVERIFY(loadScene(scene));
        StateobjectInformation info(QJsonObject(), nullptr);
        bool timerRan = false;
        QTimer zero; // dies with the test, so it never fires after it
        zero.setSingleShot(true);
        connect(&zero, &QTimer::timeout, [&] { timerRan = true; });
        // A zero timer fires on the first pass of an event loop, so it reveals whether the wait
        // started one.
        zero.start(0);
        info.waitPopupClosed(scene.query);
        // No event loop ran: the zero timer is still pending.
        QVERIFY(!timerRan);
        QVERIFY(!scene.query->property("opened").toBool());
    }

    void waitOnOpenPopup_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << QStringLiteral("ok");
        QTest::newRow("cancel") << QStringLiteral("cancel");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("close()") << QStringLiteral("close");
    }

    void waitOnOpenPopup()
    {
        QFETCH(QString, how);
        Scene scene;
        QVERIFY(loadScene(scene));
        QVERIFY(openQuery(scene));
        StateobjectInformation info(QJsonObject(), nullptr);

        QSignalSpy closed(scene.query, SIGNAL(closed()));
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        // About 15 ticks fit into the 150 ms before the popup is closed; the check below asks for
        // only 5, leaving room for a slow machine.
        ticker.start(10);
        QTimer action;
        action.setSingleShot(true);
        connect(&action, &QTimer::timeout, [&] {
            if (how == QLatin1String("ok"))
                QMetaObject::invokeMethod(scene.query, "fnOk");
            else if (how == QLatin1String("cancel"))
                QMetaObject::invokeMethod(scene.query, "fnCancel");
            else if (how == QLatin1String("escape"))
                QTest::keyClick(scene.window, Qt::Key_Escape);
            else
                QMetaObject::invokeMethod(scene.query, "close");
        });
        // Coarse timers may fire up to 5% early, here at about 142 ms, hence the lower bound of
        // 140 ms below.
        action.start(150);

        QElapsedTimer elapsed;
        elapsed.start();
        info.waitPopupClosed(scene.query);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!scene.query->property("opened").toBool());
        QVERIFY(elapsed.elapsed() >= 140);
        // Timers kept running during the wait.
        QVERIFY(ticks >= 5);
    }

    void waitEndsWhenPopupIsDestroyed()
    {
        Scene scene;
        QVERIFY(loadScene(scene));
        QVERIFY(openQuery(scene));
        StateobjectInformation info(QJsonObject(), nullptr);
        // The wait must end although nobody closes the popup. After this runs scene.query dangles,
        // so nothing below may read it.
        QTimer::singleShot(50, scene.query, [&] { delete scene.query; });
        info.waitPopupClosed(scene.query);
        QTRY_VERIFY(!scene.engine.rootObjects().isEmpty());
    }

    void waitOnObjectWithoutClosedSignal()
    {
        QObject plain;
        // Makes the object look like an open popup, so the wait gets past its check for a closed
        // one and reaches the missing signal. It must then return, as nothing could ever end the
        // wait.
        plain.setProperty("opened", true);
        StateobjectInformation info(QJsonObject(), nullptr);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no closed\\(\\) signal")));
        // Qt itself warns about the failed connection, in addition to the object's own message.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("QObject::connect")));
        info.waitPopupClosed(&plain);
    }
};

// Supplies main() with the application object that windows need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstStateobjectInformation)
#include "tst_stateobject_information.moc"
