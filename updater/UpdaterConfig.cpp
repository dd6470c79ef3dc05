#include "UpdaterConfig.h"

#include "UpdaterIdentity.h"
#include "UpdaterPlatform.h"
#include "UpdaterRules.h"
#include "orveldebug.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSaveFile>

#include <cmath>

namespace {

void info(const QString& text)
{
    logInfo(QString::fromLatin1(UpdaterLog::Config), nullptr, text);
}

void critical(const QString& text)
{
    logCritical(QString::fromLatin1(UpdaterLog::Config), nullptr, text);
}

// A positive whole number of milliseconds from an optional key, else the default.
int readLimit(const QJsonObject& json, const char* key, int fallback)
{
    // An absent key is normal and takes the default silently, while a present but unusable value
    // is also logged, so that a typing mistake in the file can be found.
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined())
        return fallback;
    const double ms = value.toDouble(-1);
    // 1500 passes; 0 and 0.5 fail the lower bound, 1500.5 fails the floor test, and the string
    // "1500" fails because it is not a JSON number. The upper bound is the largest int, which
    // keeps the cast below in range.
    if (!value.isDouble() || ms < 1 || ms > 2147483647.0 || std::floor(ms) != ms) {
        critical(QStringLiteral("%1: [%2] is not a positive number of milliseconds, %3 is used")
                     .arg(QLatin1String(key), value.toVariant().toString())
                     .arg(fallback));
        return fallback;
    }
    return int(ms);
}

} // namespace

UpdaterConfig::UpdaterConfig(const QString& folder_) : folder(folder_) {}

// Reading and saving both take the path from here, so they cannot drift apart to different files.
QString UpdaterConfig::confFilePath() const
{
    return UpdaterPlatform::filePathIn(folder, QStringLiteral("OrvelUpdater.conf"));
}

bool UpdaterConfig::readConfFile()
{
    lastError.clear();
    const QString path = confFilePath();
    info(QStringLiteral("Configuration file %1").arg(path));

    QFile file(path);
    if (!file.exists()) {
        lastError = QStringLiteral("Файл конфигурации\n%1\nне найден").arg(path);
        critical(lastError);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        lastError = QStringLiteral("Ошибка чтения файла\n%1\n%2").arg(path, file.errorString());
        critical(lastError);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        lastError = QStringLiteral("Ошибка разбора файла\n%1\n%2").arg(path, parseError.errorString());
        critical(lastError);
        return false;
    }
    // A file whose top level is not an object, such as an array, still gets this far and gives an
    // empty object. The failure then shows in parseConfKeys as a missing ApplicationName.
    json = doc.object();
    return true;
}

bool UpdaterConfig::parseConfKeys()
{
    lastError.clear();
    const struct
    {
        const char* key;
        QString* field;
        const char* missing;
    } keys[] = {
        {"ApplicationName", &ApplicationName, "Конфигурация: не указано название приложения - ApplicationName"},
        {"ApplicationPath", &ApplicationPath, "Конфигурация: не указана папка приложения - ApplicationPath"},
        {"UpdateServerAddr", &UpdateServerAddr, "Конфигурация: не указан адрес сервера обновлений - UpdateServerAddr"},
    };
    for (const auto& k : keys) {
        const QString key = QString::fromLatin1(k.key);
        *k.field = json.value(key).toString();
        info(QStringLiteral("%1: [%2]").arg(key, *k.field));
        if (k.field->isEmpty()) {
            lastError = QString::fromUtf8(k.missing);
            critical(lastError);
            return false;
        }
    }
    transferTimeoutMs = readLimit(json, "TransferTimeoutMs", DefaultTransferTimeoutMs);
    processTimeoutMs = readLimit(json, "ProcessTimeoutMs", DefaultProcessTimeoutMs);
    requestTimeoutMs = readLimit(json, "RequestTimeoutMs", DefaultRequestTimeoutMs);
    downloadTimeoutMs = readLimit(json, "DownloadTimeoutMs", DefaultDownloadTimeoutMs);
    return true;
}

void UpdaterConfig::readCurrent()
{
    // Without a "current" object each read below falls back to its default: no installer, 0
    // attempts, no removal started. That is the state of an installation that has not been updated
    // yet.
    const QJsonObject current = json.value(QLatin1String("current")).toObject();
    currentInstaller = current.value(QLatin1String("installer")).toString();
    attempts = current.value(QLatin1String("attempts")).toInt(0);
    removalStarted = current.value(QLatin1String("removing")).toBool(false);
    info(QStringLiteral("Current data installer:[%1] attempts[%2]").arg(currentInstaller).arg(attempts));
    if (removalStarted)
        info(QStringLiteral("Current data: removal of the previous version was started"));
}

