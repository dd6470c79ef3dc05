#include "Workflow.h"

#include "EventWait.h"
#include "LocalData.h"
#include "ServerUpdates.h"
#include "UpdaterConfig.h"
#include "UpdaterIdentity.h"
#include "UpdaterLogging.h"
#include "UpdaterPlatform.h"
#include "UpdaterRules.h"
#include "orveldebug.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kMain = QString::fromLatin1(UpdaterLog::Main);

// Box texts contain line breaks; a log entry should stay on one line.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// As a person would: a click on the window's cancel button.
void pressCancel(QProgressDialog* dialog)
{
    if (auto* button = dialog->findChild<QPushButton*>())
        button->click();
    else
        emit dialog->canceled();
}

int testSwitch(const char* name)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : -1;
}

} // namespace

Workflow::Workflow(QApplication* application_, bool serviceMode_, const QString& executablePath)
    : serviceMode(serviceMode_), application(application_), title(QString::fromLatin1(UpdaterIdentity::Name))
{
    m_executablePath =
        executablePath.isEmpty() ? QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) : executablePath;
    m_folder = QFileInfo(QDir::fromNativeSeparators(m_executablePath)).absolutePath();

    const QString answer = qEnvironmentVariable("ORVEL_TEST_UPDATER_ANSWER").toLower();
    if (answer == QLatin1String("yes") || answer == QLatin1String("no"))
        m_testAnswer = answer;
    m_testNoPause = qEnvironmentVariableIntValue("ORVEL_TEST_UPDATER_NO_PAUSE") == 1;
    m_testCancelAt = testSwitch("ORVEL_TEST_UPDATER_CANCEL_AT");
    m_testCancelAfterMs = testSwitch("ORVEL_TEST_UPDATER_CANCEL_AFTER_MS");
}

Workflow::~Workflow()
{
    // The dialog is created without a parent, so nothing else would delete it. closeProgress()
    // resets the pointer, which makes this harmless after a normal end.
    delete progressDialog;
}

bool Workflow::run()
{
    // 1. The updater's own folder holds its configuration, downloads and log.
    QString folderMessage;
    if (!UpdaterLogging::checkWritableFolder(m_folder, &folderMessage)) {
        showCritical(folderMessage);
        return false;
    }

    // One updater at a time, decided before the log is touched: a refused
    // run must not rotate the log of the one that is running.
    if (!lockInstallation())
        return false;

    // 2. Logging.
    UpdaterLogging::initLogging(m_folder + QLatin1Char('/'));
    installDebugMessagesHandler();
    UpdaterLogging::writeStartBanner(serviceMode, m_executablePath);

    // 3. Configuration.
    config = std::make_unique<UpdaterConfig>(m_folder);
    if (!config->readConfFile() || !config->parseConfKeys()) {
        showCritical(config->lastError);
        return false;
    }
    config->readCurrent();
    title += QStringLiteral(" - ") + config->ApplicationName;

    // 4.
    showCheckProgress();

    // 5. The local installation, unless the old one was already removed.
    localData = new LocalData(config.get(), this);
    if (config->attempts == UpdaterConfig::AttemptsOldRemoved) {
        installPending = true;
    } else {
        const bool localOk = localData->readLocal();
        if (config->removalStarted) {
            config->removalStarted = false;
            if (localOk) {
                // The removal did not happen: an ordinary pass; the mark goes.
                config->saveConf();
            } else if (UpdaterRules::isBareFileName(config->currentInstaller) &&
                       QFileInfo::exists(localData->currentInstallerPath())) {
                // The last run was broken off while the maintenance tool
                // worked, and the installation is gone: install the new one.
                logInfo(kMain, nullptr,
                        QStringLiteral("The previous run stopped while the old version was being removed; "
                                       "the downloaded installer will be installed"));
                config->attempts = UpdaterConfig::AttemptsOldRemoved;
                if (!config->saveConf()) {
                    showCritical(config->lastError);
                    return false;
                }
                installPending = true;
            }
        }
        if (!installPending && !localOk) {
            showCritical(localData->error());
            return false;
        }
    }

    if (!installPending) {
        // 6. What the server offers.
        if (endIfCancelled())
            return false;
        serverUpdates = new ServerUpdates(config.get(), localData, this);
        if (!serverUpdates->checkVersion()) {
            showCritical(serverUpdates->error());
            return false;
        }

        // 7. Versions compare number by number when both are numbers.
        if (UpdaterRules::compareVersions(localData->localVersion(), config->serverVersion) >= 0) {
            showInformation(QStringLiteral("Результат проверки обновлений\n\nЛокальная версия: [%1]\nВерсия на "
                                           "сервере: [%2]\n\nОбновление не требуется")
                                .arg(localData->localVersion(), config->serverVersion));
            return true;
        }

        // 8.
        if (!downloadUpdate())
            return false;

        // 9.
        setProgress(20);
        pauseMs(1000);
        // The last moment a cancel can stop the pass: from the question on,
        // the removal and the installation are one step.
        if (endIfCancelled())
            return false;
        closeProgress();
        showProgressText(QStringLiteral("Производится деинсталяция..."));
        setProgress(35);

        // 10.
        if (!askInstall())
            return false;

        // 11.
        setProgress(50);
        showInformationBox(QStringLiteral("Была деинсталирована версия\n%1 %2\nНажмите ОК для установки обновления")
                               .arg(config->ApplicationName, localData->localVersion()));
    } else {
        // 12.
        closeProgress();
        showInformationBox(QStringLiteral("Ранее был загружен инсталлятор\n%1\n\nБудет произведена его установка")
                               .arg(config->currentInstaller));
    }

    // 13.
    closeProgress();
    showProgressText(QStringLiteral("Производится инсталляция..."));
    setProgress(60);
    pauseMs(500);

    // 14.
    if (!localData->installNew()) {
        showCriticalAlways(localData->error());
        return false;
    }

    // 15.
    setProgress(100);
    pauseMs(2000);
    closeProgress();
    showInformationBox(QStringLiteral("Была успешно установлена новая версия\n%1 %2")
                           .arg(config->ApplicationName, config->serverVersion));
    return true;
}

