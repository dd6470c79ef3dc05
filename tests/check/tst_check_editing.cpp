// The check model in process, on the shared fakes (data store, register,
// login, pole display) under the real fiscal model: editing as tables of
// (check, operations) -> totals with the data model's money rounding, taxes,
// the getters and list roles the QML reads, the access rights, line indexes
// from the QML, a check whose card or QR payment was taken, closed checks
// never edited nor rewritten, and payment, refund and reset one at a time.

#include <functional>
#include <limits>
#include <memory>

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include "FakeDevices.h"
#include "FakeFiscal.h"
#include "FakeLogin.h"
#include "FakeStorage.h"
#include "MarkCode.h"
#include "ModelCheck.h"
#include "ModelFiscal.h"
#include "ModelSalesHotList.h"
#include "ZarnLibIntegration.h"

namespace {

// These identifiers tie the tests to the records that users() seeds into the store. SeniorId and
// CashierId also appear in the grant column of accessRights_data(), and authorisationIsUsedOnce()
// tells two cashiers apart by them, so the two cashier records must keep different identifiers.
const QString SeniorId = QStringLiteral("6f075521-b6f1-5d8e-a575-f17c01a00bf7");
const QString CashierId = QStringLiteral("013660b7-c2ce-5289-b508-675db716e928");
const QString SecondCashierId = QStringLiteral("9b1d7a3e-52c4-4c0e-9a57-0c2f1f3f2d11");
const QString ConsultantId = QStringLiteral("40e284b3-cf88-5909-bf25-595eaf81eba8");

// Builds a user record in the form the store keeps. The password goes in as FakeLogin::digest() of
// the plain text, so the tests can hand the model a plain "2222" and still match the stored
// record.
QJsonObject userJson(const QString& id, const QString& name, int roles, const QString& password)
{
    return {
        {"Id", id}, {"Name", name}, {"RoleFlag", roles}, {"Password", FakeLogin::digest(password)}, {"Deleted", false}};
}

// One array serves both init(), which seeds the store with it, and the two lookups below, so a
// user the tests log in is also known to the store. Order matters: two records have RoleFlag 2,
// and userWithRoles(2) must return the first, CashierId, for authorisationIsUsedOnce() to switch
// to the other cashier and back.
const QJsonArray& users()
{
    static const QJsonArray all{userJson(CashierId, QStringLiteral("Иванова Анна"), 2, "1111"),
                                userJson(SeniorId, QStringLiteral("Петров Сергей"), 6, "2222"),
                                userJson(ConsultantId, QStringLiteral("Сидорова Ольга"), 8, "3333"),
                                userJson(SecondCashierId, QStringLiteral("Орлова Вера"), 2, "5555")};
    return all;
}

// Compares the whole RoleFlag and does not test single bits: 6 finds the senior cashier, and 2
// does not match him although that bit is set in 6. A combination that no record has gives a
// default-constructed user, so a test that needs a new combination must first add a record to
// users().
Orvel::User userWithRoles(int roles)
{
    for (const QJsonValue& v : users()) {
        if (v.toObject().value("RoleFlag").toInt() == roles)
            return Orvel::User(v.toObject());
    }
    return Orvel::User();
}

// An unknown identifier gives a default-constructed user with none of the seeded data.
// accessRights() relies on this for its "no-such-user" row and puts the identifier in afterwards.
Orvel::User userById(const QString& id)
{
    for (const QJsonValue& v : users()) {
        if (v.toObject().value("Id").toString() == id)
            return Orvel::User(v.toObject());
    }
    return Orvel::User();
}

// The goods the tables use, by key.
Orvel::Goods goods(const QString& key)
{
    // A plain row of the table below, with C strings so that the table can be written as nested
    // braces. goods() turns it into the JSON from which Orvel::Goods is built.
    struct Item
    {
        const char* id;
        const char* name;
        const char* barcode;
        const char* vendor;
        double price;
        // Cheese is the one item with 1 here; the tests weigh it out in parts such as 0.735 or
        // 0.25, and getters() reads the flag back through getFractionFlag().
        int fraction;
        // Marks sale goods. They refuse a line discount and keep their own tax, which the "gift"
        // rows of edits_data() and taxes_data() check.
        bool sale;
        // A value other than 0 makes build() attach a marking code to the goods; without a code,
        // payment and refund are refused, as marksAtPayment() shows.
        int markType;
        // The rate in percent. The check line holds a tax index instead: taxes_data() expects 20
        // to become index 3 and 10 to become index 2.
        double vat;
    };
    // The prices are chosen so that sums can be checked by hand, and many expected totals below
    // depend on them. Cheese has an empty barcode on purpose: it shows how getBarcode() puts its
    // text together when just the vendor code is there.
    static const QHash<QString, Item> items{
        {"hundred", {"g-100", "Кроссовки", "4810000010338", "A1033", 100.00, 0, false, 0, 20}},
        {"milk", {"g-milk", "Молоко 3,2% 1 л", "4810000010017", "A1001", 2.35, 0, false, 0, 10}},
        {"bread", {"g-bread", "Хлеб «Нарочанский» 800 г", "4810000010093", "A1009", 1.45, 0, false, 0, 10}},
        {"cheese", {"g-cheese", "Сыр «Российский» 45%", "", "00101", 24.90, 1, false, 0, 10}},
        {"gift", {"g-gift", "Ёлочная гирлянда", "4810000010406", "A1040", 10.00, 0, true, 0, 20}},
        {"marked", {"g-marked", "Сигареты «Космос»", "4810000010291", "A1029", 4.80, 0, true, 1, 20}},
    };
    // A key that is not in the table gives a zeroed Item, hence goods with empty texts and price 0
    // and no failure at this point. A mistyped key therefore shows up later, as a wrong total or
    // name.
    const Item s = items.value(key);
    // The names hold Cyrillic letters and are read as UTF-8; the other texts are plain ASCII, for
    // which Latin-1 is enough.
    return Orvel::Goods(QJsonObject{{"Id", QString::fromLatin1(s.id)},
                                    {"Name", QString::fromUtf8(s.name)},
                                    {"Barcode", QString::fromLatin1(s.barcode)},
                                    {"VendorCode", QString::fromLatin1(s.vendor)},
                                    {"Price", s.price},
                                    {"FractionFlag", s.fraction},
                                    {"Sale", s.sale},
                                    {"MarkType", s.markType},
                                    {"VATrate", s.vat}});
}

// The ASCII group separator. In a GS1 code it ends a field of variable length, so a reader knows
// where the serial number stops and the next field starts.
const QString GS = QString(QChar(0x1d));

// Puts together a scanned GS1 code: prefix 01 with the 14-digit goods number, prefix 21 with the
// serial, then the fields 91 and 92, each after a separator. The goods number is the barcode of
// "marked" with a leading zero, 4810000010291 becoming 04810000010291, so the two must be changed
// together.
QString kosmosMark(const QString& serial)
{
    return QStringLiteral("0104810000010291") + QStringLiteral("21") + serial + GS + QStringLiteral("91EE06") + GS +
           QStringLiteral("92c2lnbmF0dXJlIG9mIHRoZSBjb2Rl");
}

// Takes a null pointer because a refused first operation can leave the model with no check at all.
// The list is then empty, which is what the refused free-entry rows of edits_data() expect.
QList<double> lineTotals(const Orvel::Check* check)
{
    QList<double> out;
    if (check) {
        for (const Orvel::CheckLine& l : check->Lines)
            out.append(l.TotalSum);
    }
    return out;
}

} // namespace

// Qt Test calls init() before and cleanup() after every test function, and again for each data
// row, so no row sees a check, a login or a journal left by another. The helpers above the slots
// turn short texts into calls of the model, which lets the data tables describe whole scenarios as
// strings.
class TstCheckEditing : public QObject
{
    Q_OBJECT

private:
    // The model and the fiscal model get raw pointers to these objects, so the objects have to
    // outlive both. Members are destroyed in reverse order of declaration, which keeps to that
    // even when cleanup() has not run.
    std::unique_ptr<FakeStorage> storage;
    std::unique_ptr<FakeLogin> login;
    std::unique_ptr<FakeFiscal> fiscal;
    std::unique_ptr<ModelFiscal> fm;
    std::unique_ptr<FakeDisplay> display;
    std::unique_ptr<ModelCheck> model;
    // Records every sgnShowError of the current model. It belongs to one model object, so
    // makeModel() replaces the two together.
    std::unique_ptr<QSignalSpy> errors;

    // Called again in the middle of a test, this gives a model without a check in memory over the
    // same store, login and register, much like a restarted program. The error list starts empty
    // again as well.
    void makeModel(const QJsonObject& section = QJsonObject())
    {
        model = std::make_unique<ModelCheck>(section, storage.get(), login.get(), fm.get(), display.get());
        errors = std::make_unique<QSignalSpy>(model.get(), &ModelCheck::sgnShowError);
    }

    // Takes the exact role combination of one record in users(), for instance cashier and senior
    // cashier together; 0 locks the login so that nobody is logged in. The open check stays in the
    // model, which lets a test build it as one user and edit it as another.
    void logIn(int roles)
    {
        if (roles == 0)
            login->lock();
        else
            login->logIn(userWithRoles(roles));
    }

    // The first argument of each recorded signal is the message, so the result lists the messages
    // in the order they were shown since the last errors->clear().
    QStringList errorTexts() const
    {
        QStringList out;
        for (const QList<QVariant>& e : *errors)
            out.append(e.at(0).toString());
        return out;
    }

