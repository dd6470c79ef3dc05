// The bank terminal module against the ebridge-emulator stand-in library:
// the exact request of every operation as the library received it (its
// journal), the replies turned into results and signals, the library loaded
// and unloaded around each operation, and the GUI staying alive meanwhile.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCodec>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include "EmulatorClients.h"
#include "LibraryStandIn.h"
#include "LogCapture.h"
#include "ModuleScaner.h"
#include "PosTerminalEBridge.h"
#include "TestSupport.h"

#ifndef EBRIDGE_EMULATOR_PATH
#error "EBRIDGE_EMULATOR_PATH must name the stand-in library"
#endif

namespace {

const QString LibPath = QStringLiteral(EBRIDGE_EMULATOR_PATH);
// The same stand-in without the CheckStatus export.
const QString NoCheckStatusLibPath = QStringLiteral(EBRIDGE_EMULATOR_NOCHECKSTATUS_PATH);

// Every signal of the module as a line of text, in order.
class Recorder : public QObject
{
public:
    // Sees only what is emitted after construction. makeModule() therefore attaches it after
    // init() has succeeded, and the list holds nothing from configuration.
    explicit Recorder(PosTerminalEBridge* module)
    {
        // The prefix names the signal, so a single list also proves the order between different
        // signals: a declined sale with a receipt must give "tooltip:", "print:" and then
        // "error:".
        connect(module, &PosTerminalEBridge::sgnShowError, this, [this](const QString& t) { events << "error:" + t; });
        // Title and body are joined with "|", so a report without a title still shows its bar:
        // "report:|Выполнено успешно".
        connect(module, &PosTerminalEBridge::sgnShowReport, this,
                [this](const QString& title, const QString& t) { events << "report:" + title + "|" + t; });
        connect(module, &PosTerminalEBridge::sgnShowTooltip, this,
                [this](const QString& t) { events << "tooltip:" + t; });
        connect(module, &PosTerminalEBridge::sgnPrintBankCheck, this,
                [this](const QString& t) { events << "print:" + t; });
        connect(module, &PosTerminalEBridge::sgnShowMessage, this,
                [this](const QString& t) { events << "message:" + t; });
    }
    // Grows in order of emission and is never cleared here; a test that needs an empty list gets a
    // new Recorder from makeModule().
    QStringList events;
};

// The scanner's side of the busy question.
class BusyAsker : public ModuleScaner
{
    Q_OBJECT
    Q_INTERFACES(Module)

public:
    QString getPluginName() override { return QStringLiteral("plgScaner"); }
};

// A receiver with the fiscal model's printing slot, connected by signature.
class Printer : public QObject
{
    Q_OBJECT

public slots:
    // Takes the text by value and returns bool, yet still fits the signal: a string-based
    // connection compares the parameter types, not the return type.
    bool printText(QString text)
    {
        texts << text;
        return true;
    }

public:
    QStringList texts;
};

} // namespace

class PosTerminalTests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void frameworkNames();
    void windows1251IsAvailable();
    void configuration_data();
    void configuration();
    void relativeLibraryPathIsTakenFromProgramFolder();
    void requests_data();
    void requests();
    void replies_data();
    void replies();
    void noReplyKeepsThePreviousValues();
    void sumThatCannotBeSentIsRefused_data();
    void sumThatCannotBeSentIsRefused();
    void libraryLoadedOnlyForEachOperation();
    void unusableLibrary_data();
    void unusableLibrary();
    void guiStaysAliveAndScansAreDropped();
    void secondOperationIsRefused();
    void secondOperationWhileTheReceiptPrintsIsRefused();
    void logLines();

private:
    // QVERIFY returns from this helper only. A failure is recorded for the running test, but the
    // calling test goes on with its next statement.
    void setControl(const QJsonObject& control) { QVERIFY(standIn->setControl(control)); }
    // Pass an event name such as "request" to count one kind of line. Tests pass a null QString
    // when they check the whole sequence of events or that nothing was journalled.
    QList<QJsonObject> journal(const QString& event) const { return standIn->journal(event); }
    void makeModule(bool print, bool report);
    void run(const QString& operation, double sum, const QString& code);

    std::unique_ptr<TestSupport::LibraryStandIn> standIn;
    std::unique_ptr<PosTerminalEBridge> module;
    std::unique_ptr<Recorder> recorder;
};

