#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace TestSupport {

QString binDir()
{
    const QString env = qEnvironmentVariable("ORVEL_BIN_DIR");
    if (!env.isEmpty())
        return env;
    return QCoreApplication::applicationDirPath();
}

QString sourceDir()
{
    return qEnvironmentVariable("ORVEL_SOURCE_DIR");
}

QString testHome()
{
    QString home = qEnvironmentVariable("ORVEL_TEST_HOME");
    if (home.isEmpty())
        home = QDir::tempPath() + QStringLiteral("/orvel-test-home");
    return home;
}

void resetHome()
{
    QDir(testHome()).removeRecursively();
    QDir().mkpath(testHome());
    QDir().mkpath(machineDataDir());
}

QString machineDataDir()
{
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    QString first = dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts).value(0);
    if (first.isEmpty())
        first = testHome() + QStringLiteral("/data");
    QDir().mkpath(first);
    return first;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

EmulatorProcess::EmulatorProcess(const QString& program, const QStringList& extraArgs)
    : m_program(program), m_args(extraArgs)
{}

EmulatorProcess::~EmulatorProcess()
{
    stop();
}

bool EmulatorProcess::start(int timeoutMs)
{
    QString path = m_program;
    if (!QFileInfo(path).isAbsolute())
        path = binDir() + QLatin1Char('/') + m_program;
    QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")};
    args += m_args;
    m_process.setProgram(path);
    m_process.setArguments(args);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    QDeadlineTimer deadline(timeoutMs);
    QByteArray line;
    while (!deadline.hasExpired()) {
        if (m_process.canReadLine()) {
            line = m_process.readLine().trimmed();
            // A serial device stand-in first names its pseudo-terminal.
            if (line.startsWith("pty ")) {
                m_ptyPath = QString::fromLocal8Bit(line.mid(4));
                continue;
            }
            break;
        }
        if (m_process.state() != QProcess::Running)
            break;
        m_process.waitForReadyRead(qMax<qint64>(1, deadline.remainingTime()));
    }
    m_stderr += m_process.readAllStandardError();
    const QByteArray prefix("listening on ");
    if (!line.startsWith(prefix)) {
        qWarning("emulator %s did not report its port: '%s' %s", qPrintable(m_program), line.constData(),
                 m_stderr.constData());
        stop();
        return false;
    }
    bool ok = false;
    m_port = line.mid(prefix.size()).toUShort(&ok);
    return ok && m_port != 0;
}

void EmulatorProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

bool EmulatorProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString EmulatorProcess::url(const QString& scheme) const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_port);
}

QByteArray EmulatorProcess::errorOutput()
{
    m_stderr += m_process.readAllStandardError();
    return m_stderr;
}

} // namespace TestSupport
