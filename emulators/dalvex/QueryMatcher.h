#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QRegularExpression>
#include <QString>

// The query language of the data store: a find request carries "Conditions"
// (all of which must hold), "OrderBy", "Skip" and "Limit". Values compare by
// their JSON type: a bool never equals a number, a string never equals a
// number, and a missing key equals nothing (so "Deleted" $eq false does not
// match a record without "Deleted", while $ne and $nin do).

enum class QueryOp {
    Eq,
    Ne,
    Gt,
    Gte,
    Lt,
    Lte,
    In,
    Nin,
    Regex,
    IRegex
};

struct QueryCondition
{
    QString field;
    QueryOp op = QueryOp::Eq;
    QJsonValue value; // the operand as sent (null when absent)

    // $in / $nin: the operand array.
    QList<QJsonValue> set;

    // $regex / i$regex.
    QRegularExpression regex;
    bool literal = false; // the pattern has no special characters
    QString needle; // literal text (case-folded for i$regex)

    bool matches(const QJsonValue& stored) const; // stored: undefined when missing
};

struct SortKey
{
    QString field;
    bool descending = false;
};

struct Query
{
    QList<QueryCondition> conditions;
    QList<SortKey> order;
    qint64 skip = 0;
    qint64 limit = 0; // 0: no limit
};

namespace QueryMatcher {

// Reads the query part of a find request. Returns false with a message for
// a malformed request (unknown operator, invalid pattern, ...).
bool parse(const QJsonObject& request, Query* query, QString* error);

// Equality as the data store sees it: same JSON type and same value.
bool jsonEquals(const QJsonValue& a, const QJsonValue& b);

// A byte key that two values share exactly when jsonEquals holds; empty for
// an undefined value (a missing key equals nothing).
QByteArray equalityKey(const QJsonValue& v);

// Ordering for $gt/$gte/$lt/$lte: defined only between two numbers, two
// strings or two bools (*comparable is false otherwise). Two strings that
// both read as date-times are compared in time, so a condition written in
// another date-time text form than the stored ISO 8601 one still works.
int orderCompare(const QJsonValue& a, const QJsonValue& b, bool* comparable);

// True for a pattern without any regular-expression special character, so a
// plain substring search gives the same answer as the regular expression.
bool isLiteralPattern(const QString& pattern);

} // namespace QueryMatcher
