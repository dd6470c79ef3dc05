/*
 * Routes tagged log calls and Qt's own messages through one Qt message handler into the log files.
 * logDebug and its siblings build a line and emit it as a Qt message; debugMessagesHandler then
 * drops filtered text, maps the Qt type to a logger level and hands the line to OrvelLog::Logger.
 * Until file logging is marked active, the handler also echoes messages to the handler Qt had
 * before. installDebugMessagesHandler makes this path live and initLogging supplies the files, so
 * a message sent earlier reaches only the echo, unless other appenders are registered.
 */
#include "orveldebug.h"

#include "OrvelLogger.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMessageLogger>
#include <QMutex>
#include <QThread>

#include <atomic>

// The closing line feed matters, since the appender adds none. A warning from thread 0x1a2c comes
// out as "19-10-2026 08:05:03.042 [W] [0x1a2c] text".
const char* const kMainLogFormat = "%{time}{dd-MM-yyyy HH:mm:ss.zzz} [%{TypeOne}] [%{threadid}] %{message}\n";

namespace {

// The handler Qt had before this helper touched anything (Qt's default one).
// Taken during static initialisation: installing a null handler returns it.
QtMessageHandler takePreviousHandler()
{
    return qInstallMessageHandler(nullptr);
}
const QtMessageHandler g_previousHandler = takePreviousHandler();

// Message fragments to drop. Appended to at start-up only, before any worker
// thread exists; read without a lock afterwards.
QStringList& messageFilter()
{
    static QStringList list;
    return list;
}

// Thread names by thread id; created by installDebugMessagesHandler.
QHash<Qt::HANDLE, QString>* g_threadNames = nullptr;
QMutex g_threadNamesLock;

std::atomic<bool> g_fileLogging{false};

// The appenders that initLogging created, so that a second call (another
// work folder) replaces them instead of doubling every line.
QList<OrvelLog::FileAppender*> g_ownAppenders;

QString hexId(quintptr value)
{
    // Pads on the left with blanks to 8 characters, so 0xabcd gives four blanks and "abcd"; longer
    // values are not cut.
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char(' '));
}

void writeTagged(QtMsgType type, const QString& tag, QObject* object, const QString& message)
{
    const QByteArray line = formatLogLine(tag, object, message).toUtf8();
    QMessageLogger logger(nullptr, 0, nullptr, "default");
    // The line is passed as a %s argument, not as the format, so percent signs in a message are
    // not read as conversions.
    switch (type) {
    case QtDebugMsg:
        logger.debug("%s", line.constData());
        break;
    case QtInfoMsg:
        logger.info("%s", line.constData());
        break;
    case QtWarningMsg:
        logger.warning("%s", line.constData());
        break;
    default:
        logger.critical("%s", line.constData());
        break;
    }
}

} // namespace

QString formatLogLine(const QString& tag, QObject* object, const QString& message)
{
    // Longer tags are cut: "registration" becomes "REGISTRATI".
    const QString tagText = tag.toUpper().leftJustified(10, QLatin1Char(' '), true);
    const QString objectText = object ? hexId(quintptr(object)) : QString(8, QLatin1Char(' '));
    // One arg() call fills all three places in a single pass, so text such as "%2" inside the tag
    // is not taken for a place marker.
    return QStringLiteral("%1 %2 %3").arg(tagText, objectText, message);
}

void logDebug(const QString& tag, QObject* object, const QString& message)
{
    writeTagged(QtDebugMsg, tag, object, message);
}

void logInfo(const QString& tag, QObject* object, const QString& message)
{
    writeTagged(QtInfoMsg, tag, object, message);
}

void logWarning(const QString& tag, QObject* object, const QString& message)
{
    writeTagged(QtWarningMsg, tag, object, message);
}

void logCritical(const QString& tag, QObject* object, const QString& message)
{
    writeTagged(QtCriticalMsg, tag, object, message);
}

void installDebugMessagesHandler()
{
    {
        // Modules install the handler again from their own initLogger; the
        // table (and any name in it) stays as it is then.
        QMutexLocker locker(&g_threadNamesLock);
        if (!g_threadNames)
            g_threadNames = new QHash<Qt::HANDLE, QString>;
    }
    qInstallMessageHandler(debugMessagesHandler);
}

void uninstallDebugMessagesHandler()
{
    qInstallMessageHandler(nullptr);
}

void installDebugMessagesFilter(const QStringList& items)
{
    // Items add up over calls. An empty item would match every message and so silence all logging.
    messageFilter().append(items);
    qDebug() << "installDebugMessagesFilter, appeded items:" << items.size();
}

bool isFilteredMessage(const QString& message)
{
    for (const QString& item : std::as_const(messageFilter())) {
        if (message.contains(item))
            return true;
    }
    return false;
}

