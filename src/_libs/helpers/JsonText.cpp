/*
 * Both overloads wrap the value in a QJsonDocument and decode its compact UTF-8 output.
 */
#include "JsonText.h"

#include <QJsonDocument>

QString compactJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString compactJson(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}
