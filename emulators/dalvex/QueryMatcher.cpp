/*
 * Turns the JSON of a find request into a Query and then tests single stored values against its
 * conditions. The parse step does the costly work once: it checks operators, unpacks operand
 * arrays and compiles patterns, so that matching a record needs no further validation. Equality
 * and ordering both start from the JSON type, and a mismatch gives "not equal" or "not comparable"
 * rather than a conversion. equalityKey has to follow the same notion of equality as jsonEquals,
 * so a change to one needs the same change in the other.
 */
#include "QueryMatcher.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstring>

namespace {

// Operator names are matched exactly, including case. A condition without a text "Type" arrives
// here as an empty string, finds no entry and is refused like an unknown operator; *op is then
// left untouched.
bool opFromText(const QString& text, QueryOp* op)
{
    static const struct
    {
        const char* text;
        QueryOp op;
    } table[] = {
        {"$eq", QueryOp::Eq},       {"$ne", QueryOp::Ne},         {"$gt", QueryOp::Gt}, {"$gte", QueryOp::Gte},
        {"$lt", QueryOp::Lt},       {"$lte", QueryOp::Lte},       {"$in", QueryOp::In}, {"$nin", QueryOp::Nin},
        {"$regex", QueryOp::Regex}, {"i$regex", QueryOp::IRegex},
    };
    for (const auto& entry : table) {
        if (text == QLatin1String(entry.text)) {
            *op = entry.op;
            return true;
        }
    }
    return false;
}

// Arrays and objects are compared through this text. QJsonObject keeps its keys sorted, so
// {"b":1,"a":2} and {"a":2,"b":1} give the same bytes, while the order of array elements still
// counts.
QByteArray compactJson(const QJsonValue& v)
{
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    return {};
}

// A date-time in ISO 8601 (the stored form) or in Qt's text form.
QDateTime readDateTime(const QString& s)
{
    // Cheap checks come first because every ordered string comparison passes through here.
    // "2024-01-05" has 10 characters, the shortest form accepted, and the length check also makes
    // at(4) below valid.
    if (s.size() < 10 || s.size() > 40)
        return {};
    const QChar first = s.at(0);
    if (first.isDigit()) {
        if (s.at(4) != QLatin1Char('-'))
            return {};
        QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODate);
        return dt;
    }
    if (first.isLetter())
        return QDateTime::fromString(s, Qt::TextDate);
    return {};
}

template <typename T>
int threeWay(const T& a, const T& b)
{
    // Needs only operator<, so it serves ints, doubles and QDateTime alike.
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

namespace QueryMatcher {

bool isLiteralPattern(const QString& pattern)
{
    // One character of this set anywhere makes the pattern non-literal, even when escaped:
    // "4601234" is literal, "a.b" and "a\.b" are not. An empty pattern is literal and is contained
    // in every string.
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}");
    for (const QChar c : pattern) {
        if (special.contains(c))
            return false;
    }
    return true;
}

bool jsonEquals(const QJsonValue& a, const QJsonValue& b)
{
    // The undefined check makes two missing values unequal too. Past this line both sides have the
    // same type, so the switch needs to look at only one of them.
    if (a.type() != b.type() || a.isUndefined())
        return false;
    switch (a.type()) {
    case QJsonValue::Null:
        return true;
    case QJsonValue::Bool:
        return a.toBool() == b.toBool();
    case QJsonValue::Double:
        return a.toDouble() == b.toDouble();
    case QJsonValue::String:
        return a.toString() == b.toString();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return compactJson(a) == compactJson(b);
    case QJsonValue::Undefined:
        return false;
    }
    return false;
}

// The leading letter keeps types apart: the bool true gives "b1", while the string "b1" gives
// "sb1". An empty string still gives "s", so an empty key stands for a missing value alone.
QByteArray equalityKey(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Null:
        return QByteArrayLiteral("z");
    case QJsonValue::Bool:
        return v.toBool() ? QByteArrayLiteral("b1") : QByteArrayLiteral("b0");
    case QJsonValue::Double: {
        double d = v.toDouble();
        if (d == 0)
            d = 0; // -0 and 0 are one value
        // One tag byte is followed by the raw bytes of the double, so no digits are lost to text
        // formatting. Such a key suits lookups within the running process, not ordering, as its
        // byte order follows the machine.
        QByteArray key(1 + int(sizeof d), 'n');
        std::memcpy(key.data() + 1, &d, sizeof d);
        return key;
    }
    case QJsonValue::String:
        return 's' + v.toString().toUtf8();
    case QJsonValue::Array:
        return 'a' + compactJson(v);
    case QJsonValue::Object:
        return 'o' + compactJson(v);
    }
    return {};
}

