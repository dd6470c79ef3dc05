/*
 * Appends JSON objects to a file, one per line. write() does nothing until open() has succeeded,
 * so callers need not check whether there is a journal.
 */
#include "Journal.h"

#include <QDateTime>
#include <QJsonDocument>

bool Journal::open(const QString& path, QString* error)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = QStringLiteral("cannot open the journal %1: %2").arg(path, m_file.errorString());
        return false;
    }
    return true;
}

void Journal::write(const QString& event, QJsonObject fields)
{
    if (!m_file.isOpen())
        return;
    // Inserted after the caller's fields, so a "Time" among them is replaced.
    fields.insert(QStringLiteral("Time"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    fields.insert(QStringLiteral("Event"), event);
    QByteArray line = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    line.append('\n');
    m_file.write(line);
    m_file.flush();
}
