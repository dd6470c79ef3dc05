#pragma once

#include <QObject>
#include <QString>

#include "Module.h"

// The scanner interface: every scan leaves the scanner through exactly one
// of these signals, chosen by the scan's shape. Implemented by Scaner, which
// lists Q_INTERFACES(Module).
//
// The signals with a bool result are questions: with a direct connection the
// result is the answer of the connected receiver, false when none is
// connected.
class ModuleScaner : public Module
{
    Q_OBJECT

public:
    using Module::Module;

    virtual QString getPluginName() = 0;

signals:
    void scanerEventGoods(QString scanerData);
    void scanerEventPredCheck(QString scanerData);
    void scanerEventUser(QString scanerData);
    // True when the marking code was taken.
    bool scanerEventMark(QString scanerData);
    bool scanerEventRtP(QString scanerData);
    // True while scans must be dropped (a bank terminal operation runs).
    bool isEnvironmentBusy();
};