void PosTerminalTests::initTestCase()
{
    TestSupport::resetHome();
    standIn = std::make_unique<TestSupport::LibraryStandIn>("EBRIDGE_EMULATOR", QStringLiteral("ebridge"));
}

// QtTest calls this before every test function and again before every data row. Checks such as
// "exactly one request" rely on the emptied journal, and any control left by the previous row
// would change the next reply.
void PosTerminalTests::init()
{
    setControl({});
    standIn->forgetJournal();
    makeModule(false, false);
}

// Tests that need printing or reports call this again, which replaces the module that init() made
// with both switched off. The recorder is dropped before its module and made anew afterwards, so
// events of an earlier module cannot mix in.
void PosTerminalTests::makeModule(bool print, bool report)
{
    recorder.reset();
    // The new module is constructed before the assignment destroys the old one, so two of them
    // exist for a moment.
    module = std::make_unique<PosTerminalEBridge>();
    QVERIFY(module->init({{"EBridgeLib", LibPath}, {"Print", print}, {"ShowReport", report}}));
    recorder = std::make_unique<Recorder>(module.get());
}

// Lets data rows name an operation as text. The call is synchronous: when run() returns, the
// operation has finished or been refused, and results can be read at once.
void PosTerminalTests::run(const QString& operation, double sum, const QString& code)
{
    // The lambdas give all operations one signature; those without a sum or code ignore the
    // argument. printCopy takes its receipt number through the sum column, so 7.0 becomes 7.
    static const QHash<QString, std::function<void(PosTerminalEBridge&, double, const QString&)>> calls{
        {"closeBankDay", [](PosTerminalEBridge& m, double, const QString&) { m.closeBankDay(); }},
        {"syncTerminal", [](PosTerminalEBridge& m, double, const QString&) { m.syncTerminal(); }},
        {"sale", [](PosTerminalEBridge& m, double s, const QString&) { m.sale(s); }},
        {"refund", [](PosTerminalEBridge& m, double s, const QString&) { m.refund(s); }},
        {"balance", [](PosTerminalEBridge& m, double, const QString&) { m.balance(); }},
        {"dayReport", [](PosTerminalEBridge& m, double, const QString&) { m.dayReport(); }},
        {"dayReportDetail", [](PosTerminalEBridge& m, double, const QString&) { m.dayReportDetail(); }},
        {"reverseLast", [](PosTerminalEBridge& m, double, const QString&) { m.reverseLast(); }},
        {"issuingCash", [](PosTerminalEBridge& m, double s, const QString&) { m.issuingCash(s); }},
        {"rollback", [](PosTerminalEBridge& m, double s, const QString& c) { m.rollback(s, c); }},
        {"printCopy", [](PosTerminalEBridge& m, double s, const QString&) { m.printCopy(int(s)); }},
    };
    // Without this check a misspelt name would fetch an empty std::function from value(), and
    // calling that throws instead of failing the row with the name shown.
    QVERIFY2(calls.contains(operation), qPrintable(operation));
    calls.value(operation)(*module, sum, code);
}

