// The OrvelFront program itself against the stand-ins: a required module that
// fails on a bad section stops the start with its text in the start-error
// form and exit code 1; an optional module that fails is left out and the
// program runs to its main form and ends normally; the MassaK scales' failure
// is shown first as a warning.
#include "AppFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

namespace {

QString programPath()
{
    return QFileInfo(TestSupport::binDir() + QStringLiteral("/OrvelFront")).canonicalFilePath();
}

QString workDir()
{
    return TestSupport::machineDataDir() + QStringLiteral("/.OrvelFront");
}

QString logText(const QString& file)
{
    return QString::fromUtf8(TestSupport::readFile(workDir() + QStringLiteral("/logs/") + file));
}

// Runs the program with configuration until it ends by itself (both the
// start-error form and the main form close once shown); its exit code, -1
// when it did not end in time or crashed.
int run(const QJsonObject& configuration)
{
    QDir(workDir() + QStringLiteral("/logs")).removeRecursively();
    if (!TestSupport::writeFile(workDir() + QStringLiteral("/OrvelFront.conf"), QJsonDocument(configuration).toJson()))
        return -1;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVEL_TEST_AUTOCLOSE_ERROR"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORVEL_TEST_AUTOCLOSE_MAIN"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(TestSupport::testHome());
    process.start(programPath(), {});
    if (!process.waitForStarted(TestSupport::timeoutMs(10000)))
        return -1;
    if (!process.waitForFinished(TestSupport::timeoutMs(40000))) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// A local port that nothing listens on.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

// Where text first stands in the log (-1: missing).
int positionOf(const QString& log, const QString& text)
{
    return int(log.indexOf(text));
}

} // namespace

class TstAppProcess : public QObject
{
    Q_OBJECT

    StandIns standIns;

    // The full configuration without the pole display (its close waits 3 s).
    QJsonObject base() const
    {
        QJsonObject conf = standIns.configuration();
        conf.remove(QStringLiteral("DisplayEscPos"));
        return conf;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(programPath()), "build OrvelFront first");
        TestSupport::resetHome();
        QVERIFY2(standIns.start(), qPrintable(standIns.error()));
    }

    void requiredModuleStopsTheStart_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text"); // the start of the error text
        const QString port = TestSupport::testHome() + QStringLiteral("/no-such-tty");

