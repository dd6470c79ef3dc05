#include "LocalData.h"

#include "EventWait.h"
#include "UpdaterConfig.h"
#include "UpdaterIdentity.h"
#include "UpdaterPlatform.h"
#include "UpdaterRules.h"
#include "orveldebug.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

void info(const QString& text)
{
    logInfo(QString::fromLatin1(UpdaterLog::LocalData), nullptr, text);
}

void critical(const QString& text)
{
    logCritical(QString::fromLatin1(UpdaterLog::LocalData), nullptr, text);
}

QString secondsText(int ms)
{
    return QString::number(ms / 1000.0, 'g', 6);
}

} // namespace

// The configuration is only borrowed and must outlive this object. Application name and path are
// copied here, whereas file names, sizes and limits are read from it at each use. m_storagePath is
// built from m_storage, so m_storage must stay declared before it.
LocalData::LocalData(UpdaterConfig* config, QObject* parent)
    : QObject(parent), m_config(config), m_applicationName(config->ApplicationName),
      m_applicationPath(config->ApplicationPath),
      m_storage(QDir(config->folder).absoluteFilePath(QStringLiteral("Storage"))),
      m_storagePath(QDir::toNativeSeparators(m_storage.absolutePath()))
{}

QString LocalData::installerPath() const
{
    return UpdaterPlatform::filePathIn(m_storage.absolutePath(), m_config->serverFilename);
}

// prepareStorage deletes this file unless its name equals serverFilename.
QString LocalData::currentInstallerPath() const
{
    return UpdaterPlatform::filePathIn(m_storage.absolutePath(), m_config->currentInstaller);
}

QStringList LocalData::uninstallArguments()
{
    // Splitting at spaces means that no argument may itself contain one. The options make the run
    // unattended: no window is shown and questions get their default answers.
    return QStringLiteral("--platform minimal purge --default-answer --confirm-command").split(QLatin1Char(' '));
}

QStringList LocalData::installArguments()
{
    return QStringLiteral("--platform minimal install --accept-licenses --default-answer --confirm-command")
        .split(QLatin1Char(' '));
}

bool LocalData::readLocal()
{
    m_error.clear();
    const bool versionOk = readVersionFile();
    bool toolOk = false;
    if (versionOk) {
        // The tool is looked for only once the version is known, so the error kept is the first
        // one met, and uninstallToolPath() keeps its earlier value if the version file fails.
        toolOk = findUninstallTool();
        m_installationIncomplete = !toolOk;
    } else {
        m_installationIncomplete = true;
    }
    return versionOk && toolOk;
}

bool LocalData::readVersionFile()
{
    const QString path = UpdaterPlatform::filePathIn(m_applicationPath, QStringLiteral("version.txt"));
    QFile file(path);
    if (!file.exists()) {
        m_error = QStringLiteral("Не найден локальный файл информации о версии - %1").arg(path);
        critical(m_error);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_error = QStringLiteral("Ошибка чтения файла %1 %2").arg(path, file.errorString());
        critical(m_error);
        return false;
    }
    m_localVersion = QString::fromUtf8(file.readAll()).trimmed();
    if (m_localVersion.isEmpty()) {
        m_error = QStringLiteral("Пустой файл информацици о версии- %1").arg(path);
        critical(m_error);
        return false;
    }
    info(QStringLiteral("Local file version content: [%1]").arg(m_localVersion));
    return true;
}

bool LocalData::findUninstallTool()
{
    // The path is stored before the check, so uninstallToolPath() names the expected place even
    // when nothing is there.
    m_uninstallToolPath = UpdaterPlatform::filePathIn(m_applicationPath, UpdaterPlatform::maintenanceToolFileName());
    if (QFileInfo::exists(m_uninstallToolPath)) {
        info(QStringLiteral("Found local uninstall tool: [%1]").arg(m_uninstallToolPath));
        return true;
    }
    m_error = QStringLiteral("Не найден инструмент для деинсталяции - %1").arg(m_uninstallToolPath);
    critical(m_error);
    return false;
}

