#include "CoreApplication.h"

#include "AppIdentity.h"
#include "EventWait.h"
#include "orveldebug.h"
#include "QmlBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

namespace {
const QString kTag = QStringLiteral("COREAPP");
} // namespace

CoreApplication::CoreApplication(QObject* app) : m_settings(nullptr), m_app(app)
{
    QCoreApplication::setApplicationName(QString::fromLatin1(AppIdentity::Name));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(AppIdentity::Version));
    QCoreApplication::setOrganizationName(QString::fromLatin1(AppIdentity::OrganizationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(AppIdentity::OrganizationDomain));
}

CoreApplication::~CoreApplication() = default;

bool CoreApplication::init(QmlBase* qmlBase)
{
    m_qmlBase = qmlBase;

    const QString workFolder = dataFolderPath(QStringLiteral(".OrvelFront"));
    initLogging(workFolder);
    installDebugMessagesHandler();
    installDebugMessagesFilter(QmlBase::getDebugMessagesFilter());

    logInfo(kTag, nullptr, QString(78, QLatin1Char('-')));
    logInfo(kTag, nullptr,
            QStringLiteral("Application started from %1")
                .arg(QDir::toNativeSeparators(QCoreApplication::applicationFilePath())));
    logInfo(kTag, nullptr,
            QStringLiteral("%1 %2 %3")
                .arg(QCoreApplication::applicationName(), QString::fromLatin1(AppIdentity::Version),
                     QString::fromLatin1(AppIdentity::BuildDate)));

    if (!m_settings.load()) {
        m_error = m_settings.errorString();
    } else if (!createModules()) {
        // createModules left its reason in m_error.
    } else if (!connectStorage()) {
        // connectStorage left the data-store module's error text in m_error.
    } else {
        logInfo(kTag, nullptr, QStringLiteral("Init - done."));
        return true;
    }

    logCritical(kTag, nullptr, m_error);
    return false;
}

// The module set (which modules exist, their sections, order and wiring) is
// added together with the modules themselves. Until then the following steps
// are empty and always succeed, so the program starts with its main form.

bool CoreApplication::createModules()
{
    return true;
}

bool CoreApplication::connectStorage()
{
    // Connects the data-store link with the cash-box identity of the fiscal
    // driver and the application type "cashbox"; empty while there is no
    // module set.
    return true;
}

void CoreApplication::registerPlugins() {}

void CoreApplication::createModels() {}

void CoreApplication::connectAll() {}

void CoreApplication::startModules() {}

void CoreApplication::stopModules() {}

void CoreApplication::waitShutdown()
{
    logDebug(kTag, nullptr, QStringLiteral("----done----"));
    m_shutdownWait = true;
    // The event loop sleeps between events rather than spinning on
    // processEvents; the timer ends the wait after one second.
    EventWait wait;
    QTimer::singleShot(1000, Qt::PreciseTimer, this, [this, &wait] {
        m_shutdownWait = false;
        wait.finish();
    });
    while (m_shutdownWait)
        wait.wait();
}
