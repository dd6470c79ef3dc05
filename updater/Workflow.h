#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <memory>

class LocalData;
class QApplication;
class QLockFile;
class QProgressDialog;
class ServerUpdates;
class UpdaterConfig;

// Drives one pass of the updater, synchronously on the GUI thread: folder
// check, logging, configuration, version check, download, removal of the old
// version with the maintenance tool, installation of the new one. Waits are
// done by processing events. Interactive runs show a progress window and
// message boxes. A service run ("--service") reports the check and the
// download to the log only and shows no progress window, but still asks
// before it removes the old version and shows the boxes of the removal and
// installation steps and of their failures.
//
// "Прервать" in the window of the check and the download ends the pass at
// the step it is pressed in; the removal and the installation, once agreed
// to, run to their end (their windows have no cancel button).
//
// Test switches (environment variables) for the process tests, which run the
// program offscreen where no one can press a button:
//   ORVEL_TEST_UPDATER_ANSWER=yes|no  every message box is answered at once
//       without being shown (Yes or No for the question, OK for the others);
//       its text is logged.
//   ORVEL_TEST_UPDATER_NO_PAUSE=1     the pauses that let a person read the
//       progress window are skipped.
//   ORVEL_TEST_UPDATER_CANCEL_AT=N    presses the progress window's cancel
//       button once the download reports N percent or more.
//   ORVEL_TEST_UPDATER_CANCEL_AFTER_MS=N  presses it N ms after the window
//       of the version check opened.
class Workflow : public QObject
{
    Q_OBJECT
public:
    // executablePath: the program's full path (from the command line); the
    // folder it lies in is the updater's folder.
    Workflow(QApplication* application, bool serviceMode, const QString& executablePath = QString());
    ~Workflow() override;

    // One pass; true when the installation is up to date afterwards (or was).
    bool run();

    // Messages. In service mode they go to the log only (line breaks turned
    // into blanks); interactive runs show a box (the progress window closes
    // first).
    void showCritical(const QString& text);
    // Logged and shown as a box in both modes: failures of the removal and
    // the installation.
    void showCriticalAlways(const QString& text);
    void showInformation(const QString& text);

    // Progress window (interactive only; setProgress logs in service mode).
    void showCheckProgress();
    void showProgressText(const QString& text);
    void setProgress(int value);
    void closeProgress();

    // Processes events until ms milliseconds have passed.
    void pauseMs(int ms);

    QString windowTitle() const { return title; }

private:
    bool lockInstallation();
    bool downloadUpdate();
    bool askInstall();
    // The plain information boxes of the removal and installation steps:
    // shown in both modes, and logged in service runs.
    void showInformationBox(const QString& text);
    // The person pressed "Прервать" (or closed the window of the check).
    void cancelledByUser();
    // After a cancel: shows "Прервано пользователем" and returns true.
    bool endIfCancelled();
    QMessageBox::StandardButton messageBox(QMessageBox::Icon icon, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton);
    // cancellable: the window's cancel ends the pass; otherwise it has no
    // cancel button.
    void openProgress(const QString& label, bool cancellable);

    bool serviceMode;
    bool installPending = false;
    QApplication* application;
    std::unique_ptr<UpdaterConfig> config;
    LocalData* localData = nullptr; // child of this object
    ServerUpdates* serverUpdates = nullptr; // child of this object
    QString title;
    QProgressDialog* progressDialog = nullptr;
    bool m_cancelled = false; // the person cancelled the pass

    QString m_executablePath;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock; // held for the whole run

    // Test switches (see above).
    QString m_testAnswer; // "yes", "no" or empty (boxes are shown)
    bool m_testNoPause = false;
    int m_testCancelAt = -1;
    int m_testCancelAfterMs = -1;
};
