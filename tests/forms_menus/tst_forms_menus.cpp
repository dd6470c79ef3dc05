#include "Auth.h"
#include "EmulatorClients.h"
#include "FiscalOrvelPos.h"
#include "FormServices.h"
#include "FormTest.h"
#include "ModelCheck.h"
#include "ModelFiscal.h"
#include "ModelPredCheck.h"
#include "ModelUsers.h"
#include "OrvelDataModel.h"
#include "PaymentLibraries.h"
#include "PosTerminalEBridge.h"
#include "ScannerStandIn.h"
#include "Storage.h"
#include "TestSupport.h"

#include <memory>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>
#include <QVariantMap>

// The menus and operation forms with the objects the program publishes:
//
//   "fm"              ModelFiscal on FiscalOrvelPos on orvelpos-emulator,
//                     storing into Storage on dalvex-emulator (samples/shop.json)
//   "plgAuth"         Auth, a cashier of the sample shop logged in by the tests
//   "modelPredCheck"  ModelPredCheck on the same Storage
//   "modelUsers"      ModelUsers on the same Storage (for the cashier forms)
//   "plgScaner"       the harness's scanner stand-in
//   "plgPosTerminal"  PosTerminalEBridge on the ebridge-emulator library
//   "soInformation"   StateobjectInformation
//   "modelCheck"      a stand-in with the check model's calls these forms make
//
// With ORVEL_MENUS_NEGATIVE_CASH the fiscal stand-in starts from a register
// whose drawer holds a negative amount, which it then reports. With
// ORVEL_MENUS_REAL_CHECK "modelCheck" is the real check model on the same
// store, fiscal model and authentication.

namespace {

// The check model's calls the menus and the pre-check form make: whether a
// check with lines is open, and the pre-checks taken into the check.
class CheckModelStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool checkOpen MEMBER checkOpen)
    Q_PROPERTY(int linesCount MEMBER linesCount)
    // The answer of setPredCheck.
    Q_PROPERTY(bool takeAnswer MEMBER takeAnswer)

public:
    Q_INVOKABLE bool getCheckIsOpen() { return checkOpen; }
    Q_INVOKABLE int getLinesCount() { return linesCount; }
    Q_INVOKABLE bool setPredCheck(Orvel::PredCheck predCheck)
    {
        taken.append(QVariantMap{{QStringLiteral("Id"), predCheck.Id},
                                 {QStringLiteral("Barcode"), predCheck.Barcode},
                                 {QStringLiteral("Lines"), int(predCheck.Lines.size())},
                                 {QStringLiteral("TotalSum"), predCheck.TotalSum}});
        return takeAnswer;
    }

    // For the tests.
    Q_INVOKABLE QVariantList takenPredChecks() const { return taken; }
    Q_INVOKABLE void reset()
    {
        checkOpen = false;
        linesCount = 0;
        takeAnswer = true;
        taken.clear();
    }

private:
    bool checkOpen = false;
    int linesCount = 0;
    bool takeAnswer = true;
    QVariantList taken;
};

// The real check model with the one getter these forms call that its
// editing part has not brought yet: the number of lines, which is the row
// count of its list model. Goes once ModelCheck has getLinesCount itself.
class ModelCheckWithLinesCount : public ModelCheck
{
    Q_OBJECT

public:
    using ModelCheck::ModelCheck;
    Q_INVOKABLE int getLinesCount() { return rowCount(); }
};

