// The check model against the data-store emulator (the sample shop) and the
// fiscal-service emulator: the add-goods rules, marking codes on the lines,
// the refusals (no cashier, a check in registration, a line that does not
// exist), saving, and bringing the open check back after a restart.

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "EmulatorClients.h"
#include "MarkCode.h"
#include "ModelCheck.h"
#include "FakeDevices.h"
#include "OrvelKeys.h"
#include "SaleTestEnv.h"

namespace {

// The ASCII group separator that ends a variable-length element in a GS1 code. The GTIN after 01
// has a fixed 14 digits and needs none, while the serial number after 21 has no fixed length, so a
// reader needs this character to see where it stops.
const QString GS = QString(QChar(0x1d));

// A GS1 marking code for a GTIN (14 digits) with that serial number.
QString markFor(const QString& gtin14, const QString& serial)
{
    // For KosmosGtin and the serial A0000000001 the code starts 010481000001029121A0000000001: 2 +
    // 14 + 2 + 11 = 29 characters before the first separator. The first element fills positions 0
    // to 15, so 21 stands at position 16, which is the position the malformed-code test expects in
    // its error text. Two calls with the same GTIN and serial give the same code, so tests that
    // need separate packs must vary the serial.
    return QStringLiteral("01") + gtin14 + QStringLiteral("21") + serial + GS + QStringLiteral("91EE06") + GS +
           QStringLiteral("92c2lnbmF0dXJlIG9mIHRoZSBjb2Rl");
}

// Each of these is the shop's 13-digit barcode filled up to 14 digits with a leading zero:
// 4810000010291 becomes 04810000010291. The model has to see through that zero when it compares
// the code with the barcode of the goods, so a change to a barcode in the sample shop must be
// repeated here.
const QString KosmosGtin = QStringLiteral("04810000010291"); // Сигареты «Космос»
const QString MinskGtin = QStringLiteral("04810000010307"); // Сигареты «Минск» синие
const QString BeerGtin = QStringLiteral("04810000010321"); // Пиво, marking kind 2
const QString VodkaGtin = QStringLiteral("04810000010314"); // Водка, marking kind 3

// Goods as the search would hand them over. A plain key is looked up as a barcode, a key with the
// vendor: prefix by vendor code. Without a mark the goods of a marked kind make a line that awaits
// its code; with one, the code travels inside the goods and the line is complete at once if one
// code is enough.
Orvel::Goods goodsOf(const QString& key, const QString& mark = QString())
{
    // The prefix vendor: is 7 characters long, so vendor:A1039 is looked up as A1039.
    Orvel::Goods g = key.startsWith(QLatin1String("vendor:")) ? SaleTestEnv::shopGoodsByVendorCode(key.mid(7))
                                                              : SaleTestEnv::shopGoods(key);
    // The field takes the stored form of a code, not the raw scan, hence the conversion. An empty
    // mark leaves the field as the shop record has it.
    if (!mark.isEmpty())
        g.temp_MarkDataAux = MarkCode::storedFromScan(mark);
    return g;
}

} // namespace

// The model with the hooks the tests need to put its check into the states
// the payment operations produce.
class TestableModelCheck : public ModelCheck
{
public:
    using ModelCheck::ModelCheck;

    // Gives write access to the check the model still owns. The pointer is good only until the
    // model replaces its check, so the tests call this afresh for each step and do not keep the
    // result.
    Orvel::Check* mutableCheck() { return currentCheck.get(); }

    // What the payment does: the registration starts and the fiscal model
    // waits for the service; `during` runs inside that wait.
    bool registerCheck(int delayMs, const std::function<void()>& during)
    {
        // Lives until the method returns, so it covers the whole fiscal call below, including
        // whatever the event loop runs in the meantime.
        FiscalWaitScope wait(*this);
        // Registration starts before the payment is added and before the fiscal call, so that by
        // the time `during` runs the check is already in the registering state that the guards
        // look at.
        currentCheck->startRegistration(QString());
        currentCheck->addPayment(Orvel::Payment(1, currentCheck->TotalSum, QString()), false);
        // Fires after a quarter of the delay: with 600 ms it runs at about 150 ms, well before the
        // held answer arrives. It depends on an event loop running inside the fiscal call, so the
        // caller has to confirm that `during` really ran.
        QTimer::singleShot(delayMs / 4, during);
        return modelFiscal->check(currentCheck.get(), true, false);
    }
};

// The QtTest runner calls the private slots in the order they are declared, and feeds a slot the
// rows of the slot of the same name ending in _data. The environment with its emulators is built
// once and shared, so records saved by one test are still in the store for the next; the model is
// new for each test and each row.
class TstModelCheck : public QObject
{
    Q_OBJECT

private:
    // Declared before the model so that it is destroyed after it: the model is built with the
    // storage, login and fiscal objects that the environment owns.
    std::unique_ptr<SaleTestEnv> env;
    std::unique_ptr<TestableModelCheck> model;

    // Replaces the model with a new one that has the given settings and no check in memory. The
    // old model is dropped as it stands, without closing its check, so whatever it saved remains
    // in the store. The restart tests use this as a cheap program restart.
    void makeModel(const QJsonObject& section = QJsonObject(), ModuleDisplay* display = nullptr)
    {
        // The new model is constructed before the assignment destroys the old one, so for a moment
        // both exist on the same environment.
        model = std::make_unique<TestableModelCheck>(section, env->storage(), env->login(), env->fiscal.get(), display);
        const QString dairy = SaleTestEnv::shopSalesGroupId(QStringLiteral("Молочные продукты"));
        // The signal returns a value, and the lambda answers it in place of the part of the
        // program that knows the departments: 5 for the dairy group, 0 for other groups. The model
        // is also the context object, so the connection goes away with it.
        connect(model.get(), &ModelCheck::sgnGetDepartamentOfSalesGroup, model.get(),
                [dairy](const QString& group) { return group == dairy ? 5 : 0; });
    }

    // The check as the data store holds it now.
    QJsonObject storedCheck() { return env->storedCheck(model->check()->Id); }

    // A check missing in the store counts as 0 lines here, because an absent Lines value converts
    // to an empty array.
    int storedLines() { return storedCheck().value("Lines").toArray().size(); }

    // Returns an empty string when the signal was not emitted, which lets a data row state "no
    // error expected" simply as an empty text.
    static QString lastText(const QSignalSpy& spy) { return spy.isEmpty() ? QString() : spy.last().at(0).toString(); }

private slots:
    // Runs once, before the other slots. If the environment fails to start, QtTest skips the
    // remaining tests, and the failure text says why.
    void initTestCase()
    {
        env = std::make_unique<SaleTestEnv>();
        QVERIFY2(env->start(true), qPrintable(env->failure));
    }

    // Runs before each test and each data row. Logging the cashier in again matters because
    // several tests log out or switch to another role and do not restore it.
    void init()
    {
        QVERIFY(env->logIn(Orvel::User::RoleCashier));
        makeModel();
    }

    // The model goes first, after each test, so that nothing of it is left when the environment is
    // destroyed at the end.
    void cleanup() { model.reset(); }

    void cleanupTestCase() { env.reset(); }

    // ------------------------------------------------------ adding goods

    void addGoodsRules_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        // The mark part may be left out: 4810000010468|2 puts two pieces in without a code. These
        // goods pass through the same pipeline as the tested ones, so an entry must be acceptable
        // under the settings of its row.
        QTest::addColumn<QStringList>("before"); // "key|quantity|mark" added first
        QTest::addColumn<QString>("goods"); // a barcode, or "vendor:" and a vendor code
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("outcome"); // line, askQuantity, askPrice, error
        QTest::addColumn<int>("lines");
        // Compared for the outcomes line and askPrice only; in askQuantity and error rows the
        // number is a filler.
        QTest::addColumn<double>("lineQuantity"); // last line; the asked quantity for askPrice
        // For a quantity question -1 means "do not compare". In error rows it is not looked at,
        // and the tax index counts only when a line is added.
        QTest::addColumn<int>("codeType");
        QTest::addColumn<int>("tax");
        QTest::addColumn<QString>("text");

