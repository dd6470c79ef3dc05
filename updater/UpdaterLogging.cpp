/*
 * Tests whether the program folder can be written to, sets up the updater's log file and writes
 * the lines that open each run. The folder check reports through a message text because it has to
 * work before any log exists. initLogging then creates the appender and keeps it in g_appender,
 * which the level switch and the file name query use afterwards. The banner comes last, since it
 * goes through the log.
 */
#include "UpdaterLogging.h"

#include "OrvelLogger.h"
#include "UpdaterIdentity.h"
#include "orveldebug.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace UpdaterLogging {

const char* const kLogFormat = "%{time}{yyyy-MM-dd HH:mm:ss.zzz} [%{TypeOne}] %{message}\n";

namespace {
// The one appender of the process; owned by the process-wide logger, kept
// here so that setDebugLevel can reach it.
OrvelLog::FileAppender* g_appender = nullptr;
} // namespace

bool checkWritableFolder(const QString& folder, QString* message)
{
    const QString native = QDir::toNativeSeparators(folder);
    if (!QFileInfo(folder).isDir()) {
        *message = QStringLiteral("Директория [%1] не существует").arg(native);
        return false;
    }
    // Creating a real file is the test, as permission flags alone do not prove that writing works.
    // QTemporaryFile adds a random part to the name, so an existing temp_file.txt is not touched.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("temp_file.txt")));
    if (!probe.open()) {
        *message = QStringLiteral("Директория [%1] не является доступной для записи и не может быть использована "
                                  "(смотрите документацию)")
                       .arg(native);
        return false;
    }
    probe.close();
    probe.remove();
    return true;
}

void initLogging(const QString& baseDir)
{
    // A second appender on the same file would write each line twice.
    if (g_appender)
        return;
    // The appender does not exist yet, so problems with the folders go out as plain Qt messages.
    if (!QFileInfo(baseDir).isDir() && !QDir().mkpath(baseDir))
        qCritical().noquote() << "Unable create work dir base folder" << QDir::toNativeSeparators(baseDir);

    // Plain joining is why baseDir must end with a separator: "/a/b/" gives "/a/b/logs", but
    // "/a/b" would give "/a/blogs".
    const QString logsDir = baseDir + QStringLiteral("logs");
    qInfo().noquote() << QStringLiteral("logs dir: ") + QFileInfo(logsDir).absoluteFilePath();
    if (!QFileInfo(logsDir).isDir() && !QDir().mkdir(logsDir))
        qCritical() << "Unable create log dir";

    auto* appender = new OrvelLog::FileAppender;
    appender->setFlushOnWrite(true);
    appender->setFileName(QDir(logsDir).filePath(QStringLiteral("orvelupdater.log")));
    // Done after the file name is set and before the appender is registered, so no line of this
    // run is logged through it ahead of the rotation.
    rotateLogFile(appender);
    appender->setFormat(QString::fromLatin1(kLogFormat));
    appender->setDetailsLevel(OrvelLog::Level::Info);
    OrvelLog::Logger::instance().registerAppender(appender);
    g_appender = appender;
    setFileLoggingActive(true);
}

QString logFilePath()
{
    return g_appender ? g_appender->fileName() : QString();
}

void setDebugLevel(bool on)
{
    // Has no lasting effect before initLogging, which sets the Info level itself.
    qDebug() << "setDebugLevel" << on;
    if (g_appender)
        g_appender->setDetailsLevel(on ? OrvelLog::Level::Debug : OrvelLog::Level::Info);
}

void writeStartBanner(bool serviceMode, const QString& executablePath)
{
    logInfo(QString::fromLatin1(UpdaterLog::Main), nullptr, QString(78, QLatin1Char('-')));
    QString identity =
        QStringLiteral("%1 %2 %3")
            .arg(QString::fromLatin1(UpdaterIdentity::Name), QString::fromLatin1(UpdaterIdentity::Version),
                 QString::fromLatin1(UpdaterIdentity::BuildDate));
    if (serviceMode)
        identity += QStringLiteral(" in SERVICE mode");
    logInfo(QString::fromLatin1(UpdaterLog::Main), nullptr, identity);
    logInfo(QString::fromLatin1(UpdaterLog::Main), nullptr,
            QStringLiteral("Application started from %1").arg(QDir::toNativeSeparators(executablePath)));
}

} // namespace UpdaterLogging
