#pragma once

#include "DataStoreFixture.h"
#include "TestSupport.h"

#include <memory>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class Auth;
class DalvexControl;
class FiscalOrvelPos;
class ModelFiscal;
class StateobjectInformation;
class Storage;

namespace FormTest {

class Setup;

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
    };

    Services();
    explicit Services(const Options& options);
    ~Services();

    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // Starts the stand-ins and builds the objects; false with the reason.
    bool start(QString& failure);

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

} // namespace FormTest
