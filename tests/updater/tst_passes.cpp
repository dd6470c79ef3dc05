// Whole passes of the OrvelUpdater program against the stand-ins (update
// server, maintenance tool, installer), one row per situation: each checked
// by the exit code, the log, the tools' and the server's journals, the
// configuration's "current" state and the installed version afterwards.
//
// A service run reports the check and the download only to the log, but asks
// before it removes the old version and shows the boxes of the removal and
// installation steps: its rows that get there answer them through the test
// switch. The others run without it: a message box would block the run,
// which would then not end in time.
#include "UpdaterRig.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QtTest>

#include <utility>

namespace {

// As a QString, so that it can be joined with log texts and put into JSON.
const QString kI = QString::fromLatin1(UpdaterRig::kInstaller);

// The "current" object as the updater stores it, used both as the start state and as the expected
// one. "removing" is added only when true, because pass() compares whole objects and an extra
// false would not match.
QJsonObject cur(int attempts, bool removing = false)
{
    QJsonObject o{{"installer", kI}, {"attempts", attempts}};
    if (removing)
        o.insert("removing", true);
    return o;
}

// A tool's column: its mode, then any control keys as KEY=NUMBER.
std::pair<QString, QJsonObject> toolMode(const QString& column)
{
    // "ok installerExitCode=1" gives the mode "ok" and the keys {"installerExitCode": 1}. Words
    // are separated by exactly one blank, since a second one would add an entry with an empty key.
    // Values must be whole numbers, as toInt() turns other text into 0.
    QStringList words = column.split(QLatin1Char(' '));
    const QString mode = words.takeFirst();
    QJsonObject keys;
    for (const QString& word : words)
        keys.insert(word.section(QLatin1Char('='), 0, 0), word.section(QLatin1Char('='), 1).toInt());
    return {mode, keys};
}

// The journal of a complete pass. It is compared exactly and in order, so it also proves that the
// installer starts only after the removal tool has ended.
const QStringList kFullTools{"maintenancetool started", "removed", "exit", "installer started", "installed", "exit"};
// The part up to the end of the removal. Rows with a failing installer append their own events to
// it.
const QStringList kRemovedTools{"maintenancetool started", "removed", "exit"};

} // namespace

