#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// JSON as one compact line of text, for log lines.
QString compactJson(const QJsonObject& object);
QString compactJson(const QJsonArray& array);
