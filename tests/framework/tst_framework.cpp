/*
 * Checks the module framework from the outside: the defaults of a bare Module, the log line
 * written by initLogger, the names modules answer to, and signals called through interface
 * pointers. Two small helpers observe the results: a message handler that appends to the file-wide
 * g_lines, and a Receiver whose slots record what reached them. The name tests build a table of
 * modules against interface names, create each module through a factory map and compare its
 * runtime type information with the table. The signal tests connect by name or by member pointer,
 * call through the interface and then read the receiver's lists or the returned answer.
 */
#include <QJsonObject>
#include <QMetaObject>
#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>

#include "Module.h"
#include "ModuleLogin.h"
#include "auth/Auth.h"
#include "FakeDevices.h"
#include "FakeFiscal.h"
#include "FakeLogin.h"
#include "FakePlugins.h"
#include "FakeStorage.h"
#include "FiscalOrvelPos.h"
#include "storage/Storage.h"
#include "orveldebug.h"

namespace {

// A Qt message handler is a plain function pointer and cannot carry an object, so the captured
// text has to live at file scope. Clear it before each capture.
QStringList g_lines;

// Keeps only the text; message type and context are dropped, so g_lines compares directly with
// formatted lines.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_lines << message;
}

// A module that keeps every default and lets the test see its section.
class PlainModule : public Module
{
public:
    // Hands out what init() stored, so a test can compare it with the section passed in.
    QJsonObject section() const { return settings; }
};

// Both slots append to the same names list, so the order of entries also shows the order of calls
// across different signals.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QList<double> quantities;
    QStringList names;
public slots:
    void goods(Orvel::Goods item, double quantity)
    {
        names << item.Name;
        quantities << quantity;
    }
    void user(QString name, QString) { names << name; }
};

} // namespace

class TestFramework : public QObject
{
    Q_OBJECT

private slots:
    void defaultLifeCycle_data()
    {
        QTest::addColumn<QJsonObject>("section");
        QTest::newRow("empty") << QJsonObject();
        QTest::newRow("with keys") << QJsonObject{{"Port", "COM3"}, {"Speed", 9600}};
    }
    void defaultLifeCycle()
    {
        QFETCH(QJsonObject, section);
        PlainModule module;
        // init() must succeed and keep the section unchanged for an empty object as well as for
        // one with keys.
        QVERIFY(module.init(section));
        QCOMPARE(module.section(), section);
        QVERIFY(module.errorString().isEmpty());
        QVERIFY(module.isReady());
        QVERIFY(module.isSoftwareModule());
        QVERIFY(module.iid().isEmpty());
        module.start();
        module.onClose();
        QVERIFY(module.errorString().isEmpty());
    }

    // initLogger installs the given handler and writes its line under the
    // module's "IID" (never set, so the tag field is blank).
    void initLoggerLine()
    {
        // Installing nullptr returns the handler in force, here the test library's own, so it can
        // be put back. That happens before the first comparison; otherwise later messages would go
        // into g_lines instead of the test log.
        const QtMessageHandler previous = qInstallMessageHandler(nullptr);
        g_lines.clear();
        PlainModule module;
        module.initLogger(captureMessage, module.iid());
        qInstallMessageHandler(previous);

        QCOMPARE(g_lines.size(), 1);
        const QString line = g_lines.first();
        // The expected line is built by the same formatter with an empty tag; the next two checks
        // pin down its start and end independently of that formatter.
        QCOMPARE(line, formatLogLine(QString(), &module, QStringLiteral("MODULE InitLogger ")));
        QVERIFY2(line.startsWith(QString(11, QLatin1Char(' '))), qPrintable(line));
        QVERIFY(line.endsWith(QStringLiteral(" MODULE InitLogger ")));
    }

