// The goods table shown for a choice: texts, alignments and widths per
// column, the goods of a row, and the answers for rows that do not exist.

#include <QColor>
#include <QFont>
#include <QtTest>

#include "GoodsModel.h"
#include "OrvelKeys.h"

namespace {

// Fills the goods through a JSON object with the Orvel::Keys names, so a value reaches the model
// only if the Goods constructor reads its key.
Orvel::Goods goods(const QString& name, double price, const QString& barcode, const QString& vendorCode, int markType)
{
    namespace K = Orvel::Keys::Goods;
    return Orvel::Goods(QJsonObject{{Orvel::Keys::Catalog::Name, name},
                                    {K::Price, price},
                                    {K::Barcode, barcode},
                                    {K::VendorCode, vendorCode},
                                    {K::MarkType, markType}});
}

} // namespace

// Each test makes its own GoodsModel, so no rows carry over from one test to the next.
class TstGoodsModel : public QObject
{
    Q_OBJECT

private slots:
    void columns_data()
    {
        // Kinds 2 and 3 expect the same text, so the last column does not tell them apart; kind 0
        // leaves it empty.
        QTest::addColumn<int>("markType");
        QTest::addColumn<QString>("markText");
        QTest::newRow("not marked") << 0 << "";
        QTest::newRow("first kind") << 1 << "М1";
        QTest::newRow("second kind") << 2 << "М1+M2";
        QTest::newRow("both kinds") << 3 << "М1+M2";
    }

    void columns()
    {
        QFETCH(int, markType);
        QFETCH(QString, markText);
        GoodsModel model;
        model.append({goods("Молоко", 2.5, "4810000010017", "A1001", markType)});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 5);
        // Reads row 0, the one row appended above.
        const auto cell = [&](int column, int role) { return model.data(model.index(0, column), role); };
        QCOMPARE(cell(0, Qt::DisplayRole).toString(), QStringLiteral("Молоко"));
        // The price is shown with two decimals and a point: 2.5 becomes "2.50".
        QCOMPARE(cell(1, Qt::DisplayRole).toString(), QStringLiteral("2.50"));
        QCOMPARE(cell(2, Qt::DisplayRole).toString(), QStringLiteral("4810000010017"));
        QCOMPARE(cell(3, Qt::DisplayRole).toString(), QStringLiteral("A1001"));
        QCOMPARE(cell(4, Qt::DisplayRole).toString(), markText);
        QCOMPARE(cell(0, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
        QCOMPARE(cell(1, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(cell(2, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(cell(3, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(cell(4, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
        // Qt::UserRole gives the whole goods of the row, not the text of the cell.
        QCOMPARE(cell(2, Qt::UserRole).value<Orvel::Goods>().Barcode, QStringLiteral("4810000010017"));
        QVERIFY(!cell(0, Qt::DecorationRole).isValid());
        // Row 1 is one past the only row and must give an invalid value.
        QVERIFY(!model.data(model.index(1, 0), Qt::DisplayRole).isValid());
    }

    void headersAndWidths()
    {
        GoodsModel model;
        const QStringList titles{"Товар", "Цена", "Штрихкод", "Артикул", "Марк"};
        for (int i = 0; i < titles.size(); ++i) {
            QCOMPARE(model.headerData(i, Qt::Horizontal).toString(), titles.at(i));
            // The orientation makes no difference: section i gives the title of column i both
            // ways.
            QCOMPARE(model.headerData(i, Qt::Vertical).toString(), titles.at(i));
        }
        QVERIFY(!model.headerData(5, Qt::Horizontal).isValid());
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().weight(), 700);

        // The shares add up to 0.95, not 1.
        const QList<double> widths{0.4, 0.1, 0.2, 0.15, 0.1};
        for (int i = 0; i < widths.size(); ++i)
            QCOMPARE(model.getColWidth(i), widths.at(i));
        // A column that does not exist gets the width 0.1 instead of an error.
        QCOMPARE(model.getColWidth(-1), 0.1);
        // The model has no rows here, so this answer must not depend on the goods of a row.
        QCOMPARE(model.getColorOfColumn(2, 7).value<QColor>(), QColor(QStringLiteral("black")));
        QCOMPARE(model.getBoldOfColumn(0, 0), false);
        // Not the TextAlignmentRole value: column 3 answers 1 here, while that role gives
        // Qt::AlignCenter.
        QCOMPARE(model.getAlignOfColumn(3).toInt(), 1);
    }

    void clearAppendAndRowsOutside()
    {
        GoodsModel model;
        model.append({goods("А", 1, "1", "", 0), goods("Б", 2, "2", "", 0)});
        // The second append adds behind the first two rows, so "В" gets index 2.
        model.append({goods("В", 3, "3", "", 0)});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.getValueByIndex(2).Name, QStringLiteral("В"));
        // One past the end and -1, the row of an invalid index, both give goods with an empty
        // name.
        QVERIFY(model.getValueByIndex(3).Name.isEmpty());
        QVERIFY(model.getValueByIndex(-1).Name.isEmpty());
        // A cell has no children; Qt's views rely on this to see a flat table and not a tree.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }
};

// QFont needs a GUI application object, so the guiless main will not do here.
QTEST_MAIN(TstGoodsModel)
#include "tst_goodsmodel.moc"
