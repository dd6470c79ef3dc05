// The goods search against the data-store emulator holding the sample shop:
// the exact query each input sends (read back from the emulator's journal),
// and what a scan or a form search does with none, one or several hits.

#include <memory>

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include "OrvelKeys.h"
#include "SaleTestEnv.h"
#include "Search.h"

namespace {

// The group separator, which ends a field of variable length in a GS1 code, such as the serial
// number after "21".
const QChar GS(0x1d);

// Compares arrays as text, so a mismatch prints both sides readably. QJsonObject sorts its keys,
// so their order in a literal does not matter, but the order of the conditions does.
QString compact(const QJsonArray& a)
{
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// Text that does not parse gives an empty array, the same as "[]". A misquoted row would therefore
// silently expect no conditions at all.
QJsonArray parseArray(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// The conditions every goods search ends with (added by the data-store module).
QJsonArray withStoreConditions(QJsonArray conditions)
{
    // These two must come last and in this order, because the comparison is sensitive to order.
    conditions.append(QJsonObject{{"Name", "Deleted"}, {"Type", "$eq"}, {"Value", false}});
    conditions.append(QJsonObject{{"Name", "RatingFlag"}, {"Type", "$gte"}, {"Value", 0}});
    return conditions;
}

} // namespace

// The emulator and its journal live for the whole run, while each test and each data row gets a
// new Search. Tests therefore look at the last journal entry or at the growth of the count, never
// at the total number of queries.
class TstSearch : public QObject
{
    Q_OBJECT

private:
    // Declared before search, so it is destroyed after it: search works on the storage that env
    // provides.
    std::unique_ptr<SaleTestEnv> env;
    std::unique_ptr<Search> search;

    // Replaces the current Search with one set up from the given section. A test that needs other
    // settings calls this again, since the settings go in through init().
    void makeSearch(const QJsonObject& section = {})
    {
        search = std::make_unique<Search>();
        QVERIFY(search->init(section));
        search->storage = env->storage();
    }

    // The newest find request in the journal, which also holds those of earlier tests. Without any
    // it returns an empty object, so the caller's comparison fails instead of reading past the
    // list.
    QJsonObject lastFind() const
    {
        const QList<QJsonObject> finds = env->storeRequests(QStringLiteral("find"));
        return finds.isEmpty() ? QJsonObject() : finds.last();
    }

private slots:
    // Runs once, before the first init(), which already needs the storage of env.
    void initTestCase()
    {
        env = std::make_unique<SaleTestEnv>();
        QVERIFY2(env->start(false), qPrintable(env->failure));
    }

    // Runs before each data row too, so the table, the last error and the settings of one row
    // cannot influence the next.
    void init() { makeSearch(); }

    void cleanupTestCase()
    {
        // The Search goes first, while the storage it uses still exists.
        search.reset();
        env.reset();
    }

    // Input text -> the exact conditions the data store receives.
    void queryOfInput_data()
    {
        // The same barcode text is treated in two ways: a scan is compared exactly ($eq), while
        // form input is a part to look for ($regex) with its pattern characters escaped.
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("vendorCode");
        QTest::addColumn<bool>("fromScanner");
        QTest::addColumn<QString>("conditions");

        const QString serial = QStringLiteral("AbC1234567890");
        QTest::newRow("scan: the barcode exactly")
            << "4810000010017"
            << ""
            << ""
            << "" << true << R"J([{"Name":"Barcode","Type":"$eq","Value":"4810000010017"}])J";
        QTest::newRow("scan: white space trimmed")
            << " 4810000010017\r\n"
            << ""
            << ""
            << "" << true << R"J([{"Name":"Barcode","Type":"$eq","Value":"4810000010017"}])J";
        QTest::newRow("scan: pattern characters are plain text")
            << "4810000010.17"
            << ""
            << ""
            << "" << true << R"J([{"Name":"Barcode","Type":"$eq","Value":"4810000010.17"}])J";
        // The GTIN is 04810000010291. Its leading zero may or may not be stored with the goods, so
        // both the 13-digit and the 14-digit form are asked for.
        QTest::newRow("scan: GS1 code, GTIN with a leading zero")
            << QStringLiteral("0104810000010291") + "21" + serial << ""
            << ""
            << "" << true << R"J([{"Name":"Barcode","Type":"$in","Value":["4810000010291","04810000010291"]}])J";
        // This GTIN starts with 1, so it has no 13-digit form and is asked for alone. What follows
        // the serial number after the separator plays no part in the query.
        QTest::newRow("scan: GS1 code, GTIN-14")
            << QStringLiteral("0114810000010447") + "21" + serial + GS + "91EE06"
            << ""
            << ""
            << "" << true << R"J([{"Name":"Barcode","Type":"$eq","Value":"14810000010447"}])J";
        // The query still goes out, with nothing but the two store conditions.
        QTest::newRow("scan: GS1 code, GTIN of zeros gives no barcode")
            << QStringLiteral("0100000000000000") + "21" + serial << ""
            << ""
            << "" << true << R"J([])J";
        // Without its leading zero the GTIN 02200103012346 is the weight barcode 2200103012346, so
        // it is searched by vendor code like the next row.
        QTest::newRow("scan: GS1 code whose GTIN is a weight barcode")
            << QStringLiteral("0102200103012346") + "21" + serial << ""
            << ""
            << "" << true << R"J([{"Name":"VendorCode","Type":"$eq","Value":"00103"}])J";
        // The barcode reads 22, 00103, 01234, 6: prefix, vendor code, weight and check digit. The
        // vendor code keeps its leading zeros because it is compared as text.
        QTest::newRow("scan: weight barcode")
            << "2200103012346"
            << ""
            << ""
            << "" << true << R"J([{"Name":"VendorCode","Type":"$eq","Value":"00103"}])J";
        // Positions 16 and 17 hold "99" here, so the text is not taken for a GS1 code and is
        // searched whole, although it begins with "01".
        QTest::newRow("scan: 21 characters without '21' at 16")
            << "010481000001029199XYZ"
            << ""
            << ""
            << "" << true << R"J([{"Name":"Barcode","Type":"$eq","Value":"010481000001029199XYZ"}])J";
        QTest::newRow("form: part of a barcode")
            << "0001001"
            << ""
            << ""
            << "" << false << R"J([{"Name":"Barcode","Type":"$regex","Value":"0001001"}])J";
        // The doubled backslash is JSON's own escaping: the pattern sent is 4810\(1\), which
        // matches the parentheses literally.
        QTest::newRow("form: barcode with parentheses")
            << "4810(1)"
            << ""
            << ""
            << "" << false << R"J([{"Name":"Barcode","Type":"$regex","Value":"4810\\(1\\)"}])J";
        QTest::newRow("form: name") << ""
                                    << ""
                                    << " молоко "
                                    << "" << false << R"J([{"Name":"Name","Type":"i$regex","Value":"молоко"}])J";
        QTest::newRow("form: name that reads as a pattern")
            << ""
            << ""
            << ".*"
            << "" << false << R"J([{"Name":"Name","Type":"i$regex","Value":"\\.\\*"}])J";
        // Blanks are trimmed, the comma counts as the decimal point, and the value is sent as a
        // number, not as a string.
        QTest::newRow("form: price with a comma") << ""
                                                  << " 12,50 "
                                                  << ""
                                                  << "" << false << R"J([{"Name":"Price","Type":"$eq","Value":12.5}])J";
        // A price that cannot be read adds no condition and does not stop the search.
        QTest::newRow("form: unreadable price") << ""
                                                << "abc"
                                                << ""
                                                << "" << false << R"J([])J";
        // Zero is treated like an empty field, so goods with price 0 cannot be asked for by price.
        QTest::newRow("form: zero price") << ""
                                          << "0"
                                          << ""
                                          << "" << false << R"J([])J";
        // The hyphen is escaped as well, while the Cyrillic letter stays as it is.
        QTest::newRow("form: vendor code with pattern characters")
            << ""
            << ""
            << ""
            << "Б-12(3)" << false << R"J([{"Name":"VendorCode","Type":"i$regex","Value":"Б\\-12\\(3\\)"}])J";
        // The conditions follow the order barcode, price, name, vendor code. The expected text is
        // two raw strings, which the compiler joins into one array.
        QTest::newRow("form: all four fields in order")
            << "481"
            << "2,35"
            << "Молоко"
            << "A10" << false
            << R"J([{"Name":"Barcode","Type":"$regex","Value":"481"},{"Name":"Price","Type":"$eq","Value":2.35},)J"
               R"J({"Name":"Name","Type":"i$regex","Value":"Молоко"},{"Name":"VendorCode","Type":"i$regex","Value":"A10"}])J";
        // A weight barcode is recognised in the form too, but its vendor code is then sent as a
        // pattern that ignores case, not as an exact value as for a scan.
        QTest::newRow("form: weight barcode typed in")
            << "2200103012346"
            << ""
            << ""
            << "" << false << R"J([{"Name":"VendorCode","Type":"i$regex","Value":"00103"}])J";
        QTest::newRow("form: nothing typed") << ""
                                             << ""
                                             << ""
                                             << "" << false << R"J([])J";
    }

    void queryOfInput()
    {
        QFETCH(QString, barcode);
        QFETCH(QString, price);
        QFETCH(QString, name);
        QFETCH(QString, vendorCode);
        QFETCH(bool, fromScanner);
        QFETCH(QString, conditions);

        // The journal keeps growing over the run, so only the difference shows that find() sent
        // exactly one query.
        const int findsBefore = env->storeRequests(QStringLiteral("find")).size();
        search->find(barcode, price, name, vendorCode, fromScanner);
        QCOMPARE(env->storeRequests(QStringLiteral("find")).size(), findsBefore + 1);

        const QJsonObject request = lastFind();
        QCOMPARE(request.value("Type").toString(), QStringLiteral("Goods"));
        // The rows list just what the input adds; the store conditions are appended here, so a
        // change to those needs no change in the rows.
        QCOMPARE(compact(request.value("Conditions").toArray()), compact(withStoreConditions(parseArray(conditions))));
        QCOMPARE(compact(request.value("OrderBy").toArray()), QStringLiteral(R"J(["+Name"])J"));
    }

    void queryBySalesGroup()
    {
        // The id is looked up by the group's name, so the test does not depend on a fixed id.
        const QString group = SaleTestEnv::shopSalesGroupId(QStringLiteral("Напитки"));
        QVERIFY(search->findBySalesGroup(group));
        const QJsonArray expected{QJsonObject{{"Name", "SalesGroup"}, {"Type", "$eq"}, {"Value", group}}};
        QCOMPARE(compact(lastFind().value("Conditions").toArray()), compact(withStoreConditions(expected)));
        // The sample shop has six goods in this group that pass the store conditions; adding one
        // there changes this number.
        QCOMPARE(search->getModel()->rowCount(), 6);
    }

    // A scan: none, one or several hits. Several hits and none never add
    // anything; a part of a longer barcode or a pattern finds nothing.
    void scanPaths_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::addColumn<QString>("sentName"); // empty: nothing sent
        QTest::addColumn<int>("tableRows"); // rows offered for a choice, 0: none
        QTest::addColumn<QString>("error");

        QTest::newRow("one hit") << "4810000010017"
                                 << "Молоко 3,2% 1 л" << 0 << "";
        // Two goods share this barcode, so nothing is sent and both are offered for a choice.
        QTest::newRow("several hits") << "4810000010437"
                                      << "" << 2 << "";
        QTest::newRow("no hit") << "4810000099999"
                                << "" << 0 << "Товар не найден";
        // These are the last ten digits of 4810000010017, which a search for a part would find.
        QTest::newRow("part of a longer barcode") << "0000010017"
                                                  << "" << 0 << "Товар не найден";
        // Taken as a pattern, the point would match the 0 in 4810000010017.
        QTest::newRow("a pattern that would match it") << "4810000010.17"
                                                       << "" << 0 << "Товар не найден";
        QTest::newRow("a pattern that would match all") << ".*"
                                                        << "" << 0 << "Товар не найден";
        // The condition on Deleted hides these goods, so the scan ends like one of an unknown
        // barcode.
        QTest::newRow("deleted goods") << "4810000010406"
                                       << "" << 0 << "Товар не найден";
        // Found by the vendor code 00103 cut out of the barcode, not by the barcode itself.
        QTest::newRow("weight barcode") << "2200103012346"
                                        << "Картофель" << 0 << "";
    }

    void scanPaths()
    {
        QFETCH(QString, scan);
        QFETCH(QString, sentName);
        QFETCH(int, tableRows);
        QFETCH(QString, error);

        // The spies must be in place before the scan: the signals are counted right after the call
        // returns, without waiting.
        QSignalSpy sent(search.get(), &Search::dataFound);
        QSignalSpy choose(search.get(), &Search::sgnShowSelectGoodsWindow);
        QSignalSpy errors(search.get(), &Search::sgnShowError);
        search->sltScanerEvent(scan);

        QCOMPARE(sent.size(), sentName.isEmpty() ? 0 : 1);
        if (!sentName.isEmpty())
            QCOMPARE(sent.first().at(0).value<Orvel::Goods>().Name, sentName);
        QCOMPARE(choose.size(), tableRows > 1 ? 1 : 0);
        // The table is checked only where goods are offered for a choice; for one hit or none its
        // content is left open.
        if (tableRows > 0)
            QCOMPARE(search->getModel()->rowCount(), tableRows);
        QCOMPARE(errors.size(), error.isEmpty() ? 0 : 1);
        if (!error.isEmpty())
            QCOMPARE(errors.first().at(0).toString(), error);
        // The stored error must agree with the signalled one, and be empty when the scan
        // succeeded.
        QCOMPARE(search->getLastError(), error);
    }

    // A form search always offers its hits for a choice, also a single one.
    void formPaths_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("vendorCode");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("error");

        QTest::newRow("one hit") << "4810000010017"
                                 << ""
                                 << "" << true << QStringList{"Молоко 3,2% 1 л"} << "";
        // The lower-case text also finds names that begin with a capital. "1,5%" comes before
        // "3,2%" because the query orders by name.
        QTest::newRow("part of a name, sorted by name")
            << ""
            << "молоко"
            << "" << true << QStringList{"Молоко 1,5% 0,9 л", "Молоко 3,2% 1 л"} << "";
        // The parentheses, the point and the plus must match themselves; unescaped, the
        // parentheses would form a group and the text would not find its own name.
        QTest::newRow("name with pattern characters finds itself")
            << ""
            << "(сменный) 2.5+"
            << "" << true << QStringList{"Фильтр для воды (сменный) 2.5+"} << "";
        // The small "б" finds the code written with a capital, since the vendor code is compared
        // without regard to case.
        QTest::newRow("vendor code with pattern characters")
            << ""
            << ""
            << "б-12(3)" << true << QStringList{"Фильтр для воды (сменный) 2.5+"} << "";
        QTest::newRow("a name pattern finds nothing") << ""
                                                      << ".*"
                                                      << "" << false << QStringList{} << "Товар не найден";
        QTest::newRow("no hit") << ""
                                << "нет такого"
                                << "" << false << QStringList{} << "Товар не найден";
    }

