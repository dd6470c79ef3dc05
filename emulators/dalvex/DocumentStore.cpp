/*
 * Keeps every collection in memory as parsed records plus their JSON text, with SQLite as the
 * durable copy behind it. Opening the store reads the table back in sequence order and prepares
 * the upsert that every write uses, so it must succeed before anything is saved or seeded. Writes
 * reach the database first and memory only once that worked. Queries never touch SQL: they narrow
 * rows through per-field indexes, filter, sort, and join the stored texts into one array. An index
 * is built when a query first needs it, and later writes maintain it.
 */
#include "DocumentStore.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringMatcher>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <cstdio>

namespace {

// Below this many candidate rows, values are read from the records directly
// instead of building a column of the field over the whole collection.
constexpr int kDirectReadLimit = 2048;

// A text index is only worth scanning when the equality indexes left more
// candidates than this.
constexpr int kTextSearchThreshold = 256;

// A sort key taken out of a record once: typed, so that comparing two keys
// allocates nothing. "OrderBy" orders missing < null < bool < number <
// string < array < object, and within one type by value (texts by their
// UTF-16 code units).
struct SortValue
{
    // The default 0 is also the rank of a missing field, so a default-constructed key sorts first.
    int rank = 0; // missing, null, bool, number, string, array, object
    // Also carries a bool, as 0 or 1, so that bools and numbers share one comparison.
    double number = 0;
    QString text;
    QByteArray blob; // arrays and objects: their compact JSON

    SortValue() = default;
    explicit SortValue(const QJsonValue& v)
    {
        switch (v.type()) {
        case QJsonValue::Undefined:
            rank = 0;
            break;
        case QJsonValue::Null:
            rank = 1;
            break;
        case QJsonValue::Bool:
            rank = 2;
            number = v.toBool() ? 1 : 0;
            break;
        case QJsonValue::Double:
            rank = 3;
            number = v.toDouble();
            break;
        case QJsonValue::String:
            rank = 4;
            text = v.toString();
            break;
        case QJsonValue::Array:
            rank = 5;
            blob = QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
            break;
        case QJsonValue::Object:
            rank = 6;
            blob = QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
            break;
        }
    }

    // Negative, zero or positive, like a three-way compare. Rank decides before value, so true
    // (rank 2) comes before -5 (rank 3). Two missing values or two nulls are equal and leave the
    // decision to the next sort key.
    int compare(const SortValue& o) const
    {
        if (rank != o.rank)
            return rank < o.rank ? -1 : 1;
        if (rank == 2 || rank == 3)
            return number < o.number ? -1 : (o.number < number ? 1 : 0);
        if (rank == 4) {
            const int c = text.compare(o.text);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        // Bytes of the JSON text are compared, not the elements: [10] sorts before [9] because '1'
        // is less than '9'.
        if (rank >= 5)
            return blob < o.blob ? -1 : (o.blob < blob ? 1 : 0);
        return 0;
    }
};

} // namespace

// One collection in memory with its lazily built per-field indexes.
struct DocumentStore::Collection
{
    // Position in this vector is the row number used by texts, rowById and all the indexes. Rows
    // are appended or replaced in place and never removed, so a row number stays valid.
    QVector<QJsonObject> records; // stored order
    QVector<QByteArray> texts; // the compact JSON text of each record
    QHash<QString, int> rowById;

    // field -> the value of that field in every row (undefined when missing).
    QHash<QString, QVector<QJsonValue>> columns;

    // field -> equality key -> rows holding that value (not sorted).
    QHash<QString, QHash<QByteArray, QVector<int>>> eqIndexes;

    // All string values of a field (case-folded in the folded variant) in one
    // text, '\0'-separated, with the start of each entry. A save appends the
    // new value as a new entry and retires the row's old one, so the index
    // stays usable; it is rebuilt once half of it is retired.
    struct TextIndex
    {
        // While false, the other members may be stale and must not be read; textIndex() rebuilds
        // them.
        bool built = false;
        // Example: rows holding "ab", 5 and "cd" give the text "ab\0cd\0", starts 0 and 3, lengths
        // 2 and 2, rows 0 and 2, and entryOfRow 0, -1, 1.
        QString text;
        QVector<qsizetype> starts; // ascending
        QVector<qsizetype> lengths;
        QVector<int> rows; // row of each entry, -1 when retired
        QVector<int> entryOfRow; // entry of each row, -1 when none
        // Number of entries whose row is -1; it decides when a rebuild is due.
        int retired = 0;

