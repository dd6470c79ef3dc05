// The stand-in fixture itself, with small shell scripts playing the
// stand-ins: which announcement lines make a start, and how the journal is
// found, read and filtered.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>

#include <signal.h>

#include "TestSupport.h"

using TestSupport::EmulatorProcess;

namespace {

// An executable script in the test's home that ignores its arguments, runs
// `body`, then waits to be stopped.
QString script(const QString& name, const QString& body)
{
    // The folder must already exist, which initTestCase sees to. A second script of the same name
    // would take the same path, so callers pick distinct names.
    const QString path = TestSupport::testHome() + QLatin1Char('/') + name;
    TestSupport::writeFile(path, ("#!/bin/sh\n" + body + "\nexec sleep 30\n").toUtf8());
    // The kernel starts a "#!" file only with the execute bit set, and the shell then has to read
    // it. The call replaces the whole permission set, so all three bits are named.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// True when the file opened and took all the bytes. Leaving the function closes the file and
// flushes it, so a reader finds the bytes afterwards.
bool append(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write(bytes) == bytes.size();
}

// Turns entries into short texts such as "request:1", so one comparison checks both content and
// order. N has to be a JSON string: toString() gives an empty text for a number or a missing key,
// and an empty object becomes ":".
QStringList events(const QList<QJsonObject>& entries)
{
    QStringList out;
    for (const QJsonObject& e : entries)
        out << e.value("Event").toString() + QLatin1Char(':') + e.value("N").toString();
    return out;
}

// The argument that makes this program the test process of
// standInsEndWithTheTestProcess.
const char kDieWithAStandIn[] = "--die-with-stand-in";

// Whether the process is running (a zombie waiting to be reaped has ended).
bool isRunning(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return false;
    const QByteArray stat = TestSupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) != "Z";
}

} // namespace