bool UpdaterConfig::saveConf()
{
    lastError.clear();
    // The object is built anew, so "removing" disappears from the file as soon as removalStarted
    // is false at a save. Any other key inside "current" is dropped as well.
    QJsonObject current{{QStringLiteral("installer"), currentInstaller}, {QStringLiteral("attempts"), attempts}};
    if (removalStarted)
        current.insert(QStringLiteral("removing"), true);
    // json in memory takes the new state before anything is written. If the save fails, memory
    // holds the new state and the file still the old one.
    json.insert(QStringLiteral("current"), current);

    const QString path = confFilePath();
    // QSaveFile writes a temporary file beside the old one and renames it over
    // the old one only when everything was written: a crash or a full disk
    // never leaves a truncated configuration (and the state in it is kept).
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        lastError = QStringLiteral("Ошибка открытия файла для записи\n%1\n%2").arg(path, file.errorString());
        critical(lastError);
        return false;
    }
    const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Indented);
    // Flushed and checked before the commit: Qt 6.4's commit() does not
    // notice a flush that wrote only part of the buffer (a full disk) and
    // would put the truncated file in place of the old one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        lastError = QStringLiteral("Ошибка записи в файл\n%1\n%2").arg(path, file.errorString());
        file.cancelWriting(); // the temporary file is removed, the old file stays
        critical(lastError);
        return false;
    }
    // Only this step replaces the old file, so a failure here is a failed save even though all
    // bytes were written.
    if (!file.commit()) {
        lastError = QStringLiteral("Ошибка записи в файл\n%1\n%2").arg(path, file.errorString());
        critical(lastError);
        return false;
    }
    return true;
}

bool UpdaterConfig::parseServerVersion(const QString& text)
{
    lastError.clear();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        lastError = QStringLiteral("Ошибка разбора серверной версии\n%1").arg(parseError.errorString());
        critical(lastError);
        return false;
    }
    const QJsonObject description = doc.object();

    // Trimmed as the local version is: "3.0.10 " is 3.0.10.
    const QString version = description.value(QLatin1String("version")).toString().trimmed();
    if (version.isEmpty()) {
        lastError = QStringLiteral("Информация сервера обновлений: неверно задана версия обновления");
        critical(lastError);
        return false;
    }
    serverVersion = version;
    info(QStringLiteral("Interpreted server installer version: [%1]").arg(serverVersion));

    const QString filename = description.value(QLatin1String("filename")).toString();
    if (filename.isEmpty()) {
        lastError = QStringLiteral("Информация сервера обновлений: неверно задан файл инсталтяора");
        critical(lastError);
        return false;
    }
    // The name is joined to the download folder and the file is run later:
    // a name with folder parts could write or run a file anywhere.
    if (!UpdaterRules::isBareFileName(filename)) {
        lastError = QStringLiteral("Информация сервера обновлений: имя файла инсталлятора [%1] содержит путь, "
                                   "допускается только имя файла")
                        .arg(filename);
        critical(lastError);
        return false;
    }
    serverFilename = filename;
    info(QStringLiteral("Interpreted server installer filename: [%1]").arg(serverFilename));

    const QJsonValue sizeValue = description.value(QLatin1String("filesize"));
    const double size = sizeValue.toDouble(0);
    if (!sizeValue.isDouble() || std::floor(size) != size || size < double(MinInstallerSize) ||
        size > double(MaxInstallerSize)) {
        lastError = QStringLiteral("Информация сервера обновлений: неверно задан объем инсталтяора");
        critical(lastError);
        return false;
    }
    serverFilesize = int(size);
    info(QStringLiteral("Interpreted server installer size: [%1] bytes").arg(serverFilesize));

    const QString md5 = description.value(QLatin1String("md5sum")).toString();
    if (md5.isEmpty()) {
        lastError = QStringLiteral("Информация сервера обновлений: неверно задана контрольная сумма инсталтяора");
        critical(lastError);
        return false;
    }
    serverMd5 = md5;
    info(QStringLiteral("Interpreted server installer md5 checksum: [%1]").arg(serverMd5));
    return true;
}
