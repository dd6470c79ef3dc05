#include "FrontMain.h"

#include "CoreApplication.h"
#include "MainHelper.h"
#include "OrvelDataModel.h"
#include "OrvelPosConfig.h"
#include "QmlBase.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <QVariant>
#include <QWindow>

#include <cstring>

namespace {

const char* const kSplashForm = "qrc:/content/forms/FmSplash.qml";
const char* const kErrorForm = "qrc:/content/forms/FmErrorA.qml";
const char* const kMainForm = "qrc:/content/Application.qml";

// The running executable's path. There is no application object in the
// configuration mode, so it is read from the process itself; argv[0] made
// absolute is the fallback.
QString executablePath(const char* argv0)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!self.isEmpty())
        return QDir::toNativeSeparators(self);
    return QDir::toNativeSeparators(QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath());
}

// Closes a window as soon as it has been shown. Used by the process tests,
// which cannot press "OK" or close the main window: ORVEL_TEST_AUTOCLOSE_ERROR=1
// for the start-error form, ORVEL_TEST_AUTOCLOSE_MAIN=1 for the main form.
void autoCloseWhenShown(QWindow* window)
{
    if (window->isVisible()) {
        QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
        return;
    }
    QObject::connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (visible)
            QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
    });
}

// Closes the splash and shows the start-error form with CoreApplication's
// text (after logging it when the start failed), then runs the event loop
// until the form is closed. Returns false when the form could not be
// shown (the caller must not wait on a loop without a window then).
bool showStartError(QmlBase& qmlBase, MainHelper& mainHelper, const QString& errorText, bool failed)
{
    QCoreApplication::processEvents();
    emit mainHelper.sgnDoCloseSplash();
    QCoreApplication::processEvents();

    if (failed)
        qCritical().noquote() << QStringLiteral("CoreApp.init show error ") + errorText;

    qmlBase.registerContext(QStringLiteral("soErrorText"), QVariant(errorText));
    qmlBase.load(QString::fromLatin1(kErrorForm));

    auto* window = qobject_cast<QWindow*>(qmlBase.lastLoadedObject());
    if (!window) {
        qCritical().noquote()
            << QStringLiteral("Start-error form %1 could not be loaded").arg(QString::fromLatin1(kErrorForm));
        return false;
    }
    if (qEnvironmentVariableIntValue("ORVEL_TEST_AUTOCLOSE_ERROR") == 1)
        autoCloseWhenShown(window);

    QGuiApplication::exec();
    return true;
}

} // namespace

int runOrvelFront(int argc, char* argv[], const FrontHooks& hooks)
{
    // Data-model value types must be known to the meta-type system before
    // any signal, QVariant or QML binding carries them.
    Orvel::registerMetaTypes();

    if (argc > 1 && std::strcmp(argv[1], "configure_orvelpos") == 0) {
        configureOrvelPos(executablePath(argv[0]));
        return 0;
    }

    qputenv("QT_QUICK_CONTROLS_STYLE", "Fusion");

    QGuiApplication app(argc, argv);
    QmlBase qmlBase;
    CoreApplication core(&app);

    QDir::setCurrent(QCoreApplication::applicationDirPath());

    MainHelper mainHelper;
    qmlBase.registerContext(QStringLiteral("main_helper"), &mainHelper);

    qmlBase.load(QString::fromLatin1(kSplashForm));
    QCoreApplication::processEvents();

    if (!core.init(&qmlBase)) {
        // Whether or not the form could be shown, the start has failed.
        showStartError(qmlBase, mainHelper, core.error(), true);
        qCritical() << "Prepare to abort app...";
        return 1;
    }

    if (!core.error().isEmpty()) {
        // A warning (an optional device failed): shown first, then the start
        // goes on. Without a form to show the warning is only in the logs.
        showStartError(qmlBase, mainHelper, core.error(), false);
    }

    core.registerPlugins();
    QCoreApplication::processEvents();
    core.createModels();
    core.connectAll();
    core.startModules();
    QCoreApplication::processEvents();

    qmlBase.load(QString::fromLatin1(kMainForm));
    auto* mainWindow = qobject_cast<QWindow*>(qmlBase.lastLoadedObject());
    const bool mainShown = mainWindow != nullptr;
    QCoreApplication::processEvents();
    emit mainHelper.sgnDoCloseSplash();
    QCoreApplication::processEvents();

    int exitCode = 1;
    if (mainShown) {
        // Armed only now that the splash has gone, so that the main window is
        // the last one when it closes.
        // The main form asks before it closes; the test close is allowed.
        if (qEnvironmentVariableIntValue("ORVEL_TEST_AUTOCLOSE_MAIN") == 1) {
            mainWindow->setProperty("closeAllowed", true);
            autoCloseWhenShown(mainWindow);
        }
        if (hooks.mainWindowShown)
            hooks.mainWindowShown(qmlBase, mainWindow);
        exitCode = QGuiApplication::exec();
    } else {
        // Without a window the event loop would never end.
        qCritical().noquote() << QStringLiteral("Main form %1 could not be loaded").arg(QString::fromLatin1(kMainForm));
    }

    core.stopModules();
    core.waitShutdown();
    return exitCode;
}
