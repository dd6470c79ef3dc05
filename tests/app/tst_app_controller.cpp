// The whole controller against the stand-ins: every module created from a
// configuration that uses them all, published under its context name so that
// the QML reaches it, and wired so that a signal on one side arrives on the
// other over the wire; and the optional modules that a configuration leaves
// out.
#include "AppFixture.h"

#include "Auth.h"
#include "CoreApplication.h"
#include "EmulatorClients.h"
#include "ModelCheck.h"
#include "ModelFiscal.h"
#include "ModelPredCheck.h"
#include "ModelSalesHotList.h"
#include "ModelUsers.h"
#include "OrvelDataModel.h"
#include "PosTerminalEBridge.h"
#include "QmlBase.h"
#include "ScalesMassaK.h"
#include "ScalesMertech.h"
#include "ZarnLibIntegration.h"

#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlExpression>
#include <QtTest>

namespace {

// The root-context names of a start in which every module is configured and
// kept, in the order the controller publishes them.
const QStringList kEveryName =
    QStringLiteral("plgAuth plgDiscount plgGoodsSearch plgAddGoods plgScales plgDisplay "
                   "plgPosTerminal plgZarn plgScaner soInformation modelUsers fm modelCheck "
                   "modelSalesGroupList modelSalesHotList modelPredCheck modelCustomerDisplay")
        .split(QLatin1Char(' '));

const QStringList kOptionalNames = {"plgScales", "plgDisplay", "plgPosTerminal", "plgZarn"};

QString typeInQml(QmlBase* qml, const QString& name)
{
    QQmlExpression expression(qml->rootContext(), nullptr, QStringLiteral("typeof ") + name);
    return expression.evaluate().toString();
}

QJsonObject withSection(QJsonObject conf, const QString& section, const QJsonValue& value)
{
    if (value.isUndefined())
        conf.remove(section);
    else
        conf.insert(section, value);
    return conf;
}

QString header(const QJsonObject& headers, const QString& name)
{
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    }
    return QStringLiteral("<missing>");
}

QString debugLog()
{
    return QString::fromUtf8(
        TestSupport::readFile(TestSupport::machineDataDir() + QStringLiteral("/.OrvelFront/logs/debug.log")));
}

// The full configuration without the pole display, whose close keeps the
// shutdown waiting for 3 s; for the cases that are not about it.
QJsonObject withoutDisplay(QJsonObject conf)
{
    conf.remove(QStringLiteral("DisplayEscPos"));
    return conf;
}

// A record of the sample shop.
QJsonObject shopRecord(const QString& collection, const QString& key, const QString& value)
{
    const QJsonObject shop =
        QJsonDocument::fromJson(TestSupport::readFile(TestSupport::sourceDir() + QStringLiteral("/samples/shop.json")))
            .object();
    for (const QJsonValue& record : shop.value(collection).toArray()) {
        if (record.toObject().value(key).toString() == value)
            return record.toObject();
    }
    return {};
}

QStringList lineBarcodes(const ModelCheck* model)
{
    QStringList barcodes;
    if (model && model->check()) {
        for (const Orvel::CheckLine& line : model->check()->Lines)
            barcodes << line.Goods.Barcode;
    }
    return barcodes;
}

QString bodyText(const QJsonObject& entry)
{
    return QString::fromUtf8(QJsonDocument(entry.value(QStringLiteral("Body")).toObject()).toJson());
}

} // namespace

class TstAppController : public QObject
{
    Q_OBJECT

    StandIns standIns;
    AppRun app;

private slots:
    void initTestCase()
    {
        Orvel::registerMetaTypes();
        TestSupport::resetHome();
        QVERIFY2(standIns.start(), qPrintable(standIns.error()));
    }

    void cleanup() { app.stop(); }

