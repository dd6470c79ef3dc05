#include "ModelUsers.h"

#include <QJsonArray>
#include <QJsonObject>

#include "FindOptions.h"
#include "ModuleLogin.h"
#include "ModuleStorage.h"
#include "OrvelKeys.h"
#include "orveldebug.h"

namespace K = Orvel::Keys;

namespace {

const QString kTag = QStringLiteral("ModelUsers");

const QString kNotArray = QStringLiteral("Структура полученных данных %1 не является массивом");

// The full form of a user without its digest: what a user may not change on
// their own record.
QJsonObject withoutPassword(const Orvel::User& user)
{
    // The full form is needed here: updateUser compares two of these objects, and a key left out
    // of them could be changed without being noticed.
    QJsonObject json = user.toJson(false);
    json.remove(K::User::Password);
    return json;
}

} // namespace

const QString ModelUsers::textDuplicateNewName =
    QStringLiteral("Кассир с таким же названием уже присутствует в справочнике");
const QString ModelUsers::textShortName = QStringLiteral("Длина имени пользователя не может быть меньше 3-х символов");
const QString ModelUsers::textSameName = QStringLiteral("Введено прежнее имя пользователя");
const QString ModelUsers::textDuplicateName =
    QStringLiteral("Пользователь с таким же названием уже присутствует в справочнике");
const QString ModelUsers::textDeleteSelf = QStringLiteral("Невозможно администратору удалить самого себя");
const QString ModelUsers::textNeedAdministrator = QStringLiteral("Необходим уровень прав - Администратор");
const QString ModelUsers::textNoSuchRow = QStringLiteral("Кассир не выбран");

// Nothing is loaded here: the list stays empty until loadData or fillDemoData runs. Either module
// may be null; without auth the administrator checks refuse and no password matches.
ModelUsers::ModelUsers(ModuleStorage* storage, ModuleLogin* auth, QObject* parent)
    : QAbstractListModel(parent), storage(storage), auth(auth)
{
    logDebug(kTag, this, QStringLiteral("ModelUsers"));
    // The implementing class declares sgnSetUser as a Qt signal; connect by
    // name since the interface has no meta-object of its own.
    if (auth && auth->metaObject()->indexOfSignal("sgnSetUser(QString,QString)") >= 0)
        connect(auth, SIGNAL(sgnSetUser(QString, QString)), this, SLOT(onUserChanged()));
}

ModelUsers::~ModelUsers() = default;

bool ModelUsers::canWorkCashBox(int roleFlag)
{
    // One matching bit is enough, whatever other bits are set; 0, a user without roles, gives
    // false.
    constexpr int workRoles = Orvel::User::RoleAdmin | Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier;
    return (roleFlag & workRoles) != 0;
}

int ModelUsers::rowCount(const QModelIndex& parent) const
{
    // The list is flat: rows have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(users.size());
}

QVariant ModelUsers::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1 and ends here too.
    if (index.row() < 0 || index.row() >= users.size())
        return QVariant();
    const Orvel::User& user = users.at(index.row());
    switch (role) {
    case FldValueRole:
        return ModuleLogin::rolesCaption(user.RoleFlag);
    case IdRole:
        return user.Id;
    case CashierCodeFlagRole:
        return user.CashierCodeFlag;
    case RoleFlagRole:
        return user.RoleFlag;
    case DeletedRole:
        return user.Deleted;
    case PasswordRole:
        // The digest never leaves the C++ side.
        return QString();
    case FldTextRole:
    case NameRole:
    // Roles this model does not define, such as Qt's own roles above 7, also give the name.
    default:
        return user.Name;
    }
}

QHash<int, QByteArray> ModelUsers::roleNames() const
{
    return {
        {FldTextRole, QByteArrayLiteral("fldText")},
        {FldValueRole, QByteArrayLiteral("fldValue")},
        {IdRole, QByteArrayLiteral("id")},
        {NameRole, QByteArrayLiteral("name")},
        {CashierCodeFlagRole, QByteArrayLiteral("cashierCodeFlag")},
        {RoleFlagRole, QByteArrayLiteral("roleFlag")},
        {DeletedRole, QByteArrayLiteral("deleted")},
        {PasswordRole, QByteArrayLiteral("password")},
    };
}

bool ModelUsers::isManagementView() const
{
    // Asks auth afresh, whereas the managementView member remembers what the rows were built for;
    // onUserChanged compares the two. Access checks use this answer, so they do not depend on the
    // rows having been refiltered yet.
    return auth && auth->isAppUserAuthed() && auth->isUserAdministrator();
}

QList<Orvel::User> ModelUsers::visibleUsers() const
{
    if (managementView)
        return loaded;
    QList<Orvel::User> out;
    for (const Orvel::User& user : loaded) {
        if (canWorkCashBox(user.RoleFlag))
            out.append(user);
    }
    return out;
}