    // Counts save calls and not records, so writing the same check again unchanged is noticed too.
    // Saves of other types, such as pre-checks, are left out; resetCheck() gets their number by
    // subtracting this one from the total.
    int checkSaves() const
    {
        int n = 0;
        for (const QJsonObject& r : storage->saves()) {
            if (r.value("Type").toString() == QLatin1String("CashDocuments") &&
                r.value("Data").toObject().value("Type").toString() == QLatin1String("Check"))
                ++n;
        }
        return n;
    }

    // Finds the record by the identifier of the check the model holds now, open or closed. An
    // empty object means that there is no check or that it was not stored, and any field read from
    // it then gives 0, false or an empty text.
    QJsonObject storedCheck() const
    {
        if (!model->check())
            return QJsonObject();
        for (const QJsonObject& r : storage->records("CashDocuments")) {
            if (r.value("Id").toString() == model->check()->Id)
                return r;
        }
        return QJsonObject();
    }

    // "key*quantity" lines added by a cashier.
    void build(const QStringList& lines)
    {
        for (const QString& l : lines) {
            const QStringList parts = l.split('*');
            Orvel::Goods g = goods(parts.at(0));
            // Marked goods need a code before they can be paid for. The serial is the length of
            // the entry text padded to ten digits: "marked*1" has 8 characters and gives
            // S0000000008. Two entries of the same length would therefore carry the same code.
            if (g.MarkType != 0)
                g.temp_MarkDataAux =
                    MarkCode::storedFromScan(kosmosMark(QStringLiteral("S%1").arg(l.size(), 10, 10, QChar('0'))));
            // A missing quantity counts as 1, so "milk" and "milk*1" mean the same. Adding goes
            // through the slot under the rights of the current user, so the check has to be built
            // before a test logs in somebody who may not add.
            model->sltAddGoods(g, parts.value(1, "1").toDouble());
        }
    }

    // One operation, "name:arg:arg...".
    void apply(const QString& op)
    {
        // Splits at each colon, so no argument may contain one. Arguments left out read as empty
        // text, 0 or the default given at the call: "posData:0" records a sum of 0 with empty
        // identifiers, which is how the tests undo a card payment.
        const QStringList p = op.split(':');
        const QString name = p.at(0);
        // The text "nan" is read as a real not-a-number value, and this is how the rows with a
        // quantity that is not a number reach the model.
        const auto num = [&](int i) { return p.value(i).toDouble(); };
        const auto idx = [&](int i) { return p.value(i).toInt(); };
        Orvel::Discount discount;
        if (name == "select") {
            model->setCurrentIndex(idx(1));
        } else if (name == "add") {
            // Goes through build(), so a marked item added this way gets its code and a quantity
            // left out is 1.
            build({p.at(1) + "*" + p.value(2, "1")});
        } else if (name == "quantity") {
            model->setQuantityOfGoods(idx(1), num(2));
        } else if (name == "price") {
            model->setPriceOfGoods(idx(1), num(2));
        } else if (name == "remove") {
            model->removeGoodsByIndex(idx(1));
        } else if (name == "marks") {
            model->resetMarks(idx(1));
        } else if (name == "checkRate" || name == "lineRate") {
            // The name is as important as the rate, because a name that holds "НДС" turns the same
            // call into a tax assignment. The default name has no such text, so "checkRate:5" is a
            // plain discount of 5 %.
            discount.Rate = num(1);
            discount.Name = p.value(2, QStringLiteral("Скидка"));
            if (name == "checkRate")
                model->setDiscountToCheck(discount);
            else
                model->setDiscountToCheckLine(discount);
        } else if (name == "checkSum") {
            model->setDiscountSumToCheck(num(1));
        } else if (name == "lineSum") {
            model->setDiscountSumToCheckLine(num(1));
        } else if (name == "resetDiscounts") {
            model->resetCheckDiscounts();
        } else if (name == "free") {
            // The operation lists the quantity first and the price second, with an optional name
            // as the third argument: "free:2:12.5" adds a line of 2 x 12.50 = 25.00.
            model->sltFreeAddGoodsOrServices(p.value(3, QStringLiteral("УСЛУГА")), num(1), num(2), QString(), 3);
        } else if (name == "predcheck") {
            // A pre-check with one line of two loaves, 2 x 1.45 = 2.90. Its lines join the open
            // check, and since it has a total, clearing a check made from it needs a fiscal
            // cancellation.
            Orvel::PredCheck pc;
            pc.Barcode = QStringLiteral("9911111111111");
            pc.Lines.append(Orvel::CheckLine(goods("bread"), 2));
            model->setPredCheck(pc);
        } else if (name == "reset") {
            model->resetCheck();
        } else if (name == "pay") {
            // Pays the total as it stands at this moment in cash, with nothing by card, nothing by
            // the other means and no change. Reading the total here lets the same operation follow
            // any edits before it.
            model->doPayment(model->getTotalValue(), 0, 0, 0, true, false);
        } else if (name == "refund") {
            // Gives the whole total back in cash. Unlike doPayment(), there is no argument for
            // change.
            model->doRefund(model->getTotalValue(), 0, 0, true, false);
        } else if (name == "posData") {
            // The sum is followed by the identifier that later counts as proof of a card payment.
            // It is the identifier that isPosRrnExists() is tested with, and an empty one stands
            // for a reversed payment.
            model->setPosData(num(1), p.value(2), p.value(3));
        } else if (name == "zarnData") {
            model->setZarnData(num(1), p.value(2), p.value(3), idx(4));
        } else {
            // QFAIL leaves this helper but not the test function that called it, so the test is
            // marked as failed and still runs on with its next checks.
            QFAIL(qPrintable("unknown operation " + op));
        }
    }

private slots:
    // Users are seeded and a cashier is logged in before the model is made, so the model starts
    // over a filled store with a user present. Tests that need a senior cashier's rights log in
    // again themselves.
    void init()
    {
        storage = std::make_unique<FakeStorage>();
        QVERIFY(storage->seed({{"User", users()}}));
        login = std::make_unique<FakeLogin>();
        fiscal = std::make_unique<FakeFiscal>();
        fm = std::make_unique<ModelFiscal>(fiscal.get(), login.get(), storage.get());
        display = std::make_unique<FakeDisplay>();
        logIn(Orvel::User::RoleCashier);
        makeModel();
    }

    // Takes things down from the user to the used: the spy before the model it watches, the model
    // before the fiscal model, and the fiscal model before the register, login and store it was
    // given.
    void cleanup()
    {
        errors.reset();
        model.reset();
        fm.reset();
        display.reset();
        fiscal.reset();
        login.reset();
        storage.reset();
    }

    // ------------------------------------------------------------ editing