bool Workflow::lockInstallation()
{
    // One updater at a time: two passes on one installation would download
    // into the same file and run the tools against each other.
    const QString path = QDir(m_folder).absoluteFilePath(QStringLiteral("OrvelUpdater.lock"));
    m_lock = std::make_unique<QLockFile>(path);
    // The lock is held for the whole pass, which may last long; a lock left by
    // a process that no longer runs is still taken over.
    m_lock->setStaleLockTime(0);
    // Does not wait: a second updater gives up at once. The lock belongs to m_lock and is released
    // when that object is destroyed.
    if (m_lock->tryLock(0))
        return true;
    // This error means that another process holds the lock. Others, such as a missing right to
    // create the file, get the second message, as there is no process to name.
    if (m_lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString app;
        m_lock->getLockInfo(&pid, &host, &app);
        showCritical(QStringLiteral("OrvelUpdater уже выполняет обновление (процесс %1).\nДождитесь окончания его "
                                    "работы и повторите попытку.")
                         .arg(pid));
    } else {
        showCritical(QStringLiteral("Не удалось создать файл блокировки\n%1").arg(QDir::toNativeSeparators(path)));
    }
    return false;
}

bool Workflow::downloadUpdate()
{
    const QString f = config->serverFilename;
    const QString i = config->currentInstaller;
    int a = config->attempts;

    if (!serviceMode && progressDialog) {
        // The window's cancel reaches the server client through
        // cancelledByUser, connected when the window opened.
        connect(serverUpdates, &ServerUpdates::sgnSetProgress, progressDialog, &QProgressDialog::setValue);
        if (m_testCancelAt >= 0) {
            QProgressDialog* dialog = progressDialog;
            connect(serverUpdates, &ServerUpdates::sgnSetProgress, dialog, [this, dialog](int value) {
                if (value < m_testCancelAt || serverUpdates->isCancelled())
                    return;
                pressCancel(dialog);
            });
        }
    }

    if (!(i == f && a != UpdaterConfig::AttemptsInstalled)) {
        config->attempts = 0;
        config->currentInstaller = f;
        if (!config->saveConf()) {
            showCritical(config->lastError);
            return false;
        }
        a = 0;
    }

    if (!localData->CheckLocalDownloaded(true)) {
        showCritical(localData->error());
        return false;
    }
    if (localData->isDownloadedOk())
        return true;

    if (a > UpdaterConfig::MaxAttemptsBeforeDownload) {
        showCritical(QStringLiteral("Превышено число попыток загрузки обновления ") + f);
        return false;
    }
    config->attempts = a + 1;
    if (!config->saveConf()) {
        showCritical(config->lastError);
        return false;
    }

    if (!serverUpdates->download()) {
        showCritical(serverUpdates->error());
        return false;
    }
    if (!localData->CheckLocalDownloaded(false)) {
        showCritical(localData->error());
        return false;
    }
    if (!localData->isDownloadedOk()) {
        showCritical(QStringLiteral("Загруженный файл не найден\n%1").arg(localData->installerPath()));
        return false;
    }
    return true;
}

bool Workflow::askInstall()
{
    const QString question =
        QStringLiteral("Было загружено обновление %1 версии %2.\nПроизвести его установку?\nДля этого предыдущая "
                       "версия %3 будет деинсталирована,\nпосле чего будет инсталирована новая версия.")
            .arg(config->ApplicationName, config->serverVersion, localData->localVersion());
    // Asked in both modes: an unattended run must not take the cashier's
    // program away on its own, during a shift perhaps.
    const QMessageBox::StandardButton answer =
        messageBox(QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        logInfo(kMain, nullptr, QStringLiteral("askInstall - answered No"));
        return false;
    }
    logInfo(kMain, nullptr, QStringLiteral("askInstall - answered Yes"));
    if (!localData->uninstallOld()) {
        showCriticalAlways(localData->error());
        return false;
    }
    return true;
}

