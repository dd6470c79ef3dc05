#pragma once

#include "SettingsManager.h"

#include <QObject>
#include <QString>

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
// classes. Modules and models are created without a parent and live until
// the process ends.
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

private:
    bool createModules();
    bool connectStorage();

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
};
