#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <functional>

// The serial scanner stand-in (serialscanner-emulator) as a child process.
// Its first line is "pty PATH" rather than a port line, and it takes its
// commands on standard input, so it is started here rather than through
// TestSupport::EmulatorProcess.
class SerialScannerStandIn
{
public:
    SerialScannerStandIn() = default;
    ~SerialScannerStandIn();
    SerialScannerStandIn(const SerialScannerStandIn&) = delete;
    SerialScannerStandIn& operator=(const SerialScannerStandIn&) = delete;

    // Starts it with a link at linkPath and a journal; false when it did not
    // report its pseudo-terminal.
    bool start(const QString& linkPath, const QString& journalPath);
    QString path() const { return m_path; }
    QString failure() const { return m_failure; }

    // Sends a command and waits for its answer. The event loop keeps
    // running meanwhile and whileWaiting runs between looks, so the program
    // under test reads the pieces of a scan as they arrive.
    QJsonObject command(const QJsonObject& command, const std::function<void()>& whileWaiting = {},
                        int timeoutMs = 10000);

private:
    QProcess m_process;
    QString m_path;
    QString m_failure;
};
