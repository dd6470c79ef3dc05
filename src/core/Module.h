#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QtGlobal>

class ModuleStorage;
class ModuleLogin;
class QmlBase;
class QQmlContext;

// The base of every module that the application controller creates from the
// configuration. It fixes the life cycle the controller drives:
//   construct (no parent) -> initLogger -> init(section) -> references set by
//   the controller -> start -> ... -> onClose at shutdown
// and the error reporting: a failed init returns false and leaves its reason
// in `error`, which the controller reads through errorString().
//
// Module, WithStorage and ModuleGuiQml have no meta-object of their own. A
// concrete module answers the framework names by listing them with
// Q_INTERFACES, so that inherits("Module") and qobject_cast<Module*> find it:
//   class Auth : public ModuleLogin { Q_OBJECT Q_INTERFACES(ModuleLogin Module) ... };
// Interfaces that have a meta-object of their own (they declare signals or
// slots) are answered by class name and need no such entry.
class Module : public QObject
{
public:
    explicit Module(QObject* parent = nullptr);
    ~Module() override;

    // Installs handler as Qt's message handler, then writes the debug line
    // "MODULE InitLogger " + prefix under the module's "IID" as the tag.
    virtual void initLogger(QtMessageHandler handler, QString prefix);
    // Keeps the module's configuration section and succeeds. Concrete
    // modules override it and report a configuration error by returning
    // false with the reason in `error`.
    virtual bool init(QJsonObject settings);
    // Called once every module has been initialised and wired.
    virtual void start();
    virtual bool isReady();
    // Called at shutdown.
    virtual void onClose();
    // False for modules that drive a device or an outside library.
    virtual bool isSoftwareModule();
    // The module's error text; empty while nothing failed.
    virtual QString errorString();

    // The dynamic property "IID" as text (empty unless someone sets it).
    QString iid() const;

protected:
    QJsonObject settings; // the section kept by the default init
    QString error; // returned by errorString()
};

// A module that works with the data store. The controller sets `storage`
// before start(); the module does not own it.
class WithStorage : public Module
{
public:
    explicit WithStorage(QObject* parent = nullptr);
    ~WithStorage() override;

    ModuleStorage* storage = nullptr;
};

// A module that opens QML forms of its own (a "plug-in"). The controller sets
// the three references before start(); none is owned.
class ModuleGuiQml : public WithStorage
{
public:
    explicit ModuleGuiQml(QObject* parent = nullptr);
    ~ModuleGuiQml() override;

    QmlBase* qmlBase = nullptr;
    QQmlContext* rootContext = nullptr;
    ModuleLogin* auth = nullptr;

protected:
    // The plug-in's last error text for its forms (its getLastError
    // invokable); distinct from Module::error.
    QString lastError;
};

Q_DECLARE_INTERFACE(Module, "Module")
Q_DECLARE_INTERFACE(WithStorage, "WithStorage")
Q_DECLARE_INTERFACE(ModuleGuiQml, "ModuleGuiQml")
