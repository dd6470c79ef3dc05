/*
 * Keeps the logged-in cashier through ModuleLogin and adds the password rules and an autolock on
 * top of it. A login reaches setAppUser only after checkPassword accepts the password, while
 * restoreAppUser compares the copy with the current user instead. When init finds a positive
 * AutolockTime, it starts a timer and installs this object as an event filter on eventSource. From
 * then on cashier input restarts the timer, and a full interval without input ends in lock.
 */
#include "Auth.h"

#include <QEvent>
#include <QJsonValue>
#include <limits>

#include "orveldebug.h"

#ifndef ORVEL_PASSWORD_SALT
#error "ORVEL_PASSWORD_SALT must be given by the build (the shared password salt)"
#endif

namespace {

QString buildSalt()
{
    return QString::fromUtf8(ORVEL_PASSWORD_SALT);
}

// Input that shows the cashier is at the till. Touch and mouse presses count
// as much as mouse movement: a cashier tapping steadily on the touch screen
// must never be locked in the middle of a sale.
bool isCashierActivity(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

Auth::Auth(QObject* eventSource, QObject* parent) : ModuleLogin(parent), eventSource(eventSource)
{
    // The timer repeats, so a timeout skipped because no user is set does not end the autolock; a
    // later one can still lock.
    autolockTimer.setSingleShot(false);
}

Auth::~Auth()
{
    // The filter is installed only when the autolock was set up, so it is removed under the same
    // condition.
    if (autolockEnabled && eventSource)
        eventSource->removeEventFilter(this);
}

bool Auth::init(QJsonObject settings)
{
    Module::init(settings);
    // An empty section is not a failure: init succeeds and the autolock is not set up.
    if (settings.isEmpty()) {
        logInfo(logTag, this, QStringLiteral("Skip configuration"));
        return true;
    }

    // A whole number of seconds; anything else (text, fraction, missing)
    // counts as 0. Very large values are held to the longest interval a
    // timer can run (about 24.8 days).
    const qint64 longest = std::numeric_limits<int>::max() / 1000;
    const qint64 seconds = settings.value(QStringLiteral("AutolockTime")).toInteger(0);
    // The upper bound is 2147483 s, so the later conversion to milliseconds gives at most
    // 2147483000, which still fits an int. A negative setting becomes 0, which means no autolock.
    autolockTime = int(qBound<qint64>(0, seconds, longest));
    if (autolockTime > 0)
        setUpAutolock();
    return true;
}

void Auth::setUpAutolock()
{
    logInfo(logTag, this, QStringLiteral("Configured AutolockTime is %1 s").arg(autolockTime));
    autolockEnabled = true;
    // The unique connection keeps a repeated setup from calling the slot twice for one timeout.
    connect(&autolockTimer, &QTimer::timeout, this, &Auth::onAutolockTimeout, Qt::UniqueConnection);
    autolockTimer.start(autolockTime * 1000);
    if (eventSource)
        eventSource->installEventFilter(this);
}

void Auth::onClose()
{
    logDebug(logTag, this, QStringLiteral("onClose"));
}

QString Auth::getPluginName()
{
    return QStringLiteral("plgAuth");
}

bool Auth::validateNewPassword(QString password, QString& errorText)
{
    if (password.size() >= 3)
        return true;
    errorText = QStringLiteral("Длина пароля не может быть менее 3-х символов");
    return false;
}

QString Auth::passwordHash(QString password)
{
    return hasher.hash(buildSalt(), password);
}

void Auth::setAppUser(Orvel::User user)
{
    ModuleLogin::setAppUser(user);
}

void Auth::postponeAutolock()
{
    // Starting without an argument restarts the full interval set earlier; the check keeps the
    // timer from running when no autolock is configured.
    if (autolockEnabled)
        autolockTimer.start();
}

bool Auth::logInAppUser(Orvel::User user, QString password)
{
    if (!checkPassword(user, password)) {
        // The password itself is never written anywhere.
        logInfo(
            logTag, this,
            QStringLiteral("logInAppUser refused, wrong password of user Id:[%1] Name:[%2]").arg(user.Id, user.Name));
        return false;
    }
    setAppUser(user);
    return true;
}

bool Auth::restoreAppUser(Orvel::User user)
{
    // The role flag is compared too, so a changed copy cannot give the current user other roles.
    if (!authed || user.Id != appUser.Id || user.RoleFlag != appUser.RoleFlag) {
        logWarning(logTag, this,
                   QStringLiteral("restoreAppUser refused for user Id:[%1] Name:[%2]").arg(user.Id, user.Name));
        return false;
    }
    setAppUser(user);
    return true;
}

void Auth::lock()
{
    ModuleLogin::lock();
}

Orvel::User Auth::getAppUser()
{
    return ModuleLogin::getAppUser();
}

QString Auth::getCashierName()
{
    return appUser.Name;
}

bool Auth::isAppUserAuthed()
{
    return ModuleLogin::isAppUserAuthed();
}

bool Auth::isUserCashier()
{
    return ModuleLogin::isUserCashier();
}

bool Auth::isUserSeniorCashier()
{
    return ModuleLogin::isUserSeniorCashier();
}

bool Auth::isUserAdministrator()
{
    return ModuleLogin::isUserAdministrator();
}

bool Auth::checkCurrentPassword(QString password)
{
    return ModuleLogin::checkCurrentPassword(password);
}

QString Auth::setNewPassword(QString password)
{
    return ModuleLogin::setNewPassword(password);
}

bool Auth::eventFilter(QObject* watched, QEvent* event)
{
    if (autolockEnabled && isCashierActivity(event->type()))
        autolockTimer.start();
    // The base filter returns false, so the watched object still receives the event.
    return QObject::eventFilter(watched, event);
}

void Auth::onAutolockTimeout()
{
    if (appUser.Name.isEmpty())
        return;
    logInfo(logTag, this, QStringLiteral("AutoLock timer - elapsed"));
    lock();
}
