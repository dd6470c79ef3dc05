/*
 * Turns the fields typed in the form into a catalogue query, and turns an edited or new item into
 * a sale, a stored record or both. find and loadGoodsById leave a single hit in lastGoods, and
 * storeGoods starts from that record, so the fields the form does not edit keep their stored
 * values. find and storeGoods clear lastError first and report through it afterwards. The storage
 * and auth pointers may be null and are tested before use.
 */
#include "AddGoods.h"

#include <QQmlEngine>

#include "AbstractJsonObject.h"
#include "FindOptions.h"
#include "ModuleLogin.h"
#include "ModuleStorage.h"
#include "OrvelKeys.h"
#include "orveldebug.h"

namespace K = Orvel::Keys;

const QString AddGoods::logTag = QStringLiteral("PL_ADDGOODS");
const QString AddGoods::textNotFound = QStringLiteral("Товар не найден");
const QString AddGoods::textNotSaved = QStringLiteral("Товар не сохранен в справочнике");
const QString AddGoods::textNoRights =
    QStringLiteral("Пользователь не авторизован либо для проведения операции недостаточен уровень прав");

AddGoods::AddGoods(QObject* parent) : ModuleAddGoods(parent) {}

AddGoods::~AddGoods() = default;

bool AddGoods::init(QJsonObject settings)
{
    this->settings = settings;
    // ownModel keeps the table alive, while model is the pointer that setModel may replace. Until
    // init has run model is null, which is why find tests it.
    ownModel = std::make_unique<GoodsModel>();
    // The QML reads the table through the property; it must never take it over.
    QQmlEngine::setObjectOwnership(ownModel.get(), QQmlEngine::CppOwnership);
    model = ownModel.get();
    return true;
}

void AddGoods::onClose()
{
    logDebug(logTag, this, QStringLiteral("onClose"));
}

QString AddGoods::getPluginName()
{
    return QStringLiteral("plgAddGoods");
}

QString AddGoods::getFormName()
{
    return QStringLiteral("FmAddGoods.qml");
}

QString AddGoods::getLastError()
{
    return lastError;
}

Orvel::Goods AddGoods::getLastOneGoods()
{
    return lastGoods;
}

int AddGoods::find(QString barcode, QString price, QString name)
{
    lastError.clear();
    lastGoods = Orvel::Goods();

    barcode = barcode.trimmed();
    price = price.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    name = name.trimmed();
    logDebug(logTag, this, QStringLiteral("Find barcode:[%1] price[%2] name:[%3]").arg(barcode, price, name));

    FindOptions options;
    if (!barcode.isEmpty())
        options.conditions.append(
            FindCondition(K::Goods::Barcode, FindCondition::Regex, FindCondition::escapePattern(barcode)));
    if (!price.isEmpty()) {
        const double p = Orvel::roundMoney(price.toDouble(), 2);
        if (p > 0)
            options.conditions.append(FindCondition(K::Goods::Price, FindCondition::Eq, p));
    }
    if (!name.isEmpty())
        options.conditions.append(
            FindCondition(K::Catalog::Name, FindCondition::IRegex, FindCondition::escapePattern(name)));

    if (!storage) {
        logCritical(logTag, this, QStringLiteral("find without a data-store module"));
        lastError = textNotFound;
        return 0;
    }
    const QList<Orvel::Goods> found = storage->loadGoods(false, options);
    // lastGoods was emptied at the start, so it holds a record after exactly one hit and stays
    // empty after none or several.
    if (found.size() == 1) {
        lastGoods = found.first();
        return 1;
    }
    if (found.size() > 1) {
        if (model) {
            model->clear();
            model->append(found);
        }
        logDebug(logTag, this, QStringLiteral("Return set of goods"));
        return 2;
    }
    // An empty list means either no match or a failed query; the store's error text, when there is
    // one, takes the place of the plain not-found message.
    const QString storeError = storage->errorString();
    lastError = storeError.isEmpty() ? textNotFound : storeError;
    return 0;
}

