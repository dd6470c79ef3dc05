#include "ModelSalesHotList.h"

#include "FindOptions.h"
#include "ModuleStorage.h"
#include "orveldebug.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {
const QString kTag = QStringLiteral("ModelSHotList");
// How often a pending reload looks again whether the wait that holds it
// back has ended.
constexpr int kRetryMs = 20;
} // namespace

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
    // This load takes in every change asked for so far; one asked for while
    // it waits for the store gets a reload of its own afterwards.
    reloadPending = false;
    // The old rows go before the new ones are built: built while the old
    // ones still live, the new list would leave the old one's many small
    // blocks scattered between its own once the old one is freed, and the
    // allocator's work of gathering them would fall on the next request
    // (the next scan's query: about 4 ms with 20,000 quick-sale goods). A
    // click on a tile meanwhile is remembered by the goods' id; the ids of
    // the rows shown are kept in one text for that, not as many strings.
    QStringList ids;
    ids.reserve(hotGoods.size());
    for (const Orvel::Goods& goods : qAsConst(hotGoods))
        ids.append(goods.Id);
    shownIds = ids.join(QLatin1Char('\n'));
    ids.clear();
    loading = true;
    beginResetModel();
    hotGoods.clear();
    hotGoods = storage->loadGoods(true, FindOptions());
    error = storage->errorString();
    logDebug(kTag, this, QStringLiteral("loadData loaded cnt:%1  error:[%2]").arg(hotGoods.size()).arg(error));
    endResetModel();
    shownIds.clear();
    loading = false;
    const QString clicked = std::exchange(clickedWhileLoading, QString());
    if (!clicked.isEmpty()) {
        const auto it = std::find_if(hotGoods.cbegin(), hotGoods.cend(),
                                     [&clicked](const Orvel::Goods& goods) { return goods.Id == clicked; });
        if (it != hotGoods.cend())
            emit sgnAddGoods(Orvel::Goods(*it), 0);
        else
            logDebug(kTag, this, QStringLiteral("goods %1 clicked while reloading is no longer listed").arg(clicked));
    }
    if (reloadPending)
        scheduleReload(0);
}

void ModelSalesHotList::sltRefresh()
{
    logDebug(kTag, this, QStringLiteral("refresh"));
    const int level = QThread::currentThread()->loopLevel();
    if (!reloadPending || level < reloadLevel)
        reloadLevel = level;
    reloadPending = true;
    scheduleReload(0);
}

void ModelSalesHotList::scheduleReload(int delayMs)
{
    if (reloadScheduled)
        return;
    reloadScheduled = true;
    QTimer::singleShot(delayMs, this, &ModelSalesHotList::runPendingReload);
}

void ModelSalesHotList::runPendingReload()
{
    reloadScheduled = false;
    // A load that runs reschedules the pending reload when it has ended.
    if (!reloadPending || loading)
        return;
    // Inside a wait that began after the request (the save of the change,
    // a later query): the reload would hold that wait's caller up.
    if (QThread::currentThread()->loopLevel() > reloadLevel) {
        scheduleReload(kRetryMs);
        return;
    }
    loadData();
}

void ModelSalesHotList::goodsClicked(int idx)
{
    if (loading) {
        // The tile shows a row of the list before the reload; its goods go
        // to the check once the reload has ended.
        const QStringList ids = shownIds.split(QLatin1Char('\n'));
        if (!shownIds.isEmpty() && idx >= 0 && idx < ids.size())
            clickedWhileLoading = ids.at(idx);
        return;
    }
    if (idx < 0 || idx >= hotGoods.size())
        return;
    emit sgnAddGoods(Orvel::Goods(hotGoods.at(idx)), 0);
}
