/*
 * Offers the loaded goods as a list and turns a click on a row into sgnAddGoods. No timer runs
 * here and the constructor reads nothing, so the content changes only through loadData(), called
 * directly or by sltRefresh(). A row number is good only until the next load, so goodsClicked()
 * resolves it to a goods item at once.
 */
#include "ModelSalesHotList.h"

#include "FindOptions.h"
#include "ModuleStorage.h"
#include "orveldebug.h"

namespace {
const QString kTag = QStringLiteral("ModelSHotList");
}

ModelSalesHotList::ModelSalesHotList(ModuleStorage* storage, QObject* parent)
    : QAbstractListModel(parent), storage(storage)
{
    logDebug(kTag, this, QStringLiteral("ModelSalesHotList"));
}

ModelSalesHotList::~ModelSalesHotList() = default;

int ModelSalesHotList::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(hotGoods.size());
}

QVariant ModelSalesHotList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= hotGoods.size())
        return QVariant();
    const Orvel::Goods& goods = hotGoods.at(index.row());
    switch (role) {
    case TextRole:
        return goods.Name;
    case PriceRole:
        return goods.Price;
    case IdRole:
        return goods.Id;
    default:
        return QStringLiteral("UNKNOWN");
    }
}

QHash<int, QByteArray> ModelSalesHotList::roleNames() const
{
    return {{TextRole, "text"}, {PriceRole, "price"}, {IdRole, "id"}};
}

void ModelSalesHotList::loadData()
{
    beginResetModel();
    hotGoods = storage->loadGoods(true, FindOptions());
    // Taken right after the read, so that the text belongs to this load.
    error = storage->errorString();
    logDebug(kTag, this, QStringLiteral("loadData loaded cnt:%1  error:[%2]").arg(hotGoods.size()).arg(error));
    endResetModel();
}

void ModelSalesHotList::sltRefresh()
{
    logDebug(kTag, this, QStringLiteral("refresh"));
    loadData();
}

void ModelSalesHotList::goodsClicked(int idx)
{
    if (idx < 0 || idx >= hotGoods.size())
        return;
    // The signal carries a copy, so a receiver that causes a reload does not lose the item it is
    // working on.
    emit sgnAddGoods(Orvel::Goods(hotGoods.at(idx)), 0);
}
