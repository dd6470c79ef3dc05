// The cashier management model against the data-store emulator: which users
// each logged-in role sees, every operation as a table from (logged-in role,
// input) to (result, error text, record read back from the store), the
// password rules with the digest round trip through the authentication
// module, and the digest never reaching the QML.

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "LogCapture.h"
#include "ModelUsers.h"
#include "OrvelKeys.h"
#include "DataStoreFixture.h"
#include "auth/Auth.h"

namespace K = Orvel::Keys;
using TestSupport::userRecord;

namespace {

// The five names stand in the order in which the administrator's list is expected to show them.
const QString kAdmin = QStringLiteral("Администратор");
const QString kNoRoles = QStringLiteral("Без ролей");
const QString kCashier = QStringLiteral("Иванова Анна");
const QString kConsultant = QStringLiteral("Консультант");
const QString kSenior = QStringLiteral("Петров Сергей");

// Passwords hold letters that are not hexadecimal digits, so that a log line
// that contains one cannot be a digest.
struct SeedUser
{
    const char* id;
    QString name;
    // Role bits: 1 administrator, 2 cashier, 4 senior cashier, 8 consultant. The senior cashier
    // here has 6, that is 4 + 2.
    int roles;
    const char* password;
    bool deleted;
};

// One user for each case of the list filter: an administrator, a user without roles, a cashier, a
// consultant, a senior cashier and a deleted cashier. Expected row counts in the tests (5 for the
// administrator, 3 for the others) follow from this table, so a new entry changes them.
const QList<SeedUser>& seedUsers()
{
    static const QList<SeedUser> users{
        {"u-admin", kAdmin, 1, "root-pw", false},   {"u-none", kNoRoles, 0, "none-pw", false},
        {"u-cash", kCashier, 2, "kasa-pw", false},  {"u-cons", kConsultant, 8, "cons-pw", false},
        {"u-senior", kSenior, 6, "star-pw", false}, {"u-gone", QStringLiteral("Удалённый"), 2, "gone-pw", true},
    };
    return users;
}

// Hashes with a throwaway Auth. The tests compare digests for equality, so this relies on two Auth
// objects giving the same digest for the same password.
QString digestOf(const QString& password)
{
    Auth hasher(nullptr);
    return hasher.passwordHash(password);
}

// The store gets digests, as it would from the application; the plain passwords stay in the table
// for the login checks.
QJsonObject usersSeed()
{
    QJsonArray users;
    for (const SeedUser& u : seedUsers())
        users.append(userRecord(QString::fromLatin1(u.id), u.name, u.roles, digestOf(QString::fromLatin1(u.password)),
                                u.deleted));
    return QJsonObject{{K::User::CollectionName, users}};
}

// Searches the seed table, not the store. A renamed user is therefore still found by the old name,
// and a name that was added during a test gives an empty string, which addNewCashier() uses to
// pick out the new record.
QString idOf(const QString& name)
{
    for (const SeedUser& u : seedUsers()) {
        if (u.name == name)
            return QString::fromLatin1(u.id);
    }
    return QString();
}

// The password from the seed table, whatever a test has changed in the store since.
QString passwordOf(const QString& name)
{
    for (const SeedUser& u : seedUsers()) {
        if (u.name == name)
            return QString::fromLatin1(u.password);
    }
    return QString();
}

const QString kLengthError = QStringLiteral("Длина пароля не может быть менее 3-х символов");

} // namespace

class TestUsers : public QObject
{
    Q_OBJECT

private:
    // Declared before the model, which is built on its storage and authentication module: members
    // are destroyed in reverse order, so the model goes first.
    std::unique_ptr<TestSupport::DataStoreFixture> env;
    std::unique_ptr<ModelUsers> model;
    // Created at the end of startAs(), so it holds no messages from the first load.
    std::unique_ptr<LogCapture> log;

