/*
 * Presents a list of goods as a read-only table. m_goods supplies the rows and m_titles both the
 * headings and the column count, so data, headerData and getColWidth have to agree on one column
 * order. clear and append are the two methods that change the rows, and both reset the model.
 */
#include "AddGoodsModel.h"

#include <QColor>
#include <QFont>

AddGoodsModel::AddGoodsModel(QObject* parent)
    : QAbstractTableModel(parent), m_titles{QStringLiteral("Товар"), QStringLiteral("Цена"), QStringLiteral("Штрихкод"),
                                            QStringLiteral("Артикул"), QStringLiteral("Марк")}
{}

AddGoodsModel::~AddGoodsModel() = default;

int AddGoodsModel::rowCount(const QModelIndex& parent) const
{
    // A cell has no children in a flat table, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_goods.size());
}

int AddGoodsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QString AddGoodsModel::markText(int markType)
{
    // 0 gives an empty cell and 1 the single mark; any other value, 2 for example, gives the
    // two-mark text.
    if (markType == 0)
        return QString();
    if (markType == 1)
        return QStringLiteral("М1");
    // Cyrillic "М" first, Latin "M" after the plus, as the forms have always
    // shown it.
    return QStringLiteral("М1+M2");
}

QVariant AddGoodsModel::data(const QModelIndex& index, int role) const
{
    // Only the row is tested against the data here; an unknown column ends in the default branches
    // of the switches below.
    if (!index.isValid() || index.row() >= m_goods.size())
        return QVariant();
    const Orvel::Goods& goods = m_goods.at(index.row());
    // The whole record is returned whatever the column, so a view can get the goods from any cell
    // of the row.
    if (role == Qt::UserRole)
        return QVariant::fromValue(goods);
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            return goods.Name;
        case 1:
            return QString::number(goods.Price, 'f', 2);
        case 2:
            return goods.Barcode;
        case 3:
            return goods.VendorCode;
        case 4:
            return markText(goods.MarkType);
        default:
            return QVariant();
        }
    }
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case 1:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case 2:
        case 3:
            return int(Qt::AlignCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    return QVariant();
}

QVariant AddGoodsModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
        return m_titles.at(section);
    if (role == Qt::FontRole) {
        QFont font;
        font.setWeight(QFont::Bold);
        return font;
    }
    return QVariant();
}

double AddGoodsModel::getColWidth(int columnId) const
{
    // The shares add up to 0.95 (0.4 + 0.1 + 0.2 + 0.15 + 0.1), which leaves a twentieth of the
    // width unassigned.
    switch (columnId) {
    case 0:
        return 0.4;
    case 1:
        return 0.1;
    case 2:
        return 0.2;
    case 3:
        return 0.15;
    default:
        return 0.1;
    }
}

Orvel::Goods AddGoodsModel::getValueByIndex(int idx) const
{
    if (idx < 0 || idx >= m_goods.size())
        return Orvel::Goods();
    return m_goods.at(idx);
}

QVariant AddGoodsModel::getColorOfColumn(int, int) const
{
    return QColor(QStringLiteral("black"));
}

bool AddGoodsModel::getBoldOfColumn(int, int) const
{
    return false;
}

QVariant AddGoodsModel::getAlignOfColumn(int) const
{
    return 1;
}

void AddGoodsModel::clear()
{
    beginResetModel();
    m_goods.clear();
    endResetModel();
}

void AddGoodsModel::append(const QList<Orvel::Goods>& goods)
{
    // New rows go after those already present, so a caller showing a fresh search has to call
    // clear first. The change sits between the begin and end calls because views drop their old
    // indexes there.
    beginResetModel();
    m_goods.append(goods);
    endResetModel();
}
