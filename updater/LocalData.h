#pragma once

#include <QDir>
#include <QObject>
#include <QString>
#include <QStringList>

class UpdaterConfig;

// The local side of one installation: the installed version ("version.txt"
// in the installation folder), its maintenance tool, the download folder
// "Storage" beside the updater, the check of a downloaded installer, and the
// two child processes that remove the old version and install the new one.
//
// Operations that can fail clear error() first and leave the reason there.
class LocalData : public QObject
{
    Q_OBJECT
public:
    // The child processes must have started within this time.
    static constexpr int ProcessStartTimeoutMs = 30000;
    // After the maintenance tool's exit its file must be gone within this time.
    static constexpr int RemovalSettleMs = 4000;

    explicit LocalData(UpdaterConfig* config, QObject* parent = nullptr);

    // Reads the installed version, then looks for the maintenance tool.
    bool readLocal();
    // Creates the download folder and deletes every file in it but the
    // server's current installer.
    bool prepareStorage();
    // Checks the downloaded installer by size and MD5. False only for a hard
    // failure (or, without removeBad, for a bad file); isDownloadedOk() tells
    // whether a valid installer is present.
    bool CheckLocalDownloaded(bool removeBad);
    // Runs the maintenance tool; on success the state becomes "old version
    // removed" (attempts 100). The "removing" mark, saved before the tool
    // starts, stays whenever the removal is not known to be complete (a
    // crash, a time-out, the tool's file still there after the wait).
    bool uninstallOld();
    // Runs the current installer; success is exit code 0 and a whole
    // installation ("version.txt" and the maintenance tool), and the state
    // becomes "installed" (attempts 200).
    bool installNew();

    QString error() const { return m_error; }
    QString localVersion() const { return m_localVersion; }
    QString uninstallToolPath() const { return m_uninstallToolPath; }
    QString storagePath() const { return m_storagePath; }
    bool isDownloadedOk() const { return m_downloadedOk; }
    // True after readLocal found neither the version file nor the maintenance
    // tool, or only one of them: the installation is not whole.
    bool isInstallationIncomplete() const { return m_installationIncomplete; }

    // The download folder's path of the server's installer / of the current
    // installer, native separators.
    QString installerPath() const;
    QString currentInstallerPath() const;

    // Argument lists of the two child processes.
    static QStringList uninstallArguments();
    static QStringList installArguments();

private:
    enum class ChildEnd {
        Exited,
        NotStarted,
        Crashed,
        TimedOut
    };
    // Runs a child process to its end within the configured limit, processing
    // events while it runs. Exited is a normal exit (its code in *exitCode
    // when given, not judged here); otherwise m_error holds the reason, and
    // a child that ran too long has been killed.
    ChildEnd runChild(const QString& program, const QStringList& arguments, int* exitCode = nullptr);
    // The installation folder holds both "version.txt" and the maintenance
    // tool.
    bool isInstallationWhole() const;
    bool readVersionFile();
    bool findUninstallTool();
    // Deletes a bad download; false with m_error set when that fails.
    bool removeBadDownload(const QString& path);

    UpdaterConfig* m_config;
    QString m_error;
    QString m_applicationName;
    QString m_applicationPath;
    QString m_localVersion;
    QString m_uninstallToolPath;
    QDir m_storage;
    QString m_storagePath;
    bool m_downloadedOk = false;
    bool m_installationIncomplete = false;
};
