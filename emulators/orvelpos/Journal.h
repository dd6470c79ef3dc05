#pragma once

#include <QFile>
#include <QJsonObject>
#include <QString>

// JSON lines of everything the emulator received and sent: one compact
// object per line with "Time" (ISO 8601 with milliseconds) and "Event".
// Every line is flushed at once so a test can read the file while the
// emulator runs. Without a file nothing is written.
class Journal
{
public:
    bool open(const QString& path, QString* error);
    void write(const QString& event, QJsonObject fields);

private:
    QFile m_file;
};
