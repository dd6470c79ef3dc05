#include "Auth.h"
#include "Check.h"
#include "DiscountSimpl.h"
#include "EmulatorClients.h"
#include "FindOptions.h"
#include "FormServices.h"
#include "FormTest.h"
#include "ModelCheck.h"
#include "ModelFiscal.h"
#include "OrvelDataModel.h"
#include "OrvelKeys.h"
#include "Storage.h"

#include <QJsonObject>
#include <QVariantMap>

#include <memory>

namespace K = Orvel::Keys;

// The discount forms on the real discount module (the sample shop's
// discount catalogue in the data-store emulator) and the real check model,
// whose check the tests fill with the sample shop's goods.
class DiscountSetup : public FormTest::ServicesSetup
{
    Q_OBJECT

public:
    bool setUp(QString& failure) override
    {
        if (!startServices(FormTest::Services::Options(), failure))
            return false;
        m_discount.storage = m_services->storage();
        m_discount.auth = m_services->auth();
        m_discount.init(QJsonObject());
        buildCheck();
        publish(QStringLiteral("plgDiscount"), &m_discount);
        publish(QStringLiteral("modelCheck"), m_check.get());
        return true;
    }

    void tearDown() override
    {
        m_check.reset();
        m_oldCheck.reset();
        ServicesSetup::tearDown();
    }

    // A check model of its own for the next test (no check yet), published
    // as "modelCheck", with a cashier logged in.
    Q_INVOKABLE bool resetCheck()
    {
        buildCheck();
        republish(QStringLiteral("modelCheck"), m_check.get());
        return m_services->store->logIn(Orvel::User::RoleCashier);
    }

    // Adds the sample shop's goods with that barcode to the check, as the
    // goods search does.
    Q_INVOKABLE bool addGoods(const QString& barcode, double quantity)
    {
        FindOptions options;
        options.conditions.append(FindCondition(K::Goods::Barcode, FindCondition::Eq, barcode));
        const QList<Orvel::Goods> found = m_services->storage()->loadGoods(false, options);
        if (found.size() != 1)
            return false;
        const int lines = m_check->rowCount();
        m_check->sltDataFound(found.first(), quantity);
        return m_check->rowCount() == lines + 1;
    }

    // Gives the last line the marking code it waits for.
    Q_INVOKABLE bool scanMark(const QString& code) { return m_check->scanerEventMark(code); }

    // The current check as its JSON (empty without one), and as the data
    // store holds it now.
    Q_INVOKABLE QVariantMap check() const { return FormTest::Services::checkJson(*m_check); }
    Q_INVOKABLE QVariantMap storedCheck() { return m_services->storedCheck(*m_check); }

    // The discount module and the check model taken away (and put back),
    // for the document that loads the forms without them.
    Q_INVOKABLE void withdrawModules()
    {
        withdraw(QStringLiteral("plgDiscount"));
        withdraw(QStringLiteral("modelCheck"));
    }
    Q_INVOKABLE void withdrawDiscount() { withdraw(QStringLiteral("plgDiscount")); }
    Q_INVOKABLE void restoreModules()
    {
        republish(QStringLiteral("plgDiscount"), &m_discount);
        republish(QStringLiteral("modelCheck"), m_check.get());
    }

private:
    void buildCheck()
    {
        auto check = m_services->newCheckModel();
        // The previous model goes only after the new one is published.
        m_oldCheck = std::move(m_check);
        m_check = std::move(check);
    }

    DiscountSimpl m_discount;
    std::unique_ptr<ModelCheck> m_check;
    std::unique_ptr<ModelCheck> m_oldCheck;
};

ORVEL_FORM_TEST_MAIN(tst_forms_discount, DiscountSetup)
#include "tst_forms_discount.moc"
