// The application controller's own steps and the configuration mode's
// rewrite, in process.
#include "CoreApplication.h"
#include "OrvelPosConfig.h"
#include "OrvelVersion.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

// QtTest runs init() before each test function and each data row, so a configuration file written
// by one row is reset before the next one starts.
class TstController : public QObject
{
    Q_OBJECT

private:
    static QString posConf() { return TestSupport::machineDataDir() + QStringLiteral("/.OrvelPOS/OrvelPOS.conf"); }

private slots:
    void init() { TestSupport::resetHome(); }

    void applicationIdentity()
    {
        CoreApplication core(qApp);
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("OrvelFront"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(ORVEL_VERSION));
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("mirv_by"));
        QVERIFY(!QCoreApplication::organizationDomain().isEmpty());
        QVERIFY(core.error().isEmpty());
    }

    // One more second of event processing: what the modules left pending is
    // handled, and the wait ends by itself.
    void waitShutdownProcessesOneSecond()
    {
        CoreApplication core(qApp);
        bool pendingHandled = false;
        // The timer is due at 200 ms, well inside the one-second wait, and it can fire only if
        // waitShutdown() runs the event loop. A plain sleep would leave the flag false.
        QTimer::singleShot(200, qApp, [&pendingHandled] { pendingHandled = true; });
        QElapsedTimer elapsed;
        elapsed.start();
        core.waitShutdown();
        QVERIFY(pendingHandled);
        // The lower bound leaves 10 ms for timer inaccuracy, and the upper one gives a loaded
        // machine room while still catching a wait that does not end by itself.
        QVERIFY2(elapsed.elapsed() >= 990 && elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
    }

    // The path that is written in, as the service's file must hold it.
    void configureOrvelPosPath_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("expected");
        // The C++ literals add their own escaping: the path argument is D:\Shop\OrvelFront.exe,
        // and the expected file holds two backslashes for each of those, as a JSON string needs.
        QTest::newRow("windows path, backslashes doubled")
            << QByteArray("{\"Application\": {\"Name\": \"C:\\\\Old\\\\OrvelFront.exe\"}}")
            << QStringLiteral("D:\\Shop\\OrvelFront.exe")
            << QByteArray("{\"Application\": {\"Name\": \"D:\\\\Shop\\\\OrvelFront.exe\"}}");
        QTest::newRow("non-ASCII path as UTF-8")
            << QByteArray("{\"Application\": {\"Name\": \"old\"}}") << QStringLiteral("/opt/Касса/OrvelFront")
            << QStringLiteral("{\"Application\": {\"Name\": \"/opt/Касса/OrvelFront\"}}").toUtf8();
        QTest::newRow("Application at the very start is not found")
            << QByteArray("Application {\"Name\": \"old\"}") << QStringLiteral("/new")
            << QByteArray("Application {\"Name\": \"old\"}");
    }
    void configureOrvelPosPath()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, path);
        QFETCH(QByteArray, expected);
        QVERIFY(TestSupport::writeFile(posConf(), input));
        configureOrvelPos(path);
        // The comparison is byte for byte, so a change in spacing, encoding or the text around the
        // value fails as well.
        QCOMPARE(TestSupport::readFile(posConf()), expected);
    }
};

QTEST_MAIN(TstController)
#include "tst_controller.moc"