    // A fresh store, the user with these roles logged in (0: nobody) and the
    // list loaded, as the forms find it.
    void startAs(int loggedRole)
    {
        env = std::make_unique<TestSupport::DataStoreFixture>();
        env->withSeed(usersSeed());
        QVERIFY2(env->start(), qPrintable(env->failure()));
        // The login comes before the model is made, so the first load already runs with the role
        // under test.
        QVERIFY(env->logIn(loggedRole));
        model = std::make_unique<ModelUsers>(env->storage(), &env->auth());
        model->loadData();
        QCOMPARE(model->getError(), QString());
        log = std::make_unique<LogCapture>();
    }

    QStringList names() const
    {
        // Reads through data() as a view does, so the result shows the filter and the row order
        // together.
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->data(model->index(row), ModelUsers::FldTextRole).toString();
        return out;
    }

    // The row of a name in the model; -1 for an empty name or none.
    int rowOf(const QString& name) const { return name.isEmpty() ? -1 : int(names().indexOf(name)); }

    // Takes the name from the seed, also after a rename, because the lookup in the store goes by
    // id.
    QJsonObject storedUser(const QString& name) { return env->stored(K::User::CollectionName, idOf(name)); }

    // Logs the user of that row in through the authentication module's
    // checked call; the outcome for the right and a wrong password.
    void checkLogin(const QString& name, const QString& password)
    {
        // The row is looked up once and used for both attempts, so the refused one must leave the
        // list as it was. On success the user of that row becomes the logged-in user and the list
        // may shrink; a caller has to look up rows again afterwards.
        const int row = rowOf(name);
        QVERIFY2(row >= 0, qPrintable(name));
        QVERIFY(!env->auth().logInAppUser(model->getUserByIndex(row), password + QStringLiteral("x")));
        QVERIFY(env->auth().logInAppUser(model->getUserByIndex(row), password));
        QCOMPARE(env->auth().getCashierName(), name);
    }

    // Counts from the start of the current fixture, so the tests can compare it with 1 or 0
    // directly: one save for an accepted operation, none for a refused one.
    int savesSoFar() const { return int(env->requests(QStringLiteral("save")).size()); }

private slots:
    void cleanup()
    {
        // QtTest calls this after each data row, also after a failed one. The model goes before
        // the environment whose storage and authentication module it was given.
        log.reset();
        model.reset();
        env.reset();
    }

    void listForEachRole_data()
    {
        QTest::addColumn<int>("loggedRole");
        QTest::addColumn<QStringList>("rows");
        // What everyone but the administrator sees: users with the administrator or cashier bit.
        // The user without roles, the consultant and the deleted cashier are left out.
        const QStringList loginList{kAdmin, kCashier, kSenior};
        QTest::newRow("nobody: the login list") << 0 << loginList;
        QTest::newRow("cashier") << 2 << loginList;
        QTest::newRow("senior cashier") << 6 << loginList;
        QTest::newRow("administrator: every user not deleted")
            << 1 << QStringList{kAdmin, kNoRoles, kCashier, kConsultant, kSenior};
    }

    void listForEachRole()
    {
        QFETCH(int, loggedRole);
        QFETCH(QStringList, rows);
        startAs(loggedRole);
        QCOMPARE(names(), rows);
        // Loads a second time because the log capture starts only after the load in startAs(). For
        // a cashier the message has cnt:3, for the administrator cnt:5.
        model->loadData();
        QVERIFY(log->contains(QStringLiteral("loadData loaded cnt:%1  error:[]").arg(rows.size())));
    }

    void listFollowsTheLoggedInUser()
    {
        startAs(1);
        // Attached after startAs(), so the reset of the first load is not counted. The counts
        // below add up: 1 after the lock, still 1 after the cashier's login, 2 after the
        // administrator's.
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        const int findsBefore = int(env->requests(QStringLiteral("find")).size());

        env->auth().lock();
        // From the administrator's view to nobody's the list goes from 5 rows to 3, which takes
        // one reset and no call from the test.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(names(), (QStringList{kAdmin, kCashier, kSenior}));

        QVERIFY(env->logIn(2));
        QCOMPARE(resets.count(), 1); // the same view: nothing to redo
        QVERIFY(env->logIn(1));
        QCOMPARE(resets.count(), 2);
        QCOMPARE(names().size(), 5);
        // Refiltering asks the data store nothing.
        QCOMPARE(int(env->requests(QStringLiteral("find")).size()), findsBefore);
    }