bool LocalData::prepareStorage()
{
    m_error.clear();
    if (!m_storage.exists() && !QDir().mkpath(m_storage.absolutePath())) {
        m_error = QStringLiteral("Ошибка создания локальной папки скачивания обновлений\n\n%1").arg(m_storagePath);
        critical(m_error);
        return false;
    }
    // Hidden and system files are listed too, as they would be left behind otherwise; subfolders
    // are not touched.
    const QStringList files = m_storage.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : files) {
        if (name == m_config->serverFilename)
            continue;
        // A file that cannot be deleted is only logged with 0; the preparation still succeeds.
        const bool removed = m_storage.remove(name);
        info(QStringLiteral("Removed old file from storage: %1 %2").arg(name).arg(removed ? 1 : 0));
    }
    info(QStringLiteral("Local storage is prepared, path is [%1]").arg(m_storagePath));
    return true;
}

// Success here makes CheckLocalDownloaded return true although no installer is left;
// m_downloadedOk is still false then, which tells the caller that there is nothing to install.
bool LocalData::removeBadDownload(const QString& path)
{
    QFile file(path);
    if (file.remove()) {
        info(QStringLiteral("CheckLocalDownloaded - partial downloaded file success removed"));
        return true;
    }
    m_error =
        QStringLiteral("Невозможно удалить частично скачанный локальный файл\n%1\n%2").arg(path, file.errorString());
    critical(m_error);
    return false;
}

bool LocalData::CheckLocalDownloaded(bool removeBad)
{
    m_error.clear();
    // Cleared before any check so that each early return leaves it false; only a matching MD5 sets
    // it.
    m_downloadedOk = false;
    const QString path = installerPath();
    QFileInfo fileInfo(path);
    if (!fileInfo.exists()) {
        info(QStringLiteral("CheckLocalDownloaded - file not found %1").arg(path));
        return true;
    }
    // The size costs no reading of the content, so it is compared before the hash. With 900 bytes
    // on disk and 1000 announced, removeBad deletes the file and the result is true with
    // isDownloadedOk() false; without removeBad the result is false and the file stays.
    if (fileInfo.size() != m_config->serverFilesize) {
        info(QStringLiteral("CheckLocalDownloaded - downloaded file size mismatch %1 vs %2")
                 .arg(fileInfo.size())
                 .arg(m_config->serverFilesize));
        if (removeBad)
            return removeBadDownload(path);
        m_error = QStringLiteral("Объем загруженного файла не соответвтует заявленному на сервере обновлений");
        critical(m_error);
        return false;
    }
    info(QStringLiteral("CheckLocalDownloaded - file size OK %1").arg(fileInfo.size()));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Ошибка открытия файла %1 %2").arg(path, file.errorString());
        critical(m_error);
        return false;
    }
    // Hashed in pieces: the installer is tens of megabytes.
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file)) {
        m_error = QStringLiteral("Ошибка открытия файла %1 %2").arg(path, file.errorString());
        critical(m_error);
        return false;
    }
    // Closed before a possible removeBadDownload, because Windows does not delete a file that is
    // still open here.
    file.close();
    const QString checksum = QString::fromLatin1(hash.result().toHex().toUpper());

    // The server's checksum may be written in either case: it is the same
    // checksum.
    if (UpdaterRules::sameChecksum(checksum, m_config->serverMd5)) {
        info(QStringLiteral("CheckLocalDownloaded - file MD5 check OK %1").arg(checksum));
        m_downloadedOk = true;
        return true;
    }
    info(QStringLiteral("CheckLocalDownloaded - downloaded file MD5 mismatch %1 vs %2")
             .arg(checksum, m_config->serverMd5));
    if (removeBad)
        return removeBadDownload(path);
    m_error = QStringLiteral("MD5 загруженного файла не соответвтует заявленной на сервере обновлений");
    critical(m_error);
    return false;
}

bool LocalData::isInstallationWhole() const
{
    return QFileInfo(m_applicationPath).isDir() &&
           QFileInfo::exists(UpdaterPlatform::filePathIn(m_applicationPath, QStringLiteral("version.txt"))) &&
           QFileInfo::exists(
               UpdaterPlatform::filePathIn(m_applicationPath, UpdaterPlatform::maintenanceToolFileName()));
}

