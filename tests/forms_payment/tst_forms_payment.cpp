#include "Auth.h"
#include "EmulatorClients.h"
#include "FiscalOrvelPos.h"
#include "FormServices.h"
#include "FormTest.h"
#include "ModelCheck.h"
#include "ModelFiscal.h"
#include "OrvelDataModel.h"
#include "PaymentLibraries.h"
#include "PosTerminalEBridge.h"
#include "Storage.h"
#include "TestSupport.h"
#include "ZarnLibIntegration.h"

#include <memory>

#include <QJsonObject>
#include <QVariantList>
#include <QVariantMap>

// The payment and refund of a check with the objects the program publishes,
// wired as the module set wires them:
//
//   "fm"              ModelFiscal on FiscalOrvelPos on orvelpos-emulator
//                     (other payments "ИНОЕ,ЗАРН", two external check
//                     parameters), storing into Storage on dalvex-emulator
//   "plgAuth"         Auth, a cashier of the sample shop logged in by the tests
//   "modelCheck"      the real ModelCheck on the same store, fiscal model and
//                     authentication: the check being paid
//   "plgPosTerminal"  PosTerminalEBridge on the ebridge-emulator library
//   "plgZarn"         ZarnLibIntegration on the zarnlib-emulator library,
//                     paying the open check of "modelCheck"
//
// What reached the fiscal register is read from its journal ("registered"
// entries and the "check" requests), what reached the terminal from the
// terminal library's journal.

namespace {

FormTest::Services::Options serviceOptions()
{
    FormTest::Services::Options options;
    options.openShift = true;
    options.fiscalSettings = QJsonObject{
        {QStringLiteral("PaymOther"), QStringLiteral("ИНОЕ,ЗАРН")},
        {QStringLiteral("ExternalCheckParams"), QJsonObject{{QStringLiteral("1"), QStringLiteral("Доставка")},
                                                            {QStringLiteral("2"), QStringLiteral("Самовывоз")}}}};
#ifdef ORVEL_PAYMENT_NO_MARK
    // A register that does not work with marked goods.
    options.fiscalArgs = QStringList{QStringLiteral("--mark"), QStringLiteral("0")};
#endif
    return options;
}

} // namespace

class PaymentSetup : public FormTest::ServicesSetup
{
    Q_OBJECT

public:
    bool setUp(QString& failure) override
    {
        // Starting wipes the test's home: the files of this suite come after.
        if (!startServices(serviceOptions(), failure))
            return false;
        ModelFiscal* fiscal = m_services->fiscal.get();
        if (!m_payment.startTerminal(false, false, failure) || !m_payment.startZarn(false, false, failure))
            return false;
        ZarnLibIntegration* zarn = m_payment.zarn.get();

        m_check = m_services->newCheckModel();

        // As the module set wires them.
        QObject::connect(zarn, &ZarnLibIntegration::sgnPrintText, fiscal, &ModelFiscal::printText);
        QObject::connect(zarn, &ZarnLibIntegration::sgnGetNextCheckNumber, fiscal, &ModelFiscal::sltGetNextCheckNumber);
        QObject::connect(zarn, &ZarnLibIntegration::sgnGetCheckContent, m_check.get(), &ModelCheck::sltGetCheck);

        publish(QStringLiteral("plgPosTerminal"), m_payment.terminal.get());
        publish(QStringLiteral("plgZarn"), zarn);
        publish(QStringLiteral("modelCheck"), m_check.get());
        return true;
    }

    void tearDown() override
    {
        m_check.reset();
        m_payment.zarn.reset();
        m_payment.terminal.reset();
        ServicesSetup::tearDown();
    }

    // A new open check with one line of price × quantity. A check the test
    // before left open is paid in cash first.
    Q_INVOKABLE bool newCheck(double price, double quantity)
    {
        return FormTest::newMilkCheck(*m_check, price, quantity);
    }
    // The current check as JSON.
    Q_INVOKABLE QVariantMap currentCheck() const { return FormTest::Services::checkJson(*m_check); }
    // The current check as the data store holds it now.
    Q_INVOKABLE QVariantMap storedCurrentCheck() { return m_services->storedCheck(*m_check); }

    // The documents the fiscal register recorded ("registered" entries:
    // Id, Number, Refund).
    Q_INVOKABLE QVariantList registered() const
    {
        QVariantList result;
        for (const QJsonObject& entry : m_services->pos->journal(QStringLiteral("registered")))
            result.append(entry.toVariantMap());
        return result;
    }
    // The register refuses the next check.
    Q_INVOKABLE bool refuseNextCheck()
    {
        return posControl().refuse(QStringLiteral("check"), 3, QStringLiteral("Ошибка ФП"));
    }
    // The register answers the next check late (a slow register).
    Q_INVOKABLE bool answerNextCheckLate(int ms)
    {
        return posControl().registerThenAnswerLate(QStringLiteral("check"), ms);
    }
    Q_INVOKABLE bool clearFaults() { return posControl().clear(); }

    // The bank terminal stand-in's next answers (its control keys); an
    // empty map approves every operation.
    Q_INVOKABLE bool setTerminal(const QVariantMap& control) { return m_payment.setTerminalControl(control); }
    // The operation requests the terminal library received, in order.
    Q_INVOKABLE QStringList terminalRequests() const { return m_payment.terminalRequests(); }
    // The QR stand-in's next payments (its control keys); an empty map:
    // paid at once.
    Q_INVOKABLE bool setZarn(const QVariantMap& control) { return m_payment.setZarnControl(control); }
    // The QR payment module shows its receipts in a report, or not.
    Q_INVOKABLE bool showZarnReports(bool show) { return m_payment.configureZarn(false, show); }

private:
    OrvelPosControl posControl() const { return OrvelPosControl(m_services->pos->port()); }

    FormTest::PaymentLibraries m_payment;
    std::unique_ptr<ModelCheck> m_check;
};

#ifndef ORVEL_SUITE_NAME
#define ORVEL_SUITE_NAME tst_forms_payment
#endif
ORVEL_FORM_TEST_MAIN(ORVEL_SUITE_NAME, PaymentSetup)
#include "tst_forms_payment.moc"
