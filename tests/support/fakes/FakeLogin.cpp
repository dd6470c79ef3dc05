/*
 * Logs authentication calls before handing them to ModuleLogin, so an attempt is on record
 * whatever the base class decides. validateNewPassword() does not ask the base class and answers
 * from the rule the test set.
 */
#include "FakeLogin.h"

#include "PasswordHasher.h"

FakeLogin::FakeLogin(QObject* parent) : ModuleLogin(parent) {}

QString FakeLogin::digest(const QString& password)
{
    return PasswordHasher().hash(QStringLiteral("FakeLoginSalt"), password);
}

bool FakeLogin::checkPassword(Orvel::User user, QString password)
{
    record(QStringLiteral("checkPassword"), {user.Id, password});
    return ModuleLogin::checkPassword(user, password);
}

void FakeLogin::setAppUser(Orvel::User user)
{
    record(QStringLiteral("setAppUser"), {user.Id});
    ModuleLogin::setAppUser(user);
}

void FakeLogin::lock()
{
    record(QStringLiteral("lock"));
    ModuleLogin::lock();
}

bool FakeLogin::validateNewPassword(QString password, QString& errorText)
{
    record(QStringLiteral("validateNewPassword"), {password});
    // The text doubles as the verdict: empty means accepted, and assigning it also clears whatever
    // errorText held before.
    errorText = m_refusal;
    return m_refusal.isEmpty();
}

QString FakeLogin::setNewPassword(QString password)
{
    record(QStringLiteral("setNewPassword"), {password});
    return ModuleLogin::setNewPassword(password);
}

void FakeLogin::clearAppUser()
{
    record(QStringLiteral("clearAppUser"));
    ModuleLogin::clearAppUser();
}
