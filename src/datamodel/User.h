#pragma once

#include <QMap>
#include <QMetaType>

#include "Catalog.h"

namespace Orvel {

// A cashier or other user: password digest and role bits. The brief form
// (used for a document's author) holds only "Id" and "Name".
class User : public Catalog
{
public:
    // Bits of "RoleFlag".
    enum Role {
        RoleNone = 0,
        RoleAdmin = 1,
        RoleCashier = 2,
        RoleSeniorCashier = 4,
        RoleConsultant = 8,
    };

    User(); // from an empty object
    explicit User(const QJsonObject& json);
    User(const User& other); // JSON round trip
    User(User&&) = default;
    User& operator=(const User&) = default;
    User& operator=(User&&) = default;

    QJsonObject toJson(bool brief = false) const override;
    // "<Name> (<rolesText>)"
    QString presentation() const override;
    QString typeName() const override;
    QString collectionName() const override;

    // Names of the roles in "RoleFlag" joined by "-": the senior cashier or
    // else the cashier, then administrator, then consultant;
    // "не определена" for 0, empty when none of the four bits is set.
    virtual QString rolesText() const;

    // Name of one role code (0, 1, 2, 4, 8); empty for any other code.
    static QString roleName(int role);
    // The four role codes 1, 2, 4, 8 with their names.
    static QMap<int, QString> roleNames();

    int RoleFlag = 0;
    QString Password; // digest text made by the authentication module
    int CashierCodeFlag = 0;
};

} // namespace Orvel

Q_DECLARE_METATYPE(Orvel::User)
