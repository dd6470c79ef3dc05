/*
 * Sets up a sale for tests: an emulated data store, optionally an emulated register with the
 * fiscal driver and model on top, and lookups into the sample shop. start() launches the emulator
 * processes first, because startProgramObjects() then connects to them. restartProgramObjects()
 * rebuilds only the program's side, so whatever the emulators hold survives it. The start steps
 * return false on failure and leave the reason in failure.
 */
#include "SaleTestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "FiscalOrvelPosKeys.h"
#include "OrvelKeys.h"

namespace {

QJsonObject sampleShop()
{
    // Read and parsed once, on the first call. An unreadable or invalid file gives an empty
    // object, so lookups then find nothing instead of failing.
    static const QJsonObject shop =
        QJsonDocument::fromJson(TestSupport::readFile(TestSupport::sourceDir() + QStringLiteral("/samples/shop.json")))
            .object();
    return shop;
}

} // namespace

SaleTestEnv::SaleTestEnv() = default;

SaleTestEnv::~SaleTestEnv()
{
    // The fiscal model and the driver hold plain pointers, so the model goes first and the storage
    // closes while the driver still exists. The register process ends last, after its client.
    // storage() is null if the start failed early.
    fiscal.reset();
    if (storage())
        storage()->onClose();
    driver.reset();
    pos.reset();
}

bool SaleTestEnv::start(bool fiscalToo)
{
    withFiscal = fiscalToo;
    store.withSampleShop();
    if (!store.startEmulator()) {
        failure = store.failure();
        return false;
    }
    if (withFiscal) {
        pos = std::make_unique<TestSupport::EmulatorProcess>(QStringLiteral("orvelpos-emulator"));
        pos->withJournal();
        if (!pos->start()) {
            failure = pos->startError();
            return false;
        }
    }
    return startProgramObjects() && logIn(Orvel::User::RoleCashier);
}

bool SaleTestEnv::startProgramObjects()
{
    QString serial;
    if (withFiscal) {
        driver = std::make_unique<FiscalOrvelPos>();
        QJsonObject settings = posSettings;
        // Inserted after copying posSettings, so these three values win over the same keys there.
        settings.insert(OrvelPos::Setting::Host, QStringLiteral("127.0.0.1"));
        settings.insert(OrvelPos::Setting::Port, int(pos->port()));
        settings.insert(OrvelPos::Setting::TransferTimeout, TestSupport::timeoutMs(posTransferTimeoutMs));
        if (!driver->init(settings)) {
            failure = QStringLiteral("driver init: ") + driver->errorString();
            return false;
        }
        serial = driver->getSerialId();
    }
    // The driver is initialised before this because its serial number is needed to connect;
    // without a register the serial stays empty.
    if (!store.connect(serial)) {
        failure = store.failure();
        return false;
    }
    if (withFiscal) {
        // The driver can get its storage only now, since the storage connection itself needed the
        // driver's serial.
        driver->storage = storage();
        fiscal = std::make_unique<ModelFiscal>(driver.get(), login(), storage());
        driver->start();
        if (driver->getSerialId().isEmpty()) {
            failure = QStringLiteral("the fiscal driver reports no serial number");
            return false;
        }
    }
    return true;
}

// Keeps withFiscal and posSettings from before. Unlike start(), it does not call logIn().
bool SaleTestEnv::restartProgramObjects()
{
    fiscal.reset();
    if (storage())
        storage()->onClose();
    driver.reset();
    return startProgramObjects();
}

Orvel::User SaleTestEnv::user(const QString& name, int roleFlag)
{
    return Orvel::User(QJsonObject{{Orvel::Keys::Catalog::Name, name}, {Orvel::Keys::User::RoleFlag, roleFlag}});
}

Orvel::User SaleTestEnv::shopUser(const QString& name)
{
    return Orvel::User(shopRecord(QStringLiteral("User"), QStringLiteral("Name"), name));
}

// Makes one line per barcode, so a repeated barcode gives two lines.
Orvel::PredCheck SaleTestEnv::preCheckOf(const QStringList& barcodes)
{
    Orvel::PredCheck preCheck;
    preCheck.Barcode = QStringLiteral("9911111111111");
    for (const QString& barcode : barcodes)
        preCheck.Lines.append(Orvel::CheckLine(shopGoods(barcode), 1));
    return preCheck;
}

QJsonObject SaleTestEnv::shopRecord(const QString& collection, const QString& key, const QString& value)
{
    // The first match wins. A field that is absent or not a string reads as empty, so an empty
    // value matches the first record lacking the key.
    for (const QJsonValue& v : sampleShop().value(collection).toArray()) {
        if (v.toObject().value(key).toString() == value)
            return v.toObject();
    }
    return QJsonObject();
}

Orvel::Goods SaleTestEnv::shopGoods(const QString& barcode)
{
    return Orvel::Goods(shopRecord(QStringLiteral("Goods"), QStringLiteral("Barcode"), barcode));
}

Orvel::Goods SaleTestEnv::shopGoodsByVendorCode(const QString& vendorCode)
{
    return Orvel::Goods(shopRecord(QStringLiteral("Goods"), QStringLiteral("VendorCode"), vendorCode));
}

QString SaleTestEnv::shopSalesGroupId(const QString& name)
{
    return shopRecord(QStringLiteral("SalesGroup"), QStringLiteral("Name"), name).value("Id").toString();
}

bool SaleTestEnv::queuePosFault(const QJsonObject& fault)
{
    return posControl().queue(fault);
}

bool SaleTestEnv::startForSale(double cash)
{
    if (!start(true))
        return false;
    if (!fiscal->openShift()) {
        failure = QStringLiteral("the shift did not open: ") + fiscal->getLastError();
        return false;
    }
    if (!posControl().setCash(cash)) {
        failure = QStringLiteral("the register took no cash");
        return false;
    }
    if (!logIn(Orvel::User::RoleCashier)) {
        failure = QStringLiteral("no cashier in the sample shop");
        return false;
    }
    // Drops the entries made by opening the shift and setting the cash, so later journal checks
    // see only the sale.
    pos->forgetJournal();
    return true;
}

// Needs start(true), as pos is null otherwise.
QList<QJsonObject> SaleTestEnv::registered(const QString& id) const
{
    return pos->journal(QStringLiteral("registered"), {{"Path", "/check"}, {"Id", id}});
}

std::unique_ptr<ModelCheck> SaleTestEnv::newCheckModel(ModuleDisplay* display)
{
    // Without a register the fiscal pointer is null. A restart destroys the fiscal model, so make
    // a new check model afterwards.
    return std::make_unique<ModelCheck>(QJsonObject(), storage(), login(), fiscal.get(), display);
}

QStringList SaleTestEnv::paymentsOf(const QJsonArray& payments)
{
    QStringList out;
    for (const QJsonValue& v : payments) {
        const QJsonObject p = v.toObject();
        // A payment with TypeFlag 1, Sum 150.5 and Description "A" gives "1:150.5:A". Sums keep
        // six significant digits, so 12345.67 reads 12345.7.
        out.append(QStringLiteral("%1:%2:%3")
                       .arg(p.value("TypeFlag").toInt())
                       .arg(p.value("Sum").toDouble())
                       .arg(p.value("Description").toString()));
    }
    return out;
}