#ifdef ORVEL_MENUS_NEGATIVE_CASH
// A register whose drawer holds less than nothing: an amount no drawer can
// hold, which the menus must not take as cash.
QJsonObject negativeCashRegister()
{
    return QJsonObject{
        {QStringLiteral("ShiftOpened"), true},
        {QStringLiteral("ShiftNumber"), 3},
        {QStringLiteral("ShiftOpenDate"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {QStringLiteral("NextDocNumber"), 20},
        {QStringLiteral("CashIn"), -12.5},
        {QStringLiteral("Counters"), QJsonObject()},
        {QStringLiteral("Documents"), QJsonArray()},
        {QStringLiteral("Shifts"), QJsonArray()}};
}
#endif

QVariantList toVariantList(const QList<QJsonObject>& objects)
{
    QVariantList list;
    for (const QJsonObject& object : objects)
        list.append(object.toVariantMap());
    return list;
}

} // namespace

class MenusSetup : public FormTest::ServicesSetup
{
    Q_OBJECT

public:
    bool setUp(QString& failure) override
    {
        FormTest::Services::Options options;
#ifdef ORVEL_MENUS_NEGATIVE_CASH
        options.fiscalState = negativeCashRegister();
#endif
        // Starting wipes the test's home: the files of this suite come after.
        if (!startServices(options, failure))
            return false;
        m_fiscal = m_services->fiscal.get();

        m_predChecks = std::make_unique<ModelPredCheck>(m_services->storage());
        m_users = std::make_unique<ModelUsers>(m_services->storage(), m_services->auth());

        if (!m_payment.startTerminal(false, false, failure))
            return false;

        publish(QStringLiteral("modelPredCheck"), m_predChecks.get());
        publish(QStringLiteral("modelUsers"), m_users.get());
        publish(QStringLiteral("plgScaner"), &m_scanner);
        publish(QStringLiteral("plgPosTerminal"), m_payment.terminal.get());
#ifdef ORVEL_MENUS_REAL_CHECK
        m_realCheck = m_services->newCheckModel<ModelCheckWithLinesCount>();
        publish(QStringLiteral("modelCheck"), m_realCheck.get());
#else
        publish(QStringLiteral("modelCheck"), &m_check);
#endif
        return true;
    }

    void tearDown() override
    {
        m_realCheck.reset();
        m_payment.terminal.reset();
        m_users.reset();
        m_predChecks.reset();
        ServicesSetup::tearDown();
    }

    // The register, through its control channel and the driver.
    Q_INVOKABLE bool setCash(double cash)
    {
        return control().setCash(cash);
    }
    Q_INVOKABLE double cash()
    {
        return control().state().value(QStringLiteral("CashIn")).toDouble(-1);
    }
    Q_INVOKABLE bool shiftOpened()
    {
        return control().state().value(QStringLiteral("ShiftOpened")).toBool();
    }
    Q_INVOKABLE bool openShift()
    {
        return shiftOpened() || m_fiscal->openShift();
    }
    Q_INVOKABLE bool closeShift()
    {
        return !shiftOpened() || m_fiscal->closeShift();
    }
    Q_INVOKABLE bool queuePosFault(const QVariantMap& fault)
    {
        return control().queue(QJsonObject::fromVariantMap(fault));
    }
    Q_INVOKABLE bool clearPosFaults()
    {
        return control().clear();
    }
    Q_INVOKABLE QStringList printerLines()
    {
        return control().printerLines();
    }
    Q_INVOKABLE QString lastFiscalError()
    {
        return m_fiscal->getLastError();
    }

    // The request bodies the fiscal service received for a method, in order.
    Q_INVOKABLE QVariantList posRequests(const QString& method) const
    {
        QVariantList result;
        for (const QJsonObject& line :
             m_services->pos->journal(QStringLiteral("request"), {{QStringLiteral("Path"), QLatin1Char('/') + method}}))
            result.append(line.value(QStringLiteral("Body")).toObject().toVariantMap());
        return result;
    }

    // The cash documents of a type as stored now.
    Q_INVOKABLE QVariantList storedDocuments(const QString& type)
    {
        return toVariantList(m_services->stored(QStringLiteral("CashDocuments"), type));
    }
    Q_INVOKABLE QVariantList storedPredChecks()
    {
        return toVariantList(m_services->stored(QStringLiteral("PredCheck"), QStringLiteral("PredCheck")));
    }
    // The barcode of a row of the pre-check table.
    Q_INVOKABLE QString predCheckBarcode(int row)
    {
        return m_predChecks->getItemByIndex(row).Barcode;
    }

    // The real check model's current check as JSON (empty without one, or
    // with the stand-in).
    Q_INVOKABLE QVariantMap currentCheck() const
    {
        const Orvel::Check* check = m_realCheck ? m_realCheck->check() : nullptr;
        return check ? check->toJson(false).toVariantMap() : QVariantMap();
    }

    // A sale check of the open shift registered and stored through the
    // fiscal model, as a payment would leave it: paid by card for posSum
    // (with the terminal's RRN and code) and in cash for the rest. Its
    // "Number" and "UID", or an empty map when it was not registered.
    Q_INVOKABLE QVariantMap registerSaleCheck(double price, const QString& posRrn, double posSum,
                                              const QString& originalCode)
    {
        Orvel::Check check(m_services->auth()->getAppUser(), m_services->driver->getSerialId(), 0);
        Orvel::Goods goods;
        goods.Name = QStringLiteral("Хлеб «Нарочанский»");
        goods.Barcode = QStringLiteral("4810000010093");
        goods.Price = price;
        check.addLine(goods, 1);
        check.startRegistration(QString());
        if (posSum > 0)
            check.addPayment(Orvel::Payment(2, posSum, QString()), false);
        if (check.TotalSum - posSum > 0)
            check.addPayment(Orvel::Payment(1, check.TotalSum - posSum, QString()), false);
        check.PosRRN = posRrn;
        check.PosSum = posSum;
        check.PosOriginalCode = originalCode;
        if (!m_fiscal->check(&check, true, false))
            return {};
        return {{QStringLiteral("Number"), check.Number}, {QStringLiteral("UID"), check.Signature}};
    }

    // The bank terminal stand-in's next answers (see the emulator's control
    // keys); an empty map approves every operation.
    Q_INVOKABLE bool setTerminal(const QVariantMap& control)
    {
        return m_payment.setTerminalControl(control);
    }
    // The request texts the terminal library received, in order.
    Q_INVOKABLE QStringList terminalRequests() const
    {
        return m_payment.terminalRequests();
    }

    // How many requests with that "Action" the data store received whose
    // text holds `part` (a collection name, a barcode).
    Q_INVOKABLE int storeRequestCount(const QString& action, const QString& part) const
    {
        int count = 0;
        for (const QJsonObject& request : m_services->storeRequests(action)) {
            if (QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)).contains(part))
                ++count;
        }
        return count;
    }

private:
    OrvelPosControl control() const
    {
        return OrvelPosControl(m_services->pos->port());
    }

    ModelFiscal* m_fiscal = nullptr;
    std::unique_ptr<ModelPredCheck> m_predChecks;
    std::unique_ptr<ModelUsers> m_users;
    FormTest::ScannerStandIn m_scanner;
    FormTest::PaymentLibraries m_payment;
    std::unique_ptr<ModelCheck> m_realCheck;
    CheckModelStandIn m_check;
};

#ifndef ORVEL_SUITE_NAME
#define ORVEL_SUITE_NAME tst_forms_menus
#endif
ORVEL_FORM_TEST_MAIN(ORVEL_SUITE_NAME, MenusSetup)
#include "tst_forms_menus.moc"
