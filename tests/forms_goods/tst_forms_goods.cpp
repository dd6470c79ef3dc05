#include "AddGoods.h"
#include "Auth.h"
#include "Check.h"
#include "EmulatorClients.h"
#include "FormServices.h"
#include "FormTest.h"
#include "ModelCheck.h"
#include "ModelFiscal.h"
#include "ModelSalesGroupList.h"
#include "ModelSalesHotList.h"
#include "OrvelDataModel.h"
#include "OrvelKeys.h"
#include "Search.h"
#include "StateobjectInformation.h"
#include "Storage.h"
#include "User.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace K = Orvel::Keys;

// The goods search, add-goods and list forms on the program's real goods
// search, add-goods and list modules and the real check model, wired as the
// module set wires them, against the data-store emulator seeded with the
// sample shop (samples/README.md) and the fiscal-service emulator.
class GoodsSetup : public FormTest::ServicesSetup
{
    Q_OBJECT

public:
    bool setUp(QString& failure) override
    {
        if (!startServices(FormTest::Services::Options(), failure))
            return false;
        for (const QJsonValue& goods : m_services->store->seed().value(K::Goods::CollectionName).toArray())
            m_sampleGoods.append(goods.toObject());

        m_search.storage = m_services->storage();
        m_search.auth = m_services->auth();
        m_search.init(QJsonObject());
        m_addGoods.storage = m_services->storage();
        m_addGoods.auth = m_services->auth();
        m_addGoods.init(QJsonObject());
        m_groups = std::make_unique<ModelSalesGroupList>(m_services->storage());
        m_hot = std::make_unique<ModelSalesHotList>(m_services->storage());
        buildCheck();

        publish(QStringLiteral("plgGoodsSearch"), &m_search);
        publish(QStringLiteral("plgAddGoods"), &m_addGoods);
        publish(QStringLiteral("modelSalesGroupList"), m_groups.get());
        publish(QStringLiteral("modelSalesHotList"), m_hot.get());
        publish(QStringLiteral("modelCheck"), m_check.get());
        return true;
    }

    void tearDown() override
    {
        m_check.reset();
        m_hot.reset();
        m_groups.reset();
        ServicesSetup::tearDown();
    }

    // Logs in the sample shop's user with exactly these role bits (2 the
    // cashier, 6 the senior cashier); 0 logs everybody out.
    Q_INVOKABLE bool logIn(int roleFlag) { return m_services->store->logIn(roleFlag); }

    // A check model of its own for the next test (no check yet), wired and
    // published as "modelCheck"; the store's faults are cleared.
    Q_INVOKABLE void resetCheck()
    {
        m_services->storeControl().clear();
        buildCheck();
        republish(QStringLiteral("modelCheck"), m_check.get());
    }

    // The current check as its JSON (empty without one), and as the data
    // store holds it now.
    Q_INVOKABLE QVariantMap check() const { return FormTest::Services::checkJson(*m_check); }
    Q_INVOKABLE QVariantMap storedCheck() { return m_services->storedCheck(*m_check); }

    // The sample shop's goods back as they were; goods a test created are
    // marked deleted.
    Q_INVOKABLE bool resetGoods()
    {
        QStringList sampleIds;
        for (const QJsonObject& goods : std::as_const(m_sampleGoods)) {
            sampleIds.append(goods.value(K::DataObject::Id).toString());
            if (!m_services->storage()->save(K::Goods::CollectionName, K::Goods::TypeName, goods).isOk())
                return false;
        }
        for (QJsonObject goods : m_services->stored(K::Goods::CollectionName, K::Goods::TypeName)) {
            if (sampleIds.contains(goods.value(K::DataObject::Id).toString()) ||
                goods.value(K::DataObject::Deleted).toBool())
                continue;
            goods.insert(K::DataObject::Deleted, true);
            if (!m_services->storage()->save(K::Goods::CollectionName, K::Goods::TypeName, goods).isOk())
                return false;
        }
        return true;
    }

    // Stores a record as the back office would (a goods item or a sales
    // group the sample shop does not have); resetGoods() and
    // deleteRecord() take them away again.
    Q_INVOKABLE bool storeRecord(const QString& collection, const QVariantMap& record)
    {
        return m_services->storage()->save(collection, collection, QJsonObject::fromVariantMap(record)).isOk();
    }
    Q_INVOKABLE bool deleteRecord(const QString& collection, const QVariantMap& record)
    {
        QJsonObject json = QJsonObject::fromVariantMap(record);
        json.insert(K::DataObject::Deleted, true);
        return m_services->storage()->save(collection, collection, json).isOk();
    }

