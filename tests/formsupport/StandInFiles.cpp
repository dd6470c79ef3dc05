#include "StandInFiles.h"

#include "EmulatorClients.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace FormTest {

bool writeControlFile(const QString& path, const QVariantMap& control)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject::fromVariantMap(control)).toJson(QJsonDocument::Compact));
    return file.commit();
}

QVariantList journalEntries(const QString& journalPath, const QString& event)
{
    QVariantList result;
    for (const QJsonObject& line : readJsonLines(journalPath)) {
        if (line.value(QStringLiteral("Event")).toString() == event)
            result.append(line.toVariantMap());
    }
    return result;
}

QStringList terminalRequests(const QString& journalPath)
{
    QStringList result;
    for (const QVariant& entry : journalEntries(journalPath, QStringLiteral("request"))) {
        const QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("Function")).toString() == QLatin1String("PerformCardOperation"))
            result.append(map.value(QStringLiteral("Request")).toString());
    }
    return result;
}

} // namespace FormTest
