// The discount table without a data store: the text, colour, weight and
// alignment of each cell for discounts, surcharges and tax rates, and the
// module's answers to the form.

#include <QColor>
#include <QFont>
#include <QJsonObject>
#include <QtTest>

#include "DiscountModel.h"
#include "DiscountSimpl.h"
#include "OrvelKeys.h"

namespace K = Orvel::Keys;

namespace {

// Records made of just a name and a rate go straight into DiscountModel::append(), so no store is
// involved. cells() runs once per row of cells_data() and checks how name and rate together choose
// the wording, colours and weight. layout() covers headers, widths, alignment and indexes out of
// range, and module() questions a DiscountSimpl that has been initialised but has loaded nothing.
Orvel::Discount entry(const QString& name, double rate)
{
    return Orvel::Discount(QJsonObject{{K::Catalog::Name, name}, {K::Discount::Rate, rate}});
}

} // namespace

class TestDiscountModel : public QObject
{
    Q_OBJECT

private slots:
    // The values of each row are streamed in the order of these columns, and cells() fetches them
    // by the same names and types, so a change here has to be made in both places.
    void cells_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("rateText");
        QTest::addColumn<QString>("nameColour");
        QTest::addColumn<QString>("rateColour");
        QTest::addColumn<bool>("bold");
        QTest::newRow("discount") << "Скидка 5%" << 5.0 << "скидка 5.0%  "
                                  << "black"
                                  << "black" << true;
        // 7.25 is exact in binary, so this row fixes how a tie is rounded: up to 7.3, not to the
        // even digit 7.2.
        QTest::newRow("discount with a fraction") << "Скидка" << 7.25 << "скидка 7.3%  "
                                                  << "black"
                                                  << "black" << true;
        // The sign is carried by the word and the red colour; the number itself is shown without a
        // minus.
        QTest::newRow("surcharge") << "Надбавка 3%" << -3.0 << "надбавка 3.0%  "
                                   << "black"
                                   << "red" << true;
        // Zero falls on the discount side: a rate must be below zero to become a surcharge.
        QTest::newRow("zero rate") << "Без скидки" << 0.0 << "скидка 0.0%  "
                                   << "black"
                                   << "black" << true;
        // "НДС" in the name turns the record into a tax rate: a whole number, grey in both cells
        // and not bold.
        QTest::newRow("tax rate") << "НДС 20%" << 20.0 << "20 N ставки "
                                  << "gray"
                                  << "gray" << false;
        // The tax test outranks the sign: -10 shows as 10 and stays grey instead of turning red.
        // The mark is also found when it is not at the start of the name.
        QTest::newRow("negative tax rate") << "Ставка НДС" << -10.0 << "10 N ставки "
                                           << "gray"
                                           << "gray" << false;
        // The match is case-sensitive, so this name gets the ordinary discount text although its
        // rate equals that of the tax row above.
        QTest::newRow("tax in lower case is a discount") << "ндс 20%" << 20.0 << "скидка 20.0%  "
                                                         << "black"
                                                         << "black" << true;
    }

    void cells()
    {
        QFETCH(QString, name);
        QFETCH(double, rate);
        QFETCH(QString, rateText);
        QFETCH(QString, nameColour);
        QFETCH(QString, rateColour);
        QFETCH(bool, bold);
        DiscountModel model;
        // The record under test sits in the second row, behind a plain discount, so a method that
        // ignored its row argument would fail the tax and surcharge cases.
        model.append({entry("Первая", 1), entry(name, rate)});
        const QModelIndex nameCell = model.index(1, 0);
        const QModelIndex rateCell = model.index(1, 1);
        QCOMPARE(model.data(nameCell, Qt::DisplayRole).toString(), name);
        QCOMPARE(model.data(rateCell, Qt::DisplayRole).toString(), rateText);
        // The same text whatever the role.
        QCOMPARE(model.data(rateCell, Qt::UserRole + 3).toString(), rateText);
        // These getters take the column first and the row second, the reverse of model.index(row,
        // column). Swapping the arguments still compiles.
        QCOMPARE(model.getColorOfColumn(0, 1).value<QColor>(), QColor(nameColour));
        QCOMPARE(model.getColorOfColumn(1, 1).value<QColor>(), QColor(rateColour));
        // A column that does not exist falls back to black, even on a grey tax row.
        QCOMPARE(model.getColorOfColumn(2, 1).value<QColor>(), QColor("black"));
        QCOMPARE(model.getBoldOfColumn(1, 1), bold);
        QCOMPARE(model.getBoldOfColumn(0, 1), false);
        QCOMPARE(model.getValueByIndex(1).Name, name);
    }

    void layout()
    {
        DiscountModel model;
        model.append({entry("А", 1), entry("Б", 2)});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.rowCount(model.index(0, 0)), 2); // whatever the parent
        QCOMPARE(model.data(model.index(0, 2), Qt::DisplayRole).toString(), QString()); // no such column
        // Called directly, cellText() marks an unknown column with a visible placeholder, whereas
        // data() above returns an empty text for one.
        QCOMPARE(DiscountModel::cellText(entry("А", 1), 5), QStringLiteral("--?--"));
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Наименование"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("% скидки/надбавки"));
        QVERIFY(!model.headerData(2, Qt::Horizontal, Qt::DisplayRole).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
        // Vertical headers have no text but still answer the font role.
        QCOMPARE(model.headerData(0, Qt::Vertical, Qt::FontRole).value<QFont>().weight(), QFont::Bold);
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().weight(), QFont::Bold);
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        QCOMPARE(model.getColWidth(0), 0.7);
        QCOMPARE(model.getColWidth(1), 0.3);
        // Any column other than 0 is expected to get the narrow width, including one that does not
        // exist.
        QCOMPARE(model.getColWidth(7), 0.3);
        QCOMPARE(model.getAlignOfColumn(1).toInt(), 2);
        QCOMPARE(model.getAlignOfColumn(0).toInt(), 1);
        QCOMPARE(model.getAlignOfColumn(4).toInt(), 1);
        QCOMPARE(model.getValueByIndex(2).Name, QString());

        model.append({entry("В", 3)}); // replaces, never adds
        QCOMPARE(model.rowCount(), 1);
    }

    void module()
    {
        DiscountSimpl plugin;
        QVERIFY(plugin.init(QJsonObject()));
        QCOMPARE(plugin.getPluginName(), QStringLiteral("plgDiscount"));
        QCOMPARE(plugin.getFormName(), QStringLiteral("plgDiscount/FmDiscount.qml"));
        QCOMPARE(plugin.getLastError(), QString());
        // Reads the model by property name, as QML does; a missing property or one of another type
        // would give null here.
        QVERIFY(plugin.property("model").value<DiscountModel*>() != nullptr);
        // qt_metacast() looks a class up by its name among the bases, so this checks the
        // inheritance at run time.
        for (const char* name : {"ModuleDiscount", "ModuleGuiQml", "WithStorage", "Module"})
            QVERIFY2(plugin.qt_metacast(name) != nullptr, name);
        QCOMPARE(plugin.getItemByIndex(0).Name, QString()); // nothing loaded yet

        const Orvel::Discount tax = entry("НДС 10%", 10);
        QVERIFY(plugin.isNameContains(tax, QStringLiteral("НДС")));
        QVERIFY(!plugin.isNameContains(tax, QStringLiteral("ндс")));
        // An empty search text counts as contained in the name.
        QVERIFY(plugin.isNameContains(tax, QString()));
    }
};

QTEST_MAIN(TestDiscountModel)
#include "tst_discount_model.moc"
