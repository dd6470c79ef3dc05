/*
 * Holds a snapshot of the sales groups that every load replaces as a whole. The timer, a direct
 * call and the first department lookup all end in loadData(), which also records the store's error
 * text. The constructor reads nothing, so the list stays empty until one of them happens. storage
 * is used without a null check and has to outlive the model.
 */
#include "ModelSalesGroupList.h"

#include <QTimer>

#include "ModuleStorage.h"
#include "orveldebug.h"

namespace {
const QString kTag = QStringLiteral("ModelGrList");
}

ModelSalesGroupList::ModelSalesGroupList(ModuleStorage* storage, QObject* parent)
    : QAbstractListModel(parent), storage(storage)
{
    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &ModelSalesGroupList::refresh);
    refreshTimer->start(refreshIntervalMs);
    logDebug(kTag, this, QStringLiteral("ModelSalesGroupList"));
}

ModelSalesGroupList::~ModelSalesGroupList() = default;

int ModelSalesGroupList::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(salesGroups.size());
}

QVariant ModelSalesGroupList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= salesGroups.size())
        return QVariant();
    const Orvel::SalesGroup& group = salesGroups.at(index.row());
    switch (role) {
    case TextRole:
        return group.Name;
    case IdRole:
        return group.Id;
    default:
        // TextRole has the same value as Qt::DisplayRole, so a plain Qt view gets the name; roles
        // other than the two above end here.
        return QStringLiteral("UNKNOWN");
    }
}

QHash<int, QByteArray> ModelSalesGroupList::roleNames() const
{
    return {{TextRole, "text"}, {IdRole, "id"}};
}

void ModelSalesGroupList::loadData()
{
    beginResetModel();
    // Marks that a load was tried, not that it succeeded: after an empty or failed read, lookups
    // do not query the store again but wait for the next refresh.
    loaded = true;
    salesGroups = storage->loadSalesGroups();
    error = storage->errorString();
    logDebug(kTag, this, QStringLiteral("loadData loaded cnt:%1  error:[%2]").arg(salesGroups.size()).arg(error));
    endResetModel();
}

void ModelSalesGroupList::refresh()
{
    logDebug(kTag, this, QStringLiteral("refresh"));
    loadData();
}

int ModelSalesGroupList::sltGetDepartamentOfSalesGroup(QString groupId)
{
    if (!loaded)
        loadData();
    for (const Orvel::SalesGroup& group : qAsConst(salesGroups)) {
        if (group.Id == groupId)
            return group.Departament;
    }
    return 0;
}
