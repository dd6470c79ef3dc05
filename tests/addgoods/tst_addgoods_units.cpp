// The add-goods module without a data store: the fields the form reads, its
// goods table and what the framework and the QML find on it.

#include <QColor>
#include <QFont>
#include <QJsonObject>
#include <QMetaObject>
#include <QtTest>

#include "AddGoods.h"
#include "AddGoodsModel.h"
#include "OrvelKeys.h"

namespace K = Orvel::Keys;

namespace {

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
        QVERIFY(module.property("model").value<AddGoodsModel*>() != nullptr);
        for (const char* name : {"ModuleAddGoods", "ModuleGuiQml", "WithStorage", "Module"})
            QVERIFY2(module.qt_metacast(name) != nullptr, name);
        const QMetaObject* mo = module.metaObject();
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
        QVERIFY(module.init(QJsonObject()));
        QSignalSpy found(&module, SIGNAL(dataFound(Orvel::Goods, double)));
        module.storeGoods(true, true, QString(), "4810000099999", 1.5, "Товар", 1, false, 0);
        QCOMPARE(found.count(), 0);
        QCOMPARE(module.getLastError(), AddGoods::textNoRights);
    }

    void tableCells_data()
    {
        QTest::addColumn<int>("markType");
        QTest::addColumn<QStringList>("texts");
        const QStringList base{"Сыр «Российский»", "12.30", "4810000010055", "A-55"};
        QTest::newRow("not marked") << 0 << (base + QStringList{""});
        QTest::newRow("first kind") << 1 << (base + QStringList{"М1"});
        QTest::newRow("second kind") << 2 << (base + QStringList{"М1+M2"});
        QTest::newRow("both") << 3 << (base + QStringList{"М1+M2"});
    }

    void tableCells()
    {
        QFETCH(int, markType);
        QFETCH(QStringList, texts);
        AddGoodsModel model;
        model.append({sampleGoods(markType)});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 5);
        QStringList got;
        for (int c = 0; c < model.columnCount(); ++c)
            got << model.data(model.index(0, c), Qt::DisplayRole).toString();
        QCOMPARE(got, texts);
        // Cyrillic first letter, Latin second "M".
        if (markType >= 2)
            QCOMPARE(got.last(), QString::fromUtf8("\xD0\x9C"
                                                   "1+M2"));
        QCOMPARE(model.data(model.index(0, 0), Qt::UserRole).value<Orvel::Goods>().Id, QStringLiteral("g-1"));
    }

    void tableLayout()
    {
        AddGoodsModel model;
        model.append({sampleGoods(), sampleGoods(0)});
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
        QCOMPARE(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(model.data(model.index(0, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(model.data(model.index(0, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(model.data(model.index(0, 4), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
        QVERIFY(!model.data(model.index(0, 0), Qt::DecorationRole).isValid());

        const QStringList titles{"Товар", "Цена", "Штрихкод", "Артикул", "Марк"};
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titles.at(c));
        QVERIFY(!model.headerData(5, Qt::Horizontal, Qt::DisplayRole).isValid());
        QCOMPARE(model.headerData(0, Qt::Vertical, Qt::FontRole).value<QFont>().weight(), QFont::Bold);

        const QList<double> widths{0.4, 0.1, 0.2, 0.15, 0.1};
        for (int c = 0; c < widths.size(); ++c)
            QCOMPARE(model.getColWidth(c), widths.at(c));
        QCOMPARE(model.getColWidth(-1), 0.1);
        QCOMPARE(model.getColorOfColumn(1, 0).value<QColor>(), QColor("black"));
        QCOMPARE(model.getBoldOfColumn(1, 0), false);
        QCOMPARE(model.getAlignOfColumn(3).toInt(), 1);
        QCOMPARE(model.getValueByIndex(1).MarkType, 0);
        QCOMPARE(model.getValueByIndex(2).Name, QString());

        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_MAIN(TestAddGoodsUnits)
#include "tst_addgoods_units.moc"
