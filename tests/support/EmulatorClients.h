#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QStringList>

// Collects every Qt message (the driver logs through Qt's message channels)
// while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    // Lines that contain `text`.
    QStringList matching(const QString& text) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QtMessageHandler m_previous = nullptr;
};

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
