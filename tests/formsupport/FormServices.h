#pragma once

#include "DataStoreFixture.h"
#include "FormTest.h"
#include "TestSupport.h"

#include <memory>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class Auth;
class DalvexControl;
class FiscalOrvelPos;
class ModelCheck;
class ModelFiscal;
class StateobjectInformation;
class Storage;

namespace FormTest {

// The program's real data-store, authentication and fiscal objects, built
// against the stand-ins the way the module set builds them, for form tests
// that need the real C++ side behind the forms:
//
//   dalvex-emulator (seeded with samples/shop.json)  ->  Storage, Auth
//     (the test support's DataStoreFixture)
//   orvelpos-emulator                                 ->  FiscalOrvelPos
//   ModelFiscal, StateobjectInformation on top of them
//
// A suite's setup keeps one Services, starts it in setUp() and publishes it;
// it adds the models of its own forms (ModelUsers, ModelCheck, ...) built
// from these objects. The stand-ins run on free ports with journals in the
// test's home folder and are stopped when Services is destroyed. Starting
// wipes the test's home.
class Services
{
public:
    struct Options
    {
        // Start the fiscal stand-in and build the driver and ModelFiscal.
        bool fiscal = true;
        // The data store's seed file; empty: samples/shop.json.
        QString seedFile;
        // The "Application" section handed to Auth and StateobjectInformation.
        QJsonObject application;
        // Keys added to the fiscal driver's settings (other-payment names,
        // external check parameters, ...).
        QJsonObject fiscalSettings;
        // Arguments added to the fiscal stand-in's command line.
        QStringList fiscalArgs;
        // The register's state the fiscal stand-in starts from (written to
        // orvelpos-state.json in the test's home); empty: a new register.
        QJsonObject fiscalState;
        // Open the register's shift once started, so that checks are
        // registered and cancelled.
        bool openShift = false;

        // The usual options with the register's shift open.
        static Options shiftOpen();
    };

    Services();
    explicit Services(const Options& options);
    ~Services();

    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // Registers the program's meta types, starts the stand-ins, builds the
    // objects and publishes them to setup (publishTo); false with the
    // reason.
    bool start(Setup& setup, QString& failure);

    // Publishes the objects under the program's root-context names:
    // "soInformation", "plgAuth" and, with the fiscal part, "fm".
    void publishTo(Setup& setup);

    // The connected data-store module and the authentication module (null
    // before start()).
    Storage* storage() const;
    Auth* auth() const;

    // Logs in the user of that name of the seed; false when there is none.
    bool login(const QString& name);
    // The record with that "Id" of a collection as stored now (of one type
    // when given); empty when there is none.
    QJsonObject storedRecord(const QString& collection, const QString& type, const QString& id);

    // A check model on these objects (no pole display), as the module set
    // builds it; Model is ModelCheck or a suite's subclass of it.
    template <class Model = ModelCheck>
    std::unique_ptr<Model> newCheckModel(const QJsonObject& settings = QJsonObject()) const
    {
        return std::make_unique<Model>(settings, storage(), auth(), fiscal.get(), nullptr);
    }
    // The current check of a check model as JSON, and as the data store
    // holds it now (empty without a check).
    static QVariantMap checkJson(const ModelCheck& model);
    QVariantMap storedCheck(const ModelCheck& model);

    // The requests the data store received with that "Action", in order.
    QList<QJsonObject> storeRequests(const QString& action) const;
    // The records of a collection as stored now (of one type when given),
    // deleted ones included.
    QList<QJsonObject> stored(const QString& collection, const QString& type = QString());
    // The data store's control channel (faults: failNextRequest, ...).
    DalvexControl& storeControl();

    Options options;
    std::unique_ptr<TestSupport::DataStoreFixture> store;
    std::unique_ptr<TestSupport::EmulatorProcess> pos;
    std::unique_ptr<FiscalOrvelPos> driver;
    std::unique_ptr<ModelFiscal> fiscal;
    std::unique_ptr<StateobjectInformation> information;
};

// The base of a suite's setup on Services: it owns them, starts and
// publishes them (startServices), drops them after the suite's own objects
// (a suite's tearDown() ends with ServicesSetup::tearDown()), and lets the
// tests log the sample shop's users in and out.
class ServicesSetup : public Setup
{
    Q_OBJECT

public:
    // Logs in the sample shop's user of that name; false when there is none.
    Q_INVOKABLE bool login(const QString& name);
    // Locks the session: nobody is logged in.
    Q_INVOKABLE void lock();
    // The data store answers the next request with an error.
    Q_INVOKABLE bool failNextStoreRequest(const QString& message);

    void tearDown() override;

protected:
    bool startServices(const Services::Options& options, QString& failure);

    std::unique_ptr<Services> m_services;
};

// Goods into a check model's check, as the quick-sale list hands them over.
void addGoods(ModelCheck& model, const QString& name, const QString& barcode, double price, double quantity);
// A new open check with one line of milk of that price and quantity; a check
// with lines left open (by the test before) is paid in cash first. False
// when that payment failed or the check does not hold the one line.
bool newMilkCheck(ModelCheck& model, double price, double quantity);

} // namespace FormTest