        // A NaN compares false with every number, so a rule written as "zero or less counts 1"
        // would let it through into the sums. It therefore has a row of its own.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Two packs of the same goods: equal GTIN, different serials. Code a is also used twice in
        // one row to provoke the duplicate refusal, while b shows that a second pack is welcome.
        const QString a = markFor(KosmosGtin, "A0000000001");
        const QString b = markFor(KosmosGtin, "B0000000002");
        QTest::newRow("piece goods, quantity 0 counts 1")
            << QJsonObject() << QStringList() << "4810000010017" << 0.0 << ""
            << "line" << 1 << 1.0 << 1 << 2 << "";
        QTest::newRow("a negative quantity counts 1") << QJsonObject() << QStringList() << "4810000010017" << -3.0 << ""
                                                      << "line" << 1 << 1.0 << 1 << 2 << "";
        QTest::newRow("not a number counts 1") << QJsonObject() << QStringList() << "4810000010017" << nan << ""
                                               << "line" << 1 << 1.0 << 1 << 2 << "";
        // A missing weight cannot be taken as 1 the way a missing piece count is, so the model
        // asks and opens no check yet: the expected line count is 0.
        QTest::newRow("weighed goods, quantity 0: the quantity question")
            << QJsonObject() << QStringList() << "4810000010413" << 0.0 << ""
            << "askQuantity" << 0 << 0.0 << 1 << -1 << "";
        QTest::newRow("weighed goods with their weight")
            << QJsonObject() << QStringList() << "4810000010413" << 1.234 << ""
            << "line" << 1 << 1.234 << 1 << 2 << "";
        QTest::newRow("AlwaysAskQuantity: the question for piece goods")
            << QJsonObject{{"AlwaysAskQuantity", true}} << QStringList() << "4810000010017" << 0.0 << ""
            << "askQuantity" << 0 << 0.0 << -1 << -1 << "";
        QTest::newRow("AlwaysAskQuantity: a given quantity stays")
            << QJsonObject{{"AlwaysAskQuantity", true}} << QStringList() << "4810000010017" << 2.0 << ""
            << "line" << 1 << 2.0 << 1 << 2 << "";
        // One code stands for one pack, so the 5 received is cut down to 1. The tax index is 3
        // here, not the 2 of the milk in the rows above, which shows that it comes from the goods.
        QTest::newRow("marked sale goods: one per line, with their own VAT")
            << QJsonObject() << QStringList() << "4810000010291" << 5.0 << a << "line" << 1 << 1.0 << 1 << 3 << "";
        // The question hands back the quantity 2 that came with the goods; otherwise it would be
        // lost while the cashier types the price.
        QTest::newRow("service at price 0: the price question with the quantity received")
            << QJsonObject() << QStringList() << "vendor:A1039" << 2.0 << ""
            << "askPrice" << 0 << 2.0 << 3 << -1 << "";
        QTest::newRow("service with a price") << QJsonObject() << QStringList() << "vendor:A1038" << 0.0 << ""
                                              << "line" << 1 << 1.0 << 3 << 3 << "";
        QTest::newRow("price 0 piece goods are added as they are")
            << QJsonObject() << QStringList() << "4810000010376" << 0.0 << ""
            << "line" << 1 << 1.0 << 1 << 3 << "";
        // The same goods as in the row above, with only the setting changed. The question carries
        // the quantity exactly as received, 0, and not the 1 that a line would get.
        QTest::newRow("AskQuantity0: the price question for price 0")
            << QJsonObject{{"AskQuantity0", true}} << QStringList() << "4810000010376" << 0.0 << ""
            << "askPrice" << 0 << 0.0 << 1 << -1 << "";
        QTest::newRow("fraction flag 3 gives code type 4")
            << QJsonObject() << QStringList() << "4810000010512" << 1.0 << ""
            << "line" << 1 << 1.0 << 4 << 3 << "";
        QTest::newRow("goods without a VAT rate: tax index 0")
            << QJsonObject() << QStringList() << "4810000010499" << 1.0 << ""
            << "line" << 1 << 1.0 << 1 << 0 << "";
        // 2 already in the check plus 2 more make 4, above the 3 in stock. The refusal leaves the
        // first line alone, so the check still has one line.
        QTest::newRow("stock: 2 in the check and 2 more than 3 in stock")
            << QJsonObject() << QStringList{"4810000010468|2"} << "4810000010468" << 2.0 << ""
            << "error" << 1 << 2.0 << -1 << -1
            << "Недостаточное количество товара 'Икра красная 120 г'\n\nВ наличии: 3\nВсего запрашивается: 4";
        // 1 + 2 = 3 equals the stock, so the limit itself is allowed. Without merging, the second
        // portion becomes a line of its own with quantity 2.
        QTest::newRow("stock: exactly what is in stock passes")
            << QJsonObject() << QStringList{"4810000010468|1"} << "4810000010468" << 2.0 << ""
            << "line" << 2 << 2.0 << 1 << 2 << "";
        // 2 + 2 pieces pass because a stock value that is text, not a number, sets no limit.
        QTest::newRow("stock given as text: no limit")
            << QJsonObject() << QStringList{"4810000010475|2"} << "4810000010475" << 2.0 << ""
            << "line" << 2 << 2.0 << 1 << 2 << "";
        QTest::newRow("IncrementCountOnSameArticle: merged into one line at the end")
            << QJsonObject{{"IncrementCountOnSameArticle", true}} << QStringList{"4810000010017|1", "4810000010093|1"}
            << "4810000010017" << 2.0 << ""
            << "line" << 2 << 3.0 << 1 << 2 << "";
        QTest::newRow("without merging a new line")
            << QJsonObject() << QStringList{"4810000010017|1"} << "4810000010017" << 2.0 << ""
            << "line" << 2 << 2.0 << 1 << 2 << "";
        // Even with merging switched on, a second pack needs a line of its own, because a line has
        // room for the code of one pack.
        QTest::newRow("marked goods are never merged")
            << QJsonObject{{"IncrementCountOnSameArticle", true}} << QStringList{"4810000010291|1|" + a}
            << "4810000010291" << 1.0 << b << "line" << 2 << 1.0 << 1 << 3 << "";
        // The awaiting line comes from the marked goods added without a code. The refused goods
        // are of another kind and need no code themselves; the open question on the earlier line
        // is enough.
        QTest::newRow("a line awaiting its code takes nothing more")
            << QJsonObject() << QStringList{"4810000010291|1"} << "4810000010017" << 1.0 << ""
            << "error" << 1 << 1.0 << -1 << -1 << "Отсканируйте код маркировки для предыдущего товара";
        // The goods are refused together with the code: no line is added, and since the check was
        // empty none is opened.
        QTest::newRow("the code of other goods is refused")
            << QJsonObject() << QStringList() << "4810000010291" << 1.0 << markFor(MinskGtin, "C0000000003") << "error"
            << 0 << 0.0 << -1 << -1 << "EAN13/EAN8 код товара 4810000010291 не совпадает с GTIN из СИ 4810000010307";
        // The second scan ends with a line feed, so the comparison must not be a plain one of raw
        // texts. The position in the message counts from 1.
        QTest::newRow("a code already in the check is refused")
            << QJsonObject() << QStringList{"4810000010291|1|" + a} << "4810000010291" << 1.0 << a + "\n"
            << "error" << 1 << 1.0 << -1 << -1
            << "Такой код маркировки уже присвоен товару\n4810000010291 'Сигареты «Космос»'\n(позиция в чеке 1)";
    }

    void addGoodsRules()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QStringList, before);
        QFETCH(QString, goods);
        QFETCH(double, quantity);
        QFETCH(QString, mark);
        QFETCH(QString, outcome);
        QFETCH(int, lines);
        QFETCH(double, lineQuantity);
        QFETCH(int, codeType);
        QFETCH(int, tax);
        QFETCH(QString, text);

        // The settings are given to the constructor, so the model made by init is replaced by one
        // with the settings of the row.
        makeModel(settings);
        for (const QString& item : before) {
            const QStringList parts = item.split(QLatin1Char('|'));
            // value(2) gives an empty string when the entry has no mark part, where at(2) would go
            // out of range.
            model->sltDataFound(goodsOf(parts.at(0), parts.value(2)), parts.at(1).toDouble());
        }
        // Stops the row here if a preparing entry was refused or merged, before the real check
        // could fail for a misleading reason.
        QCOMPARE(model->check() ? model->check()->Lines.size() : 0, before.size());

        // The spies are created after the preparation, so the signals emitted for the first lines
        // are not counted.
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        QSignalSpy askQuantity(model.get(), &ModelCheck::sgnAskQuantityOfGoods);
        QSignalSpy askPrice(model.get(), &ModelCheck::sgnAskPriceOfService);
        QSignalSpy updated(model.get(), &ModelCheck::sgnCheckUpdated);
        model->sltDataFound(goodsOf(goods, mark), quantity);

        QCOMPARE(model->check() ? int(model->check()->Lines.size()) : 0, lines);
        QCOMPARE(askQuantity.size(), outcome == "askQuantity" ? 1 : 0);
        QCOMPARE(askPrice.size(), outcome == "askPrice" ? 1 : 0);
        QCOMPARE(lastText(errors), text);
        if (outcome == "line") {
            // One addition gives exactly one update; a second one would mean that the views are
            // refreshed twice.
            QCOMPARE(updated.size(), 1);
            const Orvel::CheckLine& line = model->check()->Lines.last();
            QCOMPARE(line.Quantity, lineQuantity);
            QCOMPARE(line.Goods.CodeType, codeType);
            QCOMPARE(line.Tax, tax);
            // The new line is selected, wherever the selection stood before. A merged line counts
            // as new here, since it moves to the end.
            QCOMPARE(model->getCurrentIndex(), lines - 1);
            QCOMPARE(storedLines(), lines); // saved
            // The expected code is built from the scan without its surrounding white space and in
            // its stored form, which is how a line keeps it.
            if (!mark.isEmpty())
                QCOMPARE(line.MarkSI, MarkCode::storedFromScan(mark.trimmed()));
        } else {
            // The refusal of a repeated code is the one case without a new line that still emits
            // an update. The other refusals and both questions emit none.
            QCOMPARE(updated.size(), outcome == "error" && text.startsWith("Такой код") ? 1 : 0);
        }
        if (outcome == "askPrice") {
            // The signal carries the goods as argument 0 and the quantity as argument 2; the goods
            // already have their code type, so the answer can be added without looking them up
            // again.
            QCOMPARE(askPrice.first().at(2).toDouble(), lineQuantity);
            QCOMPARE(askPrice.first().at(0).value<Orvel::Goods>().CodeType, codeType);
        }
        if (outcome == "askQuantity" && codeType >= 0)
            QCOMPARE(askQuantity.first().at(0).value<Orvel::Goods>().CodeType, codeType);
    }

    // The answers to the questions go through the same pipeline again.
    void questionsAnswered()
    {
        QSignalSpy askPrice(model.get(), &ModelCheck::sgnAskPriceOfService);
        model->sltDataFound(goodsOf("vendor:A1039"), 2);
        QCOMPARE(askPrice.size(), 1);
        const Orvel::Goods asked = askPrice.first().at(0).value<Orvel::Goods>();
        // Sends the answer back as the dialog would: the goods from the signal with the entered
        // price, and the quantity from the signal. The 2 asked for at the start thus reaches the
        // line, and the non-zero price keeps the question from being asked again.
        model->sltAddGoods(model->setGoodsPrice(asked, 7.5), askPrice.first().at(2).toDouble());
        QCOMPARE(model->check()->Lines.size(), 1);
        QCOMPARE(model->check()->Lines.first().Price, 7.5);
        QCOMPARE(model->check()->Lines.first().Quantity, 2.0);
        QCOMPARE(model->check()->Lines.first().Goods.CodeType, 3);

        QSignalSpy askQuantity(model.get(), &ModelCheck::sgnAskQuantityOfGoods);
        model->sltDataFound(goodsOf("4810000010413"), 0);
        QCOMPARE(askQuantity.size(), 1);
        QCOMPARE(askQuantity.first().at(2).toInt(), 1);
        // The weight replaces the 0 that caused the question, and goods that came out of the
        // signal are taken as they are.
        model->sltAddGoods(askQuantity.first().at(0).value<Orvel::Goods>(), 0.75);
        QCOMPARE(model->check()->Lines.size(), 2);
        QCOMPARE(model->check()->Lines.last().Quantity, 0.75);
        // 7.5 * 2 = 15.00 for the service plus 16.13 for the weighed line. QCOMPARE compares
        // doubles with a small relative tolerance, so the binary form of these sums does no harm.
        QCOMPARE(model->check()->TotalSum, 15.0 + 16.13);
    }

    // The department of goods without one comes from their sales group; the
    // display shows its locked text at first, then each new line.
    void departmentAndDisplay()
    {
        FakeDisplay display;
        makeModel(QJsonObject(), &display);
        // The call comes from the constructor, before any goods are added.
        QCOMPARE(display.callNames(), QStringList{"showLock"});
        model->sltDataFound(goodsOf("4810000010017"), 1);
        model->sltDataFound(goodsOf("4810000010345"), 1);
        // The milk belongs to the dairy group, for which makeModel answers 5; the bag is in
        // another group and gets the 0 of the same lambda.
        QCOMPARE(model->check()->Lines.at(0).Departament, 5);
        QCOMPARE(model->check()->Lines.at(1).Departament, 0);
        QCOMPARE(display.callNames(), (QStringList{"showLock", "showGoode", "showGoode"}));
        // The display receives the whole check as JSON and the index of the line to show. The
        // index counts from 0, so 1 is the second line.
        const QVariantList shown = display.lastArgs(QStringLiteral("showGoode"));
        QCOMPARE(shown.at(1).toInt(), 1); // the line just added
        QCOMPARE(shown.at(0).toJsonObject().value("Lines").toArray().size(), 2);
        QCOMPARE(model->rowCount(), 2);
        // The numbers passed to data are the model's roles: 0 gives the name of the goods, 7 the
        // tax index, which taxIndexToText turns into the text shown to the cashier.
        QCOMPARE(model->data(model->index(1), 0).toString(), QStringLiteral("Пакет-майка"));
        QCOMPARE(model->taxIndexToText(model->data(model->index(1), 7).toInt()), QStringLiteral("НДС 20%"));
    }

    // Only a cashier adds goods, by every way in (the QML and the quick-sale
    // list reach sltAddGoods directly).
    void onlyCashiersAddGoods_data()
    {
        QTest::addColumn<int>("roles");
        QTest::addColumn<bool>("viaSearch");
        QTest::addColumn<QString>("text");
        // The two ways in refuse with different texts, so a row's text also tells which guard
        // answered. An administrator who is not a cashier is refused as well.
        QTest::newRow("consultant, from the search") << 8 << true << ModelCheck::textNotCashier;
        QTest::newRow("nobody, from the search") << 0 << true << ModelCheck::textNotCashier;
        QTest::newRow("administrator, from the search") << 1 << true << ModelCheck::textNotCashier;
        QTest::newRow("consultant, from the quick-sale list") << 8 << false << ModelCheck::textNotAuthenticated;
        QTest::newRow("nobody, from the quick-sale list") << 0 << false << ModelCheck::textNotAuthenticated;
    }

    void onlyCashiersAddGoods()
    {
        QFETCH(int, roles);
        QFETCH(bool, viaSearch);
        QFETCH(QString, text);
        QVERIFY(env->logIn(roles));
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        if (viaSearch)
            model->sltDataFound(goodsOf("4810000010017"), 1);
        else
            model->sltAddGoods(goodsOf("4810000010017"), 1);
        QCOMPARE(lastText(errors), text);
        // A refusal must not leave an empty check open behind it.
        QVERIFY(!model->check());

        // Roles are bits that can be combined. Having the cashier bit among others is enough, so
        // the model has to test the bit and not compare the whole value.
        QVERIFY(env->logIn(Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier));
        model->sltAddGoods(goodsOf("4810000010017"), 1);
        QCOMPARE(model->check()->Lines.size(), 1);
        // The check is opened by this first accepted addition, so its author is the user logged in
        // now and not the one who was refused.
        QCOMPARE(model->check()->Author.Name, QStringLiteral("Петров Сергей"));
        QCOMPARE(model->check()->SerialId, env->driver->getSerialId());
    }

    // A paid check's lines no longer count against the stock.
    void stockCountsOnlyTheOpenCheck()
    {
        model->sltDataFound(goodsOf("4810000010468"), 2);
        // The two steps are taken in the order of a real registration, started and then
        // registered, which leaves the check closed while it is still the model's current one.
        model->mutableCheck()->startRegistration(QString());
        model->mutableCheck()->setRegistered();
        const QString paidId = model->check()->Id;
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        // The stock is 3. If the paid check still counted, 2 + 2 = 4 would be refused; counted
        // alone, 2 passes and goes into a new check with its own Id.
        model->sltDataFound(goodsOf("4810000010468"), 2);
        QVERIFY(errors.isEmpty());
        QVERIFY(model->check()->Id != paidId);
        QCOMPARE(model->check()->Lines.size(), 1);
        QCOMPARE(model->check()->StatusFlag, int(Orvel::Document::StatusOpen));
    }

    // ------------------------------------------------------ marking codes

    void markScannedIntoAwaitingLine()
    {
        model->sltDataFound(goodsOf("4810000010291"), 1);
        QVERIFY(model->isMarkAwaiting());
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        const QString code = markFor(KosmosGtin, "D0000000004");
        // The scan arrives with carriage return and line feed, as many scanners send it. The
        // result true means that the check has dealt with the scan.
        QVERIFY(model->scanerEventMark(code + "\r\n"));
        QVERIFY(errors.isEmpty());
        QVERIFY(!model->isMarkAwaiting());
        QCOMPARE(model->check()->Lines.first().MarkSI, MarkCode::storedFromScan(code));
        // Read back from the store: taking a code saves the check at once, so the code is not lost
        // if the program stops before the next line.
        QCOMPARE(storedCheck().value("Lines").toArray().first().toObject().value("MarkSI").toString(),
                 MarkCode::storedFromScan(code));
        QVERIFY(model->isMarked(0));
    }

    // A scan that reached the check with the white space its source ended
    // it with is stored without it, whatever kind of code it is (the
    // jewelry and fur codes are stored as scanned, not rebuilt from bytes).
    void markStoredWithoutLineEnd_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("validate");
        QTest::newRow("jewelry, 16 digits") << "4810000010451"
                                            << "1234567890123456" << true;
        QTest::newRow("jewelry, UUID") << "4810000010451"
                                       << "0f8fad5b-d9cb-469f-a165-70867728950e" << true;
        QTest::newRow("GS1") << "4810000010291" << markFor(KosmosGtin, "D0000000014") << true;
        QTest::newRow("validation off") << "4810000010291" << markFor(KosmosGtin, "D0000000024") << false;
    }

    void markStoredWithoutLineEnd()
    {
        QFETCH(QString, barcode);
        QFETCH(QString, code);
        QFETCH(bool, validate);
        // With validation off the code is not examined, yet the line end still has to be cut, so
        // the trimming cannot be left to the validation step.
        makeModel(QJsonObject{{"CheckMarkValidate", validate}});
        model->sltDataFound(goodsOf(barcode), 1);
        QVERIFY(model->isMarkAwaiting());
        QVERIFY(model->scanerEventMark(code + "\n"));
        // Turns the stored form back into the scanned text, so a line feed hidden inside the
        // stored value would show up as a difference.
        QCOMPARE(QString::fromUtf8(MarkCode::fromStored(model->check()->Lines.first().MarkSI)), code);
        const QString stored = storedCheck().value("Lines").toArray().first().toObject().value("MarkSI").toString();
        QCOMPARE(QString::fromUtf8(MarkCode::fromStored(stored)), code);
    }

    void markScanRefusals_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("scan");
        // The value scanerEventMark returns. It is true also for a code refused with a text, since
        // the scan was meant for the check and has been answered; false means that the check had
        // no use for it.
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("saved");

        QTest::newRow("no check") << QStringList() << markFor(KosmosGtin, "E1000000000") << false << "" << false;
        QTest::newRow("code of other goods for the awaiting line")
            << QStringList{"4810000010291"} << markFor(MinskGtin, "E0000000005") << true
            << "EAN13/EAN8 код товара 4810000010291 не совпадает с GTIN из СИ 4810000010307" << false;
        // The first 16 characters are a proper 01 element, positions 0 to 15. At position 16
        // stands A where 21 has to begin, and the text names that position counting from 0.
        QTest::newRow("malformed code") << QStringList{"4810000010291"} << "0104810000010291ABCDEFGHIJKLMNO" << true
                                        << "Ожидается '21' с позиции 16" << false;
        // Only a line end arrives, and nothing remains once it is cut off. That is not reported as
        // an error, even though a line is awaiting its code.
        QTest::newRow("empty scan") << QStringList{"4810000010291"} << "\r\n" << false << "" << false;
        // The goods in the check need no code, so the scan is handed back as not taken. The check
        // is still saved once on the way, and the row fixes that.
        QTest::newRow("valid code, no line awaits: not taken, check saved")
            << QStringList{"4810000010017"} << markFor(KosmosGtin, "E0000000006") << false << "" << true;
    }

    void markScanRefusals()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, scan);
        QFETCH(bool, result);
        QFETCH(QString, text);
        QFETCH(bool, saved);
        for (const QString& b : before)
            model->sltDataFound(goodsOf(b), 1);
        // Counted after the preparation, because each added line causes a save of its own. Only
        // saves caused by the scan make up the difference.
        const int savesBefore = env->storeRequests(QStringLiteral("save")).size();
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        QCOMPARE(model->scanerEventMark(scan), result);
        QCOMPARE(lastText(errors), text);
        QCOMPARE(env->storeRequests(QStringLiteral("save")).size(), savesBefore + (saved ? 1 : 0));
        if (model->check())
            QVERIFY(model->check()->Lines.first().MarkSI.isEmpty());
    }

    // A code scanned again is refused however it arrived (line feed, a
    // separator at the end, a symbology identifier, the separators lost by
    // a scanner in keyboard mode, without its crypto tail); its line is
    // selected.
    void duplicateMarkRefusedInEveryForm_data()
    {
        QTest::addColumn<QString>("again");
        // All the forms below share the GTIN and the serial F0000000007; they differ in the
        // wrapping and in the tail. So the model has to recognise a pack by these two parts and
        // not by the whole text.
        const QString code = markFor(KosmosGtin, "F0000000007");
        QTest::newRow("the same") << code;
        QTest::newRow("with a line feed") << code + "\n";
        QTest::newRow("with a separator at the end") << code + GS;
        QTest::newRow("with a symbology identifier") << "]d2" + code;
        QTest::newRow("without its separators") << QString(code).remove(GS);
        QTest::newRow("without its crypto tail") << QStringLiteral("01") + KosmosGtin + QStringLiteral("21F0000000007");
    }

    void duplicateMarkRefusedInEveryForm()
    {
        QFETCH(QString, again);
        const QString code = markFor(KosmosGtin, "F0000000007");
        // The marked goods are put in the middle. After the third addition the selection stands on
        // index 2, so the move to index 1 asserted below can only come from the refusal.
        model->sltDataFound(goodsOf("4810000010017"), 1);
        model->sltDataFound(goodsOf("4810000010291", code), 1);
        model->sltDataFound(goodsOf("4810000010093"), 1);
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        QSignalSpy position(model.get(), &ModelCheck::sgnSetPosition);
        // True although no line awaits a code: a duplicate is reported before the model asks
        // whether some line could take the scan. A fresh code in the same situation gives false.
        QVERIFY(model->scanerEventMark(again));
        QCOMPARE(lastText(errors),
                 QStringLiteral("Такой код маркировки уже присвоен товару\n4810000010291 'Сигареты «Космос»'\n"
                                "(позиция в чеке 2)"));
        QCOMPARE(position.size(), 1);
        // The signal counts lines from 0, the text shown to the cashier from 1, so index 1 and
        // position 2 name the same line.
        QCOMPARE(position.first().at(0).toInt(), 1);
        QCOMPARE(model->getCurrentIndex(), 1);
        QCOMPARE(model->check()->Lines.size(), 3);
    }

    // Every line that lacks its code awaits it, not only the last one; the
    // code is checked against the goods of the line that will take it.
    void everyLineAwaitsItsCode()
    {
        // A pre-check brings its lines in together, which is how an awaiting line can end up with
        // another one behind it. With scanned goods this cannot happen, because the goods after an
        // awaiting line are refused.
        QVERIFY(model->setPredCheck(SaleTestEnv::preCheckOf({"4810000010291", "4810000010017"})));
        QCOMPARE(model->check()->Lines.size(), 2);
        QVERIFY(model->isMarkAwaiting());

        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        // The last line needs no code, so a test of that line alone would let these goods in.
        model->sltDataFound(goodsOf("4810000010093"), 1);
        QCOMPARE(lastText(errors), ModelCheck::textMarkAwaited);
        QCOMPARE(model->check()->Lines.size(), 2);

        // The wrong code is answered with a text and leaves the line empty, so it goes on waiting
        // and the right code can follow without any reset.
        QVERIFY(model->scanerEventMark(markFor(MinskGtin, "G0000000008")));
        QCOMPARE(lastText(errors),
                 QStringLiteral("EAN13/EAN8 код товара 4810000010291 не совпадает с GTIN из СИ 4810000010307"));
        QVERIFY(model->check()->Lines.first().MarkSI.isEmpty());

        QVERIFY(model->scanerEventMark(markFor(KosmosGtin, "G0000000009")));
        QVERIFY(!model->isMarkAwaiting());
        model->sltDataFound(goodsOf("4810000010093"), 1);
        QCOMPARE(model->check()->Lines.size(), 3);
    }

    // A line takes the codes of the kinds its goods' marking kind names, and
    // is complete once it has them.
    void codesByMarkingKind_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("gtin");
        QTest::addColumn<int>("scans");
        QTest::addColumn<bool>("si");
        QTest::addColumn<bool>("ukz");
        QTest::newRow("kind 1: one code") << "4810000010291" << KosmosGtin << 1 << true << false;
        QTest::newRow("kind 2: the second-kind code") << "4810000010321" << BeerGtin << 1 << false << true;
        // Two scans fill the two fields of one line. After the first of them the line must still
        // be awaiting, which the loop in the test checks before each scan.
        QTest::newRow("kind 3: both codes") << "4810000010314" << VodkaGtin << 2 << true << true;
    }

    void codesByMarkingKind()
    {
        QFETCH(QString, barcode);
        QFETCH(QString, gtin);
        QFETCH(int, scans);
        QFETCH(bool, si);
        QFETCH(bool, ukz);
        model->sltDataFound(goodsOf(barcode), 1);
        for (int i = 0; i < scans; ++i) {
            QVERIFY(model->isMarkAwaiting());
            // The loop counter goes into the serial, so the second code for a kind 3 line is a
            // different one and is not refused as a duplicate of the first.
            QVERIFY(model->scanerEventMark(markFor(gtin, QStringLiteral("H%1000000000").arg(i))));
        }
        QVERIFY(!model->isMarkAwaiting());
        const Orvel::CheckLine& line = model->check()->Lines.first();
        QCOMPARE(!line.MarkSI.isEmpty(), si);
        QCOMPARE(!line.MarkUKZ.isEmpty(), ukz);
        // A complete line takes no further code: the fresh serial is neither a duplicate nor
        // needed, so the scan comes back as not taken.
        QVERIFY(!model->scanerEventMark(markFor(gtin, QStringLiteral("J0000000000"))));
    }

    // A closed check is never added to again, so it awaits no code and the
    // next goods open a new check.
    void closedCheckAwaitsNoCode()
    {
        QVERIFY(model->setPredCheck(SaleTestEnv::preCheckOf({"4810000010291"})));
        QVERIFY(model->isMarkAwaiting());
        model->mutableCheck()->startRegistration(QString());
        model->mutableCheck()->setRegistered();
        // The line still has no code. It is the closed state of the check that ends the waiting;
        // otherwise the next customer's goods would be refused because of a sale already finished.
        QVERIFY(!model->isMarkAwaiting());
        const QString closedId = model->check()->Id;
        model->sltDataFound(goodsOf("4810000010017"), 1);
        QVERIFY(model->check()->Id != closedId);
        QCOMPARE(model->check()->Lines.size(), 1);
    }

    // Each resetMarks call writes X in place of one missing code, for goods whose mark cannot be
    // read. For kind 3 the first call fills MarkUKZ and the second MarkSI. An X counts as a code
    // when the model asks whether a line is awaiting, and is what isBadMarksPresent finds later.
    void defectiveMarks()
    {
        model->sltDataFound(goodsOf("4810000010314"), 1); // kind 3
        QVERIFY(!model->isBadMarksPresent());
        model->resetMarks(0);
        QCOMPARE(model->check()->Lines.first().MarkUKZ, QStringLiteral("X"));
        QVERIFY(model->isMarkAwaiting()); // the first-kind code is still missing
        model->resetMarks(0);
        QCOMPARE(model->check()->Lines.first().MarkSI, QStringLiteral("X"));
        QVERIFY(!model->isMarkAwaiting());
        QVERIFY(model->isBadMarksPresent());
        // The replacement is saved like a scanned code, so it survives a restart.
        QCOMPARE(storedCheck().value("Lines").toArray().first().toObject().value("MarkSI").toString(),
                 QStringLiteral("X"));
        QCOMPARE(model->data(model->index(0), 11).toBool(), true);
        QCOMPARE(model->data(model->index(0), 9).toBool(), true);
    }

    // Line indexes from the QML that name no line are refused with a text.
    void lineIndexOutOfRange_data()
    {
        QTest::addColumn<int>("idx");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << -1 << "Позиция 0 отсутствует в чеке";
        QTest::newRow("past the end") << 2 << "Позиция 3 отсутствует в чеке";
        // The text shows the index plus one. For the largest 32-bit value that is 2147483648,
        // which no longer fits an int, so the sum has to be made in a wider type; in an int it
        // would overflow.
        QTest::newRow("far out") << 2147483647 << "Позиция 2147483648 отсутствует в чеке";
    }

    void lineIndexOutOfRange()
    {
        QFETCH(int, idx);
        QFETCH(QString, text);
        model->sltDataFound(goodsOf("4810000010314"), 1);
        // Two calls, because goods of kind 3 lack two codes. Without both, the line would still be
        // awaiting and the goods added next would be refused.
        model->resetMarks(0);
        model->resetMarks(0);
        model->sltDataFound(goodsOf("4810000010017"), 1);
        // The whole check as JSON, compared after the call, so that a change to any saved field of
        // any line would be noticed, not only one to the marks.
        const QJsonObject before = model->check()->toJson();
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        model->resetMarks(idx);
        QCOMPARE(lastText(errors), text);
        QVERIFY(!model->isMarked(idx));
        QCOMPARE(model->check()->toJson(), before);
        QVERIFY(!model->data(model->index(idx), 0).isValid());
    }

    void defectiveMarksNeedAUser()
    {
        model->sltDataFound(goodsOf("4810000010291"), 1);
        // Logs everybody out while the check stays open, so the refusal can only come from the
        // missing user: the line exists and does lack its code.
        QVERIFY(env->logIn(0));
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        model->resetMarks(0);
        QCOMPARE(lastText(errors), ModelCheck::textNotAuthenticated);
        QVERIFY(model->check()->Lines.first().MarkSI.isEmpty());
    }

    // ------------------------------------------- a check in registration

    // Nothing changes or replaces a check whose registration has started.
    void checkInRegistrationIsNotChanged()
    {
        model->sltDataFound(goodsOf("4810000010291", markFor(KosmosGtin, "K0000000001")), 1);
        // This line is left awaiting its codes on purpose. It could take the scan and the X below
        // if the check were open, and adding goods would be refused with the text about the
        // awaited mark. The one text expected for all the calls shows that the registration is
        // tested first.
        model->sltDataFound(goodsOf("4810000010314"), 1);
        model->mutableCheck()->startRegistration(QString());
        const Orvel::Check* inFlight = model->check();
        const QJsonObject before = inFlight->toJson();

        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        model->sltDataFound(goodsOf("4810000010017"), 1);
        model->sltAddGoods(goodsOf("4810000010017"), 1);
        QVERIFY(model->scanerEventMark(markFor(VodkaGtin, "K0000000002")));
        model->resetMarks(1);
        QVERIFY(!model->setPredCheck(SaleTestEnv::preCheckOf({"4810000010017"})));
        model->restoreOldLastCheck();

        // One error for each of the six calls: two ways of adding goods, a scan, a defective mark,
        // a pre-check and a restore.
        QCOMPARE(errors.size(), 6);
        for (const QList<QVariant>& e : errors)
            QCOMPARE(e.at(0).toString(), ModelCheck::textCheckBeingRegistered);
        // Compares pointers: the model must keep the very same object, because the registration
        // works on it through a pointer. An equal copy would not do.
        QCOMPARE(model->check(), inFlight);
        QCOMPARE(model->check()->toJson(), before);
    }

    // The same while the fiscal service is being waited for: a scan that
    // arrives inside the wait is refused.
    void scansDuringTheFiscalWaitAreRefused()
    {
        env->fiscal->openShift(); // the outcome of the registration does not matter here
        model->sltDataFound(goodsOf("4810000010017"), 1);
        // Makes the service hold its answer to the check request for 600 ms, the same figure that
        // registerCheck divides by 4 to place the callback inside the wait.
        QVERIFY(env->queuePosFault(QJsonObject{{"Kind", "delay"}, {"Ms", 600}, {"Method", "check"}}));
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        const Orvel::Check* inFlight = model->check();
        bool ran = false;
        model->registerCheck(600, [&] {
            model->sltDataFound(goodsOf("4810000010093"), 1);
            model->scanerEventMark(markFor(KosmosGtin, "L0000000001"));
            model->setPredCheck(SaleTestEnv::preCheckOf({"4810000010093"}));
            ran = true;
        });
        // Without this the test would depend on the count of errors alone to show that the
        // callback ran during the fiscal call.
        QVERIFY(ran);
        QCOMPARE(errors.size(), 3);
        QCOMPARE(lastText(errors), ModelCheck::textCheckBeingRegistered);
        QCOMPARE(model->check(), inFlight);
        QCOMPARE(model->check()->Lines.size(), 1);
    }

    // ------------------------------------------------------ saving

    void failedSaveKeepsTheChange()
    {
        // Only the next request fails. That is the save caused by the first goods; the save for
        // the second goods goes through.
        QVERIFY(env->storeControl().failNextRequest(QStringLiteral("диск полон")));
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        model->sltDataFound(goodsOf("4810000010017"), 1);
        QCOMPARE(lastText(errors), QStringLiteral("Ошибка сохранения чека:\nдиск полон"));
        QCOMPARE(model->check()->Lines.size(), 1);
        // The check had not been saved before, so the failed save leaves nothing at all in the
        // store, while the line stays in memory.
        QVERIFY(storedCheck().isEmpty());
        // A save writes the whole check and not just the change, so the line that failed earlier
        // gets to the store together with the new one: 2 lines.
        model->sltDataFound(goodsOf("4810000010093"), 1);
        QCOMPARE(storedLines(), 2);
    }

    // A pre-check is taken once; a closed check's used pre-checks that are
    // not templates are deleted in the store when it is saved.
    void preChecks()
    {
        const Orvel::PredCheck used(SaleTestEnv::shopRecord("PredCheck", "Barcode", "9900000000017"));
        const Orvel::PredCheck kept(SaleTestEnv::shopRecord("PredCheck", "Barcode", "9900000000024"));
        QVERIFY(model->setPredCheck(used));
        // The second call is refused by the pre-check already attached to the check, so its lines
        // cannot be charged twice.
        QVERIFY(!model->setPredCheck(used)); // already attached
        QVERIFY(model->setPredCheck(kept));
        // 3 lines from the first pre-check and 2 from the second, with the total 8.34 + 4.44 =
        // 12.78. The refused repeat has added nothing to either.
        QCOMPARE(model->check()->Lines.size(), 3 + 2);
        QCOMPARE(model->check()->TotalSum, 8.34 + 4.44);
        QCOMPARE(storedLines(), 5);
        // While the check is open the pre-check must stay usable, as the sale may still be given
        // up. Deleting it belongs to the save after the check is closed.
        QCOMPARE(env->storedPredCheck(used.Id).value("Deleted").toBool(), false);

        model->mutableCheck()->startRegistration(QString());
        model->mutableCheck()->setRegistered();
        QVERIFY(model->saveCheck());
        QCOMPARE(env->storedPredCheck(used.Id).value("Deleted").toBool(), true);
        QCOMPARE(env->storedPredCheck(kept.Id).value("Deleted").toBool(), false);

        // The kept pre-check still exists in the store, so the refusal below comes from the
        // missing user.
        QVERIFY(env->logIn(0));
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        QVERIFY(!model->setPredCheck(kept));
        QCOMPARE(lastText(errors), ModelCheck::textNotAuthenticated);
    }

    // A pre-check line of marked piece goods stands for that many pieces:
    // one line each, each awaiting its own code, with the goods' VAT, as
    // scanned marked goods are. A line that is no whole number of pieces is
    // refused with the pre-check.
    void markedPiecesFromAPreCheck_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<int>("pieces"); // 0: the pre-check is refused
        QTest::newRow("three pieces") << 3.0 << 3;
        QTest::newRow("one piece") << 1.0 << 1;
        QTest::newRow("quantity 0 counts one") << 0.0 << 1;
        QTest::newRow("a fraction of a piece") << 2.5 << 0;
        // One above the limit of 1000 that the error text names. As each piece becomes a line, a
        // mistyped quantity would otherwise fill the check with lines.
        QTest::newRow("more pieces than a check takes") << 1001.0 << 0;
    }

    void markedPiecesFromAPreCheck()
    {
        QFETCH(double, quantity);
        QFETCH(int, pieces);
        // Ordinary goods stand before and after the marked ones. They show that the split keeps
        // the order and that the last line, with quantity 2, is not split.
        Orvel::PredCheck preCheck = SaleTestEnv::preCheckOf({"4810000010017"});
        preCheck.Lines.append(Orvel::CheckLine(goodsOf("4810000010291"), quantity));
        preCheck.Lines.append(Orvel::CheckLine(goodsOf("4810000010093"), 2));
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);

        const bool taken = model->setPredCheck(preCheck);
        if (pieces == 0) {
            QVERIFY(!taken);
            QCOMPARE(lastText(errors), ModelCheck::textPredCheckPieces.arg(QStringLiteral("Сигареты «Космос»"))
                                           .arg(1000)
                                           .arg(QString::number(quantity)));
            // The refusal takes the pre-check as a whole: the milk, which would be acceptable by
            // itself, is not added either.
            QVERIFY(!model->check() || model->check()->Lines.isEmpty());
            return;
        }
        QVERIFY(taken);
        QCOMPARE(lastText(errors), QString());
        const QList<Orvel::CheckLine> lines = model->check()->Lines;
        QCOMPARE(lines.size(), 2 + pieces);
        QCOMPARE(lines.first().Goods.Name, QStringLiteral("Молоко 3,2% 1 л"));
        QCOMPARE(lines.last().Quantity, 2.0);
        QList<int> taxes;
        for (const Orvel::CheckLine& l : lines)
            taxes << l.Tax;
        // For three pieces the expected list is 2, 3, 3, 3, 2: the marked pieces keep their own
        // tax index between the two ordinary lines.
        QList<int> expected{2};
        for (int i = 0; i < pieces; ++i)
            expected << 3;
        expected << 2;
        QCOMPARE(taxes, expected);
        for (int i = 1; i <= pieces; ++i) {
            QCOMPARE(lines.at(i).Goods.Barcode, QStringLiteral("4810000010291"));
            QCOMPARE(lines.at(i).Quantity, 1.0);
            QVERIFY(lines.at(i).MarkSI.isEmpty());
        }
        // For three pieces: 2.35 + 3 * 4.80 + 2 * 1.45 = 2.35 + 14.40 + 2.90 = 19.65. Splitting a
        // line must not change the total.
        QCOMPARE(model->check()->TotalSum, Orvel::roundMoney(2.35 + pieces * 4.8 + 2 * 1.45, 2));
        QCOMPARE(storedLines(), 2 + pieces);

        // Each piece takes a code of its own.
        for (int i = 1; i <= pieces; ++i) {
            QVERIFY(model->isMarkAwaiting());
            // The number is padded with zeros to 10 digits, so the first serial is P0000000001.
            // The duplicate scanned after the loop repeats exactly that one.
            QVERIFY(model->scanerEventMark(markFor(KosmosGtin, QStringLiteral("P%1").arg(i, 10, 10, QChar('0')))));
        }
        QVERIFY(!model->isMarkAwaiting());
        QVERIFY(model->scanerEventMark(markFor(KosmosGtin, QStringLiteral("P0000000001")))); // a duplicate
        QCOMPARE(model->check()->Lines.size(), 2 + pieces);
    }

    // What the pre-check form hands over when no row is picked: a pre-check
    // made up on the spot, with an id of its own and no lines. It is not
    // taken: no check is opened for it, nothing is saved, and a check closed
    // later writes no pre-check record for it.
    void preCheckWithoutLinesIsNotTaken()
    {
        // The braces make this an object; with round brackets the line could be read as the
        // declaration of a function.
        const Orvel::PredCheck none{QJsonObject()};
        const int savesBefore = int(env->storeRequests(QStringLiteral("save")).size());
        QVERIFY(!model->setPredCheck(none));
        QVERIFY(!model->check());
        QCOMPARE(int(env->storeRequests(QStringLiteral("save")).size()), savesBefore);

        model->sltDataFound(goodsOf("4810000010017"), 1);
        // The same refusal with a check already open: here the danger is not a new check but an
        // empty pre-check attached to the existing one.
        QVERIFY(!model->setPredCheck(none));
        QVERIFY(model->check()->PredChecks.isEmpty());
        QCOMPARE(storedCheck().value("PredChecks").toArray().size(), 0);
        model->mutableCheck()->startRegistration(QString());
        model->mutableCheck()->setRegistered();
        QVERIFY(model->saveCheck());
        // Saving a closed check writes to the records of its attached pre-checks, so an attached
        // one unknown to the store would have been created by this save.
        QVERIFY(env->storedPredCheck(none.Id).isEmpty());
    }

    // ------------------------------------------------------ restart

    // A card operation noted before the bank terminal is called: its
    // outcome recorded (approved, or failed) takes the note away; a check
    // restored with the note still on it tells the cashier to look at the
    // terminal's last receipt.
    void cardOperationInFlight_data()
    {
        QTest::addColumn<bool>("refund");
        QTest::addColumn<QString>("outcome"); // "none" (cut off), "approved", "failed"
        QTest::addColumn<QString>("told"); // the beginning of the text shown at the restart
        QTest::newRow("a sale cut off") << false << "none"
                                        << "Оплата через POS терминал на сумму 3.80 от ";
        QTest::newRow("a refund cut off") << true << "none"
                                          << "Возврат через POS терминал на сумму 3.80 от ";
        QTest::newRow("a sale approved") << false << "approved"
                                         << "";
        QTest::newRow("a sale failed") << false << "failed"
                                       << "";
    }

    void cardOperationInFlight()
    {
        QFETCH(bool, refund);
        QFETCH(QString, outcome);
        QFETCH(QString, told);
        model->sltDataFound(goodsOf("4810000010017"), 1);
        model->sltDataFound(goodsOf("4810000010093"), 1); // 3.80
        // The note has to be in the store before the terminal is called, which the next line reads
        // back. If the program stops during the card operation, the stored note is all that tells
        // of it.
        QVERIFY(model->setPosInFlight(3.8, refund));
        QCOMPARE(storedCheck().value("PosInFlight").toObject().value("Sum").toDouble(), 3.8);
        if (outcome == "approved")
            model->setPosData(3.8, QStringLiteral("RRN-1"), QStringLiteral("OC-1"));
        else if (outcome == "failed")
            model->clearPosInFlight();
        // Both outcomes remove the note from the stored check too, not just from memory; with no
        // outcome it stays for the restart.
        QCOMPARE(storedCheck().contains("PosInFlight"), outcome == "none");

        // Stands for the restart: the new model knows nothing of the check and has to learn of the
        // note from the store.
        makeModel();
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        model->restoreOldLastCheck();
        QVERIFY(model->getCheckIsOpen());
        QCOMPARE(model->check()->TotalSum, 3.8);
        if (told.isEmpty()) {
            QCOMPARE(errors.size(), 0);
            return;
        }
        QCOMPARE(errors.size(), 1);
        const QString text = errors.first().first().toString();
        QVERIFY2(text.startsWith(told), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Проверьте последний чек POS терминала")), qPrintable(text));
        // The warning does not turn the cut-off operation into a payment: the check carries no
        // terminal reference until an outcome is recorded.
        QVERIFY(!model->isPosRrnExists());
    }

    // A note that cannot be stored is no note: the terminal is not called.
    void cardOperationNotNotedWithoutTheStore()
    {
        model->sltDataFound(goodsOf("4810000010017"), 1);
        QVERIFY(env->storeControl().failNextRequest(QStringLiteral("диск полон")));
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        QVERIFY(!model->setPosInFlight(2.35, false));
        QCOMPARE(lastText(errors), QStringLiteral("Ошибка сохранения чека:\nдиск полон"));
        // Other changes stay in memory when a save fails, but the note is taken back. Otherwise a
        // later save would store a note for a terminal call that was not made.
        QVERIFY(!model->check()->keptObject().contains(QStringLiteral("PosInFlight")));
        QVERIFY(!storedCheck().contains(QStringLiteral("PosInFlight")));

        // Nor is one for no open check.
        model->mutableCheck()->Deleted = true;
        errors.clear();
        QVERIFY(!model->setPosInFlight(2.35, false));
        QCOMPARE(lastText(errors), ModelCheck::textPaymentDataRefused);
    }

    // An open check saved, every program object destroyed and built again:
    // restoring brings back the same check.
    void openCheckSurvivesARestart()
    {
        model->sltDataFound(goodsOf("4810000010017"), 2);
        model->sltDataFound(goodsOf("4810000010291", markFor(KosmosGtin, "M0000000001")), 1);
        model->sltDataFound(goodsOf("vendor:00103"), 1.234); // weighed
        QJsonObject saved = model->check()->toJson();
        // The model goes before the program objects are rebuilt, since it was given pointers to
        // them when it was made.
        model.reset();
        QVERIFY2(env->restartProgramObjects(), qPrintable(env->failure));
        makeModel();
        // Building the model does not restore anything; that takes the explicit call below.
        QVERIFY(!model->check());

        QSignalSpy updated(model.get(), &ModelCheck::sgnCheckUpdated);
        model->restoreOldLastCheck();
        QCOMPARE(updated.size(), 1);
        QVERIFY(model->check());
        QJsonObject restored = model->check()->toJson();
        // What the data-store module adds to every cash document it saves.
        restored.remove(QStringLiteral("FrontInfo"));
        restored.remove(QStringLiteral("Type"));
        // The whole JSON is compared, so lines, codes, quantities, author and Id all have to come
        // through the store unchanged. A new field that is not stored or not read back fails here.
        QCOMPARE(restored, saved);
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(model->getCheckIsOpen());

        // It is the open check again: the next goods join it.
        model->sltDataFound(goodsOf("4810000010093"), 1);
        QCOMPARE(model->check()->Id, saved.value("Id").toString());
        QCOMPARE(storedLines(), 4);
    }

    void checkWithTotalZeroIsNotRestored()
    {
        // The check does have a line and was open, so it is the total of 0 that keeps it from
        // coming back.
        model->sltDataFound(goodsOf("4810000010376"), 1); // price 0
        QCOMPARE(model->check()->TotalSum, 0.0);
        makeModel();
        model->restoreOldLastCheck();
        QVERIFY(!model->check());
    }

    // A check stored in registration by an earlier run (the program stopped
    // while the register had it) comes back through the fiscal model's
    // comparison with the register: as registered or as open again, never
    // sent a second time; while the register cannot be asked it is shown as
    // it is and nothing changes it, and the next change asks again.
    void checkLeftInRegistration_data()
    {
        QTest::addColumn<bool>("noted"); // the register's number was noted before it left
        QTest::addColumn<bool>("registerTookIt"); // the register's numbering moved on by one
        QTest::addColumn<bool>("unreachable"); // the register cannot be asked at first
        QTest::addColumn<int>("status"); // after the restore
        QTest::newRow("never sent") << false << false << false << int(Orvel::Document::StatusOpen);
        QTest::newRow("sent, not taken") << true << false << false << int(Orvel::Document::StatusOpen);
        QTest::newRow("sent and registered") << true << true << false << int(Orvel::Document::StatusRegistered);
        QTest::newRow("register unreachable, then registered")
            << true << true << true << int(Orvel::Document::StatusRegistering);
    }

    void checkLeftInRegistration()
    {
        QFETCH(bool, noted);
        QFETCH(bool, registerTookIt);
        QFETCH(bool, unreachable);
        QFETCH(int, status);

        // Opening the shift uses up a document number. Were it done after reading the next number,
        // the register would seem to have moved on by one and the unsent check would look
        // registered.
        env->fiscal->openShift(); // before the number is noted: it takes one of its own
        int next = -1;
        QVERIFY(env->driver->readNextDocNumber(next));
        // Built by hand and not through the model, so that the model under test meets it for the
        // first time in the store, as after a stop.
        Orvel::Check pending(SaleTestEnv::user(QStringLiteral("Иванова Анна"), 2), env->driver->getSerialId(), 0);
        pending.addLine(goodsOf("4810000010017"), 3);
        pending.startRegistration(QString());
        pending.addPayment(Orvel::Payment(1, pending.TotalSum, QString()), false);
        // The note is what lets the two numbers be compared later: if the register's next number
        // still equals it, the check was not taken; if it is one higher, the check was.
        if (noted)
            pending.keptObject().insert(ModelFiscal::NotedDocNumberKey, next);
        QVERIFY(env->storage()->save("CashDocuments", "Check", pending.toJson()).isOk());
        if (registerTookIt) {
            // The register registered it; its answer never reached the program.
            Orvel::Check sent(pending);
            QVERIFY(env->driver->check(sent));
        }
        const auto checksSent = [&] {
            return env->pos->journal(QStringLiteral("request"), {{"Path", "/check"}}).size();
        };
        // Counted after the check above was sent directly, so that request is not mistaken for one
        // made by the restore.
        const int sentBefore = checksSent();
        if (unreachable) {
            // Several faults are queued so that asking the register fails during the restore and
            // again when goods are added. Those not used up are removed by clear() below.
            for (int i = 0; i < 3; ++i)
                QVERIFY(env->queuePosFault(QJsonObject{{"Kind", "close"}, {"Method", "info"}}));
        }

        model->restoreOldLastCheck();
        QVERIFY(model->check());
        QCOMPARE(model->check()->Id, pending.Id);
        QCOMPARE(model->check()->StatusFlag, status);
        QCOMPARE(model->check()->Lines.size(), 1);
        QCOMPARE(checksSent(), sentBefore); // never sent again

        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        if (unreachable) {
            // The goods are neither added to the unresolved check nor put into a new one. The
            // refusal has a text of its own, different from that for a registration running right
            // now.
            model->sltDataFound(goodsOf("4810000010093"), 1);
            QCOMPARE(lastText(errors), ModelCheck::textPendingUnresolved);
            QCOMPARE(model->check()->Id, pending.Id);
            QCOMPARE(model->check()->Lines.size(), 1);
            QVERIFY(env->posControl().clear());
        }

        // The next goods: the check open again takes them; after a
        // registered one they open a new check.
        model->sltDataFound(goodsOf("4810000010093"), 1);
        const bool wasRegistered = registerTookIt;
        QCOMPARE(model->check()->Id == pending.Id, !wasRegistered);
        QCOMPARE(model->check()->Lines.size(), wasRegistered ? 1 : 2);
        QCOMPARE(model->check()->StatusFlag, int(Orvel::Document::StatusOpen));
        // A check opened again has lost the payment it was stored with, so it can be paid anew
        // without the sum being counted twice. A new check has none to begin with.
        QVERIFY(model->check()->Payments.isEmpty());
        const QJsonObject stored = env->storedCheck(pending.Id);
        QCOMPARE(stored.value("StatusFlag").toInt(),
                 wasRegistered ? int(Orvel::Document::StatusRegistered) : int(Orvel::Document::StatusOpen));
        // The recovered number is the one noted before sending, taken without a new registration.
        if (wasRegistered)
            QCOMPARE(stored.value("Number").toString(), QString::number(next));
        QCOMPARE(checksSent(), sentBefore);

        // Leave no open check of this test for the next one to restore.
        if (!wasRegistered) {
            // A deleted check is not brought back, so the next row starts its restore without this
            // one in the way.
            model->mutableCheck()->Deleted = true;
            QVERIFY(model->saveCheck());
        }
    }
};

// Starts the tests on a QCoreApplication: the event loop that the timers and requests need is
// there, but no display is required. The moc output is included below because a class with
// Q_OBJECT is defined in a source file here, not in a header.
QTEST_GUILESS_MAIN(TstModelCheck)
#include "tst_model_check.moc"
