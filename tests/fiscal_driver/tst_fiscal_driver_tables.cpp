// The fiscal driver without a service: reading the "OrvelPK" section, the
// other-payment names, the external check parameters and the report texts.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "Check.h"
#include "FiscalOrvelPos.h"
#include "FiscalOrvelPosHttp.h"
#include "EmulatorClients.h"

namespace {

// Text that is not valid JSON, or whose top level is not an object, gives an empty object and no
// error. A typo in a row's literal therefore reads as an empty section or reply, not as a failure
// at this point.
QJsonObject parseObject(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// Empty entries stay visible between the bars: the list "A", "", "B" gives "A||B". An empty list
// and a list holding one empty string both give "", so a comparison through this helper cannot
// tell them apart.
QString joined(const QStringList& list)
{
    return list.join(QLatin1Char('|'));
}

} // namespace

class FiscalDriverTables : public QObject
{
    Q_OBJECT

private slots:
    void frameworkNames();
    // Qt Test pairs a slot with its table by name: it calls the slot ending in _data first, then
    // runs the plain slot once per row. Renaming one of a pair without the other leaves the test
    // without its rows, and QFETCH then has nothing to fetch.
    void serviceAddressAndTimeout_data();
    void serviceAddressAndTimeout();
    void emptySectionFailsReadably();
    void portOutOfRangeFailsReadably_data();
    void portOutOfRangeFailsReadably();
    void paymOther_data();
    void paymOther();
    void externalCheckParams_data();
    void externalCheckParams();
    void externalParamSentOnChecks_data();
    void externalParamSentOnChecks();
    void amountFormat_data();
    void amountFormat();
    void closedShiftText();
    void currentShiftText();
    void currentShiftTextVariants_data();
    void currentShiftTextVariants();
    void httpResponses_data();
    void httpResponses();
};

void FiscalDriverTables::frameworkNames()
{
    FiscalOrvelPos driver;
    QObject* object = &driver;
    // Casts by framework name find the driver; the signal is reachable by
    // name through the interface.
    QVERIFY(object->inherits("ModuleFiscal"));
    QVERIFY(object->inherits("Module"));
    QCOMPARE(qobject_cast<ModuleFiscal*>(object), static_cast<ModuleFiscal*>(&driver));
    QCOMPARE(qobject_cast<Module*>(object), static_cast<Module*>(&driver));
    ModuleFiscal* fiscal = &driver;
    // SIGNAL() is matched as text at run time, so a renamed signal would still compile here. The
    // isValid() check below is what turns such a mismatch into a failure.
    QSignalSpy spy(fiscal, SIGNAL(stateChanged()));
    QVERIFY(spy.isValid());
    fiscal->stateChanged(); // emitted through the interface
    QCOMPARE(spy.count(), 1);
}

void FiscalDriverTables::serviceAddressAndTimeout_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("timeout");

    // The row for the defaults still carries one key, because init() refuses an empty section, as
    // emptySectionFailsReadably() checks.
    QTest::newRow("defaults") << QByteArray(R"({"Pin":"1"})") << "http://localhost:3335" << 120000;
    QTest::newRow("host and port") << QByteArray(R"({"Host":"10.1.2.3","Port":4000})") << "http://10.1.2.3:4000"
                                   << 120000;
    // A quoted port is not converted: "4000" is a JSON string, so the default 3335 is used while
    // the host "pos" is kept. This is no error either, unlike a numeric port out of range.
    QTest::newRow("port as text") << QByteArray(R"({"Host":"pos","Port":"4000"})") << "http://pos:3335" << 120000;
    QTest::newRow("highest port") << QByteArray(R"({"Host":"pos","Port":65535})") << "http://pos:65535" << 120000;
    QTest::newRow("lowest port") << QByteArray(R"({"Host":"pos","Port":1})") << "http://pos:1" << 120000;
    QTest::newRow("timeout set") << QByteArray(R"({"TransferTimeout":2500})") << "http://localhost:3335" << 2500;
    // Only a positive number replaces the default time-out. Zero, a negative number and a text
    // each fall back to 120000 and still count as a successful read.
    QTest::newRow("timeout zero") << QByteArray(R"({"TransferTimeout":0})") << "http://localhost:3335" << 120000;
    QTest::newRow("timeout negative") << QByteArray(R"({"TransferTimeout":-5})") << "http://localhost:3335" << 120000;
    QTest::newRow("timeout text") << QByteArray(R"({"TransferTimeout":"30"})") << "http://localhost:3335" << 120000;
}

