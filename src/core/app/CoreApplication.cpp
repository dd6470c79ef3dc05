#include "CoreApplication.h"

#include "AppIdentity.h"
#include "EventWait.h"
#include "orveldebug.h"
#include "QmlBase.h"

#include "AddGoods.h"
#include "Auth.h"
#include "DiscountSimpl.h"
#include "DisplayEscPos.h"
#include "FiscalOrvelPos.h"
#include "ModelCheck.h"
#include "ModelCustomerDisplay.h"
#include "ModelFiscal.h"
#include "ModelPredCheck.h"
#include "ModelSalesGroupList.h"
#include "ModelSalesHotList.h"
#include "ModelUsers.h"
#include "ModuleScales.h"
#include "PosTerminalEBridge.h"
#include "RouterConnector.h"
#include "ScalesMassaK.h"
#include "ScalesMertech.h"
#include "Scaner.h"
#include "Search.h"
#include "StateobjectInformation.h"
#include "Storage.h"
#include "ZarnLibIntegration.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlContext>
#include <QTimer>

#include <algorithm>

namespace {

const QString kTag = QStringLiteral("COREAPP");

// Puts a module created by a row into the controller's typed pointer. A row
// whose create gives a module of another class is a programming error.
template <class T>
std::function<void(Module*)> storeInto(T*& slot, const char* name)
{
    return [&slot, name](Module* module) {
        slot = qobject_cast<T*>(module);
        if (module && !slot)
            qFatal("module set: the %s row created a module of another class", name);
    };
}

template <class T>
std::function<Module*()> make()
{
    return [] { return new T; };
}

ModuleRow requiredRow(const char* name, const char* section, std::function<Module*()> create,
                      std::function<void(Module*)> store)
{
    ModuleRow row;
    row.name = QString::fromLatin1(name);
    row.section = QString::fromLatin1(section);
    row.kind = ModuleRow::Required;
    row.create = std::move(create);
    row.store = std::move(store);
    return row;
}

ModuleRow optionalRow(const char* name, const char* section, std::function<Module*()> create,
                      std::function<void(Module*)> store, std::function<bool(Module*)> initialized)
{
    ModuleRow row = requiredRow(name, section, std::move(create), std::move(store));
    row.kind = ModuleRow::Optional;
    row.initialized = std::move(initialized);
    return row;
}

template <class T>
void deleteAndClear(T*& object)
{
    delete object;
    object = nullptr;
}

} // namespace

CoreApplication::CoreApplication(QObject* app) : m_settings(nullptr), m_app(app)
{
    QCoreApplication::setApplicationName(QString::fromLatin1(AppIdentity::Name));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(AppIdentity::Version));
    QCoreApplication::setOrganizationName(QString::fromLatin1(AppIdentity::OrganizationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(AppIdentity::OrganizationDomain));
    buildModuleRows();
}

// The modules and models are not deleted here (see the class comment).
CoreApplication::~CoreApplication() = default;

bool CoreApplication::init(QmlBase* qmlBase)
{
    m_qmlBase = qmlBase;

    const QString workFolder = dataFolderPath(QStringLiteral(".OrvelFront"));
    initLogging(workFolder);
    installDebugMessagesHandler();
    installDebugMessagesFilter(QmlBase::getDebugMessagesFilter());

    logInfo(kTag, nullptr, QString(78, QLatin1Char('-')));
    logInfo(kTag, nullptr,
            QStringLiteral("Application started from %1")
                .arg(QDir::toNativeSeparators(QCoreApplication::applicationFilePath())));
    logInfo(kTag, nullptr,
            QStringLiteral("%1 %2 %3")
                .arg(QCoreApplication::applicationName(), QString::fromLatin1(AppIdentity::Version),
                     QString::fromLatin1(AppIdentity::BuildDate)));

    if (!m_settings.load()) {
        m_error = m_settings.errorString();
    } else if (!createModules()) {
        // createModules left its reason in m_error.
    } else if (!connectStorage()) {
        // connectStorage left the data-store module's error text in m_error.
    } else {
        logInfo(kTag, nullptr, QStringLiteral("Init - done."));
        return true;
    }

    logCritical(kTag, nullptr, m_error);
    return false;
}

