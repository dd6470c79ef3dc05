/*
 * Checks the logging library by writing messages and reading the resulting files back from disk.
 * Most tests call startLogging(), which gives them an emptied work folder and sets up debug.log,
 * info.log and error.log there. Messages go in through the log functions or plain Qt calls, and
 * the tests then look at which files got them, how the lines are built and how old files are
 * rotated. The logger instance, message handler and filter are shared by the whole process, so the
 * order of set-up steps matters. The remaining tests cover the small text helpers for numbers and
 * thread names.
 */
#include "OrvelLogger.h"
#include "TestSupport.h"
#include "orveldebug.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// A line of the main program's log files, whole: time, level letter, thread.
const QRegularExpression kLineRe(
    QStringLiteral("^\\d{2}-\\d{2}-\\d{4} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} \\[([DIWEF])\\] \\[0x[0-9a-f]+\\] (.*)$"));

QString logsOf(const QString& workDir, const QString& file)
{
    return QDir(workDir).filePath(QStringLiteral("logs/") + file);
}

// Decodes as UTF-8, so the expected texts can be compared as QString.
QString readText(const QString& path)
{
    return QString::fromUtf8(TestSupport::readFile(path));
}

QByteArray bytesOfSize(qint64 size, char fill)
{
    return QByteArray(int(size), fill);
}

} // namespace

class TstLogger : public QObject
{
    Q_OBJECT

private:
    // A fresh work folder with the three log files set up in it.
    QString startLogging(const QString& name)
    {
        const QString work = TestSupport::testHome() + QLatin1Char('/') + name + QLatin1Char('/');
        // The rows of one data-driven test use the same folder name, so the folder is emptied
        // first. Otherwise lines from an earlier row would spoil checks such as the single line
        // expected in routing().
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        initLogging(work);
        return work;
    }

private slots:
    void initTestCase()
    {
        TestSupport::resetHome();
        // Needed once for the whole run: messages from plain qWarning() or qCritical() calls reach
        // the log files only through Qt's message handler.
        installDebugMessagesHandler();
    }

