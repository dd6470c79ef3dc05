#pragma once

#include <QFile>
#include <QJsonObject>
#include <QString>

// The emulator's journal: one compact JSON object per line, each with the
// time ("Time", ISO 8601 with milliseconds) and the kind of event ("Event").
// Lines are flushed at once, so a test can read the file while the emulator
// runs. Without a file the journal writes nothing.
class Journal
{
public:
    bool open(const QString& path, QString* error);
    bool isOpen() const { return m_file.isOpen(); }
    void write(const QString& event, QJsonObject fields);

private:
    QFile m_file;
};
