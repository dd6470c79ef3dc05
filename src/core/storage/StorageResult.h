#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QString>

// The outcome of one data-store request.
struct StorageResult
{
    int status = 1; // 0: the store answered "OK"; 1: anything else
    QJsonValue data; // the reply's "Data"
    QString message; // the reply's "Message" when it is a string, else empty

    bool isOk() const { return status == 0; }
};

Q_DECLARE_METATYPE(StorageResult)
