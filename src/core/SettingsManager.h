#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

// A folder under the machine-wide data folder (the second generic data
// location; on Linux the first entry of XDG_DATA_DIRS), with a trailing
// native separator, in native separators. With fewer than two generic data
// locations the last one there is is used.
QString dataFolderPath(const QString& name);

// The program's configuration: one JSON object in "OrvelFront.conf" in the
// work folder, read once at start-up. Each top-level key is a section that
// is handed whole to the module or model that owns it.
class SettingsManager : public QObject
{
public:
    explicit SettingsManager(QObject* parent = nullptr);

    // The work folder's configuration file path.
    static QString filePath();

    // Reads and parses the file. On false, errorString() tells why.
    bool load();

    // The object under the top-level key name; an empty object when the key
    // is missing or its value is not an object.
    QJsonObject section(const QString& name) const;

    QString errorString() const { return m_error; }

private:
    QJsonObject m_config;
    QString m_error;
};
