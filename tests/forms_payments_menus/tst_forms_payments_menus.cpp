#include "Auth.h"
#include "EmulatorClients.h"
#include "FiscalOrvelPos.h"
#include "FormServices.h"
#include "FormTest.h"
#include "ModelCheck.h"
#include "ModelCustomerDisplay.h"
#include "ModelFiscal.h"
#include "OrvelDataModel.h"
#include "OrvelPatterns.h"
#include "PaymentLibraries.h"
#include "PosTerminalEBridge.h"
#include "QrCodeImage.h"
#include "QrDecode.h"
#include "Scaner.h"
#include "Storage.h"
#include "TestSupport.h"
#include "ZarnLibIntegration.h"

#include <memory>

#include <QJsonObject>
#include <QVariantList>
#include <QVariantMap>

// The bank terminal and QR payment menus with the objects the program
// publishes, wired as the module set wires them:
//
//   "fm"              ModelFiscal on FiscalOrvelPos on orvelpos-emulator,
//                     storing into Storage on dalvex-emulator (samples/shop.json)
//   "plgAuth"         Auth, a cashier of the sample shop logged in by the tests
//   "plgPosTerminal"  PosTerminalEBridge on the ebridge-emulator library,
//                     printing its receipts through "fm"
//   "plgZarn"         ZarnLibIntegration on the zarnlib-emulator library,
//                     asking "fm" for the next number and printing through it
//   "plgScaner"       the real scanner module (no port), whose routing the
//                     tests drive with scan()
//   "soInformation"   StateobjectInformation
//   "modelCheck"      the real ModelCheck on the same store, fiscal model and
//                     authentication: the check the QR module pays, where the
//                     QR refunds are recorded
//   "modelCustomerDisplay"  the real ModelCustomerDisplay on that check model

class PaymentMenusSetup : public FormTest::ServicesSetup
{
    Q_OBJECT

public:
    bool setUp(QString& failure) override
    {
        // The fiscal register starts with a shift open and a document
        // behind it, as a register in use does.
        // Starting wipes the test's home: the files of this suite come after.
        if (!startServices(FormTest::Services::Options::shiftOpen(), failure))
            return false;
        ModelFiscal* fiscal = m_services->fiscal.get();
        if (!m_payment.startTerminal(true, true, failure) || !m_payment.startZarn(false, true, failure))
            return false;
        PosTerminalEBridge* terminal = m_payment.terminal.get();
        ZarnLibIntegration* zarn = m_payment.zarn.get();
        if (!m_scaner.init(QJsonObject()) || !m_router.init(QJsonObject())) {
            failure = QStringLiteral("scanner init: ") + m_scaner.errorString();
            return false;
        }

        m_check = m_services->newCheckModel();
        m_customer =
            std::make_unique<ModelCustomerDisplay>(QJsonObject{{QStringLiteral("WindowLeft"), 0},
                                                               {QStringLiteral("WindowTop"), 0},
                                                               {QStringLiteral("WindowWidth"), 800},
                                                               {QStringLiteral("WindowHeigth"), 600},
                                                               {QStringLiteral("MaxLinesCount"), 5},
                                                               {QStringLiteral("LeftField"), 270},
                                                               {QStringLiteral("TotalColor"), QStringLiteral("navy")},
                                                               {QStringLiteral("ListColor"), QStringLiteral("black")}},
                                                   m_check.get());

        // As the module set wires them.
        QObject::connect(terminal, SIGNAL(sgnPrintBankCheck(QString)), fiscal, SLOT(printText(QString)));
        QObject::connect(zarn, &ZarnLibIntegration::sgnPrintText, fiscal, &ModelFiscal::printText);
        QObject::connect(zarn, &ZarnLibIntegration::sgnGetNextCheckNumber, fiscal, &ModelFiscal::sltGetNextCheckNumber);
        QObject::connect(zarn, &ZarnLibIntegration::sgnGetCheckContent, m_check.get(), &ModelCheck::sltGetCheck);
        QObject::connect(&m_scaner, &ModuleScaner::isEnvironmentBusy, terminal, &PosTerminalEBridge::sltInProgress);

        // Where the scanner sent each scan.
        for (Scaner* scaner : {&m_scaner, &m_router}) {
            QObject::connect(scaner, &ModuleScaner::scanerEventGoods, this,
                             [this] { m_route = QStringLiteral("goods"); });
            QObject::connect(scaner, &ModuleScaner::scanerEventMark, this, [this] {
                m_route = QStringLiteral("mark");
                return false;
            });
            QObject::connect(scaner, &ModuleScaner::scanerEventRtP, this, [this] {
                m_route = QStringLiteral("rtp");
                return false;
            });
            QObject::connect(scaner, &ModuleScaner::scanerEventPredCheck, this,
                             [this] { m_route = QStringLiteral("predcheck"); });
            QObject::connect(scaner, &ModuleScaner::scanerEventUser, this,
                             [this] { m_route = QStringLiteral("user"); });
        }

        publish(QStringLiteral("plgPosTerminal"), terminal);
        publish(QStringLiteral("plgZarn"), zarn);
        publish(QStringLiteral("plgScaner"), &m_scaner);
        publish(QStringLiteral("modelCheck"), m_check.get());
        publish(QStringLiteral("modelCustomerDisplay"), m_customer.get());
        return true;
    }