void PosTerminalTests::frameworkNames()
{
    QObject* object = module.get();
    // inherits() compares class names in the meta-object chain, so this holds only while
    // ModulePosTerminal takes part in that chain under this very name.
    QVERIFY(object->inherits("ModulePosTerminal"));
    // qobject_cast finds the interface through the module's meta-object, while static_cast gives
    // the address the compiler knows. They must agree, or code that holds only a QObject could not
    // reach the Module part.
    QCOMPARE(qobject_cast<Module*>(object), static_cast<Module*>(module.get()));
    QCOMPARE(module->getPluginName(), QString("plgPosTerminal"));
    QVERIFY(!module->isSoftwareModule());
    // The receipt reaches the fiscal model's printing slot through the
    // interface's virtual signal, connected by signature as the controller does.
    Printer printer;
    // String-based connections are resolved at run time. A renamed signal or a changed parameter
    // type would still compile, and just the returned connection would be invalid, hence the
    // check.
    QVERIFY(connect(object, SIGNAL(sgnPrintBankCheck(QString)), &printer, SLOT(printText(QString))));
    ModulePosTerminal* terminal = module.get();
    terminal->sgnPrintBankCheck("receipt");
    QCOMPARE(printer.texts, QStringList{"receipt"});
    // A fresh module: nothing run yet, code 0.
    PosTerminalEBridge fresh;
    QCOMPARE(fresh.getResultCode(), 0);
    QVERIFY(!fresh.getResult());
    QVERIFY(!fresh.isInitialized());
    QVERIFY(!fresh.sltInProgress());
}

void PosTerminalTests::windows1251IsAvailable()
{
    QTextCodec* codec = QTextCodec::codecForName("Windows-1251");
    QVERIFY(codec);
    // The digit 1 is written as \x31 because a hexadecimal escape swallows all hex digits that
    // follow it: "\xB91" would be read as a single escape.
    QCOMPARE(codec->fromUnicode(QString("Чек №1 Ёё")), QByteArray("\xD7\xE5\xEA \xB9\x31 \xA8\xB8"));
}

void PosTerminalTests::configuration_data()
{
    QTest::addColumn<QJsonObject>("section");
    QTest::addColumn<bool>("ok");
    // Kept apart from "ok" because an empty section is accepted without making the module usable:
    // init() returns true while isInitialized() stays false.
    QTest::addColumn<bool>("initialized");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("empty") << QJsonObject() << true << false << QString() << "Skip configuration";
    // The path is missing here, so both the error and the log text end in a space with nothing
    // after it.
    QTest::newRow("no path") << QJsonObject{{"Print", true}} << false << false
                             << "Неверная конфигурация пути библиотеки eBridge: "
                             << "Wrong eBridge lib configuration ";
    QTest::newRow("no such file") << QJsonObject{{"EBridgeLib", "/nonexistent/eBridge.so"}} << false << false
                                  << "Неверная конфигурация пути библиотеки eBridge: /nonexistent/eBridge.so"
                                  << "Wrong eBridge lib configuration /nonexistent/eBridge.so";
    // ShowReport is left out of the section and must be logged as 0, which fixes its default as
    // off.
    QTest::newRow("print, no report") << QJsonObject{{"EBridgeLib", LibPath}, {"Print", true}} << true << true
                                      << QString()
                                      << "Path of EBridgeLib:[" + LibPath +
                                             "],  Print on cashdesk printer:[1]  ShowReport:[0]";
}

void PosTerminalTests::configuration()
{
    QFETCH(QJsonObject, section);
    QFETCH(bool, ok);
    QFETCH(bool, initialized);
    QFETCH(QString, error);
    QFETCH(QString, logLine);
    // Must exist before init() runs, since the line looked for is logged during that call.
    LogCapture log;
    PosTerminalEBridge terminal;
    QCOMPARE(terminal.init(section), ok);
    QCOMPARE(terminal.isInitialized(), initialized);
    QCOMPARE(terminal.errorString(), error);
    QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));
}

