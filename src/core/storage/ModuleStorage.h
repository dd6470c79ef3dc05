#pragma once

#include <QList>
#include <QString>

#include "Module.h"
#include "FindOptions.h"
#include "StorageResult.h"

#include "Check.h"
#include "Discount.h"
#include "Goods.h"
#include "SalesGroup.h"
#include "User.h"

// The data-store module as the rest of the program sees it: generic find and
// save, typed loaders for the catalogues and pre-checks, queries for stored
// checks and the connection operations.
//
// Failures give an empty list, a null check or a result with status 1 and
// leave the reason in errorString(); finding nothing leaves it empty.
class ModuleStorage : public Module
{
public:
    using Module::Module;

    virtual bool isConnected() = 0;
    virtual bool connectToServer(QString appId, QString hostToken, QString appType) = 0;
    virtual QList<Orvel::User> loadUsers() = 0;
    virtual QList<Orvel::Goods> loadGoods(bool hotList, FindOptions options) = 0;
    virtual QList<Orvel::SalesGroup> loadSalesGroups() = 0;
    virtual QList<Orvel::Discount> loadDiscounts() = 0;
    virtual QList<Orvel::PredCheck> loadPredChecks() = 0;
    virtual StorageResult find(FindOptions options) = 0;
    virtual StorageResult save(QString dataKind, QString type, QJsonObject data) = 0;
    // The returned checks are new objects that the caller takes over.
    virtual Orvel::Check* restoreOldLastCheck(QString serialId) = 0;
    virtual Orvel::Check* getCheckByNumber(QString serialId, QString position, QString number) = 0;
    virtual Orvel::Check* getCheckByUID(QString serialId, QString uid) = 0;

    // Signals of the implementing class (declared there again as Qt signals).
    virtual void connected() = 0;
    virtual void disconnected() = 0;
};

Q_DECLARE_INTERFACE(ModuleStorage, "ModuleStorage")
