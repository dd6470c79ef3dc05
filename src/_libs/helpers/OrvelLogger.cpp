/*
 * Turns log messages into lines and appends them to files, each file filtering by its own lowest
 * level. A message enters through Logger::write, which stamps it once and passes it to the
 * registered appenders under the logger's lock; an appender drops it by level or expands its
 * format, opens its file if need be and writes. Locks are taken in one order, the logger's first
 * and then the appender's settings lock. Neither is recursive, so code that holds one must not
 * call anything that takes it again or that logs.
 */
#include "OrvelLogger.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

namespace OrvelLog {

// A value outside the enum gives an empty string here and '?' in levelLetter.
QString levelName(Level level)
{
    switch (level) {
    case Level::Trace:
        return QStringLiteral("Trace");
    case Level::Debug:
        return QStringLiteral("Debug");
    case Level::Info:
        return QStringLiteral("Info");
    case Level::Warning:
        return QStringLiteral("Warning");
    case Level::Error:
        return QStringLiteral("Error");
    case Level::Fatal:
        return QStringLiteral("Fatal");
    }
    return QString();
}

QChar levelLetter(Level level)
{
    switch (level) {
    case Level::Trace:
        return QLatin1Char('T');
    case Level::Debug:
        return QLatin1Char('D');
    case Level::Info:
        return QLatin1Char('I');
    case Level::Warning:
        return QLatin1Char('W');
    case Level::Error:
        return QLatin1Char('E');
    case Level::Fatal:
        return QLatin1Char('F');
    }
    return QLatin1Char('?');
}

bool rotateFile(const QString& fileName, qint64 limitBytes, int generations)
{
    const QFileInfo info(fileName);
    const qint64 size = info.exists() ? info.size() : 0;
    if (size < limitBytes || generations < 1)
        return false;

    const auto generation = [&fileName](int n) { return fileName + QLatin1Char('.') + QString::number(n); };
    QFile::remove(generation(generations));
    // Oldest first, because QFile::rename does not overwrite an existing file: with 5 generations
    // .5 is deleted, then .4 becomes .5, down to .1 becoming .2, which leaves .1 free for the
    // current file.
    for (int n = generations - 1; n >= 1; --n) {
        if (QFile::exists(generation(n)))
            QFile::rename(generation(n), generation(n + 1));
    }
    QFile::rename(fileName, generation(1));
    return true;
}

// ---------------------------------------------------------------------------

FileAppender::FileAppender(const QString& fileName) : m_fileName(fileName) {}

FileAppender::~FileAppender()
{
    if (m_file.isOpen()) {
        m_file.flush();
        m_file.close();
    }
}

void FileAppender::setFileName(const QString& fileName)
{
    QMutexLocker locker(&m_settingsLock);
    if (m_file.isOpen())
        m_file.close();
    m_fileName = fileName;
    m_openFailed = false;
}

QString FileAppender::fileName() const
{
    QMutexLocker locker(&m_settingsLock);
    return m_fileName;
}

void FileAppender::setFormat(const QString& format)
{
    QMutexLocker locker(&m_settingsLock);
    m_format = format;
}

QString FileAppender::format() const
{
    QMutexLocker locker(&m_settingsLock);
    return m_format;
}

void FileAppender::setDetailsLevel(Level level)
{
    m_level.store(int(level));
}

Level FileAppender::detailsLevel() const
{
    return Level(m_level.load());
}

void FileAppender::setFlushOnWrite(bool flush)
{
    m_flush.store(flush);
}

bool FileAppender::flushOnWrite() const
{
    return m_flush.load();
}

// Scans a copy of the format once from left to right. No line end is added, so the format has to
// contain one.
QString FileAppender::formatLine(const QDateTime& time, Level level, Qt::HANDLE threadId, const QString& message) const
{
    const QString fmt = format();
    QString out;
    out.reserve(fmt.size() + message.size() + 32);

    int i = 0;
    const int n = int(fmt.size());
    while (i < n) {
        const QChar c = fmt.at(i);
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        if (fmt.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }
        if (fmt.at(i + 1) != QLatin1Char('{')) {
            out += c;
            ++i;
            continue;
        }
        const int close = int(fmt.indexOf(QLatin1Char('}'), i + 2));
        if (close < 0) {
            out += fmt.mid(i);
            break;
        }
        // For "%{Type}" at i = 0, close is 6, so the name is the 4 characters from index 2 and
        // scanning goes on at 7.
        const QString name = fmt.mid(i + 2, close - i - 2);
        int next = close + 1;

        if (name == QLatin1String("time")) {
            QString timeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
            if (next < n && fmt.at(next) == QLatin1Char('{')) {
                const int end = int(fmt.indexOf(QLatin1Char('}'), next + 1));
                // A '{' that is never closed keeps the default time format and is then copied as
                // ordinary text.
                if (end > 0) {
                    timeFormat = fmt.mid(next + 1, end - next - 1);
                    next = end + 1;
                }
            }
            out += time.toString(timeFormat);
        } else if (name == QLatin1String("Type")) {
            out += levelName(level);
        } else if (name == QLatin1String("type")) {
            out += levelName(level).toLower();
        } else if (name == QLatin1String("TypeOne")) {
            out += levelLetter(level);
        } else if (name == QLatin1String("typeOne")) {
            out += levelLetter(level).toLower();
        } else if (name == QLatin1String("threadid")) {
            out += QStringLiteral("0x") + QString::number(quintptr(threadId), 16);
        } else if (name == QLatin1String("message")) {
            // The inserted text is not scanned itself, so percent signs in a message stay as they
            // are.
            out += message;
        } else {
            // Unknown placeholder: keep it as written.
            out += fmt.mid(i, next - i);
        }
        i = next;
    }
    return out;
}

// The caller must hold m_settingsLock, as the file, its name and the failure mark are all used
// here.
bool FileAppender::openFile()
{
    if (m_file.isOpen())
        return true;
    if (m_openFailed || m_fileName.isEmpty())
        return false;
    m_file.setFileName(m_fileName);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // Do not retry on every line; a new file name clears the mark.
        m_openFailed = true;
        return false;
    }
    return true;
}

