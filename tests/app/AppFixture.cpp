/*
 * Runs the register's controller inside a test process against emulator processes. StandIns builds
 * and starts the emulators, then turns their ports and pseudo-terminal paths into a configuration,
 * so its start() has to succeed before configuration() is called. AppRun writes that configuration
 * to disk, creates the QML side and the controller, and takes the controller through its start
 * sequence. The remaining AppRun methods look objects up in the QML root context and act on them
 * as a scanner or a cashier would. stop() undoes a run, whether it started fully or failed in
 * init.
 */
#include "AppFixture.h"

#include "Auth.h"
#include "CoreApplication.h"
#include "ModelUsers.h"
#include "QmlBase.h"
#include "Scaner.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>

namespace {

std::unique_ptr<TestSupport::EmulatorProcess> serialStandIn(const QString& program)
{
    auto process = std::make_unique<TestSupport::EmulatorProcess>(program);
    process->withJournal().withPty();
    return process;
}

bool startOne(TestSupport::EmulatorProcess& process, QString& error)
{
    if (process.start())
        return true;
    error = process.startError();
    return false;
}

} // namespace

// Only builds the processes. fiscal stays null until start(), because its arguments depend on the
// serial number and on fiscalStateFile.
StandIns::StandIns(const QString& seedFile)
{
    const QString seed =
        seedFile.isEmpty() ? TestSupport::sourceDir() + QStringLiteral("/samples/shop.json") : seedFile;
    store = std::make_unique<TestSupport::EmulatorProcess>(QStringLiteral("dalvex-emulator"),
                                                           QStringList{QStringLiteral("--seed"), seed});
    store->withJournal();
    massak = serialStandIn(QStringLiteral("massak-emulator"));
    mertech = serialStandIn(QStringLiteral("mertech-emulator"));
    display = serialStandIn(QStringLiteral("poledisplay-emulator"));
}

StandIns::~StandIns() = default;

bool StandIns::start(const QString& serial)
{
    QStringList fiscalArgs{QStringLiteral("--serial"), serial};
    if (!fiscalStateFile.isEmpty()) {
        QFile::remove(fiscalStateFile);
        fiscalArgs << QStringLiteral("--state") << fiscalStateFile;
    }
    fiscal = std::make_unique<TestSupport::EmulatorProcess>(QStringLiteral("orvelpos-emulator"), fiscalArgs);
    fiscal->withJournal();
    // The chain stops at the first process that fails, so m_error names that one and those after
    // it are not launched.
    return startOne(*store, m_error) && startOne(*fiscal, m_error) && startOne(*massak, m_error) &&
           startOne(*mertech, m_error) && startOne(*display, m_error);
}

QString StandIns::ebridgeLibrary()
{
    return QStringLiteral(EBRIDGE_EMULATOR_PATH);
}

QString StandIns::zarnLibrary()
{
    return QStringLiteral(ZARNLIB_EMULATOR_PATH);
}

// Reads live ports and terminal paths and dereferences fiscal, which exists only after start().
// The scanner rule describes 99 followed by 11 digits, for example 9900000000024.
QJsonObject StandIns::configuration() const
{
    return QJsonObject{
        {"Storage", QJsonObject{{"Server", QStringLiteral("127.0.0.1:%1").arg(store->port())}}},
        {"Application", QJsonObject{{"AutolockTime", 0}, {"FullScreen", false}, {"FontSize", 12}}},
        {"Discount", QJsonObject{}},
        {"modelCheck", QJsonObject{}},
        {"AddGoods", QJsonObject{}},
        {"OrvelPK", QJsonObject{{"Host", "127.0.0.1"},
                                {"Port", int(fiscal->port())},
                                {"Currency", "BYN"},
                                {"PaymOther", "ПРОЧЕЕ"},
                                {"TransferTimeout", 3000}}},
        {"ScalesMK", QJsonObject{{"Port", massak->ptyPath()}, {"Baudrate", 9600}, {"Protocol", 100}}},
        {"DisplayEscPos", QJsonObject{{"Port", display->ptyPath()}, {"Baudrate", 9600}}},
        {"PosTerminalEBridge", QJsonObject{{"EBridgeLib", ebridgeLibrary()}, {"Print", true}}},
        {"OrvelZarnLib", QJsonObject{{"LibPath", zarnLibrary()}}},
        {"Scaner",
         QJsonObject{{"Rules", QJsonArray{QJsonObject{
                                   {"Type", "PredCheck"}, {"Regex", "99\\d{11}"}, {"Comment", "pre-checks"}}}}}},
        {"CustomerDisplay", QJsonObject{}},
    };
}

// Constructor and destructor are defined here because the header only forward-declares the two
// classes its unique_ptr members delete.
AppRun::AppRun() = default;

AppRun::~AppRun()
{
    stop();
}

bool AppRun::start(const QJsonObject& configuration)
{
    stop();
    const QString conf = TestSupport::machineDataDir() + QStringLiteral("/.OrvelFront/OrvelFront.conf");
    if (!TestSupport::writeFile(conf, QJsonDocument(configuration).toJson()))
        return false;

    m_qml = std::make_unique<QmlBase>();
    m_core = std::make_unique<CoreApplication>(qApp);
    // On failure the controller is kept, so error() can still read its text; the next stop()
    // releases it.
    if (!m_core->init(m_qml.get()))
        return false;
    m_started = true;
    m_core->registerPlugins();
    QCoreApplication::processEvents();
    m_core->createModels();
    m_core->connectAll();
    m_core->startModules();
    QCoreApplication::processEvents();
    return true;
}

// Does nothing without a controller, so a test's cleanup and the destructor may both call it.
void AppRun::stop()
{
    if (!m_core)
        return;
    // Copied now, since error() falls back to this text once the controller is gone.
    m_lastError = m_core->error();
    // After a failed init nothing was started, and nothing is stopped.
    if (m_started) {
        m_core->stopModules();
        // What the modules' onClose left pending (socket closings, log lines).
        QCoreApplication::processEvents();
    }
    m_started = false;
    m_core->releaseModules();
    // The controller goes before the QML object, whose raw pointer it received in init.
    m_core.reset();
    m_qml.reset();
}

QString AppRun::error() const
{
    return m_core ? m_core->error() : m_lastError;
}

QObject* AppRun::object(const QString& name) const
{
    if (!m_qml)
        return nullptr;
    // An unknown name gives an invalid QVariant, which converts to a null pointer.
    return m_qml->rootContext()->contextProperty(name).value<QObject*>();
}

bool AppRun::scanThroughDropFile(const QString& code)
{
    auto* scaner = as<Scaner>(QStringLiteral("plgScaner"));
    if (!scaner || !TestSupport::writeFile(Scaner::barcodeFilePath(), code.toUtf8()))
        return false;
    scaner->checkBarcodeFile();
    // Success means the scanner removed the file; it does not tell whether the code matched any
    // goods or rule.
    return !QFileInfo::exists(Scaner::barcodeFilePath());
}

bool AppRun::logIn(const QString& name, const QString& password)
{
    auto* users = as<ModelUsers>(QStringLiteral("modelUsers"));
    auto* auth = as<Auth>(QStringLiteral("plgAuth"));
    // A missing model or module skips the loop and yields false. The first user with the name
    // decides; a later namesake is not tried.
    for (int i = 0; users && auth && i < users->rowCount(); ++i) {
        if (users->getUserByIndex(i).Name == name)
            return auth->logInAppUser(users->getUserByIndex(i), password);
    }
    return false;
}