// A relative path is resolved against the program's folder, whatever the current folder is. The
// first module gets a bare name that exists only in the current folder and must fail; the second
// gets a path relative to the program and must load.
void PosTerminalTests::relativeLibraryPathIsTakenFromProgramFolder()
{
    // A copy of the library in the current folder is not the one configured.
    QTemporaryDir work;
    const QString name = QFileInfo(LibPath).fileName();
    // This copy makes the first case meaningful: if the current folder were consulted, init()
    // would find the file and succeed. The program's own folder must hold no library of that name.
    QVERIFY(QFile::copy(LibPath, work.filePath(name)));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    PosTerminalEBridge fromCurrent;
    const bool loadedFromCurrent = fromCurrent.init({{"EBridgeLib", name}});
    PosTerminalEBridge fromProgram;
    const QString relative = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(LibPath);
    const bool loadedFromProgram = fromProgram.init({{"EBridgeLib", relative}});
    if (loadedFromProgram)
        fromProgram.balance(); // loads it by that path
    // Restored before any result is checked, because a failing QVERIFY or QCOMPARE returns at once
    // and later tests would then run inside a temporary folder.
    QDir::setCurrent(previous);
    QVERIFY(!loadedFromCurrent);
    // The error names the absolute, cleaned path, so the message shows where the module really
    // looked.
    QCOMPARE(fromCurrent.errorString(),
             "Неверная конфигурация пути библиотеки eBridge: " +
                 QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(name)));
    QVERIFY2(loadedFromProgram, qPrintable(fromProgram.errorString()));
    QVERIFY(fromProgram.getResult());
}

void PosTerminalTests::requests_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<double>("sum");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("request");
    // Requests are compared character by character, including the blank before OperationType and
    // each line break. A change of layout in the module needs the same change here.
    const QString head = "<OperationDataRq>\n <OperationType>%1</OperationType>\n";
    const QString tail = "</OperationDataRq>\n";
    const QString money = "<Currency>BYN</Currency>\n<Amount>%1</Amount>\n";
    QTest::newRow("closeBankDay") << "closeBankDay" << 0.0 << QString() << head.arg("CloseDay") + tail;
    QTest::newRow("syncTerminal") << "syncTerminal" << 0.0 << QString() << head.arg("Sync") + tail;
    QTest::newRow("sale 12.34") << "sale" << 12.34 << QString() << head.arg("Sale") + money.arg(1234) + tail;
    QTest::newRow("sale 12.345") << "sale" << 12.345 << QString() << head.arg("Sale") + money.arg(1234) + tail;
    QTest::newRow("sale 0") << "sale" << 0.0 << QString() << head.arg("Sale") + money.arg(0) + tail;
    // A negative sum leaves out both Currency and Amount, whereas a zero sum in the row above
    // sends them with an Amount of 0.
    QTest::newRow("sale negative") << "sale" << -5.0 << QString() << head.arg("Sale") + tail;
    // refund() takes no code, so the expected OriginalCode is a constant. The sum 10.5 goes out as
    // 1050 minor units.
    QTest::newRow("refund 10.5") << "refund" << 10.5 << QString()
                                 << head.arg("Return") + money.arg(1050) +
                                        "<OriginalCode>000000000000</OriginalCode>\n" + tail;
    QTest::newRow("balance") << "balance" << 0.0 << QString() << head.arg("Balance") + tail;
    QTest::newRow("dayReport") << "dayReport" << 0.0 << QString() << head.arg("DayReport") + tail;
    // Uses the same operation type as dayReport; the extra DetailReport element alone tells the
    // two requests apart.
    QTest::newRow("dayReportDetail") << "dayReportDetail" << 0.0 << QString()
                                     << head.arg("DayReport") + "<DetailReport>ChequeFull</DetailReport>\n" + tail;
    QTest::newRow("reverseLast") << "reverseLast" << 0.0 << QString() << head.arg("ReverseLast") + tail;
    QTest::newRow("issuingCash 50") << "issuingCash" << 50.0 << QString() << head.arg("Cash") + money.arg(5000) + tail;
    // The sum of 25.0 is passed in but must not appear in the request: a rollback is identified by
    // its code alone.
    QTest::newRow("rollback") << "rollback" << 25.0 << "123456"
                              << head.arg("Reversal") + "<OriginalCode>123456</OriginalCode>\n" + tail;
    // The code must stay text inside its one element. Each "<", ">" and "&" is escaped, so the
    // embedded Amount of 99900 never becomes an element of the request, and "&2" is sent as
    // "&amp;2".
    QTest::newRow("rollback, stored code with markup")
        << "rollback" << 25.0 << "1</OriginalCode><Amount>99900</Amount><OriginalCode>&2"
        << head.arg("Reversal") +
               "<OriginalCode>1&lt;/OriginalCode&gt;&lt;Amount&gt;99900&lt;/Amount&gt;&lt;OriginalCode&gt;&amp;2"
               "</OriginalCode>\n" +
               tail;
    QTest::newRow("printCopy 7") << "printCopy" << 7.0 << QString()
                                 << head.arg("CopyReceipt") + "<OriginalCode>7</OriginalCode>\n" + tail;
}

