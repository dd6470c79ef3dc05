#pragma once

#include <QString>

#include "Module.h"

// The discount interface: the discount catalogue and its forms. Implemented
// by DiscountSimpl, which lists
// Q_INTERFACES(ModuleDiscount ModuleGuiQml WithStorage Module).
// No meta-object of its own.
class ModuleDiscount : public ModuleGuiQml
{
public:
    using ModuleGuiQml::ModuleGuiQml;

    virtual QString getPluginName() = 0;
};

Q_DECLARE_INTERFACE(ModuleDiscount, "ModuleDiscount")
