#pragma once

#include <QObject>
#include <QString>

#include "Module.h"

// The bank card terminal interface. Each operation blocks the caller until
// the terminal has answered; the outcome is read afterwards through the
// getters. Implemented by PosTerminalEBridge, which lists
// Q_INTERFACES(Module).
//
// sgnPrintBankCheck is a virtual signal (see ModuleSearch): declared again as
// a Qt signal by the implementing class. sltInProgress answers the scanner's
// isEnvironmentBusy question.
class ModulePosTerminal : public Module
{
    Q_OBJECT

public:
    using Module::Module;

    virtual QString getPluginName() = 0;
    // Outcome of the last operation.
    virtual bool getResult() = 0;
    virtual int getResultCode() = 0;
    virtual QString getRRN() = 0;
    virtual QString getOriginalCode() = 0;
    virtual bool isInitialized() = 0;
    // Operations.
    virtual void closeBankDay() = 0;
    virtual void syncTerminal() = 0;
    virtual void sale(double sum) = 0;
    virtual void refund(double sum) = 0;
    virtual void balance() = 0;
    virtual void dayReport() = 0;
    virtual void dayReportDetail() = 0;
    virtual void reverseLast() = 0;
    virtual void issuingCash(double sum) = 0;
    virtual void rollback(double sum, QString originalCode) = 0;
    virtual void printCopy(int number) = 0;

signals:
    // A receipt text for the cash-desk printer.
    virtual void sgnPrintBankCheck(QString text) = 0;

public slots:
    // True while an operation runs.
    virtual bool sltInProgress() = 0;
};