void PosTerminalTests::requests()
{
    QFETCH(QString, operation);
    QFETCH(double, sum);
    QFETCH(QString, code);
    QFETCH(QString, request);
    run(operation, sum, code);
    const QList<QJsonObject> received = journal("request");
    // Besides proving that one call sends one request, this keeps the indexing below within the
    // list.
    QCOMPARE(received.size(), 1);
    QCOMPARE(received[0].value("Function").toString(), QString("PerformCardOperation"));
    QCOMPARE(received[0].value("Request").toString(), request);
    QVERIFY(module->getResult());
}

void PosTerminalTests::replies_data()
{
    QTest::addColumn<QJsonObject>("control");
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("report");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("events");

    // Holds line breaks, №, Ё and markup characters on purpose: the text has to come through the
    // library's encoding and the XML unchanged.
    const QString cheque = "ОПЛАТА №17\nСУММА: 12.34 BYN\nЁё <ok> & done";
    // A null value marks something the reply goes without, as the rows "no receipt" and "code
    // missing" use it. This base therefore has no result text, and the module must supply its own.
    const QJsonObject approved{{"ResultCode", 0},
                               {"ResultText", QJsonValue::Null},
                               {"ChequeText", cheque},
                               {"RRN", "612345678901"},
                               {"OriginalCode", "A1B2C3"}};
    // Takes the base by value, so each row changes its own copy; insert() replaces a key that is
    // already there.
    auto with = [](QJsonObject base, const QJsonObject& changes) {
        for (auto it = changes.begin(); it != changes.end(); ++it)
            base.insert(it.key(), it.value());
        return base;
    };
    const QString ok = "Выполнено успешно";

    // The tooltip belongs to printing and comes before the receipt. Without a result text it shows
    // the module's own success text.
    QTest::newRow("0, receipt, print") << approved << true << false << true << 0
                                       << QStringList{"tooltip:" + ok, "print:" + cheque};
    QTest::newRow("0, receipt, print and report")
        << approved << true << true << true << 0
        << QStringList{"tooltip:" + ok, "print:" + cheque, "report:" + ok + "|" + cheque};
    QTest::newRow("0, text, receipt, report") << with(approved, {{"ResultText", "Одобрено"}}) << false << true << true
                                              << 0 << QStringList{"report:Одобрено|" + cheque};
    QTest::newRow("0, receipt, both off") << approved << false << false << true << 0 << QStringList();
    // Without a receipt nothing is printed even with Print on, and the report shows the success
    // text as its body under an empty title.
    QTest::newRow("0, no receipt") << with(approved, {{"ChequeText", QJsonValue::Null}}) << true << true << true << 0
                                   << QStringList{"report:|" + ok};
    // A decline is a valid reply: getResult() is true and the refusal shows only in the code, here
    // 5. Callers have to look at both.
    QTest::newRow("5, no text, no receipt") << with(approved, {{"ResultCode", 5}, {"ChequeText", QJsonValue::Null}})
                                            << true << true << true << 5 << QStringList{"error:Выполнено с ошибкой 5"};
    // The receipt of a declined operation is printed too, before the error is shown. The code
    // comes as a JSON string here and must still be read as 5.
    QTest::newRow("5 as text, declined with a receipt, print")
        << with(approved, {{"ResultCode", "5"}, {"ResultText", "Отказано"}}) << true << false << true << 5
        << QStringList{"tooltip:Отказано", "print:" + cheque, "error:Отказано"};
    QTest::newRow("5, declined with a receipt, both off") << with(approved, {{"ResultCode", 5}}) << false << false
                                                          << true << 5 << QStringList{"error:Выполнено с ошибкой 5"};
    // A negative code makes the reply invalid: the result is false and the code becomes -1, not
    // -3. The receipt is then neither printed nor reported, but the reply's text still serves as
    // the error.
    QTest::newRow("-3 with a text") << with(approved, {{"ResultCode", -3}, {"ResultText", "Нет связи с банком"}})
                                    << true << true << false << -1 << QStringList{"error:Нет связи с банком"};
    QTest::newRow("-3 without a text") << with(approved, {{"ResultCode", -3}}) << true << true << false << -1
                                       << QStringList{"error:Ошибка исполнения - неверный ответ терминала"};
    QTest::newRow("abc") << with(approved, {{"ResultCode", "abc"}, {"ResultText", "Сбой"}}) << true << true << false
                         << -1 << QStringList{"error:Сбой"};
    QTest::newRow("code missing") << with(approved, {{"ResultCode", QJsonValue::Null}}) << true << true << false << -1
                                  << QStringList{"error:Ошибка исполнения - неверный ответ терминала"};
    QTest::newRow("not XML") << QJsonObject{{"Raw", "ResultCode=0"}} << true << true << false << -1
                             << QStringList{"error:Ошибка исполнения - неверный ответ терминала"};
    QTest::newRow("empty reply") << QJsonObject{{"Raw", ""}} << true << true << false << -1
                                 << QStringList{"error:Ошибка исполнения - неверный ответ терминала"};
    // Nothing is parsed here, so the code stays at the 0 of a new module, while an unreadable
    // reply sets -1. Only getResult() tells this 0 from a success.
    QTest::newRow("no reply") << QJsonObject{{"NoReply", true}} << true << true << false << 0
                              << QStringList{"error:Ошибка исполнения - отсутствует ответ"};
}

