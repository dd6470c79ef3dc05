// The sales-group and quick-sale lists against the data-store emulator with
// the sample shop: rows, roles, the department query, the refresh timer, the
// click that hands goods to the check, and a failed load.

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "Goods.h"
#include "LogCapture.h"
#include "ModelSalesGroupList.h"
#include "ModelSalesHotList.h"
#include "DataStoreFixture.h"
#include "FindOptions.h"
#include "Storage.h"

namespace {
// Runs the two list models against a store emulator that init() starts anew for each test, so rows
// and request counts begin from the same state. A list is filled either directly by loadData() or
// later by sltRefresh(), which needs the event loop to run before anything happens. The tests
// watch the reset signals, the captured log and the requests the emulator received, and compare
// them with the sample shop. The ids below pick out rows whose behaviour differs from their
// neighbours.
const QString kTobacco = QStringLiteral("1a51f628-cc8d-56d5-80f1-60f48d0712a2"); // department 3
const QString kSeasonal = QStringLiteral("e0f266b8-d4ff-5b55-a774-340840a0df48"); // deleted, department 2
const QString kPotatoes = QStringLiteral("e6d67ee0-17b8-556b-a5b9-fca3abcc142b"); // sold by weight
} // namespace

class TstLists : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void groupsByName();
    void departmentQueryLoadsTheListOnce();
    void groupsRefreshOnTheirTimer();
    void hotGoodsByRating();
    void hotReloadQueuedAndCoalesced();
    void clickHandsGoodsToTheCheck();
    void failedLoadKeepsTheStoreError();

private:
    std::unique_ptr<TestSupport::DataStoreFixture> shop;
};

void TstLists::init()
{
    // Qt Test calls init() before each test function, so request counts taken with requests() hold
    // nothing of an earlier test.
    shop = std::make_unique<TestSupport::DataStoreFixture>();
    shop->withSampleShop();
    QVERIFY2(shop->start(), qPrintable(shop->failure()));
}

void TstLists::cleanup()
{
    // The models are locals of the test functions, so they are gone before the fixture whose
    // storage they were given.
    shop.reset();
}

void TstLists::groupsByName()
{
    ModelSalesGroupList groups(shop->storage());
    QCOMPARE(groups.rowCount(), 0);
    groups.loadData();
    QStringList names;
    for (int row = 0; row < groups.rowCount(); ++row)
        names << groups.data(groups.index(row), 0).toString();
    QCOMPARE(names, (QStringList{"Бакалея", "Молочные продукты", "Напитки", "Овощи и фрукты", "Промтовары",
                                 "Табак и алкоголь", "Услуги", "Хлеб и выпечка"}));
    // Row 5 follows from the name order above, counted from 0. With eight names, row 8 further
    // down is the first one past the end.
    QCOMPARE(groups.data(groups.index(5), 1).toString(), kTobacco);
    // A role outside roleNames() gives the text UNKNOWN on a real row, while a row that does not
    // exist gives an invalid QVariant.
    QCOMPARE(groups.data(groups.index(5), 5).toString(), QStringLiteral("UNKNOWN"));
    QVERIFY(!groups.data(groups.index(8), 0).isValid());
    QCOMPARE(groups.rowCount(groups.index(0)), 0);
    QCOMPARE(groups.roleNames(), (QHash<int, QByteArray>{{0, "text"}, {1, "id"}}));
    QCOMPARE(groups.property("error").toString(), QString());
}

void TstLists::departmentQueryLoadsTheListOnce()
{
    ModelSalesGroupList groups(shop->storage());
    QVERIFY(!groups.isLoaded());
    QCOMPARE(groups.sltGetDepartamentOfSalesGroup(kTobacco), 3);
    QVERIFY(groups.isLoaded());
    // Eight rows leave out the deleted group, which is why the next query gives 0 for it and not
    // its stored department 2, just as for an unknown id.
    QCOMPARE(groups.rowCount(), 8);
    // Answered from the loaded list: no second query.
    QCOMPARE(groups.sltGetDepartamentOfSalesGroup(kSeasonal), 0);
    QCOMPARE(groups.sltGetDepartamentOfSalesGroup(QStringLiteral("no such group")), 0);
    QCOMPARE(shop->requests("find", "SalesGroup").size(), 1);
}