        QTest::newRow("data store without a server address")
            << "Storage" << QJsonValue(QJsonObject{{"Host", "127.0.0.1"}})
            << "Не заданы параметры подключения к Dalvex!\n Модуль не может быть загружен!";
        QTest::newRow("fiscal section empty")
            << "OrvelPK" << QJsonValue(QJsonObject())
            << "Не заданы настройки программной кассы (раздел \"OrvelPK\" файла конфигурации)";
        QTest::newRow("fiscal service unreachable")
            << "OrvelPK" << QJsonValue(QJsonObject{{"Host", "127.0.0.1"}, {"Port", closedPort()}})
            << "Нет связи с программной кассой";
        QTest::newRow("scanner rules not a list")
            << "Scaner" << QJsonValue(QJsonObject{{"Rules", "99\\d{11}"}}) << "Неверный формат секции Rules";
        QTest::newRow("scanner port missing") << "Scaner" << QJsonValue(QJsonObject{{"Port", port}})
                                              << "Ошибка открытия COM порта сканера штрихкодов " + port;
        // Every module was created; the connection to the data store fails.
        QTest::newRow("data store unreachable")
            << "Storage" << QJsonValue(QJsonObject{{"Server", QStringLiteral("127.0.0.1:%1").arg(closedPort())}})
            << "Не удается установить соединение с кассовым сервером.\nОшибка: ";
    }

    void requiredModuleStopsTheStart()
    {
        QFETCH(QString, section);
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);

        QJsonObject conf = base();
        conf.insert(section, value);
        QCOMPARE(run(conf), 1);

        const QString error = logText(QStringLiteral("error.log"));
        QVERIFY2(error.contains(QStringLiteral("] CoreApp.init show error ") + text), qPrintable(error));
        QVERIFY(error.contains(QStringLiteral("] Prepare to abort app...")));
        const QString debug = logText(QStringLiteral("debug.log"));
        QVERIFY(debug.contains(QStringLiteral("registerContext soErrorText")));
        // Nothing published, nothing started, the main form never loaded.
        QVERIFY(!debug.contains(QStringLiteral("registerContext plgAuth")));
        QVERIFY(!debug.contains(QStringLiteral("QAPPLICATION")));
        QVERIFY(!debug.contains(QStringLiteral("----done----")));
    }

    // An optional module that fails is left out silently and the rest runs.
    void optionalModuleIsLeftOut_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("name");
        const QString nowhere = TestSupport::testHome() + QStringLiteral("/nowhere");
        QTest::newRow("bank terminal") << "PosTerminalEBridge" << QJsonValue(QJsonObject{{"EBridgeLib", nowhere}})
                                       << "plgPosTerminal";
        QTest::newRow("QR payment") << "OrvelZarnLib" << QJsonValue(QJsonObject{{"LibPath", nowhere}}) << "plgZarn";
        QTest::newRow("pole display") << "DisplayEscPos"
                                      << QJsonValue(QJsonObject{{"Port", nowhere}, {"Baudrate", 9600}}) << "plgDisplay";
        QTest::newRow("Mertech scales") << "ScalesMT" << QJsonValue(QJsonObject{{"Port", nowhere}, {"Baudrate", 9600}})
                                        << "plgScales";
    }

    void optionalModuleIsLeftOut()
    {
        QFETCH(QString, section);
        QFETCH(QJsonValue, value);
        QFETCH(QString, name);

        QJsonObject conf = base();
        conf.insert(section, value);
        if (section == QLatin1String("ScalesMT"))
            conf.remove(QStringLiteral("ScalesMK"));
        QCOMPARE(run(conf), 0);

        const QString debug = logText(QStringLiteral("debug.log"));
        QVERIFY2(!debug.contains(QStringLiteral("registerContext ") + name + QLatin1Char('\n')), qPrintable(name));
        QVERIFY(debug.contains(QStringLiteral("registerContext plgScaner\n")));
        QVERIFY(debug.contains(QStringLiteral("registerContext modelPredCheck\n")));
        // No warning: the start-error form never appeared.
        QVERIFY(!debug.contains(QStringLiteral("registerContext soErrorText")));
        // The main form ran, the modules were stopped, the data store last.
        QVERIFY(debug.contains(QStringLiteral("QAPPLICATION")));
        QVERIFY(debug.contains(QStringLiteral("----done----")));
        QVERIFY(!logText(QStringLiteral("error.log")).contains(QStringLiteral("CoreApp.init show error")));
    }

    // The MassaK scales' failure: the warning form first, then the main form
    // without scales.
    void scalesWarningThenMainForm()
    {
        QJsonObject conf = base();
        const QString port = TestSupport::testHome() + QStringLiteral("/no-scales");
        conf.insert(QStringLiteral("ScalesMK"), QJsonObject{{"Port", port}, {"Baudrate", 9600}});
        QCOMPARE(run(conf), 0);

        const QString debug = logText(QStringLiteral("debug.log"));
        const int warning = positionOf(debug, QStringLiteral("registerContext soErrorText"));
        const int plugins = positionOf(debug, QStringLiteral("registerContext plgAuth"));
        QVERIFY(warning >= 0);
        QVERIFY(plugins > warning);
        QVERIFY(!debug.contains(QStringLiteral("registerContext plgScales")));
        QVERIFY(debug.contains(QStringLiteral("QAPPLICATION")));
        const QString error = logText(QStringLiteral("error.log"));
        QVERIFY(!error.contains(QStringLiteral("CoreApp.init show error")));
        QVERIFY(!error.contains(QStringLiteral("Prepare to abort app")));
    }

    // A start with every stand-in: every module published, the main form
    // shown and closed, the modules stopped in their order with the data
    // store last.
    void everyModuleRuns()
    {
        QCOMPARE(run(standIns.configuration()), 0);
        const QString debug = logText(QStringLiteral("debug.log"));
        const QStringList names =
            QStringLiteral("plgAuth plgDiscount plgGoodsSearch plgAddGoods plgScales plgDisplay "
                           "plgPosTerminal plgZarn plgScaner soInformation modelUsers fm modelCheck "
                           "modelSalesGroupList modelSalesHotList modelPredCheck modelCustomerDisplay")
                .split(QLatin1Char(' '));
        for (const QString& name : names)
            QVERIFY2(debug.contains(QStringLiteral("registerContext %1\n").arg(name)), qPrintable(name));
        QVERIFY(!debug.contains(QStringLiteral("registerContext soErrorText")));
        QVERIFY(debug.contains(QStringLiteral("QAPPLICATION")));
        // Every name was published before the main form was loaded.
        QVERIFY(debug.lastIndexOf(QStringLiteral("registerContext ")) < debug.indexOf(QStringLiteral("QAPPLICATION")));
        // The main form found every name it uses.
        QVERIFY2(!debug.contains(QStringLiteral(" is not defined")), qPrintable(debug));
        // The modules close in their order, the data-store link last.
        QStringList closed;
        for (const QString& line : debug.split(QLatin1Char('\n'))) {
            if (line.endsWith(QStringLiteral(" onClose")) || line.endsWith(QStringLiteral(" OnClose")))
                closed << line.section(QLatin1Char(']'), 2).trimmed().section(QLatin1Char(' '), 0, 0);
        }
        QCOMPARE(closed.join(QLatin1Char(' ')),
                 QStringLiteral("PL_SEARCH PLGSCANER ORVEL_PK DISP_E_P SCALESMK POS_EBRD PL_ADDGOOD MDL_AUTH STORAGE"));
        QVERIFY(debug.indexOf(QStringLiteral("----done----")) > debug.lastIndexOf(QStringLiteral(" onClose")));
    }
};

QTEST_GUILESS_MAIN(TstAppProcess)
#include "tst_app_process.moc"
