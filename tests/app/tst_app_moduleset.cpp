// The controller's module set with recording modules in place of the real
// ones: which modules are created, in which order, with which section, which
// of them stay, what a failure leaves in the error text, and the start, stop
// and release orders. Each recording module is a subclass of the real class,
// so the controller's own rows and rules run unchanged.
#include "CoreApplication.h"

#include "AddGoods.h"
#include "Auth.h"
#include "DiscountSimpl.h"
#include "DisplayEscPos.h"
#include "FiscalOrvelPos.h"
#include "PosTerminalEBridge.h"
#include "ScalesMassaK.h"
#include "ScalesMertech.h"
#include "Scaner.h"
#include "Search.h"
#include "Storage.h"
#include "TestSupport.h"
#include "ZarnLibIntegration.h"

#include <QJsonDocument>
#include <QSet>
#include <QtTest>

#include <memory>

namespace {

// What the recording modules do and what they saw.
struct Script
{
    QStringList calls;
    QSet<QString> failingInit; // init returns false
    QSet<QString> notInitialized; // the module's own flag stays clear
    bool connectFails = false;
};

template <class T>
class Recorded : public T
{
public:
    template <class... Args>
    Recorded(Script* script, const QString& name, Args&&... args)
        : T(std::forward<Args>(args)...), script(script), name(name)
    {
        script->calls << name + QStringLiteral(" created");
    }
    ~Recorded() override { script->calls << name + QStringLiteral(" deleted"); }

    void initLogger(QtMessageHandler, QString prefix) override
    {
        script->calls << name + QStringLiteral(" initLogger [") + prefix + QStringLiteral("]");
    }
    bool init(QJsonObject section) override
    {
        script->calls << name + QStringLiteral(" init ") + section.value(QStringLiteral("Row")).toString();
        if (!script->failingInit.contains(name))
            return true;
        this->error = name + QStringLiteral(" failed");
        return false;
    }
    void start() override { script->calls << name + QStringLiteral(" start"); }
    void onClose() override { script->calls << name + QStringLiteral(" onClose"); }

protected:
    Script* script;
    QString name;
};

class RecordedStorage : public Recorded<Storage>
{
public:
    explicit RecordedStorage(Script* script) : Recorded<Storage>(script, QStringLiteral("Storage")) {}
    bool connectToServer(QString appId, QString hostToken, QString appType) override
    {
        script->calls << QStringLiteral("Storage connectToServer %1|%2|%3").arg(appId, hostToken, appType);
        if (!script->connectFails)
            return true;
        error = QStringLiteral("Storage not connected");
        return false;
    }
};

class RecordedFiscal : public Recorded<FiscalOrvelPos>
{
public:
    explicit RecordedFiscal(Script* script) : Recorded<FiscalOrvelPos>(script, QStringLiteral("FiscalOrvelPos")) {}
    QString getSerialId() override { return QStringLiteral("SERIAL-7"); }
};

// The recording stand-in for the module of a row; null for a row the test
// does not know (a new row needs a line here).
std::function<Module*()> recordingFactory(const QString& name, Script* s)
{
    if (name == QLatin1String("Storage"))
        return [s] { return new RecordedStorage(s); };
    if (name == QLatin1String("Auth"))
        return [s, name] { return new Recorded<Auth>(s, name, qApp); };
    if (name == QLatin1String("DiscountSimpl"))
        return [s, name] { return new Recorded<DiscountSimpl>(s, name); };
    if (name == QLatin1String("Search"))
        return [s, name] { return new Recorded<Search>(s, name); };
    if (name == QLatin1String("AddGoods"))
        return [s, name] { return new Recorded<AddGoods>(s, name); };
    if (name == QLatin1String("FiscalOrvelPos"))
        return [s] { return new RecordedFiscal(s); };
    if (name == QLatin1String("ScalesMassaK"))
        return [s, name] { return new Recorded<ScalesMassaK>(s, name); };
    if (name == QLatin1String("ScalesMertech"))
        return [s, name] { return new Recorded<ScalesMertech>(s, name); };
    if (name == QLatin1String("DisplayEscPos"))
        return [s, name] { return new Recorded<DisplayEscPos>(s, name); };
    if (name == QLatin1String("PosTerminalEBridge"))
        return [s, name] { return new Recorded<PosTerminalEBridge>(s, name); };
    if (name == QLatin1String("ZarnLibIntegration"))
        return [s, name] { return new Recorded<ZarnLibIntegration>(s, name); };
    if (name == QLatin1String("Scaner"))
        return [s, name] { return new Recorded<Scaner>(s, name); };
    return {};
}

// The module set of the program, as the controller must create it: class
// and section, in order.
struct Row
{
    QString name;
    QString section;
    bool required;
};
const QList<Row> kModuleSet = {
    {"Storage", "Storage", true},
    {"Auth", "Application", true},
    {"DiscountSimpl", "Discount", true},
    {"Search", "modelCheck", true},
    {"AddGoods", "AddGoods", true},
    {"FiscalOrvelPos", "OrvelPK", true},
    {"ScalesMassaK", "ScalesMK", false},
    {"ScalesMertech", "ScalesMT", false},
    {"DisplayEscPos", "DisplayEscPos", false},
    {"PosTerminalEBridge", "PosTerminalEBridge", false},
    {"ZarnLibIntegration", "OrvelZarnLib", false},
    {"Scaner", "Scaner", true},
};

QStringList words(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

QString sectionOf(const QString& name)
{
    for (const Row& row : kModuleSet) {
        if (row.name == name)
            return row.section;
    }
    return {};
}

int sectionIndex(const QString& name)
{
    for (int i = 0; i < kModuleSet.size(); ++i) {
        if (kModuleSet[i].name == name)
            return i;
    }
    return -1;
}

QStringList lifecycle(const Row& row)
{
    return {row.name + QStringLiteral(" created"), row.name + QStringLiteral(" initLogger []"),
            row.name + QStringLiteral(" init ") + row.section};
}

const QString kConnect = QStringLiteral("Storage connectToServer SERIAL-7||cashbox");

QStringList only(const QStringList& calls, const QString& suffix)
{
    QStringList out;
    for (const QString& call : calls) {
        if (call.endsWith(suffix))
            out << call.chopped(suffix.size());
    }
    return out;
}

} // namespace

class TstModuleSet : public QObject
{
    Q_OBJECT

