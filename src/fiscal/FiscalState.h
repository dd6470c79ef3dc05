#pragma once

#include <QString>
#include <QStringList>

// The shift state of the fiscal register as the driver last read it from the
// fiscal service. Returned by value by ModuleFiscal::getState().
struct FiscalState
{
    // "ShiftOpened" of the last successful device-information request.
    bool shiftOpened = false;
    // Opening date-time of the shift ("T" replaced by a blank) from the last
    // successful X report; "---" after a successful shift closing.
    QString shiftOpenDate;
    // Not used by the OrvelPOS driver (stays 0).
    int reservedNumber = 0;
    // True once a device-information request has succeeded.
    bool deviceInfoValid = false;
    // Not used by the OrvelPOS driver (stays empty).
    QStringList reservedList;
};
