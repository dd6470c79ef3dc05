#include "Auth.h"
#include "EmulatorClients.h"
#include "FindOptions.h"
#include "FormServices.h"
#include "FormTest.h"
#include "ModelCheck.h"
#include "ModelFiscal.h"
#include "ModelSalesHotList.h"
#include "ModelUsers.h"
#include "OrvelDataModel.h"
#include "OrvelKeys.h"
#include "ScalesMassaK.h"
#include "ScalesStandIn.h"
#include "Storage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantMap>

#include <memory>

namespace K = Orvel::Keys;

// The check panel on the objects the program publishes for it:
//
//   "modelCheck"        ModelCheck on Storage (dalvex-emulator, samples/shop.json),
//                       Auth and ModelFiscal (orvelpos-emulator)
//   "modelUsers"        ModelUsers on the same store (the senior-cashier list)
//   "plgAuth", "fm", "soInformation"   from FormTest::Services
//   "modelSalesHotList" ModelSalesHotList on the same store
//   "plgScales"         ScalesMassaK on massak-emulator (a pseudo-terminal)
//
// Each test starts from a check model of its own (resetCheck), so no check
// is carried from one test to the next.
class CheckSetup : public FormTest::ServicesSetup
{
    Q_OBJECT

public:
    bool setUp(QString& failure) override
    {
        // The register's shift is open, so that checks are registered and
        // cancelled.
        if (!startServices(FormTest::Services::Options::shiftOpen(), failure))
            return false;
        if (!m_scalesDevice.start(QStringLiteral("massak-emulator"),
                                  {QStringLiteral("--protocol"), QStringLiteral("100")})) {
            failure = QStringLiteral("massak-emulator did not start");
            return false;
        }
        if (!m_scalesDevice.startDriver(
                m_scales, ShortPollMs,
                QJsonObject{{QStringLiteral("Protocol"), 100}, {QStringLiteral("Baudrate"), 57600}})) {
            failure = QStringLiteral("scales init: ") + m_scales.errorString();
            return false;
        }
        m_users = std::make_unique<ModelUsers>(m_services->storage(), m_services->auth());
        m_hotList = std::make_unique<ModelSalesHotList>(m_services->storage());
        buildCheck(QJsonObject());
        publish(QStringLiteral("modelCheck"), m_check.get());
        publish(QStringLiteral("modelUsers"), m_users.get());
        publish(QStringLiteral("modelSalesHotList"), m_hotList.get());
        publish(QStringLiteral("plgScales"), &m_scales);
        return true;
    }

    void tearDown() override
    {
        m_check.reset();
        m_oldCheck.reset();
        m_hotList.reset();
        m_users.reset();
        m_scales.onClose();
        m_scalesDevice.stop();
        ServicesSetup::tearDown();
    }

    // A check model of its own for the next test (no check yet), with the
    // settings given ({"FreeDelete": true}, ...), published as "modelCheck".
    Q_INVOKABLE void resetCheck(const QVariantMap& settings)
    {
        buildCheck(QJsonObject::fromVariantMap(settings));
        republish(QStringLiteral("modelCheck"), m_check.get());
    }

    // Logs in the sample shop's user with exactly these role bits (2 the
    // cashier, 6 the senior cashier, 0 nobody).
    Q_INVOKABLE bool logIn(int roleFlag) { return m_services->store->logIn(roleFlag); }

    // Adds the sample shop's goods with that barcode (or, when no goods has
    // it, that vendor code) as the goods search does.
    Q_INVOKABLE bool addGoods(const QString& code, double quantity)
    {
        QList<Orvel::Goods> found = find(K::Goods::Barcode, code);
        if (found.isEmpty())
            found = find(K::Goods::VendorCode, code);
        if (found.size() != 1)
            return false;
        m_check->sltDataFound(found.first(), quantity);
        return true;
    }

    // Gives the line that waits for it the marking code.
    Q_INVOKABLE bool scanMark(const QString& code) { return m_check->scanerEventMark(code); }

    // The current check as JSON (empty without one).
    Q_INVOKABLE QVariantMap check() const { return FormTest::Services::checkJson(*m_check); }

    // The line the panel last told the model it selected.
    Q_INVOKABLE int modelCurrentIndex() const { return m_check->getCurrentIndex(); }

    // The next registration reaches the register but its reply is lost,
    // and the register's numbering then tells nothing: its outcome stays
    // undecided.
    Q_INVOKABLE bool loseNextRegistration()
    {
        const OrvelPosControl pos(m_services->pos->port());
        const QJsonObject normalInfo{{"Kind", "patch"}, {"Set", QJsonObject()}, {"Method", "info"}};
        const QJsonObject lostReply{{"Kind", "dropReply"}, {"Method", "check"}};
        const QJsonObject noNumber{{"Kind", "patch"}, {"Set", QJsonObject{{"DocNumber", "нет"}}}, {"Method", "info"}};
        return pos.queue(QJsonArray{normalInfo, lostReply, noNumber});
    }
    // How often the register registered the check with that "Id".
    Q_INVOKABLE int registeredCount(const QString& id) const
    {
        return int(m_services->pos->journal(QStringLiteral("registered"), {{"Path", "/check"}, {"Id", id}}).size());
    }
    // The stored current check.
    Q_INVOKABLE QVariantMap storedCheck() { return m_services->storedCheck(*m_check); }

    // The scales' next answer: a weight in grams, stable or not.
    Q_INVOKABLE bool answerWeight(int grams, bool stable)
    {
        return m_scalesDevice.control().answerWeight(grams, 1, stable);
    }
    // Weighing requests the scales received so far (8-byte frames).
    Q_INVOKABLE int scalesRequests() const { return int(m_scalesDevice.control().received().size() / 8); }
    // Scales taken away, scales not initialised, or the real ones back.
    Q_INVOKABLE void withdrawScales() { withdraw(QStringLiteral("plgScales")); }
    Q_INVOKABLE void useUninitialisedScales() { republish(QStringLiteral("plgScales"), &m_idleScales); }
    Q_INVOKABLE void useScales() { republish(QStringLiteral("plgScales"), &m_scales); }

private:
    QList<Orvel::Goods> find(const QString& key, const QString& value)
    {
        FindOptions options;
        options.conditions.append(FindCondition(key, FindCondition::Eq, value));
        return m_services->storage()->loadGoods(false, options);
    }

    void buildCheck(const QJsonObject& settings)
    {
        auto check = m_services->newCheckModel(settings);
        // The previous model goes only after the new one is published.
        m_oldCheck = std::move(m_check);
        m_check = std::move(check);
    }

    ScalesStandIn<MassaKControl> m_scalesDevice;
    ScalesMassaK m_scales;
    ScalesMassaK m_idleScales;
    std::unique_ptr<ModelUsers> m_users;
    std::unique_ptr<ModelSalesHotList> m_hotList;
    std::unique_ptr<ModelCheck> m_check;
    std::unique_ptr<ModelCheck> m_oldCheck;
};

ORVEL_FORM_TEST_MAIN(tst_forms_check, CheckSetup)
#include "tst_forms_check.moc"