void FiscalDriverTables::serviceAddressAndTimeout()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, url);
    QFETCH(int, timeout);
    FiscalOrvelPos driver;
    // The return value matters in the fallback rows too: a port given as text or an unusable
    // time-out must not make reading the section fail.
    QVERIFY(driver.readSettings(parseObject(settings)));
    QCOMPARE(driver.getServiceUrl().toString(), url);
    QCOMPARE(driver.getTransferTimeout(), timeout);
}

void FiscalDriverTables::emptySectionFailsReadably()
{
    // The capture is created ahead of the driver so that the message logged during init() falls
    // within it.
    LogCapture log;
    FiscalOrvelPos driver;
    QVERIFY(!driver.init(QJsonObject()));
    // The start-up stops with this text: the cashier must be told why.
    QVERIFY(!driver.errorString().isEmpty());
    QVERIFY(driver.errorString().contains(QStringLiteral("OrvelPK")));
    QCOMPARE(log.matching(QStringLiteral("Skip configuration")).size(), 1);
    // A driver that refused its configuration must be left without a service key.
    QVERIFY(driver.getServiceKey().isEmpty());
}

// A "Port" that is a number but no TCP port stops the configuration with a
// text that names it, before any request (it used to give an empty address).
void FiscalDriverTables::portOutOfRangeFailsReadably_data()
{
    QTest::addColumn<QByteArray>("port");
    // The rows sit on both sides of the range 1 to 65535, whose ends are accepted in
    // serviceAddressAndTimeout_data(). The value 10000000000 does not fit a 32-bit int, so a check
    // made after narrowing it could see another number, and 3335.5 lies within the range but is
    // not whole.
    QTest::newRow("zero") << QByteArray("0");
    QTest::newRow("negative") << QByteArray("-1");
    QTest::newRow("one too high") << QByteArray("65536");
    QTest::newRow("far too high") << QByteArray("70000");
    QTest::newRow("beyond an int") << QByteArray("10000000000");
    QTest::newRow("fraction") << QByteArray("3335.5");
}

void FiscalDriverTables::portOutOfRangeFailsReadably()
{
    QFETCH(QByteArray, port);
    // The port is pasted in without quotes so that it arrives as a JSON number. In quotes it would
    // be a string, which falls back to the default port and reports nothing.
    const QJsonObject settings = parseObject(R"({"Host":"127.0.0.1","Port":)" + port + "}");
    FiscalOrvelPos driver;
    QVERIFY(!driver.readSettings(settings));
    QVERIFY2(driver.errorString().contains(QStringLiteral("Неверный порт программной кассы")),
             qPrintable(driver.errorString()));
    // The message must repeat the port as it was written in the settings: 10000000000 with all its
    // digits, not in exponent form, and 3335.5 with its fraction.
    QVERIFY2(driver.errorString().contains(QString::fromLatin1(port)), qPrintable(driver.errorString()));
    QVERIFY(driver.errorString().contains(QStringLiteral("OrvelPK")));

    // The same settings now go through init() on a second driver. It has to stop with the very
    // text readSettings() gave, hold no service key, and never reach the step that logs "Try
    // callSDKinit".
    LogCapture log;
    FiscalOrvelPos started;
    QVERIFY(!started.init(settings));
    QCOMPARE(started.errorString(), driver.errorString());
    QVERIFY(started.getServiceKey().isEmpty());
    QVERIFY(log.matching(QStringLiteral("Try callSDKinit")).isEmpty());
}

