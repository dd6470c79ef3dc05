#pragma once

#include <QObject>
#include <QString>

#include "Check.h"
#include "Module.h"

// The customer pole display interface. Implemented by DisplayEscPos, which
// lists Q_INTERFACES(Module).
class ModuleDisplay : public Module
{
    Q_OBJECT

public:
    using Module::Module;

    virtual QString getPluginName() = 0;

public slots:
    // Shows info; an empty text shows the greeting.
    virtual void showSplash(QString info) = 0;
    // Shows the check line at lineIndex (a valid index) with the check total.
    virtual void showGoode(const Orvel::Check& check, int lineIndex) = 0;
    // Shows the check total.
    virtual void showTotal(const Orvel::Check& check) = 0;
    // Shows the locked text.
    virtual void showLock() = 0;
};