// The pointer goes into loaded and is invalid after the next loadData, so finish with it before
// anything that saves.
const Orvel::User* ModelUsers::loadedUser(const QString& id) const
{
    for (const Orvel::User& user : loaded) {
        if (user.Id == id)
            return &user;
    }
    return nullptr;
}

// Searches both lists: loaded includes people hidden from the current view, and users may hold
// demo rows that were never loaded. The match is exact, so letter case counts. Names of deleted
// users are free again, because loadData does not request those records.
bool ModelUsers::nameTaken(const QString& name) const
{
    for (const Orvel::User& user : loaded) {
        if (user.Name == name)
            return true;
    }
    for (const Orvel::User& user : users) {
        if (user.Name == name)
            return true;
    }
    return false;
}

void ModelUsers::onUserChanged()
{
    // When one cashier replaces another the view stays the same, so attached views are not reset.
    if (isManagementView() == managementView)
        return;
    beginResetModel();
    managementView = isManagementView();
    // visibleUsers reads managementView, so the flag has to be set first; loadData keeps the same
    // order.
    users = visibleUsers();
    endResetModel();
}

// The demo rows go into users but not into loaded, so the next loadData or change of view drops
// them. A second call without a rebuild in between lists them twice.
void ModelUsers::fillDemoData()
{
    error.clear();
    Orvel::User first(QJsonObject{{K::DataObject::Id, QStringLiteral("001")},
                                  {K::Catalog::Name, QStringLiteral("DEMO USER 01")},
                                  {K::User::CashierCodeFlag, 1}});
    Orvel::User second(QJsonObject{{K::DataObject::Id, QStringLiteral("002")},
                                   {K::Catalog::Name, QStringLiteral("DEMO USER 02")},
                                   {K::User::CashierCodeFlag, 2}});
    beginResetModel();
    users.append(first);
    users.append(second);
    endResetModel();
    logDebug(kTag, this, QStringLiteral("fillDemoData"));
}

void ModelUsers::loadData()
{
    // The find waits for the data store in a nested event loop, during which
    // the QML may start another load (F4 pressed again on a slow store). So
    // each load gathers its own result and only then replaces the rows with
    // it, and a load that a newer one started during its wait drops its
    // result: the newest load's list wins, whatever order the waits end in.
    const quint64 generation = ++loadGeneration;
    QList<Orvel::User> result;
    QString loadError;
    if (!storage) {
        loadError = QStringLiteral("Нет связи с хранилищем данных");
    } else {
        // Every user that is not deleted, in the order of the login list;
        // the view decides which of them are rows.
        FindOptions options;
        options.type = K::User::TypeName;
        options.conditions.append(FindCondition(K::DataObject::Deleted, FindCondition::Eq, false));
        options.orderBy = K::SortByName;
        const StorageResult found = storage->find(options);
        if (!found.isOk()) {
            loadError = storage->errorString();
            if (loadError.isEmpty())
                loadError = found.message;
        } else if (!found.data.isArray()) {
            loadError = kNotArray.arg(options.type);
        } else {
            const QJsonArray records = found.data.toArray();
            for (const QJsonValue& value : records)
                result.append(Orvel::User(value.toObject()));
        }
    }
    if (generation != loadGeneration) {
        logDebug(kTag, this, QStringLiteral("loadData superseded by a newer load, result dropped"));
        return;
    }

    beginResetModel();
    loaded = result;
    error = loadError;
    managementView = isManagementView();
    users = visibleUsers();
    logDebug(kTag, this, QStringLiteral("loadData loaded cnt:%1  error:[%2]").arg(users.size()).arg(error));
    endResetModel();
}

bool ModelUsers::checkPasswordOfUserByIndex(QString password, int index)
{
    // A bad row or a null auth looks the same to the caller as a wrong password: false, with error
    // left as it was.
    if (index < 0 || index >= users.size() || !auth) {
        logDebug(kTag, this, QStringLiteral("checkPassword of idx %1 - no such user").arg(index));
        return false;
    }
    const Orvel::User& user = users.at(index);
    const bool ok = auth->checkPassword(user, password);
    logDebug(kTag, this,
             QStringLiteral("checkPassword of idx %1 user %2 is: %3").arg(index).arg(user.Name).arg(ok ? 1 : 0));
    return ok;
}

Orvel::User ModelUsers::getUserByIndex(int index)
{
    if (index < 0 || index >= users.size())
        return Orvel::User();
    return Orvel::User(users.at(index));
}

// Success also proves that auth is not null, because isManagementView requires it. The callers
// rely on this when they use auth without a check of their own, so this call has to stay ahead of
// those uses.
bool ModelUsers::requireAdministrator(const char* operation)
{
    if (isManagementView())
        return true;
    error = textNeedAdministrator;
    logDebug(kTag, this,
             QStringLiteral("%1 refused: the logged-in user [%2] is not an administrator")
                 .arg(QLatin1String(operation), auth ? auth->getAppUser().Name : QString()));
    return false;
}

