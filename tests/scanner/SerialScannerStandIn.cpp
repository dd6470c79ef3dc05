/*
 * Runs the serialscanner-emulator program as a child process and exchanges lines of text with it.
 * start() has to succeed first: it launches the program and takes the pseudo-terminal path from
 * the first output line. command() then writes one JSON object per line and reads one line back as
 * the answer. Both read the same output stream in order, so answers are matched to commands by
 * sequence alone.
 */
#include "SerialScannerStandIn.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QtTest>

#include "TestSupport.h"

SerialScannerStandIn::~SerialScannerStandIn()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel(); // the stand-in ends at the end of its input
        // Up to three seconds are allowed for a normal exit before the process is killed.
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

bool SerialScannerStandIn::start(const QString& linkPath, const QString& journalPath)
{
    m_process.setProgram(TestSupport::binDir() + QStringLiteral("/serialscanner-emulator"));
    m_process.setArguments({QStringLiteral("--link"), linkPath, QStringLiteral("--journal"), journalPath});
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_failure = m_process.errorString();
        return false;
    }
    QDeadlineTimer deadline(5000);
    // The state check ends the wait early when the program exits before printing anything.
    while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(50);
    const QByteArray line = m_process.readLine().trimmed();
    if (!line.startsWith("pty ")) {
        m_failure = QStringLiteral("no pty line: '%1' %2")
                        .arg(QString::fromUtf8(line), QString::fromUtf8(m_process.readAllStandardError()));
        return false;
    }
    // Drops the four characters of "pty ", leaving the bare path.
    m_path = QString::fromUtf8(line.mid(4));
    return true;
}

QJsonObject SerialScannerStandIn::command(const QJsonObject& command, const std::function<void()>& whileWaiting,
                                          int timeoutMs)
{
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine() && !deadline.hasExpired()) {
        QTest::qWait(5);
        if (whileWaiting)
            whileWaiting();
    }
    // A timeout gives an empty object, which callers can tell from a real answer.
    if (!m_process.canReadLine())
        return {};
    return QJsonDocument::fromJson(m_process.readLine()).object();
}
