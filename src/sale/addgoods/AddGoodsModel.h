#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>

#include "Goods.h"

// The goods table of the add-goods form: the hits of a search with several
// results, for the cashier to pick one. Columns "Товар", "Цена", "Штрихкод",
// "Артикул", "Марк"; role 0 is the cell text, role 7 its alignment and the
// first user role the row's goods. Its columns and QML calls are those of the
// goods search's table, so the same table form shows both.
//
// Created with no parent; the add-goods module owns it.
class AddGoodsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit AddGoodsModel(QObject* parent = nullptr);
    ~AddGoodsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Share of the table's width for a column.
    Q_INVOKABLE double getColWidth(int columnId) const;
    // The goods of row idx; an empty goods record for a row outside the table.
    Q_INVOKABLE Orvel::Goods getValueByIndex(int idx) const;
    Q_INVOKABLE QVariant getColorOfColumn(int columnId, int rowId) const;
    Q_INVOKABLE bool getBoldOfColumn(int columnId, int rowId) const;
    Q_INVOKABLE QVariant getAlignOfColumn(int columnId) const;

    // For the module: empties the table / adds goods at the end, each inside
    // one model reset.
    void clear();
    void append(const QList<Orvel::Goods>& goods);

    // The text of the mark column for a "MarkType".
    static QString markText(int markType);

private:
    QList<Orvel::Goods> m_goods;
    QStringList m_titles;
};
