#pragma once

#include "LogCapture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The control channel of the orvelpos-emulator (POST /_control).
class OrvelPosControl
{
public:
    explicit OrvelPosControl(quint16 port) : m_port(port) {}

    // Sends a command and returns the reply object (empty on failure).
    QJsonObject command(const QJsonObject& command) const;
    bool queue(const QJsonArray& faults) const;
    bool queue(const QJsonObject& fault) const { return queue(QJsonArray{fault}); }
    bool clear() const;
    QJsonObject state() const;
    QStringList printerLines() const;
    bool setCash(double cash) const;

private:
    quint16 m_port;
};

// Reads a journal of JSON lines into objects.
QList<QJsonObject> readJsonLines(const QString& path);