int orderCompare(const QJsonValue& a, const QJsonValue& b, bool* comparable)
{
    *comparable = false;
    if (a.type() != b.type())
        return 0;
    switch (a.type()) {
    case QJsonValue::Bool:
        *comparable = true;
        return threeWay(int(a.toBool()), int(b.toBool()));
    case QJsonValue::Double:
        *comparable = true;
        return threeWay(a.toDouble(), b.toDouble());
    case QJsonValue::String: {
        *comparable = true;
        const QString sa = a.toString(), sb = b.toString();
        // The second value is read first because matches() passes the operand there: when the
        // operand is no date, the stored text is not parsed at all. With two dates,
        // "2024-05-01T12:00:00Z" and "2024-05-01T14:00:00+02:00" compare as equal, though their
        // texts differ.
        const QDateTime db = readDateTime(sb);
        if (db.isValid()) {
            const QDateTime da = readDateTime(sa);
            if (da.isValid())
                return threeWay(da, db);
        }
        const int c = sa.compare(sb);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Null, arrays and objects have no order, so even null $gte null does not hold.
    default:
        return 0;
    }
}

// The query is reset first and then filled step by step, so after a failure it may hold the
// conditions read before the error. Use it only when the result is true.
bool parse(const QJsonObject& request, Query* query, QString* error)
{
    *query = Query();

    const QJsonValue conditions = request.value(QLatin1String("Conditions"));
    // A missing or null list means no filter, while a value of another type is an error.
    if (!conditions.isUndefined() && !conditions.isNull()) {
        if (!conditions.isArray()) {
            *error = QStringLiteral("\"Conditions\" должен быть массивом");
            return false;
        }
        const QJsonArray list = conditions.toArray();
        for (int i = 0; i < list.size(); ++i) {
            if (!list.at(i).isObject()) {
                *error = QStringLiteral("Условие %1 не является объектом").arg(i);
                return false;
            }
            const QJsonObject c = list.at(i).toObject();
            QueryCondition cond;
            const QJsonValue name = c.value(QLatin1String("Name"));
            if (!name.isString() || name.toString().isEmpty()) {
                *error = QStringLiteral("Условие %1: нет имени поля \"Name\"").arg(i);
                return false;
            }
            cond.field = name.toString();
            const QString opText = c.value(QLatin1String("Type")).toString();
            if (!opFromText(opText, &cond.op)) {
                *error = QStringLiteral("Условие %1: неизвестный оператор \"%2\"").arg(i).arg(opText);
                return false;
            }
            cond.value = c.value(QLatin1String("Value"));
            // An absent operand becomes null, so $eq without "Value" matches a stored null but not
            // a missing field.
            if (cond.value.isUndefined())
                cond.value = QJsonValue(QJsonValue::Null);

            switch (cond.op) {
            case QueryOp::In:
            case QueryOp::Nin:
                if (!cond.value.isArray()) {
                    *error = QStringLiteral("Условие %1: значение для %2 должно быть массивом").arg(i).arg(opText);
                    return false;
                }
                // The operand array is unpacked here once, so matching does not convert it again
                // for each record.
                for (const QJsonValue& v : cond.value.toArray())
                    cond.set.append(v);
                break;
            case QueryOp::Regex:
            case QueryOp::IRegex: {
                if (!cond.value.isString()) {
                    *error = QStringLiteral("Условие %1: шаблон %2 должен быть строкой").arg(i).arg(opText);
                    return false;
                }
                const QString pattern = cond.value.toString();
                QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
                if (cond.op == QueryOp::IRegex)
                    options |= QRegularExpression::CaseInsensitiveOption;
                cond.regex = QRegularExpression(pattern, options);
                // A bad pattern is refused here, so matches() can use the expression without
                // checking it again.
                if (!cond.regex.isValid()) {
                    *error = QStringLiteral("Условие %1: неверный шаблон \"%2\": %3")
                                 .arg(i)
                                 .arg(pattern, cond.regex.errorString());
                    return false;
                }
                // A literal pattern is searched as plain text and its expression is never run,
                // which is why only the other branch optimizes it. For i$regex the needle is
                // case-folded here and the stored text in matches(), and both must be folded the
                // same way.
                cond.literal = isLiteralPattern(pattern);
                if (cond.literal)
                    cond.needle = cond.op == QueryOp::IRegex ? pattern.toCaseFolded() : pattern;
                else
                    cond.regex.optimize();
                break;
            }
            default:
                break;
            }
            query->conditions.append(cond);
        }
    }

    const QJsonValue order = request.value(QLatin1String("OrderBy"));
    if (!order.isUndefined() && !order.isNull()) {
        if (!order.isArray()) {
            *error = QStringLiteral("\"OrderBy\" должен быть массивом");
            return false;
        }
        for (const QJsonValue& v : order.toArray()) {
            QString key = v.toString();
            if (!v.isString() || key.isEmpty()) {
                *error = QStringLiteral("Неверный ключ сортировки в \"OrderBy\"");
                return false;
            }
            SortKey sk;
            // Only one sign is taken off: "-Name" sorts "Name" descending, "+Name" and "Name"
            // ascending, and "--Name" sorts a field called "-Name" descending. A lone sign leaves
            // no field name and is refused below.
            if (key.startsWith(QLatin1Char('+')) || key.startsWith(QLatin1Char('-'))) {
                sk.descending = key.startsWith(QLatin1Char('-'));
                key.remove(0, 1);
            }
            if (key.isEmpty()) {
                *error = QStringLiteral("Неверный ключ сортировки в \"OrderBy\"");
                return false;
            }
            sk.field = key;
            query->order.append(sk);
        }
    }

    for (const char* name : {"Skip", "Limit"}) {
        const QJsonValue v = request.value(QLatin1String(name));
        if (v.isUndefined() || v.isNull())
            continue;
        const double d = v.toDouble(-1);
        // 2.5, -1 and "10" are all refused. The upper bound lies below 2^53, so every whole number
        // let through is exact as a double and fits qint64.
        if (!v.isDouble() || d < 0 || d != std::floor(d) || d > 9.0e15) {
            *error = QStringLiteral("\"%1\" должен быть неотрицательным целым числом").arg(QLatin1String(name));
            return false;
        }
        (std::strcmp(name, "Skip") == 0 ? query->skip : query->limit) = qint64(d);
    }
    return true;
}

} // namespace QueryMatcher

