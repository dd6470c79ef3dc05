// The updater's local side as tables: the installed version and maintenance
// tool, the clean-up of the download folder, the check of a downloaded
// installer by size and checksum, and the refusals before an installer runs.
#include "LocalData.h"
#include "LogCapture.h"
#include "TestSupport.h"
#include "UpdaterConfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QtTest>

namespace {

// The updater's own folder and the application's folder lie side by side, so a test can tell which
// of the two was touched.
QString updaterDir()
{
    return TestSupport::testHome() + QStringLiteral("/updater");
}

QString appDir()
{
    return TestSupport::testHome() + QStringLiteral("/app");
}

// The download folder lies inside the updater's folder. init() does not create it, so that
// prepareStorage() can be seen doing so.
QString storageDir()
{
    return updaterDir() + QStringLiteral("/Storage");
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Gives the same 1000 bytes at each call, so init() and the tables can compute size and checksum
// separately and still agree. The values i * 7 run through all 256 byte values before they repeat,
// zero bytes included, which would expose any handling of the file as text.
QByteArray installerBytes()
{
    QByteArray bytes(1000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    return bytes;
}

// Upper case is the form in which the updater logs the checksum, so the result can be used
// directly in the expected log lines.
QString md5Upper(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

} // namespace

// LocalData is tested without a server: the fields that a server reply would fill are set by hand
// in init().
class TstLocalData : public QObject
{
    Q_OBJECT

private:
    // The fixture owns the configuration and LocalData receives a plain pointer to it. Each
    // LocalData is a local variable of its test, so it is gone before init() replaces the object
    // for the next row.
    std::unique_ptr<UpdaterConfig> m_config;

private slots:
    // The description fits installerBytes() exactly, so a row must spoil something to get a
    // refusal. Setting the fields directly also avoids the size range of parseServerVersion(),
    // which 1000 bytes would not meet.
    void init()
    {
        TestSupport::resetHome();
        QDir().mkpath(updaterDir());
        m_config = std::make_unique<UpdaterConfig>(updaterDir());
        m_config->ApplicationName = QStringLiteral("OrvelFront");
        m_config->ApplicationPath = appDir();
        m_config->serverFilename = QStringLiteral("Setup.exe");
        m_config->serverFilesize = int(installerBytes().size());
        m_config->serverMd5 = md5Upper(installerBytes());
    }

    // An installation is complete when it has a version file with content and a maintenance tool.
    // Each error row takes away one of these.
    void readLocal_data()
    {
        QTest::addColumn<QByteArray>("versionFile"); // empty: no file
        QTest::addColumn<bool>("withTool");
        QTest::addColumn<QString>("error"); // %1: the path named
        QTest::addColumn<QString>("version");

        // Blanks before the version and the line breaks after it, Windows ones included, must be
        // trimmed. Otherwise the text would not compare as a version number.
        QTest::newRow("installed") << QByteArray("  3.0.9\r\n\n") << true << ""
                                   << "3.0.9";
        QTest::newRow("no version file") << QByteArray() << true << "Не найден локальный файл информации о версии - %1"
                                         << "";
        // The file exists but holds only blanks and line breaks. This has its own message,
        // distinct from that for a missing file.
        QTest::newRow("blank version file") << QByteArray(" \n \n") << true << "Пустой файл информацици о версии- %1"
                                            << "";
        // The version has already been read when the tool is found missing, so localVersion()
        // keeps "3.0.9" although readLocal() fails.
        QTest::newRow("no maintenance tool")
            << QByteArray("3.0.9") << false << "Не найден инструмент для деинсталяции - %1"
            << "3.0.9";
    }

    void readLocal()
    {
        QFETCH(QByteArray, versionFile);
        QFETCH(bool, withTool);
        QFETCH(QString, error);
        QFETCH(QString, version);
        // The application's folder exists in all rows, so what fails is the missing file and not a
        // missing folder.
        QDir().mkpath(appDir());
        const QString versionPath = native(appDir() + QStringLiteral("/version.txt"));
        const QString toolPath = native(appDir() + QStringLiteral("/maintenancetool.exe"));
        if (!versionFile.isEmpty())
            QVERIFY(TestSupport::writeFile(versionPath, versionFile));
        if (withTool)
            QVERIFY(TestSupport::writeFile(toolPath, "tool"));

        LogCapture log;
        LocalData local(m_config.get());
        QCOMPARE(local.readLocal(), error.isEmpty());
        QCOMPARE(local.localVersion(), version);
        // An installation counts as incomplete in exactly the cases where readLocal() returned
        // false.
        QCOMPARE(local.isInstallationIncomplete(), !error.isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(local.uninstallToolPath(), toolPath);
            QVERIFY(log.contains(QStringLiteral("Local file version content: [3.0.9]")));
            QVERIFY(log.contains(QStringLiteral("Found local uninstall tool: [%1]").arg(toolPath)));
        } else {
            // Rows with the tool present fail at the version file, and the one without it fails at
            // the tool. So withTool tells which path the message must name.
            const QString expected = error.arg(withTool ? versionPath : toolPath);
            QCOMPARE(local.error(), expected);
            QVERIFY(log.contains(expected));
        }
    }

    void prepareStorageKeepsOnlyTheCurrentInstaller()
    {
        QVERIFY(TestSupport::writeFile(storageDir() + QStringLiteral("/Setup-3.0.7.exe"), "old"));
        QVERIFY(TestSupport::writeFile(storageDir() + QStringLiteral("/Setup-3.0.8.exe"), "older"));
        QVERIFY(TestSupport::writeFile(storageDir() + QStringLiteral("/Setup.exe"), "current"));
        // Differs from the wanted name in case alone and must go as well, so names are compared
        // exactly. The row needs a file system that distinguishes case, as is usual on Linux;
        // elsewhere this write would overwrite Setup.exe.
        QVERIFY(TestSupport::writeFile(storageDir() + QStringLiteral("/setup.EXE"), "other case"));
        QVERIFY(QDir().mkpath(storageDir() + QStringLiteral("/folder")));

        LogCapture log;
        LocalData local(m_config.get());
        QVERIFY(local.prepareStorage());
        QCOMPARE(local.error(), QString());
        // Files other than the one named by serverFilename are removed. Sub-folders are left
        // alone, as the next check shows.
        QCOMPARE(QDir(storageDir()).entryList(QDir::Files), QStringList{QStringLiteral("Setup.exe")});
        QVERIFY(QFileInfo(storageDir() + QStringLiteral("/folder")).isDir());
        QVERIFY(log.contains(QStringLiteral("Removed old file from storage: Setup-3.0.7.exe 1")));
        QVERIFY(log.contains(QStringLiteral("Local storage is prepared, path is [%1]").arg(native(storageDir()))));
    }

    void prepareStorageCreatesTheFolder()
    {
        LocalData local(m_config.get());
        // Makes sure the folder was really absent beforehand; otherwise the test would pass
        // without anything being created.
        QVERIFY(!QFileInfo::exists(storageDir()));
        QVERIFY(local.prepareStorage());
        QVERIFY(QFileInfo(storageDir()).isDir());
        QCOMPARE(local.storagePath(), native(storageDir()));
        // The installer's path is made of the download folder and the server's file name.
        QCOMPARE(local.installerPath(), native(storageDir() + QStringLiteral("/Setup.exe")));
    }

    // "result" tells whether the pass may go on, "valid" whether a good installer is present. They
    // differ when the file is missing or a bad one was removed: that is no error, but the
    // installer still has to be downloaded.
    void checkDownloaded_data()
    {
        QTest::addColumn<QByteArray>("file"); // "-": no file
        QTest::addColumn<QString>("serverMd5"); // "upper", "lower", "wrong"
        QTest::addColumn<bool>("removeBad");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("fileStays");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("logLine");

        const QByteArray good = installerBytes();
        const QByteArray shorter = good.left(999);
        // One bit is flipped and the length stays 1000, so the size check passes and only the
        // checksum can find the damage.
        QByteArray damaged = good;
        damaged[500] = char(damaged[500] ^ 1);
        const QString sizeError =
            QStringLiteral("Объем загруженного файла не соответвтует заявленному на сервере обновлений");
        const QString md5Error =
            QStringLiteral("MD5 загруженного файла не соответвтует заявленной на сервере обновлений");

        QTest::newRow("no file") << QByteArray("-") << "upper" << true << true << false << false << ""
                                 << "CheckLocalDownloaded - file not found";
        QTest::newRow("valid") << good << "upper" << true << true << true << true << ""
                               << "CheckLocalDownloaded - file MD5 check OK " + md5Upper(good);
        QTest::newRow("lower-case checksum from the server") << good << "lower" << false << true << true << true << ""
                                                             << "CheckLocalDownloaded - file MD5 check OK";
        // With removeBad the short file is deleted and the call succeeds without an error. In the
        // next row the same file stays, and the call fails with the size message.
        QTest::newRow("short, removed") << shorter << "upper" << true << true << false << false << ""
                                        << "CheckLocalDownloaded - partial downloaded file success removed";
        QTest::newRow("short, kept") << shorter << "upper" << false << false << false << true << sizeError
                                     << "CheckLocalDownloaded - downloaded file size mismatch 999 vs 1000";
        QTest::newRow("damaged, removed") << damaged << "upper" << true << true << false << false << ""
                                          << "CheckLocalDownloaded - downloaded file MD5 mismatch";
        QTest::newRow("damaged, kept") << damaged << "upper" << false << false << false << true << md5Error
                                       << "CheckLocalDownloaded - downloaded file MD5 mismatch";
        // Here the file is intact and the expected checksum is wrong. The log names the computed
        // value first and the server's second.
        QTest::newRow("wrong checksum, kept")
            << good << "wrong" << false << false << false << true << md5Error
            << "CheckLocalDownloaded - downloaded file MD5 mismatch " + md5Upper(good) + " vs 0123";
    }

    void checkDownloaded()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, serverMd5);
        QFETCH(bool, removeBad);
        QFETCH(bool, result);
        QFETCH(bool, valid);
        QFETCH(bool, fileStays);
        QFETCH(QString, error);
        QFETCH(QString, logLine);
        const QString path = storageDir() + QStringLiteral("/Setup.exe");
        if (file != "-")
            QVERIFY(TestSupport::writeFile(path, file));
        // "upper" needs no branch, as init() has already stored the checksum in that form.
        if (serverMd5 == QLatin1String("lower"))
            m_config->serverMd5 = m_config->serverMd5.toLower();
        else if (serverMd5 == QLatin1String("wrong"))
            m_config->serverMd5 = QStringLiteral("0123");

        LogCapture log;
        LocalData local(m_config.get());
        // The return value, the validity flag and the file on disk are checked separately, because
        // a removed bad file gives true, false and no file.
        QCOMPARE(local.CheckLocalDownloaded(removeBad), result);
        QCOMPARE(local.isDownloadedOk(), valid);
        QCOMPARE(QFileInfo::exists(path), fileStays);
        QCOMPARE(local.error(), error);
        QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));
    }

    // The first two rows name files that do exist, so they are refused for the form of the name.
    // The third has a proper name, but its file is not there.
    void installRefusesAnInstallerOutsideTheDownloadFolder_data()
    {
        QTest::addColumn<QString>("installer");
        QTest::addColumn<QString>("error");
        QTest::newRow("parent folder") << "../evil.sh"
                                       << "Имя инсталлятора [../evil.sh] содержит путь, допускается только имя файла";
        QTest::newRow("absolute") << "/bin/true"
                                  << "Имя инсталлятора [/bin/true] содержит путь, допускается только имя файла";
        QTest::newRow("missing") << "Setup.exe"
                                 << QStringLiteral("Не найден инсталлятор ") + native(storageDir() + "/Setup.exe");
    }

    void installRefusesAnInstallerOutsideTheDownloadFolder()
    {
        QFETCH(QString, installer);
        QFETCH(QString, error);
        // Would "succeed" if anything ran: the installation is already there.
        QVERIFY(TestSupport::writeFile(appDir() + QStringLiteral("/version.txt"), "3.0.9"));
        // This is the place that "../evil.sh" leads to from the download folder, so the refusal
        // cannot be explained by a missing file.
        QVERIFY(TestSupport::writeFile(updaterDir() + QStringLiteral("/evil.sh"), "#!/bin/sh\nexit 0\n"));
        m_config->currentInstaller = installer;
        // The state says that the old version is already removed, the point from which an
        // installation may go ahead. The name check is then what has to stop it.
        m_config->attempts = UpdaterConfig::AttemptsOldRemoved;

        LogCapture log;
        LocalData local(m_config.get());
        QVERIFY(!local.installNew());
        QCOMPARE(local.error(), error);
        // A refusal must leave the state as it was, both in memory and on disk: the counter does
        // not move, and no configuration file is written.
        QCOMPARE(m_config->attempts, int(UpdaterConfig::AttemptsOldRemoved));
        QVERIFY(!QFileInfo::exists(updaterDir() + QStringLiteral("/OrvelUpdater.conf")));
    }
};

// No display is needed, as LocalData shows no boxes in these tests.
QTEST_GUILESS_MAIN(TstLocalData)
#include "tst_localdata.moc"
