#include "Auth.h"
#include "DisplayStandIn.h"
#include "EmulatorClients.h"
#include "FormServices.h"
#include "FormTest.h"
#include "ModelUsers.h"
#include "OrvelDataModel.h"
#include "OrvelKeys.h"
#include "ScannerStandIn.h"
#include "Storage.h"
#include "TestSupport.h"
#include "User.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantMap>

#include <memory>

namespace K = Orvel::Keys;

// The cashier forms on the real user model and authentication module, on a
// real data-store link to the emulator seeded with the sample shop (its
// users and passwords are in samples/README.md). Scanner and pole display
// are stand-ins that record what the forms ask of them.
class CashierSetup : public FormTest::ServicesSetup
{
    Q_OBJECT

public:
    bool setUp(QString& failure) override
    {
        FormTest::Services::Options options;
        options.fiscal = false;
        if (!startServices(options, failure))
            return false;
        if (!readSampleUsers(failure))
            return false;
        m_users = std::make_unique<ModelUsers>(m_services->storage(), m_services->auth());
        m_users->loadData();
        m_unreachableUsers = std::make_unique<ModelUsers>(nullptr, m_services->auth());
        publish(QStringLiteral("modelUsers"), m_users.get());
        publish(QStringLiteral("plgScaner"), &m_scanner);
        publish(QStringLiteral("plgDisplay"), &m_display);
        return true;
    }

    void tearDown() override
    {
        m_unreachableUsers.reset();
        m_users.reset();
        ServicesSetup::tearDown();
    }

    // Puts the sample shop's users back as they were, marks every user a
    // test created as deleted, logs out and reloads the user model.
    Q_INVOKABLE bool resetUsers()
    {
        m_services->storeControl().clear();
        QStringList sampleIds;
        for (const QJsonObject& user : std::as_const(m_sampleUsers)) {
            sampleIds.append(user.value(K::DataObject::Id).toString());
            if (!m_services->storage()->save(K::User::CollectionName, K::User::TypeName, user).isOk())
                return false;
        }
        for (QJsonObject user : m_services->stored(K::User::CollectionName, K::User::TypeName)) {
            if (sampleIds.contains(user.value(K::DataObject::Id).toString()) ||
                user.value(K::DataObject::Deleted).toBool())
                continue;
            user.insert(K::DataObject::Deleted, true);
            if (!m_services->storage()->save(K::User::CollectionName, K::User::TypeName, user).isOk())
                return false;
        }
        m_services->auth()->lock();
        m_users->loadData();
        m_scanner.clearLockCalls();
        m_display.clearCalls();
        return m_users->getError().isEmpty();
    }

    // Logs a user in through the checked login, as the selection form does.
    Q_INVOKABLE bool loginAs(const QString& name, const QString& password)
    {
        const QJsonObject stored = storedRecord(name);
        if (stored.isEmpty())
            return false;
        return m_services->auth()->logInAppUser(Orvel::User(stored), password);
    }

    // The stored record of the (one, not deleted) user with that name; an
    // empty map when there is none.
    Q_INVOKABLE QVariantMap storedUser(const QString& name) { return storedRecord(name).toVariantMap(); }

    // Whether the stored digest of that user is the digest of password.
    Q_INVOKABLE bool storedPasswordIs(const QString& name, const QString& password)
    {
        const QJsonObject stored = storedRecord(name);
        return !stored.isEmpty() && m_services->auth()->checkPassword(Orvel::User(stored), password);
    }

    // Every stored user record with that name, deleted ones included.
    Q_INVOKABLE int storedCount(const QString& name)
    {
        int count = 0;
        for (const QJsonObject& user : m_services->stored(K::User::CollectionName, K::User::TypeName)) {
            if (user.value(K::Catalog::Name).toString() == name)
                ++count;
        }
        return count;
    }

    // "save" requests the data store received so far.
    Q_INVOKABLE int saveCount() const { return m_services->storeRequests(QStringLiteral("save")).size(); }

    // Swaps "modelUsers" for a model without a data store (its loads fail),
    // takes it away, or puts the real one back.
    Q_INVOKABLE void useUnreachableUsers() { republish(QStringLiteral("modelUsers"), m_unreachableUsers.get()); }
    Q_INVOKABLE void withdrawUsers() { withdraw(QStringLiteral("modelUsers")); }
    Q_INVOKABLE void useRealUsers() { republish(QStringLiteral("modelUsers"), m_users.get()); }

private:
    bool readSampleUsers(QString& failure)
    {
        const QJsonArray users = m_services->store->seed().value(K::User::CollectionName).toArray();
        for (const QJsonValue& user : users)
            m_sampleUsers.append(user.toObject());
        if (m_sampleUsers.isEmpty()) {
            failure = QStringLiteral("the sample shop has no users");
            return false;
        }
        return true;
    }

    QJsonObject storedRecord(const QString& name)
    {
        for (const QJsonObject& user : m_services->stored(K::User::CollectionName, K::User::TypeName)) {
            if (user.value(K::Catalog::Name).toString() == name && !user.value(K::DataObject::Deleted).toBool())
                return user;
        }
        return QJsonObject();
    }

    std::unique_ptr<ModelUsers> m_users;
    std::unique_ptr<ModelUsers> m_unreachableUsers;
    FormTest::ScannerStandIn m_scanner;
    FormTest::DisplayStandIn m_display;
    QList<QJsonObject> m_sampleUsers;
};

ORVEL_FORM_TEST_MAIN(tst_forms_cashier, CashierSetup)
#include "tst_forms_cashier.moc"
