// The in-memory data store under Storage's own loaders: the conditions, sort
// and paging the loaders rely on, the typed loaders and check queries on a
// seeded store, saves, canned replies and what was asked.

#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "FakeStorage.h"
#include "OrvelVersion.h"
#include "WsRequester.h"

namespace {

// Joins the Ids in list order, so one string comparison checks both which records came back and
// their order.
template <typename List>
QString idsOf(const List& records)
{
    QStringList out;
    for (const auto& r : records)
        out << r.Id;
    return out.join(QLatin1Char(','));
}

// The same for raw reply data. A value that is not an array gives an empty string, so conditions()
// checks isArray() separately.
QString ids(const QJsonValue& data)
{
    QStringList out;
    for (const QJsonValue& v : data.toArray())
        out << v.toObject().value("Id").toString();
    return out.join(QLatin1Char(','));
}

FindOptions query(const QString& type, const QList<FindCondition>& conditions, const QStringList& orderBy = {})
{
    FindOptions o;
    o.type = type;
    o.conditions = conditions;
    o.orderBy = orderBy;
    return o;
}

} // namespace

// The test functions build their own store through seeded(), so a save, a queued reply or a
// dropped link in one cannot affect another.
class TstTestFakes : public QObject
{
    Q_OBJECT

private:
    // A non-empty section reaches init() as the module's settings; loaders() uses this to narrow
    // the goods by "VendorCode". The expected Ids in the tests follow the records of store.json
    // and their order, so a change to that seed means going through those lists again.
    std::unique_ptr<FakeStorage> seeded(const QJsonObject& section = {})
    {
        auto s = std::make_unique<FakeStorage>();
        s->init(section);
        // QVERIFY cannot be used here because it returns without a value on failure, so a bad seed
        // aborts the run.
        if (!s->seed(TestReply(QStringLiteral("store.json"))))
            qFatal("seed: %s", qPrintable(s->seedError()));
        return s;
    }

private slots:
    // Values compare by their JSON type and a missing key equals nothing;
    // ordering compares numbers with numbers and date texts in time;
    // patterns look into texts only.
    void conditions_data()
    {
        QTest::addColumn<FindOptions>("options");
        QTest::addColumn<QString>("expected");
        using C = FindCondition;
        const QString goods = QStringLiteral("Goods");

        // This row and the next split the seeded goods without gap or overlap: 5 Ids here and 3
        // there make the 8 records that saves() counts.
        QTest::newRow("eq false: not the text, not missing")
            << query(goods, {C("Deleted", C::Eq, false)}) << "g-milk,g-kefir,g-bread,g-salt,g-hidden";
        QTest::newRow("ne false keeps the text and missing")
            << query(goods, {C("Deleted", C::Ne, false)}) << "g-old,g-odd,g-nodel";
        // A null read as 0 would pass Gte 0, so this row fails if null is ever converted to a
        // number.
        QTest::newRow("gte skips null") << query(goods, {C("RatingFlag", C::Gte, 0)})
                                        << "g-milk,g-kefir,g-bread,g-salt,g-old,g-nodel";
        QTest::newRow("gt numbers only") << query(goods, {C("Price", C::Gt, 2)}) << "g-milk,g-nodel";
        // The condition lists g-salt first but the result starts with g-milk: the store's order
        // decides, and an Id that does not exist is simply not found.
        QTest::newRow("in, stored order")
            << query(goods, {C("Id", C::In, QStringList{"g-salt", "g-milk", "nope"})}) << "g-milk,g-salt";
        // The complement of Eq on the same group: only g-milk and g-kefir drop out, and goods
        // without a "SalesGroup" stay.
        QTest::newRow("nin keeps missing") << query(goods, {C("SalesGroup", C::Nin, QStringList{"sg-dairy"})})
                                           << "g-bread,g-salt,g-hidden,g-old,g-odd,g-nodel";
        QTest::newRow("regex anchored") << query(goods, {C("VendorCode", C::Regex, "^A-")})
                                        << "g-milk,g-kefir,g-salt,g-hidden,g-old,g-nodel";
        // Unescaped, the brackets would be read as a group and a character class, and the pattern
        // would look for "A-1 x" instead of the literal text.
        QTest::newRow("regex of escaped text")
            << query(goods, {C("Name", C::Regex, C::escapePattern("(A-1) [x]"))}) << "g-odd";
        // Case must be ignored beyond ASCII letters for this row to pass.
        QTest::newRow("iregex cyrillic") << query(goods, {C("Name", C::IRegex, "МОЛ")}) << "g-milk";
        // g-odd is the only match, so its "Price" is a text containing 2; numeric prices are not
        // turned into text for a pattern.
        QTest::newRow("regex not on numbers") << query(goods, {C("Price", C::Regex, "2")}) << "g-odd";
        // Five goods match. Sorting comes first, by falling price and then by name; skip 1 drops
        // the first and limit 2 keeps the second and third, g-kefir and g-bread.
        FindOptions paged = query(goods, {C("Deleted", C::Eq, false)}, {"-Price", "+Name"});
        paged.skip = 1;
        paged.limit = 2;
        QTest::newRow("order, skip, limit") << paged << "g-kefir,g-bread";
        FindOptions shifts = query(QStringLiteral("CashShift"), {});
        // dataKind names the collection and type selects within it, so the checks kept in the same
        // collection must not appear.
        shifts.dataKind = QStringLiteral("CashDocuments");
        QTest::newRow("type within a shared collection") << shifts << "shift-10";
        FindOptions early = query(QStringLiteral("Check"), {C("Position", C::Lte, "2026-12-02T12:00:00.000")});
        early.dataKind = QStringLiteral("CashDocuments");
        QTest::newRow("date texts in time") << early << "c-open-old,c-10,c-s2";
        // A collection that does not exist is not an error: conditions() still expects status 0
        // and an empty array.
        QTest::newRow("unknown collection") << query(QStringLiteral("Nothing"), {}) << "";
    }
    void conditions()
    {
        QFETCH(FindOptions, options);
        QFETCH(QString, expected);
        auto s = seeded();
        const StorageResult r = s->find(options);
        QCOMPARE(r.status, 0);
        QVERIFY(r.data.isArray());
        QCOMPARE(ids(r.data), expected);
        QCOMPARE(s->errorString(), QString());
        // Exactly one request is expected, which also shows that seeding goes directly to the
        // store and is not recorded.
        QCOMPARE(s->requests, QList<QJsonObject>{options.toRequest()});
    }

