#include "AppFixture.h"
#include "Auth.h"
#include "DisplayStandIn.h"
#include "FormTest.h"
#include "ModelCheck.h"
#include "ModelUsers.h"
#include "OrvelDataModel.h"
#include "StateobjectInformation.h"
#include "TestSupport.h"

#include <memory>

#include <QJsonObject>
#include <QStringList>

// The application window on the program's whole module set: the controller
// started from a configuration that uses every stand-in (data store, fiscal
// service, scales, bank terminal and QR payment libraries), with every name
// it publishes handed to the test documents. The pole display is a stand-in
// that records the calls ("plgDisplay"); the customer window is configured.
// Users and passwords of the sample shop: samples/README.md.
namespace {

const QStringList kNames =
    QStringLiteral("plgAuth plgDiscount plgGoodsSearch plgAddGoods plgScales plgPosTerminal plgZarn plgScaner "
                   "soInformation modelUsers fm modelCheck modelSalesGroupList modelSalesHotList modelPredCheck "
                   "modelCustomerDisplay")
        .split(QLatin1Char(' '));

} // namespace

class MainSetup : public FormTest::Setup
{
    Q_OBJECT

public:
    bool setUp(QString& failure) override
    {
        Orvel::registerMetaTypes();
        TestSupport::resetHome();
        m_standIns = std::make_unique<StandIns>();
        if (!m_standIns->start()) {
            failure = m_standIns->error();
            return false;
        }
        QJsonObject conf = m_standIns->configuration();
        conf.remove(QStringLiteral("DisplayEscPos"));
        // The bank terminal and the QR payment show their receipts in a
        // report; the QR payment is one of the other kinds.
        conf.insert(QStringLiteral("PosTerminalEBridge"),
                    QJsonObject{{"EBridgeLib", StandIns::ebridgeLibrary()}, {"Print", true}, {"ShowReport", true}});
        conf.insert(QStringLiteral("OrvelZarnLib"),
                    QJsonObject{{"LibPath", StandIns::zarnLibrary()}, {"ShowReport", true}});
        QJsonObject fiscal = conf.value(QStringLiteral("OrvelPK")).toObject();
        fiscal.insert(QStringLiteral("PaymOther"), QStringLiteral("ПРОЧЕЕ,ЗАРН"));
        conf.insert(QStringLiteral("OrvelPK"), fiscal);
        conf.insert(QStringLiteral("CustomerDisplay"),
                    QJsonObject{{"WindowLeft", 1040}, {"WindowTop", 0}, {"WindowWidth", 640}, {"WindowHeigth", 480}});
        m_run = std::make_unique<AppRun>();
        if (!m_run->start(conf)) {
            failure = QStringLiteral("start: ") + m_run->error();
            return false;
        }
        for (const QString& name : kNames) {
            QObject* object = m_run->object(name);
            if (!object) {
                failure = QStringLiteral("not published: ") + name;
                return false;
            }
            publish(name, object);
        }
        publish(QStringLiteral("plgDisplay"), &m_display);
        m_fullScreen =
            std::make_unique<StateobjectInformation>(QJsonObject{{"FullScreen", true}, {"FontSize", 14}}, nullptr);
        return true;
    }

    void tearDown() override
    {
        m_fullScreen.reset();
        m_run.reset();
        m_standIns.reset();
    }

    // A user of the sample shop logs in through the checked call.
    Q_INVOKABLE bool login(const QString& name, const QString& password)
    {
        auto* users = m_run->as<ModelUsers>(QStringLiteral("modelUsers"));
        auto* auth = m_run->as<Auth>(QStringLiteral("plgAuth"));
        users->loadData();
        for (int i = 0; i < users->rowCount(); ++i) {
            if (users->getUserByIndex(i).Name == name)
                return auth->logInAppUser(users->getUserByIndex(i), password);
        }
        return false;
    }

    // The program's object of that name published again (after withdraw()).
    Q_INVOKABLE void restore(const QString& name)
    {
        republish(name, name == QLatin1String("plgDisplay") ? &m_display : m_run->object(name));
    }
    // "soInformation" with the full-screen flag, font size 14 and no data
    // store behind it.
    Q_INVOKABLE void useFullScreenInformation() { republish(QStringLiteral("soInformation"), m_fullScreen.get()); }

    // The lines of the open check (0 without one).
    Q_INVOKABLE int checkLines()
    {
        auto* check = m_run->as<ModelCheck>(QStringLiteral("modelCheck"));
        return check->check() ? int(check->check()->Lines.size()) : 0;
    }

private:
    std::unique_ptr<StandIns> m_standIns;
    std::unique_ptr<AppRun> m_run;
    std::unique_ptr<StateobjectInformation> m_fullScreen;
    FormTest::DisplayStandIn m_display;
};

ORVEL_FORM_TEST_MAIN(tst_forms_main, MainSetup)
#include "tst_forms_main.moc"
