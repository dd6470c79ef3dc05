#pragma once

#include <QString>

#include "FakeCalls.h"
#include "ModuleLogin.h"

// The authentication interface without the module: the role questions and
// the user switching of ModuleLogin as they are, digests from the real hasher
// with a salt of its own (FakeLogin::digest gives a user's "Password" for a
// test), and a password rule the test sets.
//
//   FakeLogin login;
//   login.logIn(cashier);                 // current and authenticated, sgnSetUser sent
//   login.setPasswordRule("Слишком короткий пароль");   // every new password refused
class FakeLogin : public ModuleLogin, public FakeCallLog
{
    Q_OBJECT
    Q_INTERFACES(ModuleLogin Module)

public:
    explicit FakeLogin(QObject* parent = nullptr);

    // The digest this fake computes for a password (what a user's
    // "Password" must hold for checkPassword to accept it).
    static QString digest(const QString& password);

    // Makes user current without a check (as setAppUser).
    void logIn(const Orvel::User& user) { setAppUser(user); }
    // A non-empty text refuses every new password with that text; empty
    // accepts every one.
    void setPasswordRule(const QString& refusal) { m_refusal = refusal; }

    QString getPluginName() override { return QStringLiteral("plgAuth"); }
    bool checkPassword(Orvel::User user, QString password) override;
    void setAppUser(Orvel::User user) override;
    void lock() override;
    bool validateNewPassword(QString password, QString& errorText) override;
    QString setNewPassword(QString password) override;
    QString passwordHash(QString password) override { return digest(password); }
    void clearAppUser() override;

signals:
    void sgnSetUser(QString name, QString textRoles) override;

private:
    QString m_refusal;
};
