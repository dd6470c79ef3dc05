// Runs of the OrvelUpdater program that are broken off, collide or end
// badly, and what the next start makes of them: a second updater while one
// runs, a run killed during the download, a run killed while the old version
// is being removed, a removal that lands late or only in part, a failed
// installation, a cancel from the progress window during the check or the
// download, a folder without write access.
#include "UpdaterRig.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

const QString kI = QString::fromLatin1(UpdaterRig::kInstaller);

QJsonObject cur(int attempts)
{
    return QJsonObject{{"installer", kI}, {"attempts", attempts}};
}

// Starts the copy of OrvelUpdater without waiting for its end; its boxes are
// answered Yes and OK.
void startUpdater(QProcess& process, const UpdaterRig& rig, const QStringList& args)
{
    QProcessEnvironment env = rig.environment();
    env.insert(UpdaterRig::answering("yes"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(rig.home);
    process.start(rig.updaterDir + "/OrvelUpdater", args);
}

QString logOf(const UpdaterRig& rig)
{
    return QString::fromUtf8(TestSupport::readFile(rig.logPath()));
}

void killProcess(QProcess& process)
{
    process.kill();
    process.waitForFinished(5000);
}

} // namespace

class TstRuns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(TestSupport::binDir() + "/OrvelUpdater"), "build OrvelUpdater first");
    }

    // A second updater on the same installation ends at once and leaves the
    // running one's log alone (a log grown past the rotation size is not
    // rotated under it); after the first one was killed during its
    // download, the next run takes the lock over, finds the partial file too
    // short and downloads again.
    void secondUpdaterRefusedThenKilledRunResumed()
    {
        UpdaterRig rig;
        QVERIFY(rig.startServer({"--set", "rate=2000000"}));
        rig.writeConf();
        rig.installApp("3.0.9");

        QProcess first;
        startUpdater(first, rig, {"--service"});
        QTRY_VERIFY_WITH_TIMEOUT(logOf(rig).contains("Downloaded 1048576 of 40000001"), 10000);
        {
            QFile log(rig.logPath());
            QVERIFY(log.open(QIODevice::Append));
            QVERIFY(log.write(QByteArray(2000000, 'o')) == 2000000);
        }

        const UpdaterRig::Result second = rig.run({"--service"}, {}, 10000);
        QCOMPARE(second.exitCode, 1);
        QVERIFY(!QFileInfo::exists(rig.logPath() + ".1"));
        // Refused before its log is set up: the message goes to the
        // standard error output only.
        QVERIFY2(second.errorOutput.contains(QStringLiteral("OrvelUpdater уже выполняет обновление (процесс %1). "
                                                            "Дождитесь окончания его работы и повторите попытку.")
                                                 .arg(first.processId())
                                                 .toUtf8()),
                 second.errorOutput.constData());
        QCOMPARE(second.log.count("Application started from"), 1); // the first run's banner only
        QCOMPARE(first.state(), QProcess::Running);

        killProcess(first);
        QVERIFY(QFileInfo::exists(rig.updaterDir + "/OrvelUpdater.lock")); // left behind by the killed run
        QCOMPARE(rig.conf().value("current").toObject(), cur(1));
        QVERIFY(QFileInfo(rig.storagePath()).size() < 40000001);

        QVERIFY(rig.setServer({{"rate", 0}}));
        const UpdaterRig::Result third = rig.run({"--service"}, UpdaterRig::answering("yes"));
        QCOMPARE(third.exitCode, 0);
        // The run that holds the lock rotates the grown log: the file holds
        // this run only.
        QVERIFY(QFileInfo::exists(rig.logPath() + ".1"));
        QString missing;
        QVERIFY2(containsInOrder(third.log,
                                 {"CheckLocalDownloaded - downloaded file size mismatch",
                                  "CheckLocalDownloaded - partial downloaded file success removed",
                                  "Start downloading file", "Installer exited ok"},
                                 &missing),
                 qPrintable(missing));
        QCOMPARE(rig.conf().value("current").toObject(), cur(200));
        QCOMPARE(rig.installedVersion(), QStringLiteral("3.0.10"));
    }

    // Killed while the maintenance tool worked, after the installation was
    // gone: the next start installs the downloaded version instead of
    // failing at every start for want of "version.txt".
    void killedDuringRemovalInstallsAtTheNextStart()
    {
        UpdaterRig rig;
        QVERIFY(rig.startServer());
        rig.setTools("remove-then-hang", "ok");
        rig.writeConf();
        rig.installApp("3.0.9");

        QProcess first;
        startUpdater(first, rig, {"--service"});
        QTRY_VERIFY_WITH_TIMEOUT(rig.toolEventNames().contains("hanging"), 15000);
        killProcess(first);
        for (const QJsonObject& e : rig.toolEvents()) {
            if (e.value("Event").toString() == QLatin1String("started"))
                ::kill(pid_t(e.value("Pid").toInt()), SIGKILL);
        }
        QVERIFY(!QFileInfo::exists(rig.appDir));
        QCOMPARE(rig.conf().value("current").toObject(),
                 QJsonObject({{"installer", kI}, {"attempts", 1}, {"removing", true}}));

        rig.setTools("ok", "ok");
        const int before = logOf(rig).size();
        const UpdaterRig::Result next = rig.run({"--service"}, UpdaterRig::answering("yes"));
        QCOMPARE(next.exitCode, 0);
        QString missing;
        QVERIFY2(containsInOrder(next.log.mid(before),
                                 {"Current data: removal of the previous version was started",
                                  "The previous run stopped while the old version was being removed",
                                  "Ранее был загружен инсталлятор " + kI, "Installer exited ok"},
                                 &missing),
                 qPrintable(missing + "\n" + next.log.mid(before)));
        QCOMPARE(rig.conf().value("current").toObject(), cur(200));
        QCOMPARE(rig.installedVersion(), QStringLiteral("3.0.10"));
    }

    // A removal that started but left the installation whole is simply asked
    // for again.
    void unfinishedRemovalWithTheInstallationInPlace()
    {
        UpdaterRig rig;
        QVERIFY(rig.startServer());
        rig.writeConf(QJsonObject{{"installer", kI}, {"attempts", 1}, {"removing", true}});
        rig.installApp("3.0.9");
        QVERIFY(TestSupport::writeFile(rig.storagePath(), UpdaterRig::installerBytes()));
        const UpdaterRig::Result result = rig.run({"--service"}, UpdaterRig::answering("yes"));
        QCOMPARE(result.exitCode, 0);
        QVERIFY(!result.log.contains("The previous run stopped"));
        QCOMPARE(rig.completeDownloads(), 0);
        QCOMPARE(rig.toolEventNames().first(), QStringLiteral("maintenancetool started"));
        QCOMPARE(rig.conf().value("current").toObject(), cur(200));
    }

    // The cancel button ends the transfer at once (the whole file would take
    // ten seconds); the next run starts the download afresh.
    void cancelFromTheProgressWindow()
    {
        UpdaterRig rig;
        QVERIFY(rig.startServer({"--set", "rate=4000000"}));
        rig.writeConf();
        rig.installApp("3.0.9");
        QProcessEnvironment env;
        env.insert("ORVEL_TEST_UPDATER_ANSWER", "yes");
        env.insert("ORVEL_TEST_UPDATER_CANCEL_AT", "1");
        const UpdaterRig::Result cancelled = rig.run({}, env);
        QCOMPARE(cancelled.exitCode, 1);
        QVERIFY2(cancelled.ms < 6000, qPrintable(QString::number(cancelled.ms)));
        QString missing;
        QVERIFY2(containsInOrder(cancelled.log,
                                 {"Downloaded 1048576 of 40000001 (2 %)", "Interrupt from UI",
                                  "Test answer [OK] to the box: Прервано пользователем"},
                                 &missing),
                 qPrintable(missing));
        QVERIFY(QFileInfo(rig.storagePath()).size() < 40000001);
        QCOMPARE(rig.toolEventNames(), QStringList());

        QVERIFY(rig.setServer({{"rate", 0}}));
        env.remove("ORVEL_TEST_UPDATER_CANCEL_AT");
        const UpdaterRig::Result next = rig.run({}, env);
        QCOMPARE(next.exitCode, 0);
        QVERIFY(next.log.mid(cancelled.log.size()).contains("partial downloaded file success removed"));
        QCOMPARE(rig.conf().value("current").toObject(), cur(200));
    }

    // "Прервать" while the version description is still coming ends the
    // pass there: no download runs on without a window to cancel it.
    void cancelDuringTheVersionCheck()
    {
        UpdaterRig rig;
        // About 130 bytes of description, one every 20 ms.
        QVERIFY(rig.startServer({"--set", "versionTrickleMs=20"}));
        rig.writeConf();
        rig.installApp("3.0.9");
        QProcessEnvironment env = UpdaterRig::answering("yes");
        env.insert("ORVEL_TEST_UPDATER_CANCEL_AFTER_MS", "300");
        const UpdaterRig::Result result = rig.run({}, env);
        QCOMPARE(result.exitCode, 1);
        QString missing;
        QVERIFY2(containsInOrder(result.log,
                                 {"Interrupt from UI", "Test answer [OK] to the box: Прервано пользователем"},
                                 &missing),
                 qPrintable(missing + "\n" + result.log));
        QVERIFY(!result.log.contains("Interpreted server installer version"));
        QCOMPARE(rig.fileRequests(), 0);
        QCOMPARE(rig.toolEventNames(), QStringList());
        QCOMPARE(rig.installedVersion(), QStringLiteral("3.0.9"));
    }

    // The maintenance tool ends well, but the removal lands only after the
    // updater's wait, or goes only in part: the run fails with the removal
    // message and keeps its "removing" mark, so the next start, finding no
    // whole installation, installs the checked installer.
    void lateOrPartialRemovalInstallsAtTheNextStart_data()
    {
        QTest::addColumn<QString>("maintenance");
        QTest::addColumn<QJsonObject>("keys");
        QTest::newRow("removal lands after the wait") << "late" << QJsonObject{{"lateMs", 6000}};
        QTest::newRow("removal only in part") << "partial" << QJsonObject{};
    }

    void lateOrPartialRemovalInstallsAtTheNextStart()
    {
        QFETCH(QString, maintenance);
        QFETCH(QJsonObject, keys);
        UpdaterRig rig;
        QVERIFY(rig.startServer());
        rig.setTools(maintenance, "ok", keys);
        rig.writeConf();
        rig.installApp("3.0.9");

        const UpdaterRig::Result first = rig.run({"--service"}, UpdaterRig::answering("yes"));
        QCOMPARE(first.exitCode, 1);
        QVERIFY(first.log.contains("Не удалось выполнить удаление предыдущей версии программы."));
        QCOMPARE(rig.conf().value("current").toObject(),
                 QJsonObject({{"installer", kI}, {"attempts", 1}, {"removing", true}}));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(rig.appDir + "/version.txt"), 10000);

        rig.setTools("ok", "ok");
        const UpdaterRig::Result next = rig.run({"--service"}, UpdaterRig::answering("yes"));
        QCOMPARE(next.exitCode, 0);
        QString missing;
        QVERIFY2(containsInOrder(next.log.mid(first.log.size()),
                                 {"The previous run stopped while the old version was being removed",
                                  "Ранее был загружен инсталлятор " + kI, "Installer exited ok"},
                                 &missing),
                 qPrintable(missing + "\n" + next.log.mid(first.log.size())));
        QCOMPARE(rig.conf().value("current").toObject(), cur(200));
        QCOMPARE(rig.installedVersion(), QStringLiteral("3.0.10"));
        QCOMPARE(rig.completeDownloads(), 1);
    }

    // An installer that lays out only "version.txt" and exits with 1 has
    // failed: the state stays "old version removed", and the next start
    // installs again, here with an installer that does the whole job.
    void failedInstallationInstalledAgainAtTheNextStart()
    {
        UpdaterRig rig;
        QVERIFY(rig.startServer());
        rig.setTools("ok", "version-only", {{"installerExitCode", 1}});
        rig.writeConf();
        rig.installApp("3.0.9");

        const UpdaterRig::Result first = rig.run({"--service"}, UpdaterRig::answering("yes"));
        QCOMPARE(first.exitCode, 1);
        QVERIFY(first.log.contains("Инсталляция новой версии не была проведена полностью"));
        QVERIFY(!first.log.contains("Была успешно установлена"));
        QCOMPARE(rig.conf().value("current").toObject(), cur(100));

        rig.setTools("ok", "ok");
        const UpdaterRig::Result next = rig.run({"--service"}, UpdaterRig::answering("yes"));
        QCOMPARE(next.exitCode, 0);
        QString missing;
        QVERIFY2(containsInOrder(next.log.mid(first.log.size()),
                                 {"Ранее был загружен инсталлятор " + kI, "Installer exited ok",
                                  "Была успешно установлена новая версия"},
                                 &missing),
                 qPrintable(missing));
        QCOMPARE(rig.conf().value("current").toObject(), cur(200));
        QVERIFY(QFileInfo::exists(rig.appDir + "/maintenancetool.exe"));
        QCOMPARE(rig.installedVersion(), QStringLiteral("3.0.10"));
    }

    // The log is rotated at start-up from 2,000,000 bytes on.
    void logRotation_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("rotated");
        QTest::newRow("1,999,999 bytes continued") << 1999999 << false;
        QTest::newRow("2,000,000 bytes rotated") << 2000000 << true;
    }

    void logRotation()
    {
        QFETCH(int, size);
        QFETCH(bool, rotated);
        UpdaterRig rig; // no server: the run ends after the version request
        rig.writeConf();
        rig.installApp("3.0.9");
        const QByteArray old(size, 'o');
        QVERIFY(TestSupport::writeFile(rig.logPath(), old));
        QCOMPARE(rig.run({"--service"}).exitCode, 1);
        QCOMPARE(QFileInfo::exists(rig.logPath() + ".1"), rotated);
        const QByteArray log = TestSupport::readFile(rig.logPath());
        if (rotated) {
            QCOMPARE(TestSupport::readFile(rig.logPath() + ".1"), old);
            // A new file, first line the banner: year first, no thread column.
            const QString first = QString::fromUtf8(log.left(log.indexOf('\n')));
            const QRegularExpression line(
                QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} \\[I\\] MAIN {16}-{78}$"));
            QVERIFY2(line.match(first).hasMatch(), qPrintable(first));
        } else {
            QVERIFY(log.startsWith(old));
            QVERIFY(log.mid(size).contains("OrvelUpdater 0.2.4 2026-02-25 in SERVICE mode"));
        }
    }

    void folderWithoutWriteAccess()
    {
        UpdaterRig rig;
        rig.writeConf();
        QVERIFY(QFile::setPermissions(rig.updaterDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        QTemporaryFile probe(rig.updaterDir + "/probe");
        if (probe.open()) {
            QFile::setPermissions(rig.updaterDir,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("this user may write into any folder (root)");
        }
        const UpdaterRig::Result result = rig.run({"--service"});
        QFile::setPermissions(rig.updaterDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.errorOutput.contains(
            QStringLiteral("Директория [%1] не является доступной для записи и не может быть использована "
                           "(смотрите документацию)")
                .arg(QDir::toNativeSeparators(rig.updaterDir))
                .toUtf8()));
        QCOMPARE(QDir(rig.updaterDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"OrvelUpdater", "OrvelUpdater.conf"}));
    }
};

QTEST_GUILESS_MAIN(TstRuns)
#include "tst_runs.moc"