QVariant AddGoods::getValueOfField(Orvel::Goods goods, QString field)
{
    if (field == QLatin1String("id"))
        return goods.Id;
    if (field == QLatin1String("name"))
        return goods.Name;
    if (field == QLatin1String("barcode"))
        return goods.Barcode;
    // The price goes to the editor as text with two decimals, 12.5 as "12.50". The two flags below
    // also go as text.
    if (field == QLatin1String("price"))
        return QString::number(goods.Price, 'f', 2);
    if (field == QLatin1String("rating"))
        return QString::number(goods.RatingFlag);
    if (field == QLatin1String("fractionflag"))
        return QString::number(goods.FractionFlag);
    if (field == QLatin1String("marktype"))
        return goods.MarkType;
    return QStringLiteral("?");
}

bool AddGoods::loadGoodsById(const QString& id)
{
    if (!storage) {
        lastError = textNotFound;
        return false;
    }
    FindOptions options;
    options.conditions.append(FindCondition(K::DataObject::Id, FindCondition::Eq, id));
    const QList<Orvel::Goods> found = storage->loadGoods(false, options);
    if (!found.isEmpty()) {
        lastGoods = found.first();
        return true;
    }
    // Without an error text the item simply does not exist: the method returns true with lastGoods
    // unchanged, and storeGoods recognises this by the differing Id.
    const QString storeError = storage->errorString();
    if (!storeError.isEmpty()) {
        lastError = storeError;
        return false;
    }
    return true;
}

bool AddGoods::maySellAndStore()
{
    // The null test comes first, so without a login module nobody may sell or store.
    return auth && auth->isAppUserAuthed() && auth->isUserSeniorCashier();
}

void AddGoods::storeGoods(bool toCheck, bool toStorage, QString id, QString barcode, double price, QString name,
                          int rating, bool fractionFlag, int marktype)
{
    lastError.clear();
    if (!maySellAndStore()) {
        lastError = textNoRights;
        logWarning(logTag, this,
                   QStringLiteral("storeGoods refused: the logged-in user [%1] is not a senior cashier")
                       .arg(auth ? auth->getAppUser().Name : QString()));
        return;
    }

    Orvel::Goods goods;
    if (!id.isEmpty()) {
        // A goods item the data store could not be asked about is neither
        // sold nor stored: saving a record built without it would overwrite
        // the stored item's other fields (sales group, VAT rate, measure...).
        if (id != lastGoods.Id && !loadGoodsById(id)) {
            logCritical(logTag, this, QStringLiteral("storeGoods Id:%1 not loaded: %2").arg(id, lastError));
            return;
        }
        // Example: id is "B" while lastGoods holds "A". If the store finds "B", it has become
        // lastGoods and is copied here; if it finds nothing, lastGoods is still "A" and the else
        // branch is taken.
        if (id == lastGoods.Id) {
            goods = lastGoods;
        } else {
            // No stored goods with that "Id": a new record under it, never
            // another goods item.
            goods.Id = id;
        }
    }

    // The six fields the form edits replace those of the record; whatever else came with lastGoods
    // is kept.
    goods.Barcode = barcode.trimmed();
    goods.Name = name.trimmed();
    goods.Price = price;
    goods.FractionFlag = fractionFlag ? 1 : 0;
    goods.RatingFlag = rating;
    goods.MarkType = marktype;
    logDebug(logTag, this,
             QStringLiteral("storeGoods Name:%1 Id:%2 toCheck:%3 toStorage:%4")
                 .arg(goods.Name, goods.Id)
                 .arg(toCheck ? 1 : 0)
                 .arg(toStorage ? 1 : 0));

    if (toCheck) {
        logDebug(logTag, this,
                 QStringLiteral("send DataFound [%1] [%2] cnt:[%3]").arg(goods.Name, goods.Barcode).arg(0));
        // Quantity 0 leaves it to the check model to ask for a quantity or take one piece. The
        // signal goes out before the save, so a failed save does not hold back the sale.
        emit dataFound(goods, 0);
    }
    if (toStorage) {
        const StorageResult result =
            storage ? storage->save(K::Goods::CollectionName, K::Goods::TypeName, goods.toJson(false))
                    : StorageResult();
        if (!result.isOk()) {
            // The goods may already be in the check; the form can still tell
            // the cashier that the catalogue was not changed.
            lastError = result.message.isEmpty() ? textNotSaved : result.message;
            logCritical(logTag, this,
                        QStringLiteral("storeGoods save failed Id:%1 [%2]").arg(goods.Id, result.message));
        }
    }
}