void PosTerminalTests::replies()
{
    QFETCH(QJsonObject, control);
    QFETCH(bool, print);
    QFETCH(bool, report);
    QFETCH(bool, result);
    QFETCH(int, code);
    QFETCH(QStringList, events);
    makeModule(print, report);
    setControl(control);
    module->sale(12.34);
    QCOMPARE(recorder->events, events);
    QCOMPARE(module->getResult(), result);
    QCOMPARE(module->getResultCode(), code);
    // Raw and NoReply rows have no such values to compare. In the other rows they must match even
    // when the code is invalid, so a bad code does not stop the rest of the reply from being read.
    if (!control.contains("Raw") && !control.contains("NoReply")) {
        QCOMPARE(module->getRRN(), control.value("RRN").toString());
        QCOMPARE(module->getOriginalCode(), control.value("OriginalCode").toString());
    }
}

// After a missing reply the RRN and original code still belong to the earlier sale, so they say
// nothing about the last operation unless getResult() is true.
void PosTerminalTests::noReplyKeepsThePreviousValues()
{
    setControl({{"ResultCode", 0}, {"RRN", "111"}, {"OriginalCode", "C1"}});
    module->sale(1);
    QVERIFY(module->getResult());
    setControl({{"NoReply", true}});
    module->sale(2);
    QVERIFY(!module->getResult());
    QCOMPARE(module->getRRN(), QString("111"));
    QCOMPARE(module->getOriginalCode(), QString("C1"));
    QCOMPARE(recorder->events.last(), QString("error:Ошибка исполнения - отсутствует ответ"));
    QCOMPARE(module->errorString(), QString("Ошибка исполнения - отсутствует ответ"));
}

void PosTerminalTests::sumThatCannotBeSentIsRefused_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<double>("sum");
    QTest::newRow("sale NaN") << "sale" << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("refund infinity") << "refund" << std::numeric_limits<double>::infinity();
    // 1e17 times 100 is 1e19 minor units, beyond the 64-bit limit of about 9.22e18.
    QTest::newRow("cash 1e17") << "issuingCash" << 1e17;
    // Refused although negative: a finite negative sum such as -5 is sent without an amount, but
    // an infinite one is not sent at all.
    QTest::newRow("sale minus infinity") << "sale" << -std::numeric_limits<double>::infinity();
}