// Operations: "s" switches to the next name, "=name" sets a name.
void FiscalDriverTables::paymOther_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("initialList");
    QTest::addColumn<QString>("initialName");
    QTest::addColumn<QStringList>("operations");
    // After each operation: "list=name".
    QTest::addColumn<QStringList>("expected");

    // With no names configured a switch changes nothing. Setting a name still works: "зарн" is put
    // into upper case and becomes the only entry.
    QTest::newRow("missing") << QByteArray(R"({"Pin":""})") << ""
                             << "" << QStringList{"s", "=зарн"} << QStringList{"=", "ЗАРН=ЗАРН"};
    // A switch moves the first name to the end and selects the new first one, and an empty part
    // takes its turn like a name. From A, "", B the selection goes to "", then B, then A again,
    // which restores the starting order.
    QTest::newRow("empty parts kept") << QByteArray(R"({"PaymOther":"A,,B"})") << "A||B"
                                      << "A" << QStringList{"s", "s", "s"} << QStringList{"|B|A=", "B|A|=B", "A||B=A"};
    // The name is put into upper case before it is looked up, so "x" finds "X". It is selected in
    // place: the list keeps its order, and the empty entry in front of it stays.
    QTest::newRow("known name, empty first") << QByteArray(R"({"PaymOther":",X"})") << "|X"
                                             << "" << QStringList{"=x"} << QStringList{"|X=X"};
    QTest::newRow("single name") << QByteArray(R"({"PaymOther":"Купон"})") << "Купон"
                                 << "Купон" << QStringList{"s"} << QStringList{"Купон=Купон"};
    // Configured names keep their case, and the lookup is exact. "чек" becomes "ЧЕК", which
    // differs from "Чек", so it goes in at the front as a third entry. The following switch moves
    // it to the end and selects "Нал".
    QTest::newRow("case kept, set inserts")
        << QByteArray(R"({"PaymOther":"Нал,Чек"})") << "Нал|Чек"
        << "Нал" << QStringList{"=чек", "s"} << QStringList{"ЧЕК|Нал|Чек=ЧЕК", "Нал|Чек|ЧЕК=Нал"};
    // Each set removes at most one empty entry behind the first position. A, "", B, "" becomes Z,
    // A, B, "" on the first "=z". The second finds Z already there, adds nothing, and still drops
    // the remaining empty entry.
    QTest::newRow("set drops one later empty") << QByteArray(R"({"PaymOther":"A,,B,"})") << "A||B|"
                                               << "A" << QStringList{"=z", "=z"} << QStringList{"Z|A|B|=Z", "Z|A|B=Z"};
    // A name already in the list is set where it stands; the next switch
    // goes on from it, not from the list's first name.
    QTest::newRow("switch after set of a later name")
        << QByteArray(R"({"PaymOther":"ИНОЕ,ЗАРН"})") << "ИНОЕ|ЗАРН"
        << "ИНОЕ" << QStringList{"=ЗАРН", "s", "s"}
        << QStringList{"ИНОЕ|ЗАРН=ЗАРН", "ИНОЕ|ЗАРН=ИНОЕ", "ЗАРН|ИНОЕ=ЗАРН"};
    // After a switch the list is turned so that the selected name stands first. With A, B, C and C
    // selected, the next name is A and the order stays A, B, C. With B selected the next is C,
    // which gives C, A, B. Moving just the first entry to the end would give B, C, A in both
    // cases.
    QTest::newRow("switch after set, three names")
        << QByteArray(R"({"PaymOther":"A,B,C"})") << "A|B|C"
        << "A" << QStringList{"=c", "s", "=b", "s"} << QStringList{"A|B|C=C", "A|B|C=A", "A|B|C=B", "C|A|B=C"};
}

