#pragma once

#include <QString>

#include "Module.h"
#include "User.h"

// The authentication interface: the user who is logged in, the role
// questions, password digests and locking. Implemented by Auth; the check
// model, the fiscal model and the cashier management hold only this
// interface.
//
// No meta-object of its own. sgnSetUser is declared here as an abstract
// operation and declared again as a Qt signal by the implementing class,
// whose meta-object generates its body; connect to it by name
// (SIGNAL(sgnSetUser(QString,QString))) or through the concrete class, and
// emit it through this interface by calling it.
//
// setAppUser makes a user current without any password check: it is for the
// program's own code only and is never reachable from the QML. The login
// forms go through the implementing class's checked invokable.
class ModuleLogin : public Module
{
public:
    explicit ModuleLogin(QObject* parent = nullptr);
    ~ModuleLogin() override;

    // The root-context name under which the module is published for the QML.
    virtual QString getPluginName() = 0;
    // The digest of password equals the user's stored "Password" exactly.
    virtual bool checkPassword(Orvel::User user, QString password);
    virtual bool checkCurrentPassword(QString password);
    // Makes a copy of user the current, authenticated user and announces it
    // with sgnSetUser. Unchecked: see the class comment.
    virtual void setAppUser(Orvel::User user);
    // Drops the current user and announces it with two empty texts.
    virtual void lock();
    // True when the password may be used; otherwise errorText says why.
    virtual bool validateNewPassword(QString password, QString& errorText) = 0;
    // Replaces the current user's digest in memory; returns the error text
    // (empty on success).
    virtual QString setNewPassword(QString password);
    // The 96-character digest stored in a user's "Password".
    virtual QString passwordHash(QString password) = 0;
    // Drops the current user silently (no log line, no signal).
    virtual void clearAppUser();
    virtual Orvel::User getAppUser();
    virtual bool isAppUserAuthed();
    // The roles caption of the current user, e.g. "АДМ,КАССИР".
    virtual QString getTextRoles();
    virtual bool isUserCashier();
    virtual bool isUserSeniorCashier();
    virtual bool isUserAdministrator();
    // Signal: the current user changed (empty texts after a lock).
    virtual void sgnSetUser(QString name, QString textRoles) = 0;

    // The roles caption of a role bit set: "АДМ", "СТ.КАССИР", "КАССИР" for
    // the bits 1, 4, 2 (in this order) joined by commas; the consultant bit
    // has no caption.
    static QString rolesCaption(int roleFlag);

protected:
    QString logTag;
    Orvel::User appUser;
    bool authed = false;
};

Q_DECLARE_INTERFACE(ModuleLogin, "ModuleLogin")