    // The same answers as the real link gives against the data-store
    // emulator for this seed.
    void loaders()
    {
        auto s = seeded();
        const QList<Orvel::User> users = s->loadUsers();
        QCOMPARE(idsOf(users), QStringLiteral("u-admin,u-mixed,u-cash"));
        QCOMPARE(users.first().Name, QStringLiteral("Алла"));
        QCOMPARE(idsOf(s->loadGoods(true, FindOptions())), QStringLiteral("g-bread,g-kefir,g-milk"));
        QCOMPARE(idsOf(s->loadGoods(false, FindOptions())), QStringLiteral("g-kefir,g-milk,g-salt,g-bread"));
        // loadGoods() keeps the caller's conditions and order but not the type, hence the dummy
        // value. "-Price" puts g-milk ahead of g-kefir, the reverse of the default order above.
        FindOptions group =
            query(QStringLiteral("ignored"),
                  {FindCondition("SalesGroup", FindCondition::Eq, QStringLiteral("sg-dairy"))}, {"-Price"});
        QCOMPARE(idsOf(s->loadGoods(false, group)), QStringLiteral("g-milk,g-kefir"));
        QCOMPARE(idsOf(s->loadSalesGroups()), QStringLiteral("sg-bakery,sg-dairy"));
        QCOMPARE(idsOf(s->loadDiscounts()), QStringLiteral("d-m10,d-5"));
        const QList<Orvel::PredCheck> pre = s->loadPredChecks();
        QCOMPARE(idsOf(pre), QStringLiteral("p-1,p-2"));
        QCOMPARE(pre.last().Lines.size(), 1);
        QCOMPARE(s->errorString(), QString());
        QCOMPARE(s->callNames().mid(0, 3), (QStringList{"init", "loadUsers", "find"}));

        // g-bread is missing from the "^A-" row of conditions_data(), and for the same reason it
        // drops out of both lists here: four goods become three, and three hot ones become two.
        auto vendor = seeded({{"VendorCode", "^A-"}});
        QCOMPARE(idsOf(vendor->loadGoods(false, FindOptions())), QStringLiteral("g-kefir,g-milk,g-salt"));
        QCOMPARE(idsOf(vendor->loadGoods(true, FindOptions())), QStringLiteral("g-kefir,g-milk"));
    }

