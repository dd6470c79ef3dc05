#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

#include "Goods.h"

class ModuleStorage;

// The quick-sale goods (those with a positive rating) for the main window's
// goods buttons ("modelSalesHotList"). A click hands the goods item to the
// check model, which applies its quantity rules.
//
// The check panel asks for a reload (sltRefresh) on every change of the
// check. That reload is queued, not run at once: the change reaches the
// screen first, a burst of changes gives one reload, and the reload never
// runs inside a wait that began after it was asked for (the check's save
// of the same change, or a later scan's query), so it holds up none of them.
//
// Roles: 0 "text" (name), 1 "price", 2 "id". Log lines carry the tag
// "ModelSHotList".
class ModelSalesHotList : public QAbstractListModel
{
    Q_OBJECT
    // The data store's error text after the last load (empty after success).
    Q_PROPERTY(QString error MEMBER error)

public:
    enum Role {
        TextRole = 0,
        PriceRole = 1,
        IdRole = 2,
    };

    // storage is the data-store module; not owned.
    explicit ModelSalesHotList(ModuleStorage* storage, QObject* parent = nullptr);
    ~ModelSalesHotList() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = TextRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Reloads the list at once, with a model reset.
    Q_INVOKABLE void loadData();
    // Hands goods item idx to the check with quantity 0 (the check model
    // decides); nothing for an index outside the list.
    Q_INVOKABLE void goodsClicked(int idx);

public slots:
    // Asks for a reload (see above); returns at once.
    void sltRefresh();

signals:
    void sgnAddGoods(Orvel::Goods goods, double quantity);
    // Answered by the check model; nothing here emits it.
    QList<Orvel::Goods> sgnGetGoodsInCheck();

private:
    void scheduleReload(int delayMs);
    void runPendingReload();

    QList<Orvel::Goods> hotGoods;
    ModuleStorage* storage = nullptr;
    QString error;
    // A reload was asked for and has not started yet.
    bool reloadPending = false;
    // A call of runPendingReload() is queued.
    bool reloadScheduled = false;
    bool loading = false;
    // While a load waits: the ids of the rows the tiles still show (one per
    // line), and the one a click picked meanwhile.
    QString shownIds;
    QString clickedWhileLoading;
    // The event-loop level of the earliest request still pending: the
    // reload runs at this level or an outer one, never inside a wait that
    // began after the request.
    int reloadLevel = 0;
};