void TstLists::groupsRefreshOnTheirTimer()
{
    LogCapture log;
    ModelSalesGroupList groups(shop->storage());
    QVERIFY(log.contains("ModelSalesGroupList"));
    const QList<QTimer*> timers = groups.findChildren<QTimer*>();
    QCOMPARE(timers.size(), 1);
    QTimer* timer = timers.first();
    QVERIFY(timer->isActive());
    QVERIFY(!timer->isSingleShot());
    QCOMPARE(timer->interval(), 300000);

    // The same timer, run faster, reloads the list.
    QSignalSpy resets(&groups, &QAbstractItemModel::modelReset);
    // Setting the interval of an active timer restarts it, so the test need not wait for the
    // 300000 ms (five minutes) checked above.
    timer->setInterval(20);
    // Two resets, not one, show that the timer repeats.
    QTRY_VERIFY(resets.size() >= 2);
    QCOMPARE(groups.rowCount(), 8);
    QVERIFY(log.contains("refresh"));
    QVERIFY(log.contains("loadData loaded cnt:8  error:[]"));
}

void TstLists::hotGoodsByRating()
{
    LogCapture log;
    ModelSalesHotList hot(shop->storage());
    QVERIFY(log.contains("ModelSalesHotList"));
    QVERIFY(hot.findChildren<QTimer*>().isEmpty());
    QSignalSpy resets(&hot, &QAbstractItemModel::modelReset);
    hot.sltRefresh();
    QVERIFY(log.contains("refresh"));
    // sltRefresh() only queues the reload; QTRY_COMPARE runs the event loop until it has been
    // done.
    QTRY_COMPARE(resets.size(), 1);

    QStringList names;
    for (int row = 0; row < hot.rowCount(); ++row)
        names << hot.data(hot.index(row), 0).toString();
    // Highest rating first, then by name.
    QCOMPARE(names, (QStringList{"Молоко 3,2% 1 л", "Пакет-майка", "Хлеб «Нарочанский» 800 г", "Батон нарезной 500 г",
                                 "Вода минеральная «Родник» 0,5 л", "Молоко 1,5% 0,9 л", "Вода питьевая 1,5 л",
                                 "Кефир 2,5% 1 л", "Картофель", "Масло сливочное 82,5% 180 г", "Яблоки «Антоновка»",
                                 "Сахар 1 кг"}));
    QCOMPARE(hot.data(hot.index(0), 1), QVariant(2.35));
    QCOMPARE(hot.data(hot.index(0), 2).toString(), QStringLiteral("6805f3fe-3013-5175-8142-d5df53abeaeb"));
    QCOMPARE(hot.data(hot.index(0), 5).toString(), QStringLiteral("UNKNOWN"));
    QVERIFY(!hot.data(hot.index(12), 0).isValid());
    QCOMPARE(hot.roleNames(), (QHash<int, QByteArray>{{0, "text"}, {1, "price"}, {2, "id"}}));
    QCOMPARE(hot.property("error").toString(), QString());

    const QJsonObject find = shop->requests("find", "Goods").last();
    // The minus asks for descending order and the plus for ascending, so goods of equal rating
    // come by name.
    QCOMPARE(find.value("OrderBy").toArray(), QJsonArray({"-RatingFlag", "+Name"}));
}