    void storedChecks()
    {
        auto s = seeded();
        // The check queries return a raw pointer that the test takes over, hence the unique_ptr;
        // null means that no check was found.
        std::unique_ptr<Orvel::Check> open(s->restoreOldLastCheck("S1"));
        QVERIFY(open);
        QCOMPARE(open->Id, QStringLiteral("c-open-new"));
        QVERIFY(open->Payments.isEmpty());
        QVERIFY(!s->restoreOldLastCheck("S2"));
        std::unique_ptr<Orvel::Check> ten(s->getCheckByNumber("S1", QString(), "10"));
        QVERIFY(ten);
        QCOMPARE(ten->Id, QStringLiteral("c-10")); // the newer refund is passed over
        // The date row in conditions_data() puts c-10 no later than noon on 2 December, so a
        // position of 3 December does not select it although the number fits.
        QVERIFY(!s->getCheckByNumber("S1", "2026-12-03T00:00:00.000", "10"));
        std::unique_ptr<Orvel::Check> uid(s->getCheckByUID("S1", "UID-11"));
        QVERIFY(uid);
        QCOMPARE(uid->Number, QStringLiteral("11"));
        QVERIFY(!s->getCheckByUID("S1", "UID-SHIFT"));
        QCOMPARE(s->errorString(), QString());
    }

    void saves()
    {
        auto s = seeded();
        const QJsonObject check{{"Id", "c-saved"},
                                {"SerialId", "S9"},
                                {"StatusFlag", 0},
                                {"Deleted", false},
                                {"Position", "2026-12-07T10:00:00.000"}};
        QCOMPARE(s->save("CashDocuments", "Check", check).status, 0);
        // A record with a new Id goes to the end of the collection, so last() is the one just
        // saved.
        const QJsonObject stored = s->records("CashDocuments").last();
        // The check passed in has neither "Type" nor "FrontInfo"; both are added on the way to the
        // store.
        QCOMPARE(stored.value("Type").toString(), QStringLiteral("Check"));
        QCOMPARE(stored.value("FrontInfo").toObject(),
                 (QJsonObject{{"Name", "OrvelFront"}, {"Version", ORVEL_VERSION}}));
        std::unique_ptr<Orvel::Check> restored(s->restoreOldLastCheck("S9"));
        QVERIFY(restored);
        QCOMPARE(restored->Id, QStringLiteral("c-saved"));

        // A save replaces by "Id" and keeps the record's place.
        QJsonObject salt = s->records("Goods").at(3);
        salt.insert("Name", "Соль йодированная");
        QCOMPARE(s->save("Goods", "Goods", salt).status, 0);
        QCOMPARE(s->records("Goods").at(3).value("Name").toString(), QStringLiteral("Соль йодированная"));
        // Still 8, so the record was replaced and not added a second time.
        QCOMPARE(s->records("Goods").size(), 8);
        // Counts the check and the salt. The refused saves below would be counted too, because
        // requests are recorded before they are judged.
        QCOMPARE(s->saves().size(), 2);
        QCOMPARE(s->saves().last(), Storage::saveRequest("Goods", "Goods", salt));

        const StorageResult refused = s->save("Goods", "Goods", QJsonObject{{"Name", "без Id"}});
        QCOMPARE(refused.status, 1);
        QVERIFY(!refused.message.isEmpty());
        QCOMPARE(s->save("", "Goods", salt).status, 1);
    }