void FiscalDriverTables::paymOther()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, initialList);
    QFETCH(QString, initialName);
    QFETCH(QStringList, operations);
    QFETCH(QStringList, expected);

    LogCapture log;
    FiscalOrvelPos driver;
    driver.readSettings(parseObject(settings));
    QCOMPARE(joined(driver.getPaymOtherList()), initialList);
    QCOMPARE(driver.paymOther, initialName);
    // The name is logged when there is one to use at the start. A list whose first part is empty
    // logs nothing, even if later parts hold names.
    QCOMPARE(log.matching(QStringLiteral("PK PaymOther is ")).size(), initialName.isEmpty() ? 0 : 1);

    ModuleFiscal& fiscal = driver; // the callers reach it through the interface
    for (int i = 0; i < operations.size(); ++i) {
        const QString op = operations.at(i);
        if (op == QLatin1String("s"))
            fiscal.switchPaymOther();
        else
            fiscal.setPaymOtherTo(op.mid(1));
        // List and selected name are compared together after each operation, since a set can
        // change the name and leave the list as it was.
        QCOMPARE(joined(driver.getPaymOtherList()) + QLatin1Char('=') + fiscal.paymOther, expected.at(i));
    }
}

void FiscalDriverTables::externalCheckParams_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("names");
    // Text of the current parameter after 0, 1, 2, ... switches.
    QTest::addColumn<QStringList>("texts");

    // The keys include an empty name, which sorts first and stands for no selection. Switching
    // walks the sorted names and wraps around through it: none, A, B, none, A.
    QTest::newRow("two, sorted by name") << QByteArray(R"({"ExternalCheckParams":{"B":"Текст B","A":"Текст A"}})")
                                         << QStringList{"", "A", "B"}
                                         << QStringList{"", "Текст A", "Текст B", "", "Текст A"};
    // A parameter whose value is not a string is kept under its name with an empty text. The key
    // list is what shows that it was accepted, as its texts look the same as no selection.
    QTest::newRow("value not a text") << QByteArray(R"({"ExternalCheckParams":{"A":5}})") << QStringList{"", "A"}
                                      << QStringList{"", "", ""};
    // With nothing usable configured even the empty entry is missing, so hasExternalCheckParams()
    // is false, and switching leaves the current text empty.
    QTest::newRow("missing") << QByteArray(R"({"Pin":"1"})") << QStringList{} << QStringList{"", ""};
    QTest::newRow("not an object") << QByteArray(R"({"ExternalCheckParams":["A"]})") << QStringList{}
                                   << QStringList{"", ""};
}

void FiscalDriverTables::externalCheckParams()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, names);
    QFETCH(QStringList, texts);

    LogCapture log;
    FiscalOrvelPos driver;
    driver.readSettings(parseObject(settings));
    QCOMPARE(driver.getExternalCheckParams().keys(), names);
    QCOMPARE(driver.hasExternalCheckParams(), !names.isEmpty());
    // The empty entry is not logged, hence one line fewer than there are names: three keys give
    // two lines. qMax keeps the expected count at 0 when there are no names, instead of -1.
    QCOMPARE(log.matching(QStringLiteral("Defined ExternalCheckParam: [")).size(), qMax(0, names.size() - 1));
    for (int i = 0; i < texts.size(); ++i) {
        if (i > 0)
            driver.switchExternalCheckParam();
        QCOMPARE(driver.getExternalCheckParam(), texts.at(i));
    }
}