    void formPaths()
    {
        QFETCH(QString, barcode);
        QFETCH(QString, name);
        QFETCH(QString, vendorCode);
        QFETCH(bool, result);
        QFETCH(QStringList, rows);
        QFETCH(QString, error);

        QSignalSpy sent(search.get(), &Search::dataFound);
        // The fromScanner argument is left at its default, which gives the form behaviour: even a
        // single hit is not sent through dataFound but stays in the table.
        QCOMPARE(search->find(barcode, QString(), name, vendorCode), result);
        QCOMPARE(sent.size(), 0);
        QCOMPARE(search->getLastError(), error);
        // The rows are compared only after a successful search; a failed one is judged by its
        // result and its error text.
        if (result) {
            QStringList names;
            for (int i = 0; i < search->getModel()->rowCount(); ++i)
                names << search->getModel()->getValueByIndex(i).Name;
            QCOMPARE(names, rows);
        }
    }

    // The quantity a single scanned item is sent with.
    void scannedQuantity_data()
    {
        // A quantity of 0 means that none is settled yet. A weight read from the barcode is
        // settled, so it wins over the setting to always ask.
        QTest::addColumn<bool>("alwaysAsk");
        QTest::addColumn<bool>("askPrice0");
        QTest::addColumn<QString>("scan");
        QTest::addColumn<double>("quantity");

        QTest::newRow("piece goods") << false << false << "4810000010017" << 1.0;
        QTest::newRow("piece goods, always ask") << true << false << "4810000010017" << 0.0;
        // The digits 01234 of the barcode are thousandths: 1234 / 1000 = 1.234.
        QTest::newRow("weighed by weight barcode") << false << false << "2200103012346" << 1.234;
        QTest::newRow("weighed by weight barcode, always ask") << true << false << "2200103012346" << 1.234;
        // The goods are weighed, but this barcode carries no weight, so the quantity stays 0 even
        // without the setting to always ask.
        QTest::newRow("weighed by its own barcode") << false << false << "4810000010413" << 0.0;
        QTest::newRow("price 0") << false << false << "4810000010376" << 1.0;
        // Same scan as the row above; only the AskQuantity0 setting turns the quantity from 1 into
        // 0.
        QTest::newRow("price 0, ask price") << false << true << "4810000010376" << 0.0;
    }