    // The framework names each module answers to inherits() and to a cast by
    // name.
    void frameworkNames_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("answers");
        // Each module is tried against these 13 names and its own class name, so 12 modules give
        // 168 rows. A new interface belongs in this list too, or no row proves that the other
        // modules deny it.
        const QStringList all = {"QObject",           "Module",       "WithStorage",  "ModuleGuiQml",   "ModuleLogin",
                                 "ModuleStorage",     "ModuleFiscal", "ModuleSearch", "ModuleDiscount", "ModuleScaner",
                                 "ModulePosTerminal", "ModuleScales", "ModuleDisplay"};
        const QList<QPair<QString, QStringList>> modules = {
            {"Auth", {"Auth", "QObject", "Module", "ModuleLogin"}},
            {"Storage", {"Storage", "QObject", "Module", "ModuleStorage"}},
            {"FiscalOrvelPos", {"FiscalOrvelPos", "QObject", "Module", "ModuleFiscal"}},
            {"FakeSearch", {"FakeSearch", "QObject", "Module", "WithStorage", "ModuleGuiQml", "ModuleSearch"}},
            {"FakeDiscount", {"FakeDiscount", "QObject", "Module", "WithStorage", "ModuleGuiQml", "ModuleDiscount"}},
            {"FakeScaner", {"FakeScaner", "QObject", "Module", "ModuleScaner"}},
            {"FakePosTerminal", {"FakePosTerminal", "QObject", "Module", "ModulePosTerminal"}},
            {"FakeLogin", {"FakeLogin", "QObject", "Module", "ModuleLogin"}},
            {"FakeStorage", {"FakeStorage", "QObject", "Module", "ModuleStorage"}},
            {"FakeFiscal", {"FakeFiscal", "QObject", "Module", "ModuleFiscal"}},
            {"FakeScales", {"FakeScales", "QObject", "Module", "ModuleScales"}},
            {"FakeDisplay", {"FakeDisplay", "QObject", "Module", "ModuleDisplay"}},
        };
        for (const auto& [module, names] : modules) {
            for (const QString& name : all + QStringList{module})
                QTest::addRow("%s %s", qPrintable(module), qPrintable(name)) << module << name << names.contains(name);
        }
    }
    void frameworkNames()
    {
        QFETCH(QString, module);
        QFETCH(QString, name);
        QFETCH(bool, answers);
        // Needs one entry for each module in the data table: value() of an absent key gives an
        // empty std::function, and calling that throws.
        const QHash<QString, std::function<QObject*()>> make = {
            {"Auth", [] { return new Auth(nullptr); }},
            {"Storage", [] { return new Storage(nullptr); }},
            {"FiscalOrvelPos", [] { return new FiscalOrvelPos(nullptr); }},
            {"FakeSearch", [] { return new FakeSearch; }},
            {"FakeDiscount", [] { return new FakeDiscount; }},
            {"FakeScaner", [] { return new FakeScaner; }},
            {"FakePosTerminal", [] { return new FakePosTerminal; }},
            {"FakeLogin", [] { return new FakeLogin; }},
            {"FakeStorage", [] { return new FakeStorage; }},
            {"FakeFiscal", [] { return new FakeFiscal; }},
            {"FakeScales", [] { return new FakeScales; }},
            {"FakeDisplay", [] { return new FakeDisplay; }},
        };
        std::unique_ptr<QObject> object(make.value(module)());
        QCOMPARE(object->inherits(name.toLatin1().constData()), answers);
        // className() gives the most derived class that has its own meta-object, so a module class
        // without Q_OBJECT would report its base here.
        QCOMPARE(object->metaObject()->className(), module.toLatin1().constData());
    }

    void castsByName()
    {
        Auth auth(nullptr);
        QObject* object = &auth;
        // The static_cast is resolved by the compiler, so equality shows that the run-time lookup
        // finds the same base and the same address.
        QCOMPARE(qobject_cast<ModuleLogin*>(object), static_cast<ModuleLogin*>(&auth));
        QCOMPARE(qobject_cast<Module*>(object), static_cast<Module*>(&auth));
        QCOMPARE(qobject_cast<WithStorage*>(object), nullptr);

        FakeSearch search;
        object = &search;
        QCOMPARE(qobject_cast<ModuleSearch*>(object), static_cast<ModuleSearch*>(&search));
        QCOMPARE(qobject_cast<ModuleGuiQml*>(object), static_cast<ModuleGuiQml*>(&search));
        QCOMPARE(qobject_cast<WithStorage*>(object), static_cast<WithStorage*>(&search));
        QCOMPARE(qobject_cast<ModuleLogin*>(object), nullptr);
    }

    // A virtual signal emitted through the interface reaches connections made
    // by name on the module; default arguments give the shorter forms.
    void virtualSignals()
    {
        FakeSearch search;
        Receiver receiver;
        // A connection by signature text is matched at run time and merely returns false on a
        // mismatch, hence the check.
        QVERIFY(QObject::connect(&search, SIGNAL(dataFound(Orvel::Goods, double)), &receiver,
                                 SLOT(goods(Orvel::Goods, double))));
        ModuleSearch* iface = &search;
        Orvel::Goods goods;
        goods.Name = QStringLiteral("Молоко");
        // The first call passes 2.5, the second leaves the quantity to its default of 0. Both add
        // the goods' name to the receiver, which is why it appears twice in the last comparison.
        iface->dataFound(goods, 2.5);
        iface->dataFound(goods);
        QCOMPARE(receiver.quantities, (QList<double>{2.5, 0}));

        const QMetaObject& mo = ModuleSearch::staticMetaObject;
        // The meta-object lists a separate shorter signature for a defaulted argument;
        // indexOfSignal() returns -1 if it is absent.
        QVERIFY(mo.indexOfSignal("dataFound(Orvel::Goods)") >= 0);
        QVERIFY(mo.indexOfSlot("findData()") >= 0);
        // Invoked by name with no arguments, so the slot must fall back to its default options;
        // the empty type below confirms it.
        QVERIFY(QMetaObject::invokeMethod(&search, "findData"));
        QCOMPARE(search.findCalls, 1);
        QVERIFY(search.lastOptions.type.isEmpty());

        Auth auth(nullptr);
        ModuleLogin* login = &auth;
        QVERIFY(QObject::connect(login, SIGNAL(sgnSetUser(QString, QString)), &receiver, SLOT(user(QString, QString))));
        Orvel::User user;
        user.Name = QStringLiteral("Анна");
        // setAppUser() reports the name "Анна" and lock() reports an empty one; together with the
        // two goods that makes four entries.
        login->setAppUser(user);
        login->lock();
        QCOMPARE(receiver.names, (QStringList{"Молоко", "Молоко", "Анна", QString()}));
    }

    // A question signal answers false with no receiver and the receiver's
    // answer otherwise, also through a pure virtual slot of an interface.
    void questionSignals()
    {
        FakeScaner scaner;
        QVERIFY(!scaner.isEnvironmentBusy());
        QVERIFY(!scaner.scanerEventMark(QStringLiteral("0104600000000000215abc")));

        FakePosTerminal terminal;
        // The slot is named through the interface, and the virtual call lands in the fake's own
        // implementation. The answer follows the busy flag at the moment of each call, so one
        // connection gives false and then true.
        QVERIFY(QObject::connect(&scaner, &ModuleScaner::isEnvironmentBusy, static_cast<ModulePosTerminal*>(&terminal),
                                 &ModulePosTerminal::sltInProgress));
        QVERIFY(!scaner.isEnvironmentBusy());
        terminal.setBusy(true);
        QVERIFY(scaner.isEnvironmentBusy());

        // The receiver answers by content: a code starting with "01" gives true, "4600000000000"
        // gives false, so the returned value really comes from the lambda.
        QObject::connect(&scaner, &ModuleScaner::scanerEventMark, &scaner,
                         [](const QString& code) { return code.startsWith(QLatin1String("01")); });
        QVERIFY(scaner.scanerEventMark(QStringLiteral("0104600000000000215abc")));
        QVERIFY(!scaner.scanerEventMark(QStringLiteral("4600000000000")));
    }
};

QTEST_MAIN(TestFramework)
#include "tst_framework.moc"