    // A check, then edits: the totals of the check and its lines follow the
    // data model's money rounding (2 decimals half up with the 1e-13 nudge,
    // quantities to 3 decimals without it), and every edit is stored.
    void edits_data()
    {
        // Each row builds a check from "lines", applies "ops" in turn and gives the expected state
        // after the last one. The discount and surcharge columns hold positive sums for the check
        // and its lines together; "text" is the first message shown, empty when an edit works or
        // is refused silently.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("surcharge");
        QTest::addColumn<QList<double>>("lineSums");
        QTest::addColumn<int>("corrections");
        QTest::addColumn<bool>("refund");
        QTest::addColumn<QString>("text");

        const QStringList two{"hundred*1", "milk*2"}; // 100.00 + 4.70
        QTest::newRow("raise a quantity") << two << QStringList{"quantity:1:3"} << 107.05 << 0.0 << 0.0
                                          << QList<double>{100, 7.05} << 0 << false << "";
        // The quantity is rounded before it is multiplied: 1.0004999 becomes 1.000 and the line
        // costs 24.90. Multiplying first would give 24.912..., that is 24.91.
        QTest::newRow("a quantity rounds to 3 decimals, without the nudge")
            << QStringList{"cheese*1"} << QStringList{"quantity:0:1.0004999"} << 24.90 << 0.0 << 0.0
            << QList<double>{24.90} << 0 << false << "";
        // 0.735 x 24.90 = 18.3015, which rounds to 18.30.
        QTest::newRow("a weighed quantity: 0.735 kg at 24.90")
            << QStringList{"cheese*1"} << QStringList{"quantity:0:0.735"} << 18.30 << 0.0 << 0.0 << QList<double>{18.30}
            << 0 << false << "";
        // As a double, 1.005 lies just below the half, so plain rounding would give 1.00; the
        // small nudge lifts it to 1.01. The refund flag is expected too, because changing a price
        // by hand leaves the check fit for a refund and not for a sale.
        QTest::newRow("a price rounds half up (1.005 is 1.01) and makes the check a refund")
            << QStringList{"hundred*1"} << QStringList{"price:0:1.005"} << 1.01 << 0.0 << 0.0 << QList<double>{1.01}
            << 0 << true << "";
        // The rate is rounded to a whole percent, 4.5 to 5, and 5 % of 200 is 10. The line total
        // stays 200, since a discount on the check is kept on the check and does not change its
        // lines.
        QTest::newRow("check discount by rate 4.5 is 5 %")
            << QStringList{"hundred*2"} << QStringList{"checkRate:4.5"} << 190.0 << 10.0 << 0.0 << QList<double>{200}
            << 0 << false << "";
        // A negative rate means a surcharge. It is rounded by its size, so -4.5 also gives 5 % and
        // not 4 %.
        QTest::newRow("check surcharge by rate -4.5 is 5 %")
            << QStringList{"hundred*2"} << QStringList{"checkRate:-4.5"} << 210.0 << 0.0 << 10.0 << QList<double>{200}
            << 0 << false << "";
        // 5 % of 104.70 is 5.235, rounded half up to 5.24, and 104.70 - 5.24 = 99.46.
        QTest::newRow("check discount by rate rounds the money: 5 % of 104.70 is 5.24")
            << two << QStringList{"checkRate:5"} << 99.46 << 5.24 << 0.0 << QList<double>{100, 4.70} << 0 << false
            << "";
        // Exactly 100 % is still allowed and brings the total to 0; the next row goes over that
        // limit.
        QTest::newRow("check discount of 100 %") << QStringList{"hundred*1"} << QStringList{"checkRate:100"} << 0.0
                                                 << 100.0 << 0.0 << QList<double>{100} << 0 << false << "";
        QTest::newRow("check discount above 100 % is refused")
            << QStringList{"hundred*1"} << QStringList{"checkRate:150"} << 100.0 << 0.0 << 0.0 << QList<double>{100}
            << 0 << false << "Скидка не может превышать 100% (указано 150%)";
        // The limit of 100 % holds for discounts: a surcharge of 150 % is added in full, 100 + 150
        // = 250.
        QTest::newRow("check surcharge above 100 % is taken")
            << QStringList{"hundred*1"} << QStringList{"checkRate:-150"} << 250.0 << 0.0 << 150.0 << QList<double>{100}
            << 0 << false << "";
        QTest::newRow("check discount by sum") << two << QStringList{"checkSum:15.5"} << 89.20 << 15.5 << 0.0
                                               << QList<double>{100, 4.70} << 0 << false << "";
        // A sum larger than the total is refused without a message, while a rate above 100 % shows
        // one. The empty last column pins down this difference.
        QTest::newRow("check discount above the total is refused")
            << QStringList{"hundred*1"} << QStringList{"checkSum:150"} << 100.0 << 0.0 << 0.0 << QList<double>{100} << 0
            << false << "";
        QTest::newRow("check surcharge by sum") << QStringList{"hundred*1"} << QStringList{"checkSum:-7.25"} << 107.25
                                                << 0.0 << 7.25 << QList<double>{100} << 0 << false << "";
        // The new discount is worked out from the undiscounted 100, giving 95. If the two added
        // up, the result would be 85 or 85.50.
        QTest::newRow("a second check discount replaces the first")
            << QStringList{"hundred*1"} << QStringList{"checkSum:10", "checkRate:5"} << 95.0 << 5.0 << 0.0
            << QList<double>{100} << 0 << false << "";
        QTest::newRow("a check discount goes when the next line comes")
            << QStringList{"hundred*1"} << QStringList{"checkSum:10", "add:milk:1"} << 102.35 << 0.0 << 0.0
            << QList<double>{100, 2.35} << 0 << false << "";
        // The line has to be selected first, because line discounts act on the current row. Here
        // the line total itself drops from 100 to 90, unlike with a discount on the check.
        QTest::newRow("line discount by rate") << two << QStringList{"select:0", "lineRate:10:Скидка 10% пенсионерам"}
                                               << 94.70 << 10.0 << 0.0 << QList<double>{90, 4.70} << 0 << false << "";
        QTest::newRow("line surcharge by rate")
            << two << QStringList{"select:0", "lineRate:-3:Надбавка 3% за обслуживание"} << 107.70 << 0.0 << 3.0
            << QList<double>{103, 4.70} << 0 << false << "";
        // 3 x 2.35 = 7.05, 15 % of it is 1.0575, rounded to 1.06, and 7.05 - 1.06 = 5.99.
        QTest::newRow("line discount by rate rounds the money: 15 % of 7.05 is 1.06")
            << QStringList{"milk*3"} << QStringList{"select:0", "lineRate:15"} << 5.99 << 1.06 << 0.0
            << QList<double>{5.99} << 0 << false << "";
        // The rate is checked as it was given: 100.5 is already too much, and the message repeats
        // it with its decimal.
        QTest::newRow("line discount above 100 % is refused")
            << two << QStringList{"select:0", "lineRate:100.5"} << 104.70 << 0.0 << 0.0 << QList<double>{100, 4.70} << 0
            << false << "Скидка не может превышать 100% (указано 100.5%)";
        QTest::newRow("line discount by sum") << two << QStringList{"select:1", "lineSum:0.7"} << 104.0 << 0.7 << 0.0
                                              << QList<double>{100, 4.0} << 0 << false << "";
        QTest::newRow("line discount above the line total is refused")
            << two << QStringList{"select:1", "lineSum:5"} << 104.70 << 0.0 << 0.0 << QList<double>{100, 4.70} << 0
            << false << "";
        QTest::newRow("line surcharge by sum") << two << QStringList{"select:1", "lineSum:-0.3"} << 105.0 << 0.0 << 0.3
                                               << QList<double>{100, 5.0} << 0 << false << "";
        // The refusal is silent: the sale line keeps its 10.00 and the text column is empty.
        QTest::newRow("sale goods take no line discount")
            << QStringList{"gift*1", "hundred*1"} << QStringList{"select:0", "lineRate:10"} << 110.0 << 0.0 << 0.0
            << QList<double>{10, 100} << 0 << false << "";
        // 15 off 100 is kept as 15 %, so two pieces get 15 % of 200 = 30 off and cost 170. The
        // next row shows that a surcharge by sum behaves differently and is lost when the line is
        // worked out again.
        QTest::newRow("a discount by sum is a rate: doubling the quantity doubles it")
            << QStringList{"hundred*1"} << QStringList{"select:0", "lineSum:15", "quantity:0:2"} << 170.0 << 30.0 << 0.0
            << QList<double>{170} << 0 << false << "";
        QTest::newRow("a surcharge by sum goes with the next change of quantity")
            << QStringList{"hundred*1"} << QStringList{"select:0", "lineSum:-7", "quantity:0:2"} << 200.0 << 0.0 << 0.0
            << QList<double>{200} << 0 << false << "";
        // The surcharge of 3 on the check and the 10 % on the first line both go, which leaves the
        // plain 100 + 4.70.
        QTest::newRow("reset drops the line and check discounts")
            << two << QStringList{"select:0", "lineRate:10", "checkSum:-3", "resetDiscounts"} << 104.70 << 0.0 << 0.0
            << QList<double>{100, 4.70} << 0 << false << "";
        // The removed line leaves the total and the list but is moved to Corrections, which later
        // decides whether clearing the check needs a fiscal cancellation.
        QTest::newRow("a removed line is kept as a correction")
            << two << QStringList{"remove:0"} << 4.70 << 0.0 << 0.0 << QList<double>{4.70} << 1 << false << "";
        QTest::newRow("free entry: a service of 2 x 12.50") << two << QStringList{"free:2:12.5"} << 129.70 << 0.0 << 0.0
                                                            << QList<double>{100, 4.70, 25.0} << 0 << false << "";
        // The limit is compared with quantity times price and includes its end: 2 x 500 = 1000
        // passes, while 2 x 600 = 1200 in the next row does not.
        QTest::newRow("free entry of exactly MaxFreeSum") << QStringList() << QStringList{"free:2:500"} << 1000.0 << 0.0
                                                          << 0.0 << QList<double>{1000} << 0 << false << "";
        QTest::newRow("free entry above MaxFreeSum is refused")
            << QStringList() << QStringList{"free:2:600"} << 0.0 << 0.0 << 0.0 << QList<double>() << 0 << false
            << "Превышение максимально разрешенной суммы 1000.00";
        // Counted as written, 0 x 1500 would be 0 and would slip under the limit. Taken as 1, it
        // is 1500 and refused, and no check is opened.
        QTest::newRow("free entry: quantity 0 counts as 1 against MaxFreeSum")
            << QStringList() << QStringList{"free:0:1500"} << 0.0 << 0.0 << 0.0 << QList<double>() << 0 << false
            << "Превышение максимально разрешенной суммы 1000.00";
        QTest::newRow("free entry of a quantity that is not a number is refused")
            << two << QStringList{"free:nan:5"} << 104.70 << 0.0 << 0.0 << QList<double>{100, 4.70} << 0 << false << "";
        // Setting a quantity is not a way to remove a line: 0 leaves the line as it was and shows
        // no message.
        QTest::newRow("a quantity of 0 is refused (the panel removes the line)")
            << two << QStringList{"quantity:1:0"} << 104.70 << 0.0 << 0.0 << QList<double>{100, 4.70} << 0 << false
            << "";
        QTest::newRow("a quantity that is not a number is refused")
            << two << QStringList{"quantity:1:nan"} << 104.70 << 0.0 << 0.0 << QList<double>{100, 4.70} << 0 << false
            << "";
        QTest::newRow("a negative price is refused")
            << two << QStringList{"price:1:-2"} << 104.70 << 0.0 << 0.0 << QList<double>{100, 4.70} << 0 << false << "";
        // A marking code stands for one piece, so the quantity stays 1 and the total 4.80.
        QTest::newRow("a marked line keeps its quantity")
            << QStringList{"marked*1"} << QStringList{"quantity:0:3"} << 4.80 << 0.0 << 0.0 << QList<double>{4.80} << 0
            << false << "";
    }