    void scannedQuantity()
    {
        QFETCH(bool, alwaysAsk);
        QFETCH(bool, askPrice0);
        QFETCH(QString, scan);
        QFETCH(double, quantity);

        // Replaces the Search from init(), which has no settings. The spy has to be made
        // afterwards, as it watches this new object.
        makeSearch(QJsonObject{{"AlwaysAskQuantity", alwaysAsk}, {"AskQuantity0", askPrice0}});
        QSignalSpy sent(search.get(), &Search::dataFound);
        search->sltScanerEvent(scan);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().at(1).toDouble(), quantity);
    }

    // A scanned GS1 code travels on with its goods as the Base64 of its
    // UTF-8 bytes, whatever characters it holds (never through Latin-1).
    void markTravelsWithGoods()
    {
        // The serial number holds Cyrillic letters, an apostrophe and an ampersand, and the
        // separator is a control character, so a lossy conversion or a cleaned-up code would show
        // in the comparison below.
        const QString code = QStringLiteral("0104810000010291") + "21" + QStringLiteral("Ёж5'ab&c") + GS + "93dGVz";
        QSignalSpy sent(search.get(), &Search::dataFound);
        search->sltScanerEvent(code);
        QCOMPARE(sent.size(), 1);
        const Orvel::Goods g = sent.first().at(0).value<Orvel::Goods>();
        QCOMPARE(g.Barcode, QStringLiteral("4810000010291"));
        // Base64 text is plain ASCII, so toLatin1() loses nothing here; the bytes it decodes to
        // are then read as UTF-8.
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(g.temp_MarkDataAux.toLatin1())), code);
        QCOMPARE(sent.first().at(1).toDouble(), 1.0);
    }

    // A failed query reports the data store's text, not "not found".
    void storeFailure()
    {
        // The failure is armed for the next request alone, so nothing else may reach the data
        // store between this line and the scan.
        QVERIFY(env->storeControl().failNextRequest(QStringLiteral("база недоступна")));
        QSignalSpy errors(search.get(), &Search::sgnShowError);
        search->sltScanerEvent(QStringLiteral("4810000010017"));
        QCOMPARE(errors.size(), 1);
        // The text must pass through unchanged, both in the signal and in getLastError().
        QCOMPARE(errors.first().at(0).toString(), QStringLiteral("база недоступна"));
        QCOMPARE(search->getLastError(), QStringLiteral("база недоступна"));
    }
};

// No window is needed: the request to show the choice is a signal, which the tests only count.
QTEST_GUILESS_MAIN(TstSearch)
#include "tst_search.moc"