        // Needs entryOfRow to have a slot for the row already, holding -1. A value that is not a
        // string gets no entry, which leaves that -1 in place.
        void add(int row, const QJsonValue& v, bool folded)
        {
            if (!v.isString())
                return;
            const QString s = folded ? v.toString().toCaseFolded() : v.toString();
            // Must run before the appends below: the current size is the number the new entry will
            // get.
            entryOfRow[row] = int(rows.size());
            starts.append(text.size());
            lengths.append(s.size());
            rows.append(row);
            text.append(s);
            text.append(QChar(0));
        }
    };
    QHash<QString, TextIndex> plainText;
    QHash<QString, TextIndex> foldedText;

    // Builds the column on first use; update() then keeps it as long as records. The reference
    // points into the hash, so finish with it before asking for the column of another field.
    const QVector<QJsonValue>& column(const QString& field)
    {
        auto it = columns.find(field);
        if (it == columns.end()) {
            QVector<QJsonValue> values;
            values.reserve(records.size());
            for (const QJsonObject& r : std::as_const(records))
                values.append(r.value(field));
            it = columns.insert(field, values);
        }
        return it.value();
    }

    const QHash<QByteArray, QVector<int>>& eqIndex(const QString& field)
    {
        auto it = eqIndexes.find(field);
        if (it == eqIndexes.end()) {
            QHash<QByteArray, QVector<int>> index;
            for (int row = 0; row < records.size(); ++row) {
                // A value whose key is empty is not indexed, so looking up an empty key yields no
                // rows.
                const QByteArray key = QueryMatcher::equalityKey(records.at(row).value(field));
                if (!key.isEmpty())
                    index[key].append(row);
            }
            it = eqIndexes.insert(field, index);
        }
        return it.value();
    }

    // Covers both the first use, where operator[] inserts an unbuilt index, and the rebuild after
    // updateTextIndex() has cleared the built flag.
    TextIndex& textIndex(const QString& field, bool folded)
    {
        TextIndex& ti = (folded ? foldedText : plainText)[field];
        if (ti.built)
            return ti;
        // Starting from an empty index is what discards the retired entries and their text.
        ti = TextIndex();
        // One slot per record has to exist before add() runs, because add() writes by row number.
        ti.entryOfRow.fill(-1, records.size());
        for (int row = 0; row < records.size(); ++row)
            ti.add(row, records.at(row).value(field), folded);
        ti.built = true;
        return ti;
    }

    // Called once the record is already in records. An unbuilt index needs no upkeep, since the
    // next search reads all records afresh.
    void updateTextIndex(TextIndex& ti, const QString& field, int row, const QJsonObject& record, bool isNew,
                         bool folded)
    {
        if (!ti.built)
            return;
        if (isNew) {
            // A new row is always the last one, so this append creates exactly the slot at index
            // row.
            ti.entryOfRow.append(-1);
        } else if (const int old = ti.entryOfRow.at(row); old >= 0) {
            // The old text stays in place and only loses its row; textSearch() still hits it but
            // reports nothing. This avoids shifting the start of every later entry.
            ti.rows[old] = -1;
            ti.entryOfRow[row] = -1;
            ++ti.retired;
        }
        ti.add(row, record.value(field), folded);
        // Saving a record adds an entry even if this field did not change, so retired ones pile
        // up. With 3000 entries the limit is passed at 1501 retired; with 1500 entries, 1000
        // retired are still tolerated because of the 1024 floor. The rebuild itself waits for the
        // next search.
        if (ti.retired > 1024 && ti.retired > ti.rows.size() / 2)
            ti.built = false;
    }

