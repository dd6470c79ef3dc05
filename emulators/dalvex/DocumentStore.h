#pragma once

#include "QueryMatcher.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// The records of the data store: collections of JSON objects keyed by "Id".
// Every record lives in one SQLite table (collection, id, seq, json), written
// with bound parameters only, so no collection or field name ever becomes
// part of SQL text. Queries run in memory over the records loaded at start:
// per field, an equality index and a text index (for literal patterns such as
// a barcode) are built on first use and kept up to date by every save.
class DocumentStore
{
public:
    DocumentStore();
    ~DocumentStore();

    DocumentStore(const DocumentStore&) = delete;
    DocumentStore& operator=(const DocumentStore&) = delete;

    // Opens (creating when needed) the SQLite file, or an in-memory database
    // for an empty path, and loads every stored record.
    bool open(const QString& path, QString* error);

    // Inserts the record, or replaces the stored one with the same "Id" in
    // this collection (which keeps its place in the collection's order).
    // The record must carry a non-empty text "Id".
    bool save(const QString& collection, const QJsonObject& record, QString* error);

    // Seeds from a JSON object mapping collection names to arrays of records,
    // in one transaction: all or nothing.
    bool seed(const QJsonObject& collections, QString* error);

    // The matching records, filtered, sorted, skipped and limited, as the
    // compact JSON text of an array (records are kept in their stored text,
    // so a large reply is put together without writing JSON again).
    QByteArray find(const QString& collection, const Query& query, int* count = nullptr);

    // The compact JSON text of every record of a collection, in stored order.
    QList<QByteArray> all(const QString& collection) const;
    QStringList collections() const;

    static bool isValidCollectionName(const QString& name);

private:
    struct Collection;

    bool writeRecord(const QString& collection, const QString& id, const QByteArray& json, QString* error);
    void putInMemory(const QString& collection, const QJsonObject& record, const QByteArray& json);

    QHash<QString, std::shared_ptr<Collection>> m_collections;
    QString m_connectionName;
    std::unique_ptr<QSqlQuery> m_upsert;
    qint64 m_nextSeq = 1;
};
