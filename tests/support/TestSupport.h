#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

// Folder of the build's programs (build/bin), taken from ORVEL_BIN_DIR or,
// failing that, the folder of the running test.
QString binDir();

// The project's source folder (ORVEL_SOURCE_DIR), for fixtures and samples.
QString sourceDir();

// The test's private home (ORVEL_TEST_HOME): holds the XDG folders that CTest
// points the test at. resetHome() wipes and recreates it, so nothing depends on
// an earlier run's leftovers.
QString testHome();
void resetHome();

// The machine-wide data folder the program sees (first entry of XDG_DATA_DIRS),
// created on demand.
QString machineDataDir();

// Writes bytes to a file, creating its folder; returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// One emulator program from build/bin, started on a free loopback port
// ("--listen 127.0.0.1:0"); the port is read from its first line
// "listening on PORT". A serial device stand-in prints "pty PATH" before
// that line: ptyPath() is then the serial port to open. Stopped (killed) on
// destruction.
class EmulatorProcess
{
public:
    EmulatorProcess(const QString& program, const QStringList& extraArgs = {});
    ~EmulatorProcess();

    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // Starts the program and waits (up to timeoutMs) for its port line.
    bool start(int timeoutMs = 10000);
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    QString ptyPath() const { return m_ptyPath; }
    QString url(const QString& scheme = QStringLiteral("http")) const;
    // Everything the program printed on standard error so far (for diagnostics).
    QByteArray errorOutput();
    QProcess& process() { return m_process; }

private:
    QString m_program;
    QStringList m_args;
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_stderr;
    QString m_ptyPath;
};

} // namespace TestSupport
