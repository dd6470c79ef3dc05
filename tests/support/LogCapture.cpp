/*
 * Diverts Qt's messages into process-wide lists under one mutex, because a message handler is a
 * plain function without an object; captures therefore share their lines.
 */
#include "LogCapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_logMutex;
QStringList g_lines;
QStringList g_critical;
} // namespace

LogCapture::LogCapture()
{
    // Emptied before the handler goes in, so lines from an earlier capture don't show up here.
    clear();
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&g_logMutex);
    g_lines.append(message);
    if (type == QtCriticalMsg)
        g_critical.append(message);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&g_logMutex);
    return g_lines;
}

QStringList LogCapture::criticalLines() const
{
    QMutexLocker lock(&g_logMutex);
    return g_critical;
}

QStringList LogCapture::matching(const QString& text) const
{
    return lines().filter(text);
}

void LogCapture::clear()
{
    QMutexLocker lock(&g_logMutex);
    g_lines.clear();
    g_critical.clear();
}