    // Every name is published before the main form would load, and the QML
    // finds each of them as an object.
    void everyContextNameReachesTheQml()
    {
        QVERIFY2(app.start(standIns.configuration()), qPrintable(app.error()));
        QCOMPARE(app.error(), QString());
        QCOMPARE(app.core()->publishedNames(), kEveryName);
        for (const QString& name : kEveryName) {
            QVERIFY2(app.object(name), qPrintable(name));
            QCOMPARE(typeInQml(app.qml(), name), QStringLiteral("object"));
        }
        QVERIFY(app.as<Auth>("plgAuth"));
        QVERIFY(app.as<ScalesMassaK>("plgScales"));
        QVERIFY(app.as<PosTerminalEBridge>("plgPosTerminal"));
        QVERIFY(app.as<ZarnLibIntegration>("plgZarn"));
        QVERIFY(app.as<ModelFiscal>("fm"));
        // The application information: the data store is connected, the font
        // size is the one of the "Application" section.
        QCOMPARE(QQmlExpression(app.qml()->rootContext(), nullptr, "soInformation.getNetworkState()").evaluate(),
                 QVariant(true));
        QCOMPARE(QQmlExpression(app.qml()->rootContext(), nullptr, "soInformation.getAppFontSize()").evaluate().toInt(),
                 12);
        // The data store knows the cash box by the register's serial number.
        DalvexControl control(standIns.store->port());
        const QJsonObject headers = control.stats().value("Headers").toObject();
        QCOMPARE(header(headers, "Client-Application-Id"), QStringLiteral("TEST00000001"));
        QCOMPARE(header(headers, "Client-Application-Type"), QStringLiteral("cashbox"));
        // The data store itself stays hidden from the QML.
        QCOMPARE(typeInQml(app.qml(), "plgStorage"), QStringLiteral("undefined"));
    }

    // The connections of the wiring table, each seen on the wire.
    void wiringReachesThePeers()
    {
        QVERIFY2(app.start(standIns.configuration()), qPrintable(app.error()));

        // The cashier list is loaded at start; a checked log-in reaches the
        // fiscal model, which opens the cashier at the register.
        auto* users = app.as<ModelUsers>("modelUsers");
        QVERIFY(users && users->rowCount() > 0);
        int anna = -1;
        for (int i = 0; i < users->rowCount(); ++i) {
            if (users->getUserByIndex(i).Name == QStringLiteral("Иванова Анна"))
                anna = i;
        }
        QVERIFY(anna >= 0);
        standIns.fiscal->forgetJournal();
        QVERIFY(app.as<Auth>("plgAuth")->logInAppUser(users->getUserByIndex(anna), QStringLiteral("1111")));
        const QJsonObject open = standIns.fiscal->waitForJournal("request", {{"Path", "/open"}});
        QVERIFY(bodyText(open).contains(QStringLiteral("Иванова Анна")));

        // A bank receipt goes to the register's printer.
        auto* terminal = app.as<PosTerminalEBridge>("plgPosTerminal");
        QVERIFY(terminal);
        emit terminal->sgnPrintBankCheck(QStringLiteral("BANK RECEIPT 1"));
        QVERIFY(bodyText(standIns.fiscal->waitForJournal("request", {{"Path", "/printText"}}))
                    .contains(QStringLiteral("BANK RECEIPT 1")));

        // The QR payment module asks the fiscal model and prints through it;
        // its payments are registered as "ЗАРН".
        auto* zarn = app.as<ZarnLibIntegration>("plgZarn");
        QVERIFY(zarn);
        standIns.fiscal->forgetJournal();
        QVERIFY(emit zarn->sgnPrintText(QStringLiteral("QR SLIP 1")));
        QVERIFY(bodyText(standIns.fiscal->waitForJournal("request", {{"Path", "/printText"}}))
                    .contains(QStringLiteral("QR SLIP 1")));
        QVERIFY(emit zarn->sgnGetNextCheckNumber() > 0);
        QCOMPARE(app.as<ModelFiscal>("fm")->getPaymOther(), QStringLiteral("ЗАРН"));

        // A pre-check barcode (the scanner rule) is looked up by the
        // pre-check model.
        standIns.store->forgetJournal();
        QVERIFY(app.scanThroughDropFile(QStringLiteral("9900000000024")));
        QVERIFY(!standIns.store
                     ->waitForJournalWhere(
                         "request",
                         [](const QJsonObject& e) { return QJsonDocument(e).toJson().contains("\"PredCheck\""); })
                     .isEmpty());
        QVERIFY(debugLog().contains(QStringLiteral("Match predcheck ")));
    }

