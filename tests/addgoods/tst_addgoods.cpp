// The add-goods module against the data-store emulator: look-up by barcode,
// price and name as a table from the form's texts to the query the store
// received and what was found; selling and storing as a table from
// (logged-in role, goods id, buttons) to the goods sent to the check and the
// record read back from the store; and what a failing store leaves behind.

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "AddGoods.h"
#include "LogCapture.h"
#include "OrvelKeys.h"
#include "DataStoreFixture.h"
#include "auth/Auth.h"

namespace K = Orvel::Keys;
using TestSupport::userRecord;

namespace {

// The named arguments are inserted after the extra fields, so they win when "more" holds the same
// key. The trip through Orvel::Goods gives the record the form that type writes itself, the form
// the tests later compare with.
QJsonObject goodsRecord(const QString& id, const QString& name, const QString& barcode, double price,
                        const QJsonObject& more = QJsonObject())
{
    QJsonObject json = more;
    json.insert(K::DataObject::Id, id);
    json.insert(K::Catalog::Name, name);
    json.insert(K::Goods::Barcode, barcode);
    json.insert(K::Goods::Price, price);
    return Orvel::Goods(json).toJson(false);
}

// Seven goods, five of which a look-up may offer: g-hidden has rating -1 and g-old is marked
// deleted. Those two share the price 1 and the others' barcode prefix, so a search can match them
// by its own conditions and still find nothing. The two milks share the price 2.35, which gives a
// price search two hits.
QJsonObject seed()
{
    Auth hasher(nullptr);
    // Apart from the rating, these are fields that storeGoods takes no argument for. An edited
    // item must still have them afterwards, so a record rebuilt from the form alone fails the
    // comparison in storeGoods().
    const QJsonObject dairy{{K::Goods::SalesGroup, "sg-dairy"}, {K::Goods::VATrate, 10},    {K::Goods::Measure, "шт"},
                            {K::Goods::RatingFlag, 5},          {K::Goods::Departament, 1}, {K::Goods::CodeType, 1}};
    // Vendor code and country set the kefir apart from the milk: edits laid over the wrong base
    // record would lose them.
    QJsonObject kefir = dairy;
    kefir.insert(K::Goods::VendorCode, "A1003");
    kefir.insert(K::Goods::Country, "Беларусь");
    const QJsonArray goods{
        goodsRecord("g-milk", "Молоко 3,2%", "4810000010017", 2.35, dairy),
        goodsRecord("g-milk15", "Молоко 1,5%", "4810000010024", 2.35, dairy),
        goodsRecord("g-kefir", "Кефир", "4810000010031", 1.9, kefir),
        goodsRecord("g-juice", "Сок (яблоко)", "4810000010048", 3.1, {{K::Goods::VATrate, 20}}),
        goodsRecord("g-cheese", "Сыр", "4810000010055", 12.35, {{K::Goods::FractionFlag, 1}}),
        goodsRecord("g-hidden", "Зажигалка", "4810000010062", 1, {{K::Goods::RatingFlag, -1}}),
        goodsRecord("g-old", "Старый товар", "4810000010079", 1, {{K::DataObject::Deleted, true}}),
    };
    // Role 6 is the one storeGoods_data() expects to be allowed; roles 1 and 2 are logged in to be
    // refused.
    const QJsonArray users{
        userRecord("u-admin", "Администратор", 1, hasher.passwordHash("root-pw")),
        userRecord("u-cash", "Иванова Анна", 2, hasher.passwordHash("kasa-pw")),
        userRecord("u-senior", "Петров Сергей", 6, hasher.passwordHash("star-pw")),
    };
    return QJsonObject{{K::Goods::CollectionName, goods}, {K::User::CollectionName, users}};
}

// One entry of a request's "Conditions". The tests compare these objects whole, so name, operator
// and value must all agree.
QJsonObject cond(const QString& name, const QString& op, const QJsonValue& value)
{
    return QJsonObject{{"Name", name}, {"Type", op}, {"Value", value}};
}

// The conditions every goods look-up of the form ends with.
QJsonArray withLoaderConditions(QJsonArray conditions)
{
    // The two conditions come after the caller's and in this order, because JSON arrays compare
    // element by element.
    conditions.append(cond("Deleted", "$eq", false));
    conditions.append(cond("RatingFlag", "$gte", 0));
    return conditions;
}

// In the order of the names, not of the seed or the ids: Кефир, Молоко 1,5%, Молоко 3,2%, Сок,
// Сыр. The seed lists g-milk before g-milk15, so a result left unsorted would not match.
const QStringList kVisibleByName{"g-kefir", "g-milk15", "g-milk", "g-juice", "g-cheese"};

} // namespace