LocalData::ChildEnd LocalData::runChild(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(ProcessStartTimeoutMs)) {
        m_error = process.errorString();
        critical(m_error);
        return ChildEnd::NotStarted;
    }
    // Waits with the events running (the progress window stays alive), but
    // not for ever: a child that hangs is stopped after the configured limit.
    EventWait finished;
    finished.finishOn(&process, &QProcess::finished);
    if (process.state() == QProcess::NotRunning)
        finished.finish();
    if (!finished.wait(m_config->processTimeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        m_error = QStringLiteral("Программа %1 не завершила работу за %2 с и была остановлена")
                      .arg(program, secondsText(m_config->processTimeoutMs));
        critical(m_error);
        return ChildEnd::TimedOut;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        m_error = process.errorString();
        critical(m_error);
        return ChildEnd::Crashed;
    }
    info(QStringLiteral("%1 exit code %2").arg(QFileInfo(program).fileName()).arg(process.exitCode()));
    if (exitCode)
        *exitCode = process.exitCode();
    return ChildEnd::Exited;
}

bool LocalData::uninstallOld()
{
    m_error.clear();
    // The removal is recorded before it starts: a run broken off while the
    // tool works continues with the installation at the next start.
    m_config->removalStarted = true;
    if (!m_config->saveConf()) {
        m_config->removalStarted = false;
        m_error = m_config->lastError;
        return false;
    }
    const ChildEnd end = runChild(m_uninstallToolPath, uninstallArguments());
    if (end == ChildEnd::NotStarted) {
        // Nothing was touched.
        m_config->removalStarted = false;
        m_config->saveConf();
    }
    // After a crash or a time-out the mark stays: whether the old version is
    // still there is found out at the next start.
    if (end != ChildEnd::Exited)
        return false;
    info(QStringLiteral("Uninstall tool exited ok"));

    // The tool may remove its own file only after it has ended; wait for that
    // up to the settle time, done as soon as the file is gone.
    QDeadlineTimer settle(RemovalSettleMs);
    while (QFileInfo::exists(m_uninstallToolPath) && !settle.hasExpired())
        pauseWithEvents(int(qMin<qint64>(100, qMax<qint64>(1, settle.remainingTime()))));
    if (QFileInfo::exists(m_uninstallToolPath)) {
        // The removal may still land later, or have gone only in part: the
        // mark stays, as after a crash, so that the next start installs when
        // it finds no whole installation and asks again when it finds one.
        m_error = QStringLiteral(
            "Не удалось выполнить удаление предыдущей версии программы. Закройте программу и повторите попытку.");
        critical(m_error);
        return false;
    }
    m_config->attempts = UpdaterConfig::AttemptsOldRemoved;
    m_config->removalStarted = false;
    m_config->saveConf();
    return true;
}

bool LocalData::installNew()
{
    m_error.clear();
    // The name comes from the configuration file, which an older updater may
    // have written with a server's name unchecked.
    if (!UpdaterRules::isBareFileName(m_config->currentInstaller)) {
        m_error = QStringLiteral("Имя инсталлятора [%1] содержит путь, допускается только имя файла")
                      .arg(m_config->currentInstaller);
        critical(m_error);
        return false;
    }
    const QString path = currentInstallerPath();
    if (!QFileInfo::exists(path)) {
        m_error = QStringLiteral("Не найден инсталлятор %1").arg(path);
        critical(m_error);
        return false;
    }
    QString reason;
    if (!UpdaterPlatform::makeExecutable(path, &reason)) {
        m_error = QStringLiteral("Невозможно сделать инсталлятор исполняемым %1 %2").arg(path, reason);
        critical(m_error);
        return false;
    }
    int exitCode = 0;
    if (runChild(path, installArguments(), &exitCode) != ChildEnd::Exited)
        return false;

    // An installer that reports a failure has failed, whatever it left; and
    // the installation must be whole: later runs read its version file and
    // remove it with its maintenance tool. Otherwise the state stays "old
    // version removed" and the next start installs again.
    if (exitCode != 0 || !isInstallationWhole()) {
        m_error =
            QStringLiteral("Инсталляция новой версии не была проведена полностью. Попробуйте повторить попытку позже");
        critical(m_error);
        return false;
    }
    info(QStringLiteral("Installer exited ok"));
    m_config->attempts = UpdaterConfig::AttemptsInstalled;
    m_config->saveConf();
    return true;
}