    Script script;
    std::unique_ptr<CoreApplication> core;

    // A controller whose rows create recording modules; every section names
    // itself in "Row".
    bool makeController()
    {
        QJsonObject conf;
        for (const Row& row : kModuleSet)
            conf.insert(row.section, QJsonObject{{QStringLiteral("Row"), row.section}});
        if (!TestSupport::writeFile(TestSupport::machineDataDir() + QStringLiteral("/.OrvelFront/OrvelFront.conf"),
                                    QJsonDocument(conf).toJson()))
            return false;
        core = std::make_unique<CoreApplication>(qApp);
        for (ModuleRow& row : core->moduleRows()) {
            row.create = recordingFactory(row.name, &script);
            if (!row.create) {
                qWarning() << "no recording module for the row" << row.name;
                return false;
            }
            if (row.kind == ModuleRow::Optional) {
                Script* s = &script;
                const QString name = row.name;
                row.initialized = [s, name](Module*) { return !s->notInitialized.contains(name); };
            }
        }
        return true;
    }

private slots:
    void init()
    {
        TestSupport::resetHome();
        script = Script();
    }

    void cleanup()
    {
        if (core)
            core->releaseModules();
        core.reset();
    }

    // The rows themselves: the program's module set in its order.
    void rowsAreTheModuleSet()
    {
        CoreApplication controller(qApp);
        QStringList actual;
        for (const ModuleRow& row : controller.moduleRows())
            actual << QStringLiteral("%1 %2 %3")
                          .arg(row.name, row.section, row.kind == ModuleRow::Required ? "required" : "optional");
        QStringList expected;
        for (const Row& row : kModuleSet)
            expected << QStringLiteral("%1 %2 %3").arg(row.name, row.section, row.required ? "required" : "optional");
        QCOMPARE(actual, expected);
    }