class TestAddGoods : public QObject
{
    Q_OBJECT

private:
    // Declared first and so destroyed last: the module holds pointers to the storage and the
    // authentication that come from here.
    std::unique_ptr<TestSupport::DataStoreFixture> env;
    std::unique_ptr<AddGoods> module;
    std::unique_ptr<LogCapture> log;

    // Builds a new store, log-in and module. Qt Test calls cleanup() after every data row, so
    // request counts and stored records begin afresh with each call from a test.
    void startAs(int loggedRole)
    {
        env = std::make_unique<TestSupport::DataStoreFixture>();
        env->withSeed(seed());
        QVERIFY2(env->start(), qPrintable(env->failure()));
        QVERIFY(env->logIn(loggedRole));
        module = std::make_unique<AddGoods>();
        QVERIFY(module->init(QJsonObject()));
        // The test wires by hand the two things the module needs for its work: the store to query
        // and the authentication that tells who is logged in.
        module->storage = env->storage();
        module->auth = &env->auth();
        log = std::make_unique<LogCapture>();
    }

    // Ids in row order, so comparing them checks the sorting as well as the content.
    QStringList modelIds() const
    {
        QStringList ids;
        for (int row = 0; row < module->getModel()->rowCount(); ++row)
            ids << module->getModel()->getValueByIndex(row).Id;
        return ids;
    }

    // Counts the requests the store received for one action, which shows what went over to the
    // store and not just what the module reports.
    int requestCount(const char* action) const { return int(env->requests(QString::fromLatin1(action)).size()); }

    QJsonObject storedGoods(const QString& id) { return env->stored(K::Goods::CollectionName, id); }

private slots:
    void cleanup()
    {
        // The module goes before env, since its storage and auth pointers lead into the fixture.
        module.reset();
        log.reset();
        env.reset();
    }

    void find_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("name");
        // What find() returns: 0 for nothing, 1 for a single item, 2 for several. It is no count,
        // as the five visible goods also give 2.
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QJsonArray>("conditions");
        QTest::addColumn<QString>("logged"); // the normalised texts of the log line

