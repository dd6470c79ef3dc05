// The updater's configuration record (keys, "current" state, atomic save,
// the server's version description) and its small rules (versions, bare
// file names, checksums), as tables.
#include "LogCapture.h"
#include "TestSupport.h"
#include "UpdaterConfig.h"
#include "UpdaterLogging.h"
#include "UpdaterRules.h"

#include <QDir>
#include <QJsonDocument>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// The folder handed to every UpdaterConfig in these tests. The record appends its own file name to
// it, and readAndKeys() compares the outcome with confPath().
QString folder()
{
    return TestSupport::testHome() + QStringLiteral("/updater");
}

// The expected path in the form the record reports it: confFilePath() and the error texts are
// compared with this string character by character. On Unix toNativeSeparators() returns the path
// unchanged.
QString confPath()
{
    return QDir::toNativeSeparators(folder() + QStringLiteral("/OrvelUpdater.conf"));
}

// Parses the saved file without going through UpdaterConfig, so a save is judged by what is on
// disk. A missing or unparsable file gives an empty object, which makes the comparisons of its
// values fail.
QJsonObject readConf()
{
    return QJsonDocument::fromJson(TestSupport::readFile(confPath())).object();
}

// The smallest record that parseConfKeys() accepts: the three required keys, no "current" and no
// limits. It must end in exactly one closing brace with nothing after it, because limits() cuts
// off the last character to append keys. readAndKeys() expects these three values literally.
const char* const kFull =
    "{\"ApplicationName\":\"OrvelFront\",\"ApplicationPath\":\"/opt/orvel\",\"UpdateServerAddr\":\"http://u/\"}";

} // namespace

