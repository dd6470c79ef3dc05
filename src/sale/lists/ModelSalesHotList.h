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

    Q_INVOKABLE void loadData();
    // Hands goods item idx to the check with quantity 0 (the check model
    // decides); nothing for an index outside the list.
    Q_INVOKABLE void goodsClicked(int idx);

public slots:
    void sltRefresh();

signals:
    void sgnAddGoods(Orvel::Goods goods, double quantity);
    // Answered by the check model; nothing here emits it.
    QList<Orvel::Goods> sgnGetGoodsInCheck();

private:
    QList<Orvel::Goods> hotGoods;
    ModuleStorage* storage = nullptr;
    QString error;
};