    // Rows whose text value of the field contains the needle: for a pattern
    // without special characters that is exactly what the pattern matches.
    QVector<int> textSearch(const QString& field, const QString& needle, bool folded)
    {
        // The needle is compared exactly as given, so a folded search needs a needle that is
        // already case-folded. Rows come back in entry order, which differs from row order once
        // records have been updated; find() sorts them.
        TextIndex& ti = textIndex(field, folded);
        QVector<int> result;
        // An empty needle is contained in every string, so all live entries match, while rows
        // without a string value do not.
        if (needle.isEmpty()) {
            for (int row : std::as_const(ti.rows)) {
                if (row >= 0)
                    result.append(row);
            }
            return result;
        }
        const QStringMatcher matcher(needle);
        qsizetype from = 0;
        while (true) {
            const qsizetype pos = matcher.indexIn(ti.text, from);
            if (pos < 0)
                break;
            // The entry holding pos is the one before the first start beyond it. Starts strictly
            // increase, as even an empty string adds its separator, and the first is 0, so the
            // result is never -1. For "ab\0cd\0" and needle "d", pos is 4, upper_bound gives 2,
            // the entry is 1 and its end is 5.
            const auto it = std::upper_bound(ti.starts.cbegin(), ti.starts.cend(), pos);
            const qsizetype entry = (it - ti.starts.cbegin()) - 1;
            const qsizetype end = ti.starts.at(entry) + ti.lengths.at(entry);
            // A hit can run past the entry only if the needle itself contains '\0'.
            if (pos + needle.size() <= end) {
                if (ti.rows.at(entry) >= 0)
                    result.append(ti.rows.at(entry));
                // Jumping past the separator also means that an entry with several hits reports
                // its row just once.
                from = end + 1; // this entry is decided; go on with the next one
            } else {
                from = pos + 1; // the hit crosses into the next entry
            }
        }
        return result;
    }

    // Brings every index built so far in line with one saved record. It runs after records has
    // been changed, so the previous version must be passed in: its values are the only way to find
    // the row's old equality keys.
    void update(int row, const QJsonObject& oldRecord, const QJsonObject& record, bool isNew)
    {
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            if (isNew)
                it.value().append(record.value(it.key()));
            else
                it.value()[row] = record.value(it.key());
        }
        for (auto it = eqIndexes.begin(); it != eqIndexes.end(); ++it) {
            const QByteArray newKey = QueryMatcher::equalityKey(record.value(it.key()));
            if (!isNew) {
                const QByteArray oldKey = QueryMatcher::equalityKey(oldRecord.value(it.key()));
                // The row is already listed under this key; going on would remove it and add it
                // again.
                if (oldKey == newKey)
                    continue;
                if (!oldKey.isEmpty()) {
                    auto listIt = it.value().find(oldKey);
                    if (listIt != it.value().end()) {
                        // A linear search through the rows sharing the value, so updates cost more
                        // for values that many records have in common.
                        listIt.value().removeOne(row);
                        if (listIt.value().isEmpty())
                            it.value().erase(listIt);
                    }
                }
            }
            if (!newKey.isEmpty())
                it.value()[newKey].append(row);
        }
        for (auto it = plainText.begin(); it != plainText.end(); ++it)
            updateTextIndex(it.value(), it.key(), row, record, isNew, false);
        for (auto it = foldedText.begin(); it != foldedText.end(); ++it)
            updateTextIndex(it.value(), it.key(), row, record, isNew, true);
    }
};