    void rowsGiveNoDigest()
    {
        startAs(1);
        // The role numbers start at 0 and not at Qt::UserRole, so fldText is also Qt::DisplayRole.
        // QML finds the roles by these names, so a changed name breaks its bindings without a
        // compile error.
        const QHash<int, QByteArray> expectedRoles{{0, "fldText"}, {1, "fldValue"},        {2, "id"},
                                                   {3, "name"},    {4, "cashierCodeFlag"}, {5, "roleFlag"},
                                                   {6, "deleted"}, {7, "password"}};
        QCOMPARE(model->roleNames(), expectedRoles);

        // Includes the digest of the deleted user, which must not show up in any row either.
        QStringList digests;
        for (const SeedUser& u : seedUsers())
            digests << digestOf(QString::fromLatin1(u.password));
        for (int row = 0; row < model->rowCount(); ++row) {
            QCOMPARE(model->data(model->index(row), ModelUsers::PasswordRole).toString(), QString());
            // Qt::UserRole is 256, so this asks for roles 0 to 271: the model's own eight, Qt's
            // standard ones and some beyond, in case a value is given under a role that
            // roleNames() does not list.
            for (int role = 0; role < Qt::UserRole + 16; ++role) {
                const QString value = model->data(model->index(row), role).toString();
                // Looks for the first 32 of the 96 digits, so a digest that is shortened for
                // display is found as well.
                for (const QString& digest : qAsConst(digests))
                    QVERIFY2(!value.contains(digest.left(32)), qPrintable(QStringLiteral("role %1").arg(role)));
            }
        }

        const QModelIndex senior = model->index(rowOf(kSenior));
        // 6 is 4 + 2, so both role names appear, the senior one first and with no blank after the
        // comma.
        QCOMPARE(model->data(senior, ModelUsers::FldValueRole).toString(), QStringLiteral("СТ.КАССИР,КАССИР"));
        QCOMPARE(model->data(senior, ModelUsers::IdRole).toString(), QStringLiteral("u-senior"));
        QCOMPARE(model->data(senior, ModelUsers::NameRole).toString(), kSenior);
        QCOMPARE(model->data(senior, ModelUsers::RoleFlagRole).toInt(), 6);
        QCOMPARE(model->data(senior, ModelUsers::CashierCodeFlagRole).toInt(), 0);
        QCOMPARE(model->data(senior, ModelUsers::DeletedRole).toBool(), false);
        QCOMPARE(model->data(model->index(rowOf(kNoRoles)), ModelUsers::FldValueRole).toString(), QString());
        // One past the last row: the answer has to be an invalid variant, not the data of a
        // neighbouring row.
        QVERIFY(!model->data(model->index(model->rowCount()), 0).isValid());
    }

