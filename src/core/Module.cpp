/*
 * Supplies the default behaviour of a module: init keeps the section and succeeds, while start and
 * onClose do nothing, so a concrete module overrides just the steps it needs.
 */
#include "Module.h"

#include <QVariant>

#include "orveldebug.h"

Module::Module(QObject* parent) : QObject(parent) {}

Module::~Module() = default;

void Module::initLogger(QtMessageHandler handler, QString prefix)
{
    // Qt keeps one message handler for the whole process, so this replaces the handler any other
    // module installed.
    qInstallMessageHandler(handler);
    logDebug(iid(), this, QStringLiteral("MODULE InitLogger ") + prefix);
}

bool Module::init(QJsonObject settings)
{
    this->settings = settings;
    return true;
}

void Module::start() {}

bool Module::isReady()
{
    return true;
}

void Module::onClose() {}

bool Module::isSoftwareModule()
{
    return true;
}

QString Module::errorString()
{
    return error;
}

QString Module::iid() const
{
    return property("IID").toString();
}

WithStorage::WithStorage(QObject* parent) : Module(parent) {}

WithStorage::~WithStorage() = default;

ModuleGuiQml::ModuleGuiQml(QObject* parent) : WithStorage(parent) {}

ModuleGuiQml::~ModuleGuiQml() = default;