// Qt keeps database connections in a registry by name for the whole process, so a unique name lets
// several stores exist side by side.
DocumentStore::DocumentStore()
    : m_connectionName(QStringLiteral("dalvex-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{}

DocumentStore::~DocumentStore()
{
    // The prepared query uses the connection and has to be gone before that is removed. The inner
    // block below serves the same end: it destroys the local handle before removeDatabase() runs.
    m_upsert.reset();
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            // False keeps Qt from opening the connection just to close it.
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

bool DocumentStore::isValidCollectionName(const QString& name)
{
    // Compiled once and reused by later calls. The first character is mandatory, so an empty name
    // fails.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return re.match(name).hasMatch();
}

// An empty path gives a database that lives only in memory. On failure the reason goes to error,
// which must not be null.
bool DocumentStore::open(const QString& path, QString* error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(path.isEmpty() ? QStringLiteral(":memory:") : path);
    if (!db.open()) {
        *error = QStringLiteral("cannot open the database %1: %2").arg(path, db.lastError().text());
        return false;
    }
    QSqlQuery q(db);
    if (!path.isEmpty()) {
        // With write-ahead logging, NORMAL syncs less often: a power cut may lose the latest
        // commits but does not corrupt the file.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    // The primary key is also the conflict target of the upsert prepared below; the two must name
    // the same columns.
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS records ("
                               " collection TEXT NOT NULL,"
                               " id TEXT NOT NULL,"
                               " seq INTEGER NOT NULL,"
                               " json TEXT NOT NULL,"
                               " PRIMARY KEY (collection, id))"))) {
        *error = QStringLiteral("cannot create the records table: %1").arg(q.lastError().text());
        return false;
    }
    // Loading by seq gives the rows the same stored order they had before a restart, which
    // unsorted queries and ties in a sort depend on.
    if (!q.exec(QStringLiteral("SELECT collection, seq, json FROM records ORDER BY seq"))) {
        *error = QStringLiteral("cannot read the records: %1").arg(q.lastError().text());
        return false;
    }
    while (q.next()) {
        const QString collection = q.value(0).toString();
        // Done before the record is checked, so the number of a skipped record is not handed out
        // again.
        m_nextSeq = qMax(m_nextSeq, q.value(1).toLongLong() + 1);
        QJsonParseError pe{};
        const QJsonDocument doc = QJsonDocument::fromJson(q.value(2).toByteArray(), &pe);
        if (!doc.isObject() || !doc.object().value(QLatin1String("Id")).isString()) {
            std::fprintf(stderr, "dalvex-emulator: skipping an unreadable stored record in %s\n",
                         qPrintable(collection));
            continue;
        }
        // The text goes in as it was stored, without serializing the parsed object again.
        putInMemory(collection, doc.object(), q.value(2).toByteArray());
    }

    m_upsert = std::make_unique<QSqlQuery>(db);
    // A conflict replaces only the JSON. The record keeps its original seq and with it its place
    // in the stored order, matching putInMemory(), which overwrites the row in place.
    if (!m_upsert->prepare(QStringLiteral("INSERT INTO records (collection, id, seq, json) VALUES (?, ?, ?, ?)"
                                          " ON CONFLICT (collection, id) DO UPDATE SET json = excluded.json"))) {
        *error = QStringLiteral("cannot prepare the upsert: %1").arg(m_upsert->lastError().text());
        return false;
    }
    return true;
}

// Inserts or replaces one row in the database alone; callers follow up with putInMemory().
// Requires a successful open(), which creates the prepared query.
bool DocumentStore::writeRecord(const QString& collection, const QString& id, const QByteArray& json, QString* error)
{
    m_upsert->bindValue(0, collection);
    m_upsert->bindValue(1, id);
    m_upsert->bindValue(2, m_nextSeq);
    // Bound as a string so that SQLite stores text; a QByteArray would be bound as a blob.
    m_upsert->bindValue(3, QString::fromUtf8(json));
    if (!m_upsert->exec()) {
        *error = QStringLiteral("Ошибка записи в базу данных: %1").arg(m_upsert->lastError().text());
        return false;
    }
    // Advances on updates too, leaving gaps. If the next number is 5, a new record A gets 5,
    // saving A again moves the counter to 7 while A keeps 5, and a new B gets 7. Only the order of
    // the numbers matters.
    ++m_nextSeq;
    return true;
}

// Adds or replaces a record by its Id, creating the collection on its first record. The json
// argument must be the text of the same record, because find() filters on the record but returns
// the text.
void DocumentStore::putInMemory(const QString& collection, const QJsonObject& record, const QByteArray& json)
{
    auto& slot = m_collections[collection];
    if (!slot)
        slot = std::make_shared<Collection>();
    Collection& c = *slot;
    const QString id = record.value(QLatin1String("Id")).toString();
    const auto it = c.rowById.constFind(id);
    if (it == c.rowById.cend()) {
        const int row = c.records.size();
        c.records.append(record);
        c.texts.append(json);
        c.rowById.insert(id, row);
        c.update(row, QJsonObject(), record, true);
    } else {
        const int row = it.value();
        // Taken before the overwrite, since update() needs the old values. Qt shares the data, so
        // this is no deep copy.
        const QJsonObject old = c.records.at(row);
        c.records[row] = record;
        c.texts[row] = json;
        c.update(row, old, record, false);
    }
}

// The database write comes first and a failure returns before memory is touched, so queries never
// show a record that was not stored.
bool DocumentStore::save(const QString& collection, const QJsonObject& record, QString* error)
{
    if (!isValidCollectionName(collection)) {
        *error = QStringLiteral("Неверное имя коллекции \"%1\"").arg(collection);
        return false;
    }
    const QJsonValue id = record.value(QLatin1String("Id"));
    if (!id.isString() || id.toString().isEmpty()) {
        *error = QStringLiteral("Запись не содержит текстового \"Id\"");
        return false;
    }
    // Serialized once, so the database and the query results hold the same text.
    const QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
    if (!writeRecord(collection, id.toString(), json, error))
        return false;
    putInMemory(collection, record, json);
    return true;
}

// Merges into what is already there: records with a known Id are replaced and others stay. An Id
// repeated within the seed keeps its first position and its last content. An empty array does not
// create a collection.
bool DocumentStore::seed(const QJsonObject& collections, QString* error)
{
    // Check everything first, so a bad seed changes nothing.
    for (auto it = collections.begin(); it != collections.end(); ++it) {
        if (!isValidCollectionName(it.key())) {
            *error = QStringLiteral("bad collection name \"%1\"").arg(it.key());
            return false;
        }
        if (!it.value().isArray()) {
            *error = QStringLiteral("collection %1 is not an array").arg(it.key());
            return false;
        }
        const QJsonArray records = it.value().toArray();
        for (int i = 0; i < records.size(); ++i) {
            // For an element that is not an object, toObject() gives an empty one, so the Id is
            // simply undefined here and the check below rejects it.
            const QJsonValue id = records.at(i).toObject().value(QLatin1String("Id"));
            if (!records.at(i).isObject() || !id.isString() || id.toString().isEmpty()) {
                *error = QStringLiteral("record %1 of %2 is not an object with a text \"Id\"").arg(i).arg(it.key());
                return false;
            }
        }
    }
    // This handle refers to the same connection the upsert was prepared on, which is what puts the
    // writes of writeRecord() inside the transaction.
    QSqlDatabase db = QSqlDatabase::database(m_connectionName);
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    // One flat list in visiting order. The loop after the commit walks the collections the same
    // way, so {"a": [r1, r2], "b": [r3]} uses texts 0, 1 and 2. Changing the order of one loop
    // alone would pair records with the wrong text.
    QList<QByteArray> texts;
    for (auto it = collections.begin(); it != collections.end(); ++it) {
        const QJsonArray records = it.value().toArray();
        for (const QJsonValue& v : records) {
            const QJsonObject record = v.toObject();
            texts.append(QJsonDocument(record).toJson(QJsonDocument::Compact));
            if (!writeRecord(it.key(), record.value(QLatin1String("Id")).toString(), texts.last(), error)) {
                db.rollback(); // the records in memory are not touched yet
                return false;
            }
        }
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        db.rollback();
        return false;
    }
    qsizetype i = 0;
    for (auto it = collections.begin(); it != collections.end(); ++it) {
        for (const QJsonValue& v : it.value().toArray())
            putInMemory(it.key(), v.toObject(), texts.at(i++));
    }
    return true;
}

// Returns the matching records as the text of a JSON array. The count, if wanted, is the number of
// records in that array, after skip and limit. An unknown collection gives "[]" and 0.
QByteArray DocumentStore::find(const QString& collection, const Query& query, int* count)
{
    if (count)
        *count = 0;
    const auto found = m_collections.constFind(collection);
    if (found == m_collections.cend())
        return QByteArrayLiteral("[]");
    // Not a pure read: the lookups below may build columns and indexes in the collection, so calls
    // must not overlap across threads.
    Collection& c = *found.value();
    const int n = c.records.size();

    // Narrow the rows with the most selective indexed condition. QVector
    // copies are shared, so taking an index list is cheap.
    std::optional<QVector<int>> candidates;
    // Keeps the shortest list offered. Each list must contain every row its own condition can
    // match, because the filter below only removes rows. With lists of 40 and 500 rows, only the
    // 40 are examined.
    auto offer = [&](const QVector<int>& list) {
        if (!candidates || list.size() < candidates->size())
            candidates = list;
    };
    for (const QueryCondition& cond : query.conditions) {
        if (cond.op == QueryOp::Eq) {
            const auto& index = c.eqIndex(cond.field);
            offer(index.value(QueryMatcher::equalityKey(cond.value)));
        } else if (cond.op == QueryOp::In) {
            const auto& index = c.eqIndex(cond.field);
            QVector<int> rows;
            // A value repeated in the set adds its rows twice: [1, 1] with rows 3 and 7 gives 3,
            // 7, 3, 7. The sort and unique step below reduces that to 3, 7.
            for (const QJsonValue& v : cond.set)
                rows += index.value(QueryMatcher::equalityKey(v));
            offer(rows);
        }
    }
    // Building or scanning a text index covers the whole field, so with 256 candidates or fewer
    // the pattern is simply tested on each of them by the filter.
    if (!candidates || candidates->size() > kTextSearchThreshold) {
        for (const QueryCondition& cond : query.conditions) {
            if ((cond.op == QueryOp::Regex || cond.op == QueryOp::IRegex) && cond.literal)
                offer(c.textSearch(cond.field, cond.needle, cond.op == QueryOp::IRegex));
        }
    }

    QVector<int> rows;
    if (candidates) {
        rows = *candidates;
        // Ascending row numbers are the stored order, which the stable sort and skip/limit build
        // on. Index lists lose that order when records are updated.
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    } else {
        rows.resize(n);
        for (int i = 0; i < n; ++i)
            rows[i] = i;
    }

    // Filter by every condition.
    const bool direct = rows.size() <= kDirectReadLimit;
    // Runs over all the conditions, including those with an index, since the candidates came from
    // just one of them. Each pass keeps the survivors in order for the next.
    for (const QueryCondition& cond : query.conditions) {
        QVector<int> kept;
        kept.reserve(rows.size());
        if (direct) {
            for (int row : std::as_const(rows)) {
                if (cond.matches(c.records.at(row).value(cond.field)))
                    kept.append(row);
            }
        } else {
            const QVector<QJsonValue>& col = c.column(cond.field);
            for (int row : std::as_const(rows)) {
                if (cond.matches(col.at(row)))
                    kept.append(row);
            }
        }
        rows = std::move(kept);
        if (rows.isEmpty())
            break;
    }

    // Sort (stable: equal keys keep the stored order). The keys are taken
    // out of the records once, typed, before sorting.
    if (!query.order.isEmpty() && rows.size() > 1) {
        const int keys = query.order.size();
        // A flat table: key k of the i-th row is at i * keys + k, so with two keys the second key
        // of row position 3 is at 7.
        QVector<SortValue> sortValues(rows.size() * keys);
        for (int k = 0; k < keys; ++k) {
            const QString& field = query.order.at(k).field;
            // Decided again here, because filtering may have left few enough rows to read
            // directly.
            if (rows.size() <= kDirectReadLimit) {
                for (int i = 0; i < rows.size(); ++i)
                    sortValues[i * keys + k] = SortValue(c.records.at(rows.at(i)).value(field));
            } else {
                const QVector<QJsonValue>& col = c.column(field);
                for (int i = 0; i < rows.size(); ++i)
                    sortValues[i * keys + k] = SortValue(col.at(rows.at(i)));
            }
        }
        // Positions within rows are sorted rather than the row numbers themselves, because
        // sortValues is addressed by position.
        QVector<int> order(rows.size());
        for (int i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            for (int k = 0; k < keys; ++k) {
                int cmp = sortValues.at(a * keys + k).compare(sortValues.at(b * keys + k));
                if (query.order.at(k).descending)
                    cmp = -cmp;
                // The first key that differs decides; if none does, the rows count as equal and
                // keep their order.
                if (cmp != 0)
                    return cmp < 0;
            }
            return false;
        });
        QVector<int> sorted(rows.size());
        for (int i = 0; i < order.size(); ++i)
            sorted[i] = rows.at(order.at(i));
        rows = std::move(sorted);
    }

    // Skip is clamped to the number of rows, and a limit of 0 means no limit. For 10 rows, skip 8
    // and limit 5 give first 8 and last 10, so two records; skip 20 gives 10 and 10, an empty
    // array.
    const qint64 first = qMin<qint64>(query.skip, rows.size());
    qint64 last = rows.size();
    if (query.limit > 0)
        last = qMin<qint64>(last, first + query.limit);
    // Two brackets plus a comma per record, at most one byte too many, so the result is filled
    // without reallocating.
    qsizetype size = 2;
    for (qint64 i = first; i < last; ++i)
        size += c.texts.at(rows.at(int(i))).size() + 1;
    QByteArray result;
    result.reserve(size);
    result.append('[');
    for (qint64 i = first; i < last; ++i) {
        if (i > first)
            result.append(',');
        result.append(c.texts.at(rows.at(int(i))));
    }
    result.append(']');
    if (count)
        *count = int(last - first);
    return result;
}

// Gives the JSON texts in stored order, or an empty list for an unknown collection.
QList<QByteArray> DocumentStore::all(const QString& collection) const
{
    const auto it = m_collections.constFind(collection);
    if (it == m_collections.cend())
        return {};
    return QList<QByteArray>(it.value()->texts.cbegin(), it.value()->texts.cend());
}

QStringList DocumentStore::collections() const
{
    QStringList names = m_collections.keys();
    // Hash keys come in no fixed order; sorting makes the list repeatable.
    names.sort();
    return names;
}