// What check() puts into the check's own JSON before sending it. Without a
// service the request fails at once, after those keys are set.
void FiscalDriverTables::externalParamSentOnChecks_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("switches");
    QTest::addColumn<bool>("refund");
    // "-" when the key must be absent.
    QTest::addColumn<QString>("externalParam");
    QTest::addColumn<QString>("header");

    // B is written ahead of A on purpose: the switch counts in the rows below follow the sorted
    // order, so one switch selects A and two select B.
    const QByteArray two = R"({"ExternalCheckParamsPrint":true,"ExternalCheckParams":{"B":"Текст B","A":"Текст A"}})";
    // With no parameter selected but printing on, the header is sent as an empty text and is not
    // left out. That is why this row expects "" while the rows without a header expect "-".
    QTest::newRow("none selected") << two << 0 << false << "-"
                                   << "";
    QTest::newRow("first") << two << 1 << false << "A"
                           << "Текст A";
    QTest::newRow("second") << two << 2 << false << "B"
                            << "Текст B";
    QTest::newRow("wrapped") << two << 3 << false << "-"
                             << "";
    // A refund still carries the parameter's name, and the header is removed even though printing
    // is on.
    QTest::newRow("refund gets no header") << two << 1 << true << "A"
                                           << "-";
    QTest::newRow("print off") << QByteArray(R"({"ExternalCheckParams":{"A":"Текст A"}})") << 1 << false << "A"
                               << "-";
    // The name is trimmed just for sending. The text has to be looked up under the key as
    // configured, with its spaces, because "Акция" alone is not a key of the section.
    QTest::newRow("name trimmed, text of untrimmed name")
        << QByteArray(R"({"ExternalCheckParamsPrint":true,"ExternalCheckParams":{" Акция ":"Текст акции"}})") << 1
        << false << "Акция"
        << "Текст акции";
    // Switching with no parameters defined selects nothing, and the print setting alone does not
    // produce a header. Both keys left in the check must go.
    QTest::newRow("no parameters") << QByteArray(R"({"ExternalCheckParamsPrint":true})") << 1 << false << "-"
                                   << "-";
}

void FiscalDriverTables::externalParamSentOnChecks()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, switches);
    QFETCH(bool, refund);
    QFETCH(QString, externalParam);
    QFETCH(QString, header);

    // Only readSettings() is called here, not init(), so check() has no service to reach and has
    // to return false with the no-connection text. The rest of the test looks at what it left in
    // the check.
    FiscalOrvelPos driver;
    driver.readSettings(parseObject(settings));
    for (int i = 0; i < switches; ++i)
        driver.switchExternalCheckParam();

    // Keys left from an earlier attempt or from a refunded check go first.
    Orvel::Check check(parseObject(R"({"ExternalParam":"old","Header":"old header"})"));
    check.Refund = refund;
    QVERIFY(!driver.check(check));
    QCOMPARE(driver.errorString(), QStringLiteral("Нет связи с программной кассой"));

    const QJsonObject json = check.toJson(false);
    if (externalParam == QLatin1String("-"))
        QVERIFY(!json.contains("ExternalParam"));
    else
        QCOMPARE(json.value("ExternalParam").toString(QStringLiteral("<none>")), externalParam);
    if (header == QLatin1String("-"))
        QVERIFY(!json.contains("Header"));
    else
        QCOMPARE(json.value("Header").toString(QStringLiteral("<none>")), header);
    // A failed check gets no registration data.
    QCOMPARE(check.StatusFlag, 0);
    QVERIFY(check.Number.isEmpty());
}

void FiscalDriverTables::amountFormat_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    // The number is padded on the left to eight characters with two decimals, the minus sign
    // included, so that report columns line up. A longer number is not cut: 123456.78 takes nine
    // characters and pushes the column out by one.
    QTest::newRow("zero") << 0.0 << "<b>    0.00</b>";
    QTest::newRow("one decimal") << 1234.5 << "<b> 1234.50</b>";
    QTest::newRow("six digits") << 123456.78 << "<b>123456.78</b>";
    QTest::newRow("negative") << -5.0 << "<b>   -5.00</b>";
}

void FiscalDriverTables::amountFormat()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(FiscalOrvelPos::formatAmountBold(amount), text);
}