    void tearDown() override
    {
        m_customer.reset();
        m_check.reset();
        m_payment.zarn.reset();
        m_payment.terminal.reset();
        ServicesSetup::tearDown();
    }

    // Goods into the check, as the quick-sale list hands them over.
    Q_INVOKABLE void addGoods(const QString& name, const QString& barcode, double price, double quantity)
    {
        FormTest::addGoods(*m_check, name, barcode, price, quantity);
    }
    // A new open check with one line of milk: the check of the QR sales.
    // The check left open by the test before is paid in cash first.
    Q_INVOKABLE bool newCheck() { return FormTest::newMilkCheck(*m_check, 1.5, 2); }
    // The current check as JSON, and as the data store holds it now.
    Q_INVOKABLE QVariantMap currentCheck() const { return FormTest::Services::checkJson(*m_check); }
    Q_INVOKABLE QVariantMap storedCurrentCheck() { return m_services->storedCheck(*m_check); }

    // The bank terminal stand-in's next answers (the emulator's control
    // keys); an empty map approves every operation.
    Q_INVOKABLE bool setTerminal(const QVariantMap& control) { return m_payment.setTerminalControl(control); }
    // The request texts the terminal library received, in order.
    Q_INVOKABLE QStringList terminalRequests() const { return m_payment.terminalRequests(); }

    // The QR stand-in's next payments (the emulator's control keys); an
    // empty map: paid at once, a pay link shown.
    Q_INVOKABLE bool setZarn(const QVariantMap& control) { return m_payment.setZarnControl(control); }
    // What crossed the QR library's boundary: the journal's entries of one
    // kind ("execute", "setCncp", "interrupt", "reply", ...), in order.
    Q_INVOKABLE QVariantList zarnEvents(const QString& event) const { return m_payment.zarnEvents(event); }
    // Configures the QR module again: the payer's code asked for or not,
    // its report shown or not.
    Q_INVOKABLE bool setZarnMode(bool scanMobileQrCode, bool showReport)
    {
        return m_payment.configureZarn(scanMobileQrCode, showReport);
    }

    // The fiscal register's printer, through its control channel.
    Q_INVOKABLE QStringList printerLines() { return posControl().printerLines(); }

    // The scanner module routes a scan as it routes every scan it reads;
    // lastRoute() tells where it went ("rtp", "goods", "mark", ...).
    Q_INVOKABLE void scan(const QString& text)
    {
        m_route.clear();
        m_scaner.routeEvent(text);
    }
    Q_INVOKABLE QString lastRoute() const { return m_route; }
    // Where the scanner module would send a scan, asked of a second
    // instance that nothing else listens to.
    Q_INVOKABLE QString routeOf(const QString& text)
    {
        m_route.clear();
        m_router.routeEvent(text);
        return m_route;
    }
    Q_INVOKABLE QString payLinkHost() const { return ::payLinkHost(); }

    // The text of the QR code in a "data:" URL image; empty when there is
    // none or it cannot be read.
    Q_INVOKABLE QString decodeQr(const QString& dataUrl) const
    {
        QString text, failure;
        const QImage image = imageFromDataUrl(dataUrl);
        if (image.isNull() || !decodeQrImage(image, &text, &failure))
            return QString();
        return text;
    }

    // A QR code of text as the QR module draws it, as a "data:" URL.
    Q_INVOKABLE QString qrDataUrl(const QString& text) const
    {
        QString error;
        return QrCodeImage::toDataUrl(QrCodeImage::draw(text, &error));
    }

    // A sale check of the open shift registered and stored through the
    // fiscal model as the payment sequence leaves it: paid in cash, and by
    // QR for rtpSum with the payment's identifiers when rtpUid is given. Its
    // "Number", or an empty text when it was not registered.
    Q_INVOKABLE QString registerCheck(double price, const QString& rtpUid, const QString& rtpInvoiceId, double rtpSum,
                                      int rtpCncp)
    {
        Orvel::Check check(m_services->auth()->getAppUser(), m_services->driver->getSerialId(), 0);
        Orvel::Goods goods;
        goods.Name = QStringLiteral("Хлеб «Нарочанский»");
        goods.Barcode = QStringLiteral("4810000010093");
        goods.Price = price;
        check.addLine(goods, 1);
        check.startRegistration(QString());
        if (rtpSum > 0)
            check.addPayment(Orvel::Payment(3, rtpSum, m_services->fiscal->getPaymOther()), false);
        if (check.TotalSum - rtpSum > 0)
            check.addPayment(Orvel::Payment(1, check.TotalSum - rtpSum, QString()), false);
        check.RtpUid = rtpUid;
        check.RtpInvoiceId = rtpInvoiceId;
        check.RtpSum = rtpSum;
        check.RtpCncp = rtpCncp;
        if (!m_services->fiscal->check(&check, true, false))
            return QString();
        return check.Number;
    }

private:
    OrvelPosControl posControl() const { return OrvelPosControl(m_services->pos->port()); }

    FormTest::PaymentLibraries m_payment;
    Scaner m_scaner;
    Scaner m_router;
    std::unique_ptr<ModelCheck> m_check;
    std::unique_ptr<ModelCustomerDisplay> m_customer;
    QString m_route;
};

#ifndef ORVEL_SUITE_NAME
#define ORVEL_SUITE_NAME tst_forms_payments_menus
#endif
ORVEL_FORM_TEST_MAIN(ORVEL_SUITE_NAME, PaymentMenusSetup)
#include "tst_forms_payments_menus.moc"