// One test function, pass(), plays every row of pass_data(): it builds an installation from the
// row's start state, runs the program once and compares what is left. The stored "attempts" ties
// the rows together: downloads count it up from 0, 100 stands for an old version removed with the
// installation still to be done, and 200 for a finished installation. The end state of one row is
// therefore often the start state of another, such as cur(1) after a refusal or cur(100) after a
// failed installer.
class TstPasses : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the rows; a failure here keeps them all from running.
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(TestSupport::binDir() + "/OrvelUpdater"), "build OrvelUpdater first");
        // 40000001 is the smallest size the updater accepts in a server description. Rows repeat
        // the number in their log lines, so they have to change together with it. The call also
        // fetches the bytes once, ahead of the rows that put them into the storage.
        QVERIFY(UpdaterRig::installerBytes().size() == 40000001);
    }

    // Exit code 0 means that the program is up to date or was installed completely. Everything
    // else ends with 1, including an answer of No. A new row must give a value for each column in
    // the order declared here, with matching types.
    void pass_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("answer"); // the test answer to every box; empty: none
        QTest::addColumn<QStringList>("serverSet"); // server behaviour keys; {"down"}: no server
        QTest::addColumn<QJsonObject>("current"); // "current" at the start
        QTest::addColumn<QString>("storage"); // "", "valid", "partial", "old"
        QTest::addColumn<QString>("installed"); // installed version; empty: none
        QTest::addColumn<QString>("maintenance"); // mode of the maintenance tool [KEY=NUMBER ...]
        QTest::addColumn<QString>("installer"); // mode of the installer [KEY=NUMBER ...]
        QTest::addColumn<QJsonObject>("confExtra");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("logLines"); // in this order
        QTest::addColumn<QStringList>("tools"); // tools' journal events, exactly
        QTest::addColumn<int>("downloads"); // complete downloads of the installer
        QTest::addColumn<bool>("serverAsked");
        QTest::addColumn<QJsonObject>("currentAfter"); // empty: no "current"
        QTest::addColumn<QString>("versionAfter");

        const QStringList service{"--service"};
        const QStringList none;
        const QJsonObject noObj;
        // The limits the hanging tools and the stalled transfer run into:
        // short, and stretched on a slow machine, so that a tool is always
        // started (and has said so) before it is stopped, and a moving
        // transfer never looks stalled.
        const int processLimitMs = TestSupport::timeoutMs(1000);
        // Passed as extra configuration only by the rows with a hanging tool; the others keep the
        // updater's default.
        const QJsonObject processLimit{{"ProcessTimeoutMs", processLimitMs}};
        // The limit is set in milliseconds but reported in seconds, so the expected text is
        // formatted from the same number: 1000 ms appears as "1".
        const QString stoppedAfter = QStringLiteral(" не завершила работу за %1 с и была остановлена")
                                         .arg(QString::number(processLimitMs / 1000.0, 'g', 6));
        // The transfer's limit is worked out the same way: 700 ms appears as "0.7" in the message.
        const int transferLimitMs = TestSupport::timeoutMs(700);
        const QString stalledAfter = QStringLiteral("Ошибка загрузки файла сервер не передал данных за %1 с")
                                         .arg(QString::number(transferLimitMs / 1000.0, 'g', 6));

        // With equal versions nothing is downloaded, no box appears and no "current" is written.
        // The server is still asked, as only its reply shows that no update is needed.
        QTest::newRow("up to date") << service << "" << none << noObj << ""
                                    << "3.0.10"
                                    << "ok"
                                    << "ok" << noObj << 0
                                    << QStringList{"OrvelUpdater 0.2.4 2026-02-25 in SERVICE mode",
                                                   "Local file version content: [3.0.10]",
                                                   "Результат проверки обновлений  Локальная версия: [3.0.10] Версия "
                                                   "на сервере: [3.0.10]  Обновление не требуется"}
                                    << none << 0 << true << noObj << "3.0.10";
        // 3.0.9 is older than 3.0.10 (as text it would not be).
        QTest::newRow("3.0.9 updated to 3.0.10")
            << service << "yes" << none << noObj << ""
            << "3.0.9"
            << "ok"
            << "ok" << noObj << 0
            << QStringList{"Current data installer:[] attempts[0]",
                           "Server content size is [40000001]",
                           "CheckLocalDownloaded - file not found",
                           "Start downloading file " + kI,
                           "Complete downloaded",
                           "CheckLocalDownloaded - file MD5 check OK",
                           "Progress is 20 %",
                           "Progress is 35 %",
                           "Test answer [Yes] to the box: Было загружено обновление OrvelFront версии 3.0.10.",
                           "askInstall - answered Yes",
                           "Uninstall tool exited ok",
                           "Progress is 50 %",
                           "Test answer [OK] to the box: Была деинсталирована версия OrvelFront 3.0.9 Нажмите ОК "
                           "для установки обновления",
                           "Progress is 60 %",
                           kI + " exit code 0",
                           "Installer exited ok",
                           "Progress is 100 %",
                           "Test answer [OK] to the box: Была успешно установлена новая версия OrvelFront 3.0.10"}
            << kFullTools << 1 << true << cur(200) << "3.0.10";
        // Unattended, during a shift: nobody says Yes, so the cashier's
        // program stays.
        QTest::newRow("service, No") << service << "no" << none << noObj << ""
                                     << "3.0.9"
                                     << "ok"
                                     << "ok" << noObj << 1
                                     << QStringList{"Complete downloaded",
                                                    "Test answer [No] to the box: Было загружено обновление",
                                                    "askInstall - answered No"}
                                     << none << 1 << true << cur(1) << "3.0.9";
        // Without --service the outcome is the same as in the service run. This row checks the
        // wording of the question, which names both the new version and the one that will be
        // removed.
        QTest::newRow("interactive, Yes")
            << none << "yes" << none << noObj << ""
            << "3.0.9"
            << "ok"
            << "ok" << noObj << 0
            << QStringList{"Test answer [Yes] to the box: Было загружено обновление OrvelFront версии 3.0.10. "
                           "Произвести его установку? Для этого предыдущая версия 3.0.9 будет деинсталирована,",
                           "askInstall - answered Yes",
                           "Test answer [OK] to the box: Была деинсталирована версия OrvelFront 3.0.9",
                           "Test answer [OK] to the box: Была успешно установлена новая версия OrvelFront 3.0.10"}
            << kFullTools << 1 << true << cur(200) << "3.0.10";
        // A refusal ends with 1 but keeps the finished download counted as cur(1), which is where
        // the next row starts.
        QTest::newRow("interactive, No") << none << "no" << none << noObj << ""
                                         << "3.0.9"
                                         << "ok"
                                         << "ok" << noObj << 1
                                         << QStringList{"Test answer [No] to the box: Было загружено обновление",
                                                        "askInstall - answered No"}
                                         << none << 1 << true << cur(1) << "3.0.9";
        // Starts from what a No leaves behind: one counted attempt and a whole file in the
        // storage. The file passes the checksum test, so the question comes again with 0
        // downloads.
        QTest::newRow("asked again without a download")
            << none << "yes" << none << cur(1) << "valid"
            << "3.0.9"
            << "ok"
            << "ok" << noObj << 0
            << QStringList{"Current data installer:[" + kI + "] attempts[1]",
                           "CheckLocalDownloaded - file MD5 check OK", "askInstall - answered Yes",
                           "Installer exited ok"}
            << kFullTools << 0 << true << cur(200) << "3.0.10";
        // Service mode needs --service as the sole argument. The line break right after the date
        // in the expected text proves that "in SERVICE mode" is not there, and the result is shown
        // in a box, which is why this row needs an answer although nothing is installed.
        QTest::newRow("--service with another argument is interactive")
            << QStringList{"--service", "--verbose"} << "yes" << none << noObj << ""
            << "3.0.10"
            << "ok"
            << "ok" << noObj << 0
            << QStringList{"OrvelUpdater 0.2.4 2026-02-25\n",
                           "Test answer [OK] to the box: Результат проверки обновлений"}
            << none << 0 << true << noObj << "3.0.10";
        // The old version is already gone, so the run goes straight to the installation from the
        // storage: no removal tool, no download and no request to the server. The final message
        // names no version here, hence the line break directly after the program's name.
        QTest::newRow("resumed after attempts 100")
            << service << "yes" << none << cur(100) << "valid"
            << ""
            << "ok"
            << "ok" << noObj << 0
            << QStringList{"Current data installer:[" + kI + "] attempts[100]",
                           "Ранее был загружен инсталлятор " + kI + "  Будет произведена его установка",
                           "Progress is 60 %", "Installer exited ok",
                           "Была успешно установлена новая версия OrvelFront \n"}
            << QStringList{"installer started", "installed", "exit"} << 0 << false << cur(200) << "3.0.10";
        // 1000 bytes against the 40000001 announced: the size alone shows that the file is
        // incomplete, and it is deleted before the new download starts.
        QTest::newRow("partial download replaced")
            << service << "yes" << none << cur(3) << "partial"
            << "3.0.9"
            << "ok"
            << "ok" << noObj << 0
            << QStringList{"CheckLocalDownloaded - downloaded file size mismatch 1000 vs 40000001",
                           "CheckLocalDownloaded - partial downloaded file success removed", "Start downloading file"}
            << kFullTools << 1 << true << cur(200) << "3.0.10";
        // The last value that still allows a download; the next row shows that 11 does not.
        QTest::newRow("eleventh download") << service << "yes" << none << cur(10) << ""
                                           << "3.0.9"
                                           << "ok"
                                           << "ok" << noObj << 0 << QStringList{"Start downloading file"} << kFullTools
                                           << 1 << true << cur(200) << "3.0.10";
        // At 11 the run stops before the download and leaves the counter as it is, so later runs
        // stop as well until the server offers another installer. No answer is set, so a box would
        // hold up the run and fail the row.
        QTest::newRow("download limit reached")
            << service << "" << none << cur(11) << ""
            << "3.0.9"
            << "ok"
            << "ok" << noObj << 1 << QStringList{"Превышено число попыток загрузки обновления " + kI} << none << 0
            << true << cur(11) << "3.0.9";
        // The counter belongs to one installer name. It stands at 11 for the old name, which would
        // block a download, but the server now offers a different one: the old file is removed and
        // counting starts afresh.
        QTest::newRow("new installer resets the counter")
            << service << "yes" << none << QJsonObject{{"installer", "OrvelFrontSetup-3.0.9.exe"}, {"attempts", 11}}
            << "old"
            << "3.0.9"
            << "ok"
            << "ok" << noObj << 0
            << QStringList{"Removed old file from storage: OrvelFrontSetup-3.0.9.exe 1", "Start downloading file"}
            << kFullTools << 1 << true << cur(200) << "3.0.10";
        // 200 is a state and not a count, so it must not be taken for more than 11 downloads. The
        // installed version is older again, and the same installer is fetched once more.
        QTest::newRow("installed installer starts again at 0")
            << service << "yes" << none << cur(200) << ""
            << "3.0.9"
            << "ok"
            << "ok" << noObj << 0
            << QStringList{"Current data installer:[" + kI + "] attempts[200]", "Start downloading file"} << kFullTools
            << 1 << true << cur(200) << "3.0.10";
        // The transfer is complete and counted, but the file is not used: no question is asked and
        // no tool is started.
        QTest::newRow("MD5 mismatch") << service << "" << QStringList{"md5=wrong"} << noObj << ""
                                      << "3.0.9"
                                      << "ok"
                                      << "ok" << noObj << 1
                                      << QStringList{"CheckLocalDownloaded - downloaded file MD5 mismatch",
                                                     "MD5 загруженного файла не соответвтует заявленной на сервере "
                                                     "обновлений"}
                                      << none << 1 << true << cur(1) << "3.0.9";
        // The server's spelling of the checksum must not matter for a file with the right
        // contents.
        QTest::newRow("lower-case MD5") << service << "yes" << QStringList{"md5=lower"} << noObj << ""
                                        << "3.0.9"
                                        << "ok"
                                        << "ok" << noObj << 0
                                        << QStringList{"CheckLocalDownloaded - file MD5 check OK",
                                                       "Installer exited ok"}
                                        << kFullTools << 1 << true << cur(200) << "3.0.10";
        // The tool ends normally, yet the old version is still there, so its exit alone does not
        // count as a removal. The state keeps the count of 1 with "removing" set, and does not
        // move on to 100.
        QTest::newRow("removal leaves the installation")
            << service << "yes" << none << noObj << ""
            << "3.0.9"
            << "keep"
            << "ok" << noObj << 1
            << QStringList{"Uninstall tool exited ok",
                           "Не удалось выполнить удаление предыдущей версии программы. Закройте программу и повторите "
                           "попытку."}
            << QStringList{"maintenancetool started", "exit"} << 1 << true << cur(1, true) << "3.0.9";
        // The journal ends at "crashing" without an "exit". The state is the same as after a
        // removal without effect, as the old version is still in place.
        QTest::newRow("removal tool crashes")
            << service << "yes" << none << noObj << ""
            << "3.0.9"
            << "crash"
            << "ok" << noObj << 1 << QStringList{"askInstall - answered Yes", "Process crashed"}
            << QStringList{"maintenancetool started", "crashing"} << 1 << true << cur(1, true) << "3.0.9";
        // The tool never ends by itself, so the updater stops it after the short limit. The
        // missing "exit" in the journal confirms that it did not finish.
        QTest::newRow("removal tool hangs")
            << service << "yes" << none << noObj << ""
            << "3.0.9"
            << "hang"
            << "ok" << processLimit << 1 << QStringList{"maintenancetool.exe" + stoppedAfter}
            << QStringList{"maintenancetool started", "hanging"} << 1 << true << cur(1, true) << "3.0.9";
        // Here "exit" comes before "removed" in the journal. The updater must therefore wait for
        // the installation to disappear after the tool has ended, and start the installer only
        // then.
        QTest::newRow("removal finishes after the tool's exit")
            << service << "yes" << none << noObj << ""
            << "3.0.9"
            << "late"
            << "ok" << noObj << 0 << QStringList{"Uninstall tool exited ok", "Installer exited ok"}
            << QStringList{"maintenancetool started", "removing-later", "exit", "removed",
                           "installer started",       "installed",      "exit"}
            << 1 << true << cur(200) << "3.0.10";
        // The worst place to fail: the old version is gone and the new one is not there, so no
        // version is left. cur(100) records this, and the next start can go on as in "resumed
        // after attempts 100".
        QTest::newRow("installer fails") << service << "yes" << none << noObj << ""
                                         << "3.0.9"
                                         << "ok"
                                         << "fail" << noObj << 1
                                         << QStringList{"Uninstall tool exited ok",
                                                        "Инсталляция новой версии не была проведена полностью. "
                                                        "Попробуйте повторить попытку позже",
                                                        "Test answer [OK] to the box: Инсталляция новой версии"}
                                         << kRemovedTools + QStringList{"installer started", "exit"} << 1 << true
                                         << cur(100) << "";
        // The installer runs to its end but leaves no version file, so the installation counts as
        // incomplete and the state stays at 100.
        QTest::newRow("installer leaves no version file")
            << service << "yes" << none << noObj << ""
            << "3.0.9"
            << "ok"
            << "partial" << noObj << 1 << QStringList{"Инсталляция новой версии не была проведена полностью"}
            << kRemovedTools + QStringList{"installer started", "partial", "exit"} << 1 << true << cur(100) << "";
        // An installation is whole only with both files that later runs
        // read, and an installer that says it failed has failed: the state
        // stays "old version removed", so the next start installs again.
        QTest::newRow("installer leaves no maintenance tool")
            << service << "yes" << none << noObj << ""
            << "3.0.9"
            << "ok"
            << "version-only" << noObj << 1 << QStringList{"Инсталляция новой версии не была проведена полностью"}
            << kRemovedTools + QStringList{"installer started", "partial", "exit"} << 1 << true << cur(100) << "3.0.10";
        // The key after the mode goes into the tools' control file and makes the installer end
        // with 1. The version file says 3.0.10, yet the exit code decides: the run fails and the
        // state stays at 100.
        QTest::newRow("installer installs but exits with 1")
            << service << "yes" << none << noObj << ""
            << "3.0.9"
            << "ok"
            << "ok installerExitCode=1" << noObj << 1
            << QStringList{kI + " exit code 1", "Инсталляция новой версии не была проведена полностью"}
            << kRemovedTools + QStringList{"installer started", "installed", "exit"} << 1 << true << cur(100)
            << "3.0.10";
        // The same limit as for the removal tool applies to the installer, but here the old
        // version is already removed, hence 100 and no version.
        QTest::newRow("installer hangs") << service << "yes" << none << noObj << ""
                                         << "3.0.9"
                                         << "ok"
                                         << "hang" << processLimit << 1 << QStringList{kI + stoppedAfter}
                                         << kRemovedTools + QStringList{"installer started", "hanging"} << 1 << true
                                         << cur(100) << "";
        // The failure is written to the log first and then shown in a box, so the same text is
        // expected twice, in this order.
        QTest::newRow("interactive, installer fails")
            << none << "yes" << none << noObj << ""
            << "3.0.9"
            << "ok"
            << "fail" << noObj << 1
            << QStringList{"Инсталляция новой версии не была проведена полностью",
                           "Test answer [OK] to the box: Инсталляция новой версии не была проведена полностью"}
            << kRemovedTools + QStringList{"installer started", "exit"} << 1 << true << cur(100) << "";
        // No server is started, so the connection is refused. The run ends before any installer is
        // known, and therefore without a "current".
        QTest::newRow("server down") << service << "" << QStringList{"down"} << noObj << ""
                                     << "3.0.9"
                                     << "ok"
                                     << "ok" << noObj << 1
                                     << QStringList{"Ошибка получения версии с сервера  Connection refused"} << none
                                     << 0 << false << noObj << "3.0.9";
        // The message is expected in two pieces, because what stands between them is not fixed.
        QTest::newRow("version HTTP error")
            << service << "" << QStringList{"versionStatus=500"} << noObj << ""
            << "3.0.9"
            << "ok"
            << "ok" << noObj << 1
            << QStringList{"Ошибка получения версии с сервера  ", "server replied: Internal Server Error"} << none << 0
            << true << noObj << "3.0.9";
        // The version is answered, but the request for the installer's size fails. That comes
        // before the download, so no attempt is counted.
        QTest::newRow("installer not on the server")
            << service << "" << QStringList{"fileStatus=404"} << noObj << ""
            << "3.0.9"
            << "ok"
            << "ok" << noObj << 1
            << QStringList{"Ошибка получения объема инсталятора с сервера  ", "server replied: Not Found"} << none << 0
            << true << noObj << "3.0.9";
        // Without the header the size cannot be known in advance, and the updater stops rather
        // than download blindly.
        QTest::newRow("no Content-Length")
            << service << "" << QStringList{"contentLength=false"} << noObj << ""
            << "3.0.9"
            << "ok"
            << "ok" << noObj << 1 << QStringList{"Сервер не содержит информации об объеме инсталятора http:"} << none
            << 0 << true << noObj << "3.0.9";
        // Exactly the lower bound, which is itself excluded. The description is refused before the
        // file is asked for.
        QTest::newRow("size out of range") << service << "" << QStringList{"describedSize=40000000"} << noObj << ""
                                           << "3.0.9"
                                           << "ok"
                                           << "ok" << noObj << 1
                                           << QStringList{"Информация сервера обновлений: неверно задан объем "
                                                          "инсталтяора"}
                                           << none << 0 << true << noObj << "3.0.9";
        // The described name would lead out of the storage and into the installation. It is
        // refused as soon as the description is read, and pass() checks that no such file has
        // appeared.
        QTest::newRow("name with folder parts")
            << service << "" << QStringList{"describedFilename=../../app/evil.exe"} << noObj << ""
            << "3.0.9"
            << "ok"
            << "ok" << noObj << 1
            << QStringList{"Информация сервера обновлений: имя файла инсталлятора [../../app/evil.exe] содержит путь"}
            << none << 0 << true << noObj << "3.0.9";
        // The reply arrives without an HTTP error, so it is the parsing that has to fail.
        QTest::newRow("description not JSON") << service << "" << QStringList{"versionBody=<html>"} << noObj << ""
                                              << "3.0.9"
                                              << "ok"
                                              << "ok" << noObj << 1 << QStringList{"Ошибка разбора серверной версии "}
                                              << none << 0 << true << noObj << "3.0.9";
        // The connection breaks after 5,000,000 of 40,000,001 bytes. The attempt is counted
        // although no download completes, so repeated breaks also reach the limit of 11.
        QTest::newRow("broken transfer") << service << "" << QStringList{"breakAfter=5000000"} << noObj << ""
                                         << "3.0.9"
                                         << "ok"
                                         << "ok" << noObj << 1 << QStringList{"Ошибка загрузки файла "} << none << 0
                                         << true << cur(1) << "3.0.9";
        // The connection stays open but no more data comes, so only the transfer limit can end the
        // run. Like a broken transfer, it counts as one attempt.
        QTest::newRow("stalled transfer") << service << "" << QStringList{"stallAfter=5000000"} << noObj << ""
                                          << "3.0.9"
                                          << "ok"
                                          << "ok" << QJsonObject{{"TransferTimeoutMs", transferLimitMs}} << 1
                                          << QStringList{stalledAfter} << none << 0 << true << cur(1) << "3.0.9";
    }

    // Sets up the row, runs the updater once and then looks at everything it left behind. The
    // server has to be started before writeConf(), which writes the server's address into the
    // configuration.
    void pass()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, answer);
        QFETCH(QStringList, serverSet);
        QFETCH(QJsonObject, current);
        QFETCH(QString, storage);
        QFETCH(QString, installed);
        QFETCH(QString, maintenance);
        QFETCH(QString, installer);
        QFETCH(QJsonObject, confExtra);
        QFETCH(int, exitCode);
        QFETCH(QStringList, logLines);
        QFETCH(QStringList, tools);
        QFETCH(int, downloads);
        QFETCH(bool, serverAsked);
        QFETCH(QJsonObject, currentAfter);
        QFETCH(QString, versionAfter);

        UpdaterRig rig;
        // "down" is a marker of this table and not a key of the server. Every other entry is a
        // KEY=VALUE that is handed on with its own --set.
        if (serverSet != QStringList{"down"}) {
            QStringList setArgs;
            for (const QString& kv : serverSet)
                setArgs << "--set" << kv;
            QVERIFY(rig.startServer(setArgs));
        }
        const auto [maintenanceMode, maintenanceKeys] = toolMode(maintenance);
        const auto [installerMode, installerKeys] = toolMode(installer);
        // Both tools read one control object, so their keys are merged. If both columns gave the
        // same key, the installer's value would replace the other.
        QJsonObject toolKeys = maintenanceKeys;
        for (auto it = installerKeys.begin(); it != installerKeys.end(); ++it)
            toolKeys.insert(it.key(), it.value());
        rig.setTools(maintenanceMode, installerMode, toolKeys);
        rig.writeConf(current, confExtra);
        // With no version neither the version file nor the maintenance tool exists, as after a
        // finished removal.
        if (!installed.isEmpty())
            rig.installApp(installed);
        // An empty column leaves the storage without a file, so the run has to download.
        if (storage == QLatin1String("valid"))
            QVERIFY(TestSupport::writeFile(rig.storagePath(), UpdaterRig::installerBytes()));
        else if (storage == QLatin1String("partial"))
            QVERIFY(TestSupport::writeFile(rig.storagePath(), UpdaterRig::installerBytes().left(1000)));
        else if (storage == QLatin1String("old"))
            QVERIFY(TestSupport::writeFile(rig.storagePath("OrvelFrontSetup-3.0.9.exe"), "old installer"));

        QProcessEnvironment env;
        // Without the variable a message box waits for a click that never comes. That is intended
        // in rows that must not show one: the run is killed at its time limit and the row fails.
        if (!answer.isEmpty())
            env.insert("ORVEL_TEST_UPDATER_ANSWER", answer);
        // Shorter than the default of 60 seconds, but well above the limits of about a second that
        // the rows with hanging tools and the stalled transfer set.
        const UpdaterRig::Result result = rig.run(args, env, 20000);

        QString missing;
        // Checked first because its failure prints the whole log and the error output, which
        // explain a wrong exit code better than the number does.
        QVERIFY2(containsInOrder(result.log, logLines, &missing),
                 qPrintable(QStringLiteral("missing [%1] in\n%2\n%3").arg(missing, result.log, result.errorOutput)));
        // A crash or a timeout gives -1, which no row expects.
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(rig.toolEventNames(), tools);
        // The server notes a complete transfer just after its last bytes
        // have left it.
        QTRY_COMPARE(rig.completeDownloads(), downloads);
        // Only the claim that the server was not asked is checked, by a journal without any
        // request. Rows with serverAsked true get no check here, and "server down" has no server
        // to look at.
        if (!serverAsked && rig.server())
            QCOMPARE(rig.serverEvents().size(), 1); // "listening" only
        // A configuration without "current" gives an empty object here, which is what the rows
        // with noObj expect.
        QCOMPARE(rig.conf().value("current").toObject(), currentAfter);
        QCOMPARE(rig.installedVersion(), versionAfter);

        // Both tools are always started with the installer framework's
        // unattended arguments.
        for (const QJsonObject& e : rig.toolEvents()) {
            // The other events, such as "exit" or "removed", are passed over: the program and its
            // arguments are checked where a tool starts.
            if (e.value("Event").toString() != QLatin1String("started"))
                continue;
            const bool removal = e.value("Tool").toString() == QLatin1String("maintenancetool");
            // The full path is compared, so the installer must have been run from the updater's
            // storage and the removal tool from the installation itself.
            QCOMPARE(e.value("Program").toString(), removal ? rig.appDir + "/maintenancetool.exe" : rig.storagePath());
            // The order of the arguments counts as well. The two lists differ in the command,
            // "purge" or "install", and in the acceptance of licences, which only the installer
            // gets.
            const QVariantList expected =
                removal ? QVariantList{"--platform", "minimal", "purge", "--default-answer", "--confirm-command"}
                        : QVariantList{"--platform",        "minimal",          "install",
                                       "--accept-licenses", "--default-answer", "--confirm-command"};
            QCOMPARE(e.value("Arguments").toArray().toVariantList(), expected);
        }
        // Nothing is ever written outside the updater's folder by the updater
        // itself: no file named by the server beside the installation.
        QVERIFY(!QFileInfo::exists(rig.home + "/app/evil.exe") && !QFileInfo::exists(rig.home + "/evil.exe"));
        // No row cancels: closing the progress window is no cancel. And
        // nothing is read from a reply that was aborted.
        QVERIFY2(!result.log.contains("Interrupt from UI"), qPrintable(result.log));
        // The whole log is printed on failure, since the text alone would not show which reply it
        // belonged to.
        QVERIFY2(!result.log.contains("device not open"), qPrintable(result.log));
        // The lock is gone once the run has ended.
        QVERIFY(!QFileInfo::exists(rig.updaterDir + "/OrvelUpdater.lock"));
    }
};

// The updater runs as a process of its own, so the test program needs no graphical application
// object.
QTEST_GUILESS_MAIN(TstPasses)
#include "tst_passes.moc"
