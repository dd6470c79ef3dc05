#pragma once

// The whole program in a test: the stand-ins that a full configuration needs,
// the configuration that uses them all, and one run of the controller driven
// through the program entry's sequence.

#include "LibraryStandIn.h"
#include "TestSupport.h"

#include <QJsonObject>
#include <QString>

#include <memory>

class CoreApplication;
class QmlBase;

// Every stand-in of a full configuration, each on a free port with its
// journal in the test's home: the data store with the sample shop, the
// fiscal service, the MassaK and Mertech scales and the pole display on
// pseudo-terminals. The bank terminal and QR payment stand-ins are libraries
// (their journals go to the test's home too).
class StandIns
{
public:
    // seedFile: the data store's records (default: the sample shop).
    explicit StandIns(const QString& seedFile = QString());
    ~StandIns();

    // Starts them all; false with error() set when one does not start.
    // serial is the register's serial number.
    bool start(const QString& serial = QStringLiteral("TEST00000001"));
    QString error() const { return m_error; }

    // The configuration in which every module is used: the MassaK scales
    // (no "ScalesMT" section), the pole display, the bank terminal and QR
    // payment libraries, a pre-check scanner rule.
    QJsonObject configuration() const;

    static QString ebridgeLibrary();
    static QString zarnLibrary();

    // Set before start(): the register keeps its state in this file, which
    // start() empties, so that fiscal->restart() brings back its shift,
    // numbering and documents as a restarted service does. Without it the
    // register lives in memory only.
    QString fiscalStateFile;

    std::unique_ptr<TestSupport::EmulatorProcess> store;
    std::unique_ptr<TestSupport::EmulatorProcess> fiscal;
    std::unique_ptr<TestSupport::EmulatorProcess> massak;
    std::unique_ptr<TestSupport::EmulatorProcess> mertech;
    std::unique_ptr<TestSupport::EmulatorProcess> display;
    // The bank terminal's and QR payment's library stand-ins.
    TestSupport::LibraryStandIn ebridge{"EBRIDGE_EMULATOR", QStringLiteral("ebridge")};
    TestSupport::LibraryStandIn zarn{"ZARNLIB_EMULATOR", QStringLiteral("zarnlib")};

private:
    QString m_error;
};

// One run of the controller as the program entry drives it: init, then (when
// it succeeds) registerPlugins, createModels, connectAll and startModules.
// The main form is not loaded. stop() closes the modules and releases all
// the controller created, so that a new run can begin in the same process.
class AppRun
{
public:
    AppRun();
    ~AppRun();

    // Writes configuration as OrvelFront.conf and runs the start. Returns
    // init's result; error() holds the controller's text either way.
    bool start(const QJsonObject& configuration);
    void stop();
    bool isRunning() const { return m_core != nullptr; }

    QString error() const;
    CoreApplication* core() const { return m_core.get(); }
    QmlBase* qml() const { return m_qml.get(); }

    // A root-context object by its name, as the QML reaches it; null when
    // the name was never published.
    QObject* object(const QString& name) const;
    template <class T>
    T* as(const QString& name) const
    {
        return qobject_cast<T*>(object(name));
    }

    // The scanner's drop file gets code; the scanner takes it at once (the
    // file timer would take it within 5 s).
    bool scanThroughDropFile(const QString& code);

    // A user of the cashier list logs in through the checked call, with the
    // user record the list holds; false when the name is not in the list or
    // the password is refused.
    bool logIn(const QString& name, const QString& password);

private:
    std::unique_ptr<QmlBase> m_qml;
    std::unique_ptr<CoreApplication> m_core;
    QString m_lastError;
    bool m_started = false;
};
