/*
 * Exchanges data with a library loaded in-process through two files named by environment
 * variables, writing the control file and parsing the whole journal again on each read, while a
 * count of entries already seen marks where results begin.
 */
#include "LibraryStandIn.h"

#include <QJsonDocument>

#include "TestSupport.h"

namespace TestSupport {

namespace {

QList<QJsonObject> journalLines(const QString& path)
{
    return parseJsonLines(readFile(path));
}

} // namespace

LibraryStandIn::LibraryStandIn(const QByteArray& envPrefix, const QString& fileBase)
    : m_journalPath(testHome() + QLatin1Char('/') + fileBase + QStringLiteral(".jsonl")),
      m_controlPath(testHome() + QLatin1Char('/') + fileBase + QStringLiteral("-control.json"))
{
    qputenv(envPrefix + "_JOURNAL", m_journalPath.toLocal8Bit());
    qputenv(envPrefix + "_CONTROL", m_controlPath.toLocal8Bit());
    forgetJournal();
}

bool LibraryStandIn::setControl(const QJsonObject& control) const
{
    return writeFile(m_controlPath, QJsonDocument(control).toJson());
}

QList<QJsonObject> LibraryStandIn::journal(const QString& event, const QJsonObject& fields) const
{
    const QList<QJsonObject> all = journalLines(m_journalPath);
    return filterEntries(all.mid(m_journalMark), event, fields);
}

void LibraryStandIn::forgetJournal()
{
    // Counts entries and leaves the file alone: after five, mid(5) in journal() starts at the
    // sixth.
    m_journalMark = int(journalLines(m_journalPath).size());
}

} // namespace TestSupport