// The reload asked for on a change of the check comes after that change has
// been handled: not at once, not inside a wait the handling goes on with
// (the check's save), and once for a burst of changes.
void TstLists::hotReloadQueuedAndCoalesced()
{
    ModelSalesHotList hot(shop->storage());
    QSignalSpy resets(&hot, &QAbstractItemModel::modelReset);
    const qsizetype queries = shop->requests("find", "Goods").size();

    for (int i = 0; i < 5; ++i)
        hot.sltRefresh();
    QCOMPARE(resets.size(), 0);
    FindOptions groups;
    groups.type = QStringLiteral("SalesGroup");
    // This find gives a queued reload the chance to run inside a nested wait. Unchanged reset and
    // query counts afterwards show that it held back.
    QCOMPARE(shop->storage()->find(groups).status, 0); // waits, with events running
    QCOMPARE(resets.size(), 0);
    QCOMPARE(shop->requests("find", "Goods").size(), queries);

    QTRY_COMPARE(resets.size(), 1);
    QCOMPARE(hot.rowCount(), 12);
    // The extra 100 ms let a second, unwanted reload show itself before the counts are compared
    // again.
    QTest::qWait(100);
    QCOMPARE(resets.size(), 1);
    QCOMPARE(shop->requests("find", "Goods").size(), queries + 1);

    // A change while the reload waits for the store gets a reload of its own.
    connect(
        &hot, &QAbstractItemModel::modelAboutToBeReset, this,
        [&hot, &resets] {
            // The signal comes before modelReset, so the spy is still empty during the first
            // reload. The refresh asked for here must give exactly one more reset, two in all.
            if (resets.isEmpty())
                hot.sltRefresh();
        },
        Qt::SingleShotConnection);
    resets.clear();
    hot.sltRefresh();
    QTRY_COMPARE(resets.size(), 2);
    QTest::qWait(100);
    QCOMPARE(resets.size(), 2);
}

void TstLists::clickHandsGoodsToTheCheck()
{
    ModelSalesHotList hot(shop->storage());
    hot.loadData();
    QSignalSpy added(&hot, &ModelSalesHotList::sgnAddGoods);
    int potatoes = -1;
    for (int row = 0; row < hot.rowCount(); ++row) {
        if (hot.data(hot.index(row), 2).toString() == kPotatoes)
            potatoes = row;
    }
    QVERIFY(potatoes >= 0);

    // Of the three clicks only the first names a row; -1 and rowCount() lie just outside the list
    // on either side and must emit nothing.
    hot.goodsClicked(potatoes);
    hot.goodsClicked(-1);
    hot.goodsClicked(hot.rowCount());
    QCOMPARE(added.size(), 1);
    const Orvel::Goods goods = added.first().at(0).value<Orvel::Goods>();
    QCOMPARE(goods.Id, kPotatoes);
    QCOMPARE(goods.FractionFlag, 1); // the check model asks for the weight
    QCOMPARE(added.first().at(1).toDouble(), 0.0);

    // A click on a tile while the list reloads: its goods go to the check
    // once the reload has ended, once.
    added.clear();
    connect(
        &hot, &QAbstractItemModel::modelAboutToBeReset, this,
        [&hot, &added, potatoes] {
            hot.goodsClicked(potatoes);
            // Inside the lambda a failed QCOMPARE returns from the lambda only, but the test is
            // still marked as failed.
            QCOMPARE(added.size(), 0);
        },
        Qt::SingleShotConnection);
    hot.loadData();
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first().at(0).value<Orvel::Goods>().Id, kPotatoes);
    // Another load must not hand over the same click again.
    hot.loadData();
    QCOMPARE(added.size(), 1);
}

void TstLists::failedLoadKeepsTheStoreError()
{
    ModelSalesGroupList groups(shop->storage());
    ModelSalesHotList hot(shop->storage());
    // Both lists are filled while the store still runs, so the zero rows later show that a failed
    // load drops the old rows.
    groups.loadData();
    hot.loadData();
    QVERIFY(shop->stopEmulator());

    // The capture starts after the good loads, so the two matching lines further down come from
    // the failed ones, one per list.
    LogCapture log;
    groups.loadData();
    hot.loadData();
    QCOMPARE(groups.rowCount(), 0);
    QCOMPARE(hot.rowCount(), 0);
    const QString error = groups.property("error").toString();
    QVERIFY(!error.isEmpty());
    QCOMPARE(hot.property("error").toString(), error);
    QCOMPARE(log.matching(QStringLiteral("loadData loaded cnt:0  error:[%1]").arg(error)).size(), 2);
    QCOMPARE(groups.sltGetDepartamentOfSalesGroup(kTobacco), 0);
}

QTEST_MAIN(TstLists)
#include "tst_lists.moc"
