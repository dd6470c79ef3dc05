// The discount module against the data-store emulator: the catalogue as the
// table shows it, reloads and a failing store.

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "DiscountSimpl.h"
#include "LogCapture.h"
#include "OrvelKeys.h"
#include "DataStoreFixture.h"

namespace K = Orvel::Keys;

namespace {

// Each test gets a new emulator and plugin from init(), and cleanup() takes them down again. The
// plugin receives its storage only after its own init() has succeeded, and it holds no rows until
// the test calls loadData(). Results are then read back three ways: as cell text through the
// model, as records through getItemByIndex(), and as the query the emulator noted.
QJsonObject discount(const QString& id, const QString& name, double rate, bool deleted = false)
{
    return Orvel::Discount(QJsonObject{{K::DataObject::Id, id},
                                       {K::Catalog::Name, name},
                                       {K::Discount::Rate, rate},
                                       {K::DataObject::Deleted, deleted}})
        .toJson(false);
}

// Seeded neither by name nor by rate, so a load that lost its ordering fails the row comparison.
// d-old is marked deleted: five records go in, four rows are expected.
QJsonObject seed()
{
    return QJsonObject{{K::Discount::CollectionName,
                        QJsonArray{discount("d-5", "Скидка 5%", 5), discount("d-vat", "НДС 20%", 20),
                                   discount("d-m3", "Надбавка 3%", -3), discount("d-old", "Скидка 20%", 20, true),
                                   discount("d-10", "Скидка 10% пенсионерам", 10)}}};
}

} // namespace

class TestDiscount : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::DataStoreFixture> env;
    std::unique_ptr<DiscountSimpl> plugin;

    // Joins both columns of a row with a bar, so one list comparison covers text, order and row
    // count together.
    QStringList rows() const
    {
        QStringList out;
        DiscountModel* model = plugin->getModel();
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->data(model->index(row, 0), Qt::DisplayRole).toString() + QLatin1Char('|') +
                       model->data(model->index(row, 1), Qt::DisplayRole).toString();
        return out;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestSupport::DataStoreFixture>();
        env->withSeed(seed());
        QVERIFY2(env->start(), qPrintable(env->failure()));
        plugin = std::make_unique<DiscountSimpl>();
        QVERIFY(plugin->init(QJsonObject()));
        plugin->storage = env->storage();
    }

    void cleanup()
    {
        // The plugin goes first because it was given storage that came from env.
        plugin.reset();
        env.reset();
    }

    void loadsTheCatalogueByName()
    {
        LogCapture log;
        plugin->loadData();
        QVERIFY(log.contains(QStringLiteral("loadData")));
        // The order is by character code, not by dictionary: the capital Д in "НДС" sorts before
        // the small а in "Надбавка", and "10%" before "5%" because 1 precedes 5. The trailing
        // spaces belong to the text.
        const QStringList expected{"НДС 20%|20 N ставки ", "Надбавка 3%|надбавка 3.0%  ",
                                   "Скидка 10% пенсионерам|скидка 10.0%  ", "Скидка 5%|скидка 5.0%  "};
        QCOMPARE(rows(), expected);
        QCOMPARE(plugin->getItemByIndex(1).Id, QStringLiteral("d-m3"));
        QCOMPARE(plugin->getItemByIndex(1).Rate, -3.0);
        QCOMPARE(plugin->getItemByIndex(-1).Id.size(), 36); // an empty record of its own
        QCOMPARE(plugin->getItemByIndex(-1).Name, QString());
        // Four rows are loaded, so 4 is the first index past the end.
        QCOMPARE(plugin->getItemByIndex(4).Name, QString());
        QCOMPARE(plugin->getModel()->getValueByIndex(3).Id, QStringLiteral("d-5"));

        const QJsonObject request = env->requests(QStringLiteral("find")).last();
        QCOMPARE(request.value("Type").toString(), QStringLiteral("Discount"));
        const QJsonArray notDeleted{QJsonObject{{"Name", "Deleted"}, {"Type", "$eq"}, {"Value", false}}};
        QCOMPARE(request.value("Conditions").toArray(), notDeleted);
        QCOMPARE(request.value("OrderBy").toArray(), QJsonArray{"+Name"});
    }

    void reloadReplacesTheRows()
    {
        // The spy must exist before the first load, or that reset goes uncounted.
        QSignalSpy resets(plugin->getModel(), &QAbstractItemModel::modelReset);
        plugin->loadData();
        plugin->loadData();
        QCOMPARE(plugin->getModel()->rowCount(), 4);
        QCOMPARE(resets.count(), 2);
    }

    void failedLoadEmptiesTheTable()
    {
        // Fills the table first; otherwise the zero row count below would prove nothing.
        plugin->loadData();
        QVERIFY(env->control().failNextRequest("Сбой базы"));
        plugin->loadData();
        QCOMPARE(plugin->getModel()->rowCount(), 0);
        QCOMPARE(plugin->getItemByIndex(0).Name, QString());
        QCOMPARE(plugin->getLastError(), QString()); // the store's text is not taken over
    }
};

QTEST_MAIN(TestDiscount)
#include "tst_discount.moc"
