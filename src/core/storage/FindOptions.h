#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

// One filter condition of a data-store query: the field, the comparison
// (an operator code) and the value (sent as the JSON value the variant
// converts to).
struct FindCondition
{
    // Operator codes as the data store understands them; see operatorText().
    enum Operator {
        Eq = 0, // "$eq"
        Ne = 1, // "$ne"
        Gt = 2, // "$gt"
        Gte = 3, // "$gte"
        Lt = 4, // "$lt"
        Lte = 5, // "$lte"
        In = 6, // "$in"
        Nin = 7, // "$nin"
        Regex = 8, // "$regex"
        IRegex = 9, // "i$regex" (case-insensitive pattern)
    };

    FindCondition() = default;
    FindCondition(const QString& name, int op, const QVariant& value) : name(name), op(op), value(value) {}

    QString name;
    int op = Eq;
    QVariant value;

    // The operator text of a code; an unknown code gives an empty text.
    static QString operatorText(int code);

    // {"Name": name, "Type": operator text, "Value": value as JSON}.
    QJsonObject toJson() const;

    // Outside text (a scan, a typed name or code) made safe to put inside a
    // "$regex"/"i$regex" pattern: every character that has a meaning in a
    // regular expression gets a backslash, so the text matches only itself.
    // Letters (Cyrillic included), digits and blanks are left as they are.
    static QString escapePattern(const QString& text);
};

// A data-store query. The last three fields are the scan context of the goods
// search; they never travel to the data store.
struct FindOptions
{
    QString type; // record type ("Goods", "User", "Check", ...)
    QString dataKind; // collection to search; `type` when empty
    QList<FindCondition> conditions; // all must hold
    QStringList orderBy; // "+Field" ascending, "-Field" descending
    int limit = 0; // 0: no limit
    int skip = 0; // 0: skip nothing
    QString markData; // Base64 of a scanned GS1 code (not sent)
    bool fromScanner = false; // the query comes from a scan (not sent)
    double weight = 0; // kilograms read from a weight barcode (not sent)

    // The collection the query runs on.
    QString collection() const { return dataKind.isEmpty() ? type : dataKind; }

    // The "find" request for the data store: {"Type": collection,
    // "Action": "find"} with "Conditions", "OrderBy", "Limit" and "Skip" as
    // needed. When the type differs from the collection (documents of one
    // kind in "CashDocuments"), the first condition selects the type.
    QJsonObject toRequest() const;
};

Q_DECLARE_METATYPE(FindCondition)
Q_DECLARE_METATYPE(FindOptions)