    void createModules_data()
    {
        QTest::addColumn<QStringList>("failingInit");
        QTest::addColumn<QStringList>("notInitialized");
        QTest::addColumn<bool>("connectFails");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("expected");

        // With the MassaK scales kept the Mertech scales are never created.
        QStringList all;
        for (const Row& row : kModuleSet) {
            if (row.name != QLatin1String("ScalesMertech"))
                all << lifecycle(row);
        }
        const QStringList connect{kConnect};
        QTest::newRow("every module stays")
            << QStringList() << QStringList() << false << true << QString() << (all + connect);

        // Each required module stops the start with its own text; the modules
        // after it are never created and nothing is connected.
        for (int i = 0; i < kModuleSet.size(); ++i) {
            if (!kModuleSet[i].required)
                continue;
            QStringList upTo;
            for (int j = 0; j <= i; ++j) {
                if (kModuleSet[j].name != QLatin1String("ScalesMertech"))
                    upTo << lifecycle(kModuleSet[j]);
            }
            const QString name = kModuleSet[i].name;
            QTest::newRow(qPrintable(name + " fails"))
                << QStringList{name} << QStringList() << false << false << name + " failed" << upTo;
        }

        // An optional module deleted right after its init.
        const auto without = [](QStringList calls, const QString& name) {
            calls.insert(calls.indexOf(name + " init " + sectionOf(name)) + 1, name + " deleted");
            return calls;
        };
        // The MassaK scales left out, the Mertech scales created after them.
        const auto mertechInstead = [&](QStringList calls) {
            calls = without(calls, "ScalesMassaK");
            const int at = calls.indexOf("ScalesMassaK deleted") + 1;
            const QStringList mertech = lifecycle(kModuleSet[sectionIndex("ScalesMertech")]);
            for (int i = 0; i < mertech.size(); ++i)
                calls.insert(at + i, mertech[i]);
            return calls;
        };

        // A failed MassaK init is the start's warning; the Mertech scales
        // are tried next and stay when their port opened.
        QTest::newRow("MassaK scales fail: warning, Mertech scales tried")
            << QStringList{"ScalesMassaK"} << QStringList{"ScalesMassaK"} << false << true << "ScalesMassaK failed"
            << (mertechInstead(all) + connect);
        // Not configured: left out without a warning.
        QTest::newRow("MassaK scales not configured") << QStringList() << QStringList{"ScalesMassaK"} << false << true
                                                      << QString() << (mertechInstead(all) + connect);
        // The MassaK flag alone decides: a failed init whose port opened stays.
        QTest::newRow("MassaK scales fail with the port open") << QStringList{"ScalesMassaK"} << QStringList() << false
                                                               << true << "ScalesMassaK failed" << (all + connect);
        // The Mertech result is not used: the flag alone decides.
        QTest::newRow("Mertech scales fail with the port open")
            << QStringList{"ScalesMertech"} << QStringList{"ScalesMassaK"} << false << true << QString()
            << (mertechInstead(all) + connect);
        QTest::newRow("no scales at all")
            << QStringList() << QStringList{"ScalesMassaK", "ScalesMertech"} << false << true << QString()
            << (without(mertechInstead(all), "ScalesMertech") + connect);
        // A later required failure replaces the warning.
        {
            QStringList calls = mertechInstead(all);
            QTest::newRow("MassaK warning replaced by a scanner failure")
                << QStringList{"ScalesMassaK", "Scaner"} << QStringList{"ScalesMassaK"} << false << false
                << "Scaner failed" << calls;
        }
        // A later optional failure does not.
        QTest::newRow("MassaK warning kept after a display failure")
            << QStringList{"ScalesMassaK", "DisplayEscPos"} << QStringList{"ScalesMassaK"} << false << true
            << "ScalesMassaK failed" << (without(mertechInstead(all), "DisplayEscPos") + connect);

        // The other optional modules that fail or are not enabled are deleted
        // at once, silently; the rest goes on.
        for (const QString name : {"DisplayEscPos", "PosTerminalEBridge", "ZarnLibIntegration"}) {
            QTest::newRow(qPrintable(name + " init fails"))
                << QStringList{name} << QStringList() << false << true << QString() << (without(all, name) + connect);
            QTest::newRow(qPrintable(name + " not enabled"))
                << QStringList() << QStringList{name} << false << true << QString() << (without(all, name) + connect);
        }

        QTest::newRow("data store does not connect")
            << QStringList() << QStringList() << true << false << "Storage not connected" << (all + connect);
    }