bool ModelUsers::requireRow(int idx)
{
    if (idx >= 0 && idx < users.size())
        return true;
    error = textNoSuchRow;
    return false;
}

// Pass a separate object, not a reference into users or loaded: loadData replaces both lists, and
// user.Name is read again after it. The result tells of the save alone, so error can hold the text
// of a failed reload although this returns true.
bool ModelUsers::storeUser(const Orvel::User& user)
{
    error.clear();
    if (!storage) {
        error = QStringLiteral("Нет связи с хранилищем данных");
        return false;
    }
    const StorageResult result =
        storage->save(K::User::CollectionName, K::User::TypeName, Orvel::User(user).toJson(false));
    if (!result.isOk()) {
        error = result.message;
        logDebug(kTag, this, QStringLiteral("UpdateUser [%1] errr %2").arg(user.Name, result.message));
        return false;
    }
    loadData();
    logDebug(kTag, this, QStringLiteral("UpdateUser [%1] success").arg(user.Name));
    return true;
}

bool ModelUsers::updateUser(Orvel::User user)
{
    error.clear();
    if (!isManagementView()) {
        // Anybody else may store only a new digest of their own record, as
        // the own-password form does with the logged-in user.
        const Orvel::User* stored = loadedUser(user.Id);
        // The records are compared whole except for the digest. A cashier who submits their own
        // record with a new Password passes; if RoleFlag differs as well, the objects are unequal
        // and the save is refused. A record absent from loaded is refused too.
        const bool ownPasswordOnly = auth && auth->isAppUserAuthed() && auth->getAppUser().Id == user.Id && stored &&
                                     withoutPassword(*stored) == withoutPassword(user);
        // The view is already known not to be an administrator's; requireAdministrator is called
        // to set the error text and log the refusal.
        if (!ownPasswordOnly)
            return requireAdministrator("updateUser");
    }
    return storeUser(user);
}

bool ModelUsers::addNewCashier(QString name, QString password, int role)
{
    error.clear();
    if (!requireAdministrator("addNewCashier"))
        return false;
    if (nameTaken(name)) {
        error = textDuplicateNewName;
        return false;
    }
    QString passwordError;
    // The rules for a new password can be tested only on the clear text, so this comes before
    // hashing.
    if (!auth->validateNewPassword(password, passwordError)) {
        error = passwordError;
        return false;
    }
    // The braces matter: with round brackets the line would declare a function instead of a user.
    Orvel::User user{QJsonObject()};
    user.Name = name;
    user.RoleFlag = role;
    user.Password = auth->passwordHash(password);
    return storeUser(user);
}

bool ModelUsers::renameCashier(int idx, QString newName)
{
    error.clear();
    if (!requireAdministrator("renameCashier") || !requireRow(idx))
        return false;
    // Length is measured after trimming: "  Al " becomes "Al", 2 characters, and is refused, while
    // " Ann " is stored as "Ann".
    const QString name = newName.trimmed();
    if (name.size() < 3) {
        error = textShortName;
        return false;
    }
    Orvel::User user(users.at(idx));
    // Has to precede nameTaken, which would find the user's own row and report a duplicate instead
    // of an unchanged name.
    if (user.Name == name) {
        error = textSameName;
        return false;
    }
    if (nameTaken(name)) {
        error = textDuplicateName;
        return false;
    }
    user.Name = name;
    return storeUser(user);
}

bool ModelUsers::changePasswordOfCashier(int idx, QString newPassword)
{
    error.clear();
    if (!requireAdministrator("changePasswordOfCashier") || !requireRow(idx))
        return false;
    QString passwordError;
    if (!auth->validateNewPassword(newPassword, passwordError)) {
        error = passwordError;
        return false;
    }
    Orvel::User user(users.at(idx));
    user.Password = auth->passwordHash(newPassword);
    return storeUser(user);
}

bool ModelUsers::changeRolesOfCashier(int idx, int newRoles)
{
    error.clear();
    if (!requireAdministrator("changeRolesOfCashier") || !requireRow(idx))
        return false;
    Orvel::User user(users.at(idx));
    // Replaces the whole set of bits. To add one role, combine its bit with the value from getRole
    // first, or the others are lost.
    user.RoleFlag = newRoles;
    return storeUser(user);
}

// 0 is also the answer for an existing user without roles, so it does not prove that the row is
// missing.
int ModelUsers::getRole(int idx)
{
    if (idx < 0 || idx >= users.size())
        return 0;
    return users.at(idx).RoleFlag;
}

bool ModelUsers::deleteCashier(int indexForDelete)
{
    error.clear();
    if (!requireAdministrator("deleteCashier") || !requireRow(indexForDelete))
        return false;
    Orvel::User user(users.at(indexForDelete));
    if (user.Id == auth->getAppUser().Id) {
        error = textDeleteSelf;
        return false;
    }
    // The record stays in the data store, marked as deleted; it leaves the list because the reload
    // in storeUser requests only users whose Deleted is false.
    user.Deleted = true;
    return storeUser(user);
}