    // The sale's connections: scans reach the check through the goods search,
    // the quick-sale list and the pre-checks hand goods to the check, the
    // check asks the sales groups for a department.
    void saleWiring()
    {
        QVERIFY2(app.start(withoutDisplay(standIns.configuration())), qPrintable(app.error()));
        QVERIFY(app.logIn(QStringLiteral("Иванова Анна"), QStringLiteral("1111")));
        QVERIFY(app.object("plgZarn"));
        auto* check = app.as<ModelCheck>("modelCheck");
        QVERIFY(check);

        // scanner -> goods search -> check, and the check is stored.
        standIns.store->forgetJournal();
        QVERIFY(app.scanThroughDropFile(QStringLiteral("4810000010017")));
        QCOMPARE(lineBarcodes(check), QStringList{"4810000010017"});
        QVERIFY(!standIns.store->waitForJournal("request", {{"Request", QJsonObject{{"Action", "save"}}}}).isEmpty());

        // quick-sale list -> check
        const Orvel::Goods bread(shopRecord("Goods", "Barcode", "4810000010093"));
        emit app.as<ModelSalesHotList>("modelSalesHotList")->sgnAddGoods(bread, 2);
        QCOMPARE(lineBarcodes(check), (QStringList{"4810000010017", "4810000010093"}));

        // The quick-sale list and the QR payment module ask the check.
        const QList<Orvel::Goods> inCheck = emit app.as<ModelSalesHotList>("modelSalesHotList")->sgnGetGoodsInCheck();
        QCOMPARE(inCheck.size(), 2);
        QCOMPARE(inCheck.at(1).Barcode, QStringLiteral("4810000010093"));
        const Orvel::Check content = emit app.as<ZarnLibIntegration>("plgZarn")->sgnGetCheckContent();
        QCOMPARE(content.Id, check->check()->Id);
        QCOMPARE(content.Lines.size(), 2);

        // check -> sales groups: the department of a group of the shop.
        const QJsonObject group = shopRecord("SalesGroup", "Name", "Овощи и фрукты");
        QVERIFY(!group.isEmpty());
        QCOMPARE(emit check->sgnGetDepartamentOfSalesGroup(group.value("Id").toString()),
                 group.value("Departament").toInt());

        // scanner -> pre-checks -> check: a pre-check that is no template is
        // taken into the check and then deleted from the store.
        standIns.store->forgetJournal();
        QVERIFY(app.scanThroughDropFile(QStringLiteral("9900000000017")));
        QVERIFY(lineBarcodes(check).size() > 2);
        QVERIFY(!standIns.store
                     ->waitForJournalWhere("request",
                                           [](const QJsonObject& e) {
                                               const QJsonObject request = e.value("Request").toObject();
                                               return request.value("Action") == "save" &&
                                                      request.value("Type") == "PredCheck";
                                           })
                     .isEmpty());

        // A marking code that no line awaits: the check model answers (the
        // code is handled, with an error for the cashier); unconnected, the
        // scanner's question would get false.
        auto* scaner = app.object("plgScaner");
        QSignalSpy errors(check, &ModelCheck::sgnShowError);
        bool taken = false;
        QVERIFY(QMetaObject::invokeMethod(scaner, "scanerEventMark", Qt::DirectConnection, Q_RETURN_ARG(bool, taken),
                                          Q_ARG(QString, QStringLiteral("0104810000010291215abcdef"))));
        QVERIFY(taken);
        QCOMPARE(errors.size(), 1);

        // The shift close clears the pre-checks that are not templates.
        standIns.store->forgetJournal();
        emit app.as<ModelFiscal>("fm")->sgnShiftWasClosed();
        QVERIFY(!standIns.store
                     ->waitForJournalWhere("request",
                                           [](const QJsonObject& e) {
                                               const QByteArray text = QJsonDocument(e).toJson(QJsonDocument::Compact);
                                               return text.contains("\"save\"") && text.contains("9900000000031");
                                           })
                     .isEmpty());
    }

    // Optional modules: which configuration keeps which, and the one warning.
    void optionalModules_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QString>("scalesClass");
        QTest::addColumn<bool>("warning");

