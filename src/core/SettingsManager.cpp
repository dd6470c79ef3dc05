/*
 * Finds, reads and parses the JSON configuration and hands out its sections. load takes its path
 * from filePath, which builds on dataFolderPath; each failure puts its text in m_error and falls
 * through to the shared log line and return, while success leaves early. Until a load succeeds,
 * section returns empty objects.
 */
#include "SettingsManager.h"

#include "orveldebug.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStandardPaths>

namespace {
const QString kTag = QStringLiteral("SettingsMgr");
}

QString dataFolderPath(const QString& name)
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    QString base;
    if (locations.size() > 1)
        base = locations.at(1);
    else if (!locations.isEmpty())
        base = locations.constLast();
    // The trailing separator lets filePath append the file name directly. If no location was
    // found, base is empty and QDir takes it as the current directory.
    return QDir::toNativeSeparators(QDir(base).absoluteFilePath(name) + QDir::separator());
}

SettingsManager::SettingsManager(QObject* parent) : QObject(parent) {}

QString SettingsManager::filePath()
{
    return QDir::toNativeSeparators(dataFolderPath(QStringLiteral(".OrvelFront")) + QStringLiteral("OrvelFront.conf"));
}

bool SettingsManager::load()
{
    const QString path = filePath();
    logInfo(kTag, this, QStringLiteral("Configuration file %1").arg(path));

    if (!QFileInfo::exists(path)) {
        m_error = QStringLiteral("Файл конфигурации\n%1\nне найден").arg(path);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            m_error = QStringLiteral("Ошибка чтения файла\n%1\n%2").arg(path, file.errorString());
        } else {
            const QByteArray bytes = file.readAll();
            file.close();
            QJsonParseError parseError;
            const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
            if (parseError.error != QJsonParseError::NoError) {
                m_error = QStringLiteral("Ошибка разбора файла\n%1\n%2").arg(path, parseError.errorString());
            } else {
                // A root that is an array gives an empty configuration.
                m_config = doc.object();
                // Drops the text of an earlier failed load. A failed load, in turn, does not touch
                // m_config, so sections from an earlier success stay available.
                m_error.clear();
                return true;
            }
        }
    }

    logCritical(kTag, this, m_error);
    return false;
}

QJsonObject SettingsManager::section(const QString& name) const
{
    return m_config.value(name).toObject();
}
