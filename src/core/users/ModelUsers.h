#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include "User.h"

class ModuleStorage;
class ModuleLogin;

// The users (cashiers) stored in the data store, as the QML list model
// "modelUsers": the cashier selection lists it to log a cashier in, the check
// panel to ask a senior cashier for approval, and the administrator's forms
// create, rename, delete, re-role and re-password cashiers through it. Every
// change is saved to the data store at once and the list is then reloaded.
//
// Who sees which rows: while an administrator is logged in the list holds
// every user that is not deleted, so that a cashier left without roles can
// still be found and fixed; otherwise (nobody logged in, a cashier) it holds
// only the users who may work the cash box (administrator, cashier or senior
// cashier bit). The rows follow the logged-in user: a change announced by the
// authentication module refilters the loaded users (a model reset, no
// data-store request).
//
// Access: the changes of the management forms (rename, delete, new cashier,
// another cashier's password, roles) are refused unless an administrator is
// logged in, with the text the forms show for that menu, and nothing is
// written. updateUser also lets a logged-in user store a new password for
// their own record (nothing else of it).
//
// Password digests stay on the C++ side: the "password" role gives an empty
// text, passwords are checked through the authentication module, and the
// password itself is never logged. The users handed to the QML are opaque
// values (the QML cannot read their fields); they carry the digest so that
// the authentication module's checked login can test a password against it.
//
// Created with no parent; neither module is owned. GUI thread only: saves and
// loads wait for the data store in a nested event loop, so the QML may call
// the model again meanwhile.
class ModelUsers : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString error READ getError WRITE setError)

public:
    // Role numbers 0 to 7 (the numbers of Qt's predefined roles).
    enum UserRole {
        FldTextRole = 0, // "Name"
        FldValueRole = 1, // the roles caption, e.g. "АДМ,КАССИР"
        IdRole = 2,
        NameRole = 3,
        CashierCodeFlagRole = 4,
        RoleFlagRole = 5,
        DeletedRole = 6,
        PasswordRole = 7, // always an empty text
    };

    ModelUsers(ModuleStorage* storage, ModuleLogin* auth, QObject* parent = nullptr);
    ~ModelUsers() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString getError() const { return error; }
    void setError(const QString& text) { error = text; }

    // Two demo users appended to the list; nothing is saved.
    Q_INVOKABLE void fillDemoData();
    // Reloads the users from the data store (a model reset); the error text
    // tells a failed load from an empty one. When loads overlap (one started
    // during another's wait), the rows are the newest load's result alone.
    Q_INVOKABLE void loadData();
    // Whether password is the password of the user at index.
    Q_INVOKABLE bool checkPasswordOfUserByIndex(QString password, int index);
    // A copy of the user at index; an empty user for a row outside the list.
    Q_INVOKABLE Orvel::User getUserByIndex(int index);
    // Saves user and reloads the list. An administrator may save any user;
    // anybody else only a new password of their own, logged-in record.
    Q_INVOKABLE bool updateUser(Orvel::User user);
    Q_INVOKABLE bool renameCashier(int idx, QString newName);
    Q_INVOKABLE bool changePasswordOfCashier(int idx, QString newPassword);
    Q_INVOKABLE bool changeRolesOfCashier(int idx, int newRoles);
    // "RoleFlag" of the user at idx; 0 for a row outside the list.
    Q_INVOKABLE int getRole(int idx);
    Q_INVOKABLE bool deleteCashier(int indexForDelete);
    Q_INVOKABLE bool addNewCashier(QString name, QString password, int role);

    // Texts of the refusals that are not the data store's or the
    // authentication module's.
    static const QString textDuplicateNewName;
    static const QString textShortName;
    static const QString textSameName;
    static const QString textDuplicateName;
    static const QString textDeleteSelf;
    static const QString textNeedAdministrator;
    static const QString textNoSuchRow;

    // Whether a user with these role bits may log in at the cash box.
    static bool canWorkCashBox(int roleFlag);

private slots:
    void onUserChanged();

private:
    // The one writer: saves the user's full form, reloads on success.
    bool storeUser(const Orvel::User& user);
    // False (error text set) unless an administrator is logged in.
    bool requireAdministrator(const char* operation);
    // False (error text set) for a row outside the list.
    bool requireRow(int idx);
    bool isManagementView() const;
    // The loaded users that the current view shows.
    QList<Orvel::User> visibleUsers() const;
    // The loaded user with that "Id", or null.
    const Orvel::User* loadedUser(const QString& id) const;
    bool nameTaken(const QString& name) const;

    QList<Orvel::User> users; // the rows, in the data store's order
    ModuleStorage* storage = nullptr;
    ModuleLogin* auth = nullptr;
    QString error;
    QList<Orvel::User> loaded; // every non-deleted user of the last load
    bool managementView = false; // the view the rows were built for
    quint64 loadGeneration = 0; // counts the loads started, so an older one can tell it was overtaken
};