class TstSupportFixture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::resetHome(); }

    // In the rows with started false, port and ptyPath are fillers that announcements() does not
    // compare.
    void announcements_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("listen");
        QTest::addColumn<bool>("pty");
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("ptyPath");

        QTest::newRow("port") << "echo 'listening on 40001'" << true << false << true << 40001 << "";
        QTest::newRow("pty only") << "echo 'pty /dev/pts/77'" << false << true << true << 0 << "/dev/pts/77";
        QTest::newRow("pty then port") << "echo 'pty /dev/pts/5'; echo 'listening on 40002'" << true << true << true
                                       << 40002 << "/dev/pts/5";
        QTest::newRow("port then pty") << "echo 'listening on 40003'; echo 'pty /dev/pts/6'" << true << true << true
                                       << 40003 << "/dev/pts/6";
        // The pty line is accepted and its path reported although the test never called withPty().
        QTest::newRow("pty taken unasked")
            << "echo 'pty /dev/pts/7'; echo 'listening on 40004'" << true << false << true << 40004 << "/dev/pts/7";
        // The port is still awaited when the second pty line arrives, and a repeated announcement
        // makes the start fail.
        QTest::newRow("second pty line") << "echo 'pty /dev/pts/7'; echo 'pty /dev/pts/8'" << true << true << false << 0
                                         << "";
        // The script prints nothing, so the start has to succeed without reading a line.
        QTest::newRow("nothing awaited") << "true" << false << false << true << 0 << "";
        // A valid announcement follows, but the unknown line before it already spoils the start.
        QTest::newRow("other line first")
            << "echo hello; echo 'listening on 40001'" << true << false << false << 0 << "";
        QTest::newRow("port zero") << "echo 'listening on 0'" << true << false << false << 0 << "";
        QTest::newRow("port not a number") << "echo 'listening on x'" << true << false << false << 0 << "";
        QTest::newRow("pty without a path") << "echo 'pty '" << false << true << false << 0 << "";
        QTest::newRow("port but no pty") << "echo 'listening on 40001'" << true << true << false << 0 << "";
        QTest::newRow("exits before announcing") << "exit 3" << true << false << false << 0 << "";
    }
    void announcements()
    {
        QFETCH(QString, body);
        QFETCH(bool, listen);
        QFETCH(bool, pty);
        QFETCH(bool, started);
        QFETCH(int, port);
        QFETCH(QString, ptyPath);

        // The row's name makes a file of its own: "pty then port" gives standin-pty-then-port.sh.
        // The warning expected below is matched by the same "standin-" prefix.
        EmulatorProcess p(script(QStringLiteral("standin-%1.sh").arg(QTest::currentDataTag()).replace(' ', '-'), body));
        // A port is awaited by default, so the switch is for turning it off, while a pty has to be
        // asked for. Both must be set before start().
        if (!listen)
            p.withoutListen();
        if (pty)
            p.withPty();
        // Must be registered before start() prints the warning. Qt Test also fails the row if the
        // warning never comes, so this checks that a failed start is reported.
        if (!started)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("standin-")));
        // "port but no pty" waits for its time-out: keep it short.
        QCOMPARE(p.start(300), started);
        // A failed start must leave no process running and an error text, a good one the reverse.
        QCOMPARE(p.isRunning(), started);
        QCOMPARE(p.startError().isEmpty(), started);
        if (started) {
            QCOMPARE(int(p.port()), port);
            QCOMPARE(p.ptyPath(), ptyPath);
        }
        // Also reached after a failed start, where there is nothing left to stop.
        p.stop();
        QVERIFY(!p.isRunning());
    }

    // A fresh journal per start, in the test's home, named after the program
    // (the second one of a program gets a number); reads skip a line still
    // being written and everything before forgetJournal().
    void journal()
    {
        const QString program = script(QStringLiteral("journal-standin"), QStringLiteral("echo 'listening on 40010'"));
        const QString expected = TestSupport::testHome() + QStringLiteral("/journal-standin.jsonl");
        // Old content at the path the journal will get; the empty journal after start() shows that
        // it was dropped.
        QVERIFY(TestSupport::writeFile(expected, "{\"Event\":\"stale\"}\n"));

        EmulatorProcess p(program);
        p.withJournal();
        QVERIFY2(p.start(), qPrintable(p.startError()));
        QCOMPARE(p.journalPath(), expected);
        QVERIFY(p.journal().isEmpty());

        // Three whole entries, one line that is not JSON, and a last line lacking both its closing
        // brace and its newline. Reads must give the first three and pass over the rest.
        QVERIFY(append(expected, R"({"Event":"request","N":"1","Request":{"Action":"find","Type":"Goods"}})"
                                 "\n"
                                 R"({"Event":"reply","N":"2","Reply":{"Status":"OK"}})"
                                 "\n"
                                 R"({"Event":"request","N":"3","Request":{"Action":"save","Type":"Goods"}})"
                                 "\n"
                                 "not json\n"
                                 R"({"Event":"request","N":"4")"));
        QCOMPARE(events(p.journal()), (QStringList{"request:1", "reply:2", "request:3"}));
        QCOMPARE(events(p.journal("request")), (QStringList{"request:1", "request:3"}));
        // A nested object matches on the keys it names: entry 3 also has a Type, which the filter
        // leaves out.
        QCOMPARE(events(p.journal("request", {{"Request", QJsonObject{{"Action", "save"}}}})),
                 QStringList{"request:3"});
        // An empty event name lets entries of every kind through, leaving the choice to the
        // fields.
        QCOMPARE(events(p.journal(QString(), {{"N", "2"}})), QStringList{"reply:2"});
        QVERIFY(p.journal("request", {{"Request", "find"}}).isEmpty()); // an object is not a text
        QVERIFY(!p.journalHas("reply", {{"Reply", QJsonObject{{"Status", "ERR"}}}}));
        QCOMPARE(events(p.journalWhere("request", [](const QJsonObject& e) { return e.value("N") != "1"; })),
                 QStringList{"request:3"});

        // The unfinished line counts once it is complete; forgetJournal keeps it.
        p.forgetJournal();
        QVERIFY(p.journal().isEmpty());
        // Completes entry 4 while the wait below is running. The timer can fire only if
        // waitForJournal() keeps the event loop going.
        QTimer::singleShot(50, [&] { append(expected, "}\n"); });
        QCOMPARE(events({p.waitForJournal("request", {{"N", "4"}})}), QStringList{"request:4"});
        QVERIFY(p.waitForJournal("request", {{"N", "5"}}, 50).isEmpty());

        EmulatorProcess second(program);
        second.withJournal();
        QVERIFY(second.start());
        QCOMPARE(second.journalPath(), TestSupport::testHome() + QStringLiteral("/journal-standin-2.jsonl"));
        EmulatorProcess named(program);
        named.withJournal(QStringLiteral("mine.jsonl"));
        QVERIFY(named.start());
        QCOMPARE(named.journalPath(), TestSupport::testHome() + QStringLiteral("/mine.jsonl"));
    }

    // A stand-in steered through standard input: one JSON line out, its
    // answer line back, the event loop and the caller's poll running while
    // the answer is awaited.
    void standardInput()
    {
        // Answers one line at a time by placing the raw line after "Got": {"N":1} comes back as
        // {"Got":{"N":1}}. A line containing "slow" is answered after 0.2 s, and one containing
        // "bad" gets a text that is not JSON.
        const QString program =
            script(QStringLiteral("stdin-standin"),
                   QStringLiteral("echo 'pty /dev/pts/9'\n"
                                  "while read -r l; do\n"
                                  "  case \"$l\" in *slow*) sleep 0.2;; esac\n"
                                  "  case \"$l\" in *bad*) echo nonsense;; *) echo \"{\\\"Got\\\":$l}\";; esac\n"
                                  "done"));
        EmulatorProcess p(program);
        p.withPty().withoutListen();
        QVERIFY2(p.start(), qPrintable(p.startError()));
        QCOMPARE(p.ptyPath(), QStringLiteral("/dev/pts/9"));

        QCOMPARE(p.command({{"N", 1}}), (QJsonObject{{"Got", QJsonObject{{"N", 1}}}}));
        int polls = 0;
        bool timerRan = false;
        // Due after 50 ms, well inside the 200 ms the answer takes, so it has run by then only if
        // command() lets the event loop work.
        QTimer::singleShot(50, [&] { timerRan = true; });
        QCOMPARE(p.command({{"Text", "slow"}}, [&] { ++polls; }),
                 (QJsonObject{{"Got", QJsonObject{{"Text", "slow"}}}}));
        QVERIFY(polls > 0);
        QVERIFY(timerRan);

        // writeLine() sends the bytes as they are, so a bare 7 comes back as {"Got":7}, and
        // readLine() hands the line over without its newline.
        QVERIFY(p.writeLine("7"));
        QCOMPARE(p.readLine(), QByteArray(R"({"Got":7})"));
        QVERIFY(p.readLine(50).isNull()); // nothing more was printed
        QVERIFY(p.command({{"Text", "bad"}}).isEmpty()); // an answer that is not JSON
        // Gives up after 50 ms while the script still sleeps. The answer is not lost but arrives
        // as the next line; the read below takes it, or a later command would get it as its own
        // answer.
        QVERIFY(p.command({{"Text", "slow"}}, {}, 50).isEmpty()); // the answer is late
        QCOMPARE(p.readLine(), QByteArray(R"({"Got":{"Text":"slow"}})"));

        p.stop();
        QVERIFY(!p.writeLine("8"));
        QVERIFY(p.command({{"N", 2}}).isEmpty());
    }

    // A test that dies (a crash, its time-out) leaves no stand-in behind:
    // the stand-ins of the fixture end with the test process.
    void standInsEndWithTheTestProcess()
    {
        const QString pidFile = TestSupport::testHome() + QStringLiteral("/stand-in.pid");
        QFile::remove(pidFile);
        const QString standIn = script(QStringLiteral("orphan.sh"),
                                       QStringLiteral("echo $$ > '%1'; echo 'listening on 40009'").arg(pidFile));
        QProcess test;
        test.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kDieWithAStandIn), standIn});
        QVERIFY(test.waitForFinished(TestSupport::timeoutMs(10000)));
        QCOMPARE(test.exitStatus(), QProcess::CrashExit);
        bool ok = false;
        const qint64 pid = TestSupport::readFile(pidFile).trimmed().toLongLong(&ok);
        QVERIFY2(ok && pid > 0, "the stand-in did not start");
        QTRY_VERIFY_WITH_TIMEOUT(!isRunning(pid), TestSupport::timeoutMs(5000));
    }

    // The first run checks that the exit code and the two output streams are kept apart, the
    // second that a limit of 100 ms ends the wait for a 30 s sleep.
    void runTool()
    {
        const TestSupport::ToolRun ok = TestSupport::runTool(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 4")});
        QVERIFY(ok.finished);
        QCOMPARE(ok.exitCode, 4);
        QCOMPARE(ok.output, QByteArray("out\n"));
        QCOMPARE(ok.errorOutput, QByteArray("err\n"));

        const TestSupport::ToolRun hung =
            TestSupport::runTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 30")}, 100);
        QVERIFY(!hung.finished);
    }
};

// The test process of standInsEndWithTheTestProcess: starts the stand-in
// script given and dies at once, without stopping it (a test that crashed or
// was killed by its time-out).
int dieWithAStandIn(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    EmulatorProcess standIn(QString::fromLocal8Bit(argv[2]));
    if (!standIn.start())
        return 2;
    ::raise(SIGKILL);
    return 3;
}

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], kDieWithAStandIn) == 0)
        return dieWithAStandIn(argc, argv);
    QCoreApplication app(argc, argv);
    TstSupportFixture test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_support_fixture.moc"