// Refused with a clear text before the library is even loaded.
void PosTerminalTests::sumThatCannotBeSentIsRefused()
{
    QFETCH(QString, operation);
    QFETCH(double, sum);
    run(operation, sum, QString());
    QVERIFY(!module->getResult());
    QCOMPARE(recorder->events, QStringList{"error:" + PosTerminalEBridge::badSumText()});
    QCOMPARE(module->errorString(), PosTerminalEBridge::badSumText());
    // No event of any kind, not even "loaded", so the refusal came before the library was touched.
    QVERIFY(journal(QString()).isEmpty());
    // The refusal must not leave the module marked as busy, or later operations would be refused
    // as well.
    QVERIFY(!module->sltInProgress());
}

void PosTerminalTests::libraryLoadedOnlyForEachOperation()
{
    module->balance();
    setControl({{"NoReply", true}});
    // The second operation fails for want of a reply, which shows that unloading does not depend
    // on success.
    module->sale(3);
    QStringList events;
    for (const QJsonObject& line : journal(QString()))
        events << line.value("Event").toString();
    // Loaded for each operation and unloaded after it, failure or not;
    // CheckStatus is resolved but never called.
    QCOMPARE(events, QStringList({"loaded", "request", "reply", "unloaded", "loaded", "request", "reply", "unloaded"}));
    for (const QJsonObject& line : journal("request"))
        QCOMPARE(line.value("Function").toString(), QString("PerformCardOperation"));
}

void PosTerminalTests::unusableLibrary_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("journalEvents");
    // Both files exist, so init() accepts their paths. That they cannot be used comes out only
    // when an operation tries to load them.
    const QString fake = TestSupport::testHome() + "/libfake-ebridge.so";
    QVERIFY(TestSupport::writeFile(fake, "not a shared object"));
    const QString text = TestSupport::testHome() + "/ebridge.txt";
    QVERIFY(TestSupport::writeFile(text, "not a library file name"));
    QTest::newRow("not a shared object") << fake << QStringList();
    QTest::newRow("not a library file name") << text << QStringList();
    // Loaded, found lacking and unloaded again, without a request.
    QTest::newRow("CheckStatus missing") << NoCheckStatusLibPath << QStringList({"loaded", "unloaded"});
}

void PosTerminalTests::unusableLibrary()
{
    QFETCH(QString, path);
    QFETCH(QStringList, journalEvents);
    PosTerminalEBridge terminal;
    QVERIFY(terminal.init({{"EBridgeLib", path}}));
    // Attached after init(), so the single expected event must come from the sale.
    Recorder seen(&terminal);
    terminal.sale(1);
    QVERIFY(!terminal.getResult());
    QCOMPARE(seen.events, QStringList{"error:Ошибка инициализии библиотеки eBridge"});
    QStringList events;
    for (const QJsonObject& line : journal(QString()))
        events << line.value("Event").toString();
    QCOMPARE(events, journalEvents);
}

// The timer runs only around sale(), so its ticks can come only from events processed while that
// call waits. With a 700 ms delay and a 30 ms interval about 23 ticks would fit; three are enough,
// which leaves room for a slow machine.
void PosTerminalTests::guiStaysAliveAndScansAreDropped()
{
    setControl({{"ResultCode", 0}, {"DelayMs", 700}});
    BusyAsker scanner;
    // The question is a signal that returns a value: with a direct connection the emitting call
    // returns what the slot returned. The scanner thus learns the module's state without knowing
    // the module.
    connect(&scanner, &ModuleScaner::isEnvironmentBusy, module.get(), &ModulePosTerminal::sltInProgress);
    QVERIFY(!scanner.isEnvironmentBusy());
    int ticks = 0;
    int busyAnswers = 0;
    QTimer timer;
    timer.setInterval(30);
    connect(&timer, &QTimer::timeout, this, [&] {
        ++ticks;
        if (scanner.isEnvironmentBusy())
            ++busyAnswers;
    });
    timer.start();
    module->sale(5);
    timer.stop();
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    // Every tick fell within the sale, so every one must have been answered with "busy"; a single
    // gap would let a scan through.
    QCOMPARE(busyAnswers, ticks);
    QVERIFY(!scanner.isEnvironmentBusy());
    QVERIFY(module->getResult());
}