    void checkPasswordOfUserByIndex_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::newRow("right") << kCashier << "kasa-pw" << true;
        // Differs from the right password in the case of the last letter only, so the comparison
        // must respect case.
        QTest::newRow("wrong") << kCashier << "kasa-pW" << false;
        QTest::newRow("empty") << kCashier << "" << false;
        // The password is right for the cashier, but the row is the senior cashier's: the check
        // must use the user of the given row.
        QTest::newRow("another user's") << kSenior << "kasa-pw" << false;
        QTest::newRow("no row") << ""
                                << "kasa-pw" << false;
    }

    void checkPasswordOfUserByIndex()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        // Nobody is logged in, as on the login form. The rows are those of the short list: the
        // cashier is row 1 and the senior cashier row 2.
        startAs(0);
        const int row = rowOf(user);
        QCOMPARE(model->checkPasswordOfUserByIndex(password, row), ok);
        if (row >= 0)
            QVERIFY(log->contains(
                QStringLiteral("checkPassword of idx %1 user %2 is: %3").arg(row).arg(user).arg(ok ? 1 : 0)));
        // Every string contains the empty one, so this check would fail for the "empty" row
        // whatever was logged.
        if (!password.isEmpty())
            QVERIFY(!log->contains(password));
        // A wrong password or a missing row is an ordinary false here and leaves no error text.
        QCOMPARE(model->getError(), QString());
    }

    void renameCashier_data()
    {
        QTest::addColumn<int>("loggedRole");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("storedName");
        QTest::newRow("trimmed") << 1 << kCashier << "  Иванова А.  " << true << ""
                                 << "Иванова А.";
        // Differs from the senior cashier's name only in case and is accepted, so the duplicate
        // check respects case.
        QTest::newRow("other letter case") << 1 << kCashier << "петров сергей" << true << ""
                                           << "петров сергей";
        QTest::newRow("user without roles") << 1 << kNoRoles << "Сидорова" << true << ""
                                            << "Сидорова";
        // Five characters as typed but two after trimming: the length is checked on the trimmed
        // name.
        QTest::newRow("two characters after trimming")
            << 1 << kCashier << "  Ив " << false << ModelUsers::textShortName << kCashier;
        QTest::newRow("same name") << 1 << kCashier << kCashier << false << ModelUsers::textSameName << kCashier;
        QTest::newRow("name of another user")
            << 1 << kCashier << kSenior << false << ModelUsers::textDuplicateName << kCashier;
        // An empty user becomes row -1 through rowOf(). The stored name is left empty because
        // there is no record to read back.
        QTest::newRow("no row") << 1 << ""
                                << "Новое имя" << false << ModelUsers::textNoSuchRow << "";
        QTest::newRow("cashier") << 2 << kSenior << "Новое имя" << false << ModelUsers::textNeedAdministrator
                                 << kSenior;
        QTest::newRow("senior cashier") << 6 << kCashier << "Новое имя" << false << ModelUsers::textNeedAdministrator
                                        << kCashier;
        QTest::newRow("nobody") << 0 << kCashier << "Новое имя" << false << ModelUsers::textNeedAdministrator
                                << kCashier;
    }

    void renameCashier()
    {
        QFETCH(int, loggedRole);
        QFETCH(QString, user);
        QFETCH(QString, newName);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QString, storedName);
        startAs(loggedRole);
        QCOMPARE(model->renameCashier(rowOf(user), newName), ok);
        QCOMPARE(model->getError(), error);
        QCOMPARE(savesSoFar(), ok ? 1 : 0);
        // The seed name still leads to the record after the rename, since storedUser() looks up
        // the id in the seed table.
        if (!user.isEmpty())
            QCOMPARE(storedUser(user).value(K::Catalog::Name).toString(), storedName);
        // The test does not reload, so the model itself has to show the new name after a save. The
        // success message carries the trimmed name.
        if (ok) {
            QVERIFY(names().contains(storedName));
            QVERIFY(!names().contains(user));
            QVERIFY(log->contains(QStringLiteral("UpdateUser [%1] success").arg(storedName)));
        }
    }

    void addNewCashier_data()
    {
        QTest::addColumn<int>("loggedRole");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("roles");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("cashier role") << 1 << "Новикова Мария"
                                      << "new-pw" << 2 << true << "";
        QTest::newRow("other letter case") << 1 << "иванова анна"
                                           << "new-pw" << 2 << true << "";
        // Accepted here although a rename to two characters is refused: the minimum length of a
        // name belongs to renameCashier() alone.
        QTest::newRow("two-letter name") << 1 << "Ян"
                                         << "new-pw" << 6 << true << "";
        // Blanks count towards the three characters, so a password is not trimmed, unlike a new
        // name in renameCashier().
        QTest::newRow("three blanks as password") << 1 << "Новикова Мария"
                                                  << "   " << 2 << true << "";
        QTest::newRow("no role, still listed") << 1 << "Новикова Мария"
                                               << "new-pw" << 0 << true << "";
        // Adding has its own text for a duplicate, different from the one for a rename.
        QTest::newRow("existing name") << 1 << kCashier << "new-pw" << 2 << false << ModelUsers::textDuplicateNewName;
        QTest::newRow("name of a user without roles")
            << 1 << kNoRoles << "new-pw" << 2 << false << ModelUsers::textDuplicateNewName;
        QTest::newRow("short password") << 1 << "Новикова Мария"
                                        << "ab" << 2 << false << kLengthError;
        // A cashier tries to create an administrator; the refusal must come before anything is
        // saved.
        QTest::newRow("cashier") << 2 << "Новикова Мария"
                                 << "new-pw" << 1 << false << ModelUsers::textNeedAdministrator;
        QTest::newRow("senior cashier") << 6 << "Новикова Мария"
                                        << "new-pw" << 2 << false << ModelUsers::textNeedAdministrator;
        QTest::newRow("nobody") << 0 << "Новикова Мария"
                                << "new-pw" << 2 << false << ModelUsers::textNeedAdministrator;
    }

    void addNewCashier()
    {
        QFETCH(int, loggedRole);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, roles);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        startAs(loggedRole);
        QCOMPARE(model->addNewCashier(name, password, roles), ok);
        QCOMPARE(model->getError(), error);

        const QList<QJsonObject> stored = env->storedAll(K::User::CollectionName);
        // The seed has 6 records with the deleted one, so 7 are expected after an addition and 6
        // after a refusal.
        QCOMPARE(stored.size(), seedUsers().size() + (ok ? 1 : 0));
        QCOMPARE(savesSoFar(), ok ? 1 : 0);
        if (!ok)
            return;
        QJsonObject created;
        for (const QJsonObject& record : stored) {
            // A name that the seed table does not know marks the new record. This works because
            // the accepted names all differ from the seeded ones, "иванова анна" by its case.
            if (idOf(record.value(K::Catalog::Name).toString()).isEmpty())
                created = record;
        }
        QCOMPARE(created.value(K::Catalog::Name).toString(), name);
        // The default of -1 keeps a missing field from passing as 0 in the row without roles; the
        // default of true does the same for the deleted mark below.
        QCOMPARE(created.value(K::User::RoleFlag).toInt(-1), roles);
        QCOMPARE(created.value(K::DataObject::Deleted).toBool(true), false);
        QCOMPARE(created.value(K::DataObject::Id).toString().size(), 36);
        const QString digest = created.value(K::User::Password).toString();
        QCOMPARE(digest, digestOf(password));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{96}$")).match(digest).hasMatch());
        // The administrator sees the new cashier, whatever its roles; it can
        // log in with its password and with no other.
        QVERIFY(names().contains(name));
        // Has to come last: it looks up the row while the administrator is logged in, and a new
        // user without roles would not be in the shorter list that other logins see.
        checkLogin(name, password);
    }

    void changePasswordOfCashier_data()
    {
        QTest::addColumn<int>("loggedRole");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("another cashier") << 1 << kCashier << "next-pw" << true << "";
        // The shortest password that is accepted; the next row is one character below the limit.
        QTest::newRow("three characters") << 1 << kSenior << "xyz" << true << "";
        QTest::newRow("two characters") << 1 << kCashier << "xy" << false << kLengthError;
        QTest::newRow("no row") << 1 << ""
                                << "next-pw" << false << ModelUsers::textNoSuchRow;
        QTest::newRow("cashier") << 2 << kSenior << "next-pw" << false << ModelUsers::textNeedAdministrator;
        QTest::newRow("senior cashier") << 6 << kCashier << "next-pw" << false << ModelUsers::textNeedAdministrator;
        QTest::newRow("nobody") << 0 << kAdmin << "next-pw" << false << ModelUsers::textNeedAdministrator;
    }

    void changePasswordOfCashier()
    {
        QFETCH(int, loggedRole);
        QFETCH(QString, user);
        QFETCH(QString, newPassword);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        startAs(loggedRole);
        QCOMPARE(model->changePasswordOfCashier(rowOf(user), newPassword), ok);
        QCOMPARE(model->getError(), error);
        QCOMPARE(savesSoFar(), ok ? 1 : 0);
        if (user.isEmpty())
            return;
        // After a refusal the seeded password must still be the valid one, so the same checks
        // serve both outcomes.
        const QString expected = ok ? newPassword : passwordOf(user);
        QCOMPARE(storedUser(user).value(K::User::Password).toString(), digestOf(expected));
        // Holds for refused changes too: the new password must not get into the log.
        QVERIFY(!log->contains(newPassword));
        checkLogin(user, expected);
        // The login above changed the list, so the row is looked up again: the senior cashier
        // moves from row 4 of 5 to row 2 of 3. The old password must no longer work.
        if (ok)
            QVERIFY(!env->auth().logInAppUser(model->getUserByIndex(rowOf(user)), passwordOf(user)));
    }

    void changeRolesOfCashier_data()
    {
        QTest::addColumn<int>("loggedRole");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("newRoles");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("storedRoles");
        QTest::newRow("to senior cashier") << 1 << kCashier << 6 << true << "" << 6;
        // Without roles, or as a consultant only, the user leaves the list that others see but
        // must stay in the administrator's.
        QTest::newRow("no roles: stays in the list") << 1 << kCashier << 0 << true << "" << 0;
        QTest::newRow("consultant only: stays in the list") << 1 << kCashier << 8 << true << "" << 8;
        QTest::newRow("user without roles mended") << 1 << kNoRoles << 2 << true << "" << 2;
        // 7 is 6 + 1, which would make the senior cashier an administrator. The stored roles must
        // remain 6.
        QTest::newRow("cashier raising a senior cashier")
            << 2 << kSenior << 7 << false << ModelUsers::textNeedAdministrator << 6;
        QTest::newRow("senior cashier") << 6 << kCashier << 1 << false << ModelUsers::textNeedAdministrator << 2;
        QTest::newRow("nobody") << 0 << kCashier << 1 << false << ModelUsers::textNeedAdministrator << 2;
        // The -1 is not compared, because the test returns before reading a record for an empty
        // user.
        QTest::newRow("no row") << 1 << "" << 2 << false << ModelUsers::textNoSuchRow << -1;
    }

    void changeRolesOfCashier()
    {
        QFETCH(int, loggedRole);
        QFETCH(QString, user);
        QFETCH(int, newRoles);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(int, storedRoles);
        startAs(loggedRole);
        QCOMPARE(model->changeRolesOfCashier(rowOf(user), newRoles), ok);
        QCOMPARE(model->getError(), error);
        QCOMPARE(savesSoFar(), ok ? 1 : 0);
        if (user.isEmpty())
            return;
        // A missing field reads as -1 and so cannot pass for the stored 0 of the "no roles" case.
        QCOMPARE(storedUser(user).value(K::User::RoleFlag).toInt(-1), storedRoles);
        // Still a row, so that the administrator can set the roles back.
        QVERIFY(rowOf(user) >= 0);
        QCOMPARE(model->getRole(rowOf(user)), storedRoles);
    }

    void deleteCashier_data()
    {
        QTest::addColumn<int>("loggedRole");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("a cashier") << 1 << kCashier << true << "";
        QTest::newRow("a user without roles") << 1 << kNoRoles << true << "";
        // The one refusal that an administrator gets for an existing row: the user to delete is
        // the logged-in one.
        QTest::newRow("oneself") << 1 << kAdmin << false << ModelUsers::textDeleteSelf;
        QTest::newRow("no row") << 1 << "" << false << ModelUsers::textNoSuchRow;
        QTest::newRow("cashier") << 2 << kSenior << false << ModelUsers::textNeedAdministrator;
        QTest::newRow("senior cashier") << 6 << kCashier << false << ModelUsers::textNeedAdministrator;
        QTest::newRow("nobody") << 0 << kCashier << false << ModelUsers::textNeedAdministrator;
    }

    void deleteCashier()
    {
        QFETCH(int, loggedRole);
        QFETCH(QString, user);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        startAs(loggedRole);
        QCOMPARE(model->deleteCashier(rowOf(user)), ok);
        QCOMPARE(model->getError(), error);
        QCOMPARE(savesSoFar(), ok ? 1 : 0);
        if (user.isEmpty())
            return;
        const QJsonObject stored = storedUser(user);
        QCOMPARE(stored.value(K::Catalog::Name).toString(), user); // kept in the store
        // Deleting sets a mark in the record and removes nothing from the store, so one save is
        // expected and the name can still be read back.
        QCOMPARE(stored.value(K::DataObject::Deleted).toBool(), ok);
        // The row disappears exactly when the deletion succeeded. The users of the refused rows
        // are in the list of every role, so a missing row cannot come from the filter.
        QCOMPARE(rowOf(user) >= 0, !ok);
    }

    void updateUser_data()
    {
        // The rule behind the table: any logged-in user may save a new password of their own,
        // while other changes, and changes to other users, need the administrator.
        QTest::addColumn<int>("loggedRole");
        QTest::addColumn<bool>("own"); // the logged-in user's record, else the senior cashier's
        QTest::addColumn<QString>("change"); // "password", "roles" or "name"
        QTest::addColumn<bool>("ok");
        QTest::newRow("own password, cashier") << 2 << true << "password" << true;
        QTest::newRow("own password, senior cashier") << 6 << true << "password" << true;
        QTest::newRow("own password, administrator") << 1 << true << "password" << true;
        QTest::newRow("own roles raised by a cashier") << 2 << true << "roles" << false;
        QTest::newRow("own name, cashier") << 2 << true << "name" << false;
        QTest::newRow("another user's password, cashier") << 2 << false << "password" << false;
        QTest::newRow("a password, nobody logged in") << 0 << false << "password" << false;
        QTest::newRow("another user's roles, administrator") << 1 << false << "roles" << true;
        QTest::newRow("another user's name, administrator") << 1 << false << "name" << true;
    }

    void updateUser()
    {
        QFETCH(int, loggedRole);
        QFETCH(bool, own);
        QFETCH(QString, change);
        QFETCH(bool, ok);
        startAs(loggedRole);
        const QString newPassword = QStringLiteral("self-pw");
        Orvel::User user;
        // The authentication module takes the new password first, with an empty string meaning
        // success, and its user then carries the new digest into updateUser(). The other cases
        // edit a copy of the user and pass that.
        if (own && change == QLatin1String("password")) {
            // As the own-password form does it.
            QCOMPARE(env->auth().setNewPassword(newPassword), QString());
            user = env->auth().getAppUser();
        } else {
            // The senior cashier is in the list of every role, nobody's included, so rowOf() finds
            // a row in each case.
            user = own ? env->auth().getAppUser() : model->getUserByIndex(rowOf(kSenior));
            if (change == QLatin1String("password"))
                user.Password = digestOf(newPassword);
            else if (change == QLatin1String("roles"))
                user.RoleFlag = 7;
            else
                user.Name = QStringLiteral("Другое имя");
        }
        const QString target = user.Id;
        // Read before the update, so that a refusal can be checked against the whole record and
        // not just the changed field.
        const QJsonObject before = env->stored(K::User::CollectionName, target);

        QCOMPARE(model->updateUser(user), ok);
        QCOMPARE(model->getError(), ok ? QString() : ModelUsers::textNeedAdministrator);
        QCOMPARE(savesSoFar(), ok ? 1 : 0);
        const QJsonObject after = env->stored(K::User::CollectionName, target);
        // An accepted update stores exactly the user that was passed; a refused one leaves all
        // fields as they were.
        QCOMPARE(after, ok ? Orvel::User(user).toJson(false) : before);
        if (ok && change == QLatin1String("password")) {
            // Logs out first, so the check starts with nobody logged in. The accepted password
            // rows concern the cashier, the senior cashier and the administrator, who are all in
            // the list shown then.
            env->auth().lock();
            checkLogin(user.Name, newPassword);
        }
    }

    void failedSaveLeavesTheList()
    {
        startAs(1);
        const int findsBefore = int(env->requests(QStringLiteral("find")).size());
        // The fault hits whichever request comes next, so no other request may come between this
        // line and the rename. Looking up the row asks only the model.
        QVERIFY(env->control().failNextRequest("Нет места на диске"));
        QVERIFY(!model->renameCashier(rowOf(kCashier), QStringLiteral("Иванова А.")));
        QCOMPARE(model->getError(), QStringLiteral("Нет места на диске"));
        QVERIFY(log->contains(QStringLiteral("UpdateUser [Иванова А.] errr Нет места на диске")));
        QCOMPARE(int(env->requests(QStringLiteral("find")).size()), findsBefore); // no reload
        // The old name must still be shown: the model may not take over a change that the store
        // refused.
        QVERIFY(names().contains(kCashier));
        QCOMPARE(storedUser(kCashier).value(K::Catalog::Name).toString(), kCashier);
    }

    void failedLoadEmptiesTheList()
    {
        startAs(0);
        // Queued after startAs(), whose own load would otherwise use it up.
        QVERIFY(env->control().failNextRequest("Сервер занят"));
        model->loadData();
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->getError(), QStringLiteral("Сервер занят"));
        QVERIFY(log->contains(QStringLiteral("loadData loaded cnt:0  error:[Сервер занят]")));
        // The fault is spent, so this load succeeds. It must bring back the 3 rows and clear the
        // error text of the failed one.
        model->loadData();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->getError(), QString());
    }

    // F4 pressed again while the first load still waits for a slow store:
    // the second load runs inside the first one's wait. Each load replaces
    // the list with its own result, and the newer one wins: the older load,
    // which finishes last, adds nothing.
    void overlappingLoadsKeepTheNewerList()
    {
        startAs(1);
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        const QString added = QStringLiteral("Новикова Мария");
        QVERIFY(env->control().delayNextReply(400));
        bool nestedRan = false;
        QTimer::singleShot(50, model.get(), [&] {
            // The store changes between the two loads; only the newer one
            // sees the new user.
            Orvel::User user{QJsonObject()};
            user.Name = added;
            user.RoleFlag = Orvel::User::RoleCashier;
            QVERIFY(env->storage()->save(K::User::CollectionName, K::User::TypeName, user.toJson(false)).isOk());
            model->loadData();
            nestedRan = true;
        });
        model->loadData();
        QVERIFY(nestedRan);
        QCOMPARE(names(), (QStringList{kAdmin, kNoRoles, kCashier, kConsultant, added, kSenior}));
        QCOMPARE(model->getError(), QString());
        // One reset for the load that was shown; the older one changed nothing.
        QCOMPARE(resets.count(), 1);
    }

    void demoDataIsNotSaved()
    {
        startAs(1);
        const int rows = model->rowCount();
        model->fillDemoData();
        QCOMPARE(model->rowCount(), rows + 2);
        // The demo users are appended after the 5 loaded rows, at 5 and 6, so rows + 1 is the
        // second of them.
        const Orvel::User second = model->getUserByIndex(rows + 1);
        QCOMPARE(second.Id, QStringLiteral("002"));
        QCOMPARE(second.Name, QStringLiteral("DEMO USER 02"));
        QCOMPARE(second.CashierCodeFlag, 2);
        QCOMPARE(savesSoFar(), 0);
        // Rows outside the list are answered with an empty user and with role 0: -1 lies before
        // the first row, and rows + 5 is 10 where the last row is 6.
        QCOMPARE(model->getUserByIndex(-1).Name, QString());
        QCOMPARE(model->getRole(rows + 5), 0);
    }
};

// Runs the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestUsers)
#include "tst_users.moc"
