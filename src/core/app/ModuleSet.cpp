#include "ModuleSet.h"

#include "Module.h"
#include "orveldebug.h"

namespace {
const QString kTag = QStringLiteral("COREAPP");
} // namespace

bool runModuleRows(const QList<ModuleRow>& rows, const std::function<QJsonObject(const QString&)>& section,
                   QString& error)
{
    for (const ModuleRow& row : rows) {
        if (row.when && !row.when()) {
            logDebug(kTag, nullptr, QStringLiteral("Module %1 not created").arg(row.name));
            continue;
        }

        Module* module = row.create();
        const bool required = row.kind == ModuleRow::Required;
        // A required module belongs to the controller from the start, so that
        // it is known (and can be closed) even when its init fails.
        if (required)
            row.store(module);

        module->initLogger(debugMessagesHandler, module->iid());
        const bool initOk = module->init(section(row.section));

        if (required) {
            if (!initOk) {
                error = module->errorString();
                logDebug(kTag, nullptr, QStringLiteral("Required module %1 [%2] failed").arg(row.name, row.section));
                return false;
            }
            continue;
        }

        if (!initOk && row.warnOnFailure)
            error = module->errorString();
        const bool stays = row.initialized(module) && (initOk || row.keepOnFlag);
        if (stays) {
            row.store(module);
        } else {
            // Left out without a word to the cashier; its own init may have logged why.
            logDebug(kTag, nullptr, QStringLiteral("Optional module %1 [%2] left out").arg(row.name, row.section));
            delete module;
        }
    }
    return true;
}
