#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include "ModuleLogin.h"
#include "PasswordHasher.h"

class QEvent;

// The authentication module, published for the QML as "plgAuth": holds the
// logged-in cashier, answers the role questions, computes and checks the
// salted password digests and locks the workstation on request or after the
// configured time without input ("AutolockTime" in the "Application"
// section).
//
// The QML can make a user current only through logInAppUser, which checks
// the password against the user's stored digest first, and restoreAppUser,
// which puts back an earlier copy of the user who is already logged in.
// setAppUser itself (no check) stays with the program's own code.
class Auth : public ModuleLogin
{
    Q_OBJECT
    Q_INTERFACES(ModuleLogin Module)

public:
    // eventSource is the application object: the autolock watches its
    // events for cashier activity.
    explicit Auth(QObject* eventSource, QObject* parent = nullptr);
    ~Auth() override;

    // Module
    bool init(QJsonObject settings) override;
    void onClose() override;

    // ModuleLogin
    QString getPluginName() override;
    bool validateNewPassword(QString password, QString& errorText) override;
    QString passwordHash(QString password) override;

    // For the program's own code only (no password check); see the class
    // comment.
    void setAppUser(Orvel::User user) override;

    // Autolock interval in seconds (0: no autolock).
    int getAutolockTime() const { return autolockTime; }

signals:
    void sgnSetUser(QString name, QString textRoles) override;

public:
    Q_INVOKABLE void postponeAutolock();
    // Logs user in when password matches the user's stored digest; otherwise
    // the current user stays as it was. Returns whether the user was set.
    Q_INVOKABLE bool logInAppUser(Orvel::User user, QString password);
    // Puts back a saved copy of the logged-in user (after a password change
    // that could not be stored). Refused unless a user is logged in and the
    // copy is of that same user with the same roles.
    Q_INVOKABLE bool restoreAppUser(Orvel::User user);
    Q_INVOKABLE void lock() override;
    Q_INVOKABLE Orvel::User getAppUser() override;
    Q_INVOKABLE QString getCashierName();
    Q_INVOKABLE bool isAppUserAuthed() override;
    Q_INVOKABLE bool isUserCashier() override;
    Q_INVOKABLE bool isUserSeniorCashier() override;
    Q_INVOKABLE bool isUserAdministrator() override;
    Q_INVOKABLE bool checkCurrentPassword(QString password) override;
    Q_INVOKABLE QString setNewPassword(QString password) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onAutolockTimeout();
    void setUpAutolock();

    PasswordHasher hasher;
    int autolockTime = 0; // seconds
    QTimer autolockTimer;
    bool autolockEnabled = false;
    QObject* eventSource = nullptr;
};
