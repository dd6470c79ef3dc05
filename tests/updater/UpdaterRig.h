#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// One updater installation in the test's home, run against the stand-ins:
//   <home>/updater/   a copy of OrvelUpdater with its OrvelUpdater.conf
//                     (later also Storage/ and logs/orvelupdater.log)
//   <home>/app/       the installation it keeps ("version.txt",
//                     "maintenancetool.exe")
//   <home>/tools.json the control file of the stand-in tools, whose journal
//                     is <home>/tools.journal
//   the update-server stand-in, offering 3.0.10 as kInstaller under
//   /updates/, with its journal <home>/server.journal
class UpdaterRig
{
public:
    static constexpr const char* kInstaller = "OrvelFrontSetup-3.0.10.exe";
    static constexpr const char* kServerVersion = "3.0.10";

    UpdaterRig(); // wipes the home and lays out the folders

    QString home;
    QString updaterDir;
    QString appDir;

    QString storagePath(const QString& name = QString(kInstaller)) const;
    QString logPath() const;

    // Starts the update server (extra arguments: --set KEY=VALUE ...).
    bool startServer(const QStringList& extraArgs = {});
    QString serverAddr() const;
    // Changes the running server's behaviour (POST /_control).
    bool setServer(const QJsonObject& changes) const;
    TestSupport::EmulatorProcess* server() const { return m_server.get(); }

    // The bytes the server serves as kInstaller (fetched once per process
    // from a server of its own).
    static QByteArray installerBytes();

    // An installed version: "version.txt" and the stand-in maintenance tool.
    void installApp(const QString& version);
    QString installedVersion() const; // empty when there is no version file

    // The control file of the stand-in tools.
    void setTools(const QString& maintenance, const QString& installer, const QJsonObject& extra = {});

    // OrvelUpdater.conf with the server's address, a "current" object when
    // not empty, and further keys.
    void writeConf(const QJsonObject& current = {}, const QJsonObject& extra = {});
    QJsonObject conf() const;

    struct Result
    {
        int exitCode = -1; // -1: crashed or did not end in time
        QString log;
        QByteArray errorOutput;
        qint64 ms = 0;
    };
    // Runs the copy of OrvelUpdater to its end (killed after timeoutMs,
    // scaled by TestSupport::timeoutMs).
    Result run(const QStringList& args, const QProcessEnvironment& extraEnv = {}, int timeoutMs = 60000) const;
    // Environment of every run (offscreen, no pauses, the tools' control).
    QProcessEnvironment environment() const;
    // The extra environment that answers every message box at once: "yes"
    // or "no" to the question, OK to the others.
    static QProcessEnvironment answering(const QString& answer);

    QList<QJsonObject> toolEvents() const;
    QList<QJsonObject> serverEvents() const;
    // Events of the tools' journal as "Event" names, in order.
    QStringList toolEventNames() const;
    // Complete downloads of the installer file: GET transfers asked for as
    // "application/octet-stream" (the size request asks without a type; on
    // the loopback its transfer may run to the end before it is cut off).
    int completeDownloads() const;
    // Requests the server received for the installer file (any method).
    int fileRequests() const;

private:
    std::unique_ptr<TestSupport::EmulatorProcess> m_server;
};

// True when every text appears in `log`, each after the one before it.
bool containsInOrder(const QString& log, const QStringList& texts, QString* missing);
