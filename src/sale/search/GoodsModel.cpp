/*
 * Holds a list of goods and answers a table view's questions about it: how many rows and columns
 * there are, what a cell or heading shows and how wide each column is. Rows follow the order of
 * the list, and a cell's text is worked out from its goods item when asked for. The contents
 * change only through clear and append, which reset the whole model, so a view reads everything
 * again and indexes taken earlier no longer hold.
 */
#include "GoodsModel.h"

#include <QColor>
#include <QFont>

namespace {

// These values are the column numbers used by the switches below. The order must match the titles
// set in the constructor, because headerData picks a title by position.
enum Column {
    ColName = 0,
    ColPrice,
    ColBarcode,
    ColVendorCode,
    ColMark,
    ColumnCount
};

} // namespace

GoodsModel::GoodsModel(QObject* parent)
    : QAbstractTableModel(parent), m_titles{QStringLiteral("Товар"), QStringLiteral("Цена"), QStringLiteral("Штрихкод"),
                                            QStringLiteral("Артикул"), QStringLiteral("Марк")}
{}

GoodsModel::~GoodsModel() = default;

int GoodsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_goods.size());
}

int GoodsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString GoodsModel::markTypeText(int markType)
{
    if (markType == 0)
        return QString();
    if (markType == 1)
        return QStringLiteral("М1");
    // First letter Cyrillic, the second "M" Latin, as the back office shows it.
    return QStringLiteral("М1+M2");
}

QVariant GoodsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_goods.size())
        return QVariant();
    const Orvel::Goods& g = m_goods.at(index.row());
    // Answered before the column is looked at, so every cell of a row gives the same goods item.
    if (role == GoodsRole)
        return QVariant::fromValue(g);
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ColName:
            return g.Name;
        case ColPrice:
            return QString::number(g.Price, 'f', 2);
        case ColBarcode:
            return g.Barcode;
        case ColVendorCode:
            return g.VendorCode;
        case ColMark:
            return markTypeText(g.MarkType);
        default:
            return QVariant();
        }
    }
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case ColName:
        case ColMark:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case ColPrice:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case ColBarcode:
        case ColVendorCode:
            return int(Qt::AlignCenter);
        default:
            return QVariant();
        }
    }
    return QVariant();
}

QVariant GoodsModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
        return m_titles.at(section);
    if (role == Qt::FontRole) {
        QFont font;
        font.setWeight(QFont::Bold); // 700
        return font;
    }
    return QVariant();
}

double GoodsModel::getColWidth(int columnId)
{
    // The shares add up to 0.95 of the table width: 0.4 + 0.1 + 0.2 + 0.15 and 0.1 for the marking
    // column, which falls under default together with unknown columns.
    switch (columnId) {
    case ColName:
        return 0.4;
    case ColPrice:
        return 0.1;
    case ColBarcode:
        return 0.2;
    case ColVendorCode:
        return 0.15;
    default:
        return 0.1;
    }
}

Orvel::Goods GoodsModel::getValueByIndex(int idx)
{
    if (idx < 0 || idx >= m_goods.size())
        return Orvel::Goods();
    return m_goods.at(idx);
}

QVariant GoodsModel::getColorOfColumn(int, int)
{
    return QColor(QStringLiteral("black"));
}

bool GoodsModel::getBoldOfColumn(int, int)
{
    return false;
}

QVariant GoodsModel::getAlignOfColumn(int)
{
    return int(Qt::AlignLeft);
}

void GoodsModel::clear()
{
    beginResetModel();
    m_goods.clear();
    endResetModel();
}

// Adds behind the rows already held. To replace a result, call clear first, otherwise the old hits
// stay on top.
void GoodsModel::append(const QList<Orvel::Goods>& goods)
{
    beginResetModel();
    m_goods.append(goods);
    endResetModel();
}