bool QueryCondition::matches(const QJsonValue& stored) const
{
    using namespace QueryMatcher;
    switch (op) {
    case QueryOp::Eq:
        return jsonEquals(stored, value);
    case QueryOp::Ne:
        return !jsonEquals(stored, value);
    case QueryOp::Gt:
    case QueryOp::Gte:
    case QueryOp::Lt:
    case QueryOp::Lte: {
        bool comparable = false;
        const int c = orderCompare(stored, value, &comparable);
        // A missing field or another type fails all four operators, so $gt is not simply the
        // opposite of $lte.
        if (!comparable)
            return false;
        if (op == QueryOp::Gt)
            return c > 0;
        if (op == QueryOp::Gte)
            return c >= 0;
        if (op == QueryOp::Lt)
            return c < 0;
        return c <= 0;
    }
    case QueryOp::In:
    case QueryOp::Nin: {
        bool found = false;
        // With an empty operand array $in matches nothing and $nin matches everything. A missing
        // field equals no element, so $nin accepts it.
        for (const QJsonValue& v : set) {
            if (jsonEquals(stored, v)) {
                found = true;
                break;
            }
        }
        return op == QueryOp::In ? found : !found;
    }
    case QueryOp::Regex:
    case QueryOp::IRegex: {
        // Numbers are not turned into text: a stored 5 does not match the pattern "5".
        if (!stored.isString())
            return false;
        const QString text = stored.toString();
        if (literal) {
            if (op == QueryOp::IRegex)
                return text.toCaseFolded().contains(needle);
            return text.contains(needle);
        }
        // The match may lie anywhere in the text unless the pattern itself has anchors, which
        // agrees with the substring search above.
        return regex.match(text).hasMatch();
    }
    }
    return false;
}
