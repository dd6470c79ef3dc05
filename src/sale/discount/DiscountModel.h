#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>

#include "Discount.h"

// The discount catalogue as the discount form's table: "Наименование" and
// "% скидки/надбавки". A negative "Rate" is a surcharge (red); an entry whose
// "Name" contains "НДС" (exact letter case) is a tax rate, shown as a number
// of the rate in grey.
//
// Created with no parent; the discount module owns it.
class DiscountModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DiscountModel(QObject* parent = nullptr);
    ~DiscountModel() override;

    // The number of entries and of titles, whatever the parent.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // The cell text, for every role.
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    Q_INVOKABLE double getColWidth(int columnId) const;
    // The entry of row idx; an empty discount record for a row outside the table.
    Q_INVOKABLE Orvel::Discount getValueByIndex(int idx) const;
    // Replaces the whole content inside one model reset.
    Q_INVOKABLE void append(QList<Orvel::Discount> discounts);
    Q_INVOKABLE QVariant getColorOfColumn(int columnId, int rowId) const;
    Q_INVOKABLE bool getBoldOfColumn(int columnId, int rowId) const;
    Q_INVOKABLE QVariant getAlignOfColumn(int columnId) const;

    // The text of one cell of an entry.
    static QString cellText(const Orvel::Discount& discount, int column);
    // Whether the entry is a tax rate rather than a discount.
    static bool isTaxEntry(const Orvel::Discount& discount);

private:
    QList<Orvel::Discount> m_discounts;
    QStringList m_titles;
};