// The module set, in creation order. Required modules stop the start when
// their init fails; the optional devices stay only when their configuration
// succeeds and enables them. Only the MassaK scales leave a warning.
void CoreApplication::buildModuleRows()
{
    ModuleRow massaK =
        optionalRow("ScalesMassaK", "ScalesMK", make<ScalesMassaK>(), storeInto(m_scales, "ScalesMassaK"),
                    [](Module* m) { return static_cast<ScalesMassaK*>(m)->isPortOpened(); });
    massaK.warnOnFailure = true;
    massaK.keepOnFlag = true;

    ModuleRow mertech =
        optionalRow("ScalesMertech", "ScalesMT", make<ScalesMertech>(), storeInto(m_scales, "ScalesMertech"),
                    [](Module* m) { return static_cast<ScalesMertech*>(m)->isPortOpened(); });
    mertech.keepOnFlag = true;
    mertech.when = [this] { return m_scales == nullptr; };

    // The application object is the source of the events that postpone the
    // autolock.
    const auto makeAuth = [this]() -> Module* { return new Auth(m_app); };

    m_moduleRows = {
        requiredRow("Storage", "Storage", make<Storage>(), storeInto(m_storage, "Storage")),
        requiredRow("Auth", "Application", makeAuth, storeInto(m_auth, "Auth")),
        requiredRow("DiscountSimpl", "Discount", make<DiscountSimpl>(), storeInto(m_discount, "DiscountSimpl")),
        // The goods search reads the check model's section.
        requiredRow("Search", "modelCheck", make<Search>(), storeInto(m_search, "Search")),
        requiredRow("AddGoods", "AddGoods", make<AddGoods>(), storeInto(m_addGoods, "AddGoods")),
        requiredRow("FiscalOrvelPos", "OrvelPK", make<FiscalOrvelPos>(), storeInto(m_fiscal, "FiscalOrvelPos")),
        // The MassaK scales are the one optional device whose failed init is
        // reported (as a warning; the start goes on); they stay whenever their
        // port opened.
        massaK,
        // The Mertech scales only when the MassaK ones were not kept.
        mertech,
        optionalRow("DisplayEscPos", "DisplayEscPos", make<DisplayEscPos>(), storeInto(m_display, "DisplayEscPos"),
                    [](Module* m) { return static_cast<DisplayEscPos*>(m)->isInitialized(); }),
        optionalRow("PosTerminalEBridge", "PosTerminalEBridge", make<PosTerminalEBridge>(),
                    storeInto(m_posTerminal, "PosTerminalEBridge"),
                    [](Module* m) { return static_cast<PosTerminalEBridge*>(m)->isInitialized(); }),
        optionalRow("ZarnLibIntegration", "OrvelZarnLib", make<ZarnLibIntegration>(),
                    storeInto(m_zarnLib, "ZarnLibIntegration"),
                    [](Module* m) { return static_cast<ZarnLibIntegration*>(m)->isInitialized(); }),
        requiredRow("Scaner", "Scaner", make<Scaner>(), storeInto(m_scaner, "Scaner")),
    };
}

bool CoreApplication::createModules()
{
    return runModuleRows(
        m_moduleRows, [this](const QString& name) { return m_settings.section(name); }, m_error);
}

// The data store knows the cash box by the register's serial number.
bool CoreApplication::connectStorage()
{
    if (m_storage->connectToServer(m_fiscal->getSerialId(), QString(), QStringLiteral("cashbox")))
        return true;
    m_error = m_storage->errorString();
    return false;
}

void CoreApplication::publish(const QString& name, QObject* object)
{
    m_qmlBase->registerContext(name, object);
    m_published.append(name);
}

void CoreApplication::registerPlugins()
{
    publish(m_auth->getPluginName(), m_auth);

    // The plug-ins with forms of their own get their references, each just
    // before it is published.
    const QList<std::pair<ModuleGuiQml*, QString>> plugins = {
        {m_discount, m_discount->getPluginName()},
        {m_search, m_search->getPluginName()},
        {m_addGoods, m_addGoods->getPluginName()},
    };
    for (const auto& [plugin, name] : plugins) {
        plugin->storage = m_storage;
        plugin->qmlBase = m_qmlBase;
        plugin->rootContext = m_qmlBase->rootContext();
        plugin->auth = m_auth;
        publish(name, plugin);
    }

    // The fiscal driver stores nothing itself but keeps the link; it is not
    // published.
    m_fiscal->storage = m_storage;

    if (m_scales)
        publish(m_scales->getPluginName(), m_scales);
    if (m_display)
        publish(m_display->getPluginName(), m_display);
    if (m_posTerminal)
        publish(m_posTerminal->getPluginName(), m_posTerminal);
    if (m_zarnLib)
        publish(QStringLiteral("plgZarn"), m_zarnLib);

    publish(m_scaner->getPluginName(), m_scaner);
}

