#pragma once

// Small helpers shared by the data-model tests.

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtTest>

// Exact comparison of doubles (QCOMPARE on doubles is fuzzy, which would
// hide a stored 0.30000000000000004 where 0.3 is due).
#define QCOMPARE_EXACT(actual, expected)                                                                               \
    QCOMPARE(QString::number(double(actual), 'g', 17), QString::number(double(expected), 'g', 17))

inline QJsonObject obj(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad JSON in test: %s", qPrintable(error.errorString()));
    return doc.object();
}

// Compact JSON text: keys sorted, doubles in their shortest exact form.
inline QString compact(const QJsonObject& json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

inline QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}
