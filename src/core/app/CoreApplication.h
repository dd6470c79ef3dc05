#pragma once

#include "ModuleSet.h"
#include "SettingsManager.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QmlBase;

class Storage;
class Search;
class Scaner;
class FiscalOrvelPos;
class DisplayEscPos;
class ModuleScales;
class PosTerminalEBridge;
class ZarnLibIntegration;
class AddGoods;
class Auth;
class DiscountSimpl;
class RouterConnector;
class StateobjectInformation;
class ModelUsers;
class ModelCheck;
class ModelFiscal;
class ModelSalesGroupList;
class ModelSalesHotList;
class ModelPredCheck;
class ModelCustomerDisplay;

// The application controller: runs the start-up sequence (work folder,
// logging, start banner, configuration, modules, data-store connection),
// registers modules and models with the QML, wires them, starts them and
// stops them at the end. It is the only place that knows concrete module
// classes.
//
// Ownership: modules and models are created without a parent. The running
// program never deletes them: they live until the process ends, so that no
// QML form ever holds a reference to a deleted object, also while the engine
// tears its forms down after the controller is gone. releaseModules() deletes
// them on request (tests that build the controller again, a clean exit after
// the QML engine has gone); the destructor does not.
class CoreApplication : public QObject
{
public:
    explicit CoreApplication(QObject* app);
    ~CoreApplication() override;

    bool init(QmlBase* qmlBase);

    void registerPlugins();
    void createModels();
    void connectAll();
    void startModules();
    void stopModules();

    // One more second of event processing, so that replies, socket closings
    // and log writes that the modules left pending are handled.
    void waitShutdown();

    QString error() const { return m_error; }

    // The module set in creation order. createModules() works through these
    // rows; a test may replace a row's create (or keep) before init() to put
    // a recording module of the same class in its place.
    QList<ModuleRow>& moduleRows() { return m_moduleRows; }

    // The root-context names this controller published, in the order of
    // publishing.
    QStringList publishedNames() const { return m_published; }

    // Deletes what the controller created: the scanner debug receiver, the
    // models (last created first), then the modules (last created first, the
    // data-store link last), and sets every name it published to null, so
    // that the QML context holds no dangling reference. Call it after
    // stopModules() (and waitShutdown()), once no QML code runs any more;
    // afterwards the controller holds nothing and can be destroyed. Calling
    // it twice is harmless.
    void releaseModules();

private:
    bool createModules();
    bool connectStorage();
    void buildModuleRows();
    void publish(const QString& name, QObject* object);
    // Logs a connection of the wiring table that could not be made.
    void wire(const char* what, bool connected);
    QList<Module*> modulesInCreationOrder() const;

    QmlBase* m_qmlBase = nullptr;
    QString m_error;
    SettingsManager m_settings;

    Storage* m_storage = nullptr;
    Search* m_search = nullptr;
    Scaner* m_scaner = nullptr;
    FiscalOrvelPos* m_fiscal = nullptr;
    DisplayEscPos* m_display = nullptr;
    ModuleScales* m_scales = nullptr;
    PosTerminalEBridge* m_posTerminal = nullptr;
    ZarnLibIntegration* m_zarnLib = nullptr;
    AddGoods* m_addGoods = nullptr;
    Auth* m_auth = nullptr;
    DiscountSimpl* m_discount = nullptr;

    RouterConnector* m_routerConnector = nullptr;

    StateobjectInformation* m_information = nullptr;
    ModelUsers* m_modelUsers = nullptr;
    ModelCheck* m_modelCheck = nullptr;
    ModelFiscal* m_modelFiscal = nullptr;
    ModelSalesGroupList* m_modelSalesGroupList = nullptr;
    ModelSalesHotList* m_modelSalesHotList = nullptr;
    ModelPredCheck* m_modelPredCheck = nullptr;
    ModelCustomerDisplay* m_modelCustomerDisplay = nullptr;

    bool m_shutdownWait = false;
    QObject* m_app = nullptr;

    QList<ModuleRow> m_moduleRows;
    QStringList m_published;
};