    // The files are nested by severity: debug.log takes all four levels, info.log starts at info
    // and error.log at warning. The numeric values of QtMsgType do not follow severity (QtInfoMsg
    // is the largest), so the table spells out each file instead of comparing numbers.
    void routing_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("inDebug");
        QTest::addColumn<bool>("inInfo");
        QTest::addColumn<bool>("inError");
        QTest::addColumn<QString>("letter");
        QTest::newRow("debug") << int(QtDebugMsg) << true << false << false << "D";
        QTest::newRow("info") << int(QtInfoMsg) << true << true << false << "I";
        QTest::newRow("warning") << int(QtWarningMsg) << true << true << true << "W";
        QTest::newRow("critical") << int(QtCriticalMsg) << true << true << true << "E";
    }

    void routing()
    {
        QFETCH(int, level);
        QFETCH(bool, inDebug);
        QFETCH(bool, inInfo);
        QFETCH(bool, inError);
        QFETCH(QString, letter);

        const QString work = startLogging(QStringLiteral("routing"));
        const QString marker = QStringLiteral("routing marker %1").arg(level);
        QObject object;
        switch (level) {
        case QtDebugMsg:
            logDebug(QStringLiteral("route"), &object, marker);
            break;
        case QtInfoMsg:
            logInfo(QStringLiteral("route"), &object, marker);
            break;
        case QtWarningMsg:
            logWarning(QStringLiteral("route"), &object, marker);
            break;
        default:
            logCritical(QStringLiteral("route"), &object, marker);
            break;
        }

        // The files are read straight after the log call, with no flush or wait, so a line must be
        // readable in the file by the time the call returns.
        QCOMPARE(readText(logsOf(work, "debug.log")).contains(marker), inDebug);
        QCOMPARE(readText(logsOf(work, "info.log")).contains(marker), inInfo);
        QCOMPARE(readText(logsOf(work, "error.log")).contains(marker), inError);

        // The line is whole and in the main program's format.
        const QStringList lines = readText(logsOf(work, "debug.log")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The folder was emptied for this row and one message was logged, so a second line would
        // mean a duplicate or stray output.
        QCOMPARE(lines.size(), 1);
        const QRegularExpressionMatch m = kLineRe.match(lines.first());
        QVERIFY2(m.hasMatch(), qPrintable(lines.first()));
        QCOMPARE(m.captured(1), letter);
        // Group 2 is what follows the time, level and thread fields. It must equal formatLogLine()
        // for the same tag, object and message, so the object's address is checked too.
        QCOMPARE(m.captured(2), formatLogLine(QStringLiteral("route"), &object, marker));
    }

    void plainQtMessagesAndFilter()
    {
        const QString work = startLogging(QStringLiteral("filter"));
        // The filter has to work on both ways in: the logWarning() call and the direct qCritical()
        // call below.
        installDebugMessagesFilter({QStringLiteral("noisy-fragment-42")});
        qWarning("plain Qt warning");
        logWarning(QStringLiteral("T"), nullptr, QStringLiteral("before noisy-fragment-42 after"));
        qCritical("critical with noisy-fragment-42 inside");

        // Warnings and criticals belong in all three files, so a missing fragment is the work of
        // the filter and not of a level threshold.
        for (const char* file : {"debug.log", "info.log", "error.log"}) {
            const QString text = readText(logsOf(work, file));
            QVERIFY2(text.contains(QStringLiteral("plain Qt warning")), file);
            QVERIFY2(!text.contains(QStringLiteral("noisy-fragment-42")), file);
        }
        QVERIFY(isFilteredMessage(QStringLiteral("xx noisy-fragment-42")));
        // Matching is by substring and depends on letter case.
        QVERIFY(!isFilteredMessage(QStringLiteral("NOISY-FRAGMENT-42")));
    }

    void levelChangesAtRunTime()
    {
        const QString work = startLogging(QStringLiteral("levels"));
        OrvelLog::FileAppender* debugAppender = nullptr;
        // The appender is found by the end of its file name; if several matched, the last one in
        // the list would be used.
        for (OrvelLog::FileAppender* a : OrvelLog::Logger::instance().appenders()) {
            if (a->fileName().endsWith(QStringLiteral("debug.log")))
                debugAppender = a;
        }
        QVERIFY(debugAppender);

        debugAppender->setDetailsLevel(OrvelLog::Level::Warning);
        logInfo(QStringLiteral("T"), nullptr, QStringLiteral("info while raised"));
        logWarning(QStringLiteral("T"), nullptr, QStringLiteral("warning while raised"));
        // Lowering the level again must take effect at once, without setting up logging anew.
        debugAppender->setDetailsLevel(OrvelLog::Level::Debug);
        logDebug(QStringLiteral("T"), nullptr, QStringLiteral("debug after lowering"));

        const QString text = readText(logsOf(work, "debug.log"));
        QVERIFY(!text.contains(QStringLiteral("info while raised")));
        QVERIFY(text.contains(QStringLiteral("warning while raised")));
        QVERIFY(text.contains(QStringLiteral("debug after lowering")));
        // The threshold belongs to one appender: raising it for debug.log leaves info.log
        // receiving info messages.
        QVERIFY(readText(logsOf(work, "info.log")).contains(QStringLiteral("info while raised")));
    }

    // The tag field is ten characters wide, upper case, padded with spaces or cut: "SettingsMgr"
    // has eleven letters and becomes "SETTINGSMG".
    void formatLine_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("withObject");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("tagField");

        QTest::newRow("short tag padded") << "COREAPP" << false << "Init - done."
                                          << "COREAPP   ";
        QTest::newRow("lower case raised") << "SettingsMgr" << true << "x"
                                           << "SETTINGSMG";
        QTest::newRow("exactly ten") << "ModelCheck" << false << "m"
                                     << "MODELCHECK";
        QTest::newRow("long tag cut") << "VeryLongTagName" << true << "m"
                                      << "VERYLONGTA";
        QTest::newRow("empty tag") << "" << false << "m"
                                   << "          ";
        // The message must come through untouched. If it were put in before a later QString::arg()
        // call, its %1 would be taken for a placeholder.
        QTest::newRow("placeholders kept") << "T" << false << "%1 %2 %%3"
                                           << "T         ";
    }

    void formatLine()
    {
        QFETCH(QString, tag);
        QFETCH(bool, withObject);
        QFETCH(QString, message);
        QFETCH(QString, tagField);

        QObject object;
        const QString line = formatLogLine(tag, withObject ? &object : nullptr, message);
        // The address is hexadecimal, right-justified to eight characters. rightJustified() does
        // not cut here, so a longer 64-bit address widens the field. Without an object the field
        // is eight spaces.
        const QString objectField = withObject
                                        ? QString::number(quintptr(&object), 16).rightJustified(8, QLatin1Char(' '))
                                        : QString(8, QLatin1Char(' '));
        QCOMPARE(line, tagField + QLatin1Char(' ') + objectField + QLatin1Char(' ') + message);
        // The 13 spaces are three of tag padding, a separator, the blank object field of eight and
        // another separator.
        if (!withObject && tag == QLatin1String("COREAPP"))
            QCOMPARE(line, QStringLiteral("COREAPP") + QString(13, QLatin1Char(' ')) + QStringLiteral("Init - done."));
    }

    // Rotation happens in initLogging() and starts at exactly 2000000 bytes, so the rows sit on
    // both sides of that limit. At most five old generations are kept.
    void rotation_data()
    {
        QTest::addColumn<qint64>("size"); // -1: no debug.log at all
        QTest::addColumn<int>("generations"); // debug.log.1 .. .N present before
        QTest::addColumn<bool>("rotated");

        QTest::newRow("missing file") << qint64(-1) << 0 << false;
        QTest::newRow("1999999 bytes kept") << qint64(1999999) << 2 << false;
        QTest::newRow("2000000 bytes rotated") << qint64(2000000) << 0 << true;
        QTest::newRow("rotated with three older") << qint64(2500000) << 3 << true;
        QTest::newRow("rotated with five older") << qint64(2000000) << 5 << true;
    }

    void rotation()
    {
        QFETCH(qint64, size);
        QFETCH(int, generations);
        QFETCH(bool, rotated);

        // Earlier rows left their appenders in the folder under test; move
        // logging elsewhere first so that nothing writes there meanwhile.
        startLogging(QStringLiteral("rotation-elsewhere"));
        const QString work = TestSupport::testHome() + QStringLiteral("/rotation/");
        QDir(work).removeRecursively();
        const QString base = logsOf(work, "debug.log");
        if (size >= 0)
            QVERIFY(TestSupport::writeFile(base, bytesOfSize(size, 'm')));
        // Each old file holds its original number, so its contents show where it was moved to.
        for (int n = 1; n <= generations; ++n)
            QVERIFY(TestSupport::writeFile(base + QLatin1Char('.') + QString::number(n),
                                           QByteArray("generation ") + QByteArray::number(n)));
        // info.log is just below the limit and must stay where it is.
        QVERIFY(TestSupport::writeFile(logsOf(work, "info.log"), bytesOfSize(1999999, 'i')));

        // This is the call under test; everything above only prepares the folder it finds.
        initLogging(work);

        const auto gen = [&base](int n) { return base + QLatin1Char('.') + QString::number(n); };
        QVERIFY(!QFile::exists(gen(6)));
        QVERIFY(!QFile::exists(logsOf(work, "info.log.1")));
        QCOMPARE(QFileInfo(logsOf(work, "info.log")).size(), qint64(1999999));

        if (!rotated) {
            // Below the limit nothing moves. The unchanged size also shows that setting up logging
            // writes no line of its own, and a missing debug.log is not created by the set-up.
            QCOMPARE(QFileInfo(base).exists(), size >= 0);
            if (size >= 0)
                QCOMPARE(QFileInfo(base).size(), size);
            for (int n = 1; n <= 5; ++n)
                QCOMPARE(QFile::exists(gen(n)), n <= generations);
            return;
        }

        // The full log itself becomes generation 1, recognised by its size.
        QCOMPARE(QFileInfo(gen(1)).size(), size);
        // Only four older files can move up, because the fifth place is the last. With five
        // present, 1 to 4 become 2 to 5 and the old fifth is dropped; with three, places 2 to 4
        // are filled and 5 stays absent.
        const int expectedOlder = qMin(generations, 4);
        for (int n = 2; n <= 5; ++n) {
            if (n - 1 <= expectedOlder)
                QCOMPARE(TestSupport::readFile(gen(n)), QByteArray("generation ") + QByteArray::number(n - 1));
            else
                QVERIFY(!QFile::exists(gen(n)));
        }

        // A new debug.log is started.
        logDebug(QStringLiteral("ROT"), nullptr, QStringLiteral("first line after rotation"));
        const QStringList lines = readText(base).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith(QStringLiteral("first line after rotation")));
    }

    void twoThreadsWriteWholeLines()
    {
        const QString work = startLogging(QStringLiteral("threads"));
        const int perThread = 4000;
        const QString padding(120, QLatin1Char('x'));

        // The inner lambda copies its values because it runs in another thread after writer() has
        // returned, when a reference to the parameter t would dangle.
        auto writer = [&](int t) {
            return QThread::create([t, perThread, padding] {
                for (int i = 0; i < perThread; ++i)
                    logInfo(QStringLiteral("THREAD"), nullptr,
                            QStringLiteral("t%1 n%2 %3 end").arg(t).arg(i).arg(padding));
            });
        };
        // QThread::create() hands the thread to the caller, so the pointers own them. Both are
        // waited for before the file is read and before they are destroyed.
        std::unique_ptr<QThread> a(writer(1));
        std::unique_ptr<QThread> b(writer(2));
        a->start();
        b->start();
        QVERIFY(a->wait(30000));
        QVERIFY(b->wait(30000));

        const QStringList lines = readText(logsOf(work, "info.log")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2 * perThread);
        // The 14 spaces are four of padding after THREAD, a separator, eight for the absent object
        // and a separator. Anchors at both ends make the match fail if two lines are mixed.
        const QRegularExpression bodyRe(QStringLiteral("^THREAD {14}t([12]) n(\\d+) x{120} end$"));
        QSet<QString> seen;
        QSet<QString> threadIds;
        const QRegularExpression idRe(QStringLiteral("\\[(0x[0-9a-f]+)\\]"));
        for (const QString& line : lines) {
            const QRegularExpressionMatch m = kLineRe.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            const QRegularExpressionMatch body = bodyRe.match(m.captured(2));
            QVERIFY2(body.hasMatch(), qPrintable(line));
            // The key joins thread and message number, for example "1:0". With 8000 lines and 8000
            // distinct keys, none was lost or written twice.
            seen.insert(body.captured(1) + QLatin1Char(':') + body.captured(2));
            threadIds.insert(idRe.match(line).captured(1));
        }
        QCOMPARE(seen.size(), 2 * perThread);
        // The main thread logs nothing here, so exactly the two writers' ids appear.
        QCOMPARE(threadIds.size(), 2);
    }

    void ownFormatAndAppenders()
    {
        // Another program sets up its own appender with its own format.
        const QString path = TestSupport::testHome() + QStringLiteral("/own/updater.log");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        auto* appender = new OrvelLog::FileAppender(path);
        // The expected line shows each part: the level as a lower-case word, a capitalised word
        // and one letter, the time in the pattern given in the second braces, and %% as a single
        // percent sign. The line break comes from the format itself.
        appender->setFormat(QStringLiteral("%{type}|%{Type}|%{typeOne}|%{time}{yyyy}|100%% %{message}\n"));
        appender->setDetailsLevel(OrvelLog::Level::Info);
        OrvelLog::Logger::instance().registerAppender(appender);
        qDebug("dropped by level");
        qWarning("kept");
        OrvelLog::Logger::instance().removeAppender(appender);
        qWarning("after removal");

        const QString year = QString::number(QDate::currentDate().year());
        // The whole file is compared, so it also proves that the debug message was dropped by the
        // level and that nothing arrived after removeAppender().
        QCOMPARE(readText(path), QStringLiteral("warning|Warning|w|%1|100% kept\n").arg(year));
    }

    void numberTexts()
    {
        QCOMPARE(doubleToText1(12.5), QStringLiteral("12.5"));
        QCOMPARE(doubleToText2(12.5), QStringLiteral("12.50"));
        QCOMPARE(doubleToText3(12.5), QStringLiteral("12.500"));
        // The number of decimals is fixed, and large values get neither an exponent nor a
        // thousands separator.
        QCOMPARE(doubleToText2(1234567.891), QStringLiteral("1234567.89"));
        QCOMPARE(doubleToText2(-0.5), QStringLiteral("-0.50"));
    }

    void threadNames()
    {
        // A made-up handle is enough, since it serves only as a lookup key. Unregistered, it is
        // shown as hexadecimal right-justified to eight characters.
        const Qt::HANDLE id = Qt::HANDLE(quintptr(0xabc));
        QCOMPARE(threadName(id), QStringLiteral("     abc"));
        registerThreadName(id, QStringLiteral("pos"));
        QCOMPARE(threadName(id), QStringLiteral("POS     "));
        // Registering the same handle again replaces the name. Names are upper case and padded to
        // eight characters on the right, but a longer one is kept whole.
        registerThreadName(id, QStringLiteral("worker-thread"));
        QCOMPARE(threadName(id), QStringLiteral("WORKER-THREAD"));
    }
};

// The guiless main creates only a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TstLogger)
#include "tst_logger.moc"
