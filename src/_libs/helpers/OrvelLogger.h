#pragma once

// A small process-wide logger: a set of file appenders, each with its own
// line format and lowest level. One lock serialises every write, so lines
// written from several threads never interleave; each line is flushed as
// soon as it is written.
//
// Format placeholders understood by FileAppender::setFormat:
//   %{time}{FORMAT}  local time, QDateTime format (default
//                    "yyyy-MM-ddTHH:mm:ss.zzz" when no {FORMAT} follows)
//   %{Type}          level name ("Debug", "Info", "Warning", ...)
//   %{type}          level name in lower case
//   %{TypeOne}       level as one upper-case letter (D, I, W, E, F, T)
//   %{typeOne}       level as one lower-case letter
//   %{threadid}      id of the writing thread, hexadecimal ("0x...")
//   %{message}       the message text
//   %%               a literal percent sign
// Anything else is copied as it stands.

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>

namespace OrvelLog {

enum class Level {
    Trace = 0,
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
    Fatal = 5
};

QString levelName(Level level);
QChar levelLetter(Level level);

// Rotates fileName when it is at least limitBytes long (a missing file is
// 0 bytes): fileName.N is dropped, every fileName.K becomes fileName.K+1 and
// fileName becomes fileName.1. Failed deletes and renames are ignored.
// Returns true when a rotation took place.
bool rotateFile(const QString& fileName, qint64 limitBytes = 2000000, int generations = 5);

class FileAppender
{
public:
    explicit FileAppender(const QString& fileName = QString());
    ~FileAppender();

    FileAppender(const FileAppender&) = delete;
    FileAppender& operator=(const FileAppender&) = delete;

    // Changing the file closes the open one; the new file is opened (in
    // append mode) on the next write.
    void setFileName(const QString& fileName);
    QString fileName() const;

    void setFormat(const QString& format);
    QString format() const;

    // The lowest level this appender writes; may change at any time, from
    // any thread.
    void setDetailsLevel(Level level);
    Level detailsLevel() const;

    void setFlushOnWrite(bool flush);
    bool flushOnWrite() const;

    // Builds one line from the format.
    QString formatLine(const QDateTime& time, Level level, Qt::HANDLE threadId, const QString& message) const;

    // Writes one line when level is at least the appender's lowest level.
    // Called by Logger under its lock.
    void write(const QDateTime& time, Level level, Qt::HANDLE threadId, const QString& message);

private:
    bool openFile();

    mutable QMutex m_settingsLock; // guards name and format against writers
    QString m_fileName;
    QString m_format;
    std::atomic<int> m_level{int(Level::Debug)};
    std::atomic<bool> m_flush{true};
    QFile m_file;
    bool m_openFailed = false;
};

// The process-wide logger.
class Logger
{
public:
    static Logger& instance();

    // Takes ownership of the appender.
    void registerAppender(FileAppender* appender);
    // Removes and deletes one appender; unknown appenders are ignored.
    void removeAppender(FileAppender* appender);
    // Removes and deletes every appender.
    void clearAppenders();
    QList<FileAppender*> appenders() const;

    // Writes one message to every appender whose lowest level allows it.
    void write(Level level, const QString& message);

private:
    Logger() = default;
    mutable QMutex m_lock;
    QList<FileAppender*> m_appenders;
};

} // namespace OrvelLog