void FiscalDriverTables::closedShiftText()
{
    FiscalOrvelPos driver;
    driver.readSettings(parseObject(R"({"Pin":"1"})"));
    // The reply holds two keys that differ in one letter's case. The closed report must take
    // SaleCashLessSum, 234.5, and the 999 under SaleCashlessSum would show up if the wrong one
    // were read. The counts run from 1 to 7 without repeats, so swapped lines are noticed as well.
    // A document number of 0 is printed as "нет".
    const QJsonObject reply = parseObject(R"({
        "Status":0, "Number":12, "FirstSaleNumber":0, "LastSaleNumber":12,
        "CancelCount":1, "CancelSum":3.5, "CorrectionCount":2, "CorrectionSum":4,
        "DepositCount":3, "DepositSum":100, "WithdrawCount":4, "WithdrawSum":20.25,
        "RollbackCount":5, "RollbackSum":7.1, "MoneyBackCount":6, "MoneyBackSum":8,
        "SaleCount":7, "SaleSum":1234.5, "SaleCashSum":1000, "SaleCashLessSum":234.5,
        "SaleCashlessSum":999, "CashIn":123456.78})");
    const QString expected = QStringLiteral("<pre>СМЕНА ЗАКРЫТА<br><br>"
                                            "Первый/последний платежные документы: нет / 12<br><br>"
                                            "Всего отменен               1 раз на сумму <b>    3.50</b><br><br>"
                                            "Всего коррекций             2 раз на сумму <b>    4.00</b><br><br>"
                                            "Служебных внесений наличных 3 раз на сумму <b>  100.00</b><br><br>"
                                            "Служебных изъятий наличных  4 раз на сумму <b>   20.25</b><br><br>"
                                            "Всего аннулирований         5 раз на сумму <b>    7.10</b><br><br>"
                                            "Всего возвратов             6 раз на сумму <b>    8.00</b><br><br>"
                                            "Всего продаж                7 раз на сумму <b> 1234.50</b><br><br>"
                                            "                                 наличными <b> 1000.00</b><br><br>"
                                            "                              безналичными <b>  234.50</b><br><br>"
                                            "Наличных в кассе                           <b>123456.78</b></pre>");
    QCOMPARE(driver.closedShiftText(reply), expected);
}

void FiscalDriverTables::currentShiftText()
{
    FiscalOrvelPos driver;
    driver.readSettings(parseObject(R"({"Currency":"BYN"})"));
    // Several values are here to be ignored. The counters come from the first element of
    // CurrCounters, so neither the 99s at the top level nor the 77 in the second element may
    // appear. The cash is the entry for the configured currency, 250.5 for BYN. The cashless key
    // is the other spelling from the closed report: SaleCashlessSum gives 30, and 999 must not be
    // printed.
    const QJsonObject reply = parseObject(R"({
        "Status":0, "ShiftOpened":true, "DocNumber":"15", "FirstSaleNumber":3, "LastSaleNumber":0,
        "LastRollbackDocNumber":9, "CashInAll":{"BYN":250.5,"USD":10},
        "SaleCount":99, "DepositCount":99,
        "CurrCounters":[{
            "DepositCount":1, "DepositSum":50, "WithdrawCount":2, "WithdrawSum":10,
            "IssuingCashCount":3, "IssuingCashSum":30, "CancelCount":4, "CancelSum":4.4,
            "CorrectionCount":5, "CorrectionSum":5.5, "RollbackCount":6, "RollbackSum":6.6,
            "MoneyBackCount":7, "MoneyBackSum":7.7, "DiscountSum":1.25,
            "MarkUKZSaleCount":8, "MarkUKZSaleSum":80, "MarkSISaleCount":9, "MarkSISaleSum":90,
            "MarkSIMoneyBackCount":10, "MarkUKZMoneyBackCount":11,
            "MarkSIRollbackCount":12, "MarkUKZRollbackCount":13,
            "SaleCount":14, "SaleSum":140, "SaleCashSum":100, "SaleCashlessSum":30,
            "SaleCashLessSum":999, "SaleOtherSum":10}, {"SaleCount":77}]})");
    // Without a successful X report the opening date is still empty.
    const QString expected = QStringLiteral("<pre>Смена #15 открыта <br><br>"
                                            "Первый/последний платежные документы: 3 / нет<br>"
                                            "Последний аннулированный документ: 9<br><br>"
                                            "Наличных в кассе <b>  250.50</b><br><br>"
                                            "Внесений наличных 1 раз на сумму <b>   50.00</b><br>"
                                            "Изъятий наличных  2 раз на сумму <b>   10.00</b><br>"
                                            "Выдач наличных    3 раз на сумму <b>   30.00</b><br><br>"
                                            "Всего отмен                 4 раз на сумму <b>    4.40</b><br>"
                                            "Всего коррекций             5 раз на сумму <b>    5.50</b><br>"
                                            "Всего аннулирований         6 раз на сумму <b>    6.60</b><br>"
                                            "Всего возвратов             7 раз на сумму <b>    7.70</b><br>"
                                            "Суммарная скидка                  на сумму <b>    1.25</b><br><br>"
                                            "Реализация товаров с УКЗ    8 раз на сумму <b>   80.00</b><br>"
                                            "Реализация товаров с СИ     9 раз на сумму <b>   90.00</b><br>"
                                            "Количество возвратов СИ/УКЗ 10 / 11<br>"
                                            "Количество аннулиров.СИ/УКЗ 12 / 13<br><br>"
                                            "Всего продаж                14 раз на сумму <b>  140.00</b><br>"
                                            "                                 наличными <b>  100.00</b><br>"
                                            "                              безналичными <b>   30.00</b><br>"
                                            "                           иными способами <b>   10.00</b><br></pre>");
    QCOMPARE(driver.currentShiftText(reply), expected);
}