void CoreApplication::createModels()
{
    m_information = new StateobjectInformation(m_settings.section(QStringLiteral("Application")), m_storage);
    publish(QStringLiteral("soInformation"), m_information);

    m_modelUsers = new ModelUsers(m_storage, m_auth);
    publish(QStringLiteral("modelUsers"), m_modelUsers);

    m_modelFiscal = new ModelFiscal(m_fiscal, m_auth, m_storage);
    publish(QStringLiteral("fm"), m_modelFiscal);

    m_modelCheck =
        new ModelCheck(m_settings.section(QStringLiteral("modelCheck")), m_storage, m_auth, m_modelFiscal, m_display);
    publish(QStringLiteral("modelCheck"), m_modelCheck);

    m_modelSalesGroupList = new ModelSalesGroupList(m_storage);
    publish(QStringLiteral("modelSalesGroupList"), m_modelSalesGroupList);

    m_modelSalesHotList = new ModelSalesHotList(m_storage);
    publish(QStringLiteral("modelSalesHotList"), m_modelSalesHotList);

    m_modelPredCheck = new ModelPredCheck(m_storage);
    publish(QStringLiteral("modelPredCheck"), m_modelPredCheck);

    m_modelCustomerDisplay =
        new ModelCustomerDisplay(m_settings.section(QStringLiteral("CustomerDisplay")), m_modelCheck);
    publish(QStringLiteral("modelCustomerDisplay"), m_modelCustomerDisplay);
}

void CoreApplication::wire(const char* what, bool connected)
{
    if (!connected)
        logCritical(kTag, nullptr, QStringLiteral("Connection not made: %1").arg(QString::fromLatin1(what)));
}

// Every connection is a direct call on the GUI thread, so a signal with a
// result gets the answer of the connected slot.
void CoreApplication::connectAll()
{
    m_routerConnector = new RouterConnector(m_information);

    wire("scanerEventGoods -> RouterConnector::scanerEvent",
         connect(m_scaner, &ModuleScaner::scanerEventGoods, m_routerConnector, &RouterConnector::scanerEvent));
    wire("scanerEventGoods -> goods search sltScanerEvent",
         connect(m_scaner, SIGNAL(scanerEventGoods(QString)), m_search, SLOT(sltScanerEvent(QString))));
    wire("scanerEventPredCheck -> ModelPredCheck::scanerEvent",
         connect(m_scaner, &ModuleScaner::scanerEventPredCheck, m_modelPredCheck, &ModelPredCheck::scanerEvent));
    wire("scanerEventMark -> ModelCheck::scanerEventMark",
         connect(m_scaner, &ModuleScaner::scanerEventMark, m_modelCheck, &ModelCheck::scanerEventMark));
    wire("goods search dataFound -> ModelCheck sltDataFound",
         connect(m_search, SIGNAL(dataFound(Orvel::Goods, double)), m_modelCheck,
                 SLOT(sltDataFound(Orvel::Goods, double))));
    wire("add goods dataFound -> ModelCheck sltDataFound",
         connect(m_addGoods, SIGNAL(dataFound(Orvel::Goods, double)), m_modelCheck,
                 SLOT(sltDataFound(Orvel::Goods, double))));
    wire("Auth sgnSetUser -> ModelFiscal slotSetUser",
         connect(m_auth, SIGNAL(sgnSetUser(QString, QString)), m_modelFiscal, SLOT(slotSetUser(QString, QString))));
    wire("ModelSalesHotList::sgnAddGoods -> ModelCheck::sltAddGoods",
         connect(m_modelSalesHotList, &ModelSalesHotList::sgnAddGoods, m_modelCheck, &ModelCheck::sltAddGoods));
    wire("ModelCheck::sgnGetDepartamentOfSalesGroup -> ModelSalesGroupList::sltGetDepartamentOfSalesGroup",
         connect(m_modelCheck, &ModelCheck::sgnGetDepartamentOfSalesGroup, m_modelSalesGroupList,
                 &ModelSalesGroupList::sltGetDepartamentOfSalesGroup));
    wire("ModelSalesHotList::sgnGetGoodsInCheck -> ModelCheck::sltGetGoodsInCheck",
         connect(m_modelSalesHotList, &ModelSalesHotList::sgnGetGoodsInCheck, m_modelCheck,
                 &ModelCheck::sltGetGoodsInCheck));

    // The cashier list, once, from the data store.
    m_modelUsers->loadData();

    wire("ModelPredCheck::sgnAddPredCheck -> ModelCheck::setPredCheck",
         connect(m_modelPredCheck, &ModelPredCheck::sgnAddPredCheck, m_modelCheck, &ModelCheck::setPredCheck));

    wire("ModelFiscal::sgnShiftWasClosed -> ModelPredCheck::sltClearTempPredckecks",
         connect(m_modelFiscal, &ModelFiscal::sgnShiftWasClosed, m_modelPredCheck,
                 &ModelPredCheck::sltClearTempPredckecks));

    if (m_posTerminal) {
        wire("sgnPrintBankCheck -> ModelFiscal printText",
             connect(m_posTerminal, SIGNAL(sgnPrintBankCheck(QString)), m_modelFiscal, SLOT(printText(QString))));
    }
    // Scans are dropped while the bank terminal or the QR payment module
    // runs an operation. A signal with a result gets the answer of one
    // receiver only, so one receiver asks both.
    if (m_posTerminal || m_zarnLib) {
        wire("isEnvironmentBusy -> ModulePosTerminal::sltInProgress, ZarnLibIntegration::sltInProgress",
             connect(m_scaner, &ModuleScaner::isEnvironmentBusy, this, [this] {
                 return (m_posTerminal && m_posTerminal->sltInProgress()) || (m_zarnLib && m_zarnLib->sltInProgress());
             }));
    }

    if (m_zarnLib) {
        wire("ZarnLibIntegration::sgnGetCheckContent -> ModelCheck::sltGetCheck",
             connect(m_zarnLib, &ZarnLibIntegration::sgnGetCheckContent, m_modelCheck, &ModelCheck::sltGetCheck));
        wire("ZarnLibIntegration::sgnGetNextCheckNumber -> ModelFiscal::sltGetNextCheckNumber",
             connect(m_zarnLib, &ZarnLibIntegration::sgnGetNextCheckNumber, m_modelFiscal,
                     &ModelFiscal::sltGetNextCheckNumber));
        wire("ZarnLibIntegration::sgnPrintText -> ModelFiscal::printText",
             connect(m_zarnLib, &ZarnLibIntegration::sgnPrintText, m_modelFiscal, &ModelFiscal::printText));
        // QR payments are registered under this other-payment name.
        m_modelFiscal->setPaymOtherTo(QStringLiteral("ЗАРН"));
    }
}

