#pragma once

#include <QObject>
#include <QString>

#include "Goods.h"
#include "Module.h"

// The add-goods interface: goods entered or found by the cashier's own form
// go to the check with dataFound. Implemented by AddGoods.
//
// dataFound is a virtual signal (see ModuleSearch): declared again as a Qt
// signal by the implementing class, which lists
// Q_INTERFACES(ModuleGuiQml WithStorage Module).
class ModuleAddGoods : public ModuleGuiQml
{
    Q_OBJECT

public:
    using ModuleGuiQml::ModuleGuiQml;

    virtual QString getPluginName() = 0;

signals:
    virtual void dataFound(Orvel::Goods item, double quantity = 0) = 0;
};