void FiscalDriverTables::currentShiftTextVariants_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // A reply with almost nothing in it still gives a full report: missing sums and counts print
    // as zero and missing document numbers as "нет". The line for the last cancelled document is
    // left out altogether.
    QTest::newRow("closed, no counters") << QByteArray(R"({"Pin":"1"})")
                                         << QByteArray(R"({"ShiftOpened":false,"DocNumber":"3"})")
                                         << QStringList{"<pre>СМЕНА ЗАКРЫТА<br><br>",
                                                        "Первый/последний платежные документы: нет / нет<br>",
                                                        "Наличных в кассе <b>    0.00</b>",
                                                        "Всего продаж                0 раз на сумму <b>    0.00</b>"}
                                         << QStringList{"Последний аннулированный документ", "Смена #"};
    // DocNumber is read as a string only. The numeric 15 is not converted and leaves the place
    // after "#" blank.
    QTest::newRow("shift number not a text")
        << QByteArray(R"({"Pin":"1"})") << QByteArray(R"({"ShiftOpened":true,"DocNumber":15})")
        << QStringList{"<pre>Смена # открыта <br><br>"} << QStringList{"15"};
    QTest::newRow("no last rollback") << QByteArray(R"({"Pin":"1"})") << QByteArray(R"({"LastRollbackDocNumber":0})")
                                      << QStringList{} << QStringList{"Последний аннулированный документ"};
    QTest::newRow("other currency") << QByteArray(R"({"Currency":"USD"})")
                                    << QByteArray(R"({"CashInAll":{"BYN":250.5,"USD":10}})")
                                    << QStringList{"Наличных в кассе <b>   10.00</b><br><br>"} << QStringList{"250.50"};
    // A currency absent from CashInAll counts as 0.00. The amount held in another currency must
    // not be shown in its place.
    QTest::newRow("currency not held") << QByteArray(R"({"Currency":"EUR"})")
                                       << QByteArray(R"({"CashInAll":{"BYN":250.5}})")
                                       << QStringList{"Наличных в кассе <b>    0.00</b><br><br>"}
                                       << QStringList{"250.50"};
    QTest::newRow("service text is escaped, never markup")
        << QByteArray(R"({"Pin":"1"})") << QByteArray(R"({"ShiftOpened":true,"DocNumber":"<i>7</i>"})")
        << QStringList{"Смена #&lt;i&gt;7&lt;/i&gt; открыта"} << QStringList{"<i>7</i>"};
    // With CurrCounters of the wrong type there is no fallback: neither the 5 inside the object
    // nor the 6 at the top level is used, and the count prints as 0.
    QTest::newRow("counters not an array")
        << QByteArray(R"({"Pin":"1"})") << QByteArray(R"({"CurrCounters":{"SaleCount":5},"SaleCount":6})")
        << QStringList{"Всего продаж                0 раз"} << QStringList{"5 раз", "6 раз"};
}

