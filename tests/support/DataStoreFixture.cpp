/*
 * Runs the data-store emulator as its own process, connects a real Storage to it over loopback and
 * reads back what reached it. The with...() setters only record options: startEmulator() consumes
 * the seed, then connect() merges the settings and needs the running emulator's port. Stored
 * records are read through the module's own find(), while received requests come from the
 * emulator's journal.
 */
#include "DataStoreFixture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "FindOptions.h"
#include "OrvelKeys.h"
#include "User.h"
#include "auth/Auth.h"

namespace K = Orvel::Keys;

namespace TestSupport {

QJsonObject userRecord(const QString& id, const QString& name, int roleFlag, const QString& digest, bool deleted)
{
    // Passing the fields through Orvel::User gives the seed the form that class itself writes, not
    // just these five keys as typed.
    return Orvel::User(QJsonObject{{K::DataObject::Id, id},
                                   {K::DataObject::Deleted, deleted},
                                   {K::Catalog::Name, name},
                                   {K::User::RoleFlag, roleFlag},
                                   {K::User::Password, digest}})
        .toJson(false);
}

DataStoreFixture::DataStoreFixture()
{
    resetHome();
}

DataStoreFixture::~DataStoreFixture()
{
    m_auth.reset();
    // Null when connect() never ran. Otherwise the module is closed while the emulator is still
    // up, so the emulator has to go last.
    if (m_storage)
        m_storage->onClose();
    m_storage.reset();
    m_control.reset();
    m_emulator.reset();
}

DataStoreFixture& DataStoreFixture::withSeed(const QJsonObject& seed)
{
    m_seed = seed;
    // The last seed choice wins: a path left here would take precedence over m_seed in both
    // startEmulator() and seed().
    m_seedFile.clear();
    return *this;
}

DataStoreFixture& DataStoreFixture::withSeedFile(const QString& path)
{
    m_seed = QJsonObject();
    m_seedFile = path;
    return *this;
}

DataStoreFixture& DataStoreFixture::withSampleShop()
{
    return withSeedFile(sourceDir() + QStringLiteral("/samples/shop.json"));
}

DataStoreFixture& DataStoreFixture::withSettings(const QJsonObject& settings)
{
    for (auto it = settings.begin(); it != settings.end(); ++it)
        m_settings.insert(it.key(), it.value());
    return *this;
}

bool DataStoreFixture::start(const QString& appId)
{
    return startEmulator() && connect(appId);
}

bool DataStoreFixture::startEmulator()
{
    QStringList args;
    QString seedFile = m_seedFile;
    // Only an inline seed needs writing out. m_seedFile stays empty, so seed() goes on returning
    // m_seed; with neither set, no --seed is passed.
    if (seedFile.isEmpty() && !m_seed.isEmpty()) {
        seedFile = testHome() + QStringLiteral("/dalvex-seed.json");
        if (!writeFile(seedFile, QJsonDocument(m_seed).toJson(QJsonDocument::Compact))) {
            m_failure = QStringLiteral("cannot write the seed ") + seedFile;
            return false;
        }
    }
    if (!seedFile.isEmpty())
        args << QStringLiteral("--seed") << seedFile;
    m_emulator = std::make_unique<EmulatorProcess>(QStringLiteral("dalvex-emulator"), args);
    m_emulator->withJournal();
    if (!m_emulator->start()) {
        m_failure = m_emulator->startError();
        return false;
    }
    m_control = std::make_unique<DalvexControl>(m_emulator->port());
    return true;
}

bool DataStoreFixture::connect(const QString& appId, const QString& appType)
{
    QJsonObject settings{{QStringLiteral("Server"), QStringLiteral("127.0.0.1:%1").arg(m_emulator->port())},
                         {QStringLiteral("ReplyTimeout"), timeoutMs(5000)},
                         {QStringLiteral("ConnectTimeout"), timeoutMs(1000)}};
    // Inserted last so the test's values win: a "ReplyTimeout" of 200 replaces the scaled 5000 as
    // it stands, unscaled, and "ConnectTimeout" keeps its default.
    for (auto it = m_settings.begin(); it != m_settings.end(); ++it)
        settings.insert(it.key(), it.value());
    // A repeated connect() destroys the previous module here, so pointers taken earlier from
    // storage() become invalid.
    m_storage = std::make_unique<Storage>();
    if (!m_storage->init(settings)) {
        m_failure = QStringLiteral("storage init: ") + m_storage->errorString();
        return false;
    }
    if (!m_storage->connectToServer(appId, QString(), appType)) {
        m_failure = QStringLiteral("storage connect: ") + m_storage->errorString();
        return false;
    }
    return true;
}

bool DataStoreFixture::stopEmulator()
{
    m_emulator->stop();
    Storage* storage = m_storage.get();
    // qWaitFor() keeps processing events, which lets the module notice the closed socket. With no
    // module there is nothing to wait for and the result is true.
    return !storage || QTest::qWaitFor([storage] { return !storage->isConnected(); }, timeoutMs(5000));
}

Auth& DataStoreFixture::auth()
{
    if (!m_auth)
        m_auth = std::make_unique<Auth>(QCoreApplication::instance());
    return *m_auth;
}

bool DataStoreFixture::logIn(int roleFlag)
{
    if (roleFlag == 0) {
        auth().lock();
        return true;
    }
    for (const QJsonValue& v : seed().value(K::User::CollectionName).toArray()) {
        const Orvel::User user(v.toObject());
        // Equality, not a bit test: asking for 1 skips a user whose flag is 3. The first match in
        // seed order wins, and without one the current user stays as it was.
        if (user.RoleFlag == roleFlag && !user.Deleted) {
            auth().setAppUser(user);
            return true;
        }
    }
    return false;
}

QJsonObject DataStoreFixture::seed() const
{
    if (m_seedFile.isEmpty())
        return m_seed;
    // Read again on each call; text that does not parse gives an empty object, so logIn() finds
    // nobody.
    return QJsonDocument::fromJson(readFile(m_seedFile)).object();
}

QList<QJsonObject> DataStoreFixture::storedAll(const QString& type, const QString& dataKind)
{
    FindOptions options;
    options.type = type;
    options.dataKind = dataKind;
    QList<QJsonObject> out;
    // Data that is not an array gives an empty list, the same as no records.
    for (const QJsonValue& v : m_storage->find(options).data.toArray())
        out.append(v.toObject());
    return out;
}

QJsonObject DataStoreFixture::stored(const QString& type, const QString& id, const QString& dataKind)
{
    FindOptions options;
    options.type = type;
    options.dataKind = dataKind;
    options.conditions.append(FindCondition(K::DataObject::Id, FindCondition::Eq, id));
    const QJsonArray records = m_storage->find(options).data.toArray();
    return records.isEmpty() ? QJsonObject() : records.first().toObject();
}

QList<QJsonObject> DataStoreFixture::requests(const QString& action, const QString& type) const
{
    QJsonObject fields{{QStringLiteral("Action"), action}};
    // An empty type leaves the key out, so it matches any type instead of looking for "".
    if (!type.isEmpty())
        fields.insert(QStringLiteral("Type"), type);
    QList<QJsonObject> out;
    for (const QJsonObject& entry :
         m_emulator->journal(QStringLiteral("request"), {{QStringLiteral("Request"), fields}}))
        out.append(entry.value(QStringLiteral("Request")).toObject());
    return out;
}

} // namespace TestSupport