    void edits()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, ops);
        QFETCH(double, total);
        QFETCH(double, discount);
        QFETCH(double, surcharge);
        QFETCH(QList<double>, lineSums);
        QFETCH(int, corrections);
        QFETCH(bool, refund);
        QFETCH(QString, text);

        // With a senior cashier's rights no row can fail for lack of rights, so a refusal here
        // comes from the value itself. The rights have their own table in accessRights_data().
        logIn(Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier);
        build(lines);
        // Drops what building the check may have shown, so that the text column speaks of the
        // operations alone.
        errors->clear();
        for (const QString& op : ops)
            apply(op);

        QCOMPARE(model->getTotalValue(), total);
        QCOMPARE(model->getDiscount(), discount);
        QCOMPARE(model->getSurcharge(), surcharge);
        QCOMPARE(lineTotals(model->check()), lineSums);
        // A refused free entry on an empty model leaves no check, so these comparisons and the one
        // with the store apply just to the rows that have one.
        if (model->check()) {
            QCOMPARE(model->check()->Corrections.size(), corrections);
            QCOMPARE(model->getRefund(), refund);
            // The store holds every change.
            const QJsonObject stored = storedCheck();
            QCOMPARE(stored.value("TotalSum").toDouble(), total);
            QCOMPARE(stored.value("Lines").toArray().size(), lineSums.size());
        }
        // value(0) gives an empty text when nothing was shown. Just the first message is compared.
        QCOMPARE(errorTexts().value(0), text);
    }

    // The label comes from the name of the discount without its first word: "Скидка 10%
    // пенсионерам" leaves "10% пенсионерам". The sign of the rate picks the field, so the rate of
    // -3 fills SurchargeLabel and leaves DiscountLabel empty.
    void lineLabels()
    {
        build({"hundred*1", "milk*1"});
        apply("select:0");
        apply("lineRate:10:Скидка 10% пенсионерам");
        apply("select:1");
        apply("lineRate:-3:Надбавка 3% за обслуживание");
        QCOMPARE(model->check()->Lines.at(0).DiscountLabel, QStringLiteral("10% пенсионерам"));
        QCOMPARE(model->check()->Lines.at(1).SurchargeLabel, QStringLiteral("3% за обслуживание"));
        QCOMPARE(model->check()->Lines.at(1).DiscountLabel, QString());
        // The display shows the line the discount went to.
        QCOMPARE(display->lastArgs("showGoode").value(1).toInt(), 1);
        // Neither milk nor the shoes are sale goods, so the second question is answered with no
        // until the garland is added.
        QVERIFY(model->hasDiscountOnLines());
        QVERIFY(!model->hasSalesGoods());
        apply("add:gift:1");
        QVERIFY(model->hasSalesGoods());
    }

    // Tax assignments: a discount catalogue entry whose name holds "НДС"
    // sets tax indexes; sale goods keep theirs on the whole check; an index
    // outside the tax table is refused.
    void taxes_data()
    {
        QTest::addColumn<QStringList>("ops");
        // Expected tax index of each line in the order taxes() builds them: shoes, milk, garland.
        // The garland is the sale goods line.
        QTest::addColumn<QList<int>>("taxes");
        // The goods come with their own VAT: 20 % (3), 10 % (2), sale goods 20 % (3).
        QTest::newRow("as the goods give them") << QStringList() << QList<int>{3, 2, 3};
        // With "НДС" in the name the rate is read as a tax index and not as a percentage, so 1
        // puts index 1 on the first two lines.
        QTest::newRow("on the whole check: sale goods keep theirs")
            << QStringList{"checkRate:1:НДС 0%"} << QList<int>{1, 1, 3};
        QTest::newRow("a rate 2.5 on the check rounds to 3") << QStringList{"checkRate:2.5:НДС"} << QList<int>{3, 3, 3};
        // The two paths treat a fraction differently: the check rounds 2.5 to 3, while a line cuts
        // 2.7 down to 2. A change that shares code between them has to keep both results.
        QTest::newRow("on the selected line, truncated: 2.7 is 2")
            << QStringList{"select:0", "lineRate:2.7:НДС 10%"} << QList<int>{2, 2, 3};
        QTest::newRow("the selected sale goods line keeps its tax")
            << QStringList{"select:2", "lineRate:1:НДС 0%"} << QList<int>{3, 2, 3};
        // The whole assignment is dropped, so no line changes, not even those that could take
        // another index.
        QTest::newRow("an index outside the table on the check is refused")
            << QStringList{"checkRate:7:НДС 7%"} << QList<int>{3, 2, 3};
        QTest::newRow("an index outside the table on a line is refused")
            << QStringList{"select:1", "lineRate:-1:НДС"} << QList<int>{3, 2, 3};
    }

    void taxes()
    {
        QFETCH(QStringList, ops);
        QFETCH(QList<int>, taxes);
        build({"hundred*1", "milk*1", "gift*1"});
        // Taken before the operations, because a tax assignment must not move the money. Were
        // "checkRate:1" treated as a discount, 112.35 would fall by 1.12.
        const double total = model->getTotalValue();
        for (const QString& op : ops)
            apply(op);
        QList<int> got;
        for (const Orvel::CheckLine& l : model->check()->Lines)
            got.append(l.Tax);
        QCOMPARE(got, taxes);
        QCOMPARE(model->getTotalValue(), total);
        // Role 7 of the list hands the QML the same tax index that the line holds.
        QCOMPARE(model->data(model->index(0), 7).toInt(), taxes.at(0));
    }

    // ------------------------------------------------ what the QML reads

    void listRoles()
    {
        build({"marked*1", "milk*2"});
        model->resetMarks(0); // the code of line 1 declared defective
        QCOMPARE(model->rowCount(), 2);
        // The list is flat: asked for the children of a row, the model has to answer 0, as Qt
        // expects of a list model.
        QCOMPARE(model->rowCount(model->index(0)), 0);
        const QHash<int, QByteArray> names = model->roleNames();
        // The tests ask for roles by number and the QML by name, so the numbers 0 to 13 and their
        // names have to stay matched.
        QCOMPARE(names.size(), 14);
        QCOMPARE(names.value(0), QByteArray("name"));
        QCOMPARE(names.value(13), QByteArray("issale"));
        const QModelIndex first = model->index(0);
        QCOMPARE(model->data(first, 0).toString(), QStringLiteral("Сигареты «Космос»"));
        QCOMPARE(model->data(first, 1).toString(), QStringLiteral("4810000010291"));
        QCOMPARE(model->data(first, 2).toDouble(), 4.80);
        QCOMPARE(model->data(first, 3).toDouble(), 1.0);
        QCOMPARE(model->data(first, 4).toDouble(), 4.80);
        QCOMPARE(model->data(first, 8).toInt(), 1);
        QCOMPARE(model->data(first, 9).toBool(), true); // "X" is not empty
        QCOMPARE(model->data(first, 11).toBool(), true);
        QCOMPARE(model->data(first, 13).toBool(), true);
        // A role number the model does not know falls back to the name of the goods.
        QCOMPARE(model->data(first, 99).toString(), QStringLiteral("Сигареты «Космос»"));
        QCOMPARE(model->data(model->index(1), 3).toDouble(), 2.0);
        QCOMPARE(model->data(model->index(1), 9).toBool(), false);
        // There are two rows, so index(2) is an invalid index, and data() answers it with an empty
        // QVariant.
        QVERIFY(!model->data(model->index(2), 0).isValid());
    }

    void getters()
    {
        // Without a check: the "(any)" getters and the rest give empty values.
        QCOMPARE(model->getCheckIsOpen(), false);
        QCOMPARE(model->getTotalValue(), 0.0);
        QCOMPARE(model->getTxtPaymentsNames(), QString());
        QCOMPARE(model->getLinesCount(), 0);
        QCOMPARE(model->getCheckDate(), QString());
        QCOMPARE(model->getName(0), QString());
        QCOMPARE(model->isPosRrnExists(), false);
        QCOMPARE(model->sltGetCheck().Lines.size(), 0);
        QVERIFY(model->sltGetGoodsInCheck().isEmpty());
        QVERIFY(model->getLastLines(3).isEmpty());

        build({"milk*2", "cheese*0.5"});
        QCOMPARE(model->getLinesCount(), 2);
        // The text is the barcode, a space and the vendor code. Cheese has no barcode, so its text
        // starts with the space.
        QCOMPARE(model->getBarcode(0), QStringLiteral("4810000010017 A1001"));
        QCOMPARE(model->getBarcode(1), QStringLiteral(" 00101"));
        QCOMPARE(model->getFractionFlag(1), 1);
        QCOMPARE(model->getQuantityOfGoods(1), 0.5);
        QCOMPARE(model->getPrice(1), 24.90);
        QCOMPARE(model->getName(0), QStringLiteral("Молоко 3,2% 1 л"));
        QCOMPARE(model->getBarcodeOfGoods(goods("bread")), QStringLiteral("4810000010093"));
        QCOMPARE(model->getPriceOfGoods(goods("bread")), 1.45);
        // The date is compared with the check's own CreatedAt and not with the clock, so the
        // result does not depend on when the test runs.
        QCOMPARE(model->getCheckDate(), model->check()->CreatedAt.toString("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(model->sltGetGoodsInCheck().size(), 2);
        QCOMPARE(model->sltGetGoodsInCheck().at(1).Id, QStringLiteral("g-cheese"));
        QCOMPARE(model->sltGetCheck().toJson(), model->check()->toJson());

        // Paid in cash, by card and otherwise, with change: one line each,
        // the change named.
        fiscal->setPaymOtherTo(QStringLiteral("ЗАРН"));
        // 15 in cash, 2 by card and 3 by the other means make 20, which is 2.85 more than the
        // total. The change is passed as a negative sum.
        QVERIFY(model->doPayment(15, 2, 3, -2.85, true, false)); // 4.70 + 12.45 = 17.15
        // The names and the values are two texts that belong together line by line, so both must
        // list the payments in the same order. The change comes last and is shown without its
        // minus sign.
        QCOMPARE(model->getTxtPaymentsNames(), QStringLiteral("НАЛИЧНЫЕ\nБАНК.КАРТА\nЗАРН\nСДАЧА"));
        QCOMPARE(model->getTxtPaymentsValues(), QStringLiteral("15.00\n2.00\n3.00\n2.85"));
        QCOMPARE(model->getNumber(), QStringLiteral("1"));
        QCOMPARE(model->getUid(), QStringLiteral("UID-1"));
        QCOMPARE(model->getCheckIsOpen(), false);
        // A closed check is still shown; its goods are no longer offered.
        QCOMPARE(model->getLinesCount(), 2);
        QVERIFY(model->sltGetGoodsInCheck().isEmpty());
    }

    void positionText()
    {
        build({"milk*1"});
        // The stored record is rewritten with fixed times, since the times of a check built here
        // depend on the clock.
        const QJsonObject stored = storedCheck();
        Orvel::Check c(stored);
        // One time is in UTC and the other is local, yet both are expected with the hours given
        // here, so neither may be converted for display. The expected position text ends with a
        // space.
        c.Position = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 1), Qt::UTC);
        c.CreatedAt = QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0), Qt::LocalTime);
        QVERIFY(storage->save("CashDocuments", "Check", c.toJson()).isOk());
        // The old model still holds the check with its first times. A new one has to read the
        // changed record from the store through restoreOldLastCheck().
        makeModel();
        model->restoreOldLastCheck();
        QVERIFY(model->check());
        QCOMPARE(model->getPosition(), QStringLiteral("2024-03-05 09:07:01 "));
        QCOMPARE(model->getCheckDate(), QStringLiteral("2024-03-05 09:00:00"));
    }

    // The customer window's lines: the last ones, numbered by their place
    // in the check.
    void lastLines_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("the last three of five") << 3 << QList<int>{3, 4, 5};
        QTest::newRow("more than there are") << 10 << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("exactly five") << 5 << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("0") << 0 << QList<int>();
        QTest::newRow("negative") << -2 << QList<int>();
    }

    void lastLines()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, numbers);
        // Five lines with different goods, cheese last, so that both the numbers and the end of
        // the list can be recognised.
        build({"milk*1", "bread*1", "hundred*1", "gift*1", "cheese*0.25"});
        QList<int> got;
        // The returned lines are copies whose Departament holds the place in the check, counted
        // from 1: the last three of five carry 3, 4 and 5.
        for (const Orvel::CheckLine& l : model->getLastLines(count))
            got.append(l.Departament);
        QCOMPARE(got, numbers);
        if (!numbers.isEmpty())
            QCOMPARE(model->getLastLines(count).last().Goods.Name, QStringLiteral("Сыр «Российский» 45%"));
        // The check itself keeps its departments.
        QCOMPARE(model->check()->Lines.at(0).Departament, 0);
    }

    // ------------------------------------------------------ access rights

    // Every privileged edit is tested here as the QML tests it, with the
    // same texts: the check is built by a cashier, then the user of the row
    // (0: nobody) tries the operation.
    void accessRights_data()
    {
        // The numbers are those of users(): 2 a cashier, 6 a senior cashier, 8 a consultant, 0
        // nobody.
        QTest::addColumn<int>("roles");
        QTest::addColumn<bool>("freeDelete");
        QTest::addColumn<QString>("grant"); // "userId:password" authorised first
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QStringList>("texts");

        // The texts are taken from the model's own constants, so a change of wording does not
        // break the table, while the choice of message is still checked.
        const QString senior = ModelCheck::textSeniorNeeded;
        const QString noUser = ModelCheck::textNotAuthenticated;
        const QString wrong = ModelCheck::textSeniorWrongPassword;
        QTest::newRow("a cashier removes a line: a senior cashier is needed")
            << 2 << false << ""
            << "remove:1" << false << QStringList{senior};
        QTest::newRow("a senior cashier removes a line") << 6 << false << ""
                                                         << "remove:1" << true << QStringList();
        QTest::newRow("a cashier removes a line with FreeDelete") << 2 << true << ""
                                                                  << "remove:1" << true << QStringList();
        QTest::newRow("a cashier removes a line a senior cashier authorised") << 2 << false << SeniorId + ":2222"
                                                                              << "remove:1" << true << QStringList();
        // Two messages are expected: the first from the failed authorisation and the second from
        // the edit, which then finds no permission.
        QTest::newRow("an authorisation with a wrong password") << 2 << false << SeniorId + ":9999"
                                                                << "remove:1" << false << QStringList{wrong, senior};
        // The password is right, but the stored user is no senior cashier. The same text comes
        // twice, from the authorisation and then from the edit.
        QTest::newRow("an authorisation by a cashier") << 2 << false << CashierId + ":1111"
                                                       << "remove:1" << false << QStringList{senior, senior};
        QTest::newRow("an authorisation by a user the store does not know")
            << 2 << false << "no-such-user:2222"
            << "remove:1" << false << QStringList{senior, senior};
        // FreeDelete spares a cashier the senior's permission but does not replace a login.
        QTest::newRow("nobody logged in removes a line") << 0 << true << ""
                                                         << "remove:1" << false << QStringList{noUser};
        // Lowering 2 to 1 is treated like removing goods and needs a senior cashier. Raising 2 to
        // 3, a few rows further on, does not.
        QTest::newRow("a cashier lowers a quantity") << 2 << false << ""
                                                     << "quantity:1:1" << false << QStringList{senior};
        QTest::newRow("a cashier lowers a quantity a senior cashier authorised")
            << 2 << false << SeniorId + ":2222"
            << "quantity:1:1" << true << QStringList();
        QTest::newRow("a cashier raises a quantity") << 2 << false << ""
                                                     << "quantity:1:3" << true << QStringList();
        QTest::newRow("nobody logged in raises a quantity") << 0 << false << ""
                                                            << "quantity:1:3" << false << QStringList{noUser};
        QTest::newRow("nobody logged in changes a price") << 0 << false << ""
                                                          << "price:1:2" << false << QStringList{noUser};
        QTest::newRow("a cashier changes a price") << 2 << false << ""
                                                   << "price:1:2" << true << QStringList();
        // A consultant is logged in, yet he gets the same text as nobody at all, because this edit
        // asks for a cashier.
        QTest::newRow("a consultant gives a check discount") << 8 << false << ""
                                                             << "checkRate:5" << false << QStringList{noUser};
        QTest::newRow("a cashier gives a check discount") << 2 << false << ""
                                                          << "checkRate:5" << true << QStringList();
        QTest::newRow("a consultant gives a discount by sum") << 8 << false << ""
                                                              << "checkSum:5" << false << QStringList{noUser};
        QTest::newRow("a consultant gives a line discount") << 8 << false << ""
                                                            << "lineRate:10" << false << QStringList{noUser};
        QTest::newRow("a consultant gives a line discount by sum") << 8 << false << ""
                                                                   << "lineSum:1" << false << QStringList{noUser};
        QTest::newRow("a consultant drops the discounts") << 8 << false << ""
                                                          << "resetDiscounts" << false << QStringList{noUser};
        QTest::newRow("a consultant types in a service") << 8 << false << ""
                                                         << "free:1:5" << false << QStringList{noUser};
        // FreeDelete covers removing lines but not clearing the whole check, and by the next row a
        // senior cashier's authorisation does not cover it either: he has to be logged in himself.
        QTest::newRow("a cashier clears the check") << 2 << true << ""
                                                    << "reset" << false << QStringList{senior};
        QTest::newRow("a cashier clears the check a senior cashier authorised")
            << 2 << false << SeniorId + ":2222"
            << "reset" << false << QStringList{senior};
        QTest::newRow("a senior cashier clears the check") << 6 << false << ""
                                                           << "reset" << true << QStringList();
        QTest::newRow("nobody logged in clears the check") << 0 << false << ""
                                                           << "reset" << false << QStringList{noUser};
        QTest::newRow("a consultant pays") << 8 << false << ""
                                           << "pay" << false << QStringList{noUser};
        QTest::newRow("a cashier pays") << 2 << false << ""
                                        << "pay" << true << QStringList();
        QTest::newRow("nobody logged in refunds") << 0 << false << ""
                                                  << "refund" << false << QStringList{noUser};
        // A consultant may not take a payment, as an earlier row shows, but he may make a refund.
        QTest::newRow("a consultant refunds") << 8 << false << ""
                                              << "refund" << true << QStringList();
    }

    void accessRights()
    {
        QFETCH(int, roles);
        QFETCH(bool, freeDelete);
        QFETCH(QString, grant);
        QFETCH(QString, op);
        QFETCH(bool, allowed);
        QFETCH(QStringList, texts);

        build({"hundred*1", "milk*2"});
        // Selects the milk line, which the line discounts of the table then act on. This happens
        // before the user of the row logs in.
        model->setCurrentIndex(1);
        logIn(roles);
        model->setProperty("freeDelete", freeDelete);
        errors->clear();
        if (!grant.isEmpty()) {
            const QStringList g = grant.split(':');
            // An unknown identifier gives an empty user, so the identifier is put in by hand to
            // make the request reach the model. RoleFlag then claims more than the store grants,
            // which proves that the model goes by the stored record.
            Orvel::User chosen = userById(g.at(0));
            chosen.Id = g.at(0);
            chosen.RoleFlag = 7; // what the QML hands in does not count
            QCOMPARE(model->authorizeSeniorCashier(chosen, g.at(1)), g.at(0) == SeniorId && g.at(1) == "2222");
        }
        // Taken after the authorisation, so the difference looked at below comes from the edit
        // alone.
        const QJsonObject before = model->check()->toJson();
        const int saves = checkSaves();
        apply(op);
        QCOMPARE(errorTexts(), texts);
        // The whole JSON is compared, so a refused edit may not leave even a side field changed.
        // The save counter below adds that nothing was written either.
        QCOMPARE(model->check()->toJson() != before, allowed);
        if (!allowed)
            QCOMPARE(checkSaves(), saves);
    }

    // One authorisation allows one edit, by the user it was given to.
    void authorisationIsUsedOnce()
    {
        // The cashier from init() is still logged in, so both removals need permission. The first
        // uses the grant up and the second finds none.
        build({"hundred*1", "milk*2", "bread*1"});
        QVERIFY(model->authorizeSeniorCashier(userById(SeniorId), "2222"));
        model->removeGoodsByIndex(2);
        QCOMPARE(model->getLinesCount(), 2);
        model->removeGoodsByIndex(1);
        QCOMPARE(model->getLinesCount(), 2);
        QCOMPARE(errorTexts(), QStringList{ModelCheck::textSeniorNeeded});

        // Granted to one cashier, it does not pass to the next one.
        QVERIFY(model->authorizeSeniorCashier(userById(SeniorId), "2222"));
        // The grant is bound to the cashier who was logged in when it was given. The other
        // cashier's attempt is refused and does not use it up, so the first cashier can still
        // spend it after logging in again.
        login->logIn(userById(SecondCashierId));
        model->setQuantityOfGoods(1, 1);
        QCOMPARE(model->getQuantityOfGoods(1), 2.0);
        login->logIn(userById(CashierId));
        model->setQuantityOfGoods(1, 1);
        QCOMPARE(model->getQuantityOfGoods(1), 1.0);
    }

    // ------------------------------------------------ indexes from the QML

    void badLineIndexes_data()
    {
        QTest::addColumn<QString>("op"); // with %1 for the index
        QTest::addColumn<int>("idx");
        QTest::addColumn<bool>("told");
        // The ends of the int range show whether index arithmetic overflows before the range
        // check.
        const int big = std::numeric_limits<int>::max();
        const int small = std::numeric_limits<int>::min();
        for (const QString op : {"remove:%1", "quantity:%1:5", "price:%1:3", "marks:%1"}) {
            // section() takes the part before the first colon as the row name, so "quantity:%1:5"
            // is listed as "quantity".
            QTest::addRow("%s at -1", qPrintable(op.section(':', 0, 0))) << op << -1 << true;
            QTest::addRow("%s past the end", qPrintable(op.section(':', 0, 0))) << op << 2 << true;
            QTest::addRow("%s at INT_MAX", qPrintable(op.section(':', 0, 0))) << op << big << true;
            QTest::addRow("%s at INT_MIN", qPrintable(op.section(':', 0, 0))) << op << small << true;
        }
        // The line discounts act on the selected row: a negative selection
        // is no selection (nothing happens), a stale one is refused.
        QTest::newRow("line discount, nothing selected") << "lineRate:10" << -1 << false;
        // The check of this test has two lines, so 2 is the first index past the end.
        QTest::newRow("line discount, selection past the end") << "lineRate:10" << 2 << true;
        QTest::newRow("line tax, selection past the end") << "lineRate:2:НДС" << 5 << true;
        QTest::newRow("line discount by sum, selection at INT_MAX") << "lineSum:1" << big << true;
    }

    void badLineIndexes()
    {
        QFETCH(QString, op);
        QFETCH(int, idx);
        QFETCH(bool, told);
        logIn(Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier);
        build({"marked*1", "milk*2"});
        const QJsonObject before = model->check()->toJson();
        const int saves = checkSaves();
        errors->clear();
        // Operations with a place for the index get it directly. The others act on the selection,
        // so the index is set as the current row first.
        if (op.contains("%1")) {
            apply(op.arg(idx));
        } else {
            model->setCurrentIndex(idx);
            apply(op);
        }
        QCOMPARE(model->check()->toJson(), before);
        QCOMPARE(checkSaves(), saves);
        // The message counts lines from 1. The index is widened before 1 is added, because INT_MAX
        // + 1 does not fit an int: the expected number is 2147483648.
        QCOMPARE(errorTexts(), told ? QStringList{ModelCheck::textBadLineIndex.arg(qint64(idx) + 1)} : QStringList());
        QCOMPARE(model->getName(idx), QString());
        QCOMPARE(model->getBarcode(idx), QString());
        QCOMPARE(model->getPrice(idx), 0.0);
        QCOMPARE(model->getQuantityOfGoods(idx), 0.0);
        QCOMPARE(model->getFractionFlag(idx), 0);
        QCOMPARE(model->isMarked(idx), false);
    }

    // ------------------------------------- a card or QR payment was taken

    // Once a card or QR payment is recorded on the open check, nothing that
    // changes its total is done, so the registered check matches the money
    // taken; recording the payment as reversed (an empty identifier) lets
    // the edits through again.
    void paymentTakenFreezesTheTotal_data()
    {
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("whileTaken"); // the edit is done all the same
        // These operations would all change the total or the lines. The tax on the whole check is
        // among them, while a tax on a single line is listed apart as allowed.
        const QStringList ops{"add:bread:1",     "quantity:1:3",   "price:1:2",   "remove:1",
                              "lineRate:10",     "lineSum:1",      "checkRate:5", "checkSum:5",
                              "checkRate:3:НДС", "resetDiscounts", "free:1:5",    "predcheck"};
        for (const QString kind : {"posData:104.70:RRN-1:OC-1", "zarnData:104.70:UID-Q:INV-1:1234"}) {
            for (const QString& op : ops)
                QTest::addRow("%s, %s", kind.startsWith("pos") ? "card" : "QR", qPrintable(op)) << kind << op << false;
            // A tax on one line does not change the total.
            QTest::addRow("%s, a line tax", kind.startsWith("pos") ? "card" : "QR") << kind << "lineRate:1:НДС" << true;
        }
    }

    void paymentTakenFreezesTheTotal()
    {
        QFETCH(QString, payment);
        QFETCH(QString, op);
        QFETCH(bool, whileTaken);
        logIn(Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier);
        build({"hundred*1", "milk*2"});
        apply("select:0");
        apply("lineSum:1"); // something for resetDiscounts to drop
        apply("select:1");
        apply(payment);
        QVERIFY(payment.startsWith("pos") ? model->isPosRrnExists() : model->isRtpUidExists());
        // Section 2 of the payment text is the identifier: in "posData:104.70:RRN-1:OC-1" it is
        // RRN-1. Finding it in the store shows that the payment was written at once and not just
        // kept in memory.
        QCOMPARE(storedCheck().value(payment.startsWith("pos") ? "PosRRN" : "RtpUid").toString(),
                 payment.section(':', 2, 2));

        const QJsonObject before = model->check()->toJson();
        apply(op);
        QCOMPARE(model->check()->toJson() != before, whileTaken);
        if (!whileTaken) {
            // 104.70 less the discount of 1 on the first line. The refused edit has left this
            // total in the store.
            QCOMPARE(storedCheck().value("TotalSum").toDouble(), 103.70);
            // Reversed: the payment data recorded as none, the edit goes through.
            apply(payment.startsWith("pos") ? "posData:0" : "zarnData:0");
            // A new snapshot is needed because clearing the payment data changes the check by
            // itself. Compared with the older one, the edit would seem to work even if it did
            // nothing.
            const QJsonObject reversed = model->check()->toJson();
            apply(op);
            QVERIFY(model->check()->toJson() != reversed);
        }
    }

    void paymentTakenBlocksTheReset_data()
    {
        // The message is one heading with a reason line for each kind of payment found, so with
        // both kinds there are two reasons in one message and not two messages.
        QTest::addColumn<QStringList>("payments");
        QTest::addColumn<QString>("text");
        QTest::newRow("card") << QStringList{"posData:10:RRN-1:OC"}
                              << "Внимание! Чек не может быть очищен.\nПричина: содержит платеж POS терминалом";
        QTest::newRow("QR") << QStringList{"zarnData:10:UID:INV:1"}
                            << "Внимание! Чек не может быть очищен.\nПричина: содержит платеж ЗАРН";
        QTest::newRow("both") << QStringList{"posData:10:RRN-1:OC", "zarnData:10:UID:INV:1"}
                              << "Внимание! Чек не может быть очищен.\nПричина: содержит платеж POS терминалом"
                                 "\nПричина: содержит платеж ЗАРН";
    }

    void paymentTakenBlocksTheReset()
    {
        QFETCH(QStringList, payments);
        QFETCH(QString, text);
        logIn(Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier);
        build({"hundred*1"});
        for (const QString& p : payments)
            apply(p);
        errors->clear();
        model->resetCheck();
        QCOMPARE(errorTexts(), QStringList{text});
        QVERIFY(model->getCheckIsOpen());
        // The refusal comes before the register is asked for anything.
        QCOMPARE(fiscal->callCount("cancellation"), 0);
    }

    // ------------------------------------------------------ closed checks

    // A registered or deleted check is never changed, and its stored record
    // is never written again, whatever the QML calls.
    void closedCheckIsNeverEdited_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("op");
        const QStringList ops{
            "remove:1",  "quantity:1:3", "price:1:2",  "select:1",           "lineRate:10",
            "lineSum:1", "checkRate:5",  "checkSum:5", "resetDiscounts",     "marks:0",
            "reset",     "pay",          "refund",     "posData:5:RRN-9:OC", "zarnData:5:UID-9:INV:1"};
        // A check is closed in two ways, by payment and by clearing, and each operation is tried
        // on both.
        for (const char* state : {"registered", "deleted"}) {
            for (const QString& op : ops)
                QTest::addRow("%s, %s", state, qPrintable(op)) << QString::fromLatin1(state) << op;
        }
    }

    void closedCheckIsNeverEdited()
    {
        QFETCH(QString, state);
        QFETCH(QString, op);
        logIn(Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier);
        build({"marked*1", "hundred*1"});
        if (state == "registered")
            QVERIFY(model->doPayment(104.80, 0, 0, 0, true, false));
        else
            model->resetCheck();
        QVERIFY(!model->getCheckIsOpen());
        // The snapshots are taken once the check is closed, so the writes that belong to closing
        // it do not count.
        const QJsonObject before = model->check()->toJson();
        const QJsonObject stored = storedCheck();
        const int saves = checkSaves();
        // The register's journal is counted as a whole, so a call of any kind made for a closed
        // check is noticed.
        const int fiscalCalls = int(fiscal->calls.size());

        model->setCurrentIndex(1);
        apply(op);
        QCOMPARE(model->check()->toJson(), before);
        QCOMPARE(checkSaves(), saves);
        QCOMPARE(storedCheck(), stored);
        QCOMPARE(int(fiscal->calls.size()), fiscalCalls);
    }

    // ------------------------------------------- payment, refund, reset

    void paymentsInOrder()
    {
        fiscal->setPaymOtherTo(QStringLiteral("ЗАРН"));
        build({"hundred*1"});
        QSignalSpy updated(model.get(), &ModelCheck::sgnCheckUpdated);
        // 50 + 30 + 20 covers the 100 exactly. Cash, card and the other means become payments with
        // TypeFlag 1, 2 and 3, in this order.
        QVERIFY(model->doPayment(50, 30, 20, 0, true, true));
        const Orvel::Check* c = model->check();
        QCOMPARE(c->StatusFlag, int(Orvel::Document::StatusRegistered));
        QCOMPARE(c->Payments.size(), 3);
        QCOMPARE(c->Payments.at(0).TypeFlag, 1);
        QCOMPARE(c->Payments.at(1).TypeFlag, 2);
        QCOMPARE(c->Payments.at(2).TypeFlag, 3);
        QCOMPARE(c->Payments.at(2).Description, QStringLiteral("ЗАРН"));
        // What the register got: the three payments, no change.
        const QJsonObject sent = fiscal->documents.last().document;
        QCOMPARE(sent.value("Payments").toArray().size(), 3);
        // The last argument of doPayment() reaches the register in this field.
        QCOMPARE(sent.value("ElCheckPrintCloudUrl").toBool(), true);
        QCOMPARE(display->callNames().last(), QStringLiteral("showTotal"));
        // One payment gives one update signal, although the check goes through several steps on
        // the way.
        QCOMPARE(updated.size(), 1);
        QCOMPARE(storedCheck().value("StatusFlag").toInt(), 2);
    }

    // The change is added once the check is registered, as a cash payment
    // "СДАЧА" of its magnitude; the register never sees it.
    void changeAfterRegistration()
    {
        build({"milk*2", "bread*1"}); // 6.15
        // 10 - 6.15 = 3.85, passed with a minus sign. The register gets one payment of 10, and the
        // check afterwards holds two, 10 and 3.85.
        QVERIFY(model->doPayment(10, 0, 0, -3.85, false, false));
        const QJsonArray sent = fiscal->documents.last().document.value("Payments").toArray();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(model->check()->Payments.size(), 2);
        QCOMPARE(model->check()->Payments.at(1).Sum, 3.85);
        QCOMPARE(model->check()->Payments.at(1).Description, QStringLiteral("СДАЧА"));
        QCOMPARE(storedCheck().value("Payments").toArray().size(), 2);
    }

    void saleLimits_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("ops");
        // The two questions answer true when the operation is not possible, so these columns hold
        // refusals and not permissions.
        QTest::addColumn<bool>("saleRefused");
        QTest::addColumn<bool>("refundRefused");
        QTest::addColumn<QString>("text");
        QTest::newRow("no check") << QStringList() << QStringList() << true << true << "Необходимо указать товар(ы)";
        QTest::newRow("all lines removed")
            << QStringList{"milk*1"} << QStringList{"remove:0"} << true << true << "Необходимо указать товар(ы)";
        QTest::newRow("a line repriced: refund only") << QStringList{"milk*1"} << QStringList{"price:0:2"} << true
                                                      << false << "Возможно только проведение операции возврата.";
        // A closed check still shows its lines, but for a new sale or refund it counts as having
        // no goods.
        QTest::newRow("a closed check") << QStringList{"milk*1"} << QStringList{"pay"} << true << true
                                        << "Необходимо указать товар(ы)";
        QTest::newRow("an open check") << QStringList{"milk*1"} << QStringList() << false << false << "";
    }

    void saleLimits()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, ops);
        QFETCH(bool, saleRefused);
        QFETCH(bool, refundRefused);
        QFETCH(QString, text);
        logIn(Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier);
        build(lines);
        for (const QString& op : ops)
            apply(op);
        errors->clear();
        QCOMPARE(model->checkSaleLimitation(), saleRefused);
        // Compared before checkRefundLimitation() is called, so the text belongs to the question
        // about the sale.
        QCOMPARE(errorTexts().value(0), text);
        QCOMPARE(model->checkRefundLimitation(), refundRefused);
        // doPayment itself keeps to the limits.
        const int checks = fiscal->callCount("check");
        QCOMPARE(model->doPayment(model->getTotalValue(), 0, 0, 0, true, false), !saleRefused);
        // A refused sale must not reach the register, and an allowed one reaches it once. The
        // count starts from the value before, since one row has already paid.
        QCOMPARE(fiscal->callCount("check"), checks + (saleRefused ? 0 : 1));
    }

    // The register's rules for a sale hold in the model too.
    void marksAtPayment()
    {
        Orvel::Goods g = goods("marked");
        // Bypasses build(), which would attach a code. The line then waits for a scan, and payment
        // and refund both refuse it.
        model->sltAddGoods(g, 1); // no code yet
        QVERIFY(!model->doPayment(4.80, 0, 0, 0, true, false));
        QCOMPARE(errorTexts().last(), ModelCheck::textMarksToScan);
        QVERIFY(!model->doRefund(4.80, 0, 0, true, false));
        QCOMPARE(errorTexts().last(), ModelCheck::textMarksToScan);
        // Declaring the code defective does not make the line payable. It moves it from missing
        // code to bad code, with a different message.
        model->resetMarks(0);
        QVERIFY(!model->doPayment(4.80, 0, 0, 0, true, false));
        QCOMPARE(errorTexts().last(), ModelCheck::textBadMarksAtPayment);
        QCOMPARE(fiscal->callCount("check"), 0);
    }

    // A sale or refund the register refuses: the check is open again,
    // without payments or attached pre-checks, and stored as open.
    void failedRegistration_data()
    {
        QTest::addColumn<bool>("refund");
        QTest::newRow("sale") << false;
        QTest::newRow("refund") << true;
    }

    void failedRegistration()
    {
        QFETCH(bool, refund);
        // The pre-check brings a line of bread and the milk is the second, 2.90 + 2.35 = 5.25.
        // After the failure both lines are still there, although the pre-check itself is detached.
        apply("predcheck");
        build({"milk*1"});
        const QString id = model->check()->Id;
        // Just the next "check" call fails, so the payment at the end of the test can go through
        // on the same register.
        fiscal->failNext("check", FakeFiscal::Refused, QStringLiteral("Сумма оплат меньше суммы чека"));
        const double total = model->getTotalValue();
        const bool ok =
            refund ? model->doRefund(total, 0, 0, true, false) : model->doPayment(total, 0, 0, 0, true, false);
        QVERIFY(!ok);
        QVERIFY(fiscal->documents.isEmpty());
        // The same check is opened again and not replaced by a copy with a new identifier, so its
        // stored record is still the right one.
        QCOMPARE(model->check()->Id, id);
        QVERIFY(model->getCheckIsOpen());
        QVERIFY(model->check()->Payments.isEmpty());
        QVERIFY(model->check()->PredChecks.isEmpty());
        QCOMPARE(model->getRefund(), false);
        QCOMPARE(model->getLinesCount(), 2);
        // The store holds the open check (not a refund of it), unregistered.
        const QJsonObject stored = storedCheck();
        QCOMPARE(stored.value("StatusFlag").toInt(), 0);
        QCOMPARE(stored.value("Refund").toBool(), false);
        QCOMPARE(stored.value("Number").toString(), QString());
        QVERIFY(stored.value("Payments").toArray().isEmpty());
        // It can be paid again.
        QVERIFY(model->doPayment(model->getTotalValue(), 0, 0, 0, true, false));
        QCOMPARE(fiscal->documents.size(), 1);
    }

    void refundReplacesTheCheck()
    {
        build({"milk*2"});
        const QString id = model->check()->Id;
        // The check was built by the cashier and is refunded by the senior cashier. The refund
        // keeps the identifier but takes the user who makes it as its author.
        logIn(Orvel::User::RoleSeniorCashier | Orvel::User::RoleCashier);
        QVERIFY(model->doRefund(0, 4.70, 0, true, false));
        const Orvel::Check* c = model->check();
        QCOMPARE(c->Id, id);
        QVERIFY(c->Refund);
        QCOMPARE(c->StatusFlag, int(Orvel::Document::StatusRegistered));
        QCOMPARE(c->Author.Id, SeniorId);
        // The sums of 0 for cash and the other means leave no payment behind; just the card
        // payment of 4.70 is recorded.
        QCOMPARE(c->Payments.size(), 1);
        QCOMPARE(c->Payments.first().TypeFlag, 2);
        QCOMPARE(storedCheck().value("Refund").toBool(), true);
        QCOMPARE(display->callCount("showTotal"), 1);
    }

    // resetCheck: a fiscal cancellation only for a check with a total or
    // with removed lines; the pre-checks are detached, so none is deleted.
    void resetCheck_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<bool>("cancelled");
        // A free line at price 0 gives a check that has a line but no total and no corrections,
        // the one row in which the register is not asked.
        QTest::newRow("total 0, nothing removed") << QStringList() << QStringList{"free:1:0"} << false;
        QTest::newRow("total 0, every line removed") << QStringList{"milk*1"} << QStringList{"remove:0"} << true;
        QTest::newRow("a total") << QStringList{"milk*1"} << QStringList() << true;
        QTest::newRow("with a pre-check") << QStringList() << QStringList{"predcheck"} << true;
    }

    void resetCheck()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, ops);
        QFETCH(bool, cancelled);
        logIn(Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier);
        build(lines);
        for (const QString& op : ops)
            apply(op);
        // The number of saves that are not of a check. If clearing also wrote a pre-check, this
        // number would grow.
        const int predCheckSaves = int(storage->saves().size()) - checkSaves();
        const QString id = model->check()->Id;
        // Selects a row first, so that the -1 expected below shows a selection that was really
        // dropped.
        model->setCurrentIndex(0);
        model->resetCheck();
        QCOMPARE(fiscal->callCount("cancellation"), cancelled ? 1 : 0);
        const Orvel::Check* c = model->check();
        QVERIFY(c->Deleted);
        QVERIFY(c->Lines.isEmpty());
        QVERIFY(c->Corrections.isEmpty());
        QVERIFY(c->PredChecks.isEmpty());
        QCOMPARE(model->getCurrentIndex(), -1);
        QCOMPARE(storedCheck().value("Deleted").toBool(), true);
        QCOMPARE(int(storage->saves().size()) - checkSaves(), predCheckSaves); // no pre-check deleted
        if (cancelled)
            QCOMPARE(display->callNames().last(), QStringLiteral("showSplash"));
        // The next goods open a new check.
        build({"bread*1"});
        QVERIFY(model->check()->Id != id);
        QVERIFY(model->getCheckIsOpen());
    }

    // Payment, refund and reset wait for the register one at a time: a
    // second call arriving while the register is being waited for (here
    // from inside the register's own operation) is refused, and the check
    // in flight is neither changed nor sent twice.
    void oneAtATime_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Each of the three operations meets each of the eleven others, itself included, which
        // makes 33 rows.
        for (const char* first : {"pay", "refund", "reset"}) {
            for (const char* second :
                 {"pay", "refund", "reset", "remove:0", "quantity:0:2", "checkSum:1", "add:bread:1", "free:1:1",
                  "predcheck", "posData:1:RRN-2:OC", "zarnData:1:UID-2:INV:2"})
                QTest::addRow("%s, then %s", first, second)
                    << QString::fromLatin1(first) << QString::fromLatin1(second);
        }
    }

    void oneAtATime()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        logIn(Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier);
        build({"hundred*1", "milk*2"});
        // Clearing reaches the register as a cancellation; payment and refund both reach it as a
        // check.
        const QString operation = first == "reset" ? "cancellation" : "check";
        QJsonObject inFlight;
        bool ran = false;
        // Runs inside the register's own operation, at the moment the model is waiting. The flag
        // lets the second operation start once, so it cannot call itself again from within.
        fiscal->onCall = [&](const QString& op) {
            if (op != operation || ran)
                return;
            ran = true;
            // Empties the list here, so the one message expected below is the answer to the second
            // operation.
            errors->clear();
            inFlight = model->check()->toJson();
            apply(second);
        };
        apply(first);
        // Shows that the hook was reached; without this the comparisons below could pass with no
        // second call made.
        QVERIFY(ran);
        // The function holds references to local variables of this test and must not be called
        // once they are gone.
        fiscal->onCall = nullptr;
        QCOMPARE(errorTexts(), QStringList{ModelCheck::textCheckBeingRegistered});
        QCOMPARE(fiscal->callCount(operation), 1);
        // The register must not have seen the other kind of operation either, for instance a
        // cancellation while a sale is being registered.
        QCOMPARE(fiscal->callCount(operation == "check" ? "cancellation" : "check"), 0);
        if (first == "reset") {
            QVERIFY(model->check()->Deleted);
            QVERIFY(model->check()->Lines.isEmpty());
        } else {
            QCOMPARE(fiscal->documents.size(), 1);
            QCOMPARE(model->check()->StatusFlag, int(Orvel::Document::StatusRegistered));
            QCOMPARE(model->check()->Lines.size(), 2);
            // The total, the one payment and the empty identifiers together show that none of the
            // eleven second operations left a trace on the check.
            QCOMPARE(model->check()->TotalSum, 104.70);
            QCOMPARE(model->check()->Payments.size(), 1);
            QCOMPARE(model->check()->Payments.first().Sum, 104.70);
            QCOMPARE(model->check()->PosRRN, QString());
            QCOMPARE(model->check()->RtpUid, QString());
            QCOMPARE(storedCheck().value("StatusFlag").toInt(), 2);
        }
    }

    // Another fiscal document with the register (a money order from the
    // menu): payment, refund and reset are refused before they touch the
    // check.
    void fiscalModelBusy()
    {
        logIn(Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier);
        build({"milk*1"});
        const QJsonObject before = model->check()->toJson();
        bool ran = false;
        fiscal->onCall = [&](const QString& op) {
            if (op != "moneyOrder" || ran)
                return;
            ran = true;
            // A failed QVERIFY here leaves the inner function and marks the test as failed; the
            // money order around it still finishes.
            QVERIFY(!model->doPayment(2.35, 0, 0, 0, true, false));
            QVERIFY(!model->doRefund(2.35, 0, 0, true, false));
            model->resetCheck();
        };
        // Starts the money order that keeps the fiscal model busy; the three refused calls are
        // made from inside it.
        fm->moneyOrder(10, true);
        QVERIFY(ran);
        // One message for each of the three calls, with a text different from the one for a check
        // that is itself being registered.
        QCOMPARE(errorTexts(), QStringList(3, ModelCheck::textFiscalBusy));
        QCOMPARE(model->check()->toJson(), before);
        QCOMPARE(fiscal->callCount("check"), 0);
    }

    // The two questions other modules ask over a direct connection, wired
    // as the controller wires them: the quick-sale list asks for the goods
    // of the open check, the QR payment module for the whole check.
    void answersOverTheWiring()
    {
        ModelSalesHotList hotList(storage.get());
        ZarnLibIntegration zarn;
        // These signals return a value: over a direct connection, emit hands back what the
        // connected slot returned. A queued connection could not deliver an answer, so the wiring
        // depends on both objects being in one thread.
        connect(&hotList, &ModelSalesHotList::sgnGetGoodsInCheck, model.get(), &ModelCheck::sltGetGoodsInCheck);
        connect(&zarn, &ZarnLibIntegration::sgnGetCheckContent, model.get(), &ModelCheck::sltGetCheck);
        // Asked before any goods were added, so both answers have to be empty without a check to
        // read from.
        QVERIFY(emit hotList.sgnGetGoodsInCheck().isEmpty());
        QVERIFY(emit zarn.sgnGetCheckContent().Lines.isEmpty());
        build({"milk*1", "bread*2"});
        const QList<Orvel::Goods> inCheck = emit hotList.sgnGetGoodsInCheck();
        QCOMPARE(inCheck.size(), 2);
        QCOMPARE(inCheck.at(1).Id, QStringLiteral("g-bread"));
        const Orvel::Check content = emit zarn.sgnGetCheckContent();
        QCOMPARE(content.Id, model->check()->Id);
        // 2.35 + 2 x 1.45 = 5.25.
        QCOMPARE(content.TotalSum, 5.25);
    }

    // The QR payment module reads the check while it pays: a full copy.
    void checkContentIsACopy()
    {
        build({"milk*1"});
        Orvel::Check copy = model->sltGetCheck();
        // Clearing the lines of the copy must not reach the model, which still has its one line.
        // If both shared their data, the payment module could change an open check behind the
        // model's back.
        copy.Lines.clear();
        QCOMPARE(model->getLinesCount(), 1);
        QCOMPARE(model->sltGetCheck().Id, model->check()->Id);
    }
};

// The model needs an event loop but no windows, so the guiless main is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TstCheckEditing)
#include "tst_check_editing.moc"