QMessageBox::StandardButton Workflow::messageBox(QMessageBox::Icon icon, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    if (!m_testAnswer.isEmpty()) {
        // A box without a Yes button is answered with OK whatever the test answer is, so "no"
        // affects only real questions.
        const QMessageBox::StandardButton answer = !(buttons & QMessageBox::Yes)          ? QMessageBox::Ok
                                                   : m_testAnswer == QLatin1String("yes") ? QMessageBox::Yes
                                                                                          : QMessageBox::No;
        logInfo(kMain, nullptr,
                QStringLiteral("Test answer [%1] to the box: %2")
                    .arg(answer == QMessageBox::Ok    ? QStringLiteral("OK")
                         : answer == QMessageBox::Yes ? QStringLiteral("Yes")
                                                      : QStringLiteral("No"),
                         oneLine(text)));
        return answer;
    }
    QMessageBox box(icon, title, text, buttons);
    box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

void Workflow::showCritical(const QString& text)
{
    if (serviceMode) {
        logCritical(kMain, nullptr, oneLine(text));
        return;
    }
    // The progress window goes first, so that it does not remain on screen beside the error.
    closeProgress();
    messageBox(QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

void Workflow::showCriticalAlways(const QString& text)
{
    closeProgress();
    logCritical(kMain, nullptr, oneLine(text));
    messageBox(QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

void Workflow::showInformation(const QString& text)
{
    if (serviceMode) {
        logInfo(kMain, nullptr, oneLine(text));
        return;
    }
    closeProgress();
    messageBox(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void Workflow::showInformationBox(const QString& text)
{
    if (serviceMode)
        logInfo(kMain, nullptr, oneLine(text));
    messageBox(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void Workflow::openProgress(const QString& label, bool cancellable)
{
    if (serviceMode)
        return;
    if (!progressDialog) {
        progressDialog = new QProgressDialog(label, QStringLiteral("Прервать"), 0, 100, nullptr);
        progressDialog->setWindowTitle(title);
        // The window stays as it is at 100 % until it is closed.
        progressDialog->setAutoReset(false);
        progressDialog->setAutoClose(false);
        progressDialog->setMinimumDuration(0);
        if (cancellable)
            connect(progressDialog, &QProgressDialog::canceled, this, &Workflow::cancelledByUser);
        else
            progressDialog->setCancelButton(nullptr);
    } else {
        progressDialog->setLabelText(label);
    }
    progressDialog->show();
}

void Workflow::cancelledByUser()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    // The server client logs the cancel and aborts the request it runs; the
    // steps of the pass see the flag (endIfCancelled).
    if (serverUpdates)
        serverUpdates->sltCancelledFromUI();
    else
        logWarning(kMain, nullptr, QStringLiteral("Interrupt from UI"));
}

bool Workflow::endIfCancelled()
{
    if (!m_cancelled)
        return false;
    showCritical(QStringLiteral("Прервано пользователем"));
    return true;
}

void Workflow::showCheckProgress()
{
    openProgress(QStringLiteral("Проверка обновлений ") + (config ? config->ApplicationName : QString()), true);
    if (progressDialog && m_testCancelAfterMs >= 0) {
        QProgressDialog* dialog = progressDialog;
        QTimer::singleShot(m_testCancelAfterMs, dialog, [dialog] { pressCancel(dialog); });
    }
}

void Workflow::showProgressText(const QString& text)
{
    // The windows of the removal and the installation: those steps run to
    // their end, so there is nothing to cancel.
    openProgress((config ? config->ApplicationName : QString()) + QLatin1Char(' ') + text, false);
}

void Workflow::setProgress(int value)
{
    if (serviceMode) {
        logInfo(kMain, nullptr, QStringLiteral("Progress is %1 %").arg(value));
        return;
    }
    // Without an open window the value is dropped and is not applied to one opened later.
    if (progressDialog)
        progressDialog->setValue(value);
}

void Workflow::closeProgress()
{
    if (serviceMode || !progressDialog)
        return;
    // Closing the window emits its cancel signal; closed by the pass, it is
    // no cancel of the person's.
    disconnect(progressDialog, &QProgressDialog::canceled, this, nullptr);
    progressDialog->close();
    delete progressDialog;
    progressDialog = nullptr;
}

void Workflow::pauseMs(int ms)
{
    // The pauses only give a person time to read the window, so tests can leave them out without
    // changing the pass.
    if (m_testNoPause)
        return;
    pauseWithEvents(ms);
}
