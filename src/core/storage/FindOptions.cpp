/*
 * Turns a goods or other data query into the JSON request for the data store and makes the query
 * types known to the meta-type system at application start-up. toRequest names the collection and
 * the find action, then lets each condition write itself through toJson, which takes its operator
 * text from the shared table.
 */
#include "FindOptions.h"

#include <QCoreApplication>
#include <QJsonValue>

namespace {

// Operator texts by code, built once at start-up.
const QStringList& operatorTexts()
{
    // The position in this list is the operator code, so code 2 gives "$gt"; reordering entries
    // would change the meaning of existing codes.
    static const QStringList texts{
        QStringLiteral("$eq"),    QStringLiteral("$ne"),     QStringLiteral("$gt"), QStringLiteral("$gte"),
        QStringLiteral("$lt"),    QStringLiteral("$lte"),    QStringLiteral("$in"), QStringLiteral("$nin"),
        QStringLiteral("$regex"), QStringLiteral("i$regex"),
    };
    return texts;
}

// Queries travel through queued signals and QVariants by value.
void registerFindTypes()
{
    qRegisterMetaType<FindCondition>("FindCondition");
    qRegisterMetaType<FindOptions>("FindOptions");
    operatorTexts();
}
Q_COREAPP_STARTUP_FUNCTION(registerFindTypes)

} // namespace

QString FindCondition::operatorText(int code)
{
    const QStringList& texts = operatorTexts();
    if (code < 0 || code >= texts.size())
        return QString();
    return texts.at(code);
}

QJsonObject FindCondition::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("Name"), name);
    o.insert(QStringLiteral("Type"), operatorText(op));
    o.insert(QStringLiteral("Value"), QJsonValue::fromVariant(value));
    return o;
}

QJsonObject FindOptions::toRequest() const
{
    const QString coll = collection();
    QJsonObject request;
    request.insert(QStringLiteral("Type"), coll);
    request.insert(QStringLiteral("Action"), QStringLiteral("find"));

    if (!conditions.isEmpty() || type != coll) {
        QJsonArray conds;
        // A type that differs from its collection becomes an equality condition on "Type", placed
        // ahead of the caller's own conditions.
        if (!type.isEmpty() && type != coll)
            conds.append(FindCondition(QStringLiteral("Type"), FindCondition::Eq, type).toJson());
        for (const FindCondition& c : conditions)
            conds.append(c.toJson());
        request.insert(QStringLiteral("Conditions"), conds);
    }
    if (!orderBy.isEmpty())
        request.insert(QStringLiteral("OrderBy"), QJsonArray::fromStringList(orderBy));
    if (limit != 0)
        request.insert(QStringLiteral("Limit"), limit);
    if (skip != 0)
        request.insert(QStringLiteral("Skip"), skip);
    return request;
}

QString FindCondition::escapePattern(const QString& text)
{
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}/-#&~");
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        // Each special character gets a backslash so that a pattern matches it literally: "1.5"
        // becomes "1\.5". The reserved double length covers a text made only of such characters.
        if (special.contains(c))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}