QList<Module*> CoreApplication::modulesInCreationOrder() const
{
    return {m_storage, m_auth,    m_discount,    m_search,  m_addGoods, m_fiscal,
            m_scales,  m_display, m_posTerminal, m_zarnLib, m_scaner};
}

// The QR payment module is never started; only the fiscal driver does
// something in start.
void CoreApplication::startModules()
{
    const QList<Module*> order = {m_storage, m_search,      m_scaner,   m_fiscal, m_display,
                                  m_scales,  m_posTerminal, m_addGoods, m_auth,   m_discount};
    for (Module* module : order) {
        if (module)
            module->start();
    }
}

// The data-store link closes last, after every module that may still use it.
// The QR payment module is not closed.
void CoreApplication::stopModules()
{
    const QList<Module*> order = {m_search,      m_scaner,   m_fiscal,   m_display, m_scales,
                                  m_posTerminal, m_addGoods, m_discount, m_auth,    m_storage};
    for (Module* module : order) {
        if (module)
            module->onClose();
    }
}

void CoreApplication::waitShutdown()
{
    logDebug(kTag, nullptr, QStringLiteral("----done----"));
    m_shutdownWait = true;
    // The event loop sleeps between events rather than spinning on
    // processEvents; the timer ends the wait after one second.
    EventWait wait;
    QTimer::singleShot(1000, Qt::PreciseTimer, this, [this, &wait] {
        m_shutdownWait = false;
        wait.finish();
    });
    while (m_shutdownWait)
        wait.wait();
}

void CoreApplication::releaseModules()
{
    if (m_qmlBase) {
        for (const QString& name : std::as_const(m_published))
            m_qmlBase->registerContext(name, static_cast<QObject*>(nullptr));
    }
    m_published.clear();

    deleteAndClear(m_routerConnector);

    // Models hold plain references to the modules: they go first, the last
    // created first (the customer window model refers to the check model).
    deleteAndClear(m_modelCustomerDisplay);
    deleteAndClear(m_modelPredCheck);
    deleteAndClear(m_modelSalesHotList);
    deleteAndClear(m_modelSalesGroupList);
    deleteAndClear(m_modelCheck);
    deleteAndClear(m_modelFiscal);
    deleteAndClear(m_modelUsers);
    deleteAndClear(m_information);

    QList<Module*> modules = modulesInCreationOrder();
    std::reverse(modules.begin(), modules.end());
    for (Module* module : modules)
        delete module;
    m_storage = nullptr;
    m_auth = nullptr;
    m_discount = nullptr;
    m_search = nullptr;
    m_addGoods = nullptr;
    m_fiscal = nullptr;
    m_scales = nullptr;
    m_display = nullptr;
    m_posTerminal = nullptr;
    m_zarnLib = nullptr;
    m_scaner = nullptr;
}
