/*
 * Keeps one list of discounts in memory and answers the form's questions about single cells from
 * it. append() swaps the list, and text, colour and weight are then worked out from the entry on
 * each call, with nothing cached per row. cellText() and the styling methods all ask isTaxEntry(),
 * so the wording and the look of a row agree on what a tax rate is. Width, colour, weight and
 * alignment have their own invokable methods, because data() gives text for whatever role it is
 * asked.
 */
#include "DiscountModel.h"

#include <QColor>
#include <QFont>
#include <QtMath>

namespace {

const QString kTaxMark = QStringLiteral("НДС");

} // namespace

DiscountModel::DiscountModel(QObject* parent)
    : QAbstractTableModel(parent), m_titles{QStringLiteral("Наименование"), QStringLiteral("% скидки/надбавки")}
{}

DiscountModel::~DiscountModel() = default;

int DiscountModel::rowCount(const QModelIndex&) const
{
    return int(m_discounts.size());
}

int DiscountModel::columnCount(const QModelIndex&) const
{
    return int(m_titles.size());
}

bool DiscountModel::isTaxEntry(const Orvel::Discount& discount)
{
    return discount.Name.contains(kTaxMark, Qt::CaseSensitive);
}

// The sign of the rate is dropped by qAbs(), so the word in front has to carry it: -5 gives
// "надбавка 5.0%  ", 5 gives "скидка 5.0%  ", and 0 also counts as "скидка". A tax entry with rate
// 2 gives "2 N ставки " instead, without decimals.
QString DiscountModel::cellText(const Orvel::Discount& discount, int column)
{
    if (column == 0)
        return discount.Name;
    if (column == 1) {
        const double rate = qAbs(discount.Rate);
        if (isTaxEntry(discount))
            return QString::number(rate, 'f', 0) + QStringLiteral(" N ставки ");
        const QString kind = discount.Rate < 0 ? QStringLiteral("надбавка ") : QStringLiteral("скидка ");
        return kind + QString::number(rate, 'f', 1) + QStringLiteral("%  ");
    }
    return QStringLiteral("--?--");
}

QVariant DiscountModel::data(const QModelIndex& index, int) const
{
    // isValid() already excludes negative rows, so only the upper bound is left to test.
    if (!index.isValid() || index.row() >= m_discounts.size())
        return QVariant();
    return cellText(m_discounts.at(index.row()), index.column());
}

QVariant DiscountModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_titles.size())
        return m_titles.at(section);
    if (role == Qt::FontRole) {
        QFont font;
        font.setWeight(QFont::Bold);
        return font;
    }
    return QVariant();
}

double DiscountModel::getColWidth(int columnId) const
{
    return columnId == 0 ? 0.7 : 0.3;
}

Orvel::Discount DiscountModel::getValueByIndex(int idx) const
{
    if (idx < 0 || idx >= m_discounts.size())
        return Orvel::Discount();
    return m_discounts.at(idx);
}

void DiscountModel::append(QList<Orvel::Discount> discounts)
{
    // The reset makes attached views drop their indexes and ask for the row count again; a bare
    // assignment would leave them with the old one.
    beginResetModel();
    m_discounts = discounts;
    endResetModel();
}

QVariant DiscountModel::getColorOfColumn(int columnId, int rowId) const
{
    // getValueByIndex() does the range check, so a row outside the table is coloured as an empty
    // record.
    const Orvel::Discount entry = getValueByIndex(rowId);
    if (columnId == 0)
        return QColor(isTaxEntry(entry) ? QStringLiteral("gray") : QStringLiteral("black"));
    if (columnId == 1) {
        if (isTaxEntry(entry))
            return QColor(QStringLiteral("gray"));
        return QColor(entry.Rate < 0 ? QStringLiteral("red") : QStringLiteral("black"));
    }
    return QColor(QStringLiteral("black"));
}

bool DiscountModel::getBoldOfColumn(int columnId, int rowId) const
{
    return columnId == 1 && !isTaxEntry(getValueByIndex(rowId));
}

QVariant DiscountModel::getAlignOfColumn(int columnId) const
{
    return columnId == 1 ? 2 : 1;
}