        const QString nowhere = TestSupport::testHome() + QStringLiteral("/no-such-port");
        QTest::newRow("MassaK port missing: warning, no scales")
            << "ScalesMK" << QJsonValue(QJsonObject{{"Port", nowhere}, {"Baudrate", 9600}}) << QStringList{"plgScales"}
            << QString() << true;
        QTest::newRow("MassaK section empty: no scales, no warning")
            << "ScalesMK" << QJsonValue(QJsonObject()) << QStringList{"plgScales"} << QString() << false;
        QTest::newRow("display port missing")
            << "DisplayEscPos" << QJsonValue(QJsonObject{{"Port", nowhere}, {"Baudrate", 9600}})
            << QStringList{"plgDisplay"} << "ScalesMassaK" << false;
        QTest::newRow("display not configured") << "DisplayEscPos" << QJsonValue(QJsonValue::Undefined)
                                                << QStringList{"plgDisplay"} << "ScalesMassaK" << false;
        QTest::newRow("bank terminal library missing")
            << "PosTerminalEBridge" << QJsonValue(QJsonObject{{"EBridgeLib", nowhere}}) << QStringList{"plgPosTerminal"}
            << "ScalesMassaK" << false;
        QTest::newRow("QR payment library missing") << "OrvelZarnLib" << QJsonValue(QJsonObject{{"LibPath", nowhere}})
                                                    << QStringList{"plgZarn"} << "ScalesMassaK" << false;
        QTest::newRow("QR payment not configured")
            << "OrvelZarnLib" << QJsonValue(QJsonValue::Undefined) << QStringList{"plgZarn"} << "ScalesMassaK" << false;
    }

    void optionalModules()
    {
        QFETCH(QString, section);
        QFETCH(QJsonValue, value);
        QFETCH(QStringList, missing);
        QFETCH(QString, scalesClass);
        QFETCH(bool, warning);

        const QJsonObject base = section == QLatin1String("DisplayEscPos") ? standIns.configuration()
                                                                           : withoutDisplay(standIns.configuration());
        QVERIFY2(app.start(withSection(base, section, value)), qPrintable(app.error()));
        if (warning) {
            QCOMPARE(app.error(), QStringLiteral("Ошибка открытия порта ") + value[QStringLiteral("Port")].toString());
        } else {
            QCOMPARE(app.error(), QString());
        }
        if (section != QLatin1String("DisplayEscPos"))
            missing << "plgDisplay";
        for (const QString& name : kOptionalNames) {
            const bool expected = !missing.contains(name);
            QVERIFY2(bool(app.object(name)) == expected, qPrintable(name));
            QCOMPARE(typeInQml(app.qml(), name), expected ? QStringLiteral("object") : QStringLiteral("undefined"));
        }
        if (!scalesClass.isEmpty())
            QCOMPARE(app.object("plgScales")->metaObject()->className(), qPrintable(scalesClass));

        // Without the QR payment module the register keeps the other-payment
        // name of its own configuration.
        const bool zarnKept = !missing.contains("plgZarn");
        QCOMPARE(app.as<ModelFiscal>("fm")->getPaymOther(),
                 zarnKept ? QStringLiteral("ЗАРН") : QStringLiteral("ПРОЧЕЕ"));
    }

    // The Mertech scales stand in only when the MassaK scales are not kept.
    void mertechScales_data()
    {
        QTest::addColumn<bool>("massak");
        QTest::addColumn<QString>("scalesClass");
        QTest::newRow("Mertech alone") << false << "ScalesMertech";
        QTest::newRow("both configured: MassaK only") << true << "ScalesMassaK";
    }

    void mertechScales()
    {
        QFETCH(bool, massak);
        QFETCH(QString, scalesClass);

        QJsonObject conf = withoutDisplay(standIns.configuration());
        conf.insert("ScalesMT", QJsonObject{{"Port", standIns.mertech->ptyPath()}, {"Baudrate", 9600}});
        if (!massak)
            conf.remove("ScalesMK");
        QVERIFY2(app.start(conf), qPrintable(app.error()));
        QCOMPARE(app.error(), QString());
        QVERIFY(app.object("plgScales"));
        QCOMPARE(app.object("plgScales")->metaObject()->className(), qPrintable(scalesClass));
    }
};

QTEST_MAIN(TstAppController)
#include "tst_app_controller.moc"
