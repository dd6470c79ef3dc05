#pragma once

#include <QObject>
#include <QString>

#include "Goods.h"
#include "Module.h"
#include "storage/FindOptions.h"

// The goods-search interface: finds goods in the data store and hands a
// single hit to the check with dataFound. Implemented by Search.
//
// dataFound is a virtual signal: declared here as an abstract signal, and
// declared again as a Qt signal by the implementing class, whose meta-object
// generates its body. Connect to it by name
// (SIGNAL(dataFound(Orvel::Goods,double))) or through the concrete class;
// code that holds only this interface emits it by calling it. The
// implementing class lists Q_INTERFACES(ModuleGuiQml WithStorage Module).
class ModuleSearch : public ModuleGuiQml
{
    Q_OBJECT

public:
    using ModuleGuiQml::ModuleGuiQml;

    virtual QString getPluginName() = 0;

signals:
    // A goods item for the check; quantity 0 lets the check decide whether
    // to ask for one.
    virtual void dataFound(Orvel::Goods item, double quantity = 0) = 0;

public slots:
    // Runs a goods query (empty options: all goods) and dispatches the result.
    virtual bool findData(FindOptions options = FindOptions()) = 0;
    // A scanned code.
    virtual void sltScanerEvent(QString scanerData) = 0;
};
