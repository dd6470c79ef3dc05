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

    // Fault starters for the next request of `method`, named after what the
    // register does to its client.
    // Registers the document (or does whatever the request asks), then
    // drops the connection without a reply.
    bool registerThenDrop(const QString& method) const;
    // Does the work at once and answers only after `ms`, whether or not the
    // client still waits.
    bool registerThenAnswerLate(const QString& method, int ms) const;
    // Refuses with that status and error text; nothing is registered.
    bool refuse(const QString& method, int status, const QString& error) const;
    // Answers normally, with these keys written over the reply.
    bool patchReply(const QString& method, const QJsonObject& set) const;

private:
    quint16 m_port;
};

// Reads a journal of JSON lines into objects.
QList<QJsonObject> readJsonLines(const QString& path);