    void createModules()
    {
        QFETCH(QStringList, failingInit);
        QFETCH(QStringList, notInitialized);
        QFETCH(bool, connectFails);
        QFETCH(bool, result);
        QFETCH(QString, error);
        QFETCH(QStringList, expected);

        script.failingInit = QSet<QString>(failingInit.begin(), failingInit.end());
        script.notInitialized = QSet<QString>(notInitialized.begin(), notInitialized.end());
        script.connectFails = connectFails;
        QVERIFY(makeController());

        QCOMPARE(core->init(nullptr), result);
        QCOMPARE(core->error(), error);
        QCOMPARE(script.calls, expected);

        // Every module that was kept belongs to the controller, a failed
        // required one included: releasing deletes each once, the last
        // created first.
        QStringList created = only(script.calls, " created");
        for (const QString& gone : only(script.calls, " deleted"))
            created.removeOne(gone);
        std::reverse(created.begin(), created.end());
        script.calls.clear();
        core->releaseModules();
        QCOMPARE(only(script.calls, " deleted"), created);
    }

    void startAndStopOrders_data()
    {
        QTest::addColumn<QStringList>("notInitialized");
        QTest::addColumn<QStringList>("started");
        QTest::addColumn<QStringList>("closed");
        // The QR payment module is never started nor closed; the data store
        // starts first and closes last.
        QTest::newRow("every module")
            << QStringList()
            << words("Storage Search Scaner FiscalOrvelPos DisplayEscPos ScalesMassaK PosTerminalEBridge AddGoods "
                     "Auth DiscountSimpl")
            << words("Search Scaner FiscalOrvelPos DisplayEscPos ScalesMassaK PosTerminalEBridge AddGoods "
                     "DiscountSimpl Auth Storage");
        QTest::newRow("Mertech scales")
            << words("ScalesMassaK DisplayEscPos PosTerminalEBridge ZarnLibIntegration")
            << words("Storage Search Scaner FiscalOrvelPos ScalesMertech AddGoods Auth DiscountSimpl")
            << words("Search Scaner FiscalOrvelPos ScalesMertech AddGoods DiscountSimpl Auth Storage");
        QTest::newRow("without the optional modules")
            << words("ScalesMassaK ScalesMertech DisplayEscPos PosTerminalEBridge ZarnLibIntegration")
            << words("Storage Search Scaner FiscalOrvelPos AddGoods Auth DiscountSimpl")
            << words("Search Scaner FiscalOrvelPos AddGoods DiscountSimpl Auth Storage");
    }

    void startAndStopOrders()
    {
        QFETCH(QStringList, notInitialized);
        QFETCH(QStringList, started);
        QFETCH(QStringList, closed);

        script.notInitialized = QSet<QString>(notInitialized.begin(), notInitialized.end());
        QVERIFY(makeController());
        QVERIFY(core->init(nullptr));
        script.calls.clear();
        core->startModules();
        QCOMPARE(only(script.calls, " start"), started);
        script.calls.clear();
        core->stopModules();
        QCOMPARE(only(script.calls, " onClose"), closed);
    }
};

QTEST_MAIN(TstModuleSet)
#include "tst_app_moduleset.moc"