void FiscalDriverTables::currentShiftTextVariants()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    FiscalOrvelPos driver;
    driver.readSettings(parseObject(settings));
    const QString text = driver.currentShiftText(parseObject(reply));
    // Parts are matched exactly, with their markup and padding, so a changed column width fails
    // here too.
    for (const QString& part : present)
        QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" missing in ") + text));
    for (const QString& part : absent)
        QVERIFY2(!text.contains(part), qPrintable(part + QStringLiteral(" found in ") + text));
}

void FiscalDriverTables::httpResponses_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("closed");
    // "complete", "more" or "malformed".
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");

    // The body is 12 bytes long, as the header says, so the reply is complete while the connection
    // is still open.
    QTest::newRow("content length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n{\"Status\":0}")
                                    << false << "complete" << 200 << QByteArray("{\"Status\":0}");
    // The header promises 20 bytes and 5 have arrived, which means waiting for more and is no
    // error.
    QTest::newRow("length, body incomplete")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n{\"Sta") << false << "more" << 0 << QByteArray();
    // The header name is matched without regard to case, and the body ends after the declared 2
    // bytes whatever follows.
    QTest::newRow("length, extra bytes ignored") << QByteArray("HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\n{}garbage")
                                                 << false << "complete" << 200 << QByteArray("{}");
    QTest::newRow("head incomplete") << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << false << "more" << 0
                                     << QByteArray();
    // The first chunk brings 4 bytes and the second 8, joined into {"Status":7}. The text after
    // the semicolon in a chunk's size line is skipped, and the chunk of size 0 ends the body.
    // Status 500 is a complete response like any other: the parser reports the code and does not
    // judge it.
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 500 Internal\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "4\r\n{\"St\r\n8;x=1\r\natus\":7}\r\n0\r\n\r\n")
                             << false << "complete" << 500 << QByteArray("{\"Status\":7}");
    // Closing the connection does not complete a chunked body. Without the final chunk of size 0
    // the response stays unfinished, so a reply cut short is not taken for a whole one.
    QTest::newRow("chunked, unfinished") << QByteArray(
                                                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n{\"St")
                                         << true << "more" << 0 << QByteArray();
    QTest::newRow("chunked, bad size") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
                                       << false << "malformed" << 0 << QByteArray();
    // A 1xx response has no body, and the real one follows it on the same connection. The parser
    // has to step over it and report the 200.
    QTest::newRow("interim response first")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}") << false
        << "complete" << 200 << QByteArray("{}");
    // With neither a length nor chunks, the end of the connection is the only mark of the body's
    // end. The same bytes are therefore unfinished while it is open and complete once it has
    // closed.
    QTest::newRow("no length, open") << QByteArray("HTTP/1.0 200 OK\r\n\r\n{}") << false << "more" << 0 << QByteArray();
    QTest::newRow("no length, closed") << QByteArray("HTTP/1.0 200 OK\r\n\r\n{}") << true << "complete" << 200
                                       << QByteArray("{}");
    QTest::newRow("not http") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << false << "malformed" << 0 << QByteArray();
    QTest::newRow("negative length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n") << false
                                     << "malformed" << 0 << QByteArray();
}

void FiscalDriverTables::httpResponses()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, closed);
    QFETCH(QString, outcome);
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);

    FiscalOrvelPosHttp::Reply reply;
    bool malformed = false;
    const bool complete = FiscalOrvelPosHttp::parseResponse(data, closed, &reply, &malformed);
    // A false return covers two cases, and the malformed flag tells them apart: either more data
    // is needed or the response can never become valid.
    QCOMPARE(complete    ? QStringLiteral("complete")
             : malformed ? QStringLiteral("malformed")
                         : QStringLiteral("more"),
             outcome);
    // The status 0 and the empty body in the rows for unfinished and malformed data are fillers
    // and are not compared.
    if (complete) {
        QCOMPARE(reply.httpStatus, httpStatus);
        QCOMPARE(reply.body, body);
    }
}

// This main function creates a QCoreApplication, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(FiscalDriverTables)
#include "tst_fiscal_driver_tables.moc"
