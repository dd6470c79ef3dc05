// The add-goods module without a data store: the fields the form reads and
// what the framework and the QML find on it (its goods table is the goods
// search's GoodsModel, tested with the search).

#include <QJsonObject>
#include <QMetaObject>
#include <QtTest>

#include "AddGoods.h"
#include "GoodsModel.h"
#include "OrvelKeys.h"

namespace K = Orvel::Keys;

namespace {

// Every field that getValueOfField() is asked for has a value of its own, so a mixed-up field
// shows. The price 12.3 has one decimal to reveal the padding to "12.30".
Orvel::Goods sampleGoods(int markType = 3)
{
    return Orvel::Goods(QJsonObject{{K::DataObject::Id, "g-1"},
                                    {K::Catalog::Name, "Сыр «Российский»"},
                                    {K::Goods::Barcode, "4810000010055"},
                                    {K::Goods::Price, 12.3},
                                    {K::Goods::RatingFlag, 15},
                                    {K::Goods::FractionFlag, 1},
                                    {K::Goods::VendorCode, "A-55"},
                                    {K::Goods::MarkType, markType}});
}

} // namespace

class TestAddGoodsUnits : public QObject
{
    Q_OBJECT

private slots:
    // The known fields come back as text, ready for the form, except the mark type, which stays an
    // int. A name that is not known gives "?" and no error.
    void valueOfField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("id") << "id" << QVariant(QStringLiteral("g-1"));
        QTest::newRow("name") << "name" << QVariant(QStringLiteral("Сыр «Российский»"));
        QTest::newRow("barcode") << "barcode" << QVariant(QStringLiteral("4810000010055"));
        QTest::newRow("price, two decimals") << "price" << QVariant(QStringLiteral("12.30"));
        QTest::newRow("rating") << "rating" << QVariant(QStringLiteral("15"));
        QTest::newRow("fraction flag") << "fractionflag" << QVariant(QStringLiteral("1"));
        QTest::newRow("mark type, a number") << "marktype" << QVariant(3);
        // Field names are matched exactly: "price" is known, "Price" is not.
        QTest::newRow("letter case matters") << "Price" << QVariant(QStringLiteral("?"));
        QTest::newRow("unknown") << "vat" << QVariant(QStringLiteral("?"));
        QTest::newRow("empty") << "" << QVariant(QStringLiteral("?"));
    }

    void valueOfField()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        AddGoods module;
        const QVariant got = module.getValueOfField(sampleGoods(), field);
        // The type is compared on its own because QVariant counts different number types as equal,
        // such as int 3 and double 3.0.
        QCOMPARE(got.metaType(), value.metaType());
        QCOMPARE(got, value);
    }

    void moduleAsTheFrameworkAndTheQmlSeeIt()
    {
        AddGoods module;
        QVERIFY(module.init(QJsonObject()));
        QCOMPARE(module.getPluginName(), QStringLiteral("plgAddGoods"));
        QCOMPARE(module.getFormName(), QStringLiteral("FmAddGoods.qml"));
        QCOMPARE(module.getLastError(), QString());
        QCOMPARE(module.errorString(), QString());
        // The QML reads the table through this property, so it must hold a GoodsModel pointer and
        // not a null one.
        QVERIFY(module.property("model").value<GoodsModel*>() != nullptr);
        // qt_metacast() gives null for a name that is neither the class, a base nor a declared
        // interface.
        for (const char* name : {"ModuleAddGoods", "ModuleGuiQml", "WithStorage", "Module"})
            QVERIFY2(module.qt_metacast(name) != nullptr, name);
        const QMetaObject* mo = module.metaObject();
        // indexOfSignal() takes the normalised signature, hence no space after the comma. The form
        // with one argument must exist too, for receivers that take no count.
        QVERIFY(mo->indexOfSignal("dataFound(Orvel::Goods,double)") >= 0);
        QVERIFY(mo->indexOfSignal("dataFound(Orvel::Goods)") >= 0);
        // A fresh module's last goods is an empty record with an "Id" of its own.
        const Orvel::Goods last = module.getLastOneGoods();
        QCOMPARE(last.Name, QString());
        QCOMPARE(last.Id.size(), 36);
    }

    void storeWithoutLoginSendsNothing()
    {
        // No authentication module wired: nothing may be sold or stored.
        AddGoods module;
        // Unlike startAs() in the store tests, nothing sets auth here, and storeGoods() must treat
        // that as having no rights.
        QVERIFY(module.init(QJsonObject()));
        QSignalSpy found(&module, SIGNAL(dataFound(Orvel::Goods, double)));
        // Both buttons are on, so a missing check on either way out would show.
        module.storeGoods(true, true, QString(), "4810000099999", 1.5, "Товар", 1, false, 0);
        QCOMPARE(found.count(), 0);
        QCOMPARE(module.getLastError(), AddGoods::textNoRights);
    }
};

QTEST_MAIN(TestAddGoodsUnits)
#include "tst_addgoods_units.moc"
