/*
 * Keeps a user's password, role bits and cashier code in JSON and turns the role bits into text
 * for display. Copying uses the full JSON form, so these three fields survive it; the brief form
 * omits them. rolesText joins the names that roleName gives for single roles.
 */
#include "User.h"

namespace Orvel {

namespace {
// Shared by rolesText and roleName, so both show the same text for a user without a role.
const QString& roleNoneName()
{
    static const QString name = QStringLiteral("не определена");
    return name;
}
} // namespace

User::User() : User(QJsonObject()) {}

User::User(const QJsonObject& json) : Catalog(json)
{
    Password = take(Keys::User::Password).toString();
    RoleFlag = take(Keys::User::RoleFlag).toInt(0);
    CashierCodeFlag = take(Keys::User::CashierCodeFlag).toInt(0);
}

User::User(const User& other) : User(other.toJson(false)) {}

QJsonObject User::toJson(bool brief) const
{
    QJsonObject json = Catalog::toJson(brief);
    if (!brief) {
        json.insert(Keys::User::RoleFlag, RoleFlag);
        json.insert(Keys::User::Password, Password);
        json.insert(Keys::User::CashierCodeFlag, CashierCodeFlag);
    }
    return json;
}

QString User::presentation() const
{
    return QStringLiteral("%1 (%2)").arg(Name, rolesText());
}

QString User::typeName() const
{
    return Keys::User::TypeName;
}

QString User::collectionName() const
{
    return Keys::User::CollectionName;
}

// Names follow a fixed order, cashier first, then administrator, then consultant: a senior cashier
// who is also an administrator gives "ст.кассир-администратор". If RoleFlag is not RoleNone but
// has none of the tested bits, the text is empty.
QString User::rolesText() const
{
    if (RoleFlag == RoleNone)
        return roleNoneName();
    QString text;
    const auto append = [&text](int role) {
        if (!text.isEmpty())
            text += QLatin1Char('-');
        text += roleName(role);
    };
    // The senior cashier includes the cashier: never both names.
    if (RoleFlag & RoleSeniorCashier)
        append(RoleSeniorCashier);
    else if (RoleFlag & RoleCashier)
        append(RoleCashier);
    if (RoleFlag & RoleAdmin)
        append(RoleAdmin);
    if (RoleFlag & RoleConsultant)
        append(RoleConsultant);
    return text;
}

QString User::roleName(int role)
{
    switch (role) {
    case RoleNone:
        return roleNoneName();
    case RoleAdmin:
        return QStringLiteral("администратор");
    case RoleCashier:
        return QStringLiteral("кассир");
    case RoleSeniorCashier:
        return QStringLiteral("ст.кассир");
    case RoleConsultant:
        return QStringLiteral("консультант");
    default:
        return QString();
    }
}

QMap<int, QString> User::roleNames()
{
    QMap<int, QString> names;
    // RoleNone is left out, so the map holds just the roles that can be assigned. QMap orders them
    // by role code, not by their order in this list.
    for (int role : {RoleAdmin, RoleCashier, RoleSeniorCashier, RoleConsultant})
        names.insert(role, roleName(role));
    return names;
}

} // namespace Orvel