    // The stored goods records (not deleted) with that barcode.
    Q_INVOKABLE QVariantList storedGoods(const QString& barcode)
    {
        QVariantList found;
        for (const QJsonObject& goods : m_services->stored(K::Goods::CollectionName, K::Goods::TypeName)) {
            if (goods.value(K::Goods::Barcode).toString() == barcode && !goods.value(K::DataObject::Deleted).toBool())
                found.append(goods.toVariantMap());
        }
        return found;
    }

    // The sample shop's record of the goods with that barcode.
    Q_INVOKABLE QVariantMap sampleGoods(const QString& barcode) const
    {
        for (const QJsonObject& goods : m_sampleGoods) {
            if (goods.value(K::Goods::Barcode).toString() == barcode)
                return goods.toVariantMap();
        }
        return QVariantMap();
    }

    Q_INVOKABLE QString sampleSalesGroupId(const QString& name) const
    {
        for (const QJsonValue& group : m_services->store->seed().value(K::SalesGroup::CollectionName).toArray()) {
            if (group.toObject().value(K::Catalog::Name).toString() == name)
                return group.toObject().value(K::DataObject::Id).toString();
        }
        return QString();
    }

    // "save" requests for that type the data store received so far.
    Q_INVOKABLE int saveCount(const QString& type) const
    {
        int count = 0;
        for (const QJsonObject& request : m_services->storeRequests(QStringLiteral("save"))) {
            if (request.value(QStringLiteral("Type")).toString() == type)
                ++count;
        }
        return count;
    }

    // Goods found by a scan: what the scanner module hands the goods search.
    Q_INVOKABLE void scan(const QString& code) { m_search.sltScanerEvent(code); }

    // Every name the forms use taken away (and put back), for the document
    // that loads the forms without them.
    Q_INVOKABLE void withdrawModules()
    {
        for (const char* name : {"plgGoodsSearch", "plgAddGoods", "modelSalesGroupList", "modelSalesHotList",
                                 "modelCheck", "plgAuth", "fm", "soInformation"})
            withdraw(QString::fromLatin1(name));
    }
    Q_INVOKABLE void restoreModules()
    {
        republish(QStringLiteral("soInformation"), m_services->information.get());
        republish(QStringLiteral("plgAuth"), m_services->auth());
        republish(QStringLiteral("fm"), m_services->fiscal.get());
        republish(QStringLiteral("plgGoodsSearch"), &m_search);
        republish(QStringLiteral("plgAddGoods"), &m_addGoods);
        republish(QStringLiteral("modelSalesGroupList"), m_groups.get());
        republish(QStringLiteral("modelSalesHotList"), m_hot.get());
        republish(QStringLiteral("modelCheck"), m_check.get());
    }

private:
    // As the module set wires them: goods from the search and the add-goods
    // module, and quick-sale clicks, reach the check model; the check model
    // asks the sales-group list for departments.
    void buildCheck()
    {
        if (m_check) {
            QObject::disconnect(&m_search, nullptr, m_check.get(), nullptr);
            QObject::disconnect(&m_addGoods, nullptr, m_check.get(), nullptr);
            QObject::disconnect(m_hot.get(), nullptr, m_check.get(), nullptr);
            QObject::disconnect(m_check.get(), nullptr, m_groups.get(), nullptr);
        }
        auto check = m_services->newCheckModel();
        QObject::connect(&m_search, SIGNAL(dataFound(Orvel::Goods, double)), check.get(),
                         SLOT(sltDataFound(Orvel::Goods, double)));
        QObject::connect(&m_addGoods, SIGNAL(dataFound(Orvel::Goods, double)), check.get(),
                         SLOT(sltDataFound(Orvel::Goods, double)));
        QObject::connect(m_hot.get(), &ModelSalesHotList::sgnAddGoods, check.get(), &ModelCheck::sltAddGoods);
        QObject::connect(check.get(), &ModelCheck::sgnGetDepartamentOfSalesGroup, m_groups.get(),
                         &ModelSalesGroupList::sltGetDepartamentOfSalesGroup);
        // The previous model goes only after the new one is published.
        m_oldCheck = std::move(m_check);
        m_check = std::move(check);
    }

    Search m_search;
    AddGoods m_addGoods;
    std::unique_ptr<ModelSalesGroupList> m_groups;
    std::unique_ptr<ModelSalesHotList> m_hot;
    std::unique_ptr<ModelCheck> m_check;
    std::unique_ptr<ModelCheck> m_oldCheck;
    QList<QJsonObject> m_sampleGoods;
};

ORVEL_FORM_TEST_MAIN(tst_forms_goods, GoodsSetup)
#include "tst_forms_goods.moc"