        QTest::newRow("barcode") << "4810000010017"
                                 << ""
                                 << "" << 1 << QStringList{"g-milk"}
                                 << QJsonArray{cond("Barcode", "$regex", "4810000010017")}
                                 << "barcode:[4810000010017] price[] name:[]";
        // Twelve of the thirteen digits are enough: the condition is a pattern, and 4810000010055
        // is the one seeded barcode containing 481000001005. The spaces are gone from both the
        // condition and the log line.
        QTest::newRow("part of a barcode, trimmed")
            << " 481000001005 "
            << ""
            << "" << 1 << QStringList{"g-cheese"} << QJsonArray{cond("Barcode", "$regex", "481000001005")}
            << "barcode:[481000001005] price[] name:[]";
        // The comma becomes a point, so the log shows 12.345, and the condition then gets the
        // price rounded to cents, 12.35, which is the cheese's price.
        QTest::newRow("price with a comma, rounded")
            << ""
            << " 12,345 "
            << "" << 1 << QStringList{"g-cheese"} << QJsonArray{cond("Price", "$eq", 12.35)}
            << "barcode:[] price[12.345] name:[]";
        QTest::newRow("price of two goods")
            << ""
            << "2.35"
            << "" << 2 << QStringList{"g-milk15", "g-milk"} << QJsonArray{cond("Price", "$eq", 2.35)}
            << "barcode:[] price[2.35] name:[]";
        // 0.004 rounds to 0.00, and a zero price adds no condition. With the other fields empty
        // the search then returns the whole visible list.
        QTest::newRow("price below a cent: no price condition")
            << ""
            << "0,004"
            << "" << 2 << kVisibleByName << QJsonArray() << "barcode:[] price[0.004] name:[]";
        // Text that is no number drops the price condition instead of failing the search, though
        // the log line still shows what was typed.
        QTest::newRow("unreadable price")
            << ""
            << "abc"
            << "" << 2 << kVisibleByName << QJsonArray() << "barcode:[] price[abc] name:[]";
        // The text is sent in the case it was typed; it is the operator i$regex that makes the
        // store ignore case. Barcodes go with plain $regex.
        QTest::newRow("name in another letter case")
            << ""
            << ""
            << " МОЛОКО " << 2 << QStringList{"g-milk15", "g-milk"} << QJsonArray{cond("Name", "i$regex", "МОЛОКО")}
            << "barcode:[] price[] name:[МОЛОКО]";
        // The condition holds one backslash before each parenthesis. Unescaped, they would form a
        // group and still match this name, so here the condition is what proves the escaping.
        QTest::newRow("name with parentheses")
            << ""
            << ""
            << "(яблоко)" << 1 << QStringList{"g-juice"} << QJsonArray{cond("Name", "i$regex", "\\(яблоко\\)")}
            << "barcode:[] price[] name:[(яблоко)]";
        // Unescaped, the open parenthesis would make an invalid pattern.
        QTest::newRow("unbalanced parenthesis finds what it says")
            << ""
            << ""
            << "Сок (ябл" << 1 << QStringList{"g-juice"} << QJsonArray{cond("Name", "i$regex", "Сок \\(ябл")}
            << "barcode:[] price[] name:[Сок (ябл]";
        // Unescaped, this pattern would match every name. Escaped, it looks for a literal point
        // and asterisk, which no seeded name has.
        QTest::newRow("pattern characters match only themselves")
            << ""
            << ""
            << ".*" << 0 << QStringList() << QJsonArray{cond("Name", "i$regex", "\\.\\*")}
            << "barcode:[] price[] name:[.*]";
        // Price and name each fit both milks; the barcode narrows them to one. The conditions must
        // come in the order barcode, price, name.
        QTest::newRow("all three fields") << "4810000010017"
                                          << "2,35"
                                          << "молоко" << 1 << QStringList{"g-milk"}
                                          << QJsonArray{cond("Barcode", "$regex", "4810000010017"),
                                                        cond("Price", "$eq", 2.35), cond("Name", "i$regex", "молоко")}
                                          << "barcode:[4810000010017] price[2.35] name:[молоко]";
        QTest::newRow("nothing found") << "999"
                                       << ""
                                       << "" << 0 << QStringList() << QJsonArray{cond("Barcode", "$regex", "999")}
                                       << "barcode:[999] price[] name:[]";
        // The barcode part fits all seven seeded goods and the price fits g-hidden and g-old, so
        // it is the loader's own conditions that leave nothing.
        QTest::newRow("hidden and deleted goods are not offered")
            << "48100000100"
            << "1"
            << "" << 0 << QStringList() << QJsonArray{cond("Barcode", "$regex", "48100000100"), cond("Price", "$eq", 1)}
            << "barcode:[48100000100] price[1] name:[]";
        QTest::newRow("all fields empty: the whole catalogue")
            << ""
            << ""
            << "" << 2 << kVisibleByName << QJsonArray() << "barcode:[] price[] name:[]";
    }

    void find()
    {
        QFETCH(QString, barcode);
        QFETCH(QString, price);
        QFETCH(QString, name);
        QFETCH(int, result);
        QFETCH(QStringList, found);
        QFETCH(QJsonArray, conditions);
        QFETCH(QString, logged);
        startAs(2);
        // A result of 0 or 2 leaves no last goods, also after an earlier hit.
        QCOMPARE(module->find("4810000010031", "", ""), 1);
        QCOMPARE(module->getLastOneGoods().Id, QStringLiteral("g-kefir"));
        // Emptied here so that rows found below can come from the second search alone.
        module->getModel()->clear();

        QCOMPARE(module->find(barcode, price, name), result);
        // The last request, because the kefir look-up above has already sent one.
        const QJsonObject request = env->requests("find").last();
        QCOMPARE(request.value("Type").toString(), QStringLiteral("Goods"));
        QCOMPARE(request.value("Conditions").toArray(), withLoaderConditions(conditions));
        QCOMPARE(request.value("OrderBy").toArray(), QJsonArray{"+Name"});
        QVERIFY2(log->contains(QStringLiteral("Find ") + logged), qPrintable(log->lines().join('\n')));

        const Orvel::Goods last = module->getLastOneGoods();
        QCOMPARE(module->getLastError(), result == 0 ? AddGoods::textNotFound : QString());
        // A single hit becomes the last goods and adds no row to the table; several hits fill the
        // table and leave the last goods blank.
        if (result == 1) {
            QCOMPARE(QStringList{last.Id}, found);
            QCOMPARE(modelIds(), QStringList());
        } else {
            QCOMPARE(last.Name, QString());
            // A blank record still has an "Id" of its own, so the check is that it belongs to none
            // of the visible goods, not that it is empty.
            QVERIFY(!kVisibleByName.contains(last.Id));
            QCOMPARE(modelIds(), found);
        }
        QCOMPARE(log->contains(QStringLiteral("Return set of goods")), result == 2);
    }

    void findReportsTheStoreError()
    {
        startAs(6);
        // The failure is spent on the next request, so nothing else may reach the store before
        // find(). The second find() then succeeds and must also clear the error text.
        QVERIFY(env->control().failNextRequest("Сбой базы"));
        QCOMPARE(module->find("4810000010017", "", ""), 0);
        QCOMPARE(module->getLastError(), QStringLiteral("Сбой базы"));
        QCOMPARE(module->find("4810000010017", "", ""), 1);
        QCOMPARE(module->getLastError(), QString());
    }

    // The test first looks up the milk, so g-milk is the last goods in each row. That decides
    // whether an id costs a request: none for an empty id or g-milk, one for another id when the
    // user has the right.
    void storeGoods_data()
    {
        QTest::addColumn<int>("loggedRole");
        QTest::addColumn<QString>("id"); // "" new, else the form's db_id
        QTest::addColumn<bool>("toCheck");
        QTest::addColumn<bool>("toStorage");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("startsFrom"); // the seeded record kept under the edits, "" none
        QTest::addColumn<int>("idLookups"); // finds by "Id" the store received

        QTest::newRow("new goods sold and stored") << 6 << "" << true << true << true << "" << 0;
        QTest::newRow("new goods stored only") << 6 << "" << false << true << true << "" << 0;
        QTest::newRow("new goods sold only") << 6 << "" << true << false << true << "" << 0;
        QTest::newRow("the last goods changed without asking the store")
            << 6 << "g-milk" << true << true << true << "g-milk" << 0;
        QTest::newRow("other goods loaded first, never the last goods")
            << 6 << "g-kefir" << false << true << true << "g-kefir" << 1;
        // The look-up succeeds but finds nothing, so the record starts empty and keeps the id the
        // form gave. A look-up that fails is another case, see
        // failedLookUpSendsAndStoresNothing().
        QTest::newRow("an id the store does not have: a new record under it")
            << 6 << "g-nothing" << true << true << true << "" << 1;
        QTest::newRow("cashier") << 2 << "g-milk" << true << true << false << "" << 0;
        QTest::newRow("cashier, sale only") << 2 << "" << true << false << false << "" << 0;
        QTest::newRow("administrator") << 1 << "" << false << true << false << "" << 0;
        QTest::newRow("nobody") << 0 << "" << true << true << false << "" << 0;
    }

    void storeGoods()
    {
        QFETCH(int, loggedRole);
        QFETCH(QString, id);
        QFETCH(bool, toCheck);
        QFETCH(bool, toStorage);
        QFETCH(bool, allowed);
        QFETCH(QString, startsFrom);
        QFETCH(int, idLookups);
        startAs(loggedRole);
        QCOMPARE(module->find("4810000010017", "", ""), 1); // g-milk is the last goods
        // Taken before storeGoods() runs: it supplies the record to start from and, for a refusal,
        // the state that must remain unchanged.
        const QList<QJsonObject> goodsBefore = env->storedAll(K::Goods::CollectionName);
        // Counted after the barcode search and the snapshot, so neither is taken for a look-up by
        // id.
        const int findsAfterReadBack = requestCount("find");

        QSignalSpy sent(module.get(), SIGNAL(dataFound(Orvel::Goods, double)));
        int savesWhenSent = -1;
        // Notes how many saves the store had received at the moment of the signal. It stays -1
        // when nothing is sent, so the later check for 0 also proves that this slot ran.
        connect(module.get(), &AddGoods::dataFound, this,
                [&](Orvel::Goods, double) { savesWhenSent = requestCount("save"); });
        // Barcode and name carry spaces on purpose; the expected record below has them trimmed.
        module->storeGoods(toCheck, toStorage, id, " 4810000099999 ", 4.567, " Новый товар ", 7, true, 3);

        QCOMPARE(module->getLastError(), allowed ? QString() : AddGoods::textNoRights);
        QCOMPARE(requestCount("find") - findsAfterReadBack, idLookups);
        if (idLookups > 0)
            QCOMPARE(env->requests("find").last().value("Conditions").toArray(),
                     withLoaderConditions({cond("Id", "$eq", id)}));
        // A refusal must leave no trace but the error text and the log line: no signal, no save
        // request and an unchanged collection.
        if (!allowed) {
            QCOMPARE(sent.count(), 0);
            QCOMPARE(requestCount("save"), 0);
            QCOMPARE(env->storedAll(K::Goods::CollectionName), goodsBefore);
            QVERIFY(log->contains(QStringLiteral("storeGoods refused")));
            return;
        }

        // The record the form's fields make, on top of the one it starts from.
        QJsonObject expected;
        for (const QJsonObject& record : goodsBefore) {
            if (record.value(K::DataObject::Id).toString() == startsFrom)
                expected = record;
        }
        // Guards the table itself: a startsFrom that names no seeded record would otherwise pass
        // as a new item.
        QCOMPARE(expected.isEmpty(), startsFrom.isEmpty());
        expected.insert(K::Goods::Barcode, "4810000099999");
        expected.insert(K::Catalog::Name, "Новый товар");
        expected.insert(K::Goods::Price, 4.567);
        // The form's true for fractional goods is stored as the number 1.
        expected.insert(K::Goods::FractionFlag, 1);
        expected.insert(K::Goods::RatingFlag, 7);
        expected.insert(K::Goods::MarkType, 3);

        // Empty for a new item, whose id the module makes up. It is then read from the signal or,
        // when the item is stored without being sold, from the save request.
        QString goodsId = id;
        QCOMPARE(sent.count(), toCheck ? 1 : 0);
        if (toCheck) {
            const Orvel::Goods goods = sent.first().at(0).value<Orvel::Goods>();
            QCOMPARE(sent.first().at(1).toDouble(), 0.0);
            if (id.isEmpty())
                goodsId = goods.Id;
            expected.insert(K::DataObject::Id, goodsId);
            // Both sides pass through Orvel::Goods, so fields missing from the expected record get
            // the same defaults as in the one sent.
            QCOMPARE(goods.toJson(false), Orvel::Goods(expected).toJson(false));
            QCOMPARE(savesWhenSent, 0); // sent before the save request
            QVERIFY(log->contains(QStringLiteral("send DataFound [Новый товар] [4810000099999] cnt:[0]")));
        }
        QCOMPARE(requestCount("save"), toStorage ? 1 : 0);
        if (!toStorage)
            return;
        const QJsonObject saved = env->requests("save").first().value("Data").toObject();
        if (goodsId.isEmpty())
            goodsId = saved.value(K::DataObject::Id).toString();
        // 36 characters is the length of a UUID written without braces. An id given by the form
        // must come through unchanged, and those in the table are shorter.
        QCOMPARE(goodsId.size() == 36, id.isEmpty()); // a fresh "Id" for a new item
        expected.insert(K::DataObject::Id, goodsId);
        QCOMPARE(storedGoods(goodsId), Orvel::Goods(expected).toJson(false));
        // One record more for a new item or an unknown id. An edit of g-milk or g-kefir must
        // replace its record, so the size stays the same.
        QCOMPARE(env->storedAll(K::Goods::CollectionName).size(), goodsBefore.size() + (startsFrom.isEmpty() ? 1 : 0));
        // toStorage can be a fixed 1 here, because rows without storing have already returned.
        QVERIFY(log->contains(QStringLiteral("storeGoods Name:Новый товар Id:%1 toCheck:%2 toStorage:1")
                                  .arg(goodsId)
                                  .arg(toCheck ? 1 : 0)));
    }

    void failedLookUpSendsAndStoresNothing()
    {
        // The stored item could not be read: a record built without it would
        // overwrite its sales group, VAT rate and measure.
        startAs(6);
        QCOMPARE(module->find("4810000010017", "", ""), 1);
        const QJsonObject kefir = storedGoods("g-kefir");
        QSignalSpy sent(module.get(), SIGNAL(dataFound(Orvel::Goods, double)));
        // g-kefir is not the last goods, so the next request is its look-up by id, and that is the
        // one that fails.
        QVERIFY(env->control().failNextRequest("Сбой базы"));
        module->storeGoods(true, true, "g-kefir", "4810000010031", 2.05, "Кефир 1%", 5, false, 0);
        QCOMPARE(sent.count(), 0);
        QCOMPARE(requestCount("save"), 0);
        QCOMPARE(module->getLastError(), QStringLiteral("Сбой базы"));
        QCOMPARE(storedGoods("g-kefir"), kefir);
        // The failed look-up must not replace the last goods, which are still the milk found at
        // the start.
        QCOMPARE(module->getLastOneGoods().Id, QStringLiteral("g-milk"));
    }

    void failedSaveIsReported()
    {
        startAs(6);
        QSignalSpy sent(module.get(), SIGNAL(dataFound(Orvel::Goods, double)));
        // An empty id needs no look-up, so the first request to go out, and to fail, is the save.
        QVERIFY(env->control().failNextRequest("Диск полон"));
        module->storeGoods(true, true, "", "4810000099999", 4.5, "Новый товар", 1, false, 0);
        QCOMPARE(sent.count(), 1); // already in the check
        QCOMPARE(module->getLastError(), QStringLiteral("Диск полон"));
        // Still the seven seeded records, the deleted one included.
        QCOMPARE(env->storedAll(K::Goods::CollectionName).size(), seed().value("Goods").toArray().size());
    }
};

QTEST_MAIN(TestAddGoods)
#include "tst_addgoods.moc"
