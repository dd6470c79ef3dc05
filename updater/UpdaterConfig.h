#pragma once

#include <QJsonObject>
#include <QString>

// The record of the updater's configuration file "OrvelUpdater.conf" (one
// JSON object beside the program), with the update server's version
// description and the small persistent state of one installation, the
// "current" object: which installer the state belongs to and how far its
// installation went ("attempts").
//
// A plain record: the controller owns it, LocalData and ServerUpdates keep a
// pointer to it and read and write its fields. Operations that can fail clear
// lastError first and leave the reason there.
class UpdaterConfig
{
public:
    // States of "attempts" besides the download counter 0..11.
    static constexpr int AttemptsOldRemoved = 100; // the old version is gone, the new one not installed yet
    static constexpr int AttemptsInstalled = 200; // the current installer was installed
    // A further download only while the counter is at most this (11 downloads of one installer).
    static constexpr int MaxAttemptsBeforeDownload = 10;

    // Installer sizes the server may announce (bytes, inclusive).
    static constexpr qint64 MinInstallerSize = 40000001;
    static constexpr qint64 MaxInstallerSize = 199999999;

    // Limits of the waits, optional keys of the file (milliseconds).
    static constexpr int DefaultTransferTimeoutMs = 60000; // no byte from the server for this long
    static constexpr int DefaultProcessTimeoutMs = 3600000; // maintenance tool or installer running this long
    // Whole requests, however steadily the bytes come: the version and size
    // requests are small; the download of a 200 MB installer still ends
    // within three hours on a line of some 150 kbit/s.
    static constexpr int DefaultRequestTimeoutMs = 120000;
    static constexpr int DefaultDownloadTimeoutMs = 10800000;

    explicit UpdaterConfig(const QString& folder);

    // Absolute path of "OrvelUpdater.conf", native separators.
    QString confFilePath() const;

    bool readConfFile();
    bool parseConfKeys();
    void readCurrent();
    // Writes json with the "current" object replaced, atomically: the old
    // file stays whole until the new one is complete.
    bool saveConf();
    // Takes the server's version description into the server fields.
    bool parseServerVersion(const QString& text);

    QString folder; // the updater's executable folder
    QJsonObject json; // the whole file as read; unknown keys are written back
    QString lastError;
    QString ApplicationName;
    QString ApplicationPath; // installation folder of the main program
    QString UpdateServerAddr; // base address; request addresses append a suffix
    QString serverVersion;
    QString serverFilename; // a bare file name (checked)
    int serverFilesize = 0;
    QString serverMd5;
    QString currentInstaller; // "current"."installer"
    int attempts = 0; // "current"."attempts"

    // "current"."removing": the maintenance tool was started and the removal
    // is not known to be complete. A run that is broken off while the old
    // version is being removed, or whose removal lands late or only in part,
    // finds no whole installation at the next start; with this mark it
    // continues with the installation instead of failing at every start.
    bool removalStarted = false;

    // Optional keys "TransferTimeoutMs", "ProcessTimeoutMs",
    // "RequestTimeoutMs" (version and size requests) and "DownloadTimeoutMs".
    int transferTimeoutMs = DefaultTransferTimeoutMs;
    int processTimeoutMs = DefaultProcessTimeoutMs;
    int requestTimeoutMs = DefaultRequestTimeoutMs;
    int downloadTimeoutMs = DefaultDownloadTimeoutMs;
};