void PosTerminalTests::secondOperationIsRefused()
{
    setControl({{"ResultCode", 0}, {"RRN", "222"}, {"DelayMs", 700}});
    // Starts as true so that the test also fails if the nested call never takes place.
    bool nestedResult = true;
    // Fires at 150 ms, well inside the 700 ms delay, so the second sale is called from within the
    // first one's wait.
    QTimer::singleShot(150, this, [&] {
        module->sale(9); // a second tap on "pay by card"
        nestedResult = module->getResult();
    });
    module->sale(5);
    QVERIFY(!nestedResult);
    QCOMPARE(recorder->events.first(), "error:" + PosTerminalEBridge::busyText());
    QCOMPARE(journal("request").size(), 1);
    // An Amount of 500 is the outer sale of 5; the refused sale of 9 would have sent 900.
    QVERIFY(journal("request")[0].value("Request").toString().contains("<Amount>500</Amount>"));
    QVERIFY(module->getResult());
    QCOMPARE(module->getRRN(), QString("222"));
}

void PosTerminalTests::secondOperationWhileTheReceiptPrintsIsRefused()
{
    // The fiscal model prints the receipt while it waits for its service
    // with events processed; a second tap meanwhile must neither run nor
    // change the outcome that the first caller reads afterwards.
    makeModule(true, false);
    setControl({{"ResultCode", 0}, {"ResultText", "Одобрено"}, {"ChequeText", "receipt 1"}, {"RRN", "333"}});
    bool nestedResult = true;
    bool tapped = false;
    // Connected after the Recorder, whose slot therefore runs first: "print:" is already in the
    // list when the refused tap adds its error.
    connect(module.get(), &PosTerminalEBridge::sgnPrintBankCheck, this, [&] {
        // If the nested sale did run and print, this slot would be entered again; the flag ends
        // that second round at once instead of starting another sale.
        if (std::exchange(tapped, true))
            return;
        QEventLoop printing;
        QTimer::singleShot(0, &printing, [&] {
            // Another RRN is set for the nested sale, so an outcome overwritten by it would show
            // up below as 444 instead of 333.
            setControl({{"ResultCode", 0}, {"RRN", "444"}});
            module->sale(9);
            nestedResult = module->getResult();
            printing.quit();
        });
        printing.exec();
    });
    module->sale(5);
    QVERIFY(!nestedResult);
    QCOMPARE(journal("request").size(), 1);
    QCOMPARE(recorder->events,
             QStringList({"tooltip:Одобрено", "print:receipt 1", "error:" + PosTerminalEBridge::busyText()}));
    // getResult() was false inside the nested call, yet the first caller must find its own outcome
    // once its sale returns.
    QVERIFY(module->getResult());
    QCOMPARE(module->getResultCode(), 0);
    QCOMPARE(module->getRRN(), QString("333"));
}

void PosTerminalTests::logLines()
{
    setControl({{"ResultCode", 0}, {"ResultText", "Одобрено"}, {"ChequeText", QJsonValue::Null}});
    LogCapture log;
    module->sale(1);
    // The bracket holds the outcome, 1 for success and 0 for failure, followed by the error text,
    // which is empty here.
    QVERIFY(log.contains("executeInternalPosFunction [1] "));
    // The reply is logged as decoded text.
    QVERIFY(log.contains("<ResultText>Одобрено</ResultText>"));
    setControl({{"NoReply", true}});
    module->sale(1);
    QVERIFY(log.contains("executeInternalPosFunction [0] Ошибка исполнения - отсутствует ответ"));
    // Called with no operation running and after a failed one; the test asks no more than that it
    // returns.
    module->onClose();
}

// Creates the application object before any test runs; applicationDirPath(), the timers and the
// nested event loops used above depend on it.
QTEST_MAIN(PosTerminalTests)
#include "tst_posterminal_ebridge.moc"