void registerThreadName(Qt::HANDLE threadId, const QString& name)
{
    const QString stored = name.toUpper().leftJustified(8, QLatin1Char(' '));
    {
        // This block ends before the qDebug below: the handler may call threadName, which takes
        // the same non-recursive lock and would deadlock if it were still held.
        QMutexLocker locker(&g_threadNamesLock);
        if (!g_threadNames)
            g_threadNames = new QHash<Qt::HANDLE, QString>;
        g_threadNames->insert(threadId, stored);
    }
    qDebug().noquote()
        << QStringLiteral("Register QThread Name [%1] is alias of [%2]").arg(stored, hexId(quintptr(threadId)));
}

QString threadName(Qt::HANDLE threadId)
{
    {
        QMutexLocker locker(&g_threadNamesLock);
        if (g_threadNames) {
            const QString name = g_threadNames->value(threadId);
            if (!name.isEmpty())
                return name;
        }
    }
    return hexId(quintptr(threadId));
}

void debugMessagesHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (isFilteredMessage(message))
        return;

    OrvelLog::Level level;
    switch (type) {
    case QtDebugMsg:
        level = OrvelLog::Level::Debug;
        break;
    case QtInfoMsg:
        level = OrvelLog::Level::Info;
        break;
    case QtWarningMsg:
        level = OrvelLog::Level::Warning;
        break;
    case QtCriticalMsg:
        level = OrvelLog::Level::Error;
        break;
    case QtFatalMsg:
        level = OrvelLog::Level::Fatal;
        break;
    default:
        return;
    }
    // Runs in the sender's thread and before the echo, so a fatal message has been passed to the
    // appenders before Qt ends the program.
    OrvelLog::Logger::instance().write(level, message);

    if (!g_fileLogging.load() && g_previousHandler) {
        const QString echo = QStringLiteral("%1 [%2] %3")
                                 .arg(QDateTime::currentDateTime().toString(Qt::ISODate),
                                      threadName(Qt::HANDLE(QThread::currentThread())), message);
        g_previousHandler(type, context, echo);
    }
}

void rotateLogFile(OrvelLog::FileAppender* appender)
{
    if (!appender)
        return;
    OrvelLog::rotateFile(appender->fileName(), 2000000, 5);
}

bool isFileLoggingActive()
{
    return g_fileLogging.load();
}

void setFileLoggingActive(bool active)
{
    g_fileLogging.store(active);
}

void initLogging(const QString& baseDir)
{
    const QString logsDir = baseDir + QStringLiteral("logs");
    qInfo().noquote() << QStringLiteral("logs dir: ") + QFileInfo(logsDir).absoluteFilePath();

    QDir dir(logsDir);
    if (!dir.exists()) {
        // Only the last level: the work folder itself must already exist.
        if (!QDir().mkdir(logsDir))
            qCritical() << "Unable create log dir";
    }

    OrvelLog::Logger& logger = OrvelLog::Logger::instance();
    // The logger owns these objects: removeAppender deletes them, which also closes their files
    // before the rotation below renames them.
    for (OrvelLog::FileAppender* old : std::as_const(g_ownAppenders))
        logger.removeAppender(old);
    g_ownAppenders.clear();

    const struct
    {
        const char* file;
        OrvelLog::Level level;
    } files[] = {
        {"debug.log", OrvelLog::Level::Debug},
        {"info.log", OrvelLog::Level::Info},
        {"error.log", OrvelLog::Level::Warning},
    };
    // Each level is a lower bound, so the files overlap: a warning goes into all three, an info
    // message into debug.log and info.log, a debug message into debug.log alone.
    for (const auto& f : files) {
        auto* appender = new OrvelLog::FileAppender;
        appender->setFlushOnWrite(true);
        appender->setFileName(QDir(logsDir).filePath(QString::fromLatin1(f.file)));
        // Reads the name set above, and has to run while the file is still closed: the appender
        // opens it only at its first write.
        rotateLogFile(appender);
        appender->setFormat(QString::fromLatin1(kMainLogFormat));
        appender->setDetailsLevel(f.level);
        // Registered last, so that another thread's message never meets an appender without its
        // format and level.
        logger.registerAppender(appender);
        g_ownAppenders.append(appender);
    }

    g_fileLogging.store(true);
}

// Fixed notation with a point as decimal separator whatever the locale: 2.345678 gives "2.3" and 2
// gives "2.0". The two functions below keep two and three decimals.
QString doubleToText1(double value)
{
    return QString::number(value, 'f', 1);
}

QString doubleToText2(double value)
{
    return QString::number(value, 'f', 2);
}

QString doubleToText3(double value)
{
    return QString::number(value, 'f', 3);
}
