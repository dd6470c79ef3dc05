// Runs the OrvelFront program itself: the configuration mode on fixture
// files and the start-up error path.
#include "OrvelVersion.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {

// The canonical path has symbolic links resolved, and tests compare it with the path the program
// writes about itself. It is empty when the file does not exist, which initTestCase() turns into a
// clear failure.
QString programPath()
{
    return QFileInfo(TestSupport::binDir() + QStringLiteral("/OrvelFront")).canonicalFilePath();
}

QString fixture(const QString& name)
{
    return TestSupport::sourceDir() + QStringLiteral("/tests/spine/fixtures/orvelpos/") + name;
}

QString posConf()
{
    return TestSupport::machineDataDir() + QStringLiteral("/.OrvelPOS/OrvelPOS.conf");
}

QString workDir()
{
    return TestSupport::machineDataDir() + QStringLiteral("/.OrvelFront");
}

QString logText(const QString& file)
{
    return QString::fromUtf8(TestSupport::readFile(workDir() + QStringLiteral("/logs/") + file));
}

// Runs the program to its end; returns its exit code (-1 when it did not end
// in time or crashed).
int run(const QStringList& args, QByteArray* errorOutput = nullptr)
{
    QProcess process;
    // The child starts from a copy of this process's environment and gets two additions, so it
    // needs no display and nobody has to close the error form.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The start-error form closes itself once shown.
    env.insert(QStringLiteral("ORVEL_TEST_AUTOCLOSE_ERROR"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(TestSupport::testHome());
    process.start(programPath(), args);
    if (!process.waitForStarted(10000))
        return -1;
    if (!process.waitForFinished(30000)) {
        // After kill() the process is waited for again, so that the QProcess object is not
        // destroyed while its child is still running.
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    // Filled once the process has ended, even after a crash; the early returns above leave the
    // caller's array untouched.
    if (errorOutput)
        *errorOutput = process.readAllStandardError();
    // An exit code means nothing after a crash, so it is replaced by -1, which no test here
    // expects.
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

} // namespace

class TstProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(programPath()), "build OrvelFront first");
        // configureMode() puts this path into the expected file as it stands, while the program
        // doubles backslashes when writing. A path containing one would never match.
        QVERIFY(!programPath().contains(QLatin1Char('\\')));
    }

    void init() { TestSupport::resetHome(); }

    // Each name selects a pair of fixtures, name.in and name.out. The "basic" pair is used twice
    // to show that arguments after the first do not change the result.
    void configureMode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("extraArgs");
        QTest::newRow("basic") << "basic" << QStringList();
        QTest::newRow("every occurrence") << "every_occurrence" << QStringList();
        QTest::newRow("nested name taken") << "nested_name" << QStringList();
        QTest::newRow("further arguments ignored") << "basic" << QStringList{"--other", "Application"};
        QTest::newRow("empty value") << "empty_value" << QStringList();
        QTest::newRow("no Application") << "no_application" << QStringList();
        QTest::newRow("no Name") << "no_name" << QStringList();
        QTest::newRow("no closing quote") << "no_closing_quote" << QStringList();
    }

    void configureMode()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, extraArgs);

        const QByteArray input = TestSupport::readFile(fixture(name + QStringLiteral(".in")));
        QByteArray expected = TestSupport::readFile(fixture(name + QStringLiteral(".out")));
        // Guards against a missing or empty fixture, with which the comparison below would prove
        // nothing.
        QVERIFY(!input.isEmpty());
        QVERIFY(!expected.isEmpty());
        // The program's location differs between machines, so the fixture holds a marker for it. A
        // fixture without the marker is left as it is.
        expected.replace("@PROGRAM@", programPath().toUtf8());
        QVERIFY(TestSupport::writeFile(posConf(), input));

        QCOMPARE(run(QStringList{"configure_orvelpos"} + extraArgs), 0);
        QCOMPARE(TestSupport::readFile(posConf()), expected);
        // Nothing of the program's own: no work folder, no logs.
        QVERIFY(!QFileInfo::exists(workDir()));
        // Written in place of the old file, no temporary left behind.
        QCOMPARE(QDir(QFileInfo(posConf()).absolutePath()).entryList(QDir::Files).size(), 1);
    }

    void configureModeWithoutFile()
    {
        // A missing service file is not an error in this mode: the exit code is still 0, and no
        // file is created in its place.
        QCOMPARE(run({QStringLiteral("configure_orvelpos")}), 0);
        QVERIFY(!QFileInfo::exists(posConf()));
        QVERIFY(!QFileInfo::exists(workDir()));
    }

    // The %1 in each text stands for the configuration path. The broken file's text stops after
    // the path's line, so whatever detail follows is not checked.
    void startupError_data()
    {
        QTest::addColumn<QString>("kind"); // "missing", "file"
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("no configuration file")
            << "missing" << QByteArray() << QStringLiteral("Файл конфигурации\n%1\nне найден");
        QTest::newRow("broken configuration")
            << "file" << QByteArray("{") << QStringLiteral("Ошибка разбора файла\n%1\n");
    }

    void startupError()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, errorStart);

        // The installation provides the work folder; the logs folder is the
        // program's own.
        QVERIFY(QDir().mkpath(workDir()));
        const QString conf = workDir() + QStringLiteral("/OrvelFront.conf");
        if (kind == QLatin1String("file"))
            QVERIFY(TestSupport::writeFile(conf, content));

        QByteArray stderrText;
        // Exit code 1 marks a failed start, which also tells it apart from the configuration
        // mode's 0.
        QCOMPARE(run({}, &stderrText), 1);

        const QString info = logText(QStringLiteral("info.log"));
        // The spaces are the rest of the padded tag field and the blank object field. The final
        // line break makes each banner text run to the end of its line.
        const QString banner = QStringLiteral("COREAPP             %1\n");
        QVERIFY2(info.contains(banner.arg(QString(78, QLatin1Char('-')))), qPrintable(info));
        QVERIFY(info.contains(banner.arg(QStringLiteral("Application started from ") + programPath())));
        QVERIFY(info.contains(banner.arg(QStringLiteral("OrvelFront " ORVEL_VERSION " 2026-10-19"))));
        // This message must be absent, because the start stops at the configuration error.
        QVERIFY(!info.contains(QStringLiteral("Init - done.")));

        const QString error = logText(QStringLiteral("error.log"));
        const QString text = errorStart.arg(conf);
        // The bracket closes the thread field, so the text must come right after the line's
        // prefix. The error is expected twice: once as a plain message and once, below, in the
        // tagged format.
        QVERIFY2(error.contains(QStringLiteral("] CoreApp.init show error ") + text), qPrintable(error));
        QVERIFY(error.contains(QStringLiteral("] COREAPP             ") + text));
        QVERIFY(error.contains(QStringLiteral("] Prepare to abort app...\n")));
        // Only the error form was shown: the main form never loaded.
        const QString debug = logText(QStringLiteral("debug.log"));
        QVERIFY(debug.contains(QStringLiteral("registerContext soErrorText")));
        QVERIFY(!debug.contains(QStringLiteral("QAPPLICATION")));
    }

    // The configuration mode needs the exact word, letter case included, as the first argument.
    void otherFirstArgumentRunsNormally_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("other letter case") << QStringList{"Configure_orvelpos"};
        QTest::newRow("second argument") << QStringList{"-x", "configure_orvelpos"};
    }

    void otherFirstArgumentRunsNormally()
    {
        QFETCH(QStringList, args);
        const QByteArray input = TestSupport::readFile(fixture(QStringLiteral("basic.in")));
        QVERIFY(TestSupport::writeFile(posConf(), input));
        QVERIFY(QDir().mkpath(workDir()));

        // A normal run without configuration: the start-error path.
        QCOMPARE(run(args), 1);
        QCOMPARE(TestSupport::readFile(posConf()), input);
        QVERIFY(logText(QStringLiteral("error.log")).contains(QStringLiteral("Prepare to abort app...")));
    }
};

// This process only starts the program and reads files, so it needs no GUI application object of
// its own.
QTEST_GUILESS_MAIN(TstProcess)
#include "tst_process.moc"
