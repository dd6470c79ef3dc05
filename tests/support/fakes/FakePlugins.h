#pragma once

#include "FakeCalls.h"
#include "ModuleDiscount.h"
#include "ModuleSearch.h"

// Fakes of the plug-in interfaces, declared the way the real plug-ins declare
// themselves.

// The goods search: records every query and scan; a test hands goods to the
// check with found().
class FakeSearch : public ModuleSearch, public FakeCallLog
{
    Q_OBJECT
    Q_INTERFACES(ModuleGuiQml WithStorage Module)

public:
    using ModuleSearch::ModuleSearch;

    QString getPluginName() override { return QStringLiteral("plgGoodsSearch"); }
    // Emits dataFound as the search does for a single hit.
    void found(const Orvel::Goods& item, double quantity = 0) { dataFound(item, quantity); }

    FindOptions lastOptions;
    int findCalls = 0;
    bool findResult = true;

signals:
    void dataFound(Orvel::Goods item, double quantity = 0) override;

public slots:
    bool findData(FindOptions options = FindOptions()) override
    {
        record(QStringLiteral("findData"), {QVariant::fromValue(options)});
        lastOptions = options;
        ++findCalls;
        return findResult;
    }
    void sltScanerEvent(QString scanerData) override { record(QStringLiteral("sltScanerEvent"), {scanerData}); }
};

// The discount plug-in (no operations of its own beyond the name).
class FakeDiscount : public ModuleDiscount, public FakeCallLog
{
    Q_OBJECT
    Q_INTERFACES(ModuleDiscount ModuleGuiQml WithStorage Module)

public:
    using ModuleDiscount::ModuleDiscount;

    QString getPluginName() override { return QStringLiteral("plgDiscount"); }
};