    // Canned replies pass through the link's reply rules; the loaders turn
    // them into their failures.
    void cannedReplies()
    {
        auto s = seeded();
        // One queued reply covers one request, so this fails just the single find made by the
        // loader that follows.
        s->failNext(QStringLiteral("нет доступа"));
        QVERIFY(s->loadDiscounts().isEmpty());
        QCOMPARE(s->errorString(), QStringLiteral("нет доступа"));
        s->queueReply({{"Status", "ERR"}});
        QVERIFY(s->loadDiscounts().isEmpty());
        QCOMPARE(s->errorString(), WsRequester::textNoMessage);
        // The data alone would be acceptable; the missing "Status" makes the reply an error. The
        // null result comes from that, since the seed does hold a check with this UID.
        s->queueReply({{"Data", QJsonArray()}});
        QVERIFY(!s->getCheckByUID("S1", "UID-11"));
        QCOMPARE(s->errorString(), WsRequester::textNoStatus);
        // The lower-case "ok" passes as success, so the failure comes from the loader, which needs
        // an array and is given an object.
        s->queueReply({{"Status", "ok"}, {"Data", QJsonObject{{"Id", "x"}}}});
        QVERIFY(s->loadUsers().isEmpty());
        QCOMPARE(s->errorString(), QStringLiteral("Структура полученных данных User не является массивом"));
        // d-x is not among the seeded discounts, so seeing it proves that the canned reply was
        // used in place of the store's.
        s->queueReply(TestReply::fromJson({{"Status", "OK"}, {"Data", QJsonArray{QJsonObject{{"Id", "d-x"}}}}}));
        QCOMPARE(idsOf(s->loadDiscounts()), QStringLiteral("d-x"));
        // Used up: the store answers again.
        QCOMPARE(idsOf(s->loadDiscounts()), QStringLiteral("d-m10,d-5"));
        QCOMPARE(s->errorString(), QString());

        // A query the store cannot read is refused by it.
        const StorageResult bad = s->find(query("Goods", {FindCondition("Name", 42, "x")}));
        QCOMPARE(bad.status, 1);
        QVERIFY(!bad.message.isEmpty());
    }

    void connection()
    {
        auto s = seeded();
        QVERIFY(s->isConnected());
        // The spies are attached after seeding, so their counts cover only what this test does.
        QSignalSpy down(s.get(), &Storage::disconnected);
        QSignalSpy up(s.get(), &Storage::connected);
        s->refuseConnection();
        QCOMPARE(down.count(), 1);
        QVERIFY(!s->connectToServer("CB-1", QString(), "cashbox"));
        QVERIFY(s->errorString().startsWith(QStringLiteral("Не удается установить соединение")));
        QCOMPARE(s->find(query("Goods", {})).message, WsRequester::textConnectFailed);
        s->allowConnection();
        QVERIFY(s->connectToServer("CB-1", QString(), "cashbox"));
        // One signal only: the refused connect and the failed find before it must not have
        // reported a connection.
        QCOMPARE(up.count(), 1);
        QCOMPARE(s->lastArgs("connectToServer"), (QVariantList{"CB-1", QString(), "cashbox"}));

        // A dropped link comes back with the next request.
        s->dropConnection();
        QCOMPARE(down.count(), 2);
        // No connectToServer() is needed: the loader's request raises the link before it is
        // answered, which takes the count of connected() from 1 to 2.
        QCOMPARE(s->loadDiscounts().size(), 2);
        QCOMPARE(up.count(), 2);
    }
};

// Runs on a core application without a GUI, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstTestFakes)
#include "tst_testfakes.moc"