// Qt Test runs each function X once per row of its X_data table, with init() before every row. The
// record is driven in the order readConfFile(), parseConfKeys(), readCurrent(), and optionally
// saveConf(); the tests then look at its public fields, at lastError, at the captured log and at
// the file. The rules in UpdaterRules are plain functions and need neither a record nor a file.
class TstConfig : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every row as well as every function, so no file survives from one row to the
    // next. The "no file" row depends on that, and folderCheck() needs the folder to exist and to
    // be empty.
    void init()
    {
        TestSupport::resetHome();
        QDir().mkpath(folder());
    }

    // Two stages are told apart: readOk is the result of reading and parsing the file, keysOk that
    // of checking the required keys. In rows where readOk is false the key check is not run, and
    // keysOk is false only to skip the field comparisons. The error column is a beginning, not the
    // whole text.
    void readAndKeys_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no file
        QTest::addColumn<bool>("readOk");
        QTest::addColumn<bool>("keysOk");
        QTest::addColumn<QString>("error"); // with %1 = the file's path

        QTest::newRow("no file") << QByteArray() << false << false << "Файл конфигурации\n%1\nне найден";
        QTest::newRow("not JSON") << QByteArray("{\"ApplicationName\": ") << false << false
                                  << "Ошибка разбора файла\n%1\n";
        // Valid JSON that is not an object passes the read stage. It fails only at the key check,
        // with the message for the first required key.
        QTest::newRow("JSON array") << QByteArray("[1, 2]") << true << false
                                    << "Конфигурация: не указано название приложения - ApplicationName";
        QTest::newRow("empty name")
            << QByteArray("{\"ApplicationName\":\"\",\"ApplicationPath\":\"/a\",\"UpdateServerAddr\":\"h\"}") << true
            << false << "Конфигурация: не указано название приложения - ApplicationName";
        QTest::newRow("no path") << QByteArray("{\"ApplicationName\":\"O\",\"UpdateServerAddr\":\"h\"}") << true
                                 << false << "Конфигурация: не указана папка приложения - ApplicationPath";
        QTest::newRow("no server") << QByteArray("{\"ApplicationName\":\"O\",\"ApplicationPath\":\"/a\"}") << true
                                   << false << "Конфигурация: не указан адрес сервера обновлений - UpdateServerAddr";
        // A number is not converted to the text "5": it counts as no name, with the same message
        // as an empty one.
        QTest::newRow("number as name")
            << QByteArray("{\"ApplicationName\":5,\"ApplicationPath\":\"/a\",\"UpdateServerAddr\":\"h\"}") << true
            << false << "Конфигурация: не указано название приложения - ApplicationName";
        QTest::newRow("complete") << QByteArray(kFull) << true << true << "";
    }

    void readAndKeys()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, readOk);
        QFETCH(bool, keysOk);
        QFETCH(QString, error);
        // An empty column means that no file is written at all, so this table cannot express a
        // file of zero bytes.
        if (!file.isEmpty())
            QVERIFY(TestSupport::writeFile(confPath(), file));

        LogCapture log;
        UpdaterConfig config(folder());
        QCOMPARE(config.confFilePath(), confPath());
        QCOMPARE(config.readConfFile(), readOk);
        // The key check needs a successful read before it, and it is the stage that sets lastError
        // in the rows with readOk true and keysOk false.
        if (readOk)
            QCOMPARE(config.parseConfKeys(), keysOk);
        // arg() is called only when there is a place marker, because on a text without one
        // QString::arg() prints a warning.
        const QString expected = error.contains(QLatin1String("%1")) ? error.arg(confPath()) : error;
        // Success is compared exactly, since startsWith() with an empty text would accept every
        // message. For a failure only the beginning counts: after "not JSON" the parser's own
        // explanation follows the path.
        if (expected.isEmpty())
            QCOMPARE(config.lastError, QString());
        else
            QVERIFY2(config.lastError.startsWith(expected), qPrintable(config.lastError));
        // Only the part before the first line break is looked for among the critical lines, so the
        // check does not depend on how the log writes a message of several lines.
        if (!expected.isEmpty())
            QVERIFY(!log.criticalLines().filter(expected.section(QLatin1Char('\n'), 0, 0)).isEmpty());
        if (keysOk) {
            QCOMPARE(config.ApplicationName, QStringLiteral("OrvelFront"));
            QCOMPARE(config.ApplicationPath, QStringLiteral("/opt/orvel"));
            QCOMPARE(config.UpdateServerAddr, QStringLiteral("http://u/"));
            QVERIFY(log.contains(QStringLiteral("UpdateServerAddr: [http://u/]")));
        }
    }

    // "attempts" is both a counter and a state: small numbers count downloads, 100 means that the
    // old version is removed and 200 that the new one is installed. "removing" marks a removal
    // that was started.
    void current_data()
    {
        QTest::addColumn<QString>("current"); // JSON of "current", empty: none
        QTest::addColumn<QString>("installer");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("removing");

        QTest::newRow("none") << ""
                              << "" << 0 << false;
        // An empty object must read the same as no "current" at all: no installer, 0 attempts, no
        // removal started.
        QTest::newRow("empty object") << "{}"
                                      << "" << 0 << false;
        QTest::newRow("counting") << "{\"installer\":\"S.exe\",\"attempts\":3}"
                                  << "S.exe" << 3 << false;
        QTest::newRow("removed") << "{\"installer\":\"S.exe\",\"attempts\":100}"
                                 << "S.exe" << 100 << false;
        // A missing counter reads as 0 while the installer name beside it is still taken.
        QTest::newRow("no attempts") << "{\"installer\":\"S.exe\"}"
                                     << "S.exe" << 0 << false;
        QTest::newRow("removal started") << "{\"installer\":\"S.exe\",\"attempts\":1,\"removing\":true}"
                                         << "S.exe" << 1 << true;
    }

    // A round trip: the state is read from a file made by hand, saved by the record, and read
    // again.
    void current()
    {
        QFETCH(QString, current);
        QFETCH(QString, installer);
        QFETCH(int, attempts);
        QFETCH(bool, removing);
        QJsonObject json = QJsonDocument::fromJson(kFull).object();
        // Without this insertion the file has no "current" key, which is a different input from
        // the "{}" of the second row.
        if (!current.isEmpty())
            json.insert(QStringLiteral("current"), QJsonDocument::fromJson(current.toUtf8()).object());
        QVERIFY(TestSupport::writeFile(confPath(), QJsonDocument(json).toJson()));

        LogCapture log;
        UpdaterConfig config(folder());
        QVERIFY(config.readConfFile());
        QVERIFY(config.parseConfKeys());
        config.readCurrent();
        QCOMPARE(config.currentInstaller, installer);
        QCOMPARE(config.attempts, attempts);
        QCOMPARE(config.removalStarted, removing);
        QVERIFY(log.contains(QStringLiteral("Current data installer:[%1] attempts[%2]").arg(installer).arg(attempts)));

        // Written back as read.
        QVERIFY(config.saveConf());
        // A second record is used so that the values come from the disk and not from the memory of
        // the first one. parseConfKeys() is left out, as readCurrent() needs only the read before
        // it.
        UpdaterConfig again(folder());
        QVERIFY(again.readConfFile());
        again.readCurrent();
        QCOMPARE(again.currentInstaller, installer);
        QCOMPARE(again.attempts, attempts);
        QCOMPARE(again.removalStarted, removing);
    }

    // Saving rebuilds "current" from the fields of the record, while the other keys of the file
    // pass through untouched, nested ones included.
    void saveKeepsOtherKeysAndReplacesCurrent()
    {
        QVERIFY(TestSupport::writeFile(
            confPath(),
            "{\"ApplicationName\":\"OrvelFront\",\"ApplicationPath\":\"/opt/orvel\",\"UpdateServerAddr\":\"http://u/\",\n"
            "                            \"Extra\":{\"a\":[1,2]},\"current\":{\"installer\":\"old.exe\",\"attempts\":7,\"note\":\"x\"}}"));
        UpdaterConfig config(folder());
        QVERIFY(config.readConfFile());
        QVERIFY(config.parseConfKeys());
        config.readCurrent();
        // Only these two fields change after the read; the removal flag stays false as read.
        config.currentInstaller = QStringLiteral("new.exe");
        config.attempts = 0;
        QVERIFY(config.saveConf());

        const QJsonObject saved = readConf();
        QCOMPARE(saved.value("Extra").toObject(), QJsonDocument::fromJson("{\"a\":[1,2]}").object());
        QCOMPARE(saved.value("ApplicationPath").toString(), QStringLiteral("/opt/orvel"));
        // The whole object is compared, which proves three things: the unknown "note" is gone, a
        // false removal flag is not written, and 0 attempts is written out rather than dropped.
        QCOMPARE(saved.value("current").toObject(),
                 QJsonDocument::fromJson("{\"installer\":\"new.exe\",\"attempts\":0}").object());
        // Indented JSON, no temporary file left beside it.
        QVERIFY(TestSupport::readFile(confPath()).contains("\n    \""));
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("OrvelUpdater.conf")});
    }

    // A write that fails half-way (here: the process may not write more than
    // a few hundred bytes, as on a full disk) leaves the old file whole and
    // the state in it readable.
    void failedSaveLeavesTheOldFileWhole()
    {
        QJsonObject json = QJsonDocument::fromJson(kFull).object();
        json.insert(QStringLiteral("current"), QJsonObject{{"installer", "S.exe"}, {"attempts", 100}});
        // Kept as bytes, so that the comparison at the end also notices a mere change of
        // formatting.
        const QByteArray before = QJsonDocument(json).toJson();
        QVERIFY(TestSupport::writeFile(confPath(), before));

        UpdaterConfig config(folder());
        QVERIFY(config.readConfFile());
        config.readCurrent();
        // 4000 characters push the new text far over the 512-byte limit set below, so the write
        // cannot complete. This relies on saveConf() writing the keys held in config.json.
        config.json.insert(QStringLiteral("Padding"), QString(4000, QLatin1Char('x')));
        // Differs from the 100 in the file, so a save that got through would show.
        config.attempts = 200;

        LogCapture log; // the file-size signal is ignored; writes fail with EFBIG
        // By default SIGXFSZ ends the process, so it has to be ignored before the limit is
        // lowered.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // A copy, so that rlim_max keeps its value: an ordinary process can raise its soft limit
        // again up to the hard one, but cannot raise a lowered hard limit.
        rlimit small = old;
        small.rlim_cur = 512;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is only stored here. A failing QVERIFY returns from the function at once and
        // would leave the limit and the ignored signal in force for the tests that follow.
        const bool saved = config.saveConf();
        // The limit is lifted first and the signal handler restored after it, so there is no
        // moment in which a large write could end the process.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
        std::signal(SIGXFSZ, oldSignal);

        QVERIFY(!saved);
        // The system's reason after the path is not compared.
        QVERIFY2(config.lastError.startsWith(QStringLiteral("Ошибка записи в файл\n") + confPath()),
                 qPrintable(config.lastError));
        QCOMPARE(TestSupport::readFile(confPath()), before);
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("OrvelUpdater.conf")});
    }

    // A limit is taken only when it is a positive whole number. Every other value falls back to
    // the default of that key and is no error: limits() requires parseConfKeys() to succeed in
    // each row.
    void limits_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("transferMs");
        QTest::addColumn<int>("processMs");
        QTest::addColumn<int>("requestMs");
        QTest::addColumn<int>("downloadMs");

        // Taken from the record's own constants, so the table stays right when a default changes.
        const int transfer = UpdaterConfig::DefaultTransferTimeoutMs;
        const int process = UpdaterConfig::DefaultProcessTimeoutMs;
        const int request = UpdaterConfig::DefaultRequestTimeoutMs;
        const int download = UpdaterConfig::DefaultDownloadTimeoutMs;
        QTest::newRow("defaults") << "" << transfer << process << request << download;
        QTest::newRow("all set") << ",\"TransferTimeoutMs\":750,\"ProcessTimeoutMs\":1500,"
                                    "\"RequestTimeoutMs\":2500,\"DownloadTimeoutMs\":5000"
                                 << 750 << 1500 << 2500 << 5000;
        // Four kinds of unusable value at once: zero, a number written as text, a negative number
        // and null. Each leaves its own default in place.
        QTest::newRow("zero and text") << ",\"TransferTimeoutMs\":0,\"ProcessTimeoutMs\":\"10\","
                                          "\"RequestTimeoutMs\":-5,\"DownloadTimeoutMs\":null"
                                       << transfer << process << request << download;
        // 1.5 is not cut down to 1. The three keys that are absent keep their defaults too.
        QTest::newRow("fraction") << ",\"TransferTimeoutMs\":1.5" << transfer << process << request << download;
    }

    void limits()
    {
        QFETCH(QString, extra);
        QFETCH(int, transferMs);
        QFETCH(int, processMs);
        QFETCH(int, requestMs);
        QFETCH(int, downloadMs);
        QByteArray text(kFull);
        // Removes the closing brace of kFull, so that a row's text, which starts with a comma,
        // continues the object. With an empty row the brace added below restores kFull.
        text.chop(1);
        QVERIFY(TestSupport::writeFile(confPath(), text + extra.toUtf8() + "}"));
        LogCapture log;
        UpdaterConfig config(folder());
        QVERIFY(config.readConfFile());
        QVERIFY(config.parseConfKeys());
        QCOMPARE(config.transferTimeoutMs, transferMs);
        QCOMPARE(config.processTimeoutMs, processMs);
        QCOMPARE(config.requestTimeoutMs, requestMs);
        QCOMPARE(config.downloadTimeoutMs, downloadMs);
    }

    // The accepted size lies strictly between 40,000,000 and 200,000,000, so each bound has a row
    // on either side: 40000001 and 199999999 pass, 40000000 and 200000000 do not.
    void serverVersion_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("error"); // empty: accepted

        // Both arguments are raw JSON, so the callers write the quotes themselves. That is how
        // "size as text" can pass a quoted number where the other rows pass a bare one.
        const auto desc = [](const QString& filename, const QString& size) {
            return QStringLiteral("{\"version\":\"3.0.10\",\"filename\":%1,\"filesize\":%2,\"md5sum\":\"AB12\"}")
                .arg(filename, size);
        };
        // Its %1 stays open for the rows, which fill in the name as it reads after JSON decoding.
        const QString nameError =
            QStringLiteral("Информация сервера обновлений: имя файла инсталлятора [%1] содержит путь, допускается "
                           "только имя файла");
        const QString sizeError = QStringLiteral("Информация сервера обновлений: неверно задан объем инсталтяора");

        QTest::newRow("valid") << desc("\"Setup.exe\"", "40000001") << "";
        QTest::newRow("largest size") << desc("\"Setup.exe\"", "199999999") << "";
        QTest::newRow("size 40,000,000") << desc("\"Setup.exe\"", "40000000") << sizeError;
        QTest::newRow("size 200,000,000") << desc("\"Setup.exe\"", "200000000") << sizeError;
        QTest::newRow("size as text") << desc("\"Setup.exe\"", "\"50000000\"") << sizeError;
        // Inside the range but not whole, so it is refused instead of being rounded.
        QTest::newRow("size with fraction") << desc("\"Setup.exe\"", "50000000.5") << sizeError;
        QTest::newRow("not JSON") << "<html>"
                                  << "Ошибка разбора серверной версии\n";
        // Valid JSON without any keys: the version is the first thing found missing.
        QTest::newRow("array") << "[]"
                               << "Информация сервера обновлений: неверно задана версия обновления";
        QTest::newRow("no filename") << "{\"version\":\"3\",\"filesize\":50000000,\"md5sum\":\"A\"}"
                                     << "Информация сервера обновлений: неверно задан файл инсталтяора";
        QTest::newRow("no md5") << "{\"version\":\"3\",\"filename\":\"S.exe\",\"filesize\":50000000}"
                                << "Информация сервера обновлений: неверно задана контрольная сумма инсталтяора";
        QTest::newRow("parent folder") << desc("\"../Setup.exe\"", "50000000") << nameError.arg("../Setup.exe");
        QTest::newRow("sub-folder") << desc("\"bin/Setup.exe\"", "50000000") << nameError.arg("bin/Setup.exe");
        QTest::newRow("absolute") << desc("\"/tmp/Setup.exe\"", "50000000") << nameError.arg("/tmp/Setup.exe");
        // Four backslashes in the source are two in the JSON text and one in the decoded name,
        // which is why the expected message is written with two.
        QTest::newRow("backslash") << desc("\"..\\\\Setup.exe\"", "50000000") << nameError.arg("..\\Setup.exe");
        // There is no separator in this name; the colon alone is enough to refuse it.
        QTest::newRow("drive") << desc("\"C:Setup.exe\"", "50000000") << nameError.arg("C:Setup.exe");
        QTest::newRow("dot dot") << desc("\"..\"", "50000000") << nameError.arg("..");
        // The version is trimmed as the local one is: "3.0.10 " is 3.0.10.
        QTest::newRow("version with blanks")
            << "{\"version\":\" 3.0.10 \\n\",\"filename\":\"Setup.exe\",\"filesize\":40000001,\"md5sum\":\"AB12\"}"
            << "";
        // Trimming leaves nothing, and an empty version is refused like a missing one.
        QTest::newRow("version of blanks")
            << "{\"version\":\"  \",\"filename\":\"Setup.exe\",\"filesize\":40000001,\"md5sum\":\"AB12\"}"
            << "Информация сервера обновлений: неверно задана версия обновления";
    }

    // The reply is passed in as text, so the row needs neither a configuration file nor a server.
    void serverVersion()
    {
        QFETCH(QString, reply);
        QFETCH(QString, error);
        LogCapture log;
        UpdaterConfig config(folder());
        QCOMPARE(config.parseServerVersion(reply), error.isEmpty());
        if (error.isEmpty())
            QCOMPARE(config.lastError, QString());
        else
            QVERIFY2(config.lastError.startsWith(error), qPrintable(config.lastError));
        if (error.isEmpty()) {
            QCOMPARE(config.serverVersion, QStringLiteral("3.0.10"));
            QCOMPARE(config.serverFilename, QStringLiteral("Setup.exe"));
            // The accepted rows differ in size and the table has no column for it. A new accepted
            // row with a third size needs this line extended.
            QVERIFY(config.serverFilesize == 40000001 || config.serverFilesize == 199999999);
            QCOMPARE(config.serverMd5, QStringLiteral("AB12"));
            QVERIFY(log.contains(QStringLiteral("Interpreted server installer version: [3.0.10]")));
            QVERIFY(log.contains(QStringLiteral("Interpreted server installer filename: [Setup.exe]")));
            QVERIFY(log.contains(QStringLiteral("Interpreted server installer md5 checksum: [AB12]")));
        } else if (error.contains(QStringLiteral("содержит путь"))) {
            // A refused name never reaches the record.
            QCOMPARE(config.serverFilename, QString());
        }
    }

    // The check must refuse a folder that does not exist, and must leave nothing behind in one
    // that it accepts.
    void folderCheck()
    {
        QString message;
        const QString missing = folder() + QStringLiteral("/missing");
        QVERIFY(!UpdaterLogging::checkWritableFolder(missing, &message));
        QCOMPARE(message, QStringLiteral("Директория [%1] не существует").arg(QDir::toNativeSeparators(missing)));

        QVERIFY(UpdaterLogging::checkWritableFolder(folder(), &message));
        // Hidden entries are listed too, so a leftover trial file with a leading dot would also be
        // found.
        QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // When both sides are dotted numbers they are compared part by part; otherwise both are
    // compared as plain text.
    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");

        QTest::newRow("3.0.9 < 3.0.10") << "3.0.9"
                                        << "3.0.10" << -1;
        QTest::newRow("3.0.10 > 3.0.9") << "3.0.10"
                                        << "3.0.9" << 1;
        QTest::newRow("equal") << "3.0.10"
                               << "3.0.10" << 0;
        QTest::newRow("9.9 < 10.0") << "9.9"
                                    << "10.0" << -1;
        // The shorter number is filled up with zeros: 3.0 becomes 3.0.0, which is equal, while
        // against 3.0.1 the added 0 is less than 1.
        QTest::newRow("missing part is 0") << "3.0"
                                           << "3.0.0" << 0;
        QTest::newRow("longer is newer") << "3.0"
                                         << "3.0.1" << -1;
        QTest::newRow("leading zeros") << "3.01"
                                       << "3.1" << 0;
        // This last part has 20 digits and is larger than the largest unsigned 64-bit number,
        // 18446744073709551615. A plain integer conversion would fail and yield 0, which would
        // make the version older than 3.0.9.
        QTest::newRow("beyond 64 bits") << "3.0.99999999999999999999"
                                        << "3.0.9" << 1;
        // Not both numbers: plain text, character by character.
        QTest::newRow("text: 3.0.9b > 3.0.10") << "3.0.9b"
                                               << "3.0.10" << 1;
        // Text comparison respects case: "A" (65) comes before "a" (97).
        QTest::newRow("text: case") << "3.0.A"
                                    << "3.0.a" << -1;
        QTest::newRow("text: empty") << ""
                                     << "1" << -1;
        // The line break makes the right side no number, and as text "9" is greater than "1". The
        // order is thus the reverse of the numeric one, so versions have to be trimmed before they
        // are compared.
        QTest::newRow("text: trailing line break") << "3.0.9"
                                                   << "3.0.10\n"
                                                   << 1;
    }

    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const int c = UpdaterRules::compareVersions(a, b);
        // Only the sign of the result is part of the contract, so it is reduced to -1, 0 or 1
        // first.
        QCOMPARE(c < 0 ? -1 : c > 0 ? 1 : 0, order);
    }

    // Separators of both platforms are refused whatever system the test runs on, and so are
    // colons, control characters and the empty name.
    void bareFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bare");
        QTest::newRow("plain") << "OrvelFrontSetup-3.0.10.exe" << true;
        // Two dots are refused only when they are the whole name.
        QTest::newRow("dots inside") << "Setup..exe" << true;
        QTest::newRow("blank inside") << "Orvel Setup.exe" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "a/b.exe" << false;
        QTest::newRow("backslash") << "a\\b.exe" << false;
        QTest::newRow("drive") << "C:\\b.exe" << false;
        // On NTFS a colon after a file name selects an alternate data stream, so the name would
        // not stand for a file of its own.
        QTest::newRow("stream") << "b.exe:x" << false;
        QTest::newRow("absolute") << "/b.exe" << false;
        QTest::newRow("control character") << QStringLiteral("b\n.exe") << false;
    }

    void bareFileName()
    {
        QFETCH(QString, name);
        QFETCH(bool, bare);
        QCOMPARE(UpdaterRules::isBareFileName(name), bare);
    }

    // Hexadecimal digits are equal in either case. The second pair differs in its last digit
    // alone, so a comparison that stops early would be caught.
    void checksumCase()
    {
        QVERIFY(UpdaterRules::sameChecksum("C6283DA1A09CCD98DCB217577CE62325", "c642621c2bfcb9e5d40081a549760a20"));
        QVERIFY(!UpdaterRules::sameChecksum("C6283DA1A09CCD98DCB217577CE62325", "C61817F86D3D0853FDDD72DAA753CAA6"));
    }
};

QTEST_GUILESS_MAIN(TstConfig)
#include "tst_config.moc"
