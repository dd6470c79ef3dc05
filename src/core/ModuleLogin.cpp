/*
 * Keeps the current user together with the authed flag and answers password and role questions.
 * setAppUser, lock and clearAppUser change both together; the first two then announce the change
 * through sgnSetUser. Digests and password rules come from the implementing class through
 * passwordHash and validateNewPassword.
 */
#include "ModuleLogin.h"

#include "orveldebug.h"

ModuleLogin::ModuleLogin(QObject* parent) : Module(parent), logTag(QStringLiteral("MDL_AUTH")), appUser(QJsonObject())
{}

ModuleLogin::~ModuleLogin() = default;

bool ModuleLogin::checkPassword(Orvel::User user, QString password)
{
    // Stored digests are lower-case hexadecimal; the comparison is exact so
    // that every till sharing the data store agrees on what matches.
    return passwordHash(password) == user.Password;
}

bool ModuleLogin::checkCurrentPassword(QString password)
{
    return checkPassword(appUser, password);
}

void ModuleLogin::setAppUser(Orvel::User user)
{
    appUser = Orvel::User(user.toJson(false));
    authed = true;
    logDebug(logTag, this,
             QStringLiteral("setAppUser Id:[%1] Name:[%2] RoleFlag:[%3]")
                 .arg(appUser.Id, appUser.Name)
                 .arg(appUser.RoleFlag));
    // Comes after appUser and authed are set, because getTextRoles reads appUser and a directly
    // connected slot may ask for the new user.
    sgnSetUser(appUser.Name, getTextRoles());
}

void ModuleLogin::lock()
{
    appUser = Orvel::User(QJsonObject());
    authed = false;
    logDebug(logTag, this, QStringLiteral("lock user"));
    sgnSetUser(QString(), QString());
}

QString ModuleLogin::setNewPassword(QString password)
{
    QString errorText;
    // A rejected password leaves the old digest untouched.
    if (validateNewPassword(password, errorText))
        appUser.Password = passwordHash(password);
    return errorText;
}

void ModuleLogin::clearAppUser()
{
    appUser = Orvel::User(QJsonObject());
    authed = false;
}

Orvel::User ModuleLogin::getAppUser()
{
    return appUser;
}

bool ModuleLogin::isAppUserAuthed()
{
    return authed;
}

QString ModuleLogin::getTextRoles()
{
    return rolesCaption(appUser.RoleFlag);
}

bool ModuleLogin::isUserCashier()
{
    return (appUser.RoleFlag & Orvel::User::RoleCashier) != 0;
}

bool ModuleLogin::isUserSeniorCashier()
{
    return (appUser.RoleFlag & Orvel::User::RoleSeniorCashier) != 0;
}

bool ModuleLogin::isUserAdministrator()
{
    return (appUser.RoleFlag & Orvel::User::RoleAdmin) != 0;
}

QString ModuleLogin::rolesCaption(int roleFlag)
{
    QString text;
    if (roleFlag & Orvel::User::RoleAdmin)
        text += QStringLiteral("АДМ ");
    if (roleFlag & Orvel::User::RoleSeniorCashier)
        text += QStringLiteral("СТ.КАССИР ");
    if (roleFlag & Orvel::User::RoleCashier)
        text += QStringLiteral("КАССИР ");
    // The space that ends each caption doubles as the separator: roleFlag 3 gives "АДМ КАССИР ",
    // which is trimmed and becomes "АДМ,КАССИР". A caption must not contain a space itself, or a
    // comma would split it.
    return text.trimmed().replace(QLatin1Char(' '), QLatin1Char(','));
}
