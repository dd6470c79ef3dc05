#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>

#include "Goods.h"

// The table of goods that the goods search and the add-goods module show to
// the cashier for a choice: five columns (name, price, barcode, vendor code,
// marking kind), one row per goods item. Created without a Qt parent; the
// module that creates it owns it.
class GoodsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The row's goods item as a variant (the first user role).
    static constexpr int GoodsRole = Qt::UserRole;

    explicit GoodsModel(QObject* parent = nullptr);
    ~GoodsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Share of the table width of a column.
    Q_INVOKABLE double getColWidth(int columnId);
    // The goods of a row; an empty goods record for a row that does not exist.
    Q_INVOKABLE Orvel::Goods getValueByIndex(int idx);
    Q_INVOKABLE QVariant getColorOfColumn(int columnId, int rowId);
    Q_INVOKABLE bool getBoldOfColumn(int columnId, int rowId);
    Q_INVOKABLE QVariant getAlignOfColumn(int columnId);

    // For the modules: both reset the model.
    void clear();
    void append(const QList<Orvel::Goods>& goods);

    // The text of column 4 for a marking kind: "" for none, "М1" for the
    // first kind only, "М1+M2" otherwise.
    static QString markTypeText(int markType);

private:
    QList<Orvel::Goods> m_goods;
    QStringList m_titles;
};