void FileAppender::write(const QDateTime& time, Level level, Qt::HANDLE threadId, const QString& message)
{
    if (int(level) < m_level.load())
        return;
    // Formatted before the lock is taken: formatLine calls format(), which locks m_settingsLock
    // too, and locking it twice on one thread would deadlock.
    const QByteArray line = formatLine(time, level, threadId, message).toUtf8();
    QMutexLocker locker(&m_settingsLock);
    if (!openFile())
        return;
    m_file.write(line);
    if (m_flush.load())
        m_file.flush();
}

// ---------------------------------------------------------------------------

Logger& Logger::instance()
{
    // Never destroyed: threads and static destructors may still log while
    // the process ends. Every line is flushed, so nothing is lost.
    static Logger* logger = new Logger;
    return *logger;
}

void Logger::registerAppender(FileAppender* appender)
{
    if (!appender)
        return;
    QMutexLocker locker(&m_lock);
    // A second entry for the same appender would double its lines and make clearAppenders delete
    // it twice.
    if (!m_appenders.contains(appender))
        m_appenders.append(appender);
}

void Logger::removeAppender(FileAppender* appender)
{
    // Logger::write holds this lock for its whole loop, so an appender is not deleted while a
    // message is being written through it.
    QMutexLocker locker(&m_lock);
    if (m_appenders.removeAll(appender) > 0)
        delete appender;
}

void Logger::clearAppenders()
{
    QMutexLocker locker(&m_lock);
    qDeleteAll(m_appenders);
    m_appenders.clear();
}

QList<FileAppender*> Logger::appenders() const
{
    // The list is a copy, but the pointers still belong to the logger and dangle once their
    // appender is removed.
    QMutexLocker locker(&m_lock);
    return m_appenders;
}

void Logger::write(Level level, const QString& message)
{
    // Taken once, before the lock: all files show the same time for a message, and waiting for
    // another thread does not shift it.
    const QDateTime now = QDateTime::currentDateTime();
    const Qt::HANDLE threadId = QThread::currentThreadId();
    QMutexLocker locker(&m_lock);
    for (FileAppender* appender : std::as_const(m_appenders))
        appender->write(now, level, threadId, message);
}

} // namespace OrvelLog
