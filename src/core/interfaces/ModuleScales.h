#pragma once

#include <QObject>
#include <QString>

#include "Module.h"

// The scales interface: getWeight starts one weighing request, answered once
// by sgnSendWeight. Implemented by ScalesMassaK and ScalesMertech, which list
// Q_INTERFACES(Module).
class ModuleScales : public Module
{
    Q_OBJECT

public:
    using Module::Module;

    virtual QString getPluginName() = 0;
    virtual void getWeight() = 0;

signals:
    // ready true with the weight and the tare in kilograms, or false with 0, 0.
    void sgnSendWeight(bool ready, double netto, double tara);
};
