#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "Scaner.h"

// Stands in for every receiver of the scanner's signals: records each scan
// as "kind:text" in arrival order and gives the answers the test chose to
// the question signals (whether a marking code was taken, whether the
// environment is busy).
class ScanReceiver : public QObject
{
    Q_OBJECT

public:
    explicit ScanReceiver(Scaner& scaner)
    {
        connect(&scaner, &ModuleScaner::scanerEventGoods, this, &ScanReceiver::onGoods);
        connect(&scaner, &ModuleScaner::scanerEventPredCheck, this, &ScanReceiver::onPredCheck);
        connect(&scaner, &ModuleScaner::scanerEventUser, this, &ScanReceiver::onUser);
        connect(&scaner, &ModuleScaner::scanerEventMark, this, &ScanReceiver::onMark);
        connect(&scaner, &ModuleScaner::scanerEventRtP, this, &ScanReceiver::onRtP);
        connect(&scaner, &ModuleScaner::isEnvironmentBusy, this, &ScanReceiver::onBusy);
    }

    QStringList got;
    bool markTaken = false;
    bool busy = false;
    // Run inside the first goods scan (a receiver whose work lets the
    // scanner's timers run meanwhile).
    std::function<void()> duringFirstGoods;

public slots:
    void onGoods(QString scan)
    {
        got << QStringLiteral("goods:") + scan;
        if (duringFirstGoods) {
            auto nested = std::move(duringFirstGoods);
            duringFirstGoods = nullptr;
            nested();
        }
    }
    void onPredCheck(QString scan) { got << QStringLiteral("predcheck:") + scan; }
    void onUser(QString scan) { got << QStringLiteral("user:") + scan; }
    bool onMark(QString scan)
    {
        got << QStringLiteral("mark:") + scan;
        return markTaken;
    }
    bool onRtP(QString scan)
    {
        got << QStringLiteral("rtp:") + scan;
        return true;
    }
    bool onBusy() { return busy; }
};
